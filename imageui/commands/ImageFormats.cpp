/*
 * Decides which images a command accepts, from bit depth, palette and a small record of the view's
 * state that the caller fills in. The format tests take null as unfit, and the rule switch builds
 * on them to enable menu items.
 */
#include "imageui/commands/ImageFormats.h"

#include "imaging/DibPalette.h"

bool IsHighDepthRgbImage(const PackedDib* dib) { return dib && DibIsHighDepth(dib->biBitCount); }

bool IsRgb24OrGray8Image(const PackedDib* dib)
{
    return dib && (dib->biBitCount == 24 || DibIsGrayPalette(dib));
}

bool IsFilterableDib(const PackedDib* dib)
{
    if (!dib)
        return false;
    // An 8-bit image gets in only by its grey palette; anything deeper passes on depth alone.
    return IsHighDepthRgbImage(dib) || dib->biBitCount > 8 || DibIsGrayPalette(dib);
}

bool ImageRuleEnables(ImageUpdateRule rule, const ImageCommandState& s)
{
    const PackedDib* image = s.image;
    // No image gives 0 bits, which matches none of the depth tests below.
    const int bits = image ? image->biBitCount : 0;
    const bool deep = IsHighDepthRgbImage(image);
    switch (rule) {
    case ImageUpdateRule::U1: return s.canProcess;
    case ImageUpdateRule::U2: return s.canProcess && (bits == 8 || bits == 24);
    case ImageUpdateRule::U3: return s.canEdit && (deep || bits == 24 || bits == 8);
    case ImageUpdateRule::U4: return s.canEdit && (deep || bits == 24);
    case ImageUpdateRule::U5: return s.canEdit && IsFilterableDib(image);
    case ImageUpdateRule::U6: return s.canProcess && bits == 24;
    case ImageUpdateRule::U7: return s.canProcess && s.selection;
    case ImageUpdateRule::U8: return s.canProcess && DibIsColor(image);
    case ImageUpdateRule::U9: return s.canProcess && !DibIsColor(image);
    case ImageUpdateRule::U10: return image && bits == 24;
    case ImageUpdateRule::U11: return image && !deep;
    }
    return false;
}

bool ProfileRuleEnables(int viewKind, bool hasImage, bool hasOpenSource)
{
    // For these two kinds the open source alone decides, even when an image is there.
    if (viewKind == 1 || viewKind == 2)
        return hasOpenSource;
    return hasImage;
}

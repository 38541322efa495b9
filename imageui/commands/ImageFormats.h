#pragma once
// Which images the Image and Process commands accept, and when their menu items
// are enabled. Plain tests on the image block and the view's state, so that the
// rules can be checked without a window.

#include "imaging/PackedDib.h"

// 30, 36, 42 or 48 bits.
bool IsHighDepthRgbImage(const PackedDib* dib);
// 24 bits, or 8 bits with the identity grey ramp.
bool IsRgb24OrGray8Image(const PackedDib* dib);
// High-depth, 24 bits, any depth above 8 bits (16 and 32 included), or grey 8;
// 1-, 4- and 8-bit images with any other table fail.
bool IsFilterableDib(const PackedDib* dib);

// The update rules of the commands.
enum class ImageUpdateRule
{
    U1,  // CanProcessImage
    U2,  // CanProcessImage, 8 or 24 bits
    U3,  // CanEditImage, high-depth, 24 or 8 bits
    U4,  // CanEditImage, high-depth or 24 bits
    U5,  // CanEditImage and filterable
    U6,  // CanProcessImage, 24 bits
    U7,  // CanProcessImage and a selection
    U8,  // CanProcessImage and a colour image
    U9,  // CanProcessImage and no colour image
    U10, // HasImage, 24 bits
    U11, // HasImage, not high-depth
};

// What the rules look at.
struct ImageCommandState
{
    const PackedDib* image = nullptr;
    bool canEdit = false;
    bool canProcess = false;
    bool selection = false;
};

bool ImageRuleEnables(ImageUpdateRule rule, const ImageCommandState& state);

// The Profile rule: views of kinds 0, 3, 4 and 5 need an image, live and playback
// views (1, 2) an open capture source, other kinds an image.
bool ProfileRuleEnables(int viewKind, bool hasImage, bool hasOpenSource);

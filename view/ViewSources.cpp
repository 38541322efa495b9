/*
 * Hands out references to a view's image by pointing at the slot that holds it, without copying
 * pixels. Both functions return false when there is nothing to offer.
 */
#include "view/ViewSources.h"

#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewPicture.h"

bool GetCompareSource(CScopeView* view, OpenImageRef& source)
{
    const ImageDocument& document = *view->Document();
    // The reference is cleared first, so a refused view leaves no old values behind.
    source = OpenImageRef();
    const QString file = document.HasFileExtension() ? document.Path() : QString();
    // A live view offers its source (LiveImageMarker()) in place of an image.
    PackedDib** slot = view->Picture().CompareSlot(*view->Document());
    if (!slot)
        return false;
    source = {view, file, slot, 0.0};
    return true;
}

bool GetImageSource(CScopeView* view, OpenImageRef& source, int& bits)
{
    if (!view->HasImage())
        return false;
    ImageDocument& document = *view->Document();
    const int depth = document.Image()->biBitCount;
    // Starting from 0, the first accepted image fixes bits, say at 24, and a later 8-bit image is
    // then refused.
    if (bits != 0) {
        if (depth != bits)
            return false;
    } else {
        if (!document.IsDeepRgbImage() && depth != 24 && depth != 8)
            return false;
        bits = depth;
    }
    source.view = view;
    source.path = document.Path().isEmpty() ? document.Title() : document.Path();
    source.imageSlot = document.ImageSlot();
    source.resolution = document.Resolution();
    return true;
}

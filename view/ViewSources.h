#pragma once
// What a view offers to the jobs and windows that read open images.

#include "view/OpenImageRef.h"

class CScopeView;

// Offers the view's image to a composition job: false without an image. A
// requested depth (bits non-zero) must match exactly; with 0 the image must be
// deep RGB, 24 or 8 bits, and bits receives its depth.
bool GetImageSource(CScopeView* view, OpenImageRef& source, int& bits);
// Offers the view to a compare window: a live view always, with the live marker
// (LiveImageMarker()) in place of the image; other views only with an image. The
// path is the view's file, empty for an image never saved and for a camera.
bool GetCompareSource(CScopeView* view, OpenImageRef& source);

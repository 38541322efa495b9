// Object segmentation and counting. Until the counting methods are built there is
// no segmentation to start: olvo_segm_init answers 0, which the views take as "no
// segmentation" (no undo entry, no preview, an empty probe), and every other call
// refuses the null handle.

#include "libs/ostimar/olvo.h"

extern "C" {

OlvoSegmHandle olvo_segm_init(BITMAPINFOHEADER*, SegmSettings) { return 0; }

void olvo_segm_fini(OlvoSegmHandle) {}

std::int32_t olvo_segm_split_add(OlvoSegmHandle, BITMAPINFOHEADER*, const OlvoPoint*, std::int32_t, std::int32_t)
{
    return OSTIMAR_E_ARGUMENT;
}

std::int32_t olvo_segm_split_uid(OlvoSegmHandle, BITMAPINFOHEADER*, std::int32_t) { return OSTIMAR_E_ARGUMENT; }

std::int32_t olvo_segm_split_del(OlvoSegmHandle, BITMAPINFOHEADER*, std::int32_t) { return OSTIMAR_E_ARGUMENT; }

std::int32_t olvo_segm_pro(OlvoSegmHandle, BITMAPINFOHEADER*, std::int32_t, const SegmMethodBlock*,
                           const SegmRenderBlock*)
{
    return OSTIMAR_E_ARGUMENT;
}

std::int32_t olvo_segm_render(OlvoSegmHandle, BITMAPINFOHEADER*, SegmMethodBlock, SegmRenderBlock)
{
    return OSTIMAR_E_ARGUMENT;
}

std::int32_t olvo_segm_outimg(OlvoSegmHandle, BITMAPINFOHEADER*) { return OSTIMAR_E_ARGUMENT; }

std::int32_t olvo_segm_inimg(OlvoSegmHandle, BITMAPINFOHEADER*) { return OSTIMAR_E_ARGUMENT; }

std::int32_t olvo_segm_del(OlvoSegmHandle, BITMAPINFOHEADER*, std::int32_t) { return OSTIMAR_E_ARGUMENT; }

std::int32_t olvo_segm_global(OlvoSegmHandle, BITMAPINFOHEADER*, SegmSettings) { return OSTIMAR_E_ARGUMENT; }

// 0: nothing changed, so the caller does not refresh.
std::int32_t olvo_segm_roi(OlvoSegmHandle, BITMAPINFOHEADER*, std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
    return 0;
}

std::int32_t olvo_segm_result(OlvoSegmHandle, double*, CountObject** objects)
{
    if (objects)
        *objects = nullptr;
    return OSTIMAR_E_ARGUMENT;
}

std::int32_t olvo_segm_pos(OlvoSegmHandle, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t*,
                           std::int32_t*, std::int32_t*)
{
    return OSTIMAR_E_ARGUMENT;
}

std::int32_t olvo_segm_histogram_rgb(OlvoSegmHandle, float*, std::int32_t*) { return OSTIMAR_E_ARGUMENT; }

std::int32_t olvo_segm_histogram_hsv(OlvoSegmHandle, float*, std::int32_t*) { return OSTIMAR_E_ARGUMENT; }

std::int32_t olvo_line(BITMAPINFOHEADER*, OlvoPoint, OlvoPoint, std::int32_t, std::int32_t, std::int32_t)
{
    return OSTIMAR_E_ARGUMENT;
}

} // extern "C"

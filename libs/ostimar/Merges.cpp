// Stitching, high-dynamic-range merging and alignment of still images. Until they
// are built each call reports that it could not do its work: the merges return no
// image (the commands show their failure box) and alignment and reference choice
// give a negative value, which focus stacking takes as "leave the image out" and
// "keep the given order".

#include "libs/ostimar/olvo.h"

extern "C" {

BITMAPINFOHEADER* olvo_stitch(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t, std::int32_t, std::int32_t, BITMAPINFOHEADER* const*, std::int32_t,
                              std::int32_t, OlvoStitchProgress, void*, const volatile std::int32_t*)
{
    return nullptr;
}

BITMAPINFOHEADER* olvo_hdr(BITMAPINFOHEADER* const*, std::int32_t) { return nullptr; }

std::int32_t olvo_matcher(std::uint8_t*, const std::uint8_t*, std::int32_t, std::int32_t)
{
    return OSTIMAR_E_ARGUMENT;
}

std::int32_t olvo_entropy(const std::uint8_t* const*, std::int32_t, std::int32_t, std::int32_t)
{
    return OSTIMAR_E_ARGUMENT;
}

} // extern "C"

#pragma once
// The image-processing library: operations on packed images (a 40-byte bitmap
// header, the colour table and bottom-up rows padded to 4 bytes). Results are 0 or
// positive on success; negative codes report failures.

#include <cstdint>

struct BITMAPINFOHEADER;

extern "C" {

constexpr std::int32_t OSTIMAR_E_ARGUMENT = -1; // missing image or unsupported form
constexpr std::int32_t OSTIMAR_E_MEMORY = -2;   // the working memory could not be had

// Resamples the pixels of `source` into `target`, whose header already holds the
// new width and height; both are 24-bit images. Mode 0 averages the covered source
// area when reducing and interpolates linearly when enlarging. The target's header
// and the pixels of the source are left as they are.
std::int32_t ostimar_resize(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, std::int32_t mode);

} // extern "C"

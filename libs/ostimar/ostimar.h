#pragma once
// The image-processing library: operations on packed images (a 40-byte bitmap
// header, the colour table and bottom-up rows padded to 4 bytes) and on raw
// mosaics. Results are 0 or positive on success; negative codes report failures.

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

// Demosaicing methods.
enum : std::int32_t {
    OSTIMAR_DEMOSAIC_BILINEAR = 0,
    OSTIMAR_DEMOSAIC_VNG = 1,        // variable number of gradients; 8-bit samples only
    OSTIMAR_DEMOSAIC_EDGE_AWARE = 2,
};

// Turns a raw mosaic into B, G, R pixels.
// - raw: width x height samples, rows packed, 1 byte a sample for up to 8 bits,
//   else 2 (little-endian, significant bits at the bottom).
// - bgr: the pixel area of an image of the same size and row order, rows padded to
//   4 bytes: 24 bits a pixel for up to 8 bits a sample, else 48 (the samples keep
//   their bit depth).
// - pattern: the camera SDK's mosaic code of the 2 x 2 cell at the start of the
//   buffer, named column by column ("GRBG": G and R in the first column); "YYYY"
//   for a monochrome sensor, whose samples are copied to all three channels.
// - reserved: 0.
// - method: OSTIMAR_DEMOSAIC_*; VNG with more than 8 bits a sample falls back to
//   bilinear.
// Returns 0, or OSTIMAR_E_ARGUMENT for a size, depth, pattern or method it cannot
// take.
std::int32_t ostimar_demosaic(const void* raw, void* bgr, std::int32_t width, std::int32_t height,
                              std::uint8_t bits, std::uint32_t pattern, std::int32_t reserved,
                              std::int32_t method);

} // extern "C"

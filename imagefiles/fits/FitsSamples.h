#pragma once
// The sample conversions between FITS data units and image rows. FITS stores
// samples big-endian; unsigned 16-bit samples are stored signed with an offset of
// 32768 (BZERO), which amounts to flipping the top bit. Plain loops over raw
// buffers, built for speed: every row of a large image passes through them once.

#include <cstddef>
#include <cstdint>

namespace fits {

// Three stored plane rows (R, G, B) into a row of B, G, R pixels.
void MergePlanes8(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b, std::uint8_t* out,
                  int width);
void MergePlanes16(const std::uint8_t* r, const std::uint8_t* g, const std::uint8_t* b, std::uint16_t* out,
                   int width);

// One stored grey row into a row of B, G, R pixels with equal channels.
void ExpandGrey8(const std::uint8_t* grey, std::uint8_t* out, int width);
void ExpandGrey16(const std::uint8_t* grey, std::uint16_t* out, int width);

// Stored unsigned 16-bit samples to host values, in place.
void DecodeU16(std::uint8_t* samples, std::size_t count);

// A row of B, G, R pixels into three stored plane rows (R, G, B).
void SplitPlanes8(const std::uint8_t* pixels, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, int width);
void SplitPlanes16(const std::uint16_t* pixels, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, int width);

// A row of B, G, R pixels into one stored grey row, taking the first channel; the
// samples of 16-bit pixels are shifted left by `shift`. False when a pixel's three
// channels are not all equal (the grey row is then of no use).
bool GreyOfPixels8(const std::uint8_t* pixels, std::uint8_t* grey, int width);
bool GreyOfPixels16(const std::uint16_t* pixels, std::uint8_t* grey, int width, int shift);

// Host 16-bit samples, shifted left by `shift`, into their stored form.
void EncodeU16(const std::uint16_t* samples, std::uint8_t* out, int count, int shift);

} // namespace fits

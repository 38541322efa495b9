#pragma once
// A one-plane raw frame as the capture path delivers it: the 40-byte header, then
// height bottom-up rows of width samples (1 byte up to 8 bits, else 2 bytes,
// little-endian, significant bits at the bottom), no colour table, no padding. The
// header's compression field names the colour filter mosaic.

#include "imaging/PackedDib.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

inline constexpr std::uint32_t kRawMono = 0x59595959;
inline constexpr std::uint32_t kRawRggb = 0x47425247;
inline constexpr std::uint32_t kRawGrbg = 0x52474742;
inline constexpr std::uint32_t kRawGbrg = 0x42474752;
inline constexpr std::uint32_t kRawBggr = 0x47524247;

// The colours of the mosaic's 2 x 2 cell from the top-left, 0 red, 1 green, 2 blue;
// nullopt for a mono frame or an unknown code.
std::optional<std::array<std::uint8_t, 4>> RawMosaic(std::uint32_t code);
// The code of a 2 x 2 mosaic; 0 for none of the four.
std::uint32_t RawCodeOfMosaic(const std::array<std::uint8_t, 4>& cell);

// True for a frame of a known code, 1 to 16 bits, whose samples lie inside the block.
bool IsRawFrame(const PackedDib* frame);
inline std::size_t RawSampleBytes(int bitCount) { return bitCount <= 8 ? 1 : 2; }
// Row y of the picture counted from the top.
const std::uint8_t* RawRow(const PackedDib* frame, int y);

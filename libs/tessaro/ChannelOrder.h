#pragma once
// Reversing the channel order of packed three-channel pixels (R, G, B to B, G, R
// and back), the step between a file's samples and an image's rows. Both run at
// memory speed: they are on the path of every large colour file opened or saved.

#include <cstddef>
#include <cstdint>

namespace tessaro {

// `pixels` pixels of three bytes from `in` to `out` with the first and third byte
// exchanged. `out` may be `in` itself; otherwise the ranges must not overlap.
void ReverseChannels8(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels);

// The same for three 16-bit samples in the machine's order, every sample limited to
// `maxValue`. Neither pointer need be aligned; the ranges must not overlap.
void ReverseChannels16(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels, std::uint16_t maxValue);

// Three 16-bit samples of the other byte order in the reverse channel order: each
// pixel's six bytes reversed (big-endian R, G, B to the machine's B, G, R on this
// little-endian machine, and back). `out` may be `in` itself; otherwise the ranges
// must not overlap.
void ReversePixelBytes6(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels);

} // namespace tessaro

#pragma once
// The vector path of the tone routines' table look-ups. Internal to the pixel
// library.

#include <cstddef>
#include <cstdint>

namespace imaging_detail {

// Whether this processor has the byte permutes MapRowsAvx512 is built on
// (AVX-512 with VBMI) and the system keeps their registers.
bool ProcessorHasAvx512Vbmi();

// Maps the first `bytes` bytes of rows [first, last) of a 24-bit image in place,
// byte i of a row through table `luts + 256 * (i % 3)` (blue, green, red side by
// side, 768 bytes); with `oneTable` all three are the first. Row padding is never
// read or written. Only to be called where ProcessorHasAvx512Vbmi().
void MapRowsAvx512(std::uint8_t* bits, std::size_t stride, std::size_t bytes, int first, int last,
                   const std::uint8_t* luts, bool oneTable);

} // namespace imaging_detail

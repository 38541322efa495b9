#pragma once
// The adaptive row filter of PNG writers, chosen apart from the writing: for each
// row, the filter whose output has the least sum of absolute differences (bytes
// of 128 and more counting as negative), the first of none, sub, up, average and
// Paeth on ties. Writers that make this choice while they compress can be told
// the outcome instead, so the choice can be made for many rows on several cores.

#include <cstddef>
#include <cstdint>

namespace tessaro {

enum class RowFilter : std::uint8_t
{
    None = 0,
    Sub = 1,
    Up = 2,
    Average = 3,
    Paeth = 4,
};

// `row` and `previous` are the stored bytes of a row and of the row above it (all
// zero above the first row), `bytes` long with `pixelBytes` bytes a pixel
// (rounded up to one).
RowFilter ChooseRowFilter(const std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes,
                          std::size_t pixelBytes);

} // namespace tessaro

#pragma once
// One grid line of a view, or the record that divides the image into equal steps:
// 16 bytes, little-endian, the same in memory, in the profile and in grid files.

#include <QByteArray>

#include <cstdint>
#include <vector>

struct GridLine
{
    static constexpr std::uint32_t Vertical = 0x1;   // an x position, else a y position
    static constexpr std::uint32_t Divide = 0x2;     // a divide record
    static constexpr std::uint32_t Calibrated = 0x4; // with Divide: the spacing is in length units

    std::uint32_t flags = 0;
    std::int32_t position = 0; // a line's position, or a divide record's pixel spacing
    double spacing = 0.0;      // a calibrated divide record's spacing

    bool IsDivide() const { return (flags & Divide) != 0; }
};
constexpr int kGridLineBytes = 16;
static_assert(sizeof(GridLine) == kGridLineBytes);

// The records of a stored value; empty unless its size is a non-zero multiple of 16.
std::vector<GridLine> ParseGridLines(const QByteArray& bytes);

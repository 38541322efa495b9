#pragma once
// What the further camera groups decide without a window: the greatest black
// level, the binning value and its list entries, and the names of video codecs.

#include <QString>

#include <cstdint>
#include <vector>

namespace feature {

// The greatest black level: 31, shifted left by the sensor's extra bits when the
// camera delivers more than 8 bits (option 6 non-zero). `flags` is the model's
// 64-bit flag record: the first word bits 0-31, the second bits 32-63.
int BlackLevelMaximum(std::uint64_t modelFlags, int highBitDepth);

// Binning: bits 0-3 the factor n (1..8), bit 7 averaging.
struct BinningChoice
{
    int numberIndex = 0; // n - 1; a factor outside 1..8 shows 1 x 1
    int methodIndex = 0; // 0 skip (sum), 1 average
};
BinningChoice BinningChoiceOf(int value);
// The value of the two lists' selections; averaging needs a factor above 1.
int BinningValueOf(int numberIndex, int methodIndex);

// A FourCC as shown: 0 is "RGB", else its four characters lowest byte first.
QString CodecName(std::uint32_t fourCc);
// The distinct FourCCs in the order they first appear.
std::vector<std::uint32_t> DistinctFourCcs(const std::vector<std::uint32_t>& fourCcs);

} // namespace feature

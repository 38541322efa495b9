/*
 * Pure functions that turn model flags into a black-level maximum, pack and unpack the binning
 * value, and format and deduplicate codec codes. They hold no state, and the two binning functions
 * undo each other for factors 2 to 8.
 */
#include "camera/FeatureRules.h"

#include <algorithm>

namespace feature {

int BlackLevelMaximum(std::uint64_t modelFlags, int highBitDepth)
{
    constexpr int kBase = 31;
    const std::uint32_t first = std::uint32_t(modelFlags);
    const std::uint32_t second = std::uint32_t(modelFlags >> 32);
    if (!highBitDepth || (!(first & 0xF000) && !(second & 0x2)))
        return kBase;
    // The smallest range wins when several bits are set: 31 << 2 is 124, then come 496, 1984 and
    // 7936.
    if (first & 0x1000)
        return kBase << 2;
    if ((first & 0x2000) || (second & 0x2))
        return kBase << 4;
    if (first & 0x4000)
        return kBase << 6;
    return kBase << 8; // 0x8000
}

BinningChoice BinningChoiceOf(int value)
{
    BinningChoice choice;
    const int n = value & 0xF;
    choice.numberIndex = n >= 1 && n <= 8 ? n - 1 : 0;
    choice.methodIndex = (value & 0x80) ? 1 : 0;
    return choice;
}

int BinningValueOf(int numberIndex, int methodIndex)
{
    const int n = std::clamp(numberIndex, 0, 7) + 1;
    // Indexes (3, 1) give 0x84, but (0, 1) gives plain 1.
    return n > 1 && methodIndex == 1 ? (n | 0x80) : n;
}

QString CodecName(std::uint32_t fourCc)
{
    if (fourCc == 0)
        return QStringLiteral("RGB");
    QString name;
    // For example, 0x47504A4D reads as "MJPG".
    for (int i = 0; i < 4; ++i)
        name += QChar(char16_t((fourCc >> (8 * i)) & 0xFF));
    return name;
}

std::vector<std::uint32_t> DistinctFourCcs(const std::vector<std::uint32_t>& fourCcs)
{
    std::vector<std::uint32_t> distinct;
    for (std::uint32_t f : fourCcs)
        if (std::find(distinct.begin(), distinct.end(), f) == distinct.end())
            distinct.push_back(f);
    return distinct;
}

} // namespace feature

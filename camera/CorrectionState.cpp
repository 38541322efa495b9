/*
 * Turns typed frame counts into the 1 to 99 a capture takes, and unpacks the camera's state word
 * into switch states and progress text.
 */
#include "camera/CorrectionState.h"

namespace correction {

unsigned FrameCount(unsigned typed)
{
    if (typed == 0)
        return 1;
    return typed >= 100 ? 99 : typed;
}

unsigned FrameCountOfText(const QString& text)
{
    bool ok = false;
    const unsigned typed = text.trimmed().toUInt(&ok);
    // Text that is no unsigned number, such as "-3", counts as 0 and so becomes 1.
    return FrameCount(ok ? typed : 0);
}

std::optional<EnableState> EnableOf(std::int32_t word)
{
    switch (word & 0xFF) {
    case 0: return EnableState{false, false};
    case 1: return EnableState{true, true};
    case 2: return EnableState{false, true};
    default: return std::nullopt;
    }
}

QString ProgressText(std::int32_t word)
{
    const auto bits = std::uint32_t(word);
    // 0x000A0301 has 10 asked and 3 done, giving "3 / 10".
    const unsigned asked = (bits >> 16) & 0xFF;
    if (asked == 0)
        return QString();
    return QStringLiteral("%1 / %2").arg((bits >> 8) & 0xFF).arg(asked);
}

} // namespace correction

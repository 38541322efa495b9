#pragma once
// The rules of the dark- and flat-field groups that need no window: the frame
// count a capture takes and what the camera's correction state word shows.

#include <QString>

#include <cstdint>
#include <optional>

namespace correction {

// The frame count a capture takes from what was typed: 0 (or no number) becomes 1,
// 100 and above become 99.
unsigned FrameCount(unsigned typed);
unsigned FrameCountOfText(const QString& text);

// "Enable" (and "Export...") as byte 0 of the state word sets them: 0 no data,
// 1 data and correction on, 2 data and correction off. Other values leave both as
// they are (nothing returned).
struct EnableState
{
    bool ticked = false;
    bool enabled = false; // "Enable" and "Export..." alike
};
std::optional<EnableState> EnableOf(std::int32_t word);

// "done / asked" while a capture runs (bits 16-23 non-zero), else empty.
QString ProgressText(std::int32_t word);

// The word written to prepare a capture of `count` frames.
constexpr std::int32_t CaptureWord(unsigned count)
{
    return std::int32_t(count | 0xFF000000u);
}

} // namespace correction

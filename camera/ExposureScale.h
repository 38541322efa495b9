#pragma once
// The exposure time's slider scale, its texts and the checks of typed values.
// Shared by every exposure group and the trigger group; pure, stateless.

#include <QChar>
#include <QString>

#include <cstdint>

class ProfileStore;

// Slider scale. The slider of a range [min, max] (microseconds) runs from
// ExposureSliderMin(min, max) to ExposureSliderMax(max) on a cube-root scale, so
// short times get most of the slider; the end positions give exactly min and max.
unsigned ExposureSliderMin(unsigned min, unsigned max);
// floor(max / 1000), at least 1: a maximum below 1 ms has a single position.
unsigned ExposureSliderMax(unsigned max);
// True when the range is too short for the scale (the time slider is then disabled).
bool ExposureScaleIsDegenerate(unsigned max);
unsigned ExposureToSlider(unsigned time, unsigned min, unsigned max);
unsigned SliderToExposure(unsigned position, unsigned min, unsigned max);

// The time as seconds, milliseconds and the shortest sub-millisecond part:
// 1500 -> "1.5ms", 2000500 -> "2s.5ms", 2003500 -> "2s3.5ms".
QString FormatExposureTime(std::uint32_t microseconds, QChar decimalSeparator);

// Milliseconds with up to three decimals, trailing zeros dropped: 2050 -> "2.05".
QString FormatMilliseconds(std::uint32_t microseconds, QChar decimalSeparator);

// Automatic exposure must stay off while stitching (0x400) or extended depth of
// field (0x800) runs, as the profile says ("Stitch" wins when both are set).
bool AutoExposureBlockedByMode(std::uint32_t busyBits, const ProfileStore& profile);
bool AutoExposureBlockedByMode(std::uint32_t busyBits);

// Switches a group's automatic exposure off while a blocking mode runs and on
// again when it ends, unless the user clicked the box in between.
class AutoExposureSuspension
{
public:
    enum class Action { None, SwitchOff, SwitchOn };

    // The capture state changed by `changedBits`; `busyWord` is the pane's word now.
    // The group unchecks (SwitchOff) or checks (SwitchOn) its box and runs the
    // box's handler, which calls Forget(); SwitchOff is noted after that.
    Action OnCaptureStateChanged(std::uint32_t changedBits, std::uint32_t busyWord, bool boxChecked,
                                 const ProfileStore& profile);
    // After a SwitchOff, once the box's handler has run.
    void NoteSwitchedOff() { m_switchedOffByMode = true; }
    // The user's click on the box, or a new camera.
    void Forget() { m_switchedOffByMode = false; }
    bool SwitchedOffByMode() const { return m_switchedOffByMode; }

private:
    bool m_switchedOffByMode = false;
};

// Reading typed numbers. A number is an optional sign, digits with an optional
// fraction after '.' or the user's separator, and an optional exponent.
struct NumberText
{
    enum class Status { Empty, Number, Invalid };
    Status status = Status::Empty;
    double value = 0.0;
};
// `text` is trimmed first; anything after the number makes it Invalid.
NumberText ReadNumberText(const QString& text, QChar decimalSeparator);

struct UShortText
{
    enum class Status { Empty, Number, Invalid, TooLarge };
    Status status = Status::Empty;
    std::uint16_t value = 0;
};
// An unsigned number in `base` (2..36); an empty text is 0. A number above
// 65535 is TooLarge rather than cut to its low 16 bits.
UShortText ReadUShortText(const QString& text, int base);

// The outcome of checking a typed exposure time.
struct ExposureEntry
{
    enum class Error { None, Empty, Invalid, OutOfRange };
    Error error = Error::None;
    std::uint32_t value = 0;
    int invalidField = 0; // the time-in-parts check: the edit that holds the bad text
};

// Milliseconds with a fraction, truncated to microseconds (the time dialog and
// the sam bridge's dialog). A negative number is out of range.
ExposureEntry CheckExposureMilliseconds(const QString& text, std::uint32_t min, std::uint32_t max,
                                        QChar decimalSeparator);
// Seconds, milliseconds (both with fractions) and whole microseconds; an empty
// edit counts as 0. The edits are read microseconds first; `invalidField` is 0
// for seconds, 1 for milliseconds and 2 for microseconds.
ExposureEntry CheckExposureParts(const QString& seconds, const QString& milliseconds,
                                 const QString& microseconds, std::uint32_t min, std::uint32_t max,
                                 QChar decimalSeparator);

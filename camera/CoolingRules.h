#pragma once
// The rules of the cooling group that need no window: the typed target
// temperature read in the user's notation and unit and turned into the camera's
// tenths of a degree Celsius, the target shown back, the label with its unit and
// the cooler's power as text.

#include <QChar>
#include <QString>

#include <optional>

namespace cooling {

// The target range the cooler accepts, in tenths of a degree Celsius.
constexpr int kLowestTenths = -300;
constexpr int kHighestTenths = 400;

enum class TargetError {
    None,
    Empty,      // nothing typed: nothing to do
    NotANumber, // characters left over
    OutOfRange, // outside kLowestTenths..kHighestTenths
};

struct TargetInput
{
    TargetError error = TargetError::Empty;
    short tenths = 0; // valid with TargetError::None
};

// Reads the typed target: blanks trimmed, a decimal number written with the
// user's separator or with '.', in Celsius or Fahrenheit. The value is compared in
// floating point before it becomes an integer, so no typed size can overflow.
TargetInput ParseTarget(const QString& text, bool celsius, QChar decimalSeparator);

// The limits the out-of-range message names, in the unit shown: -30 and 40 in
// Celsius, -22 and 104 in Fahrenheit.
double LowestShown(bool celsius);
double HighestShown(bool celsius);
// A limit as the message shows it ("-30", "104").
QString LimitText(double limit);

// The camera's target (tenths of a degree Celsius) as the edit shows it: one
// decimal in the unit, with the user's separator.
QString TargetText(int tenths, bool celsius, QChar decimalSeparator);

// The label with the unit: "(unit)" goes in right before the last ':'; a label
// without one stays as it is.
QString LabelWithUnit(const QString& label, const QString& unitText);

// What the power text shows, from what the camera said.
struct PowerReading
{
    bool camera = false;     // a camera object is attached
    bool switchable = false; // the cooler can be switched (and has a target)
    bool present = false;    // the camera has a cooler
    bool on = false;         // the cooler is on (switchable coolers)
    std::optional<int> maximum; // option 33; empty when not read
    std::optional<int> now;     // option 32; empty when the read failed
};
// The text to show, or nothing where the old text stays.
std::optional<QString> PowerText(const PowerReading& r);

} // namespace cooling

/*
 * Turns raw exposure numbers into display text and translates the anti-flicker choice between
 * radio buttons and camera codes. FlickerValue and FlickerChoiceOf both read the table in CodesOf,
 * so writing a choice and reading it back agree on each path.
 */
#include "camera/BridgeExposureText.h"

#include <cmath>

// Digits are cut off, not rounded: 57 gives "0.05ms", 2560 gives "2.5ms" and 2050 gives "2ms",
// because its remainder of 50 is below a tenth of a millisecond.
QString SamTimeText(std::uint32_t t, QChar decimalSeparator)
{
    QString number;
    if (t == 0)
        number = QStringLiteral("0");
    else if (t < 10)
        number = QString::asprintf("0.00%u", t);
    else if (t < 100)
        number = QString::asprintf("0.0%u", t / 10);
    else if (t % 1000 >= 100)
        number = QString::asprintf("%u.%u", t / 1000, (t % 1000) / 100);
    else
        number = QString::asprintf("%u", t / 1000);
    number.replace(QLatin1Char('.'), decimalSeparator);
    return number + QStringLiteral("ms");
}

// Each step doubles or halves the time: -3 is 2^-3 s and reads "125.000ms".
QString VideoClassTimeText(int value)
{
    return QString::asprintf("%.3fms", std::exp2(double(value)) * 1000.0);
}

namespace {

// Codes per path in the order 50 Hz, 60 Hz, DC.
struct FlickerCodes
{
    int ac50, ac60, dc;
};

// The three codes in a row must differ, or FlickerChoiceOf could not tell the choices apart.
FlickerCodes CodesOf(FlickerPath path)
{
    switch (path) {
    case FlickerPath::CameraSdk:
    case FlickerPath::Network:
    case FlickerPath::His:
        return {1, 0, 2};
    case FlickerPath::Fbs:
        return {0, 1, 2};
    case FlickerPath::VideoClass:
        return {1, 2, 0};
    }
    return {1, 0, 2};
}

} // namespace

int FlickerValue(FlickerPath path, FlickerChoice choice)
{
    const FlickerCodes c = CodesOf(path);
    return choice == FlickerChoice::Ac50 ? c.ac50 : choice == FlickerChoice::Ac60 ? c.ac60 : c.dc;
}

std::optional<FlickerChoice> FlickerChoiceOf(FlickerPath path, int value)
{
    const FlickerCodes c = CodesOf(path);
    if (value == c.ac50)
        return FlickerChoice::Ac50;
    if (value == c.ac60)
        return FlickerChoice::Ac60;
    if (value == c.dc)
        return FlickerChoice::Dc;
    return std::nullopt;
}

int FlickerRadio(FlickerChoice choice)
{
    return choice == FlickerChoice::Ac50 ? kFlickerRadio50 : choice == FlickerChoice::Ac60 ? kFlickerRadio60 : kFlickerRadioDc;
}

std::optional<FlickerChoice> FlickerChoiceOfRadio(int radioId)
{
    switch (radioId) {
    case kFlickerRadio50: return FlickerChoice::Ac50;
    case kFlickerRadio60: return FlickerChoice::Ac60;
    case kFlickerRadioDc: return FlickerChoice::Dc;
    default: return std::nullopt;
    }
}

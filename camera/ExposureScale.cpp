/*
 * Converts exposure times between microseconds, slider positions and text, and decides when a
 * capture mode holds automatic exposure off. ExposureToSlider and SliderToExposure apply one
 * cube-root curve in opposite directions with the same ends, so a change to one needs the other.
 * Typed times go through ReadNumberText, are scaled to microseconds in a double and reach InRange,
 * which checks the limits and narrows to 32 bits; failures travel in the result's error field.
 */
#include "camera/ExposureScale.h"

#include "platform/ProfileStore.h"

#include <cmath>
#include <limits>

namespace {

// The cube root as the power 1/3, which the scale's positions are defined by.
double CubeRoot(double x)
{
    // std::cbrt can differ from this in the last bits, and since the callers floor the result,
    // that could move a position by one.
    return std::pow(x, 1.0 / 3.0);
}

// Truncation toward zero of a non-negative double into an unsigned, saturated.
unsigned ToUnsigned(double x)
{
    // Written as a negation so that NaN gives 0 too. Both tests come before the cast, which is
    // undefined for a double outside the unsigned range.
    if (!(x > 0.0))
        return 0;
    if (x >= double(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return unsigned(x);
}

QString WithSeparator(QString text, QChar separator)
{
    return separator == QLatin1Char('.') ? text : text.replace(QLatin1Char('.'), separator);
}

QString Padded(unsigned value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

// The sub-millisecond part with one, two or three digits.
QString Fraction(unsigned u)
{
    // The zeros in front carry the value: 500 gives "5", 50 gives "05" and 5 gives "005".
    if (u % 100 == 0)
        return QString::number(u / 100);
    if (u % 10 == 0)
        return Padded(u / 10, 2);
    return Padded(u, 3);
}

} // namespace

unsigned ExposureSliderMax(unsigned max)
{
    return ExposureScaleIsDegenerate(max) ? 1u : max / 1000;
}

bool ExposureScaleIsDegenerate(unsigned max)
{
    return max < 1000;
}

unsigned ExposureSliderMin(unsigned min, unsigned max)
{
    // On the curve, min lies at cbrt(min * max * max) / 1000; adding 1 and flooring gives the next
    // whole position. For 10 and 1000000 that is 21.54, so 22. The product is made in doubles
    // because it can overflow 32 bits.
    const double product = double(min) * double(max) * double(max);
    return ToUnsigned(std::floor(CubeRoot(product) / 1000.0 + 1.0));
}

unsigned ExposureToSlider(unsigned time, unsigned min, unsigned max)
{
    const unsigned low = ExposureSliderMin(min, max);
    const unsigned m = ExposureSliderMax(max);
    // Inverts the curve of SliderToExposure, rounding down: in the range 10 to 1000000, 130000
    // gives 506, which goes back to 129554. The minimum itself computes to 21 and is raised to 22.
    const unsigned p = ToUnsigned(std::floor(double(m) * CubeRoot(double(time) / (1000.0 * double(m)))));
    if (p < low)
        return low;
    if (p > m)
        return m;
    return p;
}

unsigned SliderToExposure(unsigned position, unsigned min, unsigned max)
{
    const unsigned low = ExposureSliderMin(min, max);
    const unsigned m = ExposureSliderMax(max);
    // The ends are answered before the curve, which can miss them: with a maximum of 1000500, m is
    // 1000 and the curve ends at 1000000.
    if (position == low)
        return min;
    if (position == m)
        return max;
    const double ratio = double(position) / double(m);
    const double t = std::floor(1000.0 * double(m) * ratio * ratio * ratio);
    if (t < double(min))
        return min;
    if (t > double(max))
        return max;
    return ToUnsigned(t);
}

QString FormatExposureTime(std::uint32_t t, QChar separator)
{
    const unsigned s = t / 1000000;
    const unsigned ms = (t % 1000000) / 1000;
    const unsigned u = t % 1000;
    QString text;
    if (s == 0) {
        if (u == 0)
            text = QString::number(ms) + QStringLiteral("ms");
        else
            text = QString::number(ms) + QLatin1Char('.') + Fraction(u) + QStringLiteral("ms");
    } else if (u == 0) {
        text = ms == 0 ? QString::number(s) + QLatin1Char('s')
                       : QString::number(s) + QLatin1Char('s') + QString::number(ms) + QStringLiteral("ms");
    } else {
        text = QString::number(s) + QLatin1Char('s') + (ms == 0 ? QString() : QString::number(ms)) +
               QLatin1Char('.') + Fraction(u) + QStringLiteral("ms");
    }
    return WithSeparator(text, separator);
}

QString FormatMilliseconds(std::uint32_t t, QChar separator)
{
    // Whole milliseconds leave early, so the loop below can't eat the zeros of a number like 100.
    // Past this point the fraction has a digit other than 0, which stops the loop before the
    // separator.
    if (t % 1000 == 0)
        return QString::number(t / 1000);
    QString text = QString::number(t / 1000) + separator + Padded(t % 1000, 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

bool AutoExposureBlockedByMode(std::uint32_t bits, const ProfileStore& profile)
{
    // Without a profile entry the mode blocks, as the default is 1.
    if ((bits & 0x400u) != 0)
        return profile.GetInt(QStringLiteral("Stitch"), QStringLiteral("DisableAutoExpo"), 1) != 0;
    if ((bits & 0x800u) != 0)
        return profile.GetInt(QStringLiteral("Edf"), QStringLiteral("DisableAutoExpo"), 1) != 0;
    return false;
}

bool AutoExposureBlockedByMode(std::uint32_t busyBits)
{
    return AutoExposureBlockedByMode(busyBits, AppProfile());
}

AutoExposureSuspension::Action AutoExposureSuspension::OnCaptureStateChanged(std::uint32_t changedBits,
                                                                             std::uint32_t busyWord,
                                                                             bool boxChecked,
                                                                             const ProfileStore& profile)
{
    // The changed bits say whether a blocking mode started or ended, the busy word which of the
    // two. Changed 0x400 with busy 0x400 is a start, with busy 0 an end. If the other mode still
    // blocks, nothing is switched on.
    if (!AutoExposureBlockedByMode(changedBits, profile))
        return Action::None;
    if (AutoExposureBlockedByMode(busyWord, profile))
        return boxChecked ? Action::SwitchOff : Action::None;
    // A box the user switched off stays off, because the flag is then false. The flag isn't
    // changed here; the caller does that.
    return m_switchedOffByMode && !boxChecked ? Action::SwitchOn : Action::None;
}

NumberText ReadNumberText(const QString& raw, QChar separator)
{
    const QString text = raw.trimmed();
    NumberText result;
    if (text.isEmpty())
        return result;
    result.status = NumberText::Status::Invalid;
    QString canonical; // the number in the C locale's form, for QString::toDouble
    int i = 0;
    const int n = int(text.size());
    // Moves ASCII digits into `canonical` and returns how many. The test against 128 is needed
    // because isDigit also accepts digits of other scripts.
    auto digits = [&] {
        const int start = i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128)
            canonical += text[i++];
        return i - start;
    };
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        canonical += text[i++];
    int mantissaDigits = digits();
    if (i < n && (text[i] == QLatin1Char('.') || text[i] == separator)) {
        canonical += QLatin1Char('.');
        ++i;
        mantissaDigits += digits();
    }
    // Digits on either side are enough, so "5." and ".5" pass while "." or a lone sign fails.
    if (mantissaDigits == 0)
        return result;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        const int mark = i;
        const QString before = canonical;
        canonical += QLatin1Char('e');
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            canonical += text[i++];
        if (digits() == 0) { // not an exponent: the 'e' is a stray character
            i = mark;
            canonical = before;
        }
    }
    if (i != n)
        return result;
    // A number too large for a double, such as 1e999, clears `ok` and stays Invalid.
    bool ok = false;
    result.value = canonical.toDouble(&ok);
    if (ok)
        result.status = NumberText::Status::Number;
    return result;
}

UShortText ReadUShortText(const QString& raw, int base)
{
    const QString text = raw.trimmed();
    UShortText result;
    if (text.isEmpty())
        return result;
    result.status = UShortText::Status::Invalid;
    if (base < 2 || base > 36)
        return result;
    std::uint64_t value = 0;
    bool tooLarge = false;
    for (const QChar c : text) {
        // 99 lies above each allowed base, so signs and inner spaces are refused. Prefixes aren't
        // read either: in base 16 the x of "0x1F" counts as 33 and fails.
        const int digit = c.unicode() < 128 && c.isDigit() ? c.unicode() - '0'
                          : c.unicode() < 128 && c.isLetter() ? c.toLower().unicode() - 'a' + 10
                                                              : 99;
        if (digit >= base)
            return result;
        value = value * unsigned(base) + unsigned(digit);
        // Reading goes on after an overflow, so a bad character further on still makes the text
        // Invalid: in base 10, "70000" is TooLarge but "70000x" is Invalid.
        if (value > 0xFFFFu) {
            tooLarge = true;
            value = 0x10000u; // keeps the sum bounded
        }
    }
    result.status = tooLarge ? UShortText::Status::TooLarge : UShortText::Status::Number;
    result.value = tooLarge ? 0 : std::uint16_t(value);
    return result;
}

namespace {

// A number of microseconds, truncated, inside [min, max]; a negative number and
// anything beyond 32 bits is out of range.
ExposureEntry InRange(double microseconds, std::uint32_t min, std::uint32_t max)
{
    ExposureEntry entry;
    const double truncated = std::trunc(microseconds);
    // The negated test refuses NaN as well, and the cast below sees only what fits. Truncation
    // comes first: with a maximum of 5000, 5000.7 is accepted as 5000.
    if (!(truncated >= double(min) && truncated <= double(max))) {
        entry.error = ExposureEntry::Error::OutOfRange;
        return entry;
    }
    entry.value = std::uint32_t(truncated);
    return entry;
}

ExposureEntry Failed(ExposureEntry::Error error, int field = 0)
{
    ExposureEntry entry;
    entry.error = error;
    entry.invalidField = field;
    return entry;
}

} // namespace

ExposureEntry CheckExposureMilliseconds(const QString& text, std::uint32_t min, std::uint32_t max,
                                        QChar separator)
{
    const NumberText number = ReadNumberText(text, separator);
    if (number.status == NumberText::Status::Empty)
        return Failed(ExposureEntry::Error::Empty);
    if (number.status == NumberText::Status::Invalid)
        return Failed(ExposureEntry::Error::Invalid);
    return InRange(number.value * 1000.0, min, max);
}

ExposureEntry CheckExposureParts(const QString& seconds, const QString& milliseconds,
                                 const QString& microseconds, std::uint32_t min, std::uint32_t max,
                                 QChar separator)
{
    double micro = 0.0;
    const QString microText = microseconds.trimmed();
    if (!microText.isEmpty()) {
        bool ok = true; // whole microseconds: decimal digits only
        // Refuses signs and separators, so toULongLong can then fail only on a number beyond 64
        // bits.
        for (const QChar c : microText)
            ok = ok && c.unicode() < 128 && c.isDigit();
        const qulonglong value = ok ? microText.toULongLong(&ok) : 0;
        if (!ok)
            return Failed(ExposureEntry::Error::Invalid, 2);
        micro = double(value);
    }
    const NumberText milli = ReadNumberText(milliseconds, separator);
    if (milli.status == NumberText::Status::Invalid)
        return Failed(ExposureEntry::Error::Invalid, 1);
    const NumberText sec = ReadNumberText(seconds, separator);
    if (sec.status == NumberText::Status::Invalid)
        return Failed(ExposureEntry::Error::Invalid, 0);
    // Only the sum is held to the range: "1", "1500" and an empty third edit give 2500000.
    return InRange(sec.value * 1000000.0 + milli.value * 1000.0 + micro, min, max);
}

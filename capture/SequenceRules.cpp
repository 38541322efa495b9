/*
 * Converts trigger sequences between the forms their users need: resolved values for one step,
 * option pairs for a camera, profile bytes and delay text. A zero exposure or gain in a step means
 * that it inherits, which EffectiveStepValues resolves and SequencerOptions relies on. Stored
 * lists go through WriteSequenceList and ReadSequenceList under one profile section, the library
 * under a fixed key and the active sequence under the caller's model name. The parsers trim their
 * input and report a refusal in the returned value. Nothing is kept between calls.
 */
#include "capture/SequenceRules.h"

#include "platform/ProfileStore.h"

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Sequencer");

// True for an empty text too, so callers that need a digit test for emptiness separately. Only
// ASCII 0 to 9 pass, which shuts out the signs that Qt's number conversions accept.
bool AllDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

std::pair<std::uint32_t, std::uint32_t> EffectiveStepValues(const std::vector<SequenceStep>& steps,
                                                            std::size_t index)
{
    std::uint32_t exposure = 0, gain = 0;
    // Later nonzero values overwrite earlier ones. Steps (100, 200) and (0, 300) give (100, 300)
    // for index 1. An index past the end yields the values of the last step.
    for (std::size_t i = 0; i <= index && i < steps.size(); ++i) {
        if (steps[i].exposure != 0)
            exposure = steps[i].exposure;
        if (steps[i].gain != 0)
            gain = steps[i].gain;
    }
    return {exposure, gain};
}

void LoadSavedSequences(const ProfileStore& profile, std::vector<SequenceItem>& items)
{
    // Cleared first, so a missing value leaves an empty library and not the caller's old items.
    items.clear();
    const std::optional<QByteArray> bytes = profile.GetBinary(kSection, QStringLiteral("save"));
    if (!bytes)
        return;
    items = ReadSequenceList(*bytes);
    // More would reach the menu ids of other commands.
    if (items.size() > std::size_t(kSequenceLibraryMax))
        items.resize(kSequenceLibraryMax);
}

void StoreSavedSequences(ProfileStore& profile, const std::vector<SequenceItem>& items)
{
    profile.WriteBinary(kSection, QStringLiteral("save"), WriteSequenceList(items));
}

void StoreActiveSequence(ProfileStore& profile, const QString& modelName, const SequenceItem& item)
{
    const QByteArray bytes = item.steps.empty() ? QByteArray() : WriteSequenceList({item});
    profile.WriteBinary(kSection, modelName, bytes);
}

bool SameSteps(const std::vector<SequenceStep>& a, const std::vector<SequenceStep>& b)
{
    // The four-iterator form also compares the lengths, so a list never equals its own longer
    // continuation.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SequenceStep& x, const SequenceStep& y) {
        return x.exposure == y.exposure && x.gain == y.gain && x.delay == y.delay;
    });
}

QString FormatSequenceDelay(std::uint32_t milliseconds)
{
    const std::uint32_t seconds = milliseconds / 1000, rest = milliseconds % 1000;
    // Zero gives "0ms", and the rest is not padded: 2005 becomes "2s5ms".
    if (seconds == 0)
        return QStringLiteral("%1ms").arg(rest);
    if (rest == 0)
        return QStringLiteral("%1s").arg(seconds);
    return QStringLiteral("%1s%2ms").arg(seconds).arg(rest);
}

DelayEntry ParseSequenceDelay(const QString& secondsText, const QString& millisecondsText)
{
    DelayEntry entry;
    const QString ms = millisecondsText.trimmed();
    const QString s = secondsText.trimmed();
    std::uint64_t millis = 0;
    if (!ms.isEmpty()) {
        bool ok = false;
        millis = ms.toULongLong(&ok);
        // The digit test refuses a sign, and ok catches digits too large for 64 bits.
        if (!AllDigits(ms) || !ok) {
            entry.invalid = DelayEntry::Field::Milliseconds;
            return entry;
        }
    }
    double seconds = 0;
    if (!s.isEmpty()) {
        // Digits with at most one point: no sign, exponent or blank.
        const qsizetype point = s.indexOf(u'.');
        const QString whole = point < 0 ? s : s.left(point);
        const QString fraction = point < 0 ? QString() : s.mid(point + 1);
        // A second point lands in the fraction and fails the digit test. The size test refuses a
        // lone point, while ".5" passes.
        bool ok = AllDigits(whole) && AllDigits(fraction) && (whole.size() + fraction.size()) > 0;
        if (ok)
            seconds = s.toDouble(&ok);
        if (!ok) {
            entry.invalid = DelayEntry::Field::Seconds;
            return entry;
        }
    }
    // Kept as an unsigned 32-bit number, as the step stores it.
    const std::uint64_t total = std::uint64_t(seconds * 1000.0 + 0.5) + millis;
    // Adding 0.5 before the cast rounds to the nearest millisecond: "1.52" and "20" give 1520 + 20
    // = 1540.
    entry.milliseconds = std::uint32_t(total);
    return entry;
}

std::vector<SequencerOption> SequencerOptions(int mode, const std::vector<SequenceStep>& steps)
{
    std::vector<SequencerOption> options;
    options.emplace_back(51u, mode == 2 ? 1 : 0);
    options.emplace_back(52u, int(steps.size()));
    // Inherited values are sent resolved, never as 0 when an earlier step set one. Step 2 uses the
    // options 0x1000002 and 0x2000002.
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const auto [exposure, gain] = EffectiveStepValues(steps, i);
        options.emplace_back(unsigned(i) | 0x1000000u, int(exposure));
        options.emplace_back(unsigned(i) | 0x2000000u, int(gain));
    }
    return options;
}

std::optional<std::uint8_t> ParseUartByte(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    // A bare "0x" also ends here and gives 0.
    if (digits.isEmpty())
        return std::uint8_t(0);
    std::uint8_t value = 0;
    for (QChar c : digits) {
        const int d = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (d < 0)
            return std::nullopt;
        // Only the low byte is sent, so only the last two digits count.
        value = std::uint8_t(value << 4 | d);
    }
    return value;
}

std::optional<std::uint32_t> ParseUnsignedField(const QString& text, bool* empty)
{
    const QString t = text.trimmed();
    if (empty)
        *empty = t.isEmpty();
    if (t.isEmpty() || !AllDigits(t))
        return std::nullopt;
    bool ok = false;
    const qulonglong value = t.toULongLong(&ok);
    // 4294967295 is the largest number accepted.
    if (!ok || value > 0xFFFFFFFFull)
        return std::nullopt;
    return std::uint32_t(value);
}

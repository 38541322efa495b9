/*
 * Turns plain image facts into the strings of the status-bar panes, keeping no state between
 * calls. MakeViewStatusTexts fills the whole set for a view with an image and hands the
 * calibration part to ResolutionPaneText. The Format functions each build one pane, and those that
 * need translated words take a lookup, for which DefaultStatusTexts supplies the usual one.
 */
#include "view/StatusPaneTexts.h"

#include "libs/parlo/parlo.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/WinTypes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

QString Tr(const char* key) { return parlo_string(QString::fromLatin1(key)); }

QString Number(double value, int decimals, QChar separator)
{
    // The 'f' format writes a point whatever the locale, so the separator is swapped in
    // afterwards: 1234.5 with two decimals and a comma becomes "1234,50".
    QString text = QString::number(value, 'f', decimals);
    if (separator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), separator);
    return text;
}

} // namespace

QString ResolutionPaneText(double resolution, const MagnificationTable& magnifications, int decimals,
                           const LengthUnit* unit, QChar decimalSeparator)
{
    if (resolution <= 0)
        return Tr("ids_na");
    QString name;
    for (const MagEntry& entry : magnifications) {
        // An entry with an empty name ends the table; entries behind it are not looked at.
        if (entry.name[0] == u'\0')
            break;
        // The tolerance is absolute, so from 1 p/m upwards only an identical double matches. The
        // first match wins.
        if (std::fabs(entry.resolution - resolution) < DBL_EPSILON) {
            name = QString::fromUtf16(entry.name);
            break;
        }
    }
    // The factor counts units per metre: 2000000 p/m with a factor of 1000000 reads as 2 pixels
    // per unit. Requiring it to be positive also keeps the division below from meeting zero.
    const bool perUnit = unit && unit->factor > 0;
    const QString value = perUnit ? QStringLiteral("%1 p/%2").arg(
                                        Number(resolution / unit->factor, decimals, decimalSeparator),
                                        unit->abbreviation)
                                  : QStringLiteral("%1 p/m").arg(Number(resolution, decimals, decimalSeparator));
    // Both texts go in through one arg call, so a magnification name that itself contains "%2" is
    // not filled in again.
    return name.isEmpty() ? value : QStringLiteral("%1: %2").arg(name, value);
}

ViewStatusTexts MakeViewStatusTexts(const ViewStatusFacts& facts, const MagnificationTable& magnifications,
                                    int decimals, const LengthUnit* unit, QChar decimalSeparator)
{
    ViewStatusTexts texts;
    if (!facts.hasImage)
        return texts;
    const QString times = Tr("ids_mul");
    texts.file = facts.path;
    // A ratio of 1 to 4 shows as 25%. The last percent sign has no digit behind it, so arg leaves
    // it as text.
    texts.zoom = QStringLiteral("%1: %2%").arg(Tr("ids_zoom")).arg(MulDiv(facts.zoom.num, 100, facts.zoom.den));
    texts.size = QStringLiteral("%1 %2 %3").arg(facts.width).arg(times).arg(facts.height);
    if (facts.hasSelection)
        texts.selection = QStringLiteral("%1: %2 %3 %4")
                              .arg(Tr("ids_selection"))
                              .arg(facts.selection.width())
                              .arg(times)
                              .arg(facts.selection.height());
    texts.resolution = ResolutionPaneText(facts.resolution, magnifications, decimals, unit, decimalSeparator);
    texts.bits = QStringLiteral("%1: %2").arg(Tr("ids_bpp")).arg(facts.bitCount);
    return texts;
}

StatusTextLookup DefaultStatusTexts()
{
    return [](const char* key) { return parlo_string(QString::fromLatin1(key)); };
}

QString FormatMagnificationPane(const QString& name, double pixelsPerMetre, double unitFactor,
                                const QString& unitAbbreviation, unsigned decimals, const StatusTextLookup& text)
{
    if (name.isEmpty())
        return QString::asprintf("%s: %s", text("ids_pixel").toUtf8().constData(), text("ids_na").toUtf8().constData());
    const QByteArray n = name.toUtf8();
    // Without a length unit the pane has two decimals, and `decimals` is ignored.
    if (unitFactor <= 0)
        return QString::asprintf("%s: %.2f p/m", n.constData(), pixelsPerMetre);
    // The format is built in two passes because the precision varies: the doubled percent signs
    // survive the first, so 3 decimals give "%s: %.3f p/%s". Precision is capped at 15.
    const QByteArray format = QString::asprintf("%%s: %%.%uf p/%%s", std::min(decimals, 15u)).toUtf8();
    return QString::asprintf(format.constData(), n.constData(), pixelsPerMetre / unitFactor,
                             unitAbbreviation.toUtf8().constData());
}

QString FormatImageSizePane(bool live, unsigned width, unsigned height, const StatusTextLookup& text)
{
    return live ? QString::asprintf("%u %s %u", width, text("ids_mul").toUtf8().constData(), height) : QString();
}

QString FormatPlaybackPosition(std::int64_t position, std::int64_t duration)
{
    // Ten million units of 100 ns make a second, and fractions are dropped. A position of
    // 37250000000 is 3725 s and shows as 1:02:05; negative values count as 0.
    const std::int64_t p = std::max<std::int64_t>(position, 0) / 10000000, d = std::max<std::int64_t>(duration, 0) / 10000000;
    return QString::asprintf("%d:%02d:%02d/%d:%02d:%02d", int(p / 3600), int(p / 60 % 60), int(p % 60),
                             int(d / 3600), int(d / 60 % 60), int(d % 60));
}

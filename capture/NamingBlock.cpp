/*
 * Fills the name-format and subfolder boxes, each in one go: clear, add the entries in a fixed
 * order, select the wanted index. Callers keep and compare the bare index, not the text, so the
 * order of the entries carries the meaning.
 */
#include "capture/NamingBlock.h"

#include "libs/parlo/parlo.h"

#include <QComboBox>

#include <algorithm>

namespace {

QString Str(const char* key) { return parlo_string(QString::fromLatin1(key)); }

void SelectClamped(QComboBox* combo, int current)
{
    // The box must hold at least one entry, because std::clamp needs a low bound not above the
    // high one. Index 7 in a three-entry box selects 2, and -1 selects 0.
    combo->setCurrentIndex(std::clamp(current, 0, combo->count() - 1));
}

} // namespace

void FillNameFormatCombo(QComboBox* combo, int current)
{
    combo->clear();
    // The numbered format has to stay at index 6, behind the time-stamp styles 0 to 5, since the
    // naming code tests for that number.
    combo->addItems({QStringLiteral("yymmddHHMMSS"), QStringLiteral("yyyymmddHHMMSS"),
                     QStringLiteral("yy-mm-dd-HH-MM-SS"), QStringLiteral("yyyy-mm-dd-HH-MM-SS"),
                     QStringLiteral("yyyymmddHHMMSSsss"), QStringLiteral("yyyy-mm-dd-HH-MM-SS-sss"),
                     Str("ids_nameformatnnnn")});
    SelectClamped(combo, current);
}

void FillSubfolderCombo(QComboBox* combo, bool astronomy, int current)
{
    combo->clear();
    const QString date = QStringLiteral("%1(YYYYMMDD)").arg(Str("ids_date"));
    const QString ymd =
        QStringLiteral("%1(YYYY)/%2(MM)/%3(DD)").arg(Str("ids_year"), Str("ids_month"), Str("ids_day"));
    if (astronomy) {
        const QString target = Str("ids_target");
        combo->addItems({Str("ids_none"), target, date, ymd, target + u'/' + date, target + u'/' + ymd,
                         date + u'/' + target, ymd + u'/' + target});
    } else {
        combo->addItems({Str("ids_none"), date, ymd});
    }
    SelectClamped(combo, current);
}

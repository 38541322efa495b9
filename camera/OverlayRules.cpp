/*
 * Holds the rules the marker and text overlay settings follow, as free functions without shared
 * state. A marker type number selects its size fields, rotation and icon, while the text settings
 * are limited to the entries their lists offer.
 */
#include "camera/OverlayRules.h"

#include <QLocale>

#include <algorithm>

// Each entry pairs a size index, as MarkerSize takes it, with its label key. Type 5 uses index 2
// for a radius where type 4 has a width. Unknown types get no fields.
std::vector<MarkerSizeField> MarkerSizeFields(int type)
{
    static constexpr MarkerSizeField kCrossWidth{0, "ids_markercrosswidth"};
    static constexpr MarkerSizeField kCrossHeight{1, "ids_markercrossheight"};
    switch (type) {
    case 1: return {kCrossWidth, kCrossHeight};
    case 2: return {{0, "ids_markerrectwidth"}, {1, "ids_markerrectheight"}};
    case 3: return {{0, "ids_markerradius"}};
    case 4: return {kCrossWidth, kCrossHeight, {2, "ids_markerrectwidth"}, {3, "ids_markerrectheight"}};
    case 5: return {kCrossWidth, kCrossHeight, {2, "ids_markerradius"}};
    default: return {};
    }
}

bool MarkerHasRotation(int type)
{
    // Type 3 has only a radius, so turning it would change nothing.
    return type != 0 && type != 3;
}

int MarkerIconId(int type)
{
    static constexpr int kIcons[] = {0, 226, 229, 225, 228, 227};
    // The range test guards the table; other types give 0, like type 0.
    return type >= 0 && type <= 5 ? kIcons[type] : 0;
}

std::int32_t& MarkerSize(MarkerGeo& geo, int index)
{
    switch (index) {
    case 0: return geo.size1;
    case 1: return geo.size2;
    case 2: return geo.size3;
    default: return geo.size4;
    }
}

// For example, position 0 becomes 1 and fontSize 9 becomes 6.
MarkerText ClampMarkerText(MarkerText text)
{
    text.position = std::clamp(text.position, 1, 4);
    text.fontSize = std::clamp(text.fontSize, 0, 6);
    text.background = std::clamp(text.background, 0, 2);
    text.fontWeight = std::clamp(text.fontWeight, 0, 2);
    text.dateFormat = std::clamp(text.dateFormat, 0, 3);
    return text;
}

QStringList OverlayDateEntries(const QStringList& formatNames, const QString& sampleText, const QDateTime& now)
{
    const QDate date = now.date();
    const QTime time = now.time();
    const QLocale locale = QLocale::system();
    // The third format pads month and day, as in 2024-03-07.
    const QString dates[] = {
        locale.toString(date, QLocale::ShortFormat),
        locale.toString(date, QLocale::LongFormat),
        QStringLiteral("%1-%2-%3")
            .arg(date.year(), 2, 10, QLatin1Char('0'))
            .arg(date.month(), 2, 10, QLatin1Char('0'))
            .arg(date.day(), 2, 10, QLatin1Char('0')),
    };
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    QStringList entries{formatNames.value(0)};
    // Passing all strings in one arg call keeps a percent sign inside one text from being replaced
    // by the next.
    for (int i = 0; i < 3; ++i)
        entries << QStringLiteral("%1 (%2: %3 %4:%5:%6)")
                       .arg(formatNames.value(i + 1), sampleText, dates[i], two(time.hour()), two(time.minute()),
                            two(time.second()));
    return entries;
}

/*
 * Turns integer option values into display text and list positions, keeping no state.
 */
#include "camera/ColourAdjustRules.h"

namespace colour {

QString GammaText(int value, bool decimal, QChar separator)
{
    if (!decimal)
        return QString::number(value);
    QString text = QString::asprintf("%.2f", value / 100.0);
    // asprintf writes a dot in every locale; 150 with a comma becomes 1,50.
    return text.replace(QLatin1Char('.'), separator);
}

int DemosaicIndex(int value)
{
    // Value 4 gives item 1, value 1 item 2.
    for (std::size_t i = 0; i < kDemosaicValues.size(); ++i)
        if (kDemosaicValues[i] == value)
            return int(i);
    return 0;
}

QString DefectThresholdText(int threshold)
{
    // Dividing by 10.0 keeps the tenth: 13 gives 1.3.
    return QString::asprintf("%.1f", threshold / 10.0);
}

QString DefectValueText(int value)
{
    return QString::asprintf("%.2f", value / 100.0);
}

QString HdrThresholdText(int threshold)
{
    return QString::asprintf("%.2f", threshold / 100.0);
}

} // namespace colour

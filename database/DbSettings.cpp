/*
 * Reads the display settings and clamps them, so that out-of-range profile values never reach the
 * formats.
 */
#include "database/DbSettings.h"

#include "platform/ProfileStore.h"

#include <algorithm>

void LoadDbDateFormat(DbDisplayFormats& formats)
{
    formats.dateFormat = std::clamp(AppProfile().GetInt(QStringLiteral("Db"), QStringLiteral("DateFormat"), 0), 0, 8);
}

int DbDecimalPlaces()
{
    return std::clamp(AppProfile().GetInt(QStringLiteral("Db"), QStringLiteral("Decimal"), 2), 0, 6);
}

void SetDbNumberFormat(DbDisplayFormats& formats, int decimals)
{
    // "%%" prints one percent sign: 3 decimals give "%.3f".
    formats.numberFormat = QString::asprintf("%%.%df", decimals);
}

#include "database/DbSettings.h"

#include "platform/ProfileStore.h"

#include <algorithm>

int g_dbDateFormat = 0;
QString g_dbNumberFormat = QStringLiteral("%.2f");

void LoadDbDateFormat()
{
    g_dbDateFormat = std::clamp(AppProfile().GetInt(QStringLiteral("Db"), QStringLiteral("DateFormat"), 0), 0, 8);
}

int DbDecimalPlaces()
{
    return std::clamp(AppProfile().GetInt(QStringLiteral("Db"), QStringLiteral("Decimal"), 2), 0, 6);
}

void SetDbNumberFormat(int decimals)
{
    g_dbNumberFormat = QString::asprintf("%%.%df", decimals);
}

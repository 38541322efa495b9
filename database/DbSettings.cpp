#include "database/DbSettings.h"

#include "platform/ProfileStore.h"

#include <algorithm>

int g_dbDateFormat = 0;

void LoadDbDateFormat()
{
    g_dbDateFormat = std::clamp(AppProfile().GetInt(QStringLiteral("Db"), QStringLiteral("DateFormat"), 0), 0, 8);
}

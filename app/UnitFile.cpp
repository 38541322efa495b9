/*
 * Writes the unit file only when its user-data path can be resolved.
 */
#include "app/UnitFile.h"

#include "core/AppDataPath.h"
#include "measure/units/LengthUnitTable.h"

void WriteUnitFile()
{
    QString path;
    if (GetAppDataFilePath(path, QStringLiteral(".unit")))
        WriteUnitFileTo(path);
}

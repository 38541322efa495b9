#include "app/UnitFile.h"

#include "app/AppDataPath.h"
#include "measure/settings/LengthUnitTable.h"

void WriteUnitFile()
{
    QString path;
    if (GetAppDataFilePath(path, QStringLiteral(".unit")))
        WriteUnitFileTo(path);
}

#include "app/UnitFile.h"

#include "app/AppDataPath.h"
#include "measure/units/LengthUnitTable.h"

void WriteUnitFile()
{
    QString path;
    if (GetAppDataFilePath(path, QStringLiteral(".unit")))
        WriteUnitFileTo(path);
}

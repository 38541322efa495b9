/*
 * Works out where the program keeps its data for the current user, creating the folder on demand,
 * and names files there after the executable. An empty folder name signals failure and is passed
 * on as false.
 */
#include "core/AppDataPath.h"

#include "core/BrandInfo.h"
#include "core/SideFile.h"
#include "platform/KnownFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString UserDataFolder()
{
    const QString base = LocalAppDataFolder(true);
    if (base.isEmpty())
        return {};
    const QString folder = base + '/' + Brand().makerName + '/' + Brand().productName;
    // The user's database, units and magnifications live here: nobody else's to read.
    MakePrivateFolder(folder);
    return folder;
}

bool GetAppDataFilePath(QString& path, const QString& extension)
{
    const QString executable = ProgramFilePath();
    if (executable.isEmpty())
        return false;
    const QString folder = UserDataFolder();
    if (folder.isEmpty())
        return false;
    // Only the last suffix is dropped, so "a.b.exe" gives "a.b"; the extension must bring its own
    // dot. On failure the caller's path stays unchanged.
    path = folder + '/' + QFileInfo(executable).completeBaseName() + extension;
    return true;
}

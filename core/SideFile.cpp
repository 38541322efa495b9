/*
 * Builds the paths of files and folders that accompany the executable. A path set through
 * SetProgramFilePath takes the place of the real executable's, and FindSideFile passes whichever
 * applies to SideFilePath. Existence is tested on disk at each call and nothing found is cached.
 */
#include "core/SideFile.h"

#include "platform/InstallLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString& ProgramPathOverride()
{
    static QString path;
    return path;
}

} // namespace

QString ProgramFilePath()
{
    if (!ProgramPathOverride().isEmpty())
        return ProgramPathOverride();
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

void SetProgramFilePath(const QString& path)
{
    // An empty path ends the override, since ProgramFilePath tests for empty.
    ProgramPathOverride() = path;
}

QString SideFilePath(const QString& executablePath, const QString& extension)
{
    const QFileInfo executable(executablePath);
    // Only the last suffix is dropped: "scope.v2.exe" with ".dis" gives "scope.v2.dis".
    const QString name = executable.completeBaseName() + extension;
    QDir folder = executable.absoluteDir();
    const QString inProgramFolder = folder.filePath(name);
    // cdUp moves `folder` itself, so the path in the program's folder is built before it. It fails
    // at a root folder, which has no parent to search.
    if (!folder.cdUp())
        return inProgramFolder;
    const QString inParent = folder.filePath(name);
    if (QFileInfo(inParent).isFile())
        return inParent;
    // The program's folder is taken afresh from the executable because `folder` now stands at its
    // parent.
    const QString installed =
        QDir::cleanPath(executable.absoluteDir().filePath(QLatin1String(install_layout::kDataFolder) + u'/' + name));
    return QFileInfo(installed).isFile() ? installed : inProgramFolder;
}

QString ProgramDataFolder(const QString& programFolder, const QString& name)
{
    const QDir programs(programFolder);
    const QString beside = QDir::cleanPath(programs.filePath(QStringLiteral("../") + name));
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir::cleanPath(programs.filePath(QLatin1String(install_layout::kDataFolder) + u'/' + name));
}

bool FindSideFile(QString& path, const QString& extension)
{
    const QString executable = ProgramFilePath();
    if (executable.isEmpty())
        return false;
    path = SideFilePath(executable, extension);
    return true;
}

/*
 * Finds a file named after the program with another extension, preferring an existing one in the
 * parent folder to the path beside the executable; an override replaces Qt's program path.
 */
#include "app/SideFile.h"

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
    ProgramPathOverride() = path;
}

QString SideFilePath(const QString& executablePath, const QString& extension)
{
    const QFileInfo executable(executablePath);
    // completeBaseName cuts at the last dot and adds none, so "tool.x.exe" with ".ini" gives
    // "tool.x.ini".
    const QString name = executable.completeBaseName() + extension;
    QDir folder = executable.absoluteDir();
    const QString inProgramFolder = folder.filePath(name);
    if (!folder.cdUp())
        return inProgramFolder;
    const QString inParent = folder.filePath(name);
    return QFileInfo(inParent).isFile() ? inParent : inProgramFolder;
}

bool FindSideFile(QString& path, const QString& extension)
{
    const QString executable = ProgramFilePath();
    if (executable.isEmpty())
        return false;
    // The returned path need not exist: the one beside the executable is not checked.
    path = SideFilePath(executable, extension);
    return true;
}

#include "app/SideFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString SideFilePath(const QString& executablePath, const QString& extension)
{
    const QFileInfo executable(executablePath);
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
    const QString executable =
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (executable.isEmpty())
        return false;
    path = SideFilePath(executable, extension);
    return true;
}

/*
 * Finds the user's folders from the XDG variables or Qt's own lookup and cleans the paths, making
 * folders on request. The three XDG functions differ only in the variable and fallback they pass
 * to FromEnvironment. MakePrivateFolder works apart from them and alone reports whether the folder
 * exists in the end.
 */
#include "platform/KnownFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString FromEnvironment(const char* variable, const QString& fallbackBelowHome, bool create)
{
    QString path = qEnvironmentVariable(variable);
    // The XDG rules ignore relative paths.
    if (path.isEmpty() || QDir::isRelativePath(path))
        path = QDir::homePath() + '/' + fallbackBelowHome;
    // Cleaning drops a trailing slash and doubled separators: "/data//cfg/" becomes "/data/cfg".
    path = QDir::cleanPath(path);
    if (create)
        QDir().mkpath(path);
    return path;
}

} // namespace

QString ConfigHomeFolder(bool create)
{
    return FromEnvironment("XDG_CONFIG_HOME", QStringLiteral(".config"), create);
}

QString LocalAppDataFolder(bool create)
{
    return FromEnvironment("XDG_DATA_HOME", QStringLiteral(".local/share"), create);
}

QString CacheFolder(bool create)
{
    return FromEnvironment("XDG_CACHE_HOME", QStringLiteral(".cache"), create);
}

QString DocumentsFolder(bool create)
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (path.isEmpty())
        path = QDir::homePath();
    path = QDir::cleanPath(path);
    if (create)
        QDir().mkpath(path);
    return path;
}

QString TempFolder()
{
    return QDir::cleanPath(QDir::tempPath());
}

bool MakePrivateFolder(const QString& path)
{
    // The trailing slash must go before the parent is taken: for "/a/b/" QFileInfo::path() gives
    // "/a/b", and mkpath would then make the private folder itself with ordinary permissions.
    const QString folder = QDir::cleanPath(path);
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).path();
    if (!QDir().mkpath(parent))
        return false;
    // Made with its mode, not changed afterwards: nobody else may look in between.
    if (QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return true;
    // Another process may have made it meanwhile.
    return QFileInfo(folder).isDir();
}

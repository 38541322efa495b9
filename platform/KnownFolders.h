#pragma once
// The user's folders in their Linux forms. Each returns an absolute path without a
// trailing slash; with create set, the folder is made when missing.

#include <QString>

// $XDG_CONFIG_HOME, else ~/.config: where the settings stores live.
QString ConfigHomeFolder(bool create = false);
// $XDG_DATA_HOME, else ~/.local/share: the local application-data folder.
QString LocalAppDataFolder(bool create = false);
// $XDG_CACHE_HOME, else ~/.cache.
QString CacheFolder(bool create = false);
// The user's documents folder (xdg-user-dirs), else the home folder.
QString DocumentsFolder(bool create = false);
// $TMPDIR, else /tmp.
QString TempFolder();
// Makes the folder when missing, with its missing parents: the folder itself
// readable, writable and searchable by the user alone (parents as the umask
// makes them), for what holds the user's data. A folder that exists is left as it
// is. False when it cannot be had.
bool MakePrivateFolder(const QString& path);

#pragma once
// Per-user data files of the program: the local application-data folder, the maker
// and product folders, and the executable's name with the file's extension (the
// executable norvane and ".unit" give .../Drovetta/Norvane/norvane.unit).

#include <QString>

// Forms the path and creates its folders (not the file). False when the
// executable's path or the data folder cannot be had; `path` is then unchanged.
bool GetAppDataFilePath(QString& path, const QString& extension);

// The folder itself (local application data / maker / product), created when
// missing (for the user alone); empty when it cannot be had.
QString UserDataFolder();

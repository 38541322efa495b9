#pragma once
// Small name functions shared by automatic saves, recordings and the save dialogs:
// time-stamp names, numbered variants of a path and forcing an extension.

#include <QDateTime>
#include <QString>

// The local time that names are made of. Tests install a clock of their own; null
// restores the system's.
using LocalClock = QDateTime (*)();
void SetLocalClock(LocalClock clock);
QDateTime LocalNow();

// The time stamp of a name style, of `time` or, when null, of LocalNow():
//   0 yymmddHHMMSS          1 yyyymmddHHMMSS
//   2 yy-mm-dd-HH-MM-SS     3 yyyy-mm-dd-HH-MM-SS
//   4 yyyymmddHHMMSSsss     5 (and any other) yyyy-mm-dd-HH-MM-SS-sss
QString FormatTimestampName(int style, const QDateTime* time = nullptr);

// "(n)" before the extension of the file name, else appended: "/d/b.tif" gives
// "/d/b(3).tif". Only a dot in the last path component starts an extension, and the
// extension is kept whole, whatever its length.
QString MakeNumberedName(const QString& basePath, int number);

// Appends the extension (with or without its dot) unless the path already ends in
// it, in any letter case; a path that ends in a dot gets no second one. An empty
// extension changes nothing.
void EnsureExtension(QString& path, const QString& extension);

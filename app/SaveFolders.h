#pragma once
// Where captured and automatically saved files go: the folder a profile section
// names and the date and target sub-folders below it.

#include <QString>

// The folder of (section, "Path") with its blanks trimmed; when that is empty, the
// product's folder in the user's documents folder. With create the folder is made
// with its parents. True when a usable folder results (a file in its place is not
// one).
bool GetProfileSaveFolder(QString& folder, const QString& section, bool create);

// The folder with today's date below it: mode 1 "yyyymmdd", mode 2 "yyyy/mm/dd",
// any other mode nothing.
QString AppendDateSubfolder(const QString& folder, int mode);

// The folder with the astronomy target T and today's date D below it: 1 T (nothing
// for the target "NA"), 2 D flat, 3 D nested, 4 T then D flat, 5 T then D nested,
// 6 D flat then T, 7 D nested then T; 0 and any other mode nothing. In modes 4-7 the
// target "NA" counts as none.
QString AppendSaveSubfolder(const QString& folder, int mode, const QString& target);

#pragma once
// Where captured and automatically saved files go: the folder a profile section
// names (core/ProfileSaveFolder.h) and the date and target sub-folders below it.

#include "core/ProfileSaveFolder.h"

#include <QString>

// The folder with today's date below it: mode 1 "yyyymmdd", mode 2 "yyyy/mm/dd",
// any other mode nothing.
QString AppendDateSubfolder(const QString& folder, int mode);

// The folder with the astronomy target T and today's date D below it: 1 T (nothing
// for the target "NA"), 2 D flat, 3 D nested, 4 T then D flat, 5 T then D nested,
// 6 D flat then T, 7 D nested then T; 0 and any other mode nothing. In modes 4-7 the
// target "NA" counts as none.
QString AppendSaveSubfolder(const QString& folder, int mode, const QString& target);

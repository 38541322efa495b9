#pragma once
// The folder a profile section names for the files the program saves there: the
// captures, the automatic saves, the records.

#include <QString>

// The folder of (section, "Path") with its blanks trimmed; when that is empty, the
// product's folder in the user's documents folder. With create the folder is made
// with its parents. True when a usable folder results (a file in its place is not
// one).
bool GetProfileSaveFolder(QString& folder, const QString& section, bool create);

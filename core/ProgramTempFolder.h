#pragma once
// The program's own temporary folder ($TMPDIR/<product>): files handed to other
// programs (exported pages and workbooks, stored images opened for viewing) live
// there, and the folder goes when the program ends.

#include <QString>

#include <chrono>

// The folder, when the product name is a plain folder name; empty otherwise.
QString ProductTempFolder();

// A new empty file of that ending in the folder's "exports" subfolder, made with
// the folders it needs; empty (errno set) when it cannot be made.
QString NewExportFile(const QString& suffix);

// An export no program could be found for stays with the user: it moves into the
// documents folder, under a name no file there has, and the path where it now is
// comes back (its old one when it could not be moved).
QString KeepExportInDocuments(const QString& path);

// Removes the folder at the end of a run. An export younger than `grace` stays
// until a later run ends: the program it was handed to may not have read it yet.
void RemoveProductTempFolder(std::chrono::seconds grace = std::chrono::seconds(60));

#pragma once
// The checks an output folder typed on a capture page must pass before the page
// takes it: it names a folder, and that folder exists (or can be made) and may be
// written to. A failed check says why and puts the focus on the edit.

#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

// The edit's text, trimmed and made canonical; a relative folder is taken below the
// folder of the profile section `baseSection` (the edition's automatic-capture
// section, "Autoastro" or "Auto").
// False, with the message of `messageKey` and the focus on the edit, for an empty
// text or one that names no absolute folder.
bool CheckOutputFolder(QLineEdit* edit, QString& path, QWidget* page, const QString& messageKey,
                       const QString& baseSection);

// Whether the process may create files in a folder; empty asks the file system.
// Tests hand their own (as root every folder may be written).
using WritableFolderProbe = std::function<bool(const QString& folder)>;

// Makes the folder when it is missing, then asks `mayWrite` that it may be written
// to. A folder that may not be made or written says "ids_writabledir"; any other
// failure shows the error box of its code.
bool EnsureWritableFolder(const QString& path, QWidget* page, QLineEdit* edit,
                          const WritableFolderProbe& mayWrite = {});

// Both checks, with "ids_invaliddir" for a text that names no folder.
bool ValidateOutputFolder(QLineEdit* edit, QString& path, QWidget* page, const QString& baseSection,
                          const WritableFolderProbe& mayWrite = {});

// Makes a folder with its parents: 0 when made, 183 when it was there already, 5 when
// access was refused (also a read-only file system), else the errno value.
int CreateFolderTree(const QString& path);

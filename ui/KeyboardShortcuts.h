#pragma once
// The shortcuts of the application's commands as the user changed them: the
// menu table's shortcuts are the defaults, and the differences are kept in one
// profile section so that they hold at the next start.

#include "platform/WinTypes.h"

#include <QKeySequence>
#include <QList>
#include <QString>

// Records the current shortcuts of every command action as the defaults (once,
// after the menus are built; later calls add only commands not yet recorded).
void RecordDefaultShortcuts();
// The command holding the shortcut, 0 for none.
UINT CommandOfShortcut(const QKeySequence& key);
// Gives the key to the command, taking it from any other command first.
void AssignShortcut(UINT id, const QKeySequence& key);
void RemoveShortcut(UINT id, const QKeySequence& key);
// Every command takes its default shortcuts again.
void ResetAllShortcuts();

// The section the changed shortcuts are kept in.
QString KeyboardSection();
// Writes the shortcuts that differ from the defaults (or removes the section when
// none does); reads them back and applies them.
void SaveShortcuts();
void LoadShortcuts();

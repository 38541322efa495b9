#pragma once
// The shortcuts of the application's commands as the user changed them: the
// menu table's shortcuts are the defaults, and the differences are kept in one
// profile section so that they hold at the next start. The main window owns one,
// over its command router.

#include "platform/WinTypes.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>

class CommandRouter;
class ProfileStore;
class QAction;

class KeyboardShortcuts
{
public:
    explicit KeyboardShortcuts(CommandRouter& commands);

    // Records the current shortcuts of every command action as the defaults (once,
    // after the menus are built; later calls add only commands not yet recorded).
    void RecordDefaults();
    // The command holding the shortcut, 0 for none.
    UINT CommandOf(const QKeySequence& key) const;
    // Gives the key to the command, taking it from any other command first.
    void Assign(UINT id, const QKeySequence& key);
    void Remove(UINT id, const QKeySequence& key);
    // Every command takes its default shortcuts again.
    void ResetAll();

    // The section the changed shortcuts are kept in.
    static QString Section();
    // Writes the shortcuts that differ from the defaults (or removes the section when
    // none does); reads them back and applies them.
    void Save(ProfileStore& profile) const;
    void Load(ProfileStore& profile);

private:
    // The commands made so far.
    QList<QAction*> CommandActions() const;

    CommandRouter& m_commands;
    QHash<UINT, QList<QKeySequence>> m_defaults;
};

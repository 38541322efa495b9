#include "ui/KeyboardShortcuts.h"

#include "platform/CommandRouter.h"
#include "platform/ProfileStore.h"

#include <QAction>
#include <QHash>

namespace {

QHash<UINT, QList<QKeySequence>>& Defaults()
{
    static QHash<UINT, QList<QKeySequence>> defaults;
    return defaults;
}

QString Join(const QList<QKeySequence>& keys)
{
    QStringList texts;
    for (const QKeySequence& key : keys)
        texts << key.toString(QKeySequence::PortableText);
    return texts.join(u';');
}

// The commands made so far, by id.
QList<QAction*> CommandActions()
{
    QList<QAction*> actions;
    for (UINT id : Defaults().keys())
        if (QAction* action = AppCommands().FindAction(id))
            actions << action;
    return actions;
}

} // namespace

QString KeyboardSection() { return QStringLiteral("Workspace\\Keyboard-0"); }

void RecordDefaultShortcuts()
{
    // The router makes the actions of the menus and toolbars; every action it has
    // made belongs to a command id.
    for (QAction* action : AppCommands().findChildren<QAction*>()) {
        const UINT id = CommandRouter::CommandId(action);
        if (id != 0 && !Defaults().contains(id) && AppCommands().FindAction(id) == action)
            Defaults().insert(id, action->shortcuts());
    }
}

UINT CommandOfShortcut(const QKeySequence& key)
{
    if (key.isEmpty())
        return 0;
    for (QAction* action : CommandActions())
        if (action->shortcuts().contains(key))
            return CommandRouter::CommandId(action);
    return 0;
}

void AssignShortcut(UINT id, const QKeySequence& key)
{
    QAction* target = AppCommands().FindAction(id);
    if (!target || key.isEmpty())
        return;
    if (const UINT holder = CommandOfShortcut(key); holder != 0 && holder != id)
        RemoveShortcut(holder, key);
    QList<QKeySequence> keys = target->shortcuts();
    if (!keys.contains(key))
        keys << key;
    target->setShortcuts(keys);
}

void RemoveShortcut(UINT id, const QKeySequence& key)
{
    if (QAction* action = AppCommands().FindAction(id)) {
        QList<QKeySequence> keys = action->shortcuts();
        keys.removeAll(key);
        action->setShortcuts(keys);
    }
}

void ResetAllShortcuts()
{
    for (auto it = Defaults().cbegin(); it != Defaults().cend(); ++it)
        if (QAction* action = AppCommands().FindAction(it.key()))
            action->setShortcuts(it.value());
}

void SaveShortcuts()
{
    ProfileStore& profile = AppProfile();
    profile.DeleteSection(KeyboardSection());
    for (auto it = Defaults().cbegin(); it != Defaults().cend(); ++it) {
        QAction* action = AppCommands().FindAction(it.key());
        if (action && action->shortcuts() != it.value())
            profile.WriteString(KeyboardSection(), QString::number(it.key()), Join(action->shortcuts()));
    }
}

void LoadShortcuts()
{
    ProfileStore& profile = AppProfile();
    // Shortcuts nobody changed leave no section: one look instead of one per command.
    if (!profile.SectionExists(KeyboardSection()))
        return;
    for (auto it = Defaults().cbegin(); it != Defaults().cend(); ++it) {
        const QString name = QString::number(it.key());
        const QString stored = profile.GetString(KeyboardSection(), name, QStringLiteral("\x01"));
        if (stored == QStringLiteral("\x01"))
            continue; // not changed
        QList<QKeySequence> keys;
        for (const QString& text : stored.split(u';', Qt::SkipEmptyParts))
            if (const QKeySequence key = QKeySequence::fromString(text, QKeySequence::PortableText); !key.isEmpty())
                keys << key;
        if (QAction* action = AppCommands().FindAction(it.key()))
            action->setShortcuts(keys);
    }
}

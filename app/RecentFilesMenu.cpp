/*
 * The first entry's action stays in the menu as an anchor and the further entries are rebuilt
 * behind it, driven by each menu's aboutToShow signal.
 */
#include "app/RecentFilesMenu.h"

#include "app/RecentFileList.h"
#include "platform/CommandRouter.h"
#include "res/CommandIds.h"

#include <QAction>
#include <QDir>
#include <QMenu>

void RefreshRecentFilesMenu(QMenu* menu, const CRecentFileListEx& list, const QString& placeholderText)
{
    CommandRouter& commands = AppCommands();
    QAction* first = commands.Action(ID_FILE_MRU_FILE1);
    // Starts at 1 to spare the anchor; with a capacity of 8, offsets 1 to 7 are taken out, so a
    // shortened list leaves no stale items.
    for (int i = 1; i < list.Capacity(); ++i)
        if (QAction* entry = commands.FindAction(ID_FILE_MRU_FILE1 + UINT(i)))
            menu->removeAction(entry);

    const QStringList texts = list.MenuTexts(QDir::currentPath());
    if (texts.isEmpty()) {
        first->setText(placeholderText);
        first->setEnabled(false);
        return;
    }
    const QList<QAction*> actions = menu->actions();
    const qsizetype at = actions.indexOf(first);
    // Looked up after the removal, so this is no old entry. Inserting each entry before it keeps
    // list order; null makes insertAction append.
    QAction* before = at >= 0 && at + 1 < actions.size() ? actions.at(at + 1) : nullptr;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QAction* entry = commands.Action(ID_FILE_MRU_FILE1 + UINT(i));
        entry->setText(texts.at(i));
        entry->setEnabled(true);
        if (i > 0)
            menu->insertAction(before, entry);
    }
}

void WatchRecentFilesMenu(const CRecentFileListEx* list)
{
    QAction* first = list ? AppCommands().FindAction(ID_FILE_MRU_FILE1) : nullptr;
    if (!first)
        return;
    // Copied now because a refresh overwrites the action's text with a file name.
    const QString placeholder = first->text();
    for (QObject* holder : first->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(holder)) {
            QObject::connect(menu, &QMenu::aboutToShow, menu,
                             [menu, list, placeholder] { RefreshRecentFilesMenu(menu, *list, placeholder); });
        }
    }
}

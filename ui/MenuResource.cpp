/*
 * Reads menu and toolbar tables from the Qt resources and turns their rows into menus, command
 * actions and registered toolbars. Text goes through a parser into rows, and each row's path says
 * which nested menu it lands in, menus being created on first mention. The menu bar shows the
 * shared actions held by AppCommands(), while a popup gets private actions that only pass an id on
 * to it. Visibility is a separate pass that works from the innermost menus outwards, so it has to
 * run after the items are in place.
 */
#include "ui/MenuResource.h"

#include "ui/SvgResource.h"

#include "platform/CommandRouter.h"
#include "platform/OwnedMenus.h"
#include "ui/ToolBarEx.h"

#include <QAction>
#include <QFile>
#include <QIcon>
#include <QKeySequence>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>

namespace {

// On failure `text` is left as it was.
bool ReadResourceText(const QString& path, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

QList<QKeySequence> KeySequences(const QStringList& texts)
{
    QList<QKeySequence> keys;
    for (const QString& text : texts) {
        const QKeySequence key = QKeySequence::fromString(text, QKeySequence::PortableText);
        // Empty sequences are dropped because setShortcuts takes the first entry of the list as
        // the primary shortcut.
        if (!key.isEmpty())
            keys << key;
    }
    return keys;
}

// The drop-downs of one menu bar by their paths, made as rows first name them.
class DropDowns
{
public:
    explicit DropDowns(QMenuBar* bar) : m_bar(bar) {}

    // Walks the path from the top, creating the levels not yet known: {"File", "Recent"} first
    // finds or makes "File" on the bar, then "Recent" inside it. Separator and item rows use the
    // result at once, so their path must name at least one level; an empty path gives null.
    QMenu* At(const QStringList& path)
    {
        // The rows of one drop-down follow each other: most ask for the menu the row
        // before them did, which is known without building and comparing its keys.
        if (m_last && path == m_lastPath)
            return m_last;
        QMenu* parent = nullptr;
        for (qsizetype depth = 1; depth <= path.size(); ++depth) {
            const QStringList key = path.first(depth);
            // A reference into the map, so that the assignment below also records the new menu for
            // later rows.
            QMenu*& menu = m_menus[key];
            if (!menu) {
                // The enclosing menu or the bar becomes the Qt parent and owns the new menu; the
                // map holds plain pointers and can go away once the bar is built.
                menu = new QMenu(path[depth - 1], parent ? static_cast<QWidget*>(parent) : m_bar);
                menu->setObjectName(MenuObjectName(key));
                if (parent) {
                    parent->addMenu(menu);
                } else {
                    m_bar->addMenu(menu);
                    // Command states are brought up to date as a drop-down opens.
                    AppCommands().WatchMenu(menu);
                }
            }
            parent = menu;
        }
        m_lastPath = path;
        m_last = parent;
        return parent;
    }

private:
    QMenuBar* m_bar;
    QMap<QStringList, QMenu*> m_menus;
    QStringList m_lastPath;
    QMenu* m_last = nullptr;
};

// A shown item that is not a separator, at any depth.
bool ShowsAnItem(const QMenu* menu)
{
    // Looks at one level only. A submenu counts through the visibility of its own action, which
    // must therefore have been settled before this is asked.
    for (const QAction* action : menu->actions())
        if (!action->isSeparator() && action->isVisible())
            return true;
    return false;
}

} // namespace

bool LoadMenuTable(UINT resourceId, std::vector<MenuTableRow>& rows)
{
    QString text;
    if (!ReadResourceText(QStringLiteral(":/menus/%1.txt").arg(resourceId), text))
        return false;
    return ParseMenuTable(text, rows);
}

void BuildMenuBar(QMenuBar* bar, const std::vector<MenuTableRow>& rows, QWidget* acceleratorOwner)
{
    DropDowns dropDowns(bar);
    for (const MenuTableRow& row : rows) {
        switch (row.kind) {
        case MenuTableRow::Kind::DropDown:
            dropDowns.At(row.path);
            break;
        case MenuTableRow::Kind::Separator:
            dropDowns.At(row.path)->addSeparator();
            break;
        case MenuTableRow::Kind::Accelerator: {
            QAction* action = AppCommands().Action(row.commandId);
            action->setShortcuts(KeySequences(row.shortcuts));
            // A shortcut works only while its action belongs to some widget, and an accelerator
            // row puts the action in no menu.
            if (acceleratorOwner)
                acceleratorOwner->addAction(action);
            break;
        }
        case MenuTableRow::Kind::Item: {
            QAction* action = AppCommands().Action(row.commandId);
            action->setText(row.text);
            // An item row without shortcuts leaves the action's keys alone, so those set by an
            // earlier accelerator row for the same command survive.
            if (!row.shortcuts.isEmpty())
                action->setShortcuts(KeySequences(row.shortcuts));
            dropDowns.At(row.path)->addAction(action);
            break;
        }
        }
    }
    ShowHandledCommands(bar);
}

std::unique_ptr<QMenu> BuildPopupMenu(UINT resourceId, QWidget* parent)
{
    std::vector<MenuTableRow> rows;
    if (!LoadMenuTable(resourceId, rows))
        return nullptr;
    return BuildPopupMenu(rows, parent);
}

// The first non-empty path chooses the root menu, and rows under another top-level name are passed
// over. When a parent is given, Qt deletes the menu with it, so the returned pointer must have
// destroyed or released the menu before the parent goes.
std::unique_ptr<QMenu> BuildPopupMenu(const std::vector<MenuTableRow>& rows, QWidget* parent)
{
    QString first;
    for (const MenuTableRow& row : rows) {
        if (!row.path.isEmpty()) {
            first = row.path.front();
            break;
        }
    }
    if (first.isEmpty())
        return nullptr;
    auto root = std::make_unique<QMenu>(first, parent);
    root->setObjectName(MenuObjectName({first}));
    QMap<QStringList, QMenu*> menus;
    menus.insert({first}, root.get());
    // The menu of a path, its submenus made as rows first name them.
    auto at = [&](const QStringList& path) {
        QMenu* menu = root.get();
        // Starts at 2 because level 1 is the root itself: {"Edit", "Paste"} looks up or makes just
        // "Paste", and {"Edit"} returns the root.
        for (qsizetype depth = 2; depth <= path.size(); ++depth) {
            const QStringList key = path.first(depth);
            QMenu*& sub = menus[key];
            if (!sub) {
                sub = menu->addMenu(path[depth - 1]);
                sub->setObjectName(MenuObjectName(key));
            }
            menu = sub;
        }
        return menu;
    };
    for (const MenuTableRow& row : rows) {
        if (row.path.isEmpty() || row.path.front() != first)
            continue;
        switch (row.kind) {
        case MenuTableRow::Kind::DropDown:
            at(row.path);
            break;
        case MenuTableRow::Kind::Separator:
            at(row.path)->addSeparator();
            break;
        case MenuTableRow::Kind::Item: {
            QMenu* menu = at(row.path);
            auto* action = new QAction(row.text, menu);
            action->setData(row.commandId);
            // The icon is copied once, at this moment. A command whose toolbar table is loaded
            // later does not pass its icon on to a popup already built.
            if (const QAction* command = AppCommands().FindAction(row.commandId))
                action->setIcon(command->icon());
            const UINT id = row.commandId;
            // With `menu` as the context object the connection ends when that menu is destroyed,
            // so the captured pointer is not used afterwards. For an item in a submenu it is the
            // submenu, not the root.
            QObject::connect(action, &QAction::triggered, menu, [menu, id] {
                // A menu left to its owner is answered by it alone.
                if (!IsMenuLeftToOwner(menu))
                    AppCommands().Execute(id);
            });
            menu->addAction(action);
            break;
        }
        case MenuTableRow::Kind::Accelerator:
            break;
        }
    }
    AppCommands().WatchMenu(root.get());
    return root;
}

QMenu* FindDropDown(QMenuBar* bar, const QString& objectName)
{
    // findChild searches recursively, and nested drop-downs are reached because each is a Qt child
    // of the menu that holds it.
    return bar ? bar->findChild<QMenu*>(objectName) : nullptr;
}

QString ToolbarIconPath(const QString& name)
{
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

QIcon ToolbarIcon(const QString& name)
{
    return SvgResourceIcon(ToolbarIconPath(name));
}

// The whole table must parse before an icon is set or the toolbar registered, so a bad line
// changes nothing.
bool LoadToolbarTable(UINT resourceId)
{
    QString text;
    if (!ReadResourceText(QStringLiteral(":/toolbars/%1.txt").arg(resourceId), text))
        return false;
    std::vector<ToolbarTableRow> rows;
    if (!ParseToolbarTable(text, rows))
        return false;
    ToolbarResource resource;
    for (const ToolbarTableRow& row : rows) {
        // Id 0 is kept in the list to hold its position among the buttons, but it has no command
        // action to receive an icon.
        resource.commands.push_back(row.commandId);
        if (row.commandId != 0)
            AppCommands().Action(row.commandId)->setIcon(ToolbarIcon(row.icon));
    }
    RegisterToolbarResource(resourceId, std::move(resource));
    return true;
}

void ShowHandledCommands(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        if (QMenu* sub = action->menu()) {
            // The submenu is done first, since whether its own entry shows depends on the
            // visibility just given to its items.
            ShowHandledCommands(sub);
            action->setVisible(ShowsAnItem(sub));
            continue;
        }
        // The visibility is set on the action itself, so for a shared command it changes in every
        // menu and toolbar holding that action.
        action->setVisible(HasCommandHandler(CommandRouter::CommandId(action)));
    }
}

void ShowHandledCommands(QMenuBar* bar)
{
    for (QAction* action : bar->actions()) {
        if (QMenu* dropDown = action->menu()) {
            ShowHandledCommands(dropDown);
            action->setVisible(ShowsAnItem(dropDown));
        }
    }
}

void ShowHandledCommands(QToolBar* toolBar)
{
    // The first pass settles the buttons and the second reads the result to place the separators,
    // so the two cannot be merged. Actions with id 0 that are not separators keep their visibility
    // and count as buttons if shown.
    const QList<QAction*> actions = toolBar->actions();
    for (QAction* action : actions)
        if (!action->isSeparator() && CommandRouter::CommandId(action) != 0)
            action->setVisible(HasCommandHandler(CommandRouter::CommandId(action)));
    // A separator shows between two groups of shown buttons, never at an end or
    // beside another.
    QAction* pending = nullptr;
    bool buttonBefore = false;
    for (QAction* action : actions) {
        if (action->isSeparator()) {
            // Each separator starts hidden and is shown again only once a visible button follows.
            // For separator, A, separator, separator, B, separator: the first has no button before
            // it, the third replaces the second as pending and appears when B is reached, and the
            // last stays hidden because no button comes after it.
            action->setVisible(false);
            if (buttonBefore)
                pending = action;
            continue;
        }
        if (!action->isVisible())
            continue;
        if (pending)
            pending->setVisible(true);
        pending = nullptr;
        buttonBefore = true;
    }
}

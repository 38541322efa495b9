#pragma once
// Numbered commands over QAction. Objects that handle commands are
// CommandTargets holding a small table of handlers and update handlers. A command
// goes to the first target of the routing chain that handles it; the chain is, in
// order, the active view, its frame, the main frame and the application. Within a
// target the handler of the lowest rank runs (see CommandRank). Update handlers
// decide an action's state when its menu opens and, for toolbars, when the program
// is idle. An action that no target handles is disabled.

#include "platform/WinTypes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <set>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QTimer;
class QToolBar;

// What an update handler may change on a command's action.
class CommandUi
{
public:
    explicit CommandUi(UINT id) : m_id(id) {}
    UINT Id() const { return m_id; }
    void Enable(bool on = true) { m_enabled = on; }
    // 0 unchecked, 1 checked (2, indeterminate, shows as checked).
    void SetCheck(int state = 1) { m_checked = state != 0; m_checkSet = true; }
    void SetRadio(bool on = true) { SetCheck(on ? 1 : 0); }
    void SetText(const QString& text) { m_text = text; m_textSet = true; }

    bool IsEnabled() const { return m_enabled; }
    bool IsChecked() const { return m_checked; }
    bool CheckSet() const { return m_checkSet; }
    bool TextSet() const { return m_textSet; }
    QString Text() const { return m_text; }

private:
    UINT m_id;
    bool m_enabled = true;
    bool m_checked = false;
    bool m_checkSet = false;
    bool m_textSet = false;
    QString m_text;
};

// Which of a target's handlers for one id runs: the one of the lowest rank. A
// target whose handlers are all its own registers them at rank 0; a target that
// other parts of the program add handlers to ranks those parts by an ordered list
// of its own (an image view's ViewCommandContext). One rank holds at most one
// handler for an id, so the order in which handlers happen to be registered never
// decides which one runs.
using CommandRank = int;

class CommandTarget
{
public:
    virtual ~CommandTarget() = default;

    bool HandlesCommand(UINT id) const;
    // Runs the handler; false when this target has none for the id.
    bool RunCommand(UINT id);
    // Runs the update handler; false when this target has none for the id.
    bool RunUpdate(CommandUi& ui) const;

protected:
    // Each registers a handler (or an update handler) for an id or a range of ids
    // at a rank. A rank that holds a handler of the same kind for one of the ids
    // already refuses the new one: nothing is registered, a warning names the ids
    // and the result is false. The handler registered first stays.
    bool OnCommand(UINT id, std::function<void()> handler, CommandRank rank = 0);
    bool OnCommandRange(UINT first, UINT last, std::function<void(UINT)> handler, CommandRank rank = 0);
    bool OnUpdateCommand(UINT id, std::function<void(CommandUi&)> handler, CommandRank rank = 0);
    bool OnUpdateCommandRange(UINT first, UINT last, std::function<void(CommandUi&)> handler,
                              CommandRank rank = 0);

private:
    template <class Handler>
    struct Entry
    {
        UINT first, last;
        CommandRank rank;
        Handler handler;
    };
    using CommandEntry = Entry<std::function<void(UINT)>>;
    using UpdateEntry = Entry<std::function<void(CommandUi&)>>;

    // Adds the entry after those of its rank and below, so that lookups, which
    // take the first entry holding an id, find the lowest rank; false (nothing
    // added) when its rank holds one of its ids already.
    template <class Handler>
    static bool Insert(std::vector<Entry<Handler>>& entries, Entry<Handler> entry, const char* kind);

    std::vector<CommandEntry> m_commands;
    std::vector<UpdateEntry> m_updates;
};

class CommandRouter : public QObject
{
    Q_OBJECT
public:
    using Chain = std::function<std::vector<CommandTarget*>()>;

    explicit CommandRouter(QObject* parent = nullptr);
    ~CommandRouter() override;

    void SetChain(Chain chain) { m_chain = std::move(chain); }

    // The commands some part of the program handles (DeclareCommandHandlers).
    void DeclareHandlers(UINT first, UINT last);
    bool HasHandler(UINT id) const;

    // The action of a command, made on first use and owned by the router.
    QAction* Action(UINT id);
    QAction* FindAction(UINT id) const { return m_actions.value(id); }
    static UINT CommandId(const QAction* action);

    // Routes a command; false when no target handles it.
    bool Execute(UINT id);
    // Runs the update handlers for one action (or one id) now, through the given
    // chain or the router's own.
    void Update(QAction* action, const Chain& chain = {});
    void Update(UINT id);
    // Runs the first update handler of the chain for `ui`; false when none decides
    // (status-bar panes, which are no actions, are updated this way).
    bool RunUpdate(CommandUi& ui) const;
    // Updates the actions of every watched toolbar and every action made so far.
    void UpdateAll();

    // The menu's actions are updated each time it opens (submenus as they open).
    void WatchMenu(QMenu* menu);
    // The toolbar's actions are updated when the program is idle, through the
    // toolbar's own chain when it has one (a toolbar fixed to a frame asks that
    // frame, not the active view).
    void WatchToolBar(QToolBar* toolBar, Chain ownChain = {});

signals:
    // After a command ran (for tests and the status bar).
    void commandExecuted(UINT id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateToolBars();
    void OnAboutToBlock();

    Chain m_chain;
    QHash<UINT, QAction*> m_actions;
    struct WatchedToolBar
    {
        QPointer<QToolBar> bar;
        Chain chain;
    };
    QList<WatchedToolBar> m_toolBars;
    QTimer* m_idleTimer;
    QElapsedTimer m_sinceIdleUpdate;
    // Something happened since the toolbars were last brought up to date.
    bool m_activity = true;
    // Command ids with handlers; every window of a kind declares the same ones
    // again, so they are kept once. Most are single ids, looked up directly: every
    // menu item and toolbar button asks as it is made. UI thread only.
    std::set<UINT> m_declared;
    std::set<std::pair<UINT, UINT>> m_declaredRanges;
};

// The application's router.
CommandRouter& AppCommands();

// The commands some part of the program handles, also those whose windows do not
// exist yet: menus and toolbars show only these. Registering a handler declares
// its command; windows made later (views, frames) declare theirs at start, before
// the main window builds its menus.
void DeclareCommandHandlers(UINT first, UINT last);
bool HasCommandHandler(UINT id);

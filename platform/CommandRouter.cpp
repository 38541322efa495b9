/*
 * Carries command ids from menu and toolbar actions to the handlers registered on a chain of
 * command targets, and brings the actions' enabled, checked and text state up to date the same
 * way. A triggered action walks the chain until one target runs its command. Watched menus are
 * updated as they open; toolbars are updated once the event loop is about to sleep after some
 * activity, with a timer spacing the rounds.
 */
#include "platform/CommandRouter.h"
#include "platform/OwnedMenus.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <set>
#include <utility>

namespace {
// The property that marks a menu left to its owner.
constexpr char kLeftToOwner[] = "norvaneLeftToOwner";

// Toolbars are brought up to date at most this often while the program is busy.
constexpr int kIdleUpdateIntervalMs = 100;
} // namespace

void CommandRouter::DeclareHandlers(UINT first, UINT last)
{
    if (first == last)
        m_declared.insert(first);
    else if (first < last)
        m_declaredRanges.insert({first, last});
}

// Answers from the declarations alone, not from the current chain: true does not mean that a
// target would run the command now.
bool CommandRouter::HasHandler(UINT id) const
{
    if (m_declared.count(id) != 0)
        return true;
    for (const auto& [first, last] : m_declaredRanges)
        if (id >= first && id <= last)
            return true;
    return false;
}

void DeclareCommandHandlers(UINT first, UINT last)
{
    AppCommands().DeclareHandlers(first, last);
}

bool HasCommandHandler(UINT id)
{
    return AppCommands().HasHandler(id);
}

bool CommandTarget::HandlesCommand(UINT id) const
{
    for (const CommandEntry& e : m_commands)
        if (id >= e.first && id <= e.last)
            return true;
    return false;
}

// Entries are sorted by ascending rank, so where ranges overlap the lowest rank gets the command.
// The handler receives the id, by which a range handler tells its commands apart.
bool CommandTarget::RunCommand(UINT id)
{
    for (const CommandEntry& e : m_commands) {
        if (id >= e.first && id <= e.last) {
            e.handler(id);
            return true;
        }
    }
    return false;
}

bool CommandTarget::RunUpdate(CommandUi& ui) const
{
    for (const UpdateEntry& e : m_updates) {
        if (ui.Id() >= e.first && ui.Id() <= e.last) {
            e.handler(ui);
            return true;
        }
    }
    return false;
}

template <class Handler>
bool CommandTarget::Insert(std::vector<Entry<Handler>>& entries, Entry<Handler> entry, const char* kind)
{
    if (entry.first > entry.last) {
        qWarning("A %s for the commands %u to %u was refused: the range is empty", kind, entry.first, entry.last);
        return false;
    }
    for (const Entry<Handler>& e : entries) {
        // With 10 to 20 registered, 15 to 30 at the same rank overlaps, as 15 <= 20 and 10 <= 30,
        // and the warning names 15, the first shared id. Overlap between different ranks is
        // allowed.
        if (e.rank == entry.rank && entry.first <= e.last && e.first <= entry.last) {
            qWarning("A second %s for the command %u at rank %d was refused: the first one registered stays",
                     kind, std::max(entry.first, e.first), entry.rank);
            return false;
        }
    }
    // Placing the entry before the first higher rank keeps the list sorted for the first-match
    // lookups.
    const auto after = std::find_if(entries.begin(), entries.end(),
                                    [rank = entry.rank](const Entry<Handler>& e) { return e.rank > rank; });
    entries.insert(after, std::move(entry));
    return true;
}

bool CommandTarget::OnCommand(UINT id, std::function<void()> handler, CommandRank rank)
{
    return OnCommandRange(id, id, [h = std::move(handler)](UINT) { h(); }, rank);
}

bool CommandTarget::OnCommandRange(UINT first, UINT last, std::function<void(UINT)> handler, CommandRank rank)
{
    if (!Insert(m_commands, CommandEntry{first, last, rank, std::move(handler)}, "command handler"))
        return false;
    // Only an accepted handler is declared. Update handlers are not declared at all: they set how
    // a command looks but do not carry it out.
    DeclareCommandHandlers(first, last);
    return true;
}

bool CommandTarget::OnUpdateCommand(UINT id, std::function<void(CommandUi&)> handler, CommandRank rank)
{
    return OnUpdateCommandRange(id, id, std::move(handler), rank);
}

bool CommandTarget::OnUpdateCommandRange(UINT first, UINT last, std::function<void(CommandUi&)> handler,
                                         CommandRank rank)
{
    return Insert(m_updates, UpdateEntry{first, last, rank, std::move(handler)}, "command update handler");
}

CommandRouter::CommandRouter(QObject* parent) : QObject(parent), m_idleTimer(new QTimer(this))
{
    m_idleTimer->setSingleShot(true);
    connect(m_idleTimer, &QTimer::timeout, this, &CommandRouter::UpdateToolBars);
    m_sinceIdleUpdate.start();
    if (auto* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CommandRouter::OnAboutToBlock);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool CommandRouter::eventFilter(QObject* watched, QEvent* event)
{
    // The idle timer's own ticks are not activity; anything else may change state.
    if (watched != m_idleTimer)
        m_activity = true;
    return QObject::eventFilter(watched, event);
}

CommandRouter::~CommandRouter() = default;

QAction* CommandRouter::Action(UINT id)
{
    // One action per id, made at the first request and then shared by all who ask for it, so a
    // changed text or state shows in every menu and toolbar holding it.
    QAction*& action = m_actions[id];
    if (!action) {
        action = new QAction(this);
        action->setData(id);
        connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
    }
    return action;
}

UINT CommandRouter::CommandId(const QAction* action)
{
    return action ? action->data().toUInt() : 0;
}

bool CommandRouter::Execute(UINT id)
{
    if (!m_chain)
        return false;
    // The chain is asked for anew at each command. The first target with a handler ends the walk,
    // and the signal follows once that handler has returned.
    for (CommandTarget* target : m_chain()) {
        if (target && target->RunCommand(id)) {
            emit commandExecuted(id);
            return true;
        }
    }
    return false;
}

void CommandRouter::Update(UINT id)
{
    if (QAction* action = m_actions.value(id))
        Update(action);
}

// The first target with an update handler for the id decides the state. If there is none, the
// action is enabled exactly when some target could run the command, so without a chain it is
// disabled.
void CommandRouter::Update(QAction* action, const Chain& ownChain)
{
    const UINT id = CommandId(action);
    if (!action || id == 0 || action->menu())
        return;
    CommandUi ui(id);
    bool decided = false;
    bool handled = false;
    const Chain& source = ownChain ? ownChain : m_chain;
    const std::vector<CommandTarget*> chain = source ? source() : std::vector<CommandTarget*>{};
    for (CommandTarget* target : chain) {
        if (target && target->RunUpdate(ui)) {
            decided = true;
            break;
        }
    }
    if (!decided) {
        for (CommandTarget* target : chain)
            handled = handled || (target && target->HandlesCommand(id));
        ui.Enable(handled);
    }
    action->setEnabled(ui.IsEnabled());
    // A mark or text that no update handler set stays as it was, such as those FillUnitMenu()
    // gives the units.
    if (ui.CheckSet()) {
        action->setCheckable(true);
        action->setChecked(ui.IsChecked());
    }
    if (ui.TextSet())
        action->setText(ui.Text());
}

bool CommandRouter::RunUpdate(CommandUi& ui) const
{
    if (!m_chain)
        return false;
    for (CommandTarget* target : m_chain())
        if (target && target->RunUpdate(ui))
            return true;
    return false;
}

void CommandRouter::UpdateAll()
{
    for (QAction* action : std::as_const(m_actions))
        Update(action);
}

void CommandRouter::WatchMenu(QMenu* menu)
{
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Tested at each opening, so a menu may also be marked after it was watched.
        if (IsMenuLeftToOwner(menu))
            return;
        for (QAction* action : menu->actions()) {
            if (QMenu* sub = action->menu()) {
                // Submenus are connected when their parent opens, in time for their own opening
                // from it; the property keeps the next opening of the parent from connecting them
                // twice.
                if (!sub->property("norvaneWatched").toBool()) {
                    sub->setProperty("norvaneWatched", true);
                    WatchMenu(sub);
                }
                continue;
            }
            Update(action);
        }
    });
}

void LeaveMenuToOwner(QMenu* menu, std::function<void(UINT)> handler)
{
    if (!menu)
        return;
    menu->setProperty(kLeftToOwner, true);
    if (handler) {
        // QMenu::triggered also comes for the items of submenus.
        QObject::connect(menu, &QMenu::triggered, menu, [handler = std::move(handler)](QAction* action) {
            if (const UINT id = CommandRouter::CommandId(action))
                handler(id);
        });
    }
}

bool IsMenuLeftToOwner(const QMenu* menu)
{
    // A submenu of a marked menu counts as marked too; the walk up ends at the first parent that
    // is not a menu.
    for (const QObject* o = menu; o && qobject_cast<const QMenu*>(o); o = o->parent())
        if (o->property(kLeftToOwner).toBool())
            return true;
    return false;
}

bool ActionReachesHandler(const QAction* action, const std::vector<CommandTarget*>& chain)
{
    if (!action)
        return false;
    // One menu left to its owner is enough, whatever the id and the chain. For a toolbar the cast
    // gives null, which counts as not marked.
    for (const QObject* o : action->associatedObjects())
        if (IsMenuLeftToOwner(qobject_cast<const QMenu*>(o)))
            return true;
    const UINT id = CommandRouter::CommandId(action);
    if (id == 0)
        return false;
    for (const CommandTarget* target : chain)
        if (target && target->HandlesCommand(id))
            return true;
    return false;
}

void CommandRouter::WatchToolBar(QToolBar* toolBar, Chain ownChain)
{
    m_toolBars.append({toolBar, std::move(ownChain)});
}

void CommandRouter::OnAboutToBlock()
{
    if (!m_activity || m_toolBars.isEmpty() || m_idleTimer->isActive())
        return;
    const qint64 elapsed = m_sinceIdleUpdate.elapsed();
    // If the last update was 30 ms ago the timer waits another 70; after 250 ms it waits 0 and
    // fires on a following pass of the event loop.
    m_idleTimer->start(int(std::max<qint64>(0, kIdleUpdateIntervalMs - elapsed)));
}

void CommandRouter::UpdateToolBars()
{
    m_sinceIdleUpdate.restart();
    // Cleared before the updates, so that activity noticed while they run leads to another round.
    m_activity = false;
    m_toolBars.removeIf([](const WatchedToolBar& w) { return w.bar.isNull(); });
    for (const WatchedToolBar& watched : std::as_const(m_toolBars))
        for (QAction* action : watched.bar->actions())
            Update(action, watched.chain);
}

CommandRouter& AppCommands()
{
    // The first call has to come after the application object is made: the router takes it as
    // parent and watches its events. Qt deletes the router together with that object.
    static CommandRouter* router = new CommandRouter(QCoreApplication::instance());
    return *router;
}

/*
 * Runs a toolbar that the user can rearrange while customise mode is on, and saves its layout. The
 * mode is one process-wide flag shared with the menu buttons. Under it, eventFilter keeps mouse
 * presses from the buttons and turns a press and release into MoveButton or RemoveButton, while
 * dropEvent turns a dragged command id into InsertCommand. Both ways of placing a button end in
 * WatchButtons, so that new button widgets are covered as well. The optional customise button
 * stays last, is left out of the saved list and still works in the mode.
 */
#include "ui/ToolBarNoClose.h"

#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/ToolBarMenuButton.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QToolButton>

#include <algorithm>

namespace {

const char kShownProperty[] = "norvaneButtonShown";
const QString kButtonsEntry = QStringLiteral("Buttons");

} // namespace

const char* const CMFCToolBarNoClose::kCommandMimeType = "application/x-norvane-command";

// At most one hint is removed, the first that is not at the very start: "Open (O)..." loses the
// dots and then "(O)", while a text that begins with "(A)" keeps it there.
QString DroppedButtonText(const QString& text, bool userDefined)
{
    if (userDefined)
        return text;
    QString result = text;
    result.remove(QStringLiteral("..."));
    static const QRegularExpression hint(QStringLiteral("\\([A-Z]\\)"));
    QRegularExpressionMatchIterator it = hint.globalMatch(result);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() > 0) {
            result.remove(match.capturedStart(), match.capturedLength());
            break;
        }
    }
    return result;
}

bool IsToolbarCustomizeMode() { return CMFCToolBarMenuButtonNoCustomize::IsCustomizing(); }

// Menu buttons stop opening their menus as well, since they test the same flag.
void SetToolbarCustomizeMode(bool on) { CMFCToolBarMenuButtonNoCustomize::SetCustomizing(on); }

CMFCToolBarNoClose::CMFCToolBarNoClose(QWidget* parent) : CMFCToolBarEx(parent)
{
    setAcceptDrops(true);
}

// An action without the property counts as shown. The property is read instead of the widget's
// visibility, which is also false while the whole bar is hidden.
bool CMFCToolBarNoClose::IsButtonShown(const QAction* action)
{
    const QVariant shown = action->property(kShownProperty);
    return !shown.isValid() || shown.toBool();
}

std::vector<UINT> CMFCToolBarNoClose::ButtonIds() const
{
    std::vector<UINT> ids;
    for (const QAction* action : actions()) {
        if (action == m_customizeAction || !IsButtonShown(action))
            continue;
        ids.push_back(action->isSeparator() ? 0u : CommandRouter::CommandId(action));
    }
    return ids;
}

// Returns true when the layout equals the defaults and the section is deleted, false when a list
// is written. With defaults 101, 0, 102, hiding 102 writes "101,0", as ButtonIds leaves hidden
// buttons out.
bool CMFCToolBarNoClose::SaveState(const QString& section)
{
    ProfileStore& profile = AppProfile();
    const std::vector<UINT> ids = ButtonIds();
    if (ids == m_defaults) {
        profile.DeleteSection(section);
        return true;
    }
    QStringList texts;
    for (UINT id : ids)
        texts << QString::number(id);
    profile.WriteString(section, kButtonsEntry, texts.join(u','));
    return false;
}

void CMFCToolBarNoClose::AddCustomizeButton(const QString& text, std::function<void(QMenu&)> fillMenu)
{
    // A bar has at most one customise button, so an earlier one goes first; deleting its widget
    // action deletes the button and its menu too.
    if (m_customizeAction) {
        removeAction(m_customizeAction);
        delete m_customizeAction;
    }
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("customize"));
    button->setToolTip(text);
    button->setText(QStringLiteral("\u00BB"));
    button->setAutoRaise(true);
    auto* menu = new QMenu(button);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    // Filled anew at each opening; clearing first keeps entries from piling up.
    connect(menu, &QMenu::aboutToShow, menu, [menu, fill = std::move(fillMenu)] {
        menu->clear();
        if (fill)
            fill(*menu);
    });
    m_customize = button;
    m_customizeAction = addWidget(button);
    WatchButtons();
}

QList<QAction*> CMFCToolBarNoClose::ListedButtons() const
{
    QList<QAction*> listed;
    for (QAction* action : actions())
        if (!action->isSeparator() && action != m_customizeAction)
            listed << action;
    return listed;
}

void CMFCToolBarNoClose::SetButtonShown(QAction* action, bool shown)
{
    action->setProperty(kShownProperty, shown);
    if (QWidget* widget = widgetForAction(action))
        widget->setVisible(shown);
    else
        action->setVisible(shown);
}

// toIndex counts positions before the move and means the gap in front of that button. With A, B,
// C, moving A to 2 gives B, A, C; 0 and 1 are the gaps on either side of A, so nothing changes.
void CMFCToolBarNoClose::MoveButton(QAction* action, int toIndex)
{
    QList<QAction*> all = actions();
    const qsizetype from = all.indexOf(action);
    if (from < 0 || action == m_customizeAction)
        return;
    // The customise button stays last.
    const qsizetype last = m_customizeAction ? all.indexOf(m_customizeAction) : all.size();
    toIndex = int(std::clamp<qsizetype>(toIndex, 0, last));
    if (toIndex == from || toIndex == from + 1)
        return;
    // Taken as a pointer before the removal, which shifts the indexes behind the action.
    QAction* before = toIndex < all.size() ? all[toIndex] : nullptr;
    // A widget action is re-inserted through its widget so that it stays on the bar.
    removeAction(action);
    insertAction(before, action);
    WatchButtons();
}

void CMFCToolBarNoClose::RemoveButton(QAction* action)
{
    if (!action || action == m_customizeAction)
        return;
    removeAction(action);
    // Only actions the bar owns, such as those from InsertCommand, are deleted; the application's
    // command actions must survive. deleteLater keeps the action alive until the current event is
    // done.
    if (action->parent() == this)
        action->deleteLater();
}

QAction* CMFCToolBarNoClose::InsertCommand(UINT id, QAction* before)
{
    QAction* command = AppCommands().Action(id);
    if (!command)
        return nullptr;
    // The button has its own text; its state follows the command's.
    auto* action = new QAction(command->icon(), DroppedButtonText(command->text(), false), this);
    action->setData(id);
    action->setEnabled(command->isEnabled());
    action->setCheckable(command->isCheckable());
    action->setChecked(command->isChecked());
    // The new action is the context, so the link ends when it is deleted. setChecked does not emit
    // triggered, so following the command does not run it.
    connect(command, &QAction::changed, action, [action, command] {
        action->setEnabled(command->isEnabled());
        action->setChecked(command->isChecked());
    });
    connect(action, &QAction::triggered, this, [id] { AppCommands().Execute(id); });
    // Without a button to go before, the new one lands in front of the customise button, or at the
    // end when there is none.
    insertAction(before ? before : m_customizeAction.data(), action);
    WatchButtons();
    return action;
}

// The point is in the bar's coordinates; null means that no visible button lies there.
QAction* CMFCToolBarNoClose::ActionNear(const QPoint& point) const
{
    for (QAction* action : actions()) {
        QWidget* widget = widgetForAction(action);
        if (widget && widget->isVisible() && widget->geometry().contains(point))
            return action;
    }
    return nullptr;
}

// Can be called repeatedly: buttons already watched are skipped, and deleted ones drop out of the
// list.
void CMFCToolBarNoClose::WatchButtons()
{
    // A list of its own rather than a mark on each button: setting a property sends
    // the button an event through every application filter.
    std::erase_if(m_watched, [](const QPointer<QWidget>& button) { return button.isNull(); });
    for (QAction* action : actions()) {
        QWidget* widget = widgetForAction(action);
        if (widget && std::find(m_watched.cbegin(), m_watched.cend(), widget) == m_watched.cend()) {
            m_watched.emplace_back(widget);
            widget->installEventFilter(this);
        }
    }
}

bool CMFCToolBarNoClose::eventFilter(QObject* watched, QEvent* event)
{
    // In customise mode the buttons do not act: they are dragged along the bar,
    // or off it to remove them.
    if (IsToolbarCustomizeMode() && watched != m_customize) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && widget)
                m_dragged = ActionNear(widget->mapTo(this, mouse->position().toPoint()));
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            QAction* dragged = m_dragged;
            m_dragged = nullptr;
            if (dragged && widget) {
                // The pressed button keeps receiving the mouse until the release, so the point can
                // lie outside the bar.
                const QPoint point = widget->mapTo(this, mouse->position().toPoint());
                if (!rect().contains(point)) {
                    RemoveButton(dragged);
                } else if (QAction* target = ActionNear(point); target && target != dragged) {
                    const QList<QAction*> all = actions();
                    int index = int(all.indexOf(target));
                    // Dropped on the right half of a button: after it.
                    QWidget* targetWidget = widgetForAction(target);
                    // Over the button at index 2, the left half gives 2 and the right half 3, the
                    // gap behind it.
                    if (targetWidget && point.x() > targetWidget->geometry().center().x())
                        ++index;
                    MoveButton(dragged, index);
                }
            }
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::ContextMenu)
            return true;
    }
    return CMFCToolBarEx::eventFilter(watched, event);
}

void CMFCToolBarNoClose::contextMenuEvent(QContextMenuEvent* event)
{
    if (IsToolbarCustomizeMode()) {
        // A locked bar answers with a beep; the others ignore the click.
        if (IsLocked())
            MessageBeep();
        event->accept();
        return;
    }
    // The frame's toolbar menu.
    event->ignore();
}

void CMFCToolBarNoClose::dragEnterEvent(QDragEnterEvent* event)
{
    if (IsToolbarCustomizeMode() && event->mimeData()->hasFormat(QLatin1String(kCommandMimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CMFCToolBarNoClose::dragMoveEvent(QDragMoveEvent* event)
{
    if (IsToolbarCustomizeMode() && event->mimeData()->hasFormat(QLatin1String(kCommandMimeType)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CMFCToolBarNoClose::dropEvent(QDropEvent* event)
{
    // The data is a decimal id as text; missing or unreadable data gives 0, which is refused like
    // a drop outside customise mode.
    const UINT id = QString::fromLatin1(event->mimeData()->data(QLatin1String(kCommandMimeType))).toUInt();
    if (!IsToolbarCustomizeMode() || id == 0) {
        event->ignore();
        return;
    }
    InsertCommand(id, ActionNear(event->position().toPoint()));
    event->acceptProposedAction();
}

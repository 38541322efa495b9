/*
 * Builds toolbars from registered lists of command ids and supplies their tooltips. A resource has
 * to be registered before LoadWithTooltips, which fills the process-wide tooltip table and then
 * makes the buttons from the application's command actions. A button that is added gets the bar as
 * event filter, so its tooltip event goes through eventFilter and TooltipFor to OnUserToolTip,
 * which tries the table before the caption. A combo box on a bar asks OnUserToolTip itself.
 * SaveState turns the order of the buttons into a comma-separated list of ids, and LoadState
 * rebuilds the bar from it.
 */
#include "ui/ToolBarEx.h"

#include "platform/CommandRouter.h"
#include "ui/Texts.h"

#include <QAction>
#include <QActionEvent>
#include <QHash>
#include <QHelpEvent>
#include <QToolButton>
#include <QToolTip>

#include <map>

namespace {

// Made on first use, so registration can run during static initialisation. A map keeps its
// elements in place, so pointers from FindToolbarResource stay valid when more resources are
// registered.
std::map<UINT, ToolbarResource>& Resources()
{
    static std::map<UINT, ToolbarResource> resources;
    return resources;
}

QHash<UINT, QString>& Tooltips()
{
    static QHash<UINT, QString> table;
    return table;
}

} // namespace

void RegisterToolbarResource(UINT resourceId, ToolbarResource resource)
{
    Resources()[resourceId] = std::move(resource);
}

const ToolbarResource* FindToolbarResource(UINT resourceId)
{
    const auto it = Resources().find(resourceId);
    return it == Resources().end() ? nullptr : &it->second;
}

void AddToolbarTooltip(UINT commandId, const QString& text)
{
    if (!Tooltips().contains(commandId))
        Tooltips().insert(commandId, text);
}

QString ToolbarTooltip(UINT commandId)
{
    return Tooltips().value(commandId);
}

bool HasToolbarTooltip(UINT commandId)
{
    return Tooltips().contains(commandId);
}

CMFCToolBarEx::CMFCToolBarEx(QWidget* parent) : QToolBar(parent) {}

void CMFCToolBarEx::SetPermanent(bool on)
{
    m_permanent = on;
    setMovable(!on);
}

bool CMFCToolBarEx::LoadWithTooltips(UINT resourceId, bool locked, const ToolTipEntry* table)
{
    if (locked)
        SetPermanent(true);
    // These texts stay in the table even when the resource turns out to be missing; a null table
    // adds none.
    for (const ToolTipEntry* e = table; e && e->commandId != 0; ++e) {
        const QString text = Text(e->key);
        if (!text.isEmpty())
            AddToolbarTooltip(e->commandId, text);
    }
    const ToolbarResource* resource = FindToolbarResource(resourceId);
    if (!resource)
        return false;
    m_locked = locked;
    // The bar is emptied only once the resource is found, so a failed load leaves its buttons as
    // they were.
    clear();
    for (UINT id : resource->commands) {
        if (id == 0)
            addSeparator();
        else
            addAction(AppCommands().Action(id));
    }
    return true;
}

bool CMFCToolBarEx::LoadState(const QByteArray& state)
{
    if (m_permanent || state.isEmpty())
        return false;
    // The order of the buttons, as command ids.
    QList<QAction*> ordered;
    // "101,0,102" gives a button, a null and a button, and the null becomes a separator. An id
    // without an action is left out, while text that is no number reads as 0 and so gives a
    // separator.
    for (const QByteArray& id : state.split(',')) {
        const UINT command = id.toUInt();
        if (command == 0) {
            ordered.append(nullptr);
        } else if (QAction* a = AppCommands().FindAction(command)) {
            ordered.append(a);
        }
    }
    clear();
    for (QAction* a : ordered) {
        if (a)
            addAction(a);
        else
            addSeparator();
    }
    return true;
}

QByteArray CMFCToolBarEx::SaveState() const
{
    if (m_permanent)
        return {};
    QByteArrayList ids;
    for (const QAction* a : actions())
        ids << QByteArray::number(a->isSeparator() ? 0u : CommandRouter::CommandId(a));
    return ids.join(',');
}

bool CMFCToolBarEx::OnUserToolTip(const QAction* action, QString& text) const
{
    const UINT id = CommandRouter::CommandId(action);
    if (id != 0 && HasToolbarTooltip(id)) {
        text = ToolbarTooltip(id);
        return true;
    }
    // False makes TooltipFor fall back on the command's own tip.
    if (m_locked)
        return false;
    QString caption = action ? action->text() : QString();
    if (caption.isEmpty())
        return false;
    // From "&Open...", a tab and "Ctrl+O", the steps below leave "Open..." and then "Open".
    caption.remove('&');
    const qsizetype tab = caption.indexOf('\t');
    if (tab >= 0)
        caption.truncate(tab);
    caption.remove(QStringLiteral("..."));
    text = caption;
    return true;
}

QString CMFCToolBarEx::TooltipFor(const QAction* action) const
{
    QString text;
    if (OnUserToolTip(action, text))
        return text;
    // The command's own tooltip, as its string resource gives it.
    return action ? action->property("commandTip").toString() : QString();
}

void CMFCToolBarEx::actionEvent(QActionEvent* event)
{
    // The base class makes the button, so it has to run before widgetForAction can find one.
    QToolBar::actionEvent(event);
    if (event->type() == QEvent::ActionAdded)
        if (QWidget* button = widgetForAction(event->action()))
            button->installEventFilter(this);
}

bool CMFCToolBarEx::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // A button the bar made for a command; a widget of its own (such as the
        // customize button) shows its own tooltip.
        if (auto* button = qobject_cast<QToolButton*>(watched); button && button->defaultAction()) {
            const QString text = TooltipFor(button->defaultAction());
            auto* help = static_cast<QHelpEvent*>(event);
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), text, button);
            // The event ends here, so the button does not show its own tooltip as well.
            return true;
        }
    }
    return QToolBar::eventFilter(watched, event);
}

CMFCToolBarComboBoxButtonTooltip::CMFCToolBarComboBoxButtonTooltip(UINT commandId, QWidget* parent)
    : QComboBox(parent), m_commandId(commandId)
{
}

// Asks the nearest toolbar above, however deeply the box is nested. Unlike TooltipFor, it does not
// fall back on the command's own tip.
QString CMFCToolBarComboBoxButtonTooltip::CustomToolTipText() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* bar = qobject_cast<CMFCToolBarEx*>(w)) {
            QString text;
            if (bar->OnUserToolTip(AppCommands().Action(m_commandId), text))
                return text;
            return {};
        }
    }
    return {};
}

bool CMFCToolBarComboBoxButtonTooltip::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const QString text = CustomToolTipText();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, this);
        return true;
    }
    return QComboBox::event(event);
}

/*
 * Shows the button's menu on a left press and keeps one customising flag for all such buttons.
 * OnClick checks that flag, then lets the override act, and only then opens the menu.
 */
#include "ui/ToolBarMenuButton.h"

#include <QMenu>
#include <QMouseEvent>

namespace {
bool g_customizing = false;
}

CMFCToolBarMenuButtonNoCustomize::CMFCToolBarMenuButtonNoCustomize(UINT commandId, std::unique_ptr<QMenu> menu,
                                                                   QWidget* parent)
    : QToolButton(parent), m_commandId(commandId), m_menu(std::move(menu))
{
    // The arrow shows that the button drops a menu; a press shows it through OnClick.
    setPopupMode(QToolButton::InstantPopup);
    setMenu(m_menu.get());
}

// Defaulted here, where QMenu is a complete type, as unique_ptr needs to delete it.
CMFCToolBarMenuButtonNoCustomize::~CMFCToolBarMenuButtonNoCustomize() = default;

void CMFCToolBarMenuButtonNoCustomize::SetCustomizing(bool on)
{
    g_customizing = on;
}

bool CMFCToolBarMenuButtonNoCustomize::IsCustomizing()
{
    return g_customizing;
}

bool CMFCToolBarMenuButtonNoCustomize::OnClick()
{
    if (g_customizing || !m_menu || !isEnabled())
        return false;
    if (m_clickOverride && m_clickOverride())
        return true;
    setDown(true);
    // exec returns only when the menu has closed, so the button looks pressed while the menu is
    // up.
    m_menu->exec(mapToGlobal(QPoint(0, height())));
    setDown(false);
    return true;
}

void CMFCToolBarMenuButtonNoCustomize::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        OnClick();
        return;
    }
    QToolButton::mousePressEvent(event);
}

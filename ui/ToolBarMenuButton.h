#pragma once
// A toolbar button that drops down a menu, standing for a command. While the
// toolbar customisation dialog is open a click does nothing.

#include "platform/WinTypes.h"

#include <QToolButton>

#include <functional>
#include <memory>

class QMenu;

class CMFCToolBarMenuButtonNoCustomize : public QToolButton
{
    Q_OBJECT
public:
    // The button takes the menu.
    CMFCToolBarMenuButtonNoCustomize(UINT commandId, std::unique_ptr<QMenu> menu, QWidget* parent = nullptr);
    ~CMFCToolBarMenuButtonNoCustomize() override;

    UINT CommandId() const { return m_commandId; }
    QMenu* Menu() const { return m_menu.get(); }
    // Drops the menu down below the button; false (and nothing shown) while the
    // customisation dialog is open.
    bool OnClick();

    // A button that acts as a command of its menu in some states: the override runs
    // first on every click and returns true when it acted, and the menu then stays
    // up.
    void SetClickOverride(std::function<bool()> handler) { m_clickOverride = std::move(handler); }
    // The toolbar customisation dialog is open.
    static void SetCustomizing(bool on);
    static bool IsCustomizing();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    UINT m_commandId;
    std::unique_ptr<QMenu> m_menu;
    std::function<bool()> m_clickOverride;
};

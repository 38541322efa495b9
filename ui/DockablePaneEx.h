#pragma once
// Base of every docking pane: a dock widget with the program's caption bar (title,
// pane menu, pin and close buttons with translated tooltips) and the shortened,
// translated pane menu. A pane docked onto another forms tabs; a floating pane
// keeps the same caption bar in its own window.

#include "platform/WinTypes.h"

#include <QDockWidget>

#include <functional>

class PaneCaptionBar;
class QLabel;
class QMenu;
class QToolButton;

// Implemented by a pane's content that adds items of its own to the pane menu.
// Items it adds carry their command id as the action's data; a choice of one of
// them comes back through OnPaneMenuCommand.
class CPaneMenuHook
{
public:
    virtual ~CPaneMenuHook() = default;
    // The menu with its docking items, before it shows; false keeps it hidden.
    virtual bool OnBeforeShowPaneMenu(QMenu* menu) = 0;
    virtual bool OnPaneMenuCommand(UINT commandId) = 0;
};

class CDockablePaneEx : public QDockWidget
{
    Q_OBJECT
public:
    CDockablePaneEx(const QString& title, QWidget* parent = nullptr);
    ~CDockablePaneEx() override;

    // Makes the pane's content the first time the pane shows it (the pane is shown,
    // its tab is chosen, auto hide ends) or Content() asks for it. Until then the
    // pane holds an empty stand-in: a pane that starts hidden, behind another pane's
    // tab or auto-hidden costs only its caption at start-up, and its place in the
    // window's layout is kept all the same.
    using ContentMaker = std::function<QWidget*(CDockablePaneEx* pane)>;
    void SetContentOnDemand(ContentMaker make);
    // The pane's content, made now when it is still waiting. An auto-hidden pane
    // keeps it aside, hidden, until auto hide ends.
    QWidget* Content();
    // True until the content is made.
    bool IsContentPending() const { return bool(m_makeContent); }
    // Shown and not behind another pane's tab.
    bool InSight() const;

    // Whether Ctrl with the pin button hides every pane at once.
    void SetAllowHideAll(bool on) { m_allowHideAll = on; }
    bool CanHideAll() const { return m_allowHideAll; }

    // Auto hide: the pane gives up its place in the window until pinned again; a
    // tab on the window's edge slides it out (CAutoHideBars).
    void SetAutoHide(bool on);
    bool IsAutoHide() const { return m_autoHide; }

    // While auto-hidden, the content shows in the panel that slid out: it is lent
    // to `holder` and comes back into the pane, out of sight, when the panel goes
    // (or auto hide ends). Null when the pane has no content.
    QWidget* LendContent(QWidget* holder);
    void TakeBackContent();
    bool IsContentLent() const { return m_lent != nullptr; }

    // The tooltip of a caption button by its 1-based position: 1 close, 2 pin,
    // 3 pane menu.
    QString CaptionButtonTooltip(int position, bool ctrlDown) const;

    // The pane menu as the pane's menu button shows it: the docking items, then what
    // the content adds when it is a CPaneMenuHook. Null when the content keeps the
    // menu from showing.
    QMenu* BuildPaneMenu(QWidget* parent);

    QToolButton* CloseButton() const { return m_close; }
    QToolButton* PinButton() const { return m_pin; }
    QToolButton* MenuButton() const { return m_menu; }

signals:
    // Ctrl with the pin button on a pane that allows it.
    void hideAllRequested();
    // A content made on demand exists now (still hidden while auto-hidden).
    void contentMade(QWidget* content);
    // Auto hide began or ended.
    void autoHideChanged(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PendingPaneContent;
    // The made content takes the stand-in's place in the pane.
    void InstallContent();
    void ShowPaneMenu();
    void SetCaptionActive(bool active);

    PaneCaptionBar* m_caption;
    QLabel* m_title;
    QToolButton* m_menu;
    QToolButton* m_pin;
    QToolButton* m_close;
    // The stand-in in the pane's place until the content is installed, and the
    // content made while the pane was auto-hidden.
    QWidget* m_standIn = nullptr;
    QWidget* m_madeContent = nullptr;
    // The content while the slid-out panel holds it.
    QWidget* m_lent = nullptr;
    ContentMaker m_makeContent;
    bool m_allowHideAll = false;
    bool m_autoHide = false;
    // The application's focus changes light the caption; cut before the pane's
    // children go, whose loss of focus would reach a pane half destroyed.
    QMetaObject::Connection m_focusWatch;
};

// Removes the pane menu's third item and, unless the language is English,
// translates its four remaining items in place. Returns true.
bool TranslatePaneMenu(QMenu* menu);

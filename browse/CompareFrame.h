#pragma once
// The compare window: the MDI child that embeds one compare view. It is always
// shown maximised, passes commands to its view first, and tells the main frame when
// it becomes active (WM_USER+142, the status bar takes the compare panes) and when
// it is gone (WM_USER+301).

#include "platform/CommandRouter.h"
#include "platform/PostedMessage.h"

#include <QPointer>
#include <QWidget>

class CCompareView;
struct ProgramSettings;

// The icon and resource of compare windows.
constexpr unsigned kCompareFrameResource = 184;

class CCompareFrame : public MessageReceiver<QWidget>, public CommandTarget
{
    Q_OBJECT
public:
    // The view reads `settings` as the image views do.
    explicit CCompareFrame(const ProgramSettings& settings);
    ~CCompareFrame() override;

    CCompareView* View() const { return m_view; }
    bool IsActiveFrame() const { return m_active; }

    LRESULT OnMessage(Message& m) override;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void WatchSubWindow();
    void OnMdiActivate(bool active);

    CCompareView* m_view = nullptr;
    QPointer<QWidget> m_subWindow;
    bool m_active = false;
};

// The compare frame that is the active MDI child, or null.
CCompareFrame* ActiveCompareFrame();

// Opens a compare window over the cells (2 or 4); null when no window could be made.
CCompareFrame* OpenCompareWindow(std::vector<struct CompareCell>& cells);

// Connects the image views' hooks to the compare views.
void InstallCompareHooks();

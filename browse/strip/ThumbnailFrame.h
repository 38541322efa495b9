#pragma once
// The thumbnail strip's window: the MDI child that embeds the strip. It is always
// shown maximised, passes commands to its view first, and tells the main frame when
// it becomes active (WM_USER+137, the status bar takes the strip's pane) and when it
// is gone (WM_USER+301).

#include "platform/CommandRouter.h"
#include "platform/PostedMessage.h"

#include <QPointer>
#include <QWidget>

class ColorComposites;
class CScopeFrame;
class CThumbnailView;

// The icon and resource of the strip's window.
constexpr unsigned kThumbnailFrameResource = 117;

class CThumbnailFrame : public MessageReceiver<QWidget>, public CommandTarget
{
    Q_OBJECT
public:
    // The strip starts with the live window `live` (when there is one); its Color
    // Composite command opens the dialogs of `composites`.
    explicit CThumbnailFrame(ColorComposites& composites, CScopeFrame* live = nullptr);
    ~CThumbnailFrame() override;

    CThumbnailView* View() const { return m_view; }
    bool IsActiveFrame() const { return m_active; }
    void Activate();

    LRESULT OnMessage(Message& m) override;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void WatchSubWindow();
    void OnMdiActivate(bool active);

    CThumbnailView* m_view = nullptr;
    QPointer<QWidget> m_subWindow;
    bool m_active = false;
};

// The main window's strip window and its strip while they exist; null otherwise.
CThumbnailFrame* OpenThumbnailFrame();
CThumbnailView* OpenThumbnailView();

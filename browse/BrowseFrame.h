#pragma once
// The browse window: the MDI child that embeds the one browse view. At most one
// exists (CurrentBrowseFrame); it tells the main frame when it becomes active
// (WM_USER+109, the status bar takes its panes) and when it is gone (WM_USER+301).

#include "browse/BrowseStore.h"
#include "platform/PostedMessage.h"

#include <QPointer>
#include <QWidget>

class CBrowseView;

class CBrowseFrame : public MessageReceiver<QWidget>
{
    Q_OBJECT
public:
    CBrowseFrame();
    ~CBrowseFrame() override;

    static QWidget* CreateObject() { return new CBrowseFrame; }

    CBrowseView* View() const { return m_view; }
    bool IsActiveFrame() const { return m_active; }
    // Makes this window the active MDI child unless it already is.
    void Activate();

    LRESULT OnMessage(Message& m) override;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void WatchSubWindow();
    void OnMdiActivate(bool active);

    BrowseState m_unhosted;
    CBrowseView* m_view = nullptr;
    QPointer<QWidget> m_subWindow;
    bool m_active = false;
};

// The browse window and its view while they exist; null otherwise.
CBrowseFrame* CurrentBrowseFrame();
CBrowseView* CurrentBrowseView();

// Activates the browse window, making it when there is none; true when one exists
// afterwards.
bool ShowBrowseFrame();

// The browser's part of exit: stops the thumbnail worker of the open browse view,
// waiting for the file it is decoding, and frees its list.
void StopThumbnailWorkerAtExit();

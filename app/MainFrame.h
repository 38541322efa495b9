#pragma once
// The program's main window: the MDI area that holds the image and video windows as
// tabs. It receives the files a second copy of the program hands over and the
// error codes of worker threads.

#include "app/DropTarget.h"
#include "platform/PostedMessage.h"

#include <QMainWindow>

#include <functional>

class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMdiArea;
class QToolBar;

class CMainFrame : public MessageReceiver<QMainWindow>
{
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Makes the window with menu resource 128 (ordinary edition) or 129 (astronomy
    // edition); false when it cannot be made.
    virtual bool LoadFrame(UINT resourceId);
    // Puts the window where the user left it; false when no placement was saved.
    bool RestoreWindowPlacement();

    QMdiArea* MdiClient() const { return m_mdiArea; }

    // The one way child frames are made: the frame `create` makes becomes the
    // active MDI child, with the icon of `iconId`; with `layout` the status bar is
    // told to take the frame's layout. Null when no frame could be made.
    using ChildFrameFactory = std::function<QWidget*()>;
    QWidget* CreateChildFrame(const ChildFrameFactory& create, UINT iconId, bool layout);
    // True only while a child frame is being made (the status-bar layouts wait).
    bool IsCreatingChild() const { return m_creatingChild; }
    // The main toolbar and its zoom box (command 30980); null until the toolbar
    // exists.
    QToolBar* MainToolBar() const { return m_toolBar; }
    QWidget* ZoomBox() const { return m_zoomBox; }

    LRESULT OnMessage(Message& m) override;

    COleDropTargetEx& DropTarget() { return m_dropTarget; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // WM_COPYDATA "OPEN" from a second copy of the program: the path is opened when
    // this copy's edition opens such files; 1 when the record was an "OPEN" record.
    LRESULT OnCopyData(const Message& m);
    // WM_USER+909 from worker code: the error box of a negative code.
    LRESULT OnWorkerError(int code, const QString& path);
    // WM_USER+122: a composition shows, releases or hands over its result image.
    LRESULT OnCompositeResult(WPARAM record, LPARAM action);

    QToolBar* m_toolBar = nullptr;
    QWidget* m_zoomBox = nullptr;

private:
    void SaveWindowPlacement();

    QMdiArea* m_mdiArea;
    bool m_creatingChild = false;
    COleDropTargetEx m_dropTarget{this};
};

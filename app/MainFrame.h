#pragma once
// The program's main window: the menu bar, the main toolbar, the status bar and the
// docking panes around the MDI area that holds the image and video windows as tabs.
// Making it (LoadFrame) also hands the capture library its contract record and
// registers the two system-wide hot keys. It decides what closing the program asks,
// receives the files a second copy of the program hands over and the error codes of
// worker threads, and handles the commands of the frame.

#include "app/CaptureDeviceList.h"
#include "app/DropTarget.h"
#include "libs/velcor/velcor.h"
#include "platform/CommandRouter.h"
#include "platform/PostedMessage.h"

#include <QIcon>
#include <QMainWindow>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class CCameraPane;
class DeviceChangeTimers;
class DeviceWatcher;
class TimerHost;
class CDockablePaneEx;
class CMFCToolBarEx;
class CScopeFrame;
class CUrImplPane;
struct LiveStartFailure;
class GlobalHotKeys;
class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMdiArea;
class QMenuBar;
class QToolBar;

// Pane ids of the frame's own panes.
constexpr UINT kCameraPaneId = 407;
constexpr UINT kUndoPaneId = 420;
constexpr UINT kFoldersPaneId = 421;
constexpr UINT kCountPaneId = 489;
constexpr UINT kHistogramPaneId = 505;

class CMainFrame : public MessageReceiver<QMainWindow>, public CommandTarget
{
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Makes the window's bars and panes from menu resource 128 (ordinary edition)
    // or 129 (astronomy edition) and the toolbar resource of the same number; false
    // when a menu, toolbar or bar cannot be made.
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
    // The active MDI child when it is an image or video window, else null.
    CScopeFrame* ActiveScopeFrame() const;
    // The main toolbar and its zoom box (ID_TOOLBAR_ZOOM); null until the toolbar
    // exists.
    QToolBar* MainToolBar() const { return m_toolBar; }
    QWidget* ZoomBox() const { return m_zoomBox; }

    // A docking pane of the frame or of the measurement layers by its pane id; null
    // when it was not made (the other edition, or it failed).
    CDockablePaneEx* Pane(UINT paneId) const;
    // The undo pane; null when it could not be made.
    CUrImplPane* UndoPane() const;
    // The camera pane, the content of pane 407; null when that pane was not made.
    CCameraPane* CameraPane() const { return m_cameraPane; }

    // Toolbar images of the live window's pause button: the pause image and the
    // image of the resume button the frame took off the bar; -1 when the toolbar
    // has no such button. An image index counts the buttons of the toolbar resource.
    int PauseImage() const { return m_nPauseImage; }
    int ResumeImage() const { return m_nResumeImage; }
    QIcon ToolBarImage(int index) const;

    // The hot-key ids of Ctrl+Alt+Shift+F8 (capture) and F6 (activate the live
    // window); 0 when that key could not be registered.
    int CaptureHotKey() const { return m_atomCaptureHotKey; }
    int ActivateHotKey() const { return m_atomActivateHotKey; }

    // Shows exactly the menu items and toolbar buttons of the commands that are
    // handled; call after declaring more commands.
    void ShowHandledCommands();

    // Closes every MDI child window but `keep`; each asks about its own unsaved
    // image. False when a window refused to close.
    bool CloseChildWindows(QWidget* keep);

    // The tooltips of the MDI tabs' scroll and close buttons, in the current language;
    // again after a child window was added or a tab was moved.
    void TranslateMdiTabButtons();

    LRESULT OnMessage(Message& m) override;

    COleDropTargetEx& DropTarget() { return m_dropTarget; }

    // The live road: a device chosen by its command (ID_DEVICE_FIRST + its index in the
    // device list), the live, playback and stream windows (WM_USER+403, +404) and a
    // source that did not start (WM_USER+405).
    void OnOpenCaptureDevice(UINT id);
    void OnCreateLiveFrame(LiveSourceDesc* desc);
    void OnCreatePlaybackFrame(const QString& path, bool stream);
    void OnLiveSourceFailed(const LiveStartFailure& failure);
    // WM_USER+128 and WM_USER+130: the live view's camera rectangles shown or
    // hidden by source kind, and re-read (and mirrored) after a flip.
    void OnCameraOverlayVisibility(bool shown, int overlay);
    void OnLiveFlip(unsigned flipBits);
    // WM_USER+140: the device list again; WM_USER+402 (0, 1) when it changed.
    void OnCameraRescan();
    // A device came or went (WM_DEVICECHANGE).
    void OnDeviceChange(std::uint32_t event);
    DeviceChangeTimers& DeviceChanges() { return *m_deviceChanges; }
    // The camera pane (and in the astronomy edition the histogram pane) take the
    // live source, or let it go (nulls).
    void SetCameraOfPanes(HVELCOR handle, void* camera, int kind, std::uint32_t flags, const void* model);
    // The text of a status-bar pane by its id (the live source's name: 140).
    QString StatusPaneText(UINT paneId) const;
    void SetStatusPaneText(UINT paneId, const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Makes one docking pane; null when it cannot be made, and the pane is left out.
    virtual CDockablePaneEx* CreatePane(UINT paneId, const QString& captionKey, int width);

    // The close rules: asks about running captures and queued jobs, closes the
    // child windows and looks at what is left. False keeps the program running.
    bool OnClose();
    // A hot key was pressed (WM_HOTKEY with its id).
    void OnHotKey(int id);
    // Esc ends the live window's full-screen mode.
    bool PreTranslateMessage(QEvent* event);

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
    // The steps of making the window, in their order.
    bool CreateMenus(UINT resourceId);
    void SetIcons();
    void SetTitle();
    void CreateStatusBar();
    bool CreateToolBar(UINT resourceId);
    void TakePauseImages(UINT resourceId);
    void CreatePanes();
    // Puts the camera pane into its docking pane and makes its groups.
    void CreateCameraPane();
    void InitCaptureLibrary();
    void RegisterHotKeys();
    // The unit menu's commands: a unit becomes current, or the measurement options
    // open on the units' or the angle unit's page.
    void RegisterUnitCommands();
    // The live road's commands and the live window's services.
    void RegisterLiveCommands();
    void OnOpenVideo();
    void OnOpenBroadcast();
    void OnOpenUrl();
    void OnActivateVideoWindow();
    // Handles the live road's messages; false for other messages.
    bool OnLiveMessage(Message& m);
    // The live window's services stop reaching this frame (its destruction).
    void ReleaseLiveRoad();

    void RemoveHelpContents();
    void AddExtraPrograms();
    // Restores the saved docking layout and which panes were auto-hidden.
    void RestoreDockingLayout(const QByteArray& layout);
    void SaveDockingLayout();
    void SaveWindowPlacement();
    // A pane by id, placed as a tab of the first existing pane of `group` (or docked
    // on `side` when none exists).
    CDockablePaneEx* AddPane(UINT paneId, const QString& captionKey, int width, Qt::DockWidgetArea side,
                             std::initializer_list<CDockablePaneEx*> group = {});

    QMdiArea* m_mdiArea;
    bool m_creatingChild = false;
    COleDropTargetEx m_dropTarget{this};
    QMenuBar* m_wndMenuBar = nullptr;
    QLabel* m_defaultIndicator = nullptr;
    CMFCToolBarEx* m_wndToolBar = nullptr;
    CDockablePaneEx* m_wndCameraPane = nullptr;
    CCameraPane* m_cameraPane = nullptr;
    CDockablePaneEx* m_wndUndoPane = nullptr;
    CDockablePaneEx* m_wndFoldersPane = nullptr;
    CDockablePaneEx* m_wndHistogramPane = nullptr;
    CDockablePaneEx* m_wndCountPane = nullptr;
    CDockablePaneEx* m_wndMeasurementPane = nullptr;
    QIcon m_hSmallIcon;
    UINT m_toolBarResource = 0;
    int m_nResumeImage = -1;
    int m_nPauseImage = -1;
    std::unique_ptr<GlobalHotKeys> m_hotKeys;
    int m_atomCaptureHotKey;
    int m_atomActivateHotKey;
    bool m_created = false;
    std::unique_ptr<TimerHost> m_deviceTimerHost;
    std::unique_ptr<DeviceChangeTimers> m_deviceChanges;
    DeviceWatcher* m_deviceWatcher = nullptr;
};

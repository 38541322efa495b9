#pragma once
// The program's main window: the menu bar, the main toolbar, the status bar and the
// docking panes around the MDI area that holds the image and video windows as tabs.
// Making it (LoadFrame) also hands the capture library its contract record and
// registers the two system-wide hot keys. It decides what closing the program asks,
// receives the files a second copy of the program hands over and the error codes of
// worker threads, and handles the commands of the frame. Its parts with a job of
// their own are owned collaborators it routes commands and messages to: the status
// bar (MainStatusBar), the toolbar's boxes (MainToolbarBoxes), the live road
// (MainLiveSources) and the multi-image jobs' results (MultiImageJobResults).

#include "app/DropTarget.h"
#include "core/Edition.h"
#include "app/MainLiveSources.h"
#include "app/MainStatusBar.h"
#include "app/MainToolbarBoxes.h"
#include "app/MultiImageJobResults.h"
#include "platform/CommandRouter.h"
#include "platform/PostedMessage.h"
#include "ui/ToolBarsCustomizeDialog.h"
#include "view/WindowOffers.h"
#include "view/WindowServices.h"

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class MeasurementPanes;
class CCameraPane;
class CAutoHideBars;
class CMFCStatusBarMoreClick;
class CMdiTabGroups;
class CMFCToolBarComboBoxButtonTooltip;
class QMenu;
class FrameHost;
struct PreferencesServices;
struct ProgramSettings;
class CDockablePaneEx;
class CMFCToolBarEx;
class CMFCToolBarNoClose;
class CScopeFrame;
class CUrImplPane;
class GlobalHotKeys;
class KeyboardShortcuts;
class QCloseEvent;
class QContextMenuEvent;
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

struct CameraSdks;

// What the image and video windows of a program of that edition offer.
// `liveFrame`: the main window's live frame, which its windows share.
WindowOffers OffersFor(Edition edition, std::shared_ptr<LiveFrameSlot> liveFrame = {});

class CMainFrame : public MessageReceiver<QMainWindow>, public CommandTarget
{
    Q_OBJECT
public:
    // The window keeps a reference to the camera SDKs and to the run's settings,
    // which outlive it; it hands the settings to the windows, panes and pages it
    // makes.
    CMainFrame(const CameraSdks& sdks, Edition edition, ProgramSettings& settings);
    ~CMainFrame() override;

    // The camera SDKs the window was made with.
    const CameraSdks& Sdks() const { return m_sdks; }
    // The run's settings the window was made with.
    ProgramSettings& Settings() const { return m_settings; }
    // What the window hands the camera pane, the capture commands and the pages that
    // name captures.
    const CaptureOffers& CaptureOffering() const { return m_captureOffers; }
    // The edition whose menus, panes and files the window offers.
    Edition GetEdition() const { return m_edition; }
    // The telescope program's menus, toolbar and popup menus, which the window's
    // own parts (toolbar boxes, capture commands, browse host) follow.
    bool HasTelescopeMenus() const { return ShowsTelescopeMenus(m_edition); }
    // What the window hands every image and video window it makes.
    const WindowOffers& Offers() const { return m_offers; }
    // The live frame: the live window the window made, while its source is open.
    // The window owns the slot; its windows, panes and the capture library's
    // callbacks share it.
    LiveFrameSlot& LiveFrame() const { return *m_liveFrame; }
    // What the window lends every image and video window it makes: what the
    // application made for them at start-up.
    const WindowServices& Services() const { return m_windowServices; }

    // Makes the window's bars and panes from menu resource 128 (ordinary edition)
    // or 129 (astronomy edition) and the toolbar resource of the same number; false
    // when a menu, toolbar or bar cannot be made.
    virtual bool LoadFrame(UINT resourceId);
    // Puts the window where the user left it; false when no placement was saved.
    bool RestoreWindowPlacement();
    // Gives the panes the places, sizes and auto-hide states of the saved docking
    // layout (none on a first run). Once the window shows: a hidden window fits the
    // saved layout into a size it does not have, and its panes keep the squeezed
    // sizes.
    void RestoreDockingLayout();

    // The MDI area of the active tab group: where new windows open, whose active
    // window is the active child window.
    QMdiArea* MdiClient() const;
    // Every tab group of the workspace.
    CMdiTabGroups* TabGroups() const { return m_tabGroups; }
    // The edge tabs of the auto-hidden panes; null until the panes are made.
    CAutoHideBars* AutoHideBars() const { return m_autoHideBars; }

    // The one way child frames are made: the frame `create` makes becomes the
    // active MDI child, with the icon of `iconId`; with `layout` the status bar is
    // told to take the frame's layout. Null when no frame could be made.
    using ChildFrameFactory = std::function<QWidget*()>;
    QWidget* CreateChildFrame(const ChildFrameFactory& create, UINT iconId, bool layout);
    // True only while a child frame is being made (the status-bar layouts wait).
    bool IsCreatingChild() const { return m_creatingChild; }
    // The active MDI child when it is an image or video window, else null.
    CScopeFrame* ActiveScopeFrame() const;
    // Fills a Custom menu with the measurement objects each time it opens, for the
    // active view (once per menu).
    void WatchCustomMenu(QMenu* menu);
    // The same for every menu that holds the Custom commands now.
    void WatchCustomMenus();
    // The main toolbar; null until it exists.
    QToolBar* MainToolBar() const { return m_toolBar; }
    // The toolbar's boxes, drop-down buttons and pause images.
    MainToolbarBoxes& ToolbarBoxes() const { return *m_toolbarBoxes; }

    // A docking pane of the frame or of the measurement layers by its pane id; null
    // when it was not made (the other edition, or it failed).
    CDockablePaneEx* Pane(UINT paneId) const;
    // The undo pane; null when it could not be made.
    CUrImplPane* UndoPane() const;
    // The camera pane, the content of pane 407; null when that pane was not made.
    CCameraPane* CameraPane() const { return m_cameraPane; }
    // The histogram's docking pane (505); null when it was not made.
    CDockablePaneEx* HistogramPane() const { return m_wndHistogramPane; }

    // Entering full screen hides the toolbar and the menu bar; leaving shows them.
    void ShowBarsForFullScreen(bool fullScreen);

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
    // The tab menu of the active child at a screen point (app/MainFrameTabMenu.cpp);
    // a tab drop is left to the tab bar. True when a menu was shown.
    bool OnShowMDITabContextMenu(const QPoint& point, unsigned allowedItems, bool tabDrop);
    // Gives every tab bar of the MDI area the tab menu; again after a child was added.
    void WatchMdiTabBars();
    void RegisterTabMenuCommands();
    // Opens the files of the tab groups saved at the last exit into their groups
    // again, with the groups' shares of the area.
    void RestoreTabGroups();
    // The tab bars' buttons drawn for the style (white in the dark style) and the
    // tabs' colours in turn; RecolorPanes redoes both and repaints after a style change.
    void ApplyMdiTabButtonImages();
    void ApplyMdiTabAutoColors();
    void RecolorPanes();
    // --- Toolbar customisation (app/MainToolbarCustomize.cpp) ---------------------
    CMFCToolBarNoClose* CustomizableToolBar() const;
    // Builds the main toolbar from its table again (the boxes included).
    void ResetMainToolBar();
    // The customise dialog, one at a time; again brings it to the front.
    void ShowCustomizeDialog();
    CMFCToolBarsCustomizeDialogEx* CustomizeDialog() const { return m_customizeDialog; }
    // The commands' shortcuts as the user changed them.
    KeyboardShortcuts& Shortcuts() { return *m_shortcuts; }
    // The customise button's menu: Add or Remove Buttons and Customize....
    void FillCustomizeMenu(QMenu& menu);
    static QString AddOrRemoveButtonsText();
    // The toolbar state for the rest of the run, at exit.
    void SaveToolBarState();

    LRESULT OnMessage(Message& m) override;

    // The astronomy toolbar's folder button: while recording it opens the record
    // folder, while a timed capture runs the image folder; false when it should
    // drop down its menu instead.
    bool OnGotoButton();
    // WM_USER+903: -1 shows the menu bar and the toolbar, else the pane of that id
    // (focus back to the active window).
    void OnShowPane(int paneId);
    // The main window lost the activation: every view ends its drawing action.
    void OnCancelMode();
    // The grid presets: the manager dialog, and the preset submenu as it opens.
    void OnGridPresetManagement();
    void FillGridPresetMenu(QMenu* submenu);

    COleDropTargetEx& DropTarget() { return m_dropTarget; }

    // The live road: the devices, the live, playback and stream windows, and the
    // panes that follow the live source.
    MainLiveSources& LiveSources() const { return *m_liveSources; }
    // The text of a status-bar pane by its id (the live source's name: 140).
    QString StatusPaneText(UINT paneId) const;
    void SetStatusPaneText(UINT paneId, const QString& text);
    // A shown pane's tip (empty: none) and progress bar (below 0: off).
    void SetStatusPaneTip(UINT paneId, const QString& tip);
    // The SER frame shown, as "index + 1/count" in its pane.
    void OnSerFramePosition(int index, int count);
    void SetStatusPaneProgress(UINT paneId, int percent);

    // --- Status bar --------------------------------------------------------
    CMFCStatusBarMoreClick* StatusBar() const { return m_status->Bar(); }
    // The current layout (0 default, 1 image, 2 live, 3 browse, 4 thumbnails,
    // 5 stitch, 6 focus stacking, 7 compare, 8 database).
    int StatusLayout() const { return m_status->Layout(); }
    // What the pane widths are measured against: the width of a maximised window
    // (0: the screen's available width) and the font of the measured samples.
    void SetStatusMeasures(int maximizedWidth, const QFont& font);
    // The panes take their texts from the update handlers of the active view and
    // frame; the frame does so when idle.
    void UpdateStatusPanes();
    // The icon of a pane by index; a null icon takes the icon away.
    void SetPaneIconEx(int index, const QIcon& icon);
    // The icon of a stitching state (0-3; 4 counts as 2) in pane 151, in the stitch
    // layout only.
    void SetStitchStatusIcon(int state);
    // The state whose icon pane 151 shows; 0 for none.
    int StitchIconState() const { return m_status->StitchIconState(); }

    // Popup menus (status-bar panes, toolbar context menu, drop-down buttons) are
    // shown through this; tests replace it to look at a menu instead.
    using PopupShower = std::function<void(QMenu& menu, const QPoint& screenPoint)>;
    void SetPopupShower(PopupShower shower) { m_popupShower = std::move(shower); }

    // The preferences sheet at the start page, over the main frame.
    void OpenPreferences(int startPage);
    // What the sheet and its pages ask of the frame, the camera pane, the live
    // windows and the application: handed to each sheet the frame opens.
    PreferencesServices PreferenceSheetServices();
    // The toolbar context menu for a click on `clicked` at a screen point.
    void OnToolbarContextMenu(QWidget* clicked, const QPoint& screenPoint);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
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

    QToolBar* m_toolBar = nullptr;

    // The frame's commands that are not the live road's or the units'.
    void RegisterFrameCommands();
    void RegisterCaptureCommands();
    // Failed automatic saves, the closed video file and WM_USER+903; false for
    // other messages.
    bool OnCaptureMessage(Message& m);
    void changeEvent(QEvent* event) override;
    void RegisterPaneCommands();
    void RegisterToolbarCommands();
    void RegisterStatusPaneUpdates();
    // The status-layout messages (WM_USER+108 ... +143, +301).
    void OnStatusLayoutMessage(UINT message, WPARAM wParam);
    void ApplyStatusLayout(int layout);
    void ApplyDefaultStatusLayout();
    void OnStatusPaneRightClick(UINT paneId, LPARAM point);
    // Shows the first drop-down of a popup menu table, translated.
    void ShowPopupMenu(UINT menuResource, const QPoint& screenPoint, const std::function<void(QMenu&)>& prepare = {});
    void ShowPopup(QMenu& menu, const QPoint& screenPoint);
    // WM_USER+117: a packed image for a new image window.
    void OnOpenDibInNewWindow(Message& m);
    void ShowWindowsDialog();

private:
    // The steps of making the window, in their order.
    bool CreateMenus(UINT resourceId);
    void SetIcons();
    void SetTitle();
    void CreateStatusBar();
    bool CreateToolBar(UINT resourceId);
    void CreatePanes();
    void ApplyMeasurementPaneColors();
    // Puts the camera pane into its docking pane and makes its groups.
    void CreateCameraPane();
    void InitCaptureLibrary();
    void RegisterHotKeys();
    // The unit menu's commands: a unit becomes current, or the measurement options
    // open on the units' or the angle unit's page.
    void RegisterUnitCommands();
    // The browse windows' commands and what they need of the frame.
    void InstallBrowseHost();
    // Makes the live road and routes its commands to it.
    void RegisterLiveCommands();
    // The preferences' openers and the services its pages use.
    void RegisterPreferences();

    void RemoveHelpContents();
    void AddExtraPrograms();
    void SaveDockingLayout();
    void SaveWindowPlacement();
    // A pane by id, placed as a tab of the first existing pane of `group` (or docked
    // on `side` when none exists).
    CDockablePaneEx* AddPane(UINT paneId, const QString& captionKey, int width, Qt::DockWidgetArea side,
                             std::initializer_list<CDockablePaneEx*> group = {});

    // The tab groups that arrange the windows as a user left them, kept over a restart.
    void SaveTabGroups();
    QByteArray TabGroupsRecord() const;
    void OnTabGroupsChanged();

    const CameraSdks& m_sdks;
    ProgramSettings& m_settings;
    CMdiTabGroups* m_tabGroups;
    // The camera libraries' factory mode is off: every run starts with it off, and
    // only the service settings dialog changes it for the rest of the run.
    bool m_factoryModeOff = true;
    // The frame as the windows below it see it, registered while the frame lives.
    std::unique_ptr<FrameHost> m_host;
    CAutoHideBars* m_autoHideBars = nullptr;
    // The tab groups as they were when the program began to close, before the
    // windows went.
    QByteArray m_closingTabGroups;
    bool m_creatingChild = false;
    const Edition m_edition;
    const std::shared_ptr<LiveFrameSlot> m_liveFrame = std::make_shared<LiveFrameSlot>();
    const WindowOffers m_offers = OffersFor(m_edition, m_liveFrame);
    // What the live windows ask of the live part, which fills it; shared with the
    // windows, which may close after the live part went.
    const std::shared_ptr<LiveWindowServices> m_liveServices;
    const WindowServices m_windowServices;
    COleDropTargetEx m_dropTarget{this, UsesTelescopeFiles(m_edition), *m_liveFrame};
    QMenuBar* m_wndMenuBar = nullptr;
    // The status bar with its layouts and the texts windows hand in.
    std::unique_ptr<MainStatusBar> m_status;
    PopupShower m_popupShower;
    CMFCToolBarEx* m_wndToolBar = nullptr;
    std::unique_ptr<MainToolbarBoxes> m_toolbarBoxes;
    QPointer<CMFCToolBarsCustomizeDialogEx> m_customizeDialog;
    std::unique_ptr<KeyboardShortcuts> m_shortcuts;
    void RegisterToolbarCustomizeCommands();
    void FinishMainToolBar();
    void LoadKeyboardState();
    CDockablePaneEx* m_wndCameraPane = nullptr;
    CCameraPane* m_cameraPane = nullptr;
    const CaptureOffers m_captureOffers = CaptureOffersOf(m_edition);
    CDockablePaneEx* m_wndUndoPane = nullptr;
    CDockablePaneEx* m_wndFoldersPane = nullptr;
    CDockablePaneEx* m_wndHistogramPane = nullptr;
    CDockablePaneEx* m_wndCountPane = nullptr;
    // The measurement layers' panes; none in the astronomy edition.
    std::unique_ptr<MeasurementPanes> m_measurementPanes;
    std::unique_ptr<GlobalHotKeys> m_hotKeys;
    int m_atomCaptureHotKey;
    int m_atomActivateHotKey;
    bool m_created = false;
    // The saved docking layout the panes were made for, until it is restored.
    std::optional<QByteArray> m_savedDockingLayout;
    int m_measureColorsListener = -1;
    int m_recolorListener = -1;
    std::unique_ptr<MainLiveSources> m_liveSources;
    // What becomes of the multi-image jobs' results.
    std::unique_ptr<MultiImageJobResults> m_jobResults;
};

#include "app/MainFrame.h"
#include "capture/SaveQueue.h"

#include "core/BrandInfo.h"
#include "app/CameraSdks.h"
#include "app/CaptureContract.h"
#include "app/CloseAndSave.h"
#include "app/CommandLineFiles.h"
#include "core/ErrorBoxes.h"
#include "core/HelpFile.h"
#include "core/LiveFrameSlot.h"
#include "app/MainToolbarTooltips.h"
#include "core/MainWindowTitle.h"
#include "app/ScopeApp.h"
#include "core/ProgramSettings.h"
#include "app/StatusLayouts.h"
#include "core/TextFormat.h"
#include "browse/BrowseFrame.h"
#include "browse/BrowseHost.h"
#include "browse/CompareFrame.h"
#include "browse/BrowseView.h"
#include "browse/FoldersPane.h"
#include "browse/strip/ViewBrowseServices.h"
#include "browse/strip/ThumbnailView.h"
#include "camera/CameraPane.h"
#include "app/FrameHost.h"
#include "core/SaveFolders.h"
#include "dialogs/PromptSaveDlg.h"
#include "compose/composite/ColorComposites.h"
#include "compose/focus/FocusStacker.h"
#include "counting/results/CountResultPane.h"
#include "view/counting/CountResultList.h"
#include "database/Db.h"
#include "database/DbFrame.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "measure/panes/MeasurementPanes.h"
#include "measure/settings/ColumnHeaderMenu.h"
#include "measure/settings/CurrentUnit.h"
#include "measure/settings/MeasurementOptions.h"
#include "measure/units/UnitMenu.h"
#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/GlobalHotKeys.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "platform/SingleInstance.h"
#include "res/CommandIds.h"
#include "ui/AutoHideBars.h"
#include "ui/DockablePaneEx.h"
#include "ui/DockingPane.h"
#include "ui/KeyboardShortcuts.h"
#include "ui/MdiTabGroups.h"
#include "histogram/HistogramPane.h"
#include "ui/MenuBarNoState.h"
#include "ui/MenuResource.h"
#include "ui/SvgResource.h"
#include "ui/Texts.h"
#include "ui/ToolBarEx.h"
#include "ui/ToolBarNoClose.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"
#include "update/Updater.h"
#include "view/EdfFrame.h"
#include "view/LiveWindowServices.h"
#include "view/ScopeView.h"
#include "view/StitchFrame.h"
#include "view/UndoHistory.h"
#include "view/UrImplPane.h"
#include "view/VideoFrame.h"
#include "view/ViewEvents.h"
#include "view/ViewFullScreen.h"
#include "view/ViewPanes.h"
#include "view/ViewTools.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

// The application's services with the frame's own live part in them.
WindowServices WithLiveServices(WindowServices services, std::shared_ptr<const LiveWindowServices> live)
{
    services.live = std::move(live);
    return services;
}

const QString kWorkspaceSection = QStringLiteral("Workspace");
const QString kPlacementEntry = QStringLiteral("WindowPlacement");
const QString kDockingLayoutEntry = QStringLiteral("DockingLayout");
const QString kAutoHiddenEntry = QStringLiteral("AutoHiddenPanes");
// The version of the saved docking layout; a layout of another version is not used.
constexpr int kDockingLayoutVersion = 1;

// Bar ids, as object names.
const QString kMenuBarName = QStringLiteral("59398");
const QString kToolBarName = QStringLiteral("59392");

constexpr UINT kAppIconResource = 101;
constexpr int kPaneWidth = 300;
// The extra programs of the Setup menu have these many commands.
constexpr int kMaxExtraPrograms = int(ID_EXTRA_PROGRAM_LAST - ID_EXTRA_PROGRAM_FIRST + 1);

// Hot-key ids while the keys are registered.
constexpr int kCaptureHotKeyId = 1;
constexpr int kActivateHotKeyId = 2;

// The UTF-16 path of an "OPEN" record, up to its terminator.
QString PathOf(const QByteArray& data)
{
    const auto* units = reinterpret_cast<const char16_t*>(data.constData());
    qsizetype length = 0;
    const qsizetype count = data.size() / 2;
    while (length < count && units[length] != 0)
        ++length;
    return QString::fromUtf16(units, length);
}

QIcon AppIcon(int smallSize, int largeSize)
{
    QIcon icon;
    for (const int size : {smallSize, largeSize}) {
        const QImage image = LoadSvgResourceBitmap(kAppIconResource, size, size);
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

// The save queue or the video writer's queue holds jobs; each queue is looked at
// under its own lock, one after the other.
bool WorkerQueuesHoldJobs()
{
    CScopeApp* app = CScopeApp::Instance();
    if (!app)
        return false;
    {
        std::lock_guard lock(app->SaveQueueMutex);
        if (!app->SaveQueue.empty())
            return true;
    }
    std::lock_guard lock(app->VideoQueueMutex);
    return !app->VideoQueue.empty();
}

bool LiveFrameRunsTimedCapture(const CScopeFrame* live)
{
    return live && live->IsTimedCaptureRunning();
}


// The status-bar layout of a child frame's kind, tested from the most special
// class on; 0 for a window without one.
UINT StatusLayoutMessage(const QWidget* frame)
{
    if (qobject_cast<const CVideoFrame*>(frame)) // live camera and playback
        return wm::StatusLayoutLive;
    if (qobject_cast<const CStitchFrame*>(frame))
        return wm::StatusLayoutLiveStitch;
    if (qobject_cast<const CEdfFrame*>(frame))
        return wm::StatusLayoutLiveEdf;
    if (qobject_cast<const CScopeFrame*>(frame)) // still image and SER
        return wm::StatusLayoutImage;
    if (qobject_cast<const CDbFrame*>(frame))
        return wm::StatusLayoutDatabase;
    if (qobject_cast<const CBrowseFrame*>(frame))
        return wm::StatusLayoutBrowse;
    return 0;
}

constexpr int kChildIconSize = 16;
// The live window's capture pane: a double click on it is the live window's folder
// command of the same id.
constexpr UINT kCapturePaneCommand = 140;

} // namespace

WindowOffers OffersFor(Edition edition, std::shared_ptr<LiveFrameSlot> liveFrame)
{
    WindowOffers offers;
    offers.liveFrame = std::move(liveFrame);
    offers.measures = Measures(edition);
    offers.marksCentre = MarksTheCentre(edition);
    offers.telescopeMenus = ShowsTelescopeMenus(edition);
    offers.telescopeCameras = DrivesTelescopeCameras(edition);
    // The save types are decided where the capture side's are, so the two agree.
    offers.saveTypes = SaveTypesFor(edition);
    return offers;
}

CMainFrame::CMainFrame(const CameraSdks& sdks, Edition edition, ProgramSettings& settings)
    : m_sdks(sdks),
      m_settings(settings),
      m_tabGroups(new CMdiTabGroups(this)),
      m_edition(edition),
      m_liveServices(std::make_shared<LiveWindowServices>()),
      m_windowServices(WithLiveServices(theApp.ServicesForWindows(), m_liveServices)),
      m_status(std::make_unique<MainStatusBar>(*this, *m_liveFrame, ShowsTelescopeMenus(edition),
                                               [this](CommandUi& ui) { RunUpdate(ui); })),
      m_atomCaptureHotKey(kCaptureHotKeyId),
      m_atomActivateHotKey(kActivateHotKeyId)
{
    // Failed automatic saves and the closed video file are reported here.
    if (CaptureQueues* queues = AppCaptureQueues())
        queues->ReportReceiver = this;
    // The workspace behind the image windows takes the style's colour; later style
    // changes repaint it with the rest.
    m_tabGroups->SetBackground(InstalledVisualManager().Colors().mainClientArea);
    setCentralWidget(m_tabGroups);
    // Drops anywhere on the window (the MDI area, the bars) come here.
    setAcceptDrops(true);
    connect(m_tabGroups, &CMdiTabGroups::subWindowActivated, this, &CMainFrame::TranslateMdiTabButtons);
    connect(m_tabGroups, &CMdiTabGroups::subWindowActivated, this, &CMainFrame::WatchMdiTabBars);
    // A group that came has tab bars of its own to set up.
    connect(m_tabGroups, &CMdiTabGroups::groupsChanged, this, &CMainFrame::OnTabGroupsChanged);
    // The windows below the frame (browse, compare, database) make their child
    // frames and reach the main window through the host.
    m_host = std::make_unique<FrameHost>(*this);
    InstallBrowseHost();
    m_jobResults = std::make_unique<MultiImageJobResults>(*this);
    m_shortcuts = std::make_unique<KeyboardShortcuts>(AppCommands());
    // Focus stacking runs on the window's own engine, which the stacking commands
    // find through the window they are handed.
    new FocusStacker(this);

    OnCommand(ID_HELP_CONTENTS, [] { FindHelpFile(true); });
    OnCommand(ID_WINDOW_CLOSE_ALL, [this] { CloseChildWindows(nullptr); });
    RegisterUnitCommands();
    RegisterLiveCommands();
    RegisterPreferences();
    m_toolbarBoxes = std::make_unique<MainToolbarBoxes>(*this, theApp.DecimalSeparator());
    RegisterFrameCommands();
    RegisterCaptureCommands();
    RegisterTabMenuCommands();
    RegisterToolbarCustomizeCommands();
    m_recolorListener = AddStyleChangeListener([this] { RecolorPanes(); });
    // The count result list follows the active image view; live and playback
    // views leave it without one.
    ViewEvents& viewEvents = ViewEvents::Instance();
    connect(&viewEvents, &ViewEvents::countResultsFollow, this, [](CScopeView* view, bool follow) {
        if (ICountResultList* list = CountResultList())
            list->SetView(follow ? view : nullptr, true);
    });
    // The pipette's read-out and other direct pane texts reach the status bar.
    connect(&viewEvents, &ViewEvents::statusPaneText, this,
            [this](int pane, const QString& text) { SetStatusPaneText(UINT(pane), text); });
}

void CMainFrame::InstallBrowseHost()
{
    // The browser's composition commands and the strip's save run here; a frame
    // that is no longer the registered host leaves them to the one that is.
    BrowseEvents& events = m_host->Events();
    connect(&events, &BrowseEvents::compositionRequested, this, [this](unsigned id) {
        if (m_host && m_host->IsRegistered())
            m_jobResults->RunBrowserComposition(id);
    });
    connect(&events, &BrowseEvents::saveRequested, this,
            [this](const std::vector<CScopeView*>& views, QWidget* parent) {
                if (m_host && m_host->IsRegistered())
                    SaveModifiedImages(views, parent);
            });
    InstallCompareHooks();
    InstallThumbnailHooks();
    InstallViewBrowseServices();
    OnCommand(ID_VIEW_THUMBNAIL, [this] { ShowThumbnailFrame(LiveFrame().Get(), theApp.Composites()); });
    DeclareBrowseViewCommands();
}

void CMainFrame::RegisterUnitCommands()
{
    constexpr int kUnitPage = 1;
    constexpr int kAngleUnitPage = 2;
    constexpr int kMeasureListPage = 3;
    const auto chooseUnit = [](UINT id) { SetCurrentUnit(UnitOfCommand(id)); };
    const auto alwaysEnabled = [](CommandUi& ui) { ui.Enable(); };
    for (const auto& [first, last] : {std::pair(ID_UNITX1, ID_UNITX12), std::pair(ID_UNITX13, ID_UNITX24)}) {
        OnCommandRange(first, last, chooseUnit);
        OnUpdateCommandRange(first, last, alwaysEnabled);
    }
    OnCommand(ID_UINT_CUSTOMIZE, [this] { ShowMeasurementOptions(*m_windowServices.measurement, kUnitPage); });
    OnCommand(ID_ANGLE_UNIT, [this] { ShowMeasurementOptions(*m_windowServices.measurement, kAngleUnitPage); });
    // The measurement pane's settings button.
    OnCommand(ID_SHEET_SETTINGS, [this] { ShowMeasurementOptions(*m_windowServices.measurement, kMeasureListPage); });
}

CMainFrame::~CMainFrame()
{
    if (CaptureQueues* queues = AppCaptureQueues()) {
        QObject* self = this;
        queues->ReportReceiver.compare_exchange_strong(self, nullptr);
    }
    if (m_measureColorsListener >= 0)
        RemoveStyleChangeListener(m_measureColorsListener);
    if (m_recolorListener >= 0)
        RemoveStyleChangeListener(m_recolorListener);
    SetCountResultListMaker({});
    SetFoldersPaneMaker({});
    // Windows closed while the frame goes find no host to tell.
    m_host.reset();
    // Live compositions made while the frame goes find no frame to make them.
    m_jobResults.reset();
    // Live windows closed while the frame goes find no frame to tell.
    m_liveSources.reset();
    // The MDI area outlives this part of the object: the windows it closes while it
    // goes must not reach the frame's slots.
    // The edge tabs follow the panes no further: the panes hide as the window goes.
    delete std::exchange(m_autoHideBars, nullptr);
    if (m_tabGroups) {
        m_tabGroups->disconnect(this);
        for (QMdiArea* area : m_tabGroups->Areas())
            area->disconnect(this);
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    if (m_hotKeys) {
        if (m_atomCaptureHotKey)
            m_hotKeys->Unregister(m_atomCaptureHotKey);
        if (m_atomActivateHotKey)
            m_hotKeys->Unregister(m_atomActivateHotKey);
    }
}

// ---------------------------------------------------------------------------
// Making the window

bool CMainFrame::LoadFrame(UINT resourceId)
{
    if (m_created || (resourceId != 128 && resourceId != 129))
        return false;
    if (!CreateMenus(resourceId))
        return false;
    SetIcons();
    SetTitle();
    CreateStatusBar();
    if (!CreateToolBar(resourceId))
        return false;
    m_toolbarBoxes->TakePauseImages();
    // What the toolbar shows now is its default.
    if (CMFCToolBarNoClose* bar = CustomizableToolBar())
        bar->SetDefaultButtons(bar->ButtonIds());
    ShowHandledCommands();
    LoadKeyboardState();
    CreatePanes();
    InitCaptureLibrary();
    RegisterHotKeys();
    // Esc in full-screen mode is seen before any window of the program acts on it.
    QCoreApplication::instance()->installEventFilter(this);
    // The native window exists from here on, as the window of a loaded frame does.
    winId();
    m_created = true;
    return true;
}

bool CMainFrame::CreateMenus(UINT resourceId)
{
    std::vector<MenuTableRow> rows;
    if (!LoadMenuTable(resourceId, rows))
        return false;
    setMenuBar(new CMFCMenuBarNoState(this));
    m_wndMenuBar = menuBar();
    m_wndMenuBar->setObjectName(kMenuBarName);
    BuildMenuBar(m_wndMenuBar, rows, this);
    parlo_menu(m_wndMenuBar);
    // The grid preset submenu lists the presets as it opens.
    for (QMenu* submenu : m_wndMenuBar->findChildren<QMenu*>())
        if (submenu->actions().contains(AppCommands().FindAction(ID_GRID_PRESET_NONE)))
            connect(submenu, &QMenu::aboutToShow, this, [this, submenu] { FillGridPresetMenu(submenu); });
    if (!FindHelpFile(false))
        RemoveHelpContents();
    if (!ShowsTelescopeMenus(m_edition))
        AddExtraPrograms();
    return true;
}

void CMainFrame::RemoveHelpContents()
{
    // Only Help Contents goes: the Help drop-down keeps Diagnose and About under its
    // own title.
    if (QMenu* help = FindDropDown(m_wndMenuBar, QStringLiteral("menu_help")))
        help->removeAction(AppCommands().Action(ID_HELP_CONTENTS));
}

void CMainFrame::AddExtraPrograms()
{
    CScopeApp* app = CScopeApp::Instance();
    QMenu* setup = FindDropDown(m_wndMenuBar, QStringLiteral("menu_setup"));
    if (!app || !setup || app->ExtraPrograms.empty())
        return;
    setup->addSeparator();
    const QString language = parlo_current()->code;
    const int count = std::min<int>(int(app->ExtraPrograms.size()), kMaxExtraPrograms);
    for (int i = 0; i < count; ++i) {
        const TextsByLanguage& titles = app->ExtraPrograms[std::size_t(i)].titles;
        QAction* action = AppCommands().Action(ID_EXTRA_PROGRAM_FIRST + UINT(i));
        action->setText(titles.value(language, titles.value(QStringLiteral("en"))));
        setup->addAction(action);
    }
}

void CMainFrame::SetIcons()
{
    const QIcon icon = AppIcon(DpiScaleX(16), DpiScaleX(32));
    // The default status layout shows it too.
    m_status->SetDefaultIcon(icon);
    if (!icon.isNull())
        setWindowIcon(icon);
}

void CMainFrame::SetTitle()
{
    const CScopeApp* app = CScopeApp::Instance();
    const TextsByLanguage titles = app ? app->TitlesByLanguage : TextsByLanguage();
    if (const std::optional<QString> title = MainWindowTitle(Brand(), titles, parlo_current()->code))
        setWindowTitle(*title);
}

bool CMainFrame::CreateToolBar(UINT resourceId)
{
    if (!LoadToolbarTable(resourceId))
        return false;
    m_wndToolBar = new CMFCToolBarNoClose(this);
    m_wndToolBar->setObjectName(kToolBarName);
    if (!m_wndToolBar->LoadWithTooltips(resourceId, false, MainToolbarTooltips(ShowsTelescopeMenus(m_edition)).data()))
        return false;
    m_wndToolBar->setWindowTitle(Text(u"ids_toolbar"));
    m_wndToolBar->setAllowedAreas(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    m_toolBar = m_wndToolBar;
    m_toolbarBoxes->SetToolBar(m_wndToolBar, resourceId);
    AppCommands().WatchToolBar(m_wndToolBar);
    m_toolbarBoxes->Reset(resourceId);
    FinishMainToolBar();
    return true;
}

void CMainFrame::ShowBarsForFullScreen(bool fullScreen)
{
    if (fullScreen) {
        if (m_wndToolBar && m_wndToolBar->isVisible())
            m_wndToolBar->hide();
        if (menuBar()->isVisible())
            menuBar()->hide();
    } else {
        if (m_wndToolBar)
            m_wndToolBar->show();
        menuBar()->show();
    }
}

CDockablePaneEx* CMainFrame::CreatePane(UINT paneId, const QString& captionKey, int width)
{
    if (paneId == kUndoPaneId) {
        auto* pane = new CUrImplPane(this);
        SetUpDockingPane(pane, paneId, width);
        // The pane shows the history of the view that was activated or loaded last.
        connect(&ViewEvents::Instance(), &ViewEvents::undoHistoryShown, pane, &CUrImplPane::ShowHistory);
        return pane;
    }
    return CreateDockingPane(this, paneId, captionKey, width);
}

CUrImplPane* CMainFrame::UndoPane() const
{
    return qobject_cast<CUrImplPane*>(m_wndUndoPane);
}

CDockablePaneEx* CMainFrame::AddPane(UINT paneId, const QString& captionKey, int width, Qt::DockWidgetArea side,
                                     std::initializer_list<CDockablePaneEx*> group)
{
    CDockablePaneEx* pane = CreatePane(paneId, captionKey, width);
    if (!pane)
        return nullptr;
    for (CDockablePaneEx* first : group) {
        if (first) {
            tabifyDockWidget(first, pane);
            return pane;
        }
    }
    addDockWidget(side, pane);
    return pane;
}

// The measurement panes in the theme's colours; their grid lines black in the dark
// style, their own elsewhere.
void CMainFrame::ApplyMeasurementPaneColors()
{
    if (m_measurementPanes)
        m_measurementPanes->SetColors(GetThemeTextColor(), GetThemeBackColor(), IsDarkStyleActive() ? 0 : COLORREF(-1));
}

void CMainFrame::CreatePanes()
{
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
    // The side docks are narrow and tall: their panes' tabs run down their outer
    // edge, where every caption fits whole, rather than cut along their foot.
    setTabPosition(Qt::LeftDockWidgetArea, QTabWidget::West);
    setTabPosition(Qt::RightDockWidgetArea, QTabWidget::East);
    // The edge bars exist before a saved layout, which places them, is restored.
    m_autoHideBars = new CAutoHideBars(this);
    const int width = DpiScaleX(kPaneWidth);
    const std::optional<QByteArray> savedLayout = AppProfile().GetBinary(kWorkspaceSection, kDockingLayoutEntry);
    const bool firstRun = !savedLayout.has_value();

    m_wndCameraPane = AddPane(kCameraPaneId, QStringLiteral("ids_camera"), width, Qt::LeftDockWidgetArea);
    CreateCameraPane();
    m_wndFoldersPane =
        AddPane(kFoldersPaneId, QStringLiteral("ids_folders"), width, Qt::LeftDockWidgetArea, {m_wndCameraPane});
    if (m_wndFoldersPane) {
        // The settings and the remembered folder are taken now, as start-up always
        // took them; the tree waits until the pane is first shown or asked for.
        auto start = std::make_shared<FoldersPaneStart>(StartFoldersPane());
        start->captureSection = AutoSaveSection(m_edition);
        m_wndFoldersPane->SetContentOnDemand(
            [start](CDockablePaneEx* pane) -> QWidget* { return new CFoldersPane(*start, pane); });
        SetFoldersPaneMaker([pane = QPointer(m_wndFoldersPane)] {
            if (pane)
                pane->Content();
        });
    }
    m_wndUndoPane = AddPane(kUndoPaneId, QStringLiteral("ids_undoredo"), width, Qt::LeftDockWidgetArea,
                            {m_wndFoldersPane, m_wndCameraPane});
    if (Measures(m_edition)) {
        m_measurementPanes = std::make_unique<MeasurementPanes>(this, *m_windowServices.measurement, m_wndUndoPane,
                                                                width, firstRun, ShowColumnHeaderMenu);
        ApplyMeasurementPaneColors();
        m_measureColorsListener = AddStyleChangeListener([this] { ApplyMeasurementPaneColors(); });
        m_wndCountPane = AddPane(kCountPaneId, QStringLiteral("ids_objcount"), width, Qt::BottomDockWidgetArea);
        if (m_wndCountPane) {
            m_wndCountPane->SetContentOnDemand(
                [this](CDockablePaneEx* pane) -> QWidget* { return new CCountResultPane(m_settings.counting, pane); });
            SetCountResultListMaker([pane = QPointer(m_wndCountPane)] {
                if (pane)
                    pane->Content();
            });
        }
    }
    m_wndHistogramPane = AddPane(kHistogramPaneId, QStringLiteral("ids_histogram"), width, Qt::BottomDockWidgetArea);
    if (m_wndHistogramPane) {
        // Shown without a camera, the pane asks the active image window for its counts.
        m_wndHistogramPane->SetContentOnDemand([this](CDockablePaneEx* pane) -> QWidget* {
            return new CHistogramPane(pane, [this] {
                if (CScopeFrame* frame = ActiveScopeFrame())
                    if (frame->View())
                        frame->View()->Panes().UpdateHistogramPane(true);
            });
        });
        // A view that asks for the histogram gets the pane, made now if it waited
        // to be first shown.
        connect(&ViewEvents::Instance(), &ViewEvents::histogramPaneWanted, m_wndHistogramPane,
                [pane = m_wndHistogramPane](CScopeView* view, bool show) {
                    if (auto* histogram = dynamic_cast<CHistogramPane*>(pane->Content()))
                        view->Panes().FillHistogramPane(*histogram, show);
                });
    }

    if (!firstRun) {
        m_savedDockingLayout = savedLayout;
    } else {
        if (CDockablePaneEx* left = m_wndCameraPane ? m_wndCameraPane : m_wndFoldersPane)
            resizeDocks({left}, {width}, Qt::Horizontal);
        for (CDockablePaneEx* pane : {m_wndCountPane, m_wndHistogramPane})
            if (pane)
                pane->SetAutoHide(true);
        if (m_wndCameraPane) {
            m_wndCameraPane->show();
            m_wndCameraPane->raise();
        }
    }
    // Auto-hidden panes become tabs on the window's edge.
    m_autoHideBars->Watch(findChildren<CDockablePaneEx*>());
}

void CMainFrame::CreateCameraPane()
{
    if (!m_wndCameraPane)
        return;
    m_cameraPane = new CCameraPane(m_captureOffers, m_settings.startup, theApp.Devices(), theApp.DecimalSeparator(),
                                   m_wndCameraPane, theApp.CameraPaneGroups,
                                   CameraUartCalls{m_sdks.wrenlox.write_UART, m_sdks.wrenlox.read_UART}, m_liveFrame,
                                   &m_sdks.quorbel);
    connect(m_cameraPane, &CCameraPane::preferencesRequested, this, &CMainFrame::OpenPreferences);
    delete m_wndCameraPane->widget();
    m_wndCameraPane->setWidget(m_cameraPane);
    m_cameraPane->OnCreate();
}

CDockablePaneEx* CMainFrame::Pane(UINT paneId) const
{
    for (CDockablePaneEx* pane : findChildren<CDockablePaneEx*>())
        if (DockingPaneId(pane) == paneId)
            return pane;
    return nullptr;
}

void CMainFrame::RestoreDockingLayout()
{
    const std::optional<QByteArray> layout = std::exchange(m_savedDockingLayout, std::nullopt);
    if (!layout || !restoreState(*layout, kDockingLayoutVersion))
        return;
    const QStringList hidden =
        AppProfile().GetString(kWorkspaceSection, kAutoHiddenEntry).split(u',', Qt::SkipEmptyParts);
    for (CDockablePaneEx* pane : findChildren<CDockablePaneEx*>())
        pane->SetAutoHide(hidden.contains(QString::number(DockingPaneId(pane))));
}

void CMainFrame::SaveDockingLayout()
{
    if (!m_created)
        return;
    QStringList hidden;
    for (const CDockablePaneEx* pane : findChildren<CDockablePaneEx*>())
        if (pane->IsAutoHide() && DockingPaneId(pane) != 0)
            hidden << QString::number(DockingPaneId(pane));
    AppProfile().WriteBinary(kWorkspaceSection, kDockingLayoutEntry, saveState(kDockingLayoutVersion));
    AppProfile().WriteString(kWorkspaceSection, kAutoHiddenEntry, hidden.join(u','));
    if (m_cameraPane)
        m_cameraPane->SaveState();
}

void CMainFrame::InitCaptureLibrary()
{
    const BrandInfo& brand = Brand();
    const VelcorInitRecord record =
        MakeCaptureContractRecord(brand, m_edition == Edition::Astronomy, m_settings.startup.rgbGain, this, DemosaicSwitchOn());
    // The library's callbacks act on this window's live frame.
    ConnectCaptureCallbacks(m_liveFrame);
    // The library keeps what it needs; its answer changes nothing here.
    velcor_init(&record);
    if (m_sdks.quorbel.PriFlag)
        m_sdks.quorbel.PriFlag(brand.rtpOverRtsp ? 1 : 0, 1);
}

void CMainFrame::RegisterHotKeys()
{
    m_hotKeys = GlobalHotKeys::Create(this);
    connect(m_hotKeys.get(), &GlobalHotKeys::activated, this,
            [this](int id) { PostMessage(this, WM_HOTKEY, WPARAM(id)); });
    const Qt::KeyboardModifiers modifiers = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    // A key another program holds is left out; the other one still works.
    if (m_atomCaptureHotKey && !m_hotKeys->Register(m_atomCaptureHotKey, modifiers | Qt::Key_F8))
        m_atomCaptureHotKey = 0;
    if (m_atomActivateHotKey && !m_hotKeys->Register(m_atomActivateHotKey, modifiers | Qt::Key_F6))
        m_atomActivateHotKey = 0;
}

void CMainFrame::ShowHandledCommands()
{
    if (m_wndMenuBar)
        ::ShowHandledCommands(m_wndMenuBar);
    if (m_wndToolBar)
        ::ShowHandledCommands(m_wndToolBar);
}

void CMainFrame::TranslateMdiTabButtons()
{
    const QString left = Text(u"ids_scrleft");
    const QString right = Text(u"ids_scrright");
    const QString close = Text(u"ids_close");
    for (QTabBar* tabs : m_tabGroups->findChildren<QTabBar*>()) {
        if (!tabs->property("norvaneTabTips").toBool()) {
            tabs->setProperty("norvaneTabTips", true);
            connect(tabs, &QTabBar::tabMoved, this, &CMainFrame::TranslateMdiTabButtons, Qt::QueuedConnection);
        }
        for (QToolButton* button : tabs->findChildren<QToolButton*>()) {
            if (button->objectName() == QLatin1String("ScrollLeftButton"))
                button->setToolTip(left);
            else if (button->objectName() == QLatin1String("ScrollRightButton"))
                button->setToolTip(right);
        }
        for (int i = 0; i < tabs->count(); ++i)
            for (const QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
                if (QWidget* button = tabs->tabButton(i, side))
                    button->setToolTip(close);
    }
}

// ---------------------------------------------------------------------------
// Placement

bool CMainFrame::RestoreWindowPlacement()
{
    const std::optional<QByteArray> placement = AppProfile().GetBinary(kWorkspaceSection, kPlacementEntry);
    return placement && restoreGeometry(*placement);
}

void CMainFrame::SaveWindowPlacement()
{
    AppProfile().WriteBinary(kWorkspaceSection, kPlacementEntry, saveGeometry());
}

// ---------------------------------------------------------------------------
// Closing

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The groups are taken before their windows close.
    m_closingTabGroups = TabGroupsRecord();
    if (!OnClose()) {
        event->ignore();
        return;
    }
    SaveWindowPlacement();
    SaveDockingLayout();
    SaveTabGroups();
    SaveToolBarState();
    QMainWindow::closeEvent(event);
}

bool CMainFrame::OnClose()
{
    QString question;
    if (LiveFrameRunsTimedCapture(LiveFrame().Get()))
        question = QStringLiteral("ids_exacp");
    else if (WorkerQueuesHoldJobs())
        question = QStringLiteral("ids_exdeq");
    if (!question.isEmpty() &&
        AfxMessageBox(parlo_string(question), MB_YESNO | MB_ICONQUESTION) == IDNO)
        return false;

    // A window that refused to close holds an image the user chose to keep, or one
    // that is busy: the program goes on running with it.
    if (!CloseChildWindows(nullptr))
        return false;

    ColorComposites& composites = theApp.Composites();
    for (CDialogColorComposite* composite : {&composites.Files(), &composites.Live()})
        if (QWidget* window = composite->Window())
            window->close();
    return true;
}

bool CMainFrame::CloseChildWindows(QWidget* keep)
{
    // Windows already dealt with: closed (deleted later, hidden until then) or kept
    // open by their own check, which failed or was cancelled.
    QSet<QMdiSubWindow*> done;
    const auto listed = [&] {
        QList<QMdiSubWindow*> windows;
        for (QMdiSubWindow* child : m_tabGroups->SubWindowList()) {
            if (done.contains(child) || (keep && (child == keep || child->widget() == keep)))
                continue;
            windows << child;
        }
        return windows;
    };
    const auto viewOf = [](QMdiSubWindow* child) -> CScopeView* {
        auto* frame = qobject_cast<CScopeFrame*>(child->widget());
        return frame ? frame->View() : nullptr;
    };
    // A window of the group closes with the group's answer for its own check.
    const auto closeWindow = [&](QMdiSubWindow* child, std::int32_t answer = save_prompt::None) {
        done.insert(child);
        if (CScopeView* view = viewOf(child))
            CloseViewWithAnswer(view, answer);
        else
            child->close();
    };

    for (;;) {
        QList<QMdiSubWindow*> remaining;
        std::vector<CScopeView*> prompt;
        for (QMdiSubWindow* child : listed()) {
            CScopeView* view = viewOf(child);
            if (ViewNeedsSaving(view)) {
                remaining << child;
                prompt.push_back(view);
            } else {
                closeWindow(child);
            }
        }
        std::int32_t answer = save_prompt::None;
        const bool go = PromptSaveModified(prompt, this, answer);
        if (go && !remaining.isEmpty() && (answer == save_prompt::Yes || answer == save_prompt::No)) {
            closeWindow(remaining.front(), answer);
            continue;
        }
        if (go && answer != save_prompt::Cancel) {
            for (QMdiSubWindow* child : remaining)
                closeWindow(child, answer);
        } else if (!go && answer == save_prompt::BatchSave) {
            for (QMdiSubWindow* child : remaining) {
                CScopeView* view = viewOf(child);
                if (!view || !ViewNeedsSaving(view))
                    closeWindow(child);
            }
        }
        break;
    }

    for (QMdiSubWindow* child : m_tabGroups->SubWindowList())
        if (!(keep && (child == keep || child->widget() == keep)) && !child->isHidden())
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Messages

void CMainFrame::changeEvent(QEvent* event)
{
    // When another program takes the activation, what the mouse was doing in any
    // view is cancelled. The program's own dialogs and panes taking it cancel
    // nothing: views keep their modeless dialogs and drawings then.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !QApplication::activeWindow())
        OnCancelMode();
    QMainWindow::changeEvent(event);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && PreTranslateMessage(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

namespace {
// The live window's driver dialogs, which the camera pane posts to the main window.
bool IsDriverDialogCommand(UINT id)
{
    return id == ID_SETUP_VIDEO_PROPERTIES || id == ID_SETUP_VIDEO_FORMAT;
}
} // namespace

bool CMainFrame::PreTranslateMessage(QEvent* event)
{
    if (static_cast<const QKeyEvent*>(event)->key() != Qt::Key_Escape || !IsAnyViewFullScreen())
        return false;
    CScopeFrame* live = LiveFrame().Get();
    if (!live)
        return false;
    PostMessage(live, WM_COMMAND, ID_VIEW_FULLSCREEN);
    return true;
}

void CMainFrame::OnHotKey(int id)
{
    CScopeFrame* live = LiveFrame().Get();
    if (id == 0 || !live)
        return;
    if (id == m_atomActivateHotKey) {
        if (auto* child = qobject_cast<QMdiSubWindow*>(live->parentWidget()))
            m_tabGroups->Activate(child);
    } else if (id == m_atomCaptureHotKey) {
        live->Snap();
    }
}

LRESULT CMainFrame::OnMessage(Message& m)
{
    // The collaborators go first as the frame is destroyed.
    if ((m_liveSources && m_liveSources->OnMessage(m)) || OnCaptureMessage(m))
        return 0;
    if (LRESULT result = 0; m_jobResults && m_jobResults->OnMessage(m, result))
        return result;
    switch (m.id) {
    case WM_COPYDATA:
        return OnCopyData(m);
    case WM_HOTKEY:
        OnHotKey(int(m.wParam));
        return 0;
    case wm::WorkerError: {
        QString path;
        m.TakeValue(path);
        return OnWorkerError(int(LPARAM(m.wParam)), path);
    }
    case wm::OpenPath: {
        QString path;
        if (m.TakeValue(path))
            theApp.OpenImageFile(path);
        return 0;
    }
    case wm::DbConnect:
        if (CScopeApp* app = CScopeApp::Instance())
            OnDbAutoConnect(app->Database());
        return 0;
    case WM_COMMAND:
        // A double click on a status-bar pane comes as the pane's id.
        if (const UINT command = PaneDoubleClickCommand(LOWORD(m.wParam)); command != 0)
            PostMessage(this, WM_COMMAND, command);
        else if ((IsDriverDialogCommand(LOWORD(m.wParam)) || LOWORD(m.wParam) == kCapturePaneCommand) && LiveFrame().Get())
            // The camera pane's format buttons, and the capture pane's folder command.
            PostMessage(LiveFrame().Get(), WM_COMMAND, LOWORD(m.wParam));
        else if (!RunCommand(LOWORD(m.wParam)))
            // Not the main window's own: the active window's, as a menu's command
            // would be (the image panes' double clicks open the view's dialogs).
            AppCommands().Execute(LOWORD(m.wParam));
        return 0;
    case wm::StatusLayoutImage:
    case wm::StatusLayoutLive:
    case wm::StatusLayoutBrowse:
    case wm::StatusLayoutThumbnails:
    case wm::StatusLayoutLiveStitch:
    case wm::StatusLayoutLiveEdf:
    case wm::StatusLayoutCompare:
    case wm::StatusLayoutDatabase:
    case wm::ChildFrameDestroyed:
        OnStatusLayoutMessage(m.id, m.wParam);
        return 0;
    case wm::StatusPaneRightClick:
        OnStatusPaneRightClick(UINT(m.wParam), m.lParam);
        return 0;
    case wm::UnitOrScaleChanged:
        m_toolbarBoxes->FillUnitCombo(m.wParam == 17);
        return 0;
    case wm::MagnificationChanged:
        m_toolbarBoxes->FillMagnificationCombo(m.wParam != 0);
        m_toolbarBoxes->SyncUnitToMagnification();
        if (CScopeFrame* live = LiveFrame().Get())
            PostMessage(live, wm::MagnificationChanged, m.wParam, m.lParam);
        return 0;
    case wm::OpenDibInNewWindow:
        OnOpenDibInNewWindow(m);
        return 0;
    case wm::UpdateCommandStates:
        // Every menu item, button and pane takes its state now.
        AppCommands().UpdateAll();
        UpdateStatusPanes();
        return 0;
    case wm::CloseAllChildrenBut:
        CloseChildWindows(reinterpret_cast<QWidget*>(m.wParam));
        return 0;
    case wm::RunUpdate:
        // Starts a confirmed installer, as the about box's button does.
        if (CScopeApp* app = CScopeApp::Instance(); app && app->Updates())
            app->Updates()->Execute();
        return 0;
    case wm::SerFramePosition:
        OnSerFramePosition(int(m.wParam), int(m.lParam));
        return 0;
    case wm::RebuildCameraGroups:
        if (m_cameraPane) {
            m_cameraPane->RebuildGroups();
            m_cameraPane->UpdateOverlayVisibility();
        }
        return 0;
    default:
        return 0;
    }
}

CScopeFrame* CMainFrame::ActiveScopeFrame() const
{
    const QMdiSubWindow* child = m_tabGroups->ActiveSubWindow();
    return child ? qobject_cast<CScopeFrame*>(child->widget()) : nullptr;
}

QWidget* CMainFrame::CreateChildFrame(const ChildFrameFactory& create, UINT iconId, bool layout)
{
    // A new window ends what the drawing tools are doing in the others.
    m_windowServices.tools->CancelAction();
    m_creatingChild = true;
    QWidget* frame = create ? create() : nullptr;
    if (frame) {
        QMdiSubWindow* child = m_tabGroups->AddSubWindow(frame);
        child->setAttribute(Qt::WA_DeleteOnClose);
        const QImage icon = LoadSvgResourceBitmap(iconId, DpiScaleX(kChildIconSize), DpiScaleY(kChildIconSize));
        if (!icon.isNull())
            child->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
        child->show();
        m_tabGroups->Activate(child);
        TranslateMdiTabButtons();
        if (InstalledVisualManager().IsOffice2007() && InstalledVisualManager().IsDarkStyle())
            ApplyMdiTabButtonImages();
        ApplyMdiTabAutoColors();
        // The new window's commands are handled now: its menu items and buttons show.
        ShowHandledCommands();
    }
    m_creatingChild = false;

    if (layout && frame) {
        if (const UINT message = StatusLayoutMessage(frame))
            PostMessage(this, message, 1, 0);
    }
    return frame;
}

LRESULT CMainFrame::OnCopyData(const Message& m)
{
    const CopyData* record = m.Value<CopyData>();
    if (!record || record->dwData != COPYDATA_OPEN || record->data.isEmpty())
        return 0;
    const QString path = PathOf(record->data);
    // The second copy could not know its edition when it chose what to hand over.
    if (IsOpenableFromCommandLine(path, UsesTelescopeFiles(m_edition)))
        theApp.OpenImageFile(path);
    return 1;
}

// Drops: the effect the target gives decides whether the drop is taken. Files are
// taken as a copy whatever the target says: a source told that its files moved may
// delete them.
namespace {

template <class Event>
void AnswerDrag(Event* event, int effect)
{
    if (effect == DROPEFFECT_NONE) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    AnswerDrag(event, m_dropTarget.OnDragEnter(event->mimeData()));
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event)
{
    AnswerDrag(event, m_dropTarget.OnDragOver(event->mimeData()));
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    if (m_dropTarget.OnDragOver(event->mimeData()) == DROPEFFECT_NONE) {
        event->ignore();
        return;
    }
    if (m_dropTarget.OnDropEx(event->mimeData()))
        event->setDropAction(Qt::CopyAction);
    else
        event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

LRESULT CMainFrame::OnWorkerError(int code, const QString& path)
{
    // Menus and toolbars show at once that the work has ended.
    AppCommands().UpdateAll();
    if (code >= 0)
        return 0;
    switch (code) {
    case -3:
        ShowOutOfMemoryBox();
        break;
    case -4:
        AfxMessageBox(parlo_string(QStringLiteral("ids_actioncanceld")), MB_OK | MB_ICONEXCLAMATION);
        break;
    case -8:
        AfxMessageBox(parlo_string(QStringLiteral("ids_erropenfile")) + QStringLiteral(": ") + path,
                      MB_OK | MB_ICONINFORMATION);
        break;
    case -9:
        AfxMessageBox(FillTextFields(parlo_string(QStringLiteral("ids_imagesizenotsame")), {path}), MB_OK);
        break;
    case -10:
        AfxMessageBox(parlo_string(QStringLiteral("ids_watermarkdlg24bit")), MB_OK | MB_ICONINFORMATION);
        break;
    case -11:
        AfxMessageBox(FillTextFields(parlo_string(QStringLiteral("ids_maxedf")), {QStringLiteral("512")}), MB_OK);
        break;
    default:
        AfxMessageBox(parlo_string(QStringLiteral("ids_errgeneric")), MB_OK | MB_ICONEXCLAMATION);
        break;
    }
    return 0;
}


/*
 * Builds and runs the window around one view: two rulers, and for playback a seek slider and a
 * toolbar. The constructor fills missing services with the window's own, creates the parts and
 * then binds commands. Messages arrive in OnMessage, which passes origin, cursor and zoom on to
 * the rulers and offers commands to the view before the frame. Activation comes from the enclosing
 * MDI child's window state and drives the status bar and panes. Closing goes through closeEvent,
 * which may refuse, and destruction deletes the view while the rest of the frame still exists.
 */
#include "view/ScopeFrame.h"

#include "core/LiveGeometry.h"
#include "libs/camsdk/CameraDevice.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "res/CommandIds.h"
#include "ui/MenuResource.h"
#include "ui/Texts.h"
#include "ui/ToolBarEx.h"
#include "view/CameraRoi.h"
#include "view/FrameLayout.h"
#include "view/LiveCompositions.h"
#include "view/LiveNotifier.h"
#include "view/LiveViewPart.h"
#include "view/LiveWindowServices.h"
#include "view/RulerSteps.h"
#include "view/ScopeRuler.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UntitledNumbers.h"
#include "view/ViewCommandSet.h"
#include "view/ViewCounting.h"
#include "view/ViewDialogs.h"
#include "view/ViewPanes.h"
#include "view/ViewSaveCommands.h"
#include "view/ViewMetrics.h"
#include "view/ViewSerCommands.h"
#include "view/ViewTools.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QMdiSubWindow>
#include <QSlider>
#include <QToolButton>

#include <utility>

namespace {

// The playback buttons in toolbar order, with their icons (res/icons). The
// resume button is a spare: it is removed after loading, and only its width is
// kept; its image shows on the pause button while the video is paused.
struct PlaybackButton
{
    UINT command;
    const char* icon;
};
constexpr PlaybackButton kPlaybackButtons[] = {
    {ID_PLAYBACK_SLOWER, "slower"}, {ID_PLAYBACK_FASTER, "faster"}, {ID_PLAYBACK_NORMAL, "normalspeed"},
    {0, nullptr},                   {ID_VIDEO_PAUSE, "pause"},      {ID_PLAYBACK_STEP, "step"},
    {ID_VIDEO_RESUME, "resume"}};

// The resource is registered once for the program; later playback windows find it and return at
// once.
void RegisterPlaybackToolBarOnce()
{
    if (FindToolbarResource(kPlaybackToolBarResource))
        return;
    ToolbarResource resource;
    for (const PlaybackButton& b : kPlaybackButtons) {
        resource.commands.push_back(b.command);
        // Command 0 has neither an action nor an icon, but still takes its place in the resource.
        // An action that already has an icon keeps it.
        if (b.command != 0 && AppCommands().Action(b.command)->icon().isNull())
            AppCommands().Action(b.command)->setIcon(ToolbarIcon(QString::fromLatin1(b.icon)));
    }
    RegisterToolbarResource(kPlaybackToolBarResource, std::move(resource));
}

// The playback buttons' tooltips.
const ToolTipEntry kPlaybackTooltips[] = {
    {ID_PLAYBACK_SLOWER, u"ids_playbackslower"}, {ID_PLAYBACK_FASTER, u"ids_playbackfaster"},
    {ID_PLAYBACK_NORMAL, u"ids_playbacknormal"}, {ID_VIDEO_PAUSE, u"ids_playbackpause"},
    {ID_PLAYBACK_STEP, u"ids_playbackstep"},     {ID_VIDEO_RESUME, u"ids_playbackresume"},
    {0, nullptr}};

// Gives -1 when the command has no action or the toolbar holds no button for it.
int ButtonWidth(QToolBar* bar, UINT id)
{
    QAction* action = AppCommands().FindAction(id);
    QWidget* button = action ? bar->widgetForAction(action) : nullptr;
    return button ? button->sizeHint().width() : -1;
}

CScopeView* MakeScopeView(CScopeFrame* frame, ViewKind kind, QWidget* parent)
{
    return new CScopeView(frame, kind, parent);
}

} // namespace

struct CScopeFrame::OwnServices
{
    ToolChoice tools;
    UntitledNumbers untitled;
    std::vector<ManualCountMarkType> manualCountTypes;
    // Heard by nobody: the notices of a window without a live part above it.
    LiveNotifier notices;
    MeasurementContext measurement;
};

std::uint32_t FrameDragHandle(const CScopeFrame* frame)
{
    // Frames are at least 16-byte aligned; the remaining bits tell the one live
    // frame from any other value a record could hold.
    return std::uint32_t(reinterpret_cast<std::uintptr_t>(frame) >> 4);
}

int CScopeFrame::RulerThickness() { return CurrentViewMetrics().rulerSize; }
int CScopeFrame::SliderHeight() { return CurrentViewMetrics().frameLayout; }

CScopeFrame::CScopeFrame(ViewKind kind, ProgramSettings& settings, const WindowOffers& offers,
                         const WindowServices& services, ViewFactory makeView, FrameFeatures parts)
    : m_kind(kind)
    , m_offers(offers)
    , m_own(std::make_unique<OwnServices>())
    , m_services(services)
    , m_settings(settings)
    , m_cameraLink(std::make_unique<LiveCameraLink>())
{
    // The service pointers are completed before CreateParts, because the view is handed this frame
    // while it is being built and may ask for them. After this block they are not null, which lets
    // Notices() follow m_services.live without a test.
    if (!m_services.tools)
        m_services.tools = &m_own->tools;
    if (!m_services.untitled)
        m_services.untitled = &m_own->untitled;
    if (!m_services.manualCountTypes)
        m_services.manualCountTypes = &m_own->manualCountTypes;
    if (!m_services.live)
        m_services.live = std::make_shared<const LiveWindowServices>();
    if (!m_services.measurement)
        m_services.measurement = &m_own->measurement;
    CreateParts(makeView ? makeView : &MakeScopeView, parts);
    OnCommand(ID_FILE_CLOSE, [this] { CloseWindow(); });
    // Process > EDF... of the image and video windows; a stitching window has none.
    if (parts.edfCommand) {
        OnCommand(ID_PROCESS_EDF, [this] {
            if (LiveCompositions().startEdf)
                LiveCompositions().startEdf(MainWindow());
        });
        // The entry is greyed while the composition table has no edfEnabled function, and
        // otherwise follows its answer.
        OnUpdateCommand(ID_PROCESS_EDF, [](CommandUi& ui) {
            ui.Enable(LiveCompositions().edfEnabled && LiveCompositions().edfEnabled());
        });
    } else {
        OnUpdateCommand(ID_PROCESS_EDF, [](CommandUi& ui) { ui.Enable(false); });
    }
    OnUpdateCommand(ID_INDICATOR_UNIT, [this](CommandUi& ui) { ui.SetText(UnitCaption()); });
}

// Callers get a notifier in either case: the live part's own, or a private one whose notices reach
// nobody.
LiveNotifier& CScopeFrame::Notices() const
{
    LiveNotifier* notices = m_services.live->notices;
    return notices ? *notices : m_own->notices;
}

// Slot 0 of the unit table is the pixel. An index outside 1 to kLengthUnitSlots - 1 falls back to
// its name with a factor of 0, so the table is not read out of bounds.
QString CScopeFrame::UnitCaption() const
{
    const int unit = CurrentLengthUnit;
    const bool chosen = unit > 0 && unit < kLengthUnitSlots;
    const QString pixel = LengthUnitTable[0].name;
    const QString name = chosen ? LengthUnitTable[std::size_t(unit)].name : pixel;
    const double factor = chosen ? LengthUnitTable[std::size_t(unit)].factor : 0.0;
    const int dpi = ScreenDpiY() > 0 ? ScreenDpiY() : 96;
    return UnitCaptionOf(name, pixel, factor, chosen, dpi);
}

// Takes zoom and resolution from the horizontal ruler, so the caption follows what that ruler was
// last given.
QString CScopeFrame::UnitCaptionOf(const QString& unit, const QString& pixel, double factor, bool chosen,
                                   int dpi) const
{
    return ImageUnitCaption(unit, pixel, m_horizontalRuler->ZoomNumerator(), m_horizontalRuler->ZoomDenominator(),
                              m_horizontalRuler->Resolution(), factor, chosen, dpi);
}

LiveCameraLink& CScopeFrame::CameraLink()
{
    return *m_cameraLink;
}

CScopeFrame::~CScopeFrame()
{
    // The view goes first: it still reaches its frame while it unregisters.
    DeleteView();
    if (QWidget* main = MainWindow())
        PostMessage(main, wm::ChildFrameDestroyed);
}

void CScopeFrame::DeleteView()
{
    // The member is cleared before the view's destructor runs, so that a call back into the frame,
    // such as OnMdiActivate, finds null and not a half-destroyed view. A second call deletes null
    // and does nothing.
    delete std::exchange(m_view, nullptr);
}

// The view comes first because both rulers are constructed with it. Slider and toolbar stay null
// unless the features ask for them, and the code that uses them later tests for that.
void CScopeFrame::CreateParts(ViewFactory makeView, FrameFeatures parts)
{
    m_view = makeView(this, m_kind, this);
    m_view->setObjectName(QString::number(kViewId));
    m_horizontalRuler = new CScopeRuler(CScopeRuler::Horizontal, m_kind, this, m_view);
    m_horizontalRuler->setParent(this);
    m_horizontalRuler->setObjectName(QString::number(kHorizontalRulerId));
    m_verticalRuler = new CScopeRuler(CScopeRuler::Vertical, m_kind, this, m_view);
    m_verticalRuler->setParent(this);
    m_verticalRuler->setObjectName(QString::number(kVerticalRulerId));

    if (parts.playbackToolBar) {
        m_seekBackdrop = new QLabel(this);
        m_seekBackdrop->setObjectName(QString::number(kSeekBackdropId));
        m_seekBackdrop->setAutoFillBackground(true);
        CreatePlaybackToolBar();
    }
    if (parts.seekSlider) {
        m_seekSlider = new QSlider(Qt::Horizontal, this);
        m_seekSlider->setObjectName(QString::number(kSeekSliderId));
        m_seekSlider->setTickPosition(QSlider::TicksBothSides);
        m_seekSlider->setRange(0, 100);
        m_seekSlider->setPageStep(10);
        // Hidden until ShowSeekSlider supplies the real range; 0 to 100 is a placeholder.
        m_seekSlider->hide();
    }
    // Set once the parts exist and before the first update of the view: until then RecalcLayout
    // returns at once and origin and cursor messages are dropped.
    m_created = true;
    m_view->OnInitialUpdate();
    RecalcLayout();
}

void CScopeFrame::CreatePlaybackToolBar()
{
    RegisterPlaybackToolBarOnce();
    m_playbackToolBar = new CMFCToolBarEx(this);
    m_playbackToolBar->setObjectName(QString::number(kPlaybackToolBarId));
    m_playbackToolBar->setMovable(false);
    m_playbackToolBar->setFloatable(false);
    m_playbackToolBar->LoadWithTooltips(kPlaybackToolBarResource, true, kPlaybackTooltips);
    // Its buttons are this window's, whichever window is active.
    AppCommands().WatchToolBar(m_playbackToolBar, [this] {
        return std::vector<CommandTarget*>{m_view, this};
    });
    // Both widths are measured while the spare button is still in the toolbar; after its removal
    // ButtonWidth would find no widget and return -1.
    m_pauseButtonWidth = ButtonWidth(m_playbackToolBar, ID_VIDEO_PAUSE);
    m_spareButtonWidth = ButtonWidth(m_playbackToolBar, ID_VIDEO_RESUME);
    if (QAction* spare = AppCommands().FindAction(ID_VIDEO_RESUME))
        m_playbackToolBar->removeAction(spare);
}

void CScopeFrame::RecalcLayout()
{
    // A resize can arrive before the parts exist, and the code below uses the view and rulers
    // without testing them.
    if (!m_created)
        return;
    FrameParts parts;
    parts.slider = m_seekSlider != nullptr;
    parts.toolBar = m_playbackToolBar != nullptr;
    parts.backdrop = m_seekBackdrop != nullptr;
    if (m_playbackToolBar)
        parts.toolBarSize = m_playbackToolBar->sizeHint();
    const FrameLayout l = ComputeFrameLayout(size(), RulerThickness(), SliderHeight(), parts);

    m_horizontalRuler->setGeometry(l.horizontalRuler);
    m_verticalRuler->setGeometry(l.verticalRuler);
    m_view->setGeometry(l.view);
    // A seek row too low to show keeps its parts out of sight rather than over
    // the view.
    if (m_seekSlider)
        m_seekSlider->setGeometry(l.slider);
    if (m_seekBackdrop)
        m_seekBackdrop->setGeometry(l.backdrop);
    if (m_playbackToolBar)
        m_playbackToolBar->setGeometry(l.toolBar);
}

// Positions run from 1 to count, so the last one equals the count. Windows without a slider ignore
// the call.
void CScopeFrame::ShowSeekSlider(int count)
{
    if (!m_seekSlider)
        return;
    m_seekSlider->setRange(1, count);
    m_seekSlider->show();
    RecalcLayout();
}

void CScopeFrame::SetRulerResolution(double resolution)
{
    m_horizontalRuler->SetResolution(resolution);
    m_verticalRuler->SetResolution(resolution);
}

bool CScopeFrame::IsSdkCamera() const { return m_sourceKind == 1; }
bool CScopeFrame::IsLibrarySourceSubKind1() const { return m_sourceKind == 3 && m_sourceSubKind == 1; }
bool CScopeFrame::SupportsExposureRoi() const { return m_sourceKind == 3 && m_sourceSubKind == 3; }

bool CScopeFrame::SupportsSensorRoi() const
{
    return (m_sourceKind == 3 && m_sourceSubKind == 3) || m_bridgeVersion != 0;
}

// Sub-kind 1 qualifies here but not in SupportsSensorRoi; a non-zero bridge version is enough for
// both, whatever the source kind.
bool CScopeFrame::SupportsWhiteBalanceRoi() const
{
    return (m_sourceKind == 3 && (m_sourceSubKind == 1 || m_sourceSubKind == 3)) || m_bridgeVersion != 0;
}

// A locked document refuses before the save prompt, so the user is not asked about changes in a
// window that cannot close yet.
bool CScopeFrame::QueryClose()
{
    if (m_view->Document()->Locked()) {
        AfxMessageBox(Text(u"ids_filelock"), MB_OK | MB_ICONSTOP);
        return false;
    }
    return m_view->Commands().Save().PromptSaveChanges();
}

void CScopeFrame::CloseWithoutCheck()
{
    // The flag must be set before closing, since closeEvent reads it and then skips AgreeToClose.
    m_closeWithoutCheck = true;
    CloseWindow();
}

void CScopeFrame::CloseWindow()
{
    // The MDI child asks its content (this frame) before it closes.
    if (m_subWindow)
        m_subWindow->close();
    else
        close();
}

LRESULT CScopeFrame::OnMessage(Message& m)
{
    switch (m.id) {
    case wm::RulerOrigin:
    case wm::RulerCursor:
        // The view can send these while it is being built, before there are rulers to receive
        // them.
        if (m_created) {
            SendMessage(m_horizontalRuler, m.id, m.wParam, m.lParam);
            SendMessage(m_verticalRuler, m.id, m.wParam, m.lParam);
        }
        return 0;
    case wm::ZoomChanged:
        m_horizontalRuler->SetZoom(int(m.wParam), int(m.lParam));
        m_verticalRuler->SetZoom(int(m.wParam), int(m.lParam));
        // The zoom box belongs to the active window; a window zoomed behind it (a
        // capture opened in the background) leaves it alone.
        if (m_active)
            m_view->Panes().ShowZoom();
        return 0;
    case wm::RepaintRulersAndView:
        m_horizontalRuler->update();
        m_verticalRuler->update();
        m_view->viewport()->update();
        return 0;
    case wm::UnitOrScaleChanged:
        // The rulers show the new unit; the count labels and list follow it.
        if (m_created) {
            m_horizontalRuler->update();
            m_verticalRuler->update();
        }
        m_view->viewport()->update();
        m_view->Counting().OnUnitChange(int(m.wParam));
        return 0;
    case wm::CloseWithoutCheck:
        CloseWithoutCheck();
        return 0;
    case wm::TimedCaptureNotice:
        emit timedCaptureNotice(int(m.wParam));
        return 0;
    case WM_CLOSE:
        CloseWindow();
        return 0;
    case WM_COMMAND:
        // Commands reach the view first.
        if (!m_view->RunCommand(LOWORD(m.wParam)))
            RunCommand(LOWORD(m.wParam));
        return 0;
    default:
        return 0;
    }
}

// A change of parent is the moment the frame enters or leaves an MDI child. On show, MainWindow()
// is called for its side effect: it remembers the main window while the child sits in its area.
bool CScopeFrame::event(QEvent* e)
{
    if (e->type() == QEvent::ParentChange)
        WatchSubWindow();
    else if (e->type() == QEvent::Show)
        MainWindow();
    return MessageReceiver<QWidget>::event(e);
}

void CScopeFrame::WatchSubWindow()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (sub == m_subWindow)
        return;
    // The old child is disconnected first, so that its later state changes no longer activate or
    // deactivate this frame.
    if (m_subWindow)
        disconnect(m_subWindow, nullptr, this, nullptr);
    m_subWindow = sub;
    if (!sub)
        return;
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
        // The signal also reports minimizing and maximizing, so the active flag is compared with
        // the last known one and only a real change is passed on.
        const bool active = now.testFlag(Qt::WindowActive);
        if (active != m_active)
            OnMdiActivate(active);
    });
}

QWidget* CScopeFrame::MainWindow()
{
    // Remembered while the MDI child is in its area, so that the frame still finds
    // the main window while it is being destroyed.
    if (m_subWindow && m_subWindow->window() != m_subWindow)
        m_mainWindow = m_subWindow->window();
    return m_mainWindow;
}

// The active state is stored first, because the ZoomChanged handler reads it to decide whether the
// zoom box follows this window. It is stored even when the view is already gone; the pane and
// status bar work is then skipped. On activation the view's panes are told before the main window
// changes its status bar, and OnActivated runs after that.
void CScopeFrame::OnMdiActivate(bool active)
{
    m_active = active;
    if (!m_view)
        return;
    if (active)
        m_view->Panes().OnActivateView(true, m_view, nullptr);
    // The main frame lays out its status bar for the kind of the active window.
    if (QWidget* main = MainWindow())
        SendMessage(main, StatusLayoutMessage(), active ? 1 : 0);
    if (active)
        OnActivated();
    m_view->Panes().UpdateHistogramPane(active);
}

UINT CScopeFrame::StatusLayoutMessage() const { return wm::StatusLayoutImage; }

bool CScopeFrame::AgreeToClose() { return QueryClose(); }

void CScopeFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecalcLayout();
}

// An ignored event keeps the window open. The question comes before the capture is stopped, so a
// refused close leaves a running timed capture untouched.
void CScopeFrame::closeEvent(QCloseEvent* event)
{
    if (!m_closeWithoutCheck && !AgreeToClose()) {
        event->ignore();
        return;
    }
    // A timed capture ends before its window goes, so that its video file is
    // closed whole.
    if (m_timedCaptureRunning)
        emit timedCaptureStopRequested();
    event->accept();
}


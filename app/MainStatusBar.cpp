/*
 * Swaps the panes of the main window's status bar between layouts and fills them with text, icons
 * and progress. Create makes the bar with the default layout, and from then on a timer has
 * UpdatePanes poll the command handlers. Texts set directly by pane id go into a map that outlasts
 * a change of layout, so ApplyLayout can put them into the new panes, while ApplyDefaultLayout
 * empties it. Until Create has run there is no bar, and the methods then only record what they
 * can.
 */
#include "app/MainStatusBar.h"

#include "core/BrandInfo.h"
#include "core/LiveFrameSlot.h"
#include "app/StatusLayouts.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/velcor/velcor.h"
#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/ProfileStore.h"
#include "ui/StatusBarMoreClick.h"
#include "ui/SvgResource.h"
#include "view/VideoFrame.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <vector>

namespace {

const QString kStatusBarName = QStringLiteral("59393");
constexpr int kDefaultPaneWidth = 200;
constexpr int kStatusIdleInterval = 200;
// Indexed by stitch state; state 0 shows no icon and so has no resource. The ids are not in order:
// state 2 takes 178 and state 3 takes 177.
constexpr UINT kStitchIconResources[4] = {0, 176, 178, 177};

QIcon PaneIcon(UINT resource)
{
    const int size = DpiScaleX(16);
    const QImage image = LoadSvgResourceBitmap(resource, size, size);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// The live window's camera reads its temperature: a camera of the camera SDK whose
// model says so, or that answers when asked.
bool LiveCameraReportsTemperature(const CScopeFrame* frame)
{
    // The kind is checked before the casts below, since they hold only for a camera of the SDK.
    // The model may be null, and then the device itself is asked.
    const auto* live = qobject_cast<const CVideoFrame*>(frame);
    if (!live || live->SourceKind() != VELCOR_KIND_CAMERA_SDK || !live->GetCaptureInterface())
        return false;
    const auto* model = static_cast<const camsdk::CameraModel*>(live->Model());
    if (model && (model->flags & camsdk::kModelFlagGetTemperature))
        return true;
    // Only the return code counts, 0 meaning that the camera answered; the value read is dropped.
    short temperature = 0;
    return static_cast<camsdk::ICameraDevice*>(live->GetCaptureInterface())->GetTemperature(&temperature) == 0;
}

} // namespace

MainStatusBar::MainStatusBar(QMainWindow& frame, const LiveFrameSlot& liveFrame, bool telescopeLayouts,
                             FrameUpdate frameUpdate)
    : m_frame(frame), m_liveFrame(liveFrame), m_telescopeLayouts(telescopeLayouts), m_frameUpdate(std::move(frameUpdate))
{
}

MainStatusBar::~MainStatusBar() = default;

void MainStatusBar::Create()
{
    m_bar = new CMFCStatusBarMoreClick(&m_frame);
    m_bar->setObjectName(kStatusBarName);
    m_bar->SetOwner(&m_frame);
    m_frame.setStatusBar(m_bar);
    ApplyDefaultLayout();
    m_idleTimer.setInterval(kStatusIdleInterval);
    connect(&m_idleTimer, &QTimer::timeout, this, &MainStatusBar::UpdatePanes);
    m_idleTimer.start();
}

void MainStatusBar::SetMeasures(int maximizedWidth, const QFont& font)
{
    // These take effect at the next ApplyLayout, as panes already laid out are not touched here.
    // The flag is needed because an unset QFont looks like any other font.
    m_maximizedWidth = maximizedWidth;
    m_font = font;
    m_fontSet = true;
}

void MainStatusBar::UpdatePanes()
{
    if (!m_bar)
        return;
    // Commands come first: a handed-in text reaches a pane only when RunUpdate returns false for
    // its id.
    m_bar->OnUpdateCmdUI([this](CommandUi& ui) {
        if (AppCommands().RunUpdate(ui))
            return true;
        // Texts handed in by windows that write their panes directly.
        if (const auto it = m_paneTexts.constFind(ui.Id()); it != m_paneTexts.cend()) {
            ui.SetText(*it);
            return true;
        }
        return false;
    });
}

QString MainStatusBar::PaneText(UINT paneId) const
{
    if (!m_bar || m_bar->CommandToIndex(paneId) < 0)
        return m_paneTexts.value(paneId);
    return m_bar->PaneTextById(paneId);
}

void MainStatusBar::SetPaneText(UINT paneId, const QString& text)
{
    // Stored before the bar is tried, so a text for a pane that the present layout lacks is not
    // lost.
    m_paneTexts.insert(paneId, text);
    if (m_bar)
        m_bar->SetPaneTextById(paneId, text);
}

void MainStatusBar::SetPaneTip(UINT paneId, const QString& tip)
{
    const int index = m_bar ? m_bar->CommandToIndex(paneId) : -1;
    if (QWidget* pane = index >= 0 ? m_bar->PaneWidget(index) : nullptr)
        pane->setToolTip(tip);
}

void MainStatusBar::SetPaneProgress(UINT paneId, int percent)
{
    // A negative percent becomes value 0 of a total of 0: -1 gives (0, 0), while 40 gives (40,
    // 100).
    const int index = m_bar ? m_bar->CommandToIndex(paneId) : -1;
    if (index >= 0)
        m_bar->SetPaneProgress(index, std::max(percent, 0), percent < 0 ? 0 : 100);
}

void MainStatusBar::SetPaneIcon(int index, const QIcon& icon)
{
    if (!m_bar || index < 0 || index >= m_bar->GetCount())
        return;
    m_bar->SetPaneIcon(index, icon);
}

void MainStatusBar::ApplyLayout(int layout)
{
    m_layout = layout;
    if (!m_bar)
        return; // a frame that was never loaded has no bar
    if (layout == kStatusLayoutStitch) {
        // Starting from state 0 keeps SetStitchIcon from taking the first quality for one already
        // shown and skipping it.
        m_stitchIconState = 0;
        if (!m_stitchIconsLoaded) {
            // The flag marks the load as done whatever came of it, so a resource that failed is
            // not tried again at each change of layout.
            m_stitchIconsLoaded = true;
            for (int state = 1; state < 4; ++state)
                m_stitchIcons[std::size_t(state)] = PaneIcon(kStitchIconResources[state]);
        }
    }

    StatusLayoutMeasures measures;
    measures.astronomy = m_telescopeLayouts;
    measures.maximizedWidth = m_maximizedWidth;
    // Without a width from SetMeasures, the frame's screen gives it, then the primary screen, then
    // a plain 1024.
    if (measures.maximizedWidth <= 0) {
        const QScreen* screen = m_frame.screen() ? m_frame.screen() : QGuiApplication::primaryScreen();
        measures.maximizedWidth = screen ? screen->availableGeometry().width() : 1024;
    }
    const QFontMetrics metrics(m_fontSet ? m_font : m_bar->font());
    measures.textWidth = [metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    // Only the live layout looks at the camera, because finding out can mean a call to the device.
    if (layout == kStatusLayoutLive) {
        measures.cameraReportsTemperature = LiveCameraReportsTemperature(m_liveFrame.Get());
        measures.centigrade = AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("Centigrade"), 1) != 0;
    }
    const std::vector<StatusPaneSpec> panes = StatusLayoutPanes(layout, measures);

    std::vector<UINT> ids;
    for (const StatusPaneSpec& pane : panes)
        ids.push_back(pane.id);
    // Panes that cannot be set keep the layout's number and nothing more.
    if (!m_bar->SetIndicators(ids))
        return;
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const StatusPaneSpec& pane = panes[i];
        m_bar->SetPaneInfo(int(i), pane.id, pane.style, pane.width);
        if (pane.icon != 0)
            m_bar->SetPaneIcon(int(i), PaneIcon(pane.icon));
        if (pane.startText)
            m_bar->SetPaneText(int(i), *pane.startText);
        // Windows that wrote the pane directly keep their text.
        if (const auto it = m_paneTexts.constFind(pane.id); it != m_paneTexts.cend())
            m_bar->SetPaneText(int(i), *it);
    }
    m_bar->update();
}

void MainStatusBar::ApplyDefaultLayout()
{
    m_layout = kStatusLayoutDefault;
    // Cleared before the bar is checked, so the texts go even when there is no bar or its pane
    // cannot be set.
    m_paneTexts.clear();
    if (!m_bar || !m_bar->SetIndicators({kDefaultPaneId}))
        return;
    m_bar->SetPaneInfo(0, kDefaultPaneId, SBPS_STRETCH | SBPS_POPOUT, DpiScaleX(kDefaultPaneWidth));
    if (!m_defaultIcon.isNull())
        m_bar->SetPaneIcon(0, m_defaultIcon);
    // The pane's text is fetched at once through the frame's own handler, so it does not wait for
    // the next timer tick.
    CommandUi ui(kDefaultPaneId);
    if (m_frameUpdate)
        m_frameUpdate(ui);
    m_bar->SetPaneText(0, ui.Text());
    m_bar->update();
}

void MainStatusBar::SetStitchIcon(int state)
{
    if (!m_bar || m_layout != kStatusLayoutStitch)
        return;
    // State 4 becomes 2 before the comparison below, so a 4 after a 2 changes nothing. A state out
    // of range, such as 7, becomes 0 and clears the pane.
    if (state == 4)
        state = 2;
    if (state < 0 || state > 3)
        state = 0;
    const int index = m_bar->CommandToIndex(kStitchQualityPaneId);
    if (state == 0) {
        SetPaneIcon(index, QIcon());
        m_bar->SetPaneText(index, QString());
        m_stitchIconState = 0;
        return;
    }
    const QIcon& icon = m_stitchIcons[std::size_t(state)];
    // A missing icon leaves the shown one and its recorded state as they were.
    if (icon.isNull() || state == m_stitchIconState)
        return;
    m_stitchIconState = state;
    SetPaneIcon(index, icon);
    m_bar->update();
}

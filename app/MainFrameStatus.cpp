// The main frame's status bar: its layouts, the pane icons, and what a click on a
// pane does.

#include "app/MainFrame.h"
#include "ui/MdiTabGroups.h"

#include "app/BrandInfo.h"
#include "app/MainWindowTitle.h"
#include "app/ProcessState.h"
#include "app/StatusLayouts.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "measure/settings/UnitMenu.h"
#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "ui/MenuResource.h"
#include "ui/StatusBarMoreClick.h"
#include "ui/SvgResource.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QScreen>

namespace {

const QString kStatusBarName = QStringLiteral("59393");
constexpr int kDefaultPaneWidth = 200;
constexpr int kStatusIdleInterval = 200;
constexpr UINT kStitchIconResources[4] = {0, 176, 178, 177};
// The pane of the image layout that shows the SER frame and the frame count.
constexpr UINT kSerFramePane = 159;

QIcon PaneIcon(UINT resource)
{
    const int size = DpiScaleX(16);
    const QImage image = LoadSvgResourceBitmap(resource, size, size);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// The live window's camera reads its temperature: a camera of the camera SDK whose
// model says so, or that answers when asked.
bool LiveCameraReportsTemperature()
{
    const auto* live = qobject_cast<const CVideoFrame*>(g_pLiveFrame);
    if (!live || live->SourceKind() != VELCOR_KIND_CAMERA_SDK || !live->GetCaptureInterface())
        return false;
    const auto* model = static_cast<const camsdk::CameraModel*>(live->Model());
    if (model && (model->flags & camsdk::kModelFlagGetTemperature))
        return true;
    short temperature = 0;
    return static_cast<camsdk::ICameraDevice*>(live->GetCaptureInterface())->GetTemperature(&temperature) == 0;
}

} // namespace

void CMainFrame::CreateStatusBar()
{
    m_wndStatusBar = new CMFCStatusBarMoreClick(this);
    m_wndStatusBar->setObjectName(kStatusBarName);
    m_wndStatusBar->SetOwner(this);
    setStatusBar(m_wndStatusBar);
    ApplyDefaultStatusLayout();
    m_statusIdleTimer.setInterval(kStatusIdleInterval);
    connect(&m_statusIdleTimer, &QTimer::timeout, this, &CMainFrame::UpdateStatusPanes);
    m_statusIdleTimer.start();
}

void CMainFrame::SetStatusMeasures(int maximizedWidth, const QFont& font)
{
    m_statusMaximizedWidth = maximizedWidth;
    m_statusFont = font;
    m_statusFontSet = true;
}

void CMainFrame::RegisterStatusPaneUpdates()
{
    OnUpdateCommand(kDefaultPaneId, [](CommandUi& ui) {
        ui.SetText(MainWindowTitle(Brand(), {}, QString()).value_or(QStringLiteral("Norvane")));
    });
    // The browse window writes its panes through its own update handlers; the frame
    // answers for them so that they stay as they are without one.
    OnUpdateCommand(kBrowseOtherPaneId, [](CommandUi&) {});
}

void CMainFrame::UpdateStatusPanes()
{
    if (!m_wndStatusBar)
        return;
    m_wndStatusBar->OnUpdateCmdUI([this](CommandUi& ui) {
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

QString CMainFrame::StatusPaneText(UINT paneId) const
{
    // A text handed in for a pane of a layout still to come is what it will show.
    if (!m_wndStatusBar || m_wndStatusBar->CommandToIndex(paneId) < 0)
        return m_paneTexts.value(paneId);
    return m_wndStatusBar->PaneTextById(paneId);
}

void CMainFrame::SetStatusPaneText(UINT paneId, const QString& text)
{
    m_paneTexts.insert(paneId, text);
    if (m_wndStatusBar)
        m_wndStatusBar->SetPaneTextById(paneId, text);
}

void CMainFrame::OnSerFramePosition(int index, int count)
{
    SetStatusPaneText(kSerFramePane, QString::asprintf("%d/%d", index + 1, count));
    SetStatusPaneTip(kSerFramePane, QString());
}

void CMainFrame::SetStatusPaneTip(UINT paneId, const QString& tip)
{
    const int index = m_wndStatusBar ? m_wndStatusBar->CommandToIndex(paneId) : -1;
    if (QWidget* pane = index >= 0 ? m_wndStatusBar->PaneWidget(index) : nullptr)
        pane->setToolTip(tip);
}

void CMainFrame::SetStatusPaneProgress(UINT paneId, int percent)
{
    const int index = m_wndStatusBar ? m_wndStatusBar->CommandToIndex(paneId) : -1;
    if (index >= 0)
        m_wndStatusBar->SetPaneProgress(index, std::max(percent, 0), percent < 0 ? 0 : 100);
}

void CMainFrame::OnStatusLayoutMessage(UINT message, WPARAM wParam)
{
    const int layout = StatusLayoutOfMessage(message);
    if (layout < 0 || m_creatingChild)
        return;
    if (layout == kStatusLayoutDefault) {
        // A child frame went: the remaining active window keeps its layout, and an
        // image window refreshes the histogram from its image.
        if (QMdiSubWindow* active = m_tabGroups->ActiveSubWindow()) {
            if (auto* frame = qobject_cast<CScopeFrame*>(active->widget()))
                if (CScopeView* view = frame->View())
                    view->Panes().UpdateHistogramPane(true);
            return;
        }
        if (m_nStatusLayout != kStatusLayoutDefault)
            ApplyDefaultStatusLayout();
        return;
    }
    const bool reopenedCamera = message == wm::StatusLayoutLive && wParam == 2;
    if (layout == m_nStatusLayout && !reopenedCamera)
        return;
    if (wParam == 0)
        return; // a deactivation: the docking layout alone is laid out again
    ApplyStatusLayout(layout);
}

void CMainFrame::ApplyStatusLayout(int layout)
{
    m_nStatusLayout = layout;
    if (!m_wndStatusBar)
        return; // a frame that was never loaded has no bar
    if (layout == kStatusLayoutStitch) {
        m_stitchIconState = 0;
        if (!m_stitchIconsLoaded) {
            m_stitchIconsLoaded = true;
            for (int state = 1; state < 4; ++state)
                m_hStitchIcons[std::size_t(state)] = PaneIcon(kStitchIconResources[state]);
        }
    }

    StatusLayoutMeasures measures;
    measures.astronomy = g_bAstronomy;
    measures.maximizedWidth = m_statusMaximizedWidth;
    if (measures.maximizedWidth <= 0) {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        measures.maximizedWidth = screen ? screen->availableGeometry().width() : 1024;
    }
    const QFontMetrics metrics(m_statusFontSet ? m_statusFont : m_wndStatusBar->font());
    measures.textWidth = [metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    if (layout == kStatusLayoutLive) {
        measures.cameraReportsTemperature = LiveCameraReportsTemperature();
        measures.centigrade = AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("Centigrade"), 1) != 0;
    }
    const std::vector<StatusPaneSpec> panes = StatusLayoutPanes(layout, measures);

    std::vector<UINT> ids;
    for (const StatusPaneSpec& pane : panes)
        ids.push_back(pane.id);
    // Panes that cannot be set keep the layout's number and nothing more.
    if (!m_wndStatusBar->SetIndicators(ids))
        return;
    for (std::size_t i = 0; i < panes.size(); ++i) {
        const StatusPaneSpec& pane = panes[i];
        m_wndStatusBar->SetPaneInfo(int(i), pane.id, pane.style, pane.width);
        if (pane.icon != 0)
            m_wndStatusBar->SetPaneIcon(int(i), PaneIcon(pane.icon));
        if (pane.startText)
            m_wndStatusBar->SetPaneText(int(i), *pane.startText);
        // Windows that wrote the pane directly keep their text.
        if (const auto it = m_paneTexts.constFind(pane.id); it != m_paneTexts.cend())
            m_wndStatusBar->SetPaneText(int(i), *it);
    }
    m_wndStatusBar->update();
}

void CMainFrame::ApplyDefaultStatusLayout()
{
    m_nStatusLayout = kStatusLayoutDefault;
    m_paneTexts.clear();
    if (!m_wndStatusBar || !m_wndStatusBar->SetIndicators({kDefaultPaneId}))
        return;
    m_wndStatusBar->SetPaneInfo(0, kDefaultPaneId, SBPS_STRETCH | SBPS_POPOUT, DpiScaleX(kDefaultPaneWidth));
    if (!m_hSmallIcon.isNull())
        m_wndStatusBar->SetPaneIcon(0, m_hSmallIcon);
    CommandUi ui(kDefaultPaneId);
    RunUpdate(ui);
    m_wndStatusBar->SetPaneText(0, ui.Text());
    m_wndStatusBar->update();
}

void CMainFrame::SetPaneIconEx(int index, const QIcon& icon)
{
    if (!m_wndStatusBar || index < 0 || index >= m_wndStatusBar->GetCount())
        return;
    m_wndStatusBar->SetPaneIcon(index, icon);
}

void CMainFrame::SetStitchStatusIcon(int state)
{
    if (!m_wndStatusBar || m_nStatusLayout != kStatusLayoutStitch)
        return;
    if (state == 4)
        state = 2;
    if (state < 0 || state > 3)
        state = 0;
    const int index = m_wndStatusBar->CommandToIndex(kStitchQualityPaneId);
    if (state == 0) {
        SetPaneIconEx(index, QIcon());
        m_wndStatusBar->SetPaneText(index, QString());
        m_stitchIconState = 0;
        return;
    }
    const QIcon& icon = m_hStitchIcons[std::size_t(state)];
    if (icon.isNull() || state == m_stitchIconState)
        return;
    m_stitchIconState = state;
    SetPaneIconEx(index, icon);
    m_wndStatusBar->update();
}

void CMainFrame::OnStatusPaneRightClick(UINT paneId, LPARAM point)
{
    const UINT menu = PaneContextMenu(paneId);
    if (menu == 0 || !m_wndStatusBar)
        return;
    const QPoint local{short(LOWORD(std::uintptr_t(point))), short(HIWORD(std::uintptr_t(point)))};
    ShowPopupMenu(menu, m_wndStatusBar->mapToGlobal(local), [menu](QMenu& popup) {
        if (menu != 221)
            return;
        // The ruler menu's first item lists the units.
        for (QAction* action : popup.actions()) {
            if (QMenu* units = action->menu()) {
                FillUnitMenu(units);
                break;
            }
        }
    });
}

void CMainFrame::ShowPopupMenu(UINT menuResource, const QPoint& screenPoint,
                               const std::function<void(QMenu&)>& prepare)
{
    std::unique_ptr<QMenu> menu = BuildPopupMenu(menuResource, this);
    if (!menu)
        return;
    if (prepare)
        prepare(*menu);
    parlo_menu(menu.get());
    ShowPopup(*menu, screenPoint);
}

void CMainFrame::ShowPopup(QMenu& menu, const QPoint& screenPoint)
{
    if (m_popupShower) {
        m_popupShower(menu, screenPoint);
        return;
    }
    menu.exec(screenPoint);
}

// The preferences sheet's openers and what its pages ask of the main frame, the
// camera pane, the live windows and the application.

#include "app/MainFrame.h"
#include "ui/MdiTabGroups.h"

#include "core/AppDataPath.h"
#include "core/AutoSavePath.h"
#include "core/BrandInfo.h"
#include "core/LiveFrameSlot.h"
#include "core/ProgramSettings.h"
#include "app/RecentFileList.h"
#include "app/ScopeApp.h"
#include "app/StatusLayouts.h"
#include "browse/prefs/PreferencesServices.h"
#include "browse/prefs/PreferencesSheet.h"
#include "camera/CameraPane.h"
#include "camera/MarkerTxtPage.h"
#include "camera/VideoOverlaySheet.h"
#include "capture/CapturePage.h"
#include "capture/TargetPage.h"
#include "capture/SaveNamingPage.h"
#include "measure/settings/MeasurementModule.h"
#include "measure/settings/ReportPage.h"
#include "platform/CommandRouter.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "res/CommandIds.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// The capture pages that say where files go. RAW captures of the astronomy
// program are kept as FITS files, so the automatic-capture page offers only that.
CMFCPropertyPage* MakeSavePreferencePage(const CCameraPane* pane, int pageId, const CaptureOffers& offers,
                                         StartupSettings& settings)
{
    // An id other than these four gives null instead of a page.
    switch (pageId) {
    case CPreferencesSheet::kQuickSave:
        return new CQuickSavePage(offers, settings);
    case CPreferencesSheet::kQuickRecord:
        return new CQuickRecordPage;
    case CPreferencesSheet::kRecord:
        return new CRecordPage(offers);
    case CPreferencesSheet::kAutoCapture:
        // The flag is worked out once, while the page is being made. The tests run from left to
        // right, so the capture format is asked only of a pane that exists and has a camera;
        // without either the flag is false.
        return new CAutoastroPage(pane && pane->Camera() && pane->GetCaptureFormat() == 1, offers);
    default:
        return nullptr;
    }
}

} // namespace

// The services are gathered anew at each opening, so the plain values in them are those of this
// moment, while the callbacks look at the frame and the application when they are called.
void CMainFrame::OpenPreferences(int startPage)
{
    const PreferencesServices services = PreferenceSheetServices();
    // The camera of the camera pane, handed to the sheet's automatic-capture page.
    ShowPreferences(this, m_cameraPane ? m_cameraPane->Camera() : nullptr, startPage, services, m_settings);
}

void CMainFrame::RegisterPreferences()
{
    OnCommand(ID_OPTIONS_PREFERENCES, [this] { OpenPreferences(0); });
    // The index of the grids page depends on whether the telescope menus are there, so it is
    // worked out at each command and not at registration.
    OnCommand(ID_GRID_SETTINGS, [this] { OpenPreferences(CPreferencesSheet::GridsPageIndex(HasTelescopeMenus())); });
    // The overlay sheet's result needs nothing: its pages hand their records over on Apply.
    OnCommand(ID_SETUP_VIDEO_OVERLAY, [this] {
        // The sheet lives on the stack, which is enough because DoModal comes back only after it
        // is closed.
        CVideoOverlaySheet sheet(HasTelescopeMenus(), [this] { return this; }, this);
        sheet.DoModal();
    });
}

// Fills a record of two sorts of members: plain values copied now, and callbacks that run later.
// Many callbacks capture this, so the record must not be used after the frame is gone. The page
// makers return objects made with new.
PreferencesServices CMainFrame::PreferenceSheetServices()
{
    PreferencesServices hooks;
    hooks.telescopePages = HasTelescopeMenus();
    hooks.telescopeFiles = m_captureOffers.saveTypes.telescopeFiles;
    hooks.gridPresets = m_windowServices.gridPresets;
    AddLiveCameraServices(hooks, m_liveFrame);
    hooks.mainFrame = [this]() -> QWidget* { return this; };
    hooks.makeReportPage = []() -> CMFCPropertyPage* { return new CReportPage; };
    hooks.makeCapturePage = [this]() -> CMFCPropertyPage* { return new CCapturePage([this] { return this; }); };
    // The camera argument is ignored; the page maker goes by the frame's camera pane.
    hooks.makeSavePage = [this](int pageId, void* /*camera*/) {
        return MakeSavePreferencePage(m_cameraPane, pageId, m_captureOffers, m_settings.startup);
    };
    hooks.makeMarkerTextPage = [this]() -> CMFCPropertyPage* {
        return new CMarkerTxtPage(true, [this] { return this; });
    };
    // Without a camera pane the groups stored in the application answer.
    hooks.isCameraGroupShown = [this](int id) {
        return m_cameraPane ? m_cameraPane->IsGroupShown(id) : IsCameraGroupShown(id, theApp.CameraPaneGroups);
    };
    // Posted and not called, so the groups are rebuilt from the message loop and not in the middle
    // of the page's own call.
    hooks.rebuildCameraGroups = [this] { PostMessage(this, wm::RebuildCameraGroups); };
    hooks.refreshExposureControls = [this] {
        if (m_cameraPane)
            m_cameraPane->RefreshExposureControls();
    };
    hooks.refreshTemperatureUnit = [this] {
        if (m_cameraPane)
            m_cameraPane->RefreshTemperatureUnit();
    };
    // Goes straight to ApplyStatusLayout because OnStatusLayoutMessage returns early for a layout
    // that is already set, and here the same layout has to be applied again.
    hooks.updateTemperatureStatus = [this] {
        // The live layout shows the temperature in the unit just chosen.
        if (LiveFrame().Get() && StatusLayout() == kStatusLayoutLive)
            ApplyStatusLayout(kStatusLayoutLive);
    };
    hooks.setUiStyle = [](int style) { theApp.SetUiStyle(style); };
    // Without a recent file list the count reads 0, and setting one does nothing.
    hooks.recentFileCount = []() -> int {
        const CRecentFileListEx* list = theApp.RecentFileList();
        return list ? list->GetVisibleCount() : 0;
    };
    hooks.setRecentFileCount = [](int count) {
        if (CRecentFileListEx* list = theApp.RecentFileList())
            list->SetVisibleCount(count);
    };
    hooks.fixAutoSaveFormat = [] { FixAutoSaveFormat(theApp.AutoSaveExtension); };
    // The measuring cursor's style lives with the measurement settings.
    hooks.exchangeCursorStyle = [](bool saving, int& style) {
        if (saving)
            ExchangeCursorStyle(&style);
        else
            style = ExchangeCursorStyle(nullptr);
    };
    hooks.targetNames = [] { return theApp.Targets; };
    hooks.makeTargetPage = [this](const QStringList& names) -> CMFCPropertyPage* {
        TargetPageServices services;
        services.appTargets = [] { return theApp.Targets; };
        services.setAppTargets = [](const QStringList& targets) { theApp.Targets = targets; };
        services.refreshTargetCombo = [this] { m_toolbarBoxes->RefreshTargetCombo(); };
        // An empty string tells the page that no path could be formed.
        services.userTargetFile = [] {
            QString path;
            return GetAppDataFilePath(path, QStringLiteral(".tgt")) ? path : QString();
        };
        return new CTargetPage(names, std::move(services));
    };
    // Goes through the windows of all tab groups. A child that is not a CScopeFrame casts to null
    // and is skipped, as is a frame of another kind or one without a view.
    hooks.notifyFocusStackView = [this] {
        for (QMdiSubWindow* sub : m_tabGroups->SubWindowList()) {
            auto* frame = qobject_cast<CScopeFrame*>(sub->widget());
            if (frame && frame->Kind() == ViewKindLiveEdf && frame->View())
                PostMessage(frame->View(), wm::EdfInsetChanged);
        }
    };
    return hooks;
}

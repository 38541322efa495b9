#pragma once
// What the preferences sheet and its options page ask of the windows above them:
// the camera pane, the main frame, the live camera, the recent-file list and the
// focus-stacking view, and the pages other parts of the program make. Whoever opens
// the sheet hands it the services (the main frame, its own; a test, its
// recorders); an empty entry does nothing (or answers as if the part were absent),
// so the page also runs alone.

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CMFCPropertyPage;
class LiveFrameSlot;
struct GridPreset;
class QWidget;

struct PreferencesServices
{
    // The telescope program's pages and options (its capture pages, targets, text
    // overlay and options) in place of the microscopy program's.
    bool telescopePages = false;
    // FITS images and SER movies are among the file types the file page lists.
    bool telescopeFiles = false;
    // The program's grid presets, which the grid page's manager edits; null: none.
    std::vector<GridPreset>* gridPresets = nullptr;
    // The main frame (parent of the messages the page sends); null when absent.
    std::function<QWidget*()> mainFrame;
    // The camera pane: whether a group is shown, rebuilding after a change of the
    // shown groups (WM_USER+500 to the main frame), the exposure controls after a
    // change of the automatic-exposure policy, the cooling group's unit.
    std::function<bool(int groupId)> isCameraGroupShown;
    std::function<void()> rebuildCameraGroups;
    std::function<void()> refreshExposureControls;
    std::function<void()> refreshTemperatureUnit;
    // The live frame's temperature in the status bar.
    std::function<void()> updateTemperatureStatus;
    // A camera of the camera SDK is live; then its options and limits can be set.
    std::function<bool()> liveSdkCamera;
    std::function<void(unsigned option, int value)> setLiveCameraOption;
    std::function<void(unsigned maxTimeUs, unsigned short maxGain)> setLiveAutoExposureLimits;
    // The visual style (stores "UIStyle" and applies it at once).
    std::function<void(int style)> setUiStyle;
    // The recent-file list's visible count.
    std::function<int()> recentFileCount;
    std::function<void(int count)> setRecentFileCount;
    // The measuring cursor's style (0 cross, 1 crosshair, 2 point, 3 none): read
    // when `saving` is false, set when true.
    std::function<void(bool saving, int& style)> exchangeCursorStyle;
    // The application's automatic save extension after ("Auto", "BMP") changed.
    std::function<void()> fixAutoSaveFormat;
    // The application's astronomy target names.
    std::function<QStringList()> targetNames;
    // Tells the live focus-stacking view to re-read its inset size (WM_USER+910).
    std::function<void()> notifyFocusStackView;
    // Makes the report templates page (the sheet owns it); without it the page
    // stays empty.
    std::function<CMFCPropertyPage*()> makeReportPage;
    // Makes the capture options page (the sheet owns it).
    std::function<CMFCPropertyPage*()> makeCapturePage;
    // Makes the astronomy targets page on a copy of the target names (the sheet
    // owns it).
    std::function<CMFCPropertyPage*(const QStringList& names)> makeTargetPage;
    // Makes the quick-save, quick-record, record or automatic-capture page (the
    // sheet owns it), by the sheet's page id; `camera` is the sheet's live camera.
    std::function<CMFCPropertyPage*(int pageId, void* camera)> makeSavePage;
    // Makes the astronomy edition's text overlay page (the sheet owns it).
    std::function<CMFCPropertyPage*()> makeMarkerTextPage;
};

// Fills the entries that lie below the page: the camera of the camera SDK of the
// live frame in `liveFrame`.
void AddLiveCameraServices(PreferencesServices& services, std::shared_ptr<const LiveFrameSlot> liveFrame);

#pragma once
// The camera pane: the content of the main window's docking pane "Camera". Group 0
// lists the cameras found; group 1 holds the capture group; the groups after it
// hold the camera groups that suit the device type and capabilities of the last
// camera seen. The pane owns the camera state every group reads and is the one
// place through which the rest of the program reaches the camera groups.

#include "camera/CameraGroups.h"
#include "camera/CameraState.h"
#include "ui/DockablePaneEx.h"
#include "ui/MFCTasksPaneEx.h"

#include <QTimer>

#include <array>
#include <memory>
#include <vector>

class CCameraBaseDlg;
class CaptureDevices;


// ("CameraSidebar", "<id>") != 0, by default shown unless `hiddenByBrand` (the ids
// of the brand file's "camerapane" list) holds the group.
bool IsCameraGroupShown(int id, const std::vector<std::int32_t>& hiddenByBrand);

class CCameraPane;
// The capture's busy bits through the pane, when there is one: set (on) or
// cleared, then told to every shown group with the caller's two values.
void NotifyCaptureState(CCameraPane* pane, bool on, std::uint32_t bits);

class CCameraPane : public CMFCTasksPaneEx, public CPaneMenuHook
{
    Q_OBJECT
public:
    // `hiddenByBrand`: the groups the brand file hides by default.
    // `offers`: what the program offers its captures (the telescope groups among them).
    // The groups write numbers with `decimalSeparator` and follow `settings`; the
    // device tasks list `devices`. Both outlive the pane.
    // `uart`: the camera SDK's serial-port calls, for the trigger group's I/O page.
    // `liveFrame`: the main window's live frame, which the groups act on.
    // `networkSdk`: the network cameras' SDK, which the groups drive those cameras
    // through; it outlives the pane.
    CCameraPane(const CaptureOffers& offers, const StartupSettings& settings, const CaptureDevices& devices,
                QChar decimalSeparator, QWidget* parent = nullptr, std::vector<std::int32_t> hiddenByBrand = {},
                CameraUartCalls uart = {}, std::shared_ptr<const LiveFrameSlot> liveFrame = {},
                const QuorbelEntryPoints* networkSdk = nullptr);
    ~CCameraPane() override;

    // Whether the user shows the group (IsCameraGroupShown with the brand's list).
    bool IsGroupShown(int id) const { return IsCameraGroupShown(id, m_hiddenByBrand); }

    // Makes the group windows and the groups; 0 (the pane's window creation).
    int OnCreate();
    // Refills group 0 from the device list.
    void FillDeviceList();
    // Removes and re-adds every group but the camera list; every camera group
    // starts collapsed.
    void RebuildGroups();
    // Writes the collapsed state of every camera group; true.
    bool SaveState();
    // Tells the main window which live-view overlays the expanded groups ask for
    // and lets every shown group know that groups were collapsed or expanded.
    void UpdateOverlayVisibility();

    // The live source the groups work on: its capture handle, camera object, kind,
    // bridge flags and model record (nulls and 0 when the source closes). A camera
    // of kind 1 to 3 sets the device type and capabilities (written to the profile
    // and the groups rebuilt when they change); every shown group is set up again.
    void AttachCamera(void* captureHandle, void* camera, int kind, std::uint32_t bridgeFlags, const void* model);
    // The capture's busy bits: `bits` set when `on` is non-zero, else cleared; every
    // shown group hears of it, also when the word does not change.
    void NotifyCaptureState(int on, std::uint32_t bits);
    void* CaptureHandle() const { return m_captureHandle; }
    void* Camera() const { return m_camera; }
    // The same source hands another camera object (a network camera after a codec
    // or resolution change).
    void SetCameraObject(void* camera)
    {
        BuildAllGroups();
        m_camera = camera;
    }
    std::int32_t SourceKind() const { return m_kind; }
    std::uint32_t BridgeFlags() const { return m_bridgeFlags; }
    const CameraModelRecord& ModelRecord() const { return m_model; }
    const NetDeviceRecord& NetDevice() const { return m_netDevice; }
    std::uint32_t BusyBits() const { return m_busyBits; }
    std::int32_t ColourFlag() const { return m_colour; }

    // Overlay notices to the main window (WM_USER+128).
    void PostAutoExposureState();
    void PostBridgeAutoExposureState();
    void PostWhiteBalanceRoiState();

    bool UsesStillCapture() const;
    int GetCaptureFormat() const;
    std::uint32_t GetAutoFocusState();
    // Time, gain and the wish for automatic exposure, to the group that holds the
    // exposure controls of the device type.
    void ApplyExposure(unsigned time, int gain, int autoExposure);
    void RefreshExposureControls();
    void RefreshTemperatureUnit();
    void RefreshRoiSize();
    // Every shown group re-reads its values (non-zero: after the factory settings).
    void ReloadGroupValues(int resetMode);
    // A live frame arrived (true), or the capture library's event 7 (false).
    void OnLiveFrame(bool frameArrived);

    // A camera's parameter notice, to the group that shows the value.
    int OnCameraParamChanged(int id, int value);
    // A bridge chip's event bits.
    void OnBridgeNotify(std::uint32_t bits);
    // The live view sent a white-balance rectangle: the bridge group shows the
    // gains the chip found there.
    void RefreshBridgeGains();
    // The camera reports new levels (its event 12): the histogram group shows them.
    void ShowCameraLevels();

    bool OnBeforeShowPaneMenu(QMenu* menu) override;
    bool OnPaneMenuCommand(UINT commandId) override;

    CameraDeviceType DeviceType() const { return m_deviceType; }
    std::uint8_t FormatType() const { return m_formatType[0]; }
    const CameraCapabilities& Capabilities() const { return m_flags; }
    const CameraState& State() const { return m_state; }
    // A member group; null when its window is not made in this run. A group's
    // content is built the first time it is needed: when its group opens, when it is
    // asked for here, or for every group at once when a camera is attached or the
    // groups hear of the capture or reload their values.
    CCameraBaseDlg* Dialog(CameraDialog which) const;
    // The group's content has been built (for tests and measurements).
    bool IsBuilt(CameraDialog which) const { return which != CameraDialog::None && m_built[size_t(which)]; }
    // Task-group index and stored collapsed state (1 collapsed or absent) of a
    // watched group.
    int GroupIndex(WatchedGroup which) const { return m_groupIndex[which]; }
    int CollapsedState(WatchedGroup which) const { return m_collapsed[which]; }
    // The group index the autofocus, cooling and light-source groups keep; -1 when
    // their group is not shown (and for every other group).
    int KeptGroupIndex(CameraDialog which) const;
    // The group the anti-flicker group of its layout sends exposure refreshes to.
    CameraDialog ExposureWindowOf(CameraDialog antiFlicker) const;

signals:
    // The pane menu's Settings: the preferences are asked for at their options page.
    void preferencesRequested(int startPage);

protected:
    void OnTaskCommand(UINT commandId) override;
    void OnPaneTimer1();
    void OnCaptionClicked(int group) override;
    void OnGroupExpanding(int group) override;
    void OnScrolled() override;

private:
    void CreateGroupWindows();
    bool ShouldCreate(CameraDialog which) const;
    // The pane of the telescope program, with its own groups.
    bool Telescope() const { return m_state.offers.telescopeCameras; }
    void SetUpAtCreation(CameraDialog which, CCameraBaseDlg* dialog);
    // Makes the group's controls and sets it up, as every group was at creation.
    void BuildGroup(CameraDialog which);
    // Builds every group not built yet, before the first event that every group hears.
    void BuildAllGroups();
    // Builds the groups that are open and those whose set-up is part of the start.
    void BuildGroupsNeededAtStart();
    bool IsBuiltWindow(const QWidget* window) const;
    // Adds the capture group and the device type's layout.
    void AddLayout();
    void RestoreCollapsedStates();
    void RecordCollapsedStates();
    void RepaintGroups();
    void ColourDeviceTasks();
    // A new UI style: the groups and the device tasks take its colours.
    void OnStyleChanged();
    // The dialogs of groups 1 and up.
    std::vector<CCameraBaseDlg*> ShownDialogs() const;
    // The main window the pane's notices go to.
    QWidget* MainWindowOfPane() const;
    void PostOverlay(bool show, int overlay);
    // Control 1463 ("ROI") is checked in the group.
    bool IsRoiChoiceChecked(CameraDialog which) const;
    bool IsAutoExposureChecked(CameraDialog which) const;
    bool IsExpanded(WatchedGroup which) const { return m_collapsed[which] == 0; }
    void PersistCapabilities();
    void PostAttachOverlays();
    void CarryOutNotice(CameraDialog dialog, int action, int id, int value);
    std::uint32_t ReadBridgeAutoFocusState();
    void ExportSettingsToFile();
    void ExportSettingsToCamera();

    const CaptureDevices& m_devices;
    const std::vector<std::int32_t> m_hiddenByBrand;
    CameraDeviceType m_deviceType = 0;
    CameraDeviceType m_previousDeviceType = 0;
    std::array<std::unique_ptr<CCameraBaseDlg>, kCameraDialogCount> m_dialogs;
    // Made in this run (decided once, at creation), built, and being built.
    std::array<bool, kCameraDialogCount> m_created{};
    std::array<bool, kCameraDialogCount> m_built{};
    std::array<bool, kCameraDialogCount> m_building{};
    std::array<QSize, kCameraDialogCount> m_madeSize{};
    bool m_allBuilt = false;
    std::array<int, WatchCount> m_groupIndex;
    std::array<int, WatchCount> m_collapsed;
    CameraLayout m_layout;

    // The camera state the groups read.
    std::int32_t m_kind = 0;
    void* m_captureHandle = nullptr;
    void* m_camera = nullptr;
    std::uint32_t m_busyBits = 0;
    std::int32_t m_colour = 1;
    NetDeviceRecord m_netDevice{};
    CameraModelRecord m_model{};
    std::uint32_t m_bridgeFlags = 0;
    std::uint8_t m_formatType[2] = {1, 1};
    CameraCapabilities m_flags;
    CameraCapabilities m_previousFlags;
    std::int32_t m_autoFocusState = -1;
    CameraState m_state;

    // Timer 1: the bridge's autofocus state, read once a second.
    QTimer m_timer1;
    int m_styleListener = 0;
};

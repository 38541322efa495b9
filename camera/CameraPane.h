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

// The groups the brand file hides by default (ids from its "camerapane" list).
void SetCameraGroupsHiddenByBrand(std::vector<std::int32_t> ids);
// ("CameraSidebar", "<id>") != 0, by default shown unless the brand hides the group.
bool IsCameraGroupShown(int id);

class CCameraPane : public CMFCTasksPaneEx, public CPaneMenuHook
{
    Q_OBJECT
public:
    explicit CCameraPane(QWidget* parent = nullptr);
    ~CCameraPane() override;

    // The one pane of the run, or null.
    static CCameraPane* Instance();

    // Makes the group windows and the groups; 0 (the pane's window creation).
    int OnCreate();
    // Refills group 0 from the application's device list.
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
    // bridge flags and model record (nulls and 0 when the source closes). The pane
    // keeps what it is given; the groups read it as they come.
    void AttachCamera(void* captureHandle, void* camera, int kind, std::uint32_t bridgeFlags, const void* model);
    // The capture's busy bits: `bits` set when `value` is non-zero, else cleared.
    void NotifyCaptureState(int value, std::uint32_t bits);
    void* CaptureHandle() const { return m_captureHandle; }
    void* Camera() const { return m_camera; }
    std::int32_t SourceKind() const { return m_kind; }
    std::uint32_t BridgeFlags() const { return m_bridgeFlags; }
    const void* ModelRecord() const { return m_modelRecord; }
    std::uint32_t BusyBits() const { return m_busyBits; }

    bool OnBeforeShowPaneMenu(QMenu* menu) override;
    bool OnPaneMenuCommand(UINT commandId) override;

    CameraDeviceType DeviceType() const { return m_deviceType; }
    std::uint8_t FormatType() const { return m_formatType[0]; }
    const CameraCapabilities& Capabilities() const { return m_flags; }
    const CameraState& State() const { return m_state; }
    // A member group; null when its window was not made.
    CCameraBaseDlg* Dialog(CameraDialog which) const;
    // Task-group index and stored collapsed state (1 collapsed or absent) of a
    // watched group.
    int GroupIndex(WatchedGroup which) const { return m_groupIndex[which]; }
    int CollapsedState(WatchedGroup which) const { return m_collapsed[which]; }
    // The group index the autofocus, cooling and light-source groups keep; -1 when
    // their group is not shown (and for every other group).
    int KeptGroupIndex(CameraDialog which) const;
    // The group the anti-flicker group of its layout sends exposure refreshes to.
    CameraDialog ExposureWindowOf(CameraDialog antiFlicker) const;

protected:
    void OnTaskCommand(UINT commandId) override;
    void OnCaptionClicked(int group) override;
    void OnScrolled() override;

private:
    void CreateGroupWindows();
    bool ShouldCreate(CameraDialog which) const;
    void SetUpAtCreation(CameraDialog which, CCameraBaseDlg* dialog);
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

    CameraDeviceType m_deviceType = 0;
    CameraDeviceType m_previousDeviceType = 0;
    std::array<std::unique_ptr<CCameraBaseDlg>, kCameraDialogCount> m_dialogs;
    std::array<bool, kCameraDialogCount> m_created{};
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
    const void* m_modelRecord = nullptr;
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

#pragma once
// The main frame's live road: the device list and its rescans after a device came
// or went, the live, playback and stream windows made as the frame's children, the
// notices of each live window to the panes that follow its source, and a source
// that did not start. The main frame owns it and routes the live road's commands
// and messages to it. It fills the services the frame hands its windows, the live
// notices among them, so the windows of a frame notify only that frame (a test may
// make a second frame for a while).

#include "core/CaptureDeviceList.h"
#include "libs/velcor/velcor.h"
#include "platform/WinTypes.h"
#include "view/LiveNotifier.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CCameraPane;
class CMainFrame;
class CVideoFrame;
class DeviceChangeTimers;
class DeviceWatcher;
class TimerHost;
struct LiveStartFailure;
struct LiveWindowServices;
struct Message;

class MainLiveSources : public QObject
{
    Q_OBJECT
public:
    // Fills `services`, which the frame hands the windows it makes, and empties
    // them again as it goes.
    MainLiveSources(CMainFrame& frame, LiveWindowServices& services);
    ~MainLiveSources() override;
    MainLiveSources(const MainLiveSources&) = delete;
    MainLiveSources& operator=(const MainLiveSources&) = delete;

    // The frame's camera pane; null when it was not made.
    CCameraPane* CameraPane() const;

    // The live road's messages: the device list again (WM_USER+140), the live,
    // playback and stream windows (WM_USER+403, +404), a source that did not start
    // (WM_USER+405), a device change, a still for the live window, the camera
    // rectangles and the flip; false for other messages.
    bool OnMessage(Message& m);

    // A device chosen by its command (ID_DEVICE_FIRST + its index in the device
    // list): the live window opens it, or a live window is made for it.
    void OpenCaptureDevice(UINT id);
    void CreateLiveFrame(LiveSourceDesc* desc);
    void CreatePlaybackFrame(const QString& path, bool stream);
    void OnSourceFailed(const LiveStartFailure& failure);
    // The live view's camera rectangles shown or hidden by source kind, and re-read
    // (and mirrored) after a flip.
    void OnCameraOverlayVisibility(bool shown, int overlay);
    void OnLiveFlip(unsigned flipBits);
    // The device list again; the camera pane refills it when it changed.
    void Rescan();
    // A device came or went (WM_DEVICECHANGE): a rescan after the timers settle.
    void OnDeviceChange(std::uint32_t event);
    DeviceChangeTimers& DeviceChanges() { return *m_deviceChanges; }

    // The commands of the live road.
    void ActivateLiveWindow();
    void OpenVideo();
    // Process > Image Stacking: the frames of a chosen video averaged into a new image.
    void StackImages();
    void OpenBroadcast();
    void OpenUrl();

private:
    void StackVideoFile(const QString& path);
    // The live window's notices to the panes that follow its source, the capture's
    // status panes and its timed capture.
    void ConnectLiveWindow(CVideoFrame* frame);
    void ConnectLiveNotices();
    // The camera pane (and in the astronomy edition the histogram pane) take the
    // live source, or let it go (nulls).
    void SetCameraOfPanes(HVELCOR handle, void* camera, int kind, std::uint32_t flags, const void* model);
    void ForwardCameraEvent(int event, int value);
    void FillLiveWindowServices();

    CMainFrame& m_frame;
    LiveWindowServices& m_services;
    // This object while it lives, as the entries of the services find it: they may
    // be called after it went.
    const std::shared_ptr<std::atomic<MainLiveSources*>> m_self =
        std::make_shared<std::atomic<MainLiveSources*>>(this);
    // The notices of the frame's windows, which the frame hands them.
    LiveNotifier m_notices;
    // The default regions last asked for, which the capture library reads within
    // its call.
    std::vector<VelcorRect> m_defaultRois;
    std::unique_ptr<TimerHost> m_deviceTimerHost;
    std::unique_ptr<DeviceChangeTimers> m_deviceChanges;
    DeviceWatcher* m_deviceWatcher = nullptr;
};

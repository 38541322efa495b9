#pragma once
// The frame of an image or video window, the content of one MDI child. It holds
// exactly one view, the rulers along its top and left, and, in playback and SER
// windows, the seek row along the bottom. Frame and view live and die together;
// commands reach the view first.

#include "platform/CommandRouter.h"
#include "platform/PostedMessage.h"
#include "view/ViewKind.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class CMFCToolBarEx;
struct LiveCameraLink;
class CScopeRuler;
class CScopeView;
class QLabel;
class QSlider;

// Child ids of the frame's parts (their object names).
constexpr int kHorizontalRulerId = 0xE901;
constexpr int kVerticalRulerId = 0xE902;
constexpr int kViewId = 0xE903;
constexpr int kSeekSliderId = 0xE905;
constexpr int kPlaybackToolBarId = 0xE906;
constexpr int kSeekBackdropId = 0xE907;
// The playback toolbar.
constexpr UINT kPlaybackToolBarResource = 335;

class CScopeFrame;
// The 32-bit value by which a drag record of the live picture names its frame.
std::uint32_t FrameDragHandle(const CScopeFrame* frame);

class CScopeFrame : public MessageReceiver<QWidget>, public CommandTarget
{
    Q_OBJECT
public:
    ~CScopeFrame() override;

    ViewKind Kind() const { return m_kind; }
    CScopeView* View() const { return m_view; }
    CScopeRuler* HorizontalRuler() const { return m_horizontalRuler; }
    CScopeRuler* VerticalRuler() const { return m_verticalRuler; }
    // Playback and SER windows; null in the others.
    QSlider* SeekSlider() const { return m_seekSlider; }
    // Playback windows; null in the others.
    QLabel* SeekBackdrop() const { return m_seekBackdrop; }
    CMFCToolBarEx* PlaybackToolBar() const { return m_playbackToolBar; }
    // Widths of the pause and the spare button of the playback toolbar (-1 before
    // the toolbar was loaded).
    int PauseButtonWidth() const { return m_pauseButtonWidth; }
    int SpareButtonWidth() const { return m_spareButtonWidth; }

    // The frame is the active MDI child.
    bool IsActiveChild() const { return m_active; }

    // The parts are made; only now does the frame lay them out and pass messages
    // on to the rulers.
    bool IsCreated() const { return m_created; }
    void RecalcLayout();
    // Thickness of the rulers and height of the seek slider, as start-up scaled
    // them for the screen.
    static int RulerThickness();
    static int SliderHeight();

    // Shows the seek slider for `count` frames.
    void ShowSeekSlider(int count);
    void SetRulerResolution(double resolution);

    // Whether the window may close: never while its image is locked; an unsaved
    // image asks first.
    bool QueryClose();
    // Closes the window at once, without asking.
    void CloseWithoutCheck();

    // The live source.
    QString SourcePath() const { return m_sourcePath; }
    QString SourceDisplayName() const { return m_sourceDisplayName; }
    int SourceKind() const { return m_sourceKind; }
    int SourceSubKind() const { return m_sourceSubKind; }
    int BridgeVersion() const { return m_bridgeVersion; }
    bool IsSdkCamera() const;
    bool IsLibrarySourceSubKind1() const;
    bool SupportsExposureRoi() const;
    bool SupportsSensorRoi() const;
    bool SupportsWhiteBalanceRoi() const;
    bool IsCaptureBusy() const { return m_stillPending || m_timedCaptureRunning; }
    // A live source is open in the frame (its kind is set).
    bool HasOpenSource() const { return m_sourceKind != 0; }
    // The live window records the source it opened, and a pending still.
    void SetLiveSource(int kind, int subKind, int bridgeVersion)
    {
        m_sourceKind = kind;
        m_sourceSubKind = subKind;
        m_bridgeVersion = bridgeVersion;
    }
    void SetSourceNames(const QString& path, const QString& displayName)
    {
        m_sourcePath = path;
        m_sourceDisplayName = displayName;
    }
    void SetStillPending(bool pending) { m_stillPending = pending; }
    void SetTimedCaptureRunning(bool running) { m_timedCaptureRunning = running; }
    bool IsTimedCaptureRunning() const { return m_timedCaptureRunning; }
    // The live geometry's ROI as the camera object reports it; cleared for other
    // sources or a failed read.
    void RefreshLiveRoi();
    // The open source's handles, through which the view's camera rectangles reach
    // the camera.
    LiveCameraLink& CameraLink();

    LRESULT OnMessage(Message& m) override;

protected:
    using ViewFactory = CScopeView* (*)(CScopeFrame* frame, ViewKind kind, QWidget* parent);
    // `makeView` makes the view of kinds with a view class of their own.
    explicit CScopeFrame(ViewKind kind, ViewFactory makeView = nullptr);

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateParts(ViewFactory makeView);
    void CreatePlaybackToolBar();
    void WatchSubWindow();
    void OnMdiActivate(bool active);
    void CloseWindow();
    // The window the MDI area lies in (the main frame), once the frame is in one.
    QWidget* MainWindow();

    ViewKind m_kind;
    CScopeView* m_view = nullptr;
    bool m_created = false;
    CScopeRuler* m_horizontalRuler = nullptr;
    CScopeRuler* m_verticalRuler = nullptr;
    QSlider* m_seekSlider = nullptr;
    QLabel* m_seekBackdrop = nullptr;
    CMFCToolBarEx* m_playbackToolBar = nullptr;
    int m_pauseButtonWidth = -1;
    int m_spareButtonWidth = -1;
    bool m_stillPending = false;
    bool m_timedCaptureRunning = false;
    QString m_sourcePath;
    QString m_sourceDisplayName;
    int m_sourceKind = 0;
    int m_sourceSubKind = 0;
    int m_bridgeVersion = 0;

    bool m_closeWithoutCheck = false;
    bool m_active = false;
    QPointer<QWidget> m_subWindow;
    QPointer<QWidget> m_mainWindow;
    std::unique_ptr<LiveCameraLink> m_cameraLink;
};

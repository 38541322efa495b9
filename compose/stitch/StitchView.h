#pragma once
// The view of a live stitching (kind 4). Every frame of the live camera goes to
// the image-processing library's stitcher, which registers it against the canvas
// stitched so far; the view shows the part of the canvas in view, the running
// live frame at its registered place with an outline in the colour of the
// library's state, and the registration score, and it scrolls to keep the live
// frame in view. Once stopped the panorama stays as an unsaved image.
//
// While live the view's image block is the canvas description: a 40-byte header
// without pixels. The view then answers HasImage with false, so nothing reads
// pixels from it.

#include "libs/ostimar/ostimar.h"
#include "libs/velcor/velcor.h"
#include "view/LiveCompositions.h"
#include "view/ScopeView.h"

#include <QRect>

#include <atomic>
#include <cstdint>

struct OlvoFeedTable;

// What the result callback hands to the UI thread.
struct StitchResultRecord
{
    std::int32_t canvasWidth = 0;
    std::int32_t canvasHeight = 0;
    std::int32_t spare = 0;
    std::int32_t frameX = 0;
    std::int32_t frameY = 0;
    std::int32_t state = 0;
    float score = 0.0f; // percent
    std::int32_t contentChanged = 0;
    std::int32_t resized = 0;
};
static_assert(sizeof(StitchResultRecord) == 36);

// The stitcher's mode: 1 for a camera of the SDK (kind 1) with a capture handle
// whose model has bit 0x10 of the second flag word set and bit 0x4 of the first
// clear; otherwise 0.
int StitchModeFor(bool hasCaptureHandle, int cameraKind, std::uint64_t modelFlags);

// One axis of the following rule: the new scroll position for the current one,
// the client length, the zoomed canvas and frame lengths, and the frame's zoomed
// position; `eager` re-centres on every call.
int FollowPosition(int scroll, int client, int zoomedCanvas, int zoomedFrame, int framePosition, bool eager);

// One axis of the visible part of the canvas, in canvas pixels: start and length.
struct CanvasSpan
{
    int start = 0;
    int length = 0;
};
CanvasSpan VisibleCanvasSpan(int scroll, int client, int canvas, int num, int den);

class CStitchView : public CScopeView, public ILiveCompositionView
{
public:
    CStitchView(CScopeFrame* frame, ViewKind kind, QWidget* parent);
    ~CStitchView() override;
    static CScopeView* Create(CScopeFrame* frame, ViewKind kind, QWidget* parent);

    void OnInitialUpdate() override;
    bool CanEditImage() const override;
    bool HasImage() const override;
    bool ShouldDrawImage() const override;
    void OnZoomChanged() override;
    bool WantsBufferedPaint() const override;
    void DrawExtra(QPainter& painter, const QRect& visible) override;
    LRESULT OnMessage(Message& m) override;

    // Ends the mode; with `keep` the panorama becomes the view's image.
    void StopStitch(bool keep);

    bool IsLiveMode() const override { return m_liveFrame.load() != nullptr; }
    void SetAccepting(bool accepting) override { m_accepting = accepting; }
    void OnFrameActivated() override;
    void OnFrameDestroying() override;

    int CanvasWidth() const { return m_canvasWidth; }
    int CanvasHeight() const { return m_canvasHeight; }
    int FrameX() const { return m_frameX; }
    int FrameY() const { return m_frameY; }
    int State() const { return m_state; }
    float Score() const { return m_score; }
    int LibraryStatus() const { return m_libraryStatus.load(); }
    bool IsFrozen() const { return !m_unfrozen.load(); }
    bool IsAccepting() const { return m_accepting.load(); }
    bool NeedsReading() const { return m_needsReading; }
    QRect VisibleRect() const { return m_visible; }
    QRect BufferRect() const { return m_buffer; }
    const PackedDib* DisplayBuffer() const { return m_displayBuffer.get(); }
    // Reads of the display buffer from the library so far.
    int BufferReads() const { return m_bufferReads; }
    // The live frame's rectangle in document coordinates.
    QRect LiveRect() const;
    unsigned FedFrames() const { return m_fedFrames.load(); }

    // Test hooks: the stop's call of the library is seen with its arguments.
    using StopCall = BITMAPINFOHEADER* (*)(OstimarStitch stitcher, std::int32_t keep, std::int32_t autoCrop);
    static void SetStopCallForTest(StopCall call);

private:
    static void FrameHook(void* user, std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                          std::int32_t bitsPerChannel);
    static void OnResult(void* view, std::intptr_t a, std::intptr_t b, std::int32_t canvasWidth,
                         std::int32_t canvasHeight, std::intptr_t c, std::intptr_t d, std::int32_t spare,
                         std::int32_t frameX, std::int32_t frameY, std::int32_t state, float score,
                         std::int32_t contentChanged, std::int32_t resized);
    static void OnStatus(void* view, std::int32_t code);

    void RegisterStitchCommands();
    void HandleResult(const StitchResultRecord& record);
    void HandleError(int code);
    void Follow();
    void ComputeVisibleRect();
    void UpdateDisplayBuffer();
    void DropDisplayBuffer();
    void SetCanvasSize(int width, int height);
    void RequestRepaint();
    void SetStatusIcon(int state);
    QPoint DisplayOrigin() const;

    std::atomic<CScopeFrame*> m_liveFrame{nullptr};
    std::atomic<OstimarStitch> m_stitcher{nullptr};
    HVELCOR m_source = nullptr;
    bool m_hookInstalled = false;
    int m_liveWidth = 0;  // W
    int m_liveHeight = 0; // H
    int m_canvasWidth = 0;
    int m_canvasHeight = 0;
    int m_spare = 0;
    int m_frameX = 0;
    int m_frameY = 0;
    int m_state = 0;
    float m_score = -1.0f;
    int m_contentChanged = 0;
    int m_resized = 0;
    std::atomic<int> m_libraryStatus{0};
    std::atomic<bool> m_accepting{true};
    std::atomic<bool> m_unfrozen{true};
    bool m_needsReading = true;
    int m_followedX = 0;
    int m_followedY = 0;
    QRect m_visible;
    QRect m_buffer;
    // The processing library's frame feeds, as the frame's services give them.
    const OlvoFeedTable* const m_feeds;
    std::atomic<int> m_runningCallbacks{0};
    DibHandle m_displayBuffer;
    int m_bufferReads = 0;
    double m_pendingResolution = 0.0;
    std::atomic<unsigned> m_fedFrames{0};
    std::atomic<bool> m_repaintPending{false};
};

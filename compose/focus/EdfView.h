#pragma once
// The view of a live focus stacking (kind 5). Every frame of the live camera goes
// to the image-processing library's focus stacker, which keeps an all-in-focus
// image; the view shows that image and, in one corner, a small inset with the
// running live video, which the user can drag to another corner. Once stopped the
// stacked image stays as an ordinary unsaved image.
//
// The frame hook runs on the capture library's thread and the stacker's callbacks
// on the library's threads: they only feed the library and post messages.

#include "libs/ostimar/ostimar.h"
#include "libs/velcor/velcor.h"
#include "view/LiveCompositions.h"
#include "view/ScopeView.h"

#include <QRect>

#include <atomic>
#include <cstdint>

struct OlvoFeedTable;

class CEdfView : public CScopeView, public ILiveCompositionView
{
public:
    CEdfView(CScopeFrame* frame, ViewKind kind, QWidget* parent);
    ~CEdfView() override;
    static CScopeView* Create(CScopeFrame* frame, ViewKind kind, QWidget* parent);

    void OnInitialUpdate() override;
    bool CanEditImage() const override;
    bool HasImage() const override;
    bool ShouldDrawImage() const override;
    QRect GetExcludedRect(int& code) const override;
    bool WantsBufferedPaint() const override;
    void DrawExtra(QPainter& painter, const QRect& visible) override;
    LRESULT OnMessage(Message& m) override;

    // Ends the mode: the stacked image stays. Nothing happens once stopped.
    void StopEdf(bool refreshThumbnail);

    bool IsLiveMode() const override { return m_liveFrame.load() != nullptr; }
    void SetAccepting(bool accepting) override { m_accepting = accepting; }
    void OnFrameDestroying() override;

    // 1 bottom left, 2 bottom right, 3 top left, 4 top right.
    int Corner() const { return m_corner; }
    int HotCorner() const { return m_hotCorner; }
    bool IsDragging() const { return m_dragging; }
    bool IsFrozen() const { return !m_unfrozen.load(); }
    bool IsAccepting() const { return m_accepting.load(); }
    // Inset width in percent of the client width.
    int InsetPercent() const { return m_insetSize; }
    // The inset's client rectangle in a corner.
    QRect InsetRect(int corner) const;
    // Frames handed to the stacker so far.
    unsigned FedFrames() const { return m_fedFrames.load(); }
    // Calls of the frame hook still inside; a frame that passed the freeze check
    // just before a freeze is still fed and counted until it leaves.
    int FeedsRunning() const { return m_runningCallbacks.load(); }

    // The inset width in percent for a "Size" index.
    static int InsetPercentForIndex(int index);
    // The inset rectangle for a corner of a client rectangle, the percent and the
    // live size (the live height over the live width gives the inset's height).
    static QRect InsetRectFor(int corner, const QRect& client, int percent, int liveWidth, int liveHeight);
    // ("EDF", "Pos") as a corner: 0 becomes 1, negative and above 4 become 4.
    static int CornerFromProfile(int value);

    // Test hook: the start grab of the next views fails.
    static void SetStartGrabFailsForTest(bool fails);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static void FrameHook(void* user, std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                          std::int32_t bitsPerChannel);
    static void DataReady(void* view);
    static void Error(void* view, std::int32_t code);

    void RegisterEdfCommands();
    void ReadInsetSize();
    // Asks the UI thread for a repaint; at most one request waits.
    void RequestRepaint();
    HVELCOR SourceHandle() const;
    void SetCursorResource(int slot);
    void CancelDrag();

    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_accepting{true};
    std::atomic<bool> m_unfrozen{true};
    bool m_dragging = false;
    std::atomic<CScopeFrame*> m_liveFrame{nullptr};
    int m_hotCorner = 0;
    int m_corner = 1;
    int m_insetSize = 25;
    std::atomic<OstimarEdf> m_stacker{nullptr};
    // The processing library's frame feeds, as the frame's services give them.
    const OlvoFeedTable* const m_feeds;
    std::atomic<int> m_runningCallbacks{0};

    DibHandle m_pendingImage;        // the start image until the view takes it
    double m_pendingResolution = 0.0;
    HVELCOR m_source = nullptr; // the live frame's capture handle the hook is on
    bool m_hookInstalled = false;
    bool m_mouseHeld = false;
    bool m_insetPass = false; // the inset is drawn once, over the whole client area
    std::atomic<unsigned> m_fedFrames{0};
    std::atomic<bool> m_repaintPending{false};
};

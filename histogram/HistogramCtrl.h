#pragma once
// The drawing surface of the histogram pane: the level histogram of the active
// still image or of the live camera, one plane or red, green and blue, on a linear
// or logarithmic scale, with zoom on both axes, panning, an axis and an optional
// statistics line. Live counts arrive on the camera's thread and pass through three
// reused buffers; only HistogramFrameCallback runs off the UI thread.

#include "histogram/HistogramMath.h"
#include "platform/PostedMessage.h"

#include <QFont>
#include <QImage>
#include <QPolygon>
#include <QWidget>

#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>
#include <vector>

class CHistogramCtrl : public MessageReceiver<QWidget>
{
public:
    explicit CHistogramCtrl(QWidget* parent = nullptr);
    ~CHistogramCtrl() override;

    // A new format: bits of a level index (1 to 16; anything else clears the
    // control), one plane or three, live (three pooled buffers) or still (one).
    // Resets zoom and scroll.
    void SetFormat(int bits, bool mono, bool live);
    // The counts of the current format: planes * levels values, plane after plane.
    void PushBins(const std::uint32_t* data);
    // The camera's path: counts of the given format, dropped unless a free buffer
    // of exactly that format is at hand. Returns whether they were queued.
    bool PushLiveBins(const std::uint32_t* data, int bits, bool mono);

    void ZoomIn(bool horizontal);
    void ZoomOut(bool horizontal);
    void ClampScroll();
    histogram::PlotRect GetPlotRect() const;

    // What the pane reads and writes.
    static constexpr int MaxZoom() { return histogram::kMaxZoom; }
    bool HasData() const { return m_current != nullptr; }
    // The format is a camera's (SetFormat with live), not a still image's.
    bool IsLive() const { return m_live; }
    const std::uint32_t* Current() const { return m_current ? m_current->counts.data() : nullptr; }
    int Bits() const { return m_bits.load(); }
    bool Mono() const { return m_mono.load(); }
    int Levels() const { return m_bits ? 1 << m_bits : 0; }
    int Planes() const { return m_mono ? 1 : 3; }
    bool Linear() const { return m_linear; }
    bool ShowStats() const { return m_showStats; }
    void SetLinear(bool linear) { m_linear = linear; }
    void SetShowStats(bool show) { m_showStats = show; }
    int ZoomX() const { return m_zoomX; }
    int ZoomY() const { return m_zoomY; }
    int ScrollX() const { return m_scrollX; }
    int ScrollY() const { return m_scrollY; }
    void ResetView();
    bool IsPanning() const { return m_panning; }
    int TextHeight() const { return m_textHeight; }

    // The statistics line as the last paint drew it (empty when none).
    QString StatisticsLine() const { return m_statisticsLine; }

    LRESULT OnMessage(Message& m) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // One zoom step along an axis, the plot's centre kept in place; `step` gives
    // the next zoom factor.
    void ZoomBy(bool horizontal, int (*step)(int zoom));

    // One buffer of counts with the format it was made for; a buffer of an older
    // generation is never queued.
    struct CountBuffer
    {
        std::vector<std::uint32_t> counts;
        unsigned generation = 0;
        int bits = 0;
        bool mono = false;
    };
    // A first-in first-out queue of at most three buffers that never allocates
    // once made.
    class BufferQueue
    {
    public:
        BufferQueue() { m_items.reserve(4); }
        bool empty() const { return m_items.empty(); }
        void push(CountBuffer* b) { m_items.push_back(b); }
        CountBuffer* pop()
        {
            CountBuffer* front = m_items.front();
            m_items.erase(m_items.begin());
            return front;
        }
        void clear()
        {
            for (CountBuffer* b : m_items)
                delete b;
            m_items.clear();
        }

    private:
        std::vector<CountBuffer*> m_items;
    };

    void DrawHistogram(QPainter& painter);
    void DrawAxis(QPainter& painter, const histogram::PlotRect& plot, int levels);
    void DrawStatistics(QPainter& painter, const histogram::PlotRect& plot, int levels);
    void TakeFilledBuffer();
    void UpdateCursor();
    histogram::View CurrentView() const;
    void FollowDrag(const QPoint& pos);

    int m_maxZoom = histogram::kMaxZoom;
    int m_textHeight = 0;
    bool m_linear = false;
    bool m_showStats = false;
    std::atomic<bool> m_mono{true};
    bool m_live = false;
    bool m_panning = false;
    bool m_tracking = false;
    std::atomic<int> m_bits{0};
    std::vector<histogram::Point> m_points;
    std::vector<double> m_logValues;
    CountBuffer* m_current = nullptr;
    BufferQueue m_freeBuffers;
    BufferQueue m_filledBuffers;
    std::mutex m_lock;
    int m_zoomX = 100;
    int m_zoomY = 100;
    int m_scrollX = 0;
    int m_scrollY = 0;
    QPoint m_dragStart;
    QPoint m_dragScroll;
    QPoint m_mousePos{INT_MIN, INT_MIN};

    unsigned m_generation = 0; // of the buffers SetFormat made last
    QFont m_labelFont;
    QImage m_canvas;
    QPolygon m_polyline;
    QString m_statisticsLine;
};

// The camera SDK's histogram callback (its own thread): format has the bits in its
// low 8 bits and bit 15 set for one plane; context is the control.
void HistogramFrameCallback(const unsigned* data, unsigned format, void* context);

#pragma once
// The line profile graph: up to four integer series (red, green, blue, luma) over
// the sample index, with arrowed axes, tick labels, a dotted grid, an optional
// statistics line, zoom per axis, panning by drag and by the wheel, and output as a
// 24-bit packed image. The profile dialog talks to it through IGraph and its
// CGraph holder; the graph takes the place of a placeholder widget of the dialog.

#include "imaging/PackedDib.h"
#include "imaging/ProfileSample.h"
#include "imageui/dialogs/GraphScale.h"
#include "platform/WinTypes.h"

#include <QFont>
#include <QPolygon>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class QPainter;


class IGraph
{
public:
    // Puts the graph in the placeholder's place (its geometry and its layout slot).
    virtual void Attach(QWidget* placeholder) = 0;
    // A new 24-bit image of the graph at its client size, or null; the caller frees it.
    virtual PackedDib* RenderToDib() = 0;
    virtual void Invalidate() = 0;
    virtual void SetBackColor(COLORREF color) = 0;
    virtual COLORREF GetBackColor() const = 0;
    // Copies `count` values of each series (null series read as zeros) and, when
    // `fullScale` is not 0, the top of the value range. True when the view was reset.
    virtual bool SetData(const int* red, const int* green, const int* blue, const int* luma, unsigned count,
                         int fullScale) = 0;
    virtual void ZoomOut(bool horizontal) = 0;
    virtual void ZoomIn(bool horizontal) = 0;
    virtual bool CanZoomOut(bool horizontal) const = 0;
    virtual bool CanZoomIn(bool horizontal) const = 0;
    virtual bool HasData() const = 0;
    virtual bool GetShowStats() const = 0;
    virtual void SetShowStats(bool show) = 0;
    virtual void ResetZoom() = 0;
    // Appends (red, green, blue) of every sample, each cut to 16 bits; *fullScale
    // receives the full scale.
    virtual void GetData(std::vector<COLORREF16>& samples, int* fullScale) const = 0;

protected:
    ~IGraph() = default;
};

// A rectangle as the graph computes it: right and bottom exclusive.
struct GraphRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// The whole state of the graph and every IGraph operation; CGraphImpl adds the
// input handling. Holds its four series inside (about 8 MiB): always on the heap.
class CGraphBase : public QWidget, public IGraph
{
public:
    static constexpr unsigned kMaxSamples = 524288;

    explicit CGraphBase(bool showStats, QWidget* parent = nullptr);

    void Attach(QWidget* placeholder) override;
    PackedDib* RenderToDib() override;
    void Invalidate() override;
    void SetBackColor(COLORREF color) override { m_backColor = color; }
    COLORREF GetBackColor() const override { return m_backColor; }
    bool SetData(const int* red, const int* green, const int* blue, const int* luma, unsigned count,
                 int fullScale) override;
    void ZoomOut(bool horizontal) override;
    void ZoomIn(bool horizontal) override;
    bool CanZoomOut(bool horizontal) const override;
    bool CanZoomIn(bool horizontal) const override;
    bool HasData() const override { return m_count > 0; }
    bool GetShowStats() const override { return m_showStats; }
    void SetShowStats(bool show) override;
    void ResetZoom() override;
    void GetData(std::vector<COLORREF16>& samples, int* fullScale) const override;

    // The visible ranges, the tick steps (-1: none) and the plot rectangle.
    AxisRange SampleRange() const { return {m_start, m_end}; }
    AxisRange ValueRange() const { return {m_low, m_high}; }
    int HorizontalTickStep() const { return m_tickX; }
    int VerticalTickStep() const { return m_tickY; }
    GraphRect PlotRect() const { return m_plot; }
    int FullScale() const { return m_fullScale; }
    bool IsDragging() const { return m_dragging; }

    // Draws the whole graph into `rect` of the painter.
    void Draw(QPainter& painter, const GraphRect& rect) const;
    // The statistics line for the current data (empty without data).
    QString StatisticsText() const;
    // True when the red series differs from the green or the blue one.
    bool IsColorData() const;

protected:
    void UpdatePlotRect();
    void UpdateTickSteps();
    void SetRange(bool horizontal, AxisRange range);
    // Starts, follows and ends a drag (client points); Cancel stops without a pan.
    void BeginDrag(QPoint point);
    void DragTo(QPoint point);
    void EndDrag(QPoint point);
    void CancelMode();
    // Moves the value range by a wheel delta; false for a zero delta.
    bool Wheel(int delta);
    bool InPlot(QPoint point) const;
    // True when the client is larger than the margins: only then is the graph drawn.
    bool FitsMargins() const;

private:
    void PanTo();
    void DrawTicks(QPainter& painter) const;
    void DrawSeries(QPainter& painter, const GraphRect& inset, int x0) const;
    void DrawCurve(QPainter& painter, const int* values) const;
    QPoint MapPoint(int index, int value) const;

    QPoint m_dragStart;
    QPoint m_dragCurrent;
    bool m_dragging = false;
    AxisRange m_savedSamples;
    AxisRange m_savedValues;

    COLORREF m_backColor = 0xFFFFFF;
    COLORREF m_gridColor = 0x969696;
    COLORREF m_axisColor = 0x000000;
    int m_leftMargin;
    int m_topMargin;
    int m_rightMargin;
    int m_bottomMargin;
    int m_arrow;
    int m_labelGap;
    int m_lineHeight = 0;
    bool m_showStats;
    QFont m_font;
    int m_leftLabelWidth = 0;
    int m_bottomBand = 0;
    GraphRect m_plot;

    int m_start = 0;
    int m_end = 0;
    int m_floor = 0;
    int m_fullScale = 255;
    int m_low = 0;
    int m_high = 255;
    int m_tickX = -1;
    int m_tickY = -1;
    unsigned m_count = 0;
    std::array<int, kMaxSamples> m_red{};
    std::array<int, kMaxSamples> m_green{};
    std::array<int, kMaxSamples> m_blue{};
    std::array<int, kMaxSamples> m_luma{};
};

// The graph as a widget: paint, size, the drag with its hand cursors and the wheel.
class CGraphImpl : public CGraphBase
{
public:
    explicit CGraphImpl(bool showStats, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdateCursor(QPoint point);
};

// Long profiles put many samples on one pixel column. A run of points with the same
// x covers the span between its lowest and highest point, so its first, lowest,
// highest and last point draw the same pixels as all of them: runs longer than four
// are cut to those four.
void CollapseColumnRuns(QPolygon& points);

// The dialog's holder of its graph: converts profiles and forwards.
class CGraph
{
public:
    explicit CGraph(IGraph* graph = nullptr) : m_graph(graph) {}
    void SetGraph(IGraph* graph) { m_graph = graph; }
    IGraph* Graph() const { return m_graph; }

    // Builds the red, green, blue and luma series of `count` samples and hands them
    // over; the result of IGraph::SetData (false without memory).
    bool SetProfile(const COLORREF16* samples, unsigned count, std::uint16_t fullScale);
    void Invalidate() { m_graph->Invalidate(); }
    void ZoomOut(bool horizontal) { m_graph->ZoomOut(horizontal); }
    void ZoomIn(bool horizontal) { m_graph->ZoomIn(horizontal); }
    bool CanZoomIn(bool horizontal) const { return m_graph->CanZoomIn(horizontal); }
    void GetData(std::vector<COLORREF16>& samples, int* fullScale) const { m_graph->GetData(samples, fullScale); }
    // Asks for a PNG or BMP file name and saves the graph there.
    void SaveAs(QWidget* parent = nullptr);
    // Saves the rendered graph as the file's extension says; a file that cannot be
    // written shows the error box. True when written.
    bool SaveTo(const QString& path);

private:
    IGraph* m_graph;
};

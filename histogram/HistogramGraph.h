#pragma once
// A small level histogram with an axis and two draggable range markers. The
// graph keeps no range: its owner does, and hands it over through IHistogramGraph
// whenever the graph draws or hit-tests, and takes the new one when a drag ends.

#include "histogram/HistogramGraphMath.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

class IHistogramGraph
{
public:
    virtual ~IHistogramGraph() = default;
    // The owner writes all four entries of both arrays (0 blue, 1 green, 2 red, 3 luminance).
    virtual void GetRange(std::uint16_t lows[4], std::uint16_t highs[4]) = 0;
    // A drag ended: the owner stores the range and updates what shows it.
    virtual void SetRange(const std::uint16_t lows[4], const std::uint16_t highs[4]) = 0;
};

class CHistogramGraph : public QWidget
{
public:
    CHistogramGraph(int bits, IHistogramGraph* owner, QWidget* parent = nullptr);

    // The source's colour mode is known: luminance markers for mono, all colours
    // otherwise; the planes are emptied. No repaint.
    void Clear(bool mono);
    // Four consecutive planes of Levels floats: luminance, red, green, blue.
    void SetBins(const float* planes);

    // Renders the whole client as it is painted.
    QImage Render() const;

    int Bits;
    int MaxLevel;
    int Levels;
    IHistogramGraph* Owner;
    std::uint8_t Channel = 4;   // 0 blue, 1 green, 2 red, 3 luminance, 4 all colours
    std::uint8_t Mono = 0;
    std::uint8_t DraggingLow = 0;
    std::uint8_t DraggingHigh = 0;
    std::uint8_t Editable = 0;
    std::uint8_t ShowCurves = 0;
    std::uint8_t ShowAll = 0;
    std::uint8_t Linear = 1;
    QPoint DragPoint;
    std::vector<float> Planes[4];   // luminance, red, green, blue
    int TextHeight = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    histogram_graph::PlotRect Plot() const;
    QFont LabelFont() const;
    int HitTest(QPoint point) const;
    void UpdateCursor(QPoint point);
    // The plane of a channel number (0 blue .. 3 luminance).
    const std::vector<float>& PlaneOf(int channel) const;
    bool HoldsData(int channel) const;

    bool m_captured = false;
};

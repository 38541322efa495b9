// The histogram graph as a widget: what it draws at small sizes, how its markers
// are drawn, and drags driven by the mouse against a recording owner.

#include "histogram/HistogramGraph.h"

#include "platform/Dpi.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"

#include <gtest/gtest.h>

#include <QTest>

#include <vector>

namespace {

class RangeOwner : public IHistogramGraph
{
public:
    void GetRange(std::uint16_t l[4], std::uint16_t h[4]) override
    {
        ++gets;
        std::copy(lows.begin(), lows.end(), l);
        std::copy(highs.begin(), highs.end(), h);
    }
    void SetRange(const std::uint16_t l[4], const std::uint16_t h[4]) override
    {
        ++sets;
        std::copy(l, l + 4, lows.begin());
        std::copy(h, h + 4, highs.begin());
    }
    histogram_graph::Range lows{0, 0, 0, 0};
    histogram_graph::Range highs{255, 255, 255, 255};
    int gets = 0;
    int sets = 0;
};

class HistogramGraphTest : public ::testing::Test
{
protected:
    void SetUp() override { SetScreenDpi(96, 96); }

    // Luminance, red, green, blue planes with a ramp in every plane.
    static std::vector<float> Ramps(int levels)
    {
        std::vector<float> planes(std::size_t(levels) * 4);
        for (int p = 0; p < 4; ++p)
            for (int i = 0; i < levels; ++i)
                planes[std::size_t(p) * levels + i] = float(i + 1);
        return planes;
    }

    static int CountPixels(const QImage& image, QRect area, QRgb colour, bool equal)
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if ((image.pixel(x, y) == colour) == equal)
                    ++n;
        return n;
    }
};

TEST_F(HistogramGraphTest, SmallGraphsDropLabelsThenCurves)
{
    RangeOwner owner;
    CHistogramGraph graph(8, &owner);
    graph.ShowCurves = 1;
    const auto planes = Ramps(256);
    graph.SetBins(planes.data());
    const QRgb back = ToQColor(GetThemeBackColor()).rgb();
    const QRgb text = ToQColor(GetThemeTextColor()).rgb();

    // Wider than 100 px the band under the plot holds ticks and numbers (its
    // first row also carries the markers' feet).
    graph.resize(101, 80);
    QImage image = graph.Render();
    const int pb = 80 - graph.TextHeight;
    const QRect band(0, pb + 1, 100, graph.TextHeight - 1);
    EXPECT_GT(CountPixels(image, band, back, false), 0);
    graph.resize(100, 80);
    image = graph.Render();
    EXPECT_EQ(CountPixels(image, band, back, false), 0);
    // Curves are still drawn inside the frame.
    EXPECT_GT(CountPixels(image.copy(1, 1, 98, pb - 2), QRect(0, 0, 98, pb - 2), back, false), 0);

    // Narrower than 16 px: only the frame; and nothing to grab.
    graph.resize(15, 80);
    graph.Editable = 1;
    image = graph.Render();
    for (int y = 1; y < pb - 1; ++y)
        for (int x = 1; x < 14; ++x)
            ASSERT_EQ(image.pixel(x, y), back) << x << "," << y;
    EXPECT_EQ(image.pixel(0, 10), text);
    QTest::mousePress(&graph, Qt::LeftButton, {}, QPoint(0, 10));
    EXPECT_EQ(graph.DraggingLow, 0);
}

TEST_F(HistogramGraphTest, OneCurveMarkersAndEmptyPlanes)
{
    RangeOwner owner;
    owner.lows = {0, 0, 51, 0};
    owner.highs = {255, 255, 204, 255};
    CHistogramGraph graph(8, &owner);
    graph.resize(256, 100);
    graph.ShowCurves = 1;
    graph.Channel = 2;
    const QRgb marker = qRgb(0xFF, 0x00, 0xFF);
    const int pb = 100 - graph.TextHeight;

    // A plane of zeros: no curve and no markers.
    QImage image = graph.Render();
    EXPECT_EQ(CountPixels(image, image.rect(), marker, true), 0);
    EXPECT_EQ(owner.gets, 0);

    const auto planes = Ramps(256);
    graph.SetBins(planes.data());
    image = graph.Render();
    EXPECT_EQ(image.pixel(51, pb / 2), marker);
    EXPECT_EQ(image.pixel(204, pb / 2), marker);

    // In log mode a plane with one positive bin draws nothing, markers included.
    std::vector<float> single(256 * 4, 0.0f);
    single[256 + 30] = 5.0f;   // red
    graph.SetBins(single.data());
    graph.Linear = 0;
    EXPECT_EQ(CountPixels(graph.Render(), QRect(0, 0, 256, pb), marker, true), 0);
}

TEST_F(HistogramGraphTest, ThreeCurveMarkersInvert)
{
    RangeOwner owner;
    owner.lows = {40, 80, 120, 0};
    owner.highs = {200, 210, 220, 255};
    CHistogramGraph graph(8, &owner);
    graph.resize(256, 100);
    graph.ShowCurves = 1;
    std::vector<float> planes(256 * 4, 0.0f);
    planes[256 * 3 + 10] = planes[256 * 3 + 11] = 1.0f;   // blue only, low on the plot
    graph.SetBins(planes.data());
    const QRgb back = ToQColor(GetThemeBackColor()).rgb();
    const QImage image = graph.Render();
    // Only the blue channel holds data, so only its markers are drawn, inverted.
    EXPECT_EQ(image.pixel(40, 5), (~back & 0xFFFFFF) | 0xFF000000);
    EXPECT_EQ(image.pixel(200, 5), (~back & 0xFFFFFF) | 0xFF000000);
    EXPECT_EQ(image.pixel(80, 5), back);
}

TEST_F(HistogramGraphTest, DragsReachTheOwner)
{
    RangeOwner owner;
    owner.lows = {10, 20, 30, 7};
    owner.highs = {200, 210, 220, 9};
    CHistogramGraph graph(8, &owner);
    graph.resize(256, 100);   // x = level · 256 / 255
    graph.ShowCurves = 1;
    graph.Editable = 1;

    // All colours: the smallest low is grabbed, all three lows move.
    QTest::mousePress(&graph, Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_EQ(graph.DraggingLow, 1);
    QTest::mouseMove(&graph, QPoint(101, 20));
    EXPECT_EQ(graph.DragPoint.x(), 101);
    QTest::mouseRelease(&graph, Qt::LeftButton, {}, QPoint(101, 20));
    EXPECT_EQ(graph.DraggingLow, 0);
    EXPECT_EQ(owner.sets, 1);
    EXPECT_EQ(owner.lows, (histogram_graph::Range{100, 100, 100, 7}));
    EXPECT_EQ(owner.highs, (histogram_graph::Range{200, 210, 220, 9}));

    // Red alone: the high dropped onto the low widens around it.
    graph.Channel = 2;
    QTest::mousePress(&graph, Qt::LeftButton, {}, QPoint(220, 20));
    EXPECT_EQ(graph.DraggingHigh, 1);
    QTest::mouseRelease(&graph, Qt::LeftButton, {}, QPoint(101, 20));
    EXPECT_EQ(owner.lows[2], 99);
    EXPECT_EQ(owner.highs[2], 101);

    // The luminance markers are not draggable on a colour source, nor colour ones on mono.
    graph.Channel = 3;
    QTest::mousePress(&graph, Qt::LeftButton, {}, QPoint(7, 20));
    EXPECT_EQ(graph.DraggingLow, 0);
    graph.Clear(true);
    EXPECT_EQ(graph.Channel, 3);
    graph.Channel = 0;
    QTest::mousePress(&graph, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_EQ(graph.DraggingLow, 0);
    graph.Channel = 3;
    QTest::mousePress(&graph, Qt::LeftButton, {}, QPoint(7, 20));
    EXPECT_EQ(graph.DraggingLow, 1);
    QTest::mouseRelease(&graph, Qt::LeftButton, {}, QPoint(300, 20));   // clamped to the right end
    EXPECT_EQ(owner.lows[3], 9);
    EXPECT_EQ(owner.highs[3], 255);
    EXPECT_EQ(owner.sets, 3);
}

} // namespace

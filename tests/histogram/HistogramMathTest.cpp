/*
 * Checks the histogram's arithmetic and its text export against numbers worked out by hand,
 * without a widget. Zooms are percentages and scrolls are pixels of the zoomed plot, and the two
 * travel together in a View whose default is unzoomed and unscrolled. Counts lie plane after plane
 * in one array, so level i of plane p is at p * levels + i.
 */
#include "histogram/HistogramMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

using namespace histogram;

TEST(HistogramZoom, StepsInAndOutFollowTheTruncatingSequence)
{
    // Each step is the last zoom times 1.5 with the fraction cut off: 225 gives 337, not 338. The
    // last step would be 12921 and stops at 10000.
    const std::vector<int> in = {150, 225, 337, 505, 757, 1135, 1702, 2553, 3829, 5743, 8614, 10000};
    int zoom = 100;
    for (int expected : in) {
        zoom = ZoomInStep(zoom);
        EXPECT_EQ(zoom, expected);
    }
    EXPECT_EQ(ZoomInStep(zoom), kMaxZoom);

    // Going out takes two thirds, again cut off, starting from the 10000 reached above. The way
    // back therefore meets other values than the way in, and its last step, 76, is held at 100.
    const std::vector<int> out = {6666, 4444, 2962, 1974, 1316, 877, 584, 389, 259, 172, 114, 100};
    for (int expected : out) {
        zoom = ZoomOutStep(zoom);
        EXPECT_EQ(zoom, expected);
    }
    EXPECT_EQ(ZoomOutStep(zoom), 100);
}

TEST(HistogramZoom, ScrollKeepsTheCentreAndStaysInRange)
{
    // 200 px at 100 %: the centre (level 100) stays the centre at 150 %.
    EXPECT_EQ(ScrollKeepingCentre(0, 200, 100, 150), 50);
    // 200 px at 150 % make 300 px, of which 100 do not fit. The centre above moves from 100 to
    // 150, less half the view: 50.
    EXPECT_EQ(MaxScroll(200, 150), 100);
    struct Row
    {
        // At 100 % nothing is hidden, so any scroll is clamped to 0, as in the last row.
        int scroll, extent, zoom, clamped;
    } rows[] = {{-5, 200, 150, 0}, {40, 200, 150, 40}, {500, 200, 150, 100}, {30, 200, 100, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(ClampScroll(r.scroll, r.extent, r.zoom), r.clamped) << r.scroll << " " << r.zoom;
}

TEST(HistogramAxis, StepTableByWidthOfHundredLevels)
{
    // The rows at 2 and 2.1, and at 20000 and 20001, show that a limit belongs to the coarser
    // step: 2 still gives 5000, 2.1 gives 2000.
    struct Row
    {
        double e;
        int step;
    } rows[] = {{1, 5000},   {2, 5000},  {2.1, 2000}, {4, 2000},    {9, 1000},     {50, 500},
                {80, 200},   {150, 100}, {400, 50},   {800, 20},    {1000, 10},    {10000, 5},
                {20000, 2},  {20001, 1}};
    for (const Row& r : rows)
        EXPECT_EQ(AxisStep(r.e), r.step) << r.e;
    // 256 levels over 512 px at 96 dpi: 100 levels are 200 px wide.
    EXPECT_DOUBLE_EQ(HundredLevelsWidth(512, 100, 256, 96), 200.0);
}

TEST(HistogramAxis, ZeroAndEndLabelsFollowTheScrolledView)
{
    const PlotRect plot{0, 0, 600, 100};
    // A fixed 6 px per character keeps the layout independent of fonts; "255" is 18 px wide.
    const auto width = [](const std::string& text) { return int(text.size()) * 6; };

    // Whole range in view: both end labels; the tick at 250 would run into "255".
    AxisLayout all = LayoutAxis(plot, View{}, 256, 50, width);
    EXPECT_TRUE(all.zeroLabel);
    EXPECT_TRUE(all.endLabel);
    // Ticks stand at 50, 100, 150, 200 and 250; level 0 has its own label and is no tick. The one
    // at 250 lies near x 586 of 600, where the end label needs the room, so it keeps its mark but
    // loses its number.
    ASSERT_EQ(all.ticks.size(), 5u);
    EXPECT_EQ(all.ticks.back().level, 250u);
    EXPECT_FALSE(all.ticks.back().labelled);
    EXPECT_TRUE(all.ticks[3].labelled);

    // Zoomed and scrolled one pixel right: no "0", and the last level is not in view.
    View scrolled;
    scrolled.zoomX = 150;
    // At 150 % the axis is 900 px long and can scroll by 300, so one pixel is enough to push level
    // 0 out of view.
    scrolled.scrollX = 1;
    AxisLayout part = LayoutAxis(plot, scrolled, 256, 50, width);
    EXPECT_FALSE(part.zeroLabel);
    EXPECT_FALSE(part.endLabel);
    for (const AxisTick& tick : part.ticks) {
        EXPECT_TRUE(tick.labelled);
        // Ticks outside the view are left out of the list, not returned with a position beyond the
        // plot.
        EXPECT_GE(tick.x, plot.left);
        EXPECT_LE(tick.x, plot.right);
    }

    // Scrolled to the end: the end label shows again.
    scrolled.scrollX = MaxScroll(600, 150);
    EXPECT_TRUE(LayoutAxis(plot, scrolled, 256, 50, width).endLabel);
}

TEST(HistogramStatistics, PlanesHoverAndScales)
{
    // Plane 0: 2 at level 1, 2 at level 3 (mean 2, population spread 1).
    // Plane 1: 100 at level 2. Plane 2: empty.
    std::vector<std::uint32_t> counts(3 * 4, 0);
    // Four levels per plane, so 4 + 2 below is level 2 of the second plane.
    counts[1] = 2;
    counts[3] = 2;
    counts[4 + 2] = 100;
    const StatLabels labels{"Max", "Min", "Avg", "Std"};
    struct Row
    {
        // A hover of -1 leaves out the X and Y part. On the logarithmic scale Y is the base 10
        // logarithm, 0.30 for a count of 2 and 2.00 for 100, while an empty bin reads 0.00. A
        // plane without counts gives zeros throughout.
        int planes, hover;
        bool linear;
        const char* text;
    } rows[] = {
        {1, -1, true, "Max: 3; Min: 1; Avg: 2.00; Std: 1.00"},
        {1, 3, true, "Max: 3; Min: 1; Avg: 2.00; Std: 1.00; X: 3, Y: 2"},
        {1, 3, false, "Max: 3; Min: 1; Avg: 2.00; Std: 1.00; X: 3, Y: 0.30"},
        {1, 0, false, "Max: 3; Min: 1; Avg: 2.00; Std: 1.00; X: 0, Y: 0.00"},
        {3, -1, true, "Max: 3, 2, 0; Min: 1, 2, 0; Avg: 2.00, 2.00, 0.00; Std: 1.00, 0.00, 0.00"},
        {3, 2, true,
         "Max: 3, 2, 0; Min: 1, 2, 0; Avg: 2.00, 2.00, 0.00; Std: 1.00, 0.00, 0.00; X: 2; Y: 0, 100, 0"},
        {3, 2, false,
         "Max: 3, 2, 0; Min: 1, 2, 0; Avg: 2.00, 2.00, 0.00; Std: 1.00, 0.00, 0.00; X: 2; Y: 0.00, 2.00, 0.00"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(StatisticsText(counts.data(), r.planes, 4, r.hover, r.linear, labels), r.text);
}

TEST(HistogramStatistics, HoverNeedsTheMouseStrictlyInsideThePlot)
{
    const PlotRect plot{10, 10, 266, 110};
    EXPECT_EQ(HoverLevel(INT_MIN, INT_MIN, plot, View{}, 256), -1);
    // x 10 is the plot's left edge and counts as outside; one pixel further is level 1, as 256 px
    // carry 256 levels.
    EXPECT_EQ(HoverLevel(10, 50, plot, View{}, 256), -1);
    EXPECT_EQ(HoverLevel(11, 50, plot, View{}, 256), 1);
    EXPECT_EQ(HoverLevel(138, 50, plot, View{}, 256), 128);
    View zoomed;
    zoomed.zoomX = 200;
    zoomed.scrollX = 256;
    // 128 px into the view plus 256 scrolled is 384, which at 200 % is level 192.
    EXPECT_EQ(HoverLevel(138, 50, plot, zoomed, 256), 192);
}

TEST(HistogramVertices, LinearRoundsAndLogarithmicNeedsCountsOfTwo)
{
    const PlotRect plot{0, 0, 100, 100};
    std::vector<std::uint32_t> counts = {0, 3, 1, 2};
    std::vector<Point> points(4);
    ASSERT_TRUE(LinearVertices(counts.data(), 1, 4, plot, View{}, points.data()));
    // n = 100 * count / 3 rounded: 0, 100, 33, 67.
    EXPECT_EQ(points[0].y, 99);
    // y is the bottom less 1 less n, so the fullest bin ends one pixel above the plot: 99 - 100 =
    // -1. Rounding shows in the last point, where 66.67 becomes 67 and y 32.
    EXPECT_EQ(points[1].y, -1);
    EXPECT_EQ(points[2].y, 66);
    EXPECT_EQ(points[3].y, 32);
    EXPECT_EQ(points[2].x, 50);

    // Working space for the logarithms, one per level, supplied by the caller just like the
    // points.
    std::vector<double> logs(4);
    std::vector<std::uint32_t> singles = {1, 1, 0, 1};
    // The logarithm of 1 is 0, so single counts leave no height to scale by and the call reports
    // that there is no curve.
    EXPECT_FALSE(LogVertices(singles.data(), 1, 4, plot, View{}, logs.data(), points.data()));
    EXPECT_FALSE(LinearVertices(std::vector<std::uint32_t>(4, 0).data(), 1, 4, plot, View{}, points.data()));
    std::vector<std::uint32_t> powers = {1, 10, 100, 0};
    ASSERT_TRUE(LogVertices(powers.data(), 1, 4, plot, View{}, logs.data(), points.data()));
    // The logarithms are 0, 1 and 2, so 10 reaches half the height: 99 - 50 = 49.
    EXPECT_EQ(points[1].y, 49);
    EXPECT_EQ(points[2].y, -1);
}

#include "histogram/HistogramExport.h"

#include <QFile>
#include <QTemporaryDir>

TEST(HistogramExport, OneLinePerLevelWithCrLf)
{
    QTemporaryDir dir;
    struct Row
    {
        int planes, levels;
        const char* first;
        const char* last;
    } rows[] = {{3, 256, "0 1 2 3", "255 256 257 258"}, {1, 65536, "0 1", "65535 65536"}};
    for (const Row& r : rows) {
        std::vector<std::uint32_t> counts(std::size_t(r.planes) * r.levels);
        // Every count differs from its neighbours in level and plane, so a swapped column or a
        // shifted line would show: level 0 reads "0 1 2 3".
        for (int p = 0; p < r.planes; ++p)
            for (int i = 0; i < r.levels; ++i)
                counts[std::size_t(p) * r.levels + i] = std::uint32_t(i + 1 + p);
        const QString path = dir.filePath(QStringLiteral("h%1.txt").arg(r.planes));
        ASSERT_TRUE(WriteHistogramText(path, counts.data(), r.planes, r.levels));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Opened without text mode, the file keeps its carriage returns. Splitting at the line
        // feed leaves one at the end of each line, and an empty piece after the last, hence levels
        // + 1.
        const QList<QByteArray> lines = file.readAll().split('\n');
        ASSERT_EQ(lines.size(), r.levels + 1);
        EXPECT_TRUE(lines.back().isEmpty());
        EXPECT_EQ(lines.front(), QByteArray(r.first) + '\r');
        EXPECT_EQ(lines[r.levels - 1], QByteArray(r.last) + '\r');
    }
}

TEST(HistogramExport, UnwritablePathFailsAndLeavesNothing)
{
    QTemporaryDir dir;
    const std::vector<std::uint32_t> counts(256, 1);
    const QString path = dir.filePath(QStringLiteral("missing/h.txt"));
    // The folder "missing" does not exist, and the export fails without creating the file.
    EXPECT_FALSE(WriteHistogramText(path, counts.data(), 1, 256));
    EXPECT_FALSE(QFile::exists(path));
    // Null counts are refused even where the path could be written.
    EXPECT_FALSE(WriteHistogramText(dir.filePath(QStringLiteral("n.txt")), nullptr, 1, 256));
}

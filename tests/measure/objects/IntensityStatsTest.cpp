// Pixel statistics: the luminance of a pixel at every depth, which pixels each
// scan counts (a one-pixel probe finds them), the values and their cells, and the
// objects' own scans over the image of their layer set.

#include "measure/objects/IntensityStats.h"

#include "imaging/PackedDib.h"
#include "measure/objects/Circle.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/Poly.h"
#include "measure/objects/Rect.h"
#include "measure/objects/ShapeIntensity.h"
#include "measure/objects/Text.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <utility>

namespace {

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

// The handle owns the bitmap. The tests rely on a new image being all zero, which is black for
// direct colours.
DibHandle Make(int w, int h, int bits, std::uint32_t colours = 0)
{
    return DibHandle(DibCreate(w, h, bits, colours));
}

void SetRgb(PackedDib* dib, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // Works for 24 and 32 bits, where a pixel takes 3 or 4 whole bytes stored as blue, green, red.
    // The fourth byte of a 32-bit pixel is left as it is.
    std::uint8_t* p = DibRow(dib, y) + std::size_t(x) * (dib->biBitCount / 8);
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

unsigned Luminance(const PackedDib* dib, int x, int y)
{
    unsigned v = 0;
    // A pixel without luminance marks the test as failed but lets it go on with 0.
    EXPECT_TRUE(PixelLuminance(dib, x, y, v)) << x << "," << y;
    return v;
}

// Which pixels of a 12 x 12 image a scan counts: each pixel in turn is the one
// white pixel on black, and it counts when the scan's maximum sees it.
PixelSet Counted(const std::function<bool(const PackedDib*, IntensityStats&)>& scan)
{
    // The other 143 pixels stay black, so a maximum of 254, the luminance of white, can only come
    // from the probe pixel. A scan that counts fewer than two pixels reports failure, so such a
    // shape would give an empty set.
    DibHandle image = Make(12, 12, 24);
    PixelSet out;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            SetRgb(image.get(), x, y, 255, 255, 255);
            IntensityStats s;
            if (scan(image.get(), s) && s.max == 254)
                out.insert({x, y});
            // Back to black before the next probe; a white pixel left behind would raise the
            // maximum of later scans.
            SetRgb(image.get(), x, y, 0, 0, 0);
        }
    return out;
}

// The blue level whose luminance is v (the blue table alone, trunc(b x 0.114)).
std::uint8_t BlueFor(unsigned v)
{
    // Finds the lowest matching level: for 1 it is 9, since 8 x 0.114 = 0.91 truncates to 0 and 9
    // x 0.114 = 1.03 to 1. The highest luminance blue alone can reach is 29, at level 255.
    for (int b = 0; b < 256; ++b)
        if (unsigned(double(b) * 0.114) == v)
            return std::uint8_t(b);
    ADD_FAILURE() << "no blue level for " << v;
    return 0;
}

std::vector<QString> Cells(const IntensityStats& s)
{
    // The cells come in the order count, mean, minimum, maximum, then the deviation over n and the
    // one over n - 1.
    std::vector<QString> cells;
    FormatIntensityRow(cells, s);
    return cells;
}

TEST(IntensityStatsTest, LuminanceOfEveryDepth)
{
    DibHandle rgb = Make(3, 1, 24);
    SetRgb(rgb.get(), 0, 0, 255, 255, 255);
    SetRgb(rgb.get(), 1, 0, 100, 100, 100);
    // Each channel is truncated before the sum: 76 + 149 + 29 = 254 for white, not 255, and 29 +
    // 58 + 11 = 98 for grey 100.
    EXPECT_EQ(Luminance(rgb.get(), 0, 0), 254u);
    EXPECT_EQ(Luminance(rgb.get(), 1, 0), 98u);
    EXPECT_EQ(Luminance(rgb.get(), 2, 0), 0u);
    unsigned v = 0;
    // The image is 3 pixels wide, so x = 3 is the first column outside and gives no value.
    EXPECT_FALSE(PixelLuminance(rgb.get(), 3, 0, v));

    DibHandle rgb32 = Make(2, 2, 32);
    SetRgb(rgb32.get(), 1, 1, 0, 255, 0);
    EXPECT_EQ(Luminance(rgb32.get(), 1, 1), 149u);

    DibHandle deep = Make(2, 1, 48);
    const std::uint16_t white[3] = {65535, 65535, 65535};
    // A 48-bit pixel takes 6 bytes, so offset 6 is the second pixel. Truncating per channel gives
    // 19594 + 38469 + 7470 = 65533, on the 16-bit scale and not reduced to 8 bits.
    std::memcpy(DibRow(deep.get(), 0) + 6, white, sizeof white);
    EXPECT_EQ(Luminance(deep.get(), 1, 0), 65533u);
    EXPECT_EQ(Luminance(deep.get(), 0, 0), 0u);

    // Indexed images read the colour table; rows are stored bottom up.
    DibHandle indexed = Make(2, 2, 8);
    // A table entry is stored as blue, green, red and a reserved byte, so the third value is the
    // red one.
    DibColorTable(indexed.get())[7] = {0, 0, 255, 0}; // red: 76
    // DibRow and PixelLuminance must agree on which row is y = 1. If one of them counted from the
    // other end, the red pixel would show up at (0, 0).
    DibRow(indexed.get(), 1)[0] = 7;
    EXPECT_EQ(Luminance(indexed.get(), 0, 1), 76u);
    EXPECT_EQ(Luminance(indexed.get(), 0, 0), 0u);

    // Two pixels per byte, the left one in the high bits.
    DibHandle nibbles = Make(2, 1, 4);
    DibColorTable(nibbles.get())[1] = {255, 0, 0, 0}; // blue: 29
    DibColorTable(nibbles.get())[2] = {0, 255, 0, 0}; // green: 149
    // The high half, 2, is the left pixel and reads green; the low half, 1, is the right pixel and
    // reads blue.
    DibRow(nibbles.get(), 0)[0] = 0x21;
    EXPECT_EQ(Luminance(nibbles.get(), 0, 0), 149u);
    EXPECT_EQ(Luminance(nibbles.get(), 1, 0), 29u);

    DibHandle bits = Make(9, 1, 1);
    DibColorTable(bits.get())[1] = {255, 255, 255, 0};
    // The highest bit is the leftmost pixel: 0x40 sets pixel 1. The ninth pixel needs a second
    // byte, whose top bit is pixel 8.
    DibRow(bits.get(), 0)[0] = 0x40;
    DibRow(bits.get(), 0)[1] = 0x80;
    EXPECT_EQ(Luminance(bits.get(), 0, 0), 0u);
    EXPECT_EQ(Luminance(bits.get(), 1, 0), 254u);
    EXPECT_EQ(Luminance(bits.get(), 8, 0), 254u);

    // An index past a short table reads its last entry instead of bytes beyond it.
    DibHandle shortTable = Make(2, 1, 4, 2);
    DibColorTable(shortTable.get())[1] = {0, 0, 255, 0};
    // The left pixel has index 15 while the table holds two entries, so entry 1, red, is read.
    DibRow(shortTable.get(), 0)[0] = 0xF0;
    EXPECT_EQ(Luminance(shortTable.get(), 0, 0), 76u);

    // 16-bit grey has no luminance here.
    BITMAPINFOHEADER h{40, 4, 4, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
    // The size is worked out from the header before allocating, and the header is then copied to
    // the front of the block.
    DibHandle grey16(DibAllocate(DibComputeSize(&h)));
    *grey16 = h;
    EXPECT_FALSE(HasLuminance(grey16.get()));
    IntensityStats s;
    // Both an unsupported depth and a null image make a scan return false instead of giving
    // statistics.
    EXPECT_FALSE(ScanRect(grey16.get(), {0, 0, 4, 4}, s));
    EXPECT_FALSE(ScanRect(nullptr, {0, 0, 4, 4}, s));

    // The counter must still be 1 after reading six different depths.
    EXPECT_EQ(LuminanceTableBuilds(), 1) << "the tables are built once";
}

TEST(IntensityStatsTest, EachScanCountsThePixelsOfItsShape)
{
    struct Case
    {
        const char* name;
        std::function<bool(const PackedDib*, IntensityStats&)> scan;
        PixelSet expected;
    };
    // The disc of radius 1 reaches (6, 5) and (5, 6) too, but the box ends before x = 6 and y = 6,
    // so three pixels remain. In the same way the ring, which accepts only a distance of exactly
    // 2, keeps (3, 5) and (5, 3) and loses (7, 5) and (5, 7).
    const ScanPoint c{5, 5};
    // The rows from y = 2 on count 4, 3, 2 and 1 pixels. The pixels on the slanted edge, where x +
    // y = 8, such as (5, 3), are left out.
    const std::vector<ScanVertex> triangle{{2, 2}, {6, 2}, {2, 6}};
    // Radii and half axes are passed squared, while the focal ellipse takes the plain distance
    // sum. That sum must stay below 4: at (4, 4) it is 1 + 2.24 and counts, at (3, 5) it is 1 + 3
    // = 4 and does not. The rotated rectangle is strict as well: between 2 and 5 lie x = 3 and 4,
    // between 3 and 5 only y = 4.
    const Case cases[] = {
        {"rectangle", [](auto* i, auto& s) { return ScanRect(i, {0, 0, 3, 2}, s); },
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {"disc r 1: right and bottom of the box excluded",
         [&](auto* i, auto& s) { return ScanDisc(i, DiscBox(c, 1), c, 1, s); }, {{5, 5}, {4, 5}, {5, 4}}},
        {"ring of equal radii 2", [&](auto* i, auto& s) { return ScanRing(i, DiscBox(c, 2), c, 4, 4, s); },
         {{3, 5}, {5, 3}}},
        {"axis ellipse 2 x 1",
         [&](auto* i, auto& s) { return ScanAxisEllipse(i, {3, 4, 7, 6}, c, 4, 1, s); },
         {{3, 5}, {4, 5}, {5, 5}, {6, 5}, {5, 4}}},
        {"partly outside the image", [](auto* i, auto& s) { return ScanRect(i, {-3, -3, 1, 2}, s); },
         {{0, 0}, {0, 1}}},
        {"wholly outside", [](auto* i, auto& s) { return ScanRect(i, {20, 20, 30, 30}, s); }, {}},
        // The largest x and y lie outside the box; the hypotenuse's pixels count
        // only where the winding rule gives them a turn.
        {"triangle", [&](auto* i, auto& s) { return ScanPolygon(i, VertexBox(triangle), triangle, s); },
         {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {2, 3}, {3, 3}, {4, 3}, {2, 4}, {3, 4}, {2, 5}}},
        {"rotated rectangle, strictly inside",
         [](auto* i, auto& s) { return ScanRotatedRect(i, {0, 0, 12, 12}, 1, 0, {2, 5, 3, 5}, s); },
         {{3, 4}, {4, 4}}},
        {"focal ellipse", [](auto* i, auto& s) { return ScanFocalEllipse(i, {0, 0, 12, 12}, {4, 5}, {6, 5}, 4, s); },
         {{4, 4}, {5, 4}, {6, 4}, {4, 5}, {5, 5}, {6, 5}, {4, 6}, {5, 6}, {6, 6}}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Counted(k.scan), k.expected) << k.name;
}

TEST(IntensityStatsTest, PolygonRunsMatchTheWindingRulePixelByPixel)
{
    // A fixed seed makes a failing round repeatable. Coordinates from -3 to 14 reach past all
    // sides of the 12 x 12 image, so clipping is exercised too.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-3, 14);
    DibHandle image = Make(12, 12, 24);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            SetRgb(image.get(), x, y, 255, 255, 255);
    for (int round = 0; round < 300; ++round) {
        // Cycles through 3 to 8 vertices. The points are random, so polygons may cross themselves
        // or repeat a vertex.
        std::vector<ScanVertex> polygon(std::size_t(3 + round % 6));
        for (ScanVertex& v : polygon)
            v = {coordinate(random), coordinate(random)};
        const ScanBox box = VertexBox(polygon);
        int expected = 0;
        // The reference loop clips the box to the image and keeps the right and bottom edges out,
        // which is the rule the scan has to match.
        for (int y = std::max(box.top, 0); y < std::min(box.bottom, 12); ++y)
            for (int x = std::max(box.left, 0); x < std::min(box.right, 12); ++x)
                expected += PointInPolygon(polygon, x, y);
        IntensityStats s;
        const bool measured = ScanPolygon(image.get(), box, polygon, s);
        // With no pixel or a single one the scan must refuse, so the count is compared only when
        // at least two pixels are expected.
        EXPECT_EQ(measured, expected >= 2) << "round " << round;
        if (measured) {
            EXPECT_EQ(s.count, expected) << "round " << round;
        }
    }
}

// The scans find each row's run by bisection; they must count exactly the pixels
// the inside test accepts one by one.
TEST(IntensityStatsTest, ConvexRunsMatchTheInsideTestPixelByPixel)
{
    constexpr int kSide = 40;
    DibHandle image = Make(kSide, kSide, 24);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            SetRgb(image.get(), x, y, 0, 0, std::uint8_t((x * 7 + y * 13) % 256));
    // Counts and sums the pixels accepted by the plain inside test within the clipped box, then
    // compares the scan's count and mean with them. Both sides use the same box, so only the
    // choice of pixels inside it is under test.
    const auto check = [&](const char* what, int round, const ScanBox& box,
                           const std::function<bool(int, int)>& inside,
                           const std::function<bool(IntensityStats&)>& scan) {
        int count = 0;
        std::uint64_t sum = 0;
        for (int y = std::max(box.top, 0); y < std::min(box.bottom, kSide); ++y)
            for (int x = std::max(box.left, 0); x < std::min(box.right, kSide); ++x)
                if (inside(x, y)) {
                    ++count;
                    unsigned v = 0;
                    PixelLuminance(image.get(), x, y, v);
                    sum += v;
                }
        IntensityStats s;
        const bool measured = scan(s);
        // Inside the lambda a failed assertion leaves only this call; the other shapes and rounds
        // still run.
        ASSERT_EQ(measured, count >= 2) << what << " " << round;
        if (measured) {
            EXPECT_EQ(s.count, count) << what << " " << round;
            EXPECT_DOUBLE_EQ(s.mean, double(sum) / count) << what << " " << round;
        }
    };
    std::mt19937 random(3);
    // Centres may lie up to 8 pixels outside the 40 x 40 image and at fractions of a pixel, which
    // gives clipped, empty and one-pixel shapes as well.
    std::uniform_real_distribution<double> position(-8, 48);
    std::uniform_real_distribution<double> size(0, 25);
    std::uniform_real_distribution<double> turn(-4, 4);
    for (int round = 0; round < 200; ++round) {
        const ScanPoint c{position(random), position(random)};
        const double r1 = size(random);
        const double r2 = size(random);
        const auto d2 = [c](int x, int y) { return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y); };
        const ScanBox disc = DiscBox(c, r1);
        // The circle's edge belongs to the disc, and in the ring below both the inner and the
        // outer edge count.
        check("disc", round, disc, [&](int x, int y) { return d2(x, y) <= r1 * r1; },
              [&](IntensityStats& s) { return ScanDisc(image.get(), disc, c, r1 * r1, s); });
        // The two sizes are sorted because a ring needs its inner radius first; the focal ellipse
        // below relies on the same order.
        const double rin = std::min(r1, r2);
        const double rout = std::max(r1, r2);
        const ScanBox ring = DiscBox(c, rout);
        check("ring", round, ring, [&](int x, int y) { return rin * rin <= d2(x, y) && d2(x, y) <= rout * rout; },
              [&](IntensityStats& s) { return ScanRing(image.get(), ring, c, rin * rin, rout * rout, s); });
        // The casts cut towards zero, so this box need not enclose the ellipse on every side. That
        // does not matter here, since the reference loop is clipped by the same box.
        const ScanBox axis{int(c.x - r1), int(c.y - r2), int(c.x + r1), int(c.y + r2)};
        check("axis ellipse", round, axis,
              [&](int x, int y) {
                  return (x - c.x) * (x - c.x) / (r1 * r1) + (y - c.y) * (y - c.y) / (r2 * r2) <= 1.0;
              },
              [&](IntensityStats& s) { return ScanAxisEllipse(image.get(), axis, c, r1 * r1, r2 * r2, s); });
        const double theta = turn(random);
        // The foci lie rin from the centre on opposite sides. As rin is at most rout, the half
        // axis, the distance between them never exceeds twoA, which an ellipse requires.
        const ScanPoint f1{c.x + rin * std::cos(theta), c.y + rin * std::sin(theta)};
        const ScanPoint f2{c.x - rin * std::cos(theta), c.y - rin * std::sin(theta)};
        const double twoA = 2 * rout;
        const ScanBox focal = DiscBox(c, rout);
        check("focal ellipse", round, focal,
              [&](int x, int y) {
                  return std::sqrt((x - f1.x) * (x - f1.x) + (y - f1.y) * (y - f1.y)) +
                             std::sqrt((x - f2.x) * (x - f2.x) + (y - f2.y) * (y - f2.y)) <
                         twoA;
              },
              [&](IntensityStats& s) { return ScanFocalEllipse(image.get(), focal, f1, f2, twoA, s); });
        const double cs = std::cos(theta);
        const double sn = std::sin(theta);
        // The bounds are drawn independently, so either one of a pair may be the larger.
        const RotatedRanges ranges{position(random), position(random), position(random), position(random)};
        // Accepts the bounds in both orders and excludes both ends, so two equal bounds accept
        // nothing.
        const auto between = [](double v, double a, double b) { return (a < v && v < b) || (b < v && v < a); };
        // The whole image serves as the box, so that the two ranges alone decide which pixels
        // count.
        const ScanBox all{0, 0, kSide, kSide};
        check("rotated rectangle", round, all,
              [&](int x, int y) {
                  return between(x * cs - y * sn, ranges.u0, ranges.u1) &&
                         between(y * cs + x * sn, ranges.v0, ranges.v1);
              },
              [&](IntensityStats& s) { return ScanRotatedRect(image.get(), all, cs, sn, ranges, s); });
    }
}

TEST(IntensityStatsTest, WindingTestHoldsOnStitchedImageSizes)
{
    // Products of these coordinates pass 2^31.
    const std::vector<ScanVertex> triangle{{0, 0}, {60000, 0}, {0, 60000}};
    // The slanted edge is x + y = 60000. The sums are 59100 and 59000 for the points inside, 60300
    // and 118000 for those outside. A product such as 60000 x 60000 = 3.6e9 would wrap in 32
    // signed bits and could turn the sign of the winding test.
    EXPECT_TRUE(PointInPolygon(triangle, 100, 59000));
    EXPECT_TRUE(PointInPolygon(triangle, 29000, 30000));
    EXPECT_FALSE(PointInPolygon(triangle, 30500, 29800));
    EXPECT_FALSE(PointInPolygon(triangle, 59000, 59000));
    // On an edge: that edge adds nothing, so the pixel counts only where the
    // opposite edge turns around it.
    const std::vector<ScanVertex> square{{0, 0}, {0, 4}, {4, 4}, {4, 0}};
    // The left edge counts and the right one does not, the same half-open rule the boxes follow.
    EXPECT_TRUE(PointInPolygon(square, 0, 2));
    EXPECT_FALSE(PointInPolygon(square, 4, 2));
}

TEST(IntensityStatsTest, ValuesAndCells)
{
    // These tests have no fixture to reset the global options, so the two that shape the texts are
    // set here.
    MeasureOptions().decimals = 2;
    MeasureOptions().decimalSeparator = u'.';
    DibHandle image = Make(3, 3, 24);
    // Fills the 3 x 3 pixels row by row with the luminances 1 to 9.
    for (int i = 0; i < 9; ++i)
        SetRgb(image.get(), i % 3, i / 3, 0, 0, BlueFor(unsigned(i + 1)));
    IntensityStats s;
    ASSERT_TRUE(ScanRect(image.get(), {0, 0, 3, 3}, s));
    // The squared distances from the mean of 5 add up to 60: the root of 60 / 9 is 2.58 and the
    // root of 60 / 8 is 2.74.
    EXPECT_EQ(Cells(s), (std::vector<QString>{"9", "5.00", "1", "9", "2.58", "2.74"}));

    DibHandle two = Make(2, 1, 24);
    SetRgb(two.get(), 0, 0, 0, 0, BlueFor(10));
    SetRgb(two.get(), 1, 0, 0, 0, BlueFor(20));
    ASSERT_TRUE(ScanRect(two.get(), {0, 0, 2, 1}, s));
    // The distances from 15 are 5 and 5: the root of 50 / 2 is 5.00 and the root of 50 / 1 is
    // 7.07.
    EXPECT_EQ(Cells(s), (std::vector<QString>{"2", "15.00", "10", "20", "5.00", "7.07"}));

    IntensityStats untouched;
    EXPECT_FALSE(ScanRect(two.get(), {0, 0, 1, 1}, untouched)) << "one pixel gives none";
    // A refused scan leaves the caller's statistics as they were.
    EXPECT_EQ(untouched, IntensityStats());
}

// --- The objects ----------------------------------------------------------------------

class ShapeIntensityTest : public testing::Test
{
protected:
    void SetUp() override
    {
        MeasureOptions() = MeasureSettings();
        LayerSetInit(&m_set, &m_window, nullptr);
        m_layer = LayerSetAddLayer(&m_set);
        m_image = Make(12, 12, 24);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                SetRgb(m_image.get(), x, y, 255, 255, 255);
        // The set reads the pixels of this very image, not a copy, as the cache test shows. The
        // image must therefore stay alive until the set is given another one or destroyed.
        LayerSetSetImage(&m_set, m_image.get());
    }
    void TearDown() override { LayerSetDestroy(&m_set); }

    template <class T>
    T* Add(T* shape)
    {
        // Objects that are not finished give no statistics, and these skip the creation steps that
        // would finish them.
        shape->finished = true;
        m_layer->AddShape(shape);
        return shape;
    }
    // Writes the points straight into the object without clicks, constraints or tracking. The
    // count has to be set by hand to the sum of both lists, because the circle's definition
    // depends on it.
    Circle* AddCircle(int subKind, std::vector<QPoint> points, std::vector<QPoint> second = {})
    {
        auto* circle = Add(new Circle(points[0], subKind));
        for (std::size_t i = 0; i < points.size(); ++i)
            circle->pt[i] = points[i];
        for (std::size_t i = 0; i < second.size(); ++i)
            circle->pt2[i] = second[i];
        circle->pointCount = int(points.size() + second.size());
        return circle;
    }
    Poly* AddPoly(int type, std::vector<QPoint> vertices)
    {
        // The constructor's rectangle is only a placeholder; the vertices replace whatever outline
        // it set up. No fit is calculated here.
        auto* poly = Add(new Poly({0, 0, 0, 0}, type, 0));
        poly->vertices = std::move(vertices);
        return poly;
    }
    static int Count(const Shape* shape)
    {
        IntensityStats s;
        // -1 stands for no statistics, so a refusal cannot be mistaken for a count.
        return shape->GetIntensityStats(s) ? s.count : -1;
    }

    QWidget m_window;
    LayerSet m_set;
    CLayer* m_layer = nullptr;
    DibHandle m_image;
};

TEST_F(ShapeIntensityTest, EachObjectScansItsOutline)
{
    // 3 columns by 2 rows; the right and bottom edges do not count.
    EXPECT_EQ(Count(Add(new Rect(RectSubKind::Rectangle, {0, 0, 3, 2}))), 6);
    EXPECT_EQ(Count(Add(new Rect(RectSubKind::Rectangle, {3, 2, 0, 0}))), 6) << "drawn the other way";
    EXPECT_EQ(Count(Add(new Rect(RectSubKind::Rectangle, {3, 0, 3, 5}))), -1) << "no width";
    EXPECT_EQ(Count(Add(new Rect(RectSubKind::Ellipse, {3, 4, 7, 6}))), 5);
    EXPECT_EQ(Count(Add(new Rect(RectSubKind::Line, {0, 0, 8, 8}))), -1);
    // Only the part from 0 to 2 in both directions lies on the image: 2 x 2 pixels.
    EXPECT_EQ(Count(Add(new Rect(RectSubKind::Rectangle, {-4, -4, 2, 2}))), 4) << "partly outside";
    EXPECT_EQ(Count(Add(new Rect(RectSubKind::Rectangle, {20, 20, 30, 30}))), -1) << "wholly outside";

    EXPECT_EQ(Count(AddCircle(CircleSubKind::CenterRadius, {{5, 5}, {6, 5}})), 3);
    EXPECT_EQ(Count(AddCircle(CircleSubKind::ThreePoint, {{1, 1}, {3, 3}, {5, 5}})), -1) << "collinear";
    // An open arc encloses no area to scan, and for two separate circles the object gives no
    // statistics either.
    EXPECT_EQ(Count(AddCircle(CircleSubKind::Arc, {{1, 5}, {5, 1}, {9, 5}})), -1);
    EXPECT_EQ(Count(AddCircle(CircleSubKind::TwoCircles, {{3, 3}, {4, 3}}, {{8, 8}, {9, 8}})), -1);
    // A ring, filled or not; radii 2 and 2 give the two pixels inside the box.
    Circle* ring = AddCircle(CircleSubKind::Annulus, {{5, 5}, {7, 5}, {5, 7}});
    EXPECT_EQ(Count(ring), 2);
    ring->bBrush = 1;
    EXPECT_EQ(Count(ring), 2);

    EXPECT_EQ(Count(AddPoly(PolyType::Polygon, {{2, 2}, {6, 2}, {2, 6}})), 10);
    EXPECT_EQ(Count(AddPoly(PolyType::Polygon, {{2, 2}, {6, 2}})), -1);
    // A three-point rectangle 0..4 x 0..3: the inside strictly within.
    EXPECT_EQ(Count(AddPoly(PolyType::Rect3, {{0, 0}, {4, 0}, {4, 3}})), 6);
    // The ellipse is scanned from its fit and not from its vertices, so without a valid fit there
    // is nothing to count.
    Poly* unfitted = AddPoly(PolyType::Ellipse, {{1, 5}, {5, 1}, {9, 5}, {5, 9}, {3, 3}});
    EXPECT_EQ(Count(unfitted), -1) << "no fit";
    unfitted->fitValid = true;
    unfitted->center = {5, 5};
    unfitted->focus1 = {4, 5};
    unfitted->focus2 = {6, 5};
    // The distance sum is twice this value, 4, with the foci at (4, 5) and (6, 5). These are the
    // numbers of the focal ellipse case above, so nine pixels count.
    unfitted->semiMajor = 2;
    EXPECT_EQ(Count(unfitted), 9);

    EXPECT_EQ(Count(Add(new Text({0, 0, 8, 8}))), -1);
}

TEST_F(ShapeIntensityTest, NoImageOrAnUnfinishedObjectGivesNone)
{
    Rect* rect = Add(new Rect(RectSubKind::Rectangle, {0, 0, 4, 4}));
    // The refused read must not stick: once the object is finished, the next read has to measure
    // all 4 x 4 pixels.
    rect->finished = false;
    EXPECT_EQ(Count(rect), -1);
    rect->finished = true;
    EXPECT_EQ(Count(rect), 16);
    LayerSetSetImage(&m_set, nullptr);
    EXPECT_EQ(Count(rect), -1);
}

TEST_F(ShapeIntensityTest, ReadersUseTheCacheUntilTheImageChanges)
{
    const auto paint = [](PackedDib* image, std::uint8_t level) {
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                SetRgb(image, x, y, level, level, level);
    };
    Rect* rect = Add(new Rect(RectSubKind::Rectangle, {0, 0, 4, 4}));
    QString mean;
    // The first read measures the white image and fills the object's cache.
    ASSERT_TRUE(FormatMeanIntensity(*rect, mean, true));
    EXPECT_EQ(mean, "254.00");
    // Pixels changed behind the set's back show that the second read is the cache's.
    paint(m_image.get(), 0);
    EXPECT_TRUE(FormatMeanIntensity(*rect, mean, true));
    EXPECT_EQ(mean, "254.00");

    DibHandle black = Make(12, 12, 24);
    LayerSetSetImage(&m_set, black.get());
    // A count of -1 marks the cache as stale, so the next read scans again.
    EXPECT_EQ(rect->intensity.count, -1);
    // A new image only marks the caches stale: the read after measures the pixels
    // as they are then. Grey 100 counts 29 + 58 + 11.
    paint(black.get(), 100);
    ASSERT_TRUE(FormatMeanIntensity(*rect, mean, true));
    EXPECT_EQ(mean, "98.00");
    // Painted black after that read, yet the mean stays at 98.00 because the cache is valid again.
    paint(black.get(), 0);
    EXPECT_TRUE(FormatMeanIntensity(*rect, mean, true));
    EXPECT_EQ(mean, "98.00");
    // The black image is freed at the end of this test, before TearDown destroys the set, so the
    // set must not keep pointing at it.
    LayerSetSetImage(&m_set, m_image.get());
}

} // namespace

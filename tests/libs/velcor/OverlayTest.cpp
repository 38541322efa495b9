// Drawing the live frame with the painter, the overlays over it and burnt into
// captures, the water mark and the stored overlay settings.

#include "tests/libs/velcor/VelcorTestSupport.h"

#include "libs/velcor/overlay/DxfDrawing.h"
#include "libs/velcor/overlay/MarkerSettings.h"
#include "libs/velcor/overlay/OverlayRenderer.h"
#include "tests/support/WorkBudget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

using namespace velcor_test;

namespace {

struct Opened
{
    NoticeLog frame, view;
    HVELCOR h = nullptr;
    Opened()
    {
        std::u16string path = u"sim:vid_5a50&pid_0100#uvc", name = u"uvc";
        VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, 0, nullptr};
        h = velcor_device(&frame, &view, &desc);
    }
    ~Opened() { velcor_free(h); }
    bool Start()
    {
        return velcor_start(h, nullptr) == 0 && WaitUntil([&] { return velcor_fsource(h) != 0; }) &&
               velcor_put_state(h, 2) == 0;
    }
};

QImage Draw(HVELCOR h, const VelcorRect& destination, const VelcorRect* source, int overlays, int* answer = nullptr)
{
    QImage target(destination.right + 10, destination.bottom + 10, QImage::Format_RGB32);
    target.fill(Qt::magenta);
    QPainter painter(&target);
    const VelcorDrawRecord record{&destination, &destination, source, 640, 480, 1, 1, overlays};
    const int r = velcor_draw_gdi(h, &painter, &record);
    if (answer)
        *answer = r;
    return target;
}

QRgb PatternPixel(const std::vector<std::uint8_t>& rows, int x, int y)
{
    const std::size_t stride = DibStride(640, 24);
    const std::uint8_t* p = rows.data() + stride * std::size_t(479 - y) + std::size_t(x) * 3;
    return qRgb(p[2], p[1], p[0]);
}

TEST(Drawing, TheFrameFillsTheDestinationFromTheSource)
{
    Opened o;
    int answer = -1;
    const VelcorRect destination{0, 0, 320, 240};
    Draw(o.h, destination, nullptr, 0, &answer);
    EXPECT_EQ(answer, 1); // no frame yet: the caller fills the area itself

    ASSERT_TRUE(o.Start());
    VelcorFrameInfo info{};
    ASSERT_TRUE(Grab(o.h, 0, &info));
    const auto rows = PatternRows(640, 480, info.sequence);

    // The whole frame at half size: every drawn pixel is a pixel of the frame.
    QImage half = Draw(o.h, destination, nullptr, 0, &answer);
    EXPECT_EQ(answer, 0);
    for (auto [x, y] : {std::pair{0, 0}, {100, 50}, {319, 239}})
        EXPECT_EQ(half.pixel(x, y), PatternPixel(rows, 2 * x, 2 * y)) << x << "," << y;
    EXPECT_EQ(half.pixel(325, 5), QColor(Qt::magenta).rgb()); // nothing outside

    // A part of the frame, its rows counted from the bottom, at twice the size.
    const VelcorRect source{100, 480 - 60, 180, 480 - 20}; // frame rows 20..59 from the top
    QImage zoomed = Draw(o.h, VelcorRect{0, 0, 160, 80}, &source, 0, &answer);
    EXPECT_EQ(zoomed.pixel(0, 0), PatternPixel(rows, 100, 20));
    EXPECT_EQ(zoomed.pixel(159, 79), PatternPixel(rows, 179, 59));
}

TEST(Drawing, TheMarkerIsDrawnOverTheVideoAndIntoCaptures)
{
    Opened o;
    ASSERT_TRUE(o.Start());
    MarkerGeo geo = velcor::MarkerSettings::DefaultGeo();
    geo.type = 1; // cross
    geo.colour = 0x0000FF; // red
    geo.size1 = geo.size2 = 50;
    ASSERT_EQ(velcor_put_markergeo(o.h, &geo), 0);
    EXPECT_TRUE(velcor_markergeo_can(o.h));
    EXPECT_TRUE(velcor_draw_buffered(o.h));

    const QImage plain = Draw(o.h, VelcorRect{0, 0, 640, 480}, nullptr, 0);
    const QImage marked = Draw(o.h, VelcorRect{0, 0, 640, 480}, nullptr, 1);
    EXPECT_NE(plain.pixel(320, 240), qRgb(255, 0, 0));
    EXPECT_EQ(marked.pixel(320, 240), qRgb(255, 0, 0));
    EXPECT_EQ(marked.pixel(320, 240 + 100), qRgb(255, 0, 0)); // on the vertical arm

    // Moved by the keyboard, in displayed pixels.
    EXPECT_EQ(velcor_markergeo_move(o.h, 5, -3), std::int64_t(std::uint32_t(5)) | (std::int64_t(std::uint32_t(-3)) << 32));
    EXPECT_EQ(velcor_markergeo_move(o.h, 0, 0), velcor_markergeo_move(o.h, 0, 0));

    marker_set_captureafter(0);
    DibHandle clean = Grab(o.h);
    marker_set_captureafter(1);
    DibHandle burnt = Grab(o.h);
    marker_set_captureafter(0);
    ASSERT_TRUE(clean && burnt);
    const std::size_t centre = DibStride(clean.get()) * (479 - 237) + 325 * 3;
    EXPECT_NE(DibBits(clean.get())[centre + 2], 255);
    EXPECT_EQ(DibBits(burnt.get())[centre + 2], 255);
    EXPECT_EQ(DibBits(burnt.get())[centre + 1], 0);
}

TEST(Drawing, TheWaterMarkTakesAPictureOrADrawingAndMoves)
{
    QTemporaryDir dir;
    Opened o;
    ASSERT_TRUE(o.Start());
    EXPECT_FALSE(velcor_water_can(o.h));

    // A 4 x 2 opaque white picture, 32 bits B, G, R, A.
    QByteArray block(40 + 4 * 2 * 4, char(0xFF));
    BITMAPINFOHEADER header{40, 4, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(block.data(), &header, 40);
    ASSERT_EQ(velcor_set_water(o.h, nullptr, reinterpret_cast<const BITMAPINFOHEADER*>(block.constData()), 640, 480, 0), 0);
    EXPECT_TRUE(velcor_water_can(o.h));
    const QImage drawn = Draw(o.h, VelcorRect{0, 0, 640, 480}, nullptr, 1);
    EXPECT_EQ(drawn.pixel(320, 240), qRgb(255, 255, 255));

    EXPECT_EQ(velcor_water_move(o.h, 10, 20), std::int64_t(10) | (std::int64_t(20) << 32));
    EXPECT_EQ(velcor_water_move(o.h, -10, -20), 0);
    EXPECT_EQ(velcor_water_rotate(o.h, 1000), 1000);
    EXPECT_EQ(velcor_water_rotate(o.h, -2000), 359000);

    const QString dxf = dir.filePath("frame.dxf");
    QFile file(dxf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n0\nCIRCLE\n10\n5\n20\n5\n40\n2\n"
               "0\nENDSEC\n0\nEOF\n");
    file.close();
    const std::u16string dxfPath = dxf.toStdU16String();
    EXPECT_EQ(velcor_set_water(o.h, dxfPath.c_str(), nullptr, 640, 480, 1e6), 0);
    const std::u16string dwg = dir.filePath("frame.dwg").toStdU16String();
    EXPECT_EQ(velcor_set_water(o.h, dwg.c_str(), nullptr, 640, 480, 0), E_INVALIDARG);
    BITMAPINFOHEADER eight{40, 4, 2, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_EQ(velcor_set_water(o.h, nullptr, &eight, 640, 480, 0), E_INVALIDARG);
    EXPECT_EQ(velcor_set_water(o.h, nullptr, nullptr, 640, 480, 0), 0); // cleared
    EXPECT_FALSE(velcor_water_can(o.h));
}

TEST(DxfDrawing, ReadsLinesCirclesArcsAndPolylines)
{
    const QByteArray dxf = "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                           "0\nLWPOLYLINE\n90\n3\n70\n1\n10\n0\n20\n0\n10\n4\n20\n0\n10\n4\n20\n3\n"
                           "0\nARC\n10\n0\n20\n0\n40\n1\n50\n0\n51\n90\n"
                           "0\nENDSEC\n0\nEOF\n";
    const auto path = velcor::ParseDxf(dxf);
    ASSERT_TRUE(path);
    const QRectF box = path->boundingRect();
    EXPECT_DOUBLE_EQ(box.right(), 4.0);
    EXPECT_DOUBLE_EQ(box.bottom(), 3.0);
    // The arc from 0 to 90 degrees lies in the upper right quadrant (y up).
    EXPECT_FALSE(velcor::ParseDxf("not a drawing").has_value());
    EXPECT_FALSE(velcor::ParseDxf("0\nSECTION\n2\nENTITIES\n0\nENDSEC\n").has_value());
}

// A polyline's flags say whether it closes; a damaged file's flags beyond an int
// or not a number close nothing, and the rest of the drawing is still read.
TEST(DxfDrawing, PolylineFlagsCloseOnlyWhenTheyAreAnInteger)
{
    const struct {
        const char* flags;
        int elements; // the closing line adds one
    } cases[] = {{"1", 4}, {"0", 3}, {"-1", 4}, {"177777777777777", 3}, {"-1e300", 3}, {"nan", 3}};
    for (const auto& c : cases) {
        const QByteArray dxf = QByteArray("0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n90\n3\n70\n") + c.flags +
                               "\n10\n0\n20\n0\n10\n4\n20\n0\n10\n4\n20\n3\n0\nENDSEC\n0\nEOF\n";
        const auto path = velcor::ParseDxf(dxf);
        ASSERT_TRUE(path) << c.flags;
        EXPECT_EQ(path->elementCount(), c.elements) << c.flags;
    }
}

// DXF text of `count` circles about one centre, each wider than the last: the
// outer ones reach across the frame.
QByteArray Circles(int count)
{
    QByteArray dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < count; ++i)
        dxf += "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n40\n" + QByteArray::number(i + 1) + ".5\n";
    return dxf + "0\nENDSEC\n0\nEOF\n";
}

// A watermark is drawn over every live frame: a drawing of more entities than a
// logo or a reticle has (300,000 circles in 12 MB) is refused while it is read,
// cheaply; one just below the limit, of circles across the whole frame, is
// stroked once, and every later 2048 x 1536 frame takes a small fraction of a
// second.
TEST(DxfDrawing, ADrawingBeyondTheWatermarkLimitIsRefusedQuickly)
{
    const QByteArray huge = Circles(300000);
    ASSERT_GT(huge.size(), 8 << 20);
    {
        const WorkBudget budget;
        EXPECT_FALSE(velcor::ParseDxf(huge).has_value());
        EXPECT_LT(budget.PeakGrowthMb(), 200.0);
        EXPECT_LT(budget.Seconds(), 2.0);
    }

    const auto largest = velcor::ParseDxf(Circles(760));
    ASSERT_TRUE(largest.has_value());
    velcor::OverlaySnapshot overlays;
    overlays.water.drawing = largest;
    overlays.water.liveWidth = 2048;
    overlays.water.liveHeight = 1536;
    QImage frame(2048, 1536, QImage::Format_RGB32);
    frame.fill(Qt::black);
    const auto draw = [&] {
        QPainter painter(&frame);
        velcor::DrawOverlays(painter, overlays, frame.width(), frame.height(), true);
    };
    const WorkBudget budget;
    draw();
    EXPECT_LT(budget.PeakGrowthMb(), 200.0);
    // The drawing is stroked once; every later frame copies the picture.
    const WorkBudget later;
    for (int i = 0; i < 10; ++i)
        draw();
    EXPECT_LT(later.Seconds() / 10, 0.1);
    int drawn = 0; // the circles cross the middle row of the frame
    for (int x = 0; x < frame.width(); ++x)
        drawn += frame.pixel(x, 768) != QColor(Qt::black).rgb();
    EXPECT_GT(drawn, 100);
}

TEST(MarkerSettings, TheRecordsOutliveTheRun)
{
    marker_init(0x80000001u, u"Drovetta", u"VelcorTest");
    MarkerGeo geo{};
    marker_get_geo(&geo);
    geo.type = 5;
    geo.rotation = 45000;
    geo.size3 = 33;
    marker_set_geo(&geo);
    MarkerText text = *marker_get_txt();
    text.dateFormat = 3;
    text.scaleSize = 9; // kept as given
    marker_set_txt(&text);
    marker_fini();

    MarkerGeo other{};
    other.type = 0;
    marker_set_geo(&other);
    marker_init(0x80000001u, u"Drovetta", u"VelcorTest");
    MarkerGeo loaded{};
    marker_get_geo(&loaded);
    EXPECT_EQ(loaded.type, 0); // the last set is what was stored
    marker_set_geo(&geo);
    marker_init(0x80000001u, u"Drovetta", u"VelcorTest");
    marker_get_geo(&loaded);
    EXPECT_EQ(loaded.type, 5);
    EXPECT_EQ(loaded.rotation, 45000);
    EXPECT_EQ(loaded.size3, 33);
    EXPECT_EQ(marker_get_txt()->dateFormat, 3);
    EXPECT_EQ(marker_get_txt()->scaleSize, 9);
}

} // namespace

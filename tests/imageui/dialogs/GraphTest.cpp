// The line profile graph, rendered off screen at 96 dpi: what it draws, its zoom,
// wheel and drag, its data rules, and its images and files.

#include "imageui/dialogs/Graph.h"

#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/Dpi.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Expects a 24-bit image without a colour table, since the pixels are read straight after the
// header. The colours come back exactly, so two pictures can be compared with ==.
QImage ImageOf(const PackedDib* dib)
{
    // Bottom-up 24-bit rows back to a picture, top row first.
    QImage image(dib->biWidth, dib->biHeight, QImage::Format_RGB32);
    // Rows are padded to a multiple of four bytes: a width of 30 has 90 bytes of pixels and a
    // stride of (720 + 31) / 32 * 4 = 92.
    const int stride = (dib->biWidth * 24 + 31) / 32 * 4;
    const auto* bits = reinterpret_cast<const std::uint8_t*>(dib) + dib->biSize;
    for (int y = 0; y < dib->biHeight; ++y) {
        // The last stored row is the top one, so y = 0 reads row biHeight - 1. Bytes within a
        // pixel run blue, green, red.
        const std::uint8_t* row = bits + std::size_t(dib->biHeight - 1 - y) * stride;
        for (int x = 0; x < dib->biWidth; ++x)
            image.setPixel(x, y, qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
    }
    return image;
}

// Counts exact matches only; a blended pixel counts for neither of its colours. Both sides carry
// alpha 255, as qRgb sets it and an RGB32 image reports it.
int CountPixels(const QImage& image, QRgb color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == color;
    return n;
}

// Holds one graph of 400 x 300 pixels inside a host widget that is never shown. Input goes to the
// graph as events and its drawing comes back through RenderToDib, so no window needs to be on
// screen.
class GraphTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The tick steps depend on the resolution, so it is fixed before the graph exists;
        // otherwise the expected numbers would change with the screen.
        SetScreenDpi(96, 96);
        parlo_init(SourceDir() + "/res/parlo", "en");
        host = std::make_unique<QWidget>();
        auto* placeholder = new QLabel(host.get());
        placeholder->setGeometry(10, 10, 400, 300);
        // Attach puts the graph under the placeholder's parent, so the host deletes it together
        // with its other children. The fixture must not delete it.
        graph = new CGraphImpl(true);
        graph->Attach(placeholder);
    }

    // The three vectors need the same length, because green and blue are indexed up to the size of
    // red. The luma comes from SampleLuma, as the graph is handed it ready made here.
    void SetSeries(const std::vector<int>& red, const std::vector<int>& green, const std::vector<int>& blue,
                   int fullScale = 255)
    {
        std::vector<int> luma(red.size());
        for (std::size_t i = 0; i < red.size(); ++i)
            luma[i] = SampleLuma(red[i], green[i], blue[i]);
        graph->SetData(red.data(), green.data(), blue.data(), luma.data(), unsigned(red.size()), fullScale);
    }
    // A grey sawtooth: sample i is i modulo fullScale + 1, so with a full scale of 255 sample 255
    // is 255, sample 256 is 0 and sample 300 is 44.
    void SetRamp(unsigned count, int fullScale = 255)
    {
        std::vector<int> v(count);
        for (unsigned i = 0; i < count; ++i)
            v[i] = int(i % unsigned(fullScale + 1));
        SetSeries(v, v, v, fullScale);
    }
    // Gives a null image when nothing was rendered, which makes a size check fail instead of
    // reading through a null pointer. The handle frees the bitmap once its pixels are copied.
    QImage Render()
    {
        DibHandle dib(graph->RenderToDib());
        return dib ? ImageOf(dib.get()) : QImage();
    }
    void Send(QEvent* event) { QApplication::sendEvent(graph, event); }
    // Press, one move and release, with the release at the point of the move. The move names no
    // button of its own but reports the left one as held, as Qt does during a drag. Points outside
    // the graph work too, because the events are sent to it directly.
    void Drag(QPoint from, QPoint to)
    {
        QMouseEvent press(QEvent::MouseButtonPress, from, graph->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        Send(&press);
        QMouseEvent move(QEvent::MouseMove, to, graph->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        Send(&move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, graph->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        Send(&release);
    }
    // The delta goes into the angle argument, where 120 is one notch of a usual wheel; the pixel
    // delta stays empty. The pointer is at the middle of the graph.
    void Wheel(int delta)
    {
        const QPointF at(200, 150);
        QWheelEvent wheel(at, graph->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        Send(&wheel);
    }

    std::unique_ptr<QWidget> host;
    CGraphImpl* graph = nullptr;
};

// Covers both ways of taking a place: the new graph replaces the label at index 0 of a layout,
// while the fixture's graph has no layout and takes over the label's position and size.
TEST_F(GraphTest, TakesThePlaceholdersPlaceInItsLayout)
{
    QWidget dialog;
    auto* layout = new QHBoxLayout(&dialog);
    auto* placeholder = new QLabel(&dialog);
    layout->addWidget(placeholder);
    auto* other = new CGraphImpl(false);
    other->Attach(placeholder);
    EXPECT_EQ(other->parentWidget(), &dialog);
    EXPECT_EQ(layout->indexOf(other), 0);
    EXPECT_EQ(layout->indexOf(placeholder), -1);
    EXPECT_EQ(graph->size(), QSize(400, 300));
    EXPECT_EQ(graph->pos(), QPoint(10, 10));
}

TEST_F(GraphTest, WithoutSamplesDrawsTheAxesOnly)
{
    const QImage image = Render();
    ASSERT_EQ(image.size(), QSize(400, 300));
    // With no samples there is no step to choose, which is reported as -1.
    EXPECT_EQ(graph->HorizontalTickStep(), -1);
    // Black axes and arrow heads on white: no grid grey, no label text.
    const int black = CountPixels(image, qRgb(0, 0, 0));
    EXPECT_GT(black, 300);
    // Black and white together make up the whole picture, so a single pixel of another colour
    // would break the sum.
    EXPECT_EQ(black + CountPixels(image, qRgb(255, 255, 255)), 400 * 300);
    for (bool horizontal : {true, false}) {
        EXPECT_FALSE(graph->CanZoomIn(horizontal));
        EXPECT_FALSE(graph->CanZoomOut(horizontal));
    }
    EXPECT_FALSE(graph->HasData());
}

TEST_F(GraphTest, GreyDataDrawsOneBlackCurveAndOneColumnOfStatistics)
{
    SetSeries({10, 200, 30, 40}, {10, 200, 30, 40}, {10, 200, 30, 40});
    EXPECT_FALSE(graph->IsColorData());
    // The mean is 280 / 4 = 70. The squared distances 3600, 16900, 1600 and 900 add up to 23000,
    // and the root of 23000 / 4 is 75.83.
    EXPECT_EQ(graph->StatisticsText(), QStringLiteral("Max: 200; Min: 10; Mean: 70.00; Std. Dev.: 75.83"));
    const QImage image = Render();
    EXPECT_EQ(CountPixels(image, qRgb(255, 0, 0)), 0);
    EXPECT_EQ(CountPixels(image, qRgb(0, 0, 255)), 0);
}

TEST_F(GraphTest, OneDifferingSampleMakesFourCurvesAndFourColumns)
{
    // Luma 10, 200, 65, 69: every series over all samples, population deviations.
    SetSeries({10, 200, 150, 40}, {10, 200, 30, 90}, {10, 200, 30, 40});
    EXPECT_TRUE(graph->IsColorData());
    // The columns run red, green, blue, luma. The red mean is (10 + 200 + 150 + 40) / 4 = 100 and
    // the luma mean (10 + 200 + 65 + 69) / 4 = 86.
    EXPECT_EQ(graph->StatisticsText(), QStringLiteral("Max: 200, 200, 200, 200; Min: 10, 10, 10, 10; "
                                                      "Mean: 100.00, 82.50, 70.00, 86.00; "
                                                      "Std. Dev.: 77.78, 73.95, 75.83, 69.82"));
    const QImage image = Render();
    EXPECT_GT(CountPixels(image, qRgb(255, 0, 0)), 0);
    EXPECT_GT(CountPixels(image, qRgb(0, 255, 0)), 0);
    EXPECT_GT(CountPixels(image, qRgb(0, 0, 255)), 0);
}

TEST_F(GraphTest, ZoomWheelAndDragFollowTheNormalisation)
{
    SetRamp(1000);
    // The steps run in order on one graph, each starting from the view the step before it left, so
    // inserting or moving one changes the expectations after it. Zooming in on the samples takes
    // an eighth off both ends: 0..1000 loses 125 on either side. One wheel notch moves the values
    // by a tenth of their width, 192 / 10 = 19, so 31..223 becomes 50..242. Wheel and drag keep
    // the width and stop at the ends.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        AxisRange samples, values;
    } const steps[] = {
        {"in, samples", [&] { graph->ZoomIn(true); }, {125, 875}, {0, 255}},
        {"in, values", [&] { graph->ZoomIn(false); }, {125, 875}, {31, 223}},
        {"out, samples", [&] { graph->ZoomOut(true); }, {32, 968}, {31, 223}},
        {"in, samples again", [&] { graph->ZoomIn(true); }, {149, 851}, {31, 223}},
        // Width 192 plus half would pass the whole range: the margin shrinks to fit.
        {"out, values", [&] { graph->ZoomOut(false); }, {149, 851}, {0, 254}},
        {"in, values again", [&] { graph->ZoomIn(false); }, {149, 851}, {31, 223}},
        {"wheel up", [&] { Wheel(120); }, {149, 851}, {50, 242}},
        {"wheel up to the top", [&] { Wheel(120); }, {149, 851}, {63, 255}},
        {"wheel up at the top", [&] { Wheel(120); }, {149, 851}, {63, 255}},
        {"wheel down", [&] { Wheel(-120); }, {149, 851}, {44, 236}},
        // Far right and down: earlier samples and higher values, up to the ends.
        {"drag", [&] { Drag({200, 100}, {2000, 2000}); }, {0, 702}, {63, 255}},
        {"drag back", [&] { Drag({200, 100}, {-2000, -2000}); }, {298, 1000}, {0, 192}},
        {"reset", [&] { graph->ResetZoom(); }, {0, 1000}, {0, 255}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(graph->SampleRange(), step.samples) << step.what << ": " << graph->SampleRange().low << ".."
                                                      << graph->SampleRange().high;
        EXPECT_EQ(graph->ValueRange(), step.values) << step.what << ": " << graph->ValueRange().low << ".."
                                                    << graph->ValueRange().high;
    }
    // The release ended the drag, although it came far outside the graph.
    EXPECT_FALSE(graph->IsDragging());
}

TEST_F(GraphTest, ZoomInOnOneSampleChangesNothing)
{
    SetRamp(1);
    // A positive step shows that the single sample was accepted, since an empty graph reports -1.
    ASSERT_GT(graph->HorizontalTickStep(), 0);
    EXPECT_FALSE(graph->CanZoomIn(true));
    // The call itself has to refuse, not only the query before it: a view of 0..1 cannot get
    // narrower. The value axis is judged apart and can still zoom.
    graph->ZoomIn(true);
    EXPECT_EQ(graph->SampleRange(), (AxisRange{0, 1}));
    EXPECT_TRUE(graph->CanZoomIn(false));
}

TEST_F(GraphTest, SetDataKeepsTheZoomOnlyForTheSameCountAndFullScale)
{
    SetRamp(1000);
    graph->ZoomIn(true);
    SetRamp(1000); // the same line refreshed
    EXPECT_EQ(graph->SampleRange(), (AxisRange{125, 875}));
    graph->ZoomIn(true);
    // One sample fewer is another line, so the view goes back to the whole of it.
    SetRamp(999);
    EXPECT_EQ(graph->SampleRange(), (AxisRange{0, 999}));

    // Above 65535 the count never equals its remembered 16-bit form.
    SetRamp(70000);
    // 70000 kept in 16 bits is 4464, so even the same line again counts as new and the zoom is
    // lost.
    graph->ZoomIn(true);
    SetRamp(70000);
    EXPECT_EQ(graph->SampleRange(), (AxisRange{0, 70000}));

    // One sample over the limit is refused before anything changes: the view, the 70000 samples
    // and the full scale stay those of the last accepted call.
    std::vector<int> big(CGraphBase::kMaxSamples + 1, 7);
    EXPECT_FALSE(graph->SetData(big.data(), big.data(), big.data(), big.data(), unsigned(big.size()), 255));
    EXPECT_EQ(graph->SampleRange(), (AxisRange{0, 70000}));
    std::vector<COLORREF16> samples;
    int fullScale = 0;
    graph->GetData(samples, &fullScale);
    ASSERT_EQ(samples.size(), 70000u);
    // The ramp gives 300 % 256 = 44 here; a 7 would mean that the refused data had got in.
    EXPECT_EQ(samples[300].red, 300 % 256);
    EXPECT_EQ(fullScale, 255);

    SetRamp(1000, 65535);
    EXPECT_EQ(graph->VerticalTickStep(), 10000);
}

// The caller passes colours only, without a luma series. The value 65535 must come back uncut, and
// the unequal channels of the first sample make the line a coloured one.
TEST_F(GraphTest, SetProfileBuildsTheLumaAndHoldsSixteenBitSamples)
{
    CGraph holder(graph);
    const std::vector<COLORREF16> samples = {{100, 200, 50}, {65535, 65535, 65535}};
    EXPECT_TRUE(holder.SetProfile(samples.data(), 2, 65535));
    std::vector<COLORREF16> back;
    int fullScale = 0;
    holder.GetData(back, &fullScale);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].green, 65535);
    EXPECT_EQ(fullScale, 65535);
    EXPECT_TRUE(graph->IsColorData());
}

TEST_F(GraphTest, SavesPngAndBmpThatReadBackPixelForPixel)
{
    SetSeries({10, 200, 150, 40}, {10, 200, 30, 40}, {10, 200, 30, 40});
    DibHandle rendered(graph->RenderToDib());
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->biBitCount, 24);
    EXPECT_EQ(rendered->biWidth, 400);
    EXPECT_EQ(rendered->biHeight, 300);
    // Rendered before saving, this is the picture both files have to reproduce.
    const QImage expected = ImageOf(rendered.get());

    QTemporaryDir dir;
    CGraph holder(graph);
    for (const char* name : {"graph.png", "graph.bmp"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(holder.SaveTo(path)) << name;
        ImageFileInfo info;
        ClearImageFileInfo(info);
        DibHandle back(Tessaro_Open(path, &info));
        ASSERT_TRUE(back) << name;
        // SaveTo picks the format from the file name's extension, and the reader reports which one
        // it found.
        EXPECT_EQ(info.format, QString::fromLatin1(name).endsWith(".png") ? TESSARO_FMT_PNG : TESSARO_FMT_BMP);
        EXPECT_EQ(ImageOf(back.get()), expected) << name;
    }
}

TEST_F(GraphTest, AFileThatCannotBeWrittenShowsTheErrorBox)
{
    // Has to exist before the failing save, so that the error box is recorded.
    MessageBoxRecorder boxes;
    CGraph holder(graph);
    QTemporaryDir dir;
    // The folder does not exist and SaveTo does not create it, so the write fails with exactly one
    // box and leaves no file.
    EXPECT_FALSE(holder.SaveTo(dir.filePath("missing/graph.png")));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/graph.png")));
}

TEST_F(GraphTest, AClientSmallerThanTheMarginsShowsTheBackgroundOnly)
{
    graph->SetBackColor(RGB(10, 20, 30));
    // The bitmap still has the client's size, but no axis or curve fits, so its 600 pixels all
    // have the back colour.
    graph->resize(30, 20);
    const QImage image = Render();
    ASSERT_EQ(image.size(), QSize(30, 20));
    EXPECT_EQ(CountPixels(image, qRgb(10, 20, 30)), 30 * 20);
}

TEST(GraphCurve, CollapsedColumnsDrawTheSamePixels)
{
    // A noisy curve of 20000 samples over 300 columns, drawn whole and collapsed.
    QPolygon points;
    std::uint32_t seed = 7;
    for (int i = 0; i < 20000; ++i) {
        // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same noise on each
        // run.
        seed = seed * 1664525u + 1013904223u;
        // About 67 samples share a column: i = 0 to 66 fall on x = 10 and i = 67 starts x = 11.
        // The values stay within 20 and 214, inside the picture of 250 rows.
        points << QPoint(10 + i * 300 / 20000, 20 + int(seed >> 24) % 150 + (i / 2000) * 5);
    }
    QPolygon collapsed = points;
    CollapseColumnRuns(collapsed);
    // At most four points may remain for each of the 300 columns.
    EXPECT_LE(collapsed.size(), 4 * 300);
    // A cosmetic pen of width 0 draws lines one pixel wide without smoothing, so the two pictures
    // can be compared exactly.
    const auto draw = [](const QPolygon& polyline) {
        QImage image(400, 250, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QPen pen(Qt::black, 0);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawPolyline(polyline);
        return image;
    };
    EXPECT_EQ(draw(collapsed), draw(points));
    // Short runs stay as they are.
    QPolygon few{QPoint(1, 5), QPoint(1, 9), QPoint(2, 3)};
    CollapseColumnRuns(few);
    EXPECT_EQ(few, (QPolygon{QPoint(1, 5), QPoint(1, 9), QPoint(2, 3)}));
}

} // namespace

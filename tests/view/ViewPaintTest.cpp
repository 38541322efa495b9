// What a view shows: the image at its place on the workspace colour, the live
// picture's black before its first frame, display copies and the overlay order.

#include "ViewFixtures.h"

#include "core/LiveGeometry.h"
#include "core/StartupSettings.h"
#include "core/StartupValues.h"
#include "imaging/DibRender.h"
#include "platform/Dpi.h"
#include "view/DisplayCopy.h"
#include "view/ImageFrame.h"
#include "view/LiveViewPart.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/VideoFrame.h"
#include "view/ViewGrid.h"
#include "view/ViewOverlays.h"
#include "view/ViewSelection.h"
#include "view/ViewZoom.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QScrollBar>

namespace {

const QColor kWorkspace(40, 90, 160);

class ViewPaintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetScreenDpi(96, 96);
        main.area->setBackground(kWorkspace);
        main.settings.displayCopyBudget = 128u << 20;
    }
    void TearDown() override
    {
        for (int slot = 0; slot < int(ViewOverlaySlot::Count); ++slot)
            SetViewOverlay(ViewOverlaySlot(slot), {});
    }
    CScopeView* NewImageView(DibHandle image)
    {
        auto* frame = new CImageFrame(main.settings);
        main.Add(frame, QSize(420, 320)); // a 400 x 300 view
        frame->View()->SetImage(std::move(image), CScopeView::UpdateGeometry);
        ProcessEvents();
        return frame->View();
    }
    static QImage Grab(CScopeView* view)
    {
        return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    TestMainWindow main;
};

TEST_F(ViewPaintTest, ASmallImageIsCentredOnTheWorkspaceColourPixelForPixel)
{
    CScopeView* view = NewImageView(PatternImage(120, 80));
    const QImage shown = Grab(view);
    ASSERT_EQ(shown.size(), QSize(400, 300));
    const QRect display = view->GetImageDisplayRect();
    ASSERT_EQ(display, QRect(140, 110, 120, 80));
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb expected = display.contains(x, y) ? PatternColour(x - 140, y - 110) : kWorkspace.rgb();
            wrong += shown.pixel(x, y) != expected;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ViewPaintTest, ALargeImageShowsTheScrolledWindowAtOneToOne)
{
    CScopeView* view = NewImageView(PatternImage(1000, 900));
    view->horizontalScrollBar()->setValue(333);
    view->verticalScrollBar()->setValue(250);
    const QImage shown = Grab(view);
    const QSize client = view->viewport()->size();
    int wrong = 0;
    for (int y = 0; y < client.height(); ++y)
        for (int x = 0; x < client.width(); ++x)
            wrong += shown.pixel(x, y) != PatternColour(x + 333, y + 250);
    EXPECT_EQ(wrong, 0);
}

TEST_F(ViewPaintTest, DeepImageAtHalfSizeIsDrawnFromItsReducedCopy)
{
    CScopeView* view = NewImageView(DeepImage(400, 300, 0x2000, 0x8000, 0xF000));
    view->Zooming().SetRatio(1, 2);
    const QImage shown = Grab(view);
    EXPECT_TRUE(view->DisplayCopyCache().HasCopyOfSize(200, 150));
    EXPECT_EQ(shown.pixel(200, 150), qRgb(0xF0, 0x80, 0x20));
    view->Zooming().SetRatio(3, 1);
    Grab(view);
    EXPECT_TRUE(view->DisplayCopyCache().HasCopyOfSize(400, 300)); // the full-size conversion
}

// Bytes that differ from their neighbours, so that a paint from the wrong
// samples shows; large enough that the view leaves its copy for later.
DibHandle LargeNoise(int width, int height, int bits)
{
    DibHandle dib(DibCreate(width, height, bits));
    const std::size_t bytes = DibStride(dib.get()) * std::size_t(height);
    EXPECT_GT(bytes, DisplayCopy::kLaterAboveBytes);
    std::uint32_t state = 12345;
    std::uint8_t* p = DibBits(dib.get());
    for (std::size_t i = 0; i < bytes; ++i) {
        state = state * 1664525u + 1013904223u;
        p[i] = std::uint8_t(state >> 24);
    }
    return dib;
}

// `dib` stretched whole onto width x height, as the view draws without smoothing.
QImage Stretched(const PackedDib* dib, int width, int height)
{
    QImage out(width, height, QImage::Format_RGB32);
    const RenderStretch all{0, 0, dib->biWidth, dib->biHeight, width, height};
    EXPECT_TRUE(DibRenderRgb32(dib, all, 0, 0, width, height, reinterpret_cast<std::uint32_t*>(out.bits()),
                               std::size_t(out.bytesPerLine())));
    return out;
}

// A large picture reduced on the screen is first drawn from its own samples under
// the pixels' centres; its reduced copy (the average of the pixels each screen
// pixel covers) follows, and what shows then is what the copy made during the
// first paint showed.
TEST_F(ViewPaintTest, ALargeImageIsFirstDrawnFromItsSamplesThenFromItsReducedCopy)
{
    struct Case
    {
        int width, height, bits, zoomNum, zoomDen;
    } cases[] = {{2731, 2207, 24, 1, 8}, {1733, 1667, 48, 1, 6}, {2731, 2207, 24, 2, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.bits << " bits at "
                                        << c.zoomNum << "/" << c.zoomDen);
        CScopeView* view = NewImageView(LargeNoise(c.width, c.height, c.bits));
        const PackedDib* image = view->Document()->Image();
        view->Zooming().SetRatio(c.zoomNum, c.zoomDen + 1);
        ProcessEvents();
        // Zoomed, the picture is shown anew: the first paint at the new size samples.
        view->Zooming().SetRatio(c.zoomNum, c.zoomDen);
        const QRect display = view->GetImageDisplayRect();
        ASSERT_TRUE(QRect(QPoint(0, 0), view->viewport()->size()).contains(display));
        const QImage first = Grab(view);
        EXPECT_TRUE(view->DisplayCopyCache().CopyPending());
        EXPECT_EQ(first.copy(display), Stretched(image, display.width(), display.height()));

        ProcessEvents();
        EXPECT_FALSE(view->DisplayCopyCache().CopyPending());
        EXPECT_TRUE(view->DisplayCopyCache().HasCopyOfSize(display.width(), display.height()));
        DisplayCopy atOnce;
        const PackedDib* copy = atOnce.Drawable(image, display.width(), display.height(), main.settings.displayCopyBudget);
        ASSERT_NE(copy, image);
        EXPECT_EQ(Grab(view).copy(display), Stretched(copy, display.width(), display.height()));

        // Changed pixels under the same display show their new copy straight away.
        view->Document()->NotifyPixelsChanged();
        EXPECT_EQ(Grab(view).copy(display), Stretched(copy, display.width(), display.height()));
        EXPECT_TRUE(view->DisplayCopyCache().HasCopyOfSize(display.width(), display.height()));
    }
}

// Enlarged beyond twice, a deep picture is drawn from its full-size 24-bit
// conversion; its first paint reads the deep samples it shows instead, which are
// the same pixels.
TEST_F(ViewPaintTest, ALargeDeepImageEnlargedShowsTheSamePixelsBeforeItsConversion)
{
    CScopeView* view = NewImageView(LargeNoise(1733, 1667, 48));
    view->Zooming().SetRatio(1, 2);
    ProcessEvents();
    view->Zooming().SetRatio(3, 1);
    view->horizontalScrollBar()->setValue(1001);
    view->verticalScrollBar()->setValue(777);
    const QImage first = Grab(view);
    EXPECT_TRUE(view->DisplayCopyCache().CopyPending());
    ProcessEvents();
    EXPECT_TRUE(view->DisplayCopyCache().HasCopyOfSize(1733, 1667));
    EXPECT_EQ(Grab(view), first);
}

TEST_F(ViewPaintTest, ALiveViewWithoutAFrameIsBlack)
{
    auto* frame = new CVideoFrame(main.settings);
    LiveGeometry& geometry = frame->View()->Live()->Geometry();
    geometry.videoWidth = 160;
    geometry.videoHeight = 120;
    main.Add(frame, QSize(420, 320));
    frame->View()->UpdateAfterImageChange(CScopeView::UpdateGeometry);
    const QImage shown = Grab(frame->View());
    EXPECT_EQ(frame->View()->GetImageDisplayRect(), QRect(120, 90, 160, 120));
    EXPECT_EQ(shown.pixel(200, 150), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(5, 5), kWorkspace.rgb());
}

TEST_F(ViewPaintTest, OverlaysComeInTheirOrderWithTheViewsGridAndThenItsSelectionBetween)
{
    CScopeView* view = NewImageView(PatternImage(120, 80));
    std::vector<ViewOverlaySlot> order;
    // On purpose: overlays that record their turn in place of the program's.
    auto install = [&](ViewOverlaySlot slot, QColor fill) {
        SetViewOverlay(slot, {[](const CScopeView&) { return true; },
                              [&order, slot, fill](QPainter& p, CScopeView&, const QRect& display) {
                                  order.push_back(slot);
                                  if (fill.isValid())
                                      p.fillRect(display, fill);
                              }});
    };
    install(ViewOverlaySlot::Layers, {});
    install(ViewOverlaySlot::CountMarks, Qt::green);
    install(ViewOverlaySlot::CalibrationLine, {});
    install(ViewOverlaySlot::CentreMarker, {}); // live views only
    // The view's own grid: one manual line down the middle of the selection, in
    // the grid's default colour (red).
    ASSERT_EQ(main.settings.view.gridColor, 0x0000ffu);
    view->Grid().SetGridStyle(2);
    view->Grid().SetGridLines({GridLine{GridLine::Vertical, 35, 0.0}});
    view->Selection().Set(QRectF(QPointF(10, 10), QPointF(60, 50)));
    const QRect outline = view->Selection().DisplayRect().translated(-view->ScrollPosition());
    std::vector<int> lines;
    ASSERT_TRUE(view->Grid().GetVerticalGridLines(lines));
    const int gridX = view->viewport()->mapFromGlobal(QPoint(lines.front(), 0)).x();
    ASSERT_GT(gridX, outline.left());
    ASSERT_LT(gridX, outline.right());

    QImage shown = Grab(view);
    const std::vector<ViewOverlaySlot> expected = {ViewOverlaySlot::Layers, ViewOverlaySlot::CountMarks,
                                                   ViewOverlaySlot::CalibrationLine};
    EXPECT_EQ(order, expected);
    // The grid lies over the count marks' green; the selection, drawn after the
    // grid, shows on top of it.
    EXPECT_EQ(shown.pixel(gridX, outline.center().y()), QColor(Qt::red).rgb());
    EXPECT_NE(shown.pixel(gridX, outline.top()), QColor(Qt::red).rgb());

    // Camera rectangles come after the selection and hide it here.
    install(ViewOverlaySlot::CameraRects, Qt::blue);
    shown = Grab(view);
    EXPECT_EQ(shown.pixel(outline.left() + 1, outline.top()), QColor(Qt::blue).rgb());
    view->Grid().SetGridStyle(0);
}

TEST_F(ViewPaintTest, WithoutOverlaysOrSelectionTheImageIsBlittedDirectly)
{
    CScopeView* view = NewImageView(PatternImage(50, 50));
    EXPECT_FALSE(view->WantsBufferedPaint());
    SetViewOverlay(ViewOverlaySlot::Layers, {[](const CScopeView&) { return false; },
                                             [](QPainter&, CScopeView&, const QRect&) {}});
    EXPECT_FALSE(view->WantsBufferedPaint());
    view->Selection().Set(QRectF(0, 0, 5, 5));
    EXPECT_TRUE(view->WantsBufferedPaint());
}

} // namespace

// What a view shows: the image at its place on the workspace colour, the live
// picture's black before its first frame, display copies and the overlay order.

#include "ViewFixtures.h"

#include "app/LiveGeometry.h"
#include "app/ProcessState.h"
#include "platform/Dpi.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/ViewOverlays.h"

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
        g_displayCopyBudget = 128u << 20;
    }
    void TearDown() override
    {
        for (int slot = 0; slot < int(ViewOverlaySlot::Count); ++slot)
            SetViewOverlay(ViewOverlaySlot(slot), {});
        ResetLiveGeometry();
    }
    CScopeView* NewImageView(DibHandle image)
    {
        auto* frame = new CImageFrame;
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
    view->SetZoomRatio(1, 2);
    const QImage shown = Grab(view);
    EXPECT_TRUE(view->DisplayCopyCache().HasCopyOfSize(200, 150));
    EXPECT_EQ(shown.pixel(200, 150), qRgb(0xF0, 0x80, 0x20));
    view->SetZoomRatio(3, 1);
    Grab(view);
    EXPECT_TRUE(view->DisplayCopyCache().HasCopyOfSize(400, 300)); // the full-size conversion
}

TEST_F(ViewPaintTest, ALiveViewWithoutAFrameIsBlack)
{
    g_liveGeometry.videoWidth = 160;
    auto* frame = new CVideoFrame; // resets the geometry
    g_liveGeometry.videoWidth = 160;
    g_liveGeometry.videoHeight = 120;
    main.Add(frame, QSize(420, 320));
    frame->View()->UpdateAfterImageChange(CScopeView::UpdateGeometry);
    const QImage shown = Grab(frame->View());
    EXPECT_EQ(frame->View()->GetImageDisplayRect(), QRect(120, 90, 160, 120));
    EXPECT_EQ(shown.pixel(200, 150), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(5, 5), kWorkspace.rgb());
}

TEST_F(ViewPaintTest, OverlaysComeInTheirOrderWithTheSelectionAfterTheGrid)
{
    CScopeView* view = NewImageView(PatternImage(120, 80));
    std::vector<ViewOverlaySlot> order;
    auto install = [&](ViewOverlaySlot slot, QColor fill) {
        SetViewOverlay(slot, {[](const CScopeView&) { return true; },
                              [&order, slot, fill](QPainter& p, CScopeView&, const QRect& display) {
                                  order.push_back(slot);
                                  if (fill.isValid())
                                      p.fillRect(display, fill);
                              }});
    };
    install(ViewOverlaySlot::Layers, {});
    install(ViewOverlaySlot::CountMarks, {});
    install(ViewOverlaySlot::GridLines, Qt::green);
    install(ViewOverlaySlot::CalibrationLine, {});
    install(ViewOverlaySlot::CentreMarker, {}); // live views only
    view->SetSelection(QRectF(QPointF(10, 10), QPointF(60, 50)));
    const QRect outline = view->GetSelectionDisplayRect().translated(-view->ScrollPosition());

    QImage shown = Grab(view);
    const std::vector<ViewOverlaySlot> expected = {ViewOverlaySlot::Layers, ViewOverlaySlot::CountMarks,
                                                   ViewOverlaySlot::GridLines, ViewOverlaySlot::CalibrationLine};
    EXPECT_EQ(order, expected);
    // The grid fills the image green; the selection, drawn after it, shows on top.
    EXPECT_EQ(shown.pixel(outline.center()), QColor(Qt::green).rgb());
    EXPECT_NE(shown.pixel(outline.left() + 1, outline.top()), QColor(Qt::green).rgb());

    // Camera rectangles come after the selection and hide it here.
    install(ViewOverlaySlot::CameraRects, Qt::blue);
    shown = Grab(view);
    EXPECT_EQ(shown.pixel(outline.left() + 1, outline.top()), QColor(Qt::blue).rgb());
}

TEST_F(ViewPaintTest, WithoutOverlaysOrSelectionTheImageIsBlittedDirectly)
{
    CScopeView* view = NewImageView(PatternImage(50, 50));
    EXPECT_FALSE(view->WantsBufferedPaint());
    SetViewOverlay(ViewOverlaySlot::Layers, {[](const CScopeView&) { return false; },
                                             [](QPainter&, CScopeView&, const QRect&) {}});
    EXPECT_FALSE(view->WantsBufferedPaint());
    view->SetSelection(QRectF(0, 0, 5, 5));
    EXPECT_TRUE(view->WantsBufferedPaint());
}

} // namespace

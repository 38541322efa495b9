// The off-screen surface copies back exactly the clipped part of the target.

#include "imageui/dialogs/MemoryDC.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryDC, CopiesBackOnlyTheClipRectangleAtItsPlace)
{
    QImage target(100, 80, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        painter.setClipRect(QRect(20, 30, 40, 10));
        CMemoryDC dc(painter);
        ASSERT_TRUE(dc.MemoryDc());
        EXPECT_EQ(dc.Rect(), QRect(20, 30, 40, 10));
        // Drawn in the target's coordinates, over more than the clip.
        dc->fillRect(QRect(0, 0, 100, 80), Qt::blue);
        dc->fillRect(QRect(25, 35, 1, 1), Qt::red);
        // Nothing reaches the target before the surface ends.
        EXPECT_EQ(target.pixel(25, 35), qRgb(255, 255, 255));
    }
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x) {
            const bool inside = x >= 20 && x < 60 && y >= 30 && y < 40;
            const QRgb expected = x == 25 && y == 35 ? qRgb(255, 0, 0) : inside ? qRgb(0, 0, 255) : qRgb(255, 255, 255);
            ASSERT_EQ(target.pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST(MemoryDC, WithoutAClipCoversTheWholeTarget)
{
    QImage target(30, 20, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        CMemoryDC dc(painter);
        EXPECT_EQ(dc.Rect(), QRect(0, 0, 30, 20));
        dc->fillRect(QRect(0, 0, 30, 20), Qt::green);
    }
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(target.pixel(29, 19), qRgb(0, 255, 0));
}

} // namespace

/*
 * Turns the client rectangle, the image size, the zoom ratio and the scroll position into the
 * numbers the compare view paints and scrolls with. Nothing is kept between calls. Pixel scaling
 * goes through CompareMulDiv, while the cells, the bar pages and the fit zoom start from the same
 * halving of the client less the splitter, so they agree with one another.
 */
#include "browse/CompareGeometry.h"

#include "view/DisplayCopy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int CompareMulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // 64 bits, since the product of two ints can exceed an int.
    const std::int64_t product = std::int64_t(a) * b;
    // The sign is set aside so that halves round away from zero: 5 * 1 / 2 gives (5 + 1) / 2 = 3,
    // and -5 * 1 / 2 gives -3.
    const std::int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
    return int(negative ? -magnitude : magnitude);
}

QRect CompareGrid::CellRect(int index) const
{
    const int w2 = HalfWidth();
    // The right column takes what the halving leaves over: a client 101 wide with a splitter of 4
    // gives a left cell of 48 and a right cell of 49.
    const int left = (index % 2 == 0) ? client.left() : client.left() + w2 + splitter;
    const int right = (index % 2 == 0) ? client.left() + w2 : client.left() + client.width();
    int top = client.top();
    int bottom = client.top() + client.height();
    if (cellCount != 2) {
        const int h2 = HalfHeight();
        if (index < 2)
            bottom = client.top() + h2;
        else
            top = client.top() + h2 + splitter;
    }
    // QRect's corners are inclusive, hence the - 1.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRect CompareGrid::ImageRect(int index, const QSize& zoomed) const
{
    const QRect cell = CellRect(index);
    QRect r = cell;
    if (zoomed.width() < cell.width()) {
        r.setLeft(cell.left() + (cell.width() - zoomed.width()) / 2);
        // setLeft keeps the right edge and so changes the width; the width must be set after it.
        r.setWidth(zoomed.width());
    }
    if (zoomed.height() < cell.height()) {
        r.setTop(cell.top() + (cell.height() - zoomed.height()) / 2);
        r.setHeight(zoomed.height());
    }
    return r;
}

// At zoom 50/100 with scroll 30 and an image rectangle 200 wide, the part starts at 60 and is 400
// wide, or less where the image ends. zoom.num must not be 0.
QRect CompareSourceRect(const QRect& imageRect, const QPoint& scroll, const CompareZoom& zoom,
                        const QSize& imageSize, bool oneToOne)
{
    const int num = oneToOne ? 1 : zoom.num;
    const int den = oneToOne ? 1 : zoom.den;
    const int left = CompareMulDiv(scroll.x(), den, num);
    const int top = CompareMulDiv(scroll.y(), den, num);
    const int right = std::min(left + CompareMulDiv(imageRect.width(), den, num), imageSize.width());
    const int bottom = std::min(top + CompareMulDiv(imageRect.height(), den, num), imageSize.height());
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

// The cast to int rounds the fit down: a half of 398 pixels for an image 1000 wide gives 39, not
// 40.
int CompareFitPercent(int mode, const CompareGrid& grid, const QSize& common)
{
    if (common.width() <= 0 || common.height() <= 0)
        return 0;
    const float horizontal = float(grid.HalfWidth()) / float(common.width());
    const int height = grid.cellCount == 2 ? grid.client.height() : grid.HalfHeight();
    const float vertical = float(height) / float(common.height());
    switch (mode) {
    case -1:
        return int(horizontal * 100);
    case -2:
        return int(vertical * 100);
    case -4: {
        const int percent = int(std::min(horizontal, vertical) * 100);
        return percent > 100 ? 0 : percent;
    }
    default:
        return int(std::min(horizontal, vertical) * 100);
    }
}

CompareScrollNeed CompareScrollBars(const QSize& full, const QSize& zoomed, int splitter, int cellCount,
                                    int barWidth, int barHeight)
{
    CompareScrollNeed need;
    const int neededWidth = splitter + 2 * zoomed.width();
    const int neededHeight = cellCount == 2 ? zoomed.height() : splitter + 2 * zoomed.height();
    const bool wide = neededWidth > full.width();
    const bool tall = neededHeight > full.height();
    if (wide && tall) {
        need.horizontal = need.vertical = true;
    } else if (wide) {
        need.horizontal = true;
        // The horizontal bar costs height: with 600 available, 590 needed and a bar of 17, 607 no
        // longer fits.
        need.vertical = neededHeight + barHeight > full.height();
    } else if (tall) {
        need.vertical = true;
        // The vertical bar narrows the client: the width is tested again.
        need.horizontal = neededWidth > full.width() - barWidth;
    }
    need.visibleWidth = full.width() - (need.vertical ? barWidth : 0);
    need.visibleHeight = full.height() - (need.horizontal ? barHeight : 0);
    need.hPage = (need.visibleWidth - splitter) / 2;
    need.vPage = cellCount == 2 ? need.visibleHeight : (need.visibleHeight - splitter) / 2;
    return need;
}

CompareCopyKind ChooseCompareCopy(int bitCount, bool highDepth, const QSize& image, const QSize& zoomed,
                                  const CompareZoom& zoom, bool liveCompare, std::uint64_t budget)
{
    // A copy of exactly twice the image's width is still allowed if its bytes keep within the
    // budget.
    const bool tooLarge = zoomed.width() > 2 * image.width() || Dib24PixelBytes(zoomed.width(), zoomed.height()) > budget;
    if (liveCompare || tooLarge)
        return highDepth ? CompareCopyKind::Converted : CompareCopyKind::None;
    if (zoom.num == zoom.den)
        // A deep image cannot be shown as it is: it is converted once at its size.
        return highDepth ? CompareCopyKind::Converted : CompareCopyKind::None;
    if (highDepth || bitCount == 24)
        return CompareCopyKind::Resampled;
    return CompareCopyKind::None;
}

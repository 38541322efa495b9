/*
 * Converts between image pixels, zoomed pixels and scroll positions for painting, zooming and
 * fitting. For a paint, ZoomedSize feeds ImageDisplayRect, whose result goes to ComputeBlitRects
 * to pick the source and destination. Around a zoom change, CentreImagePointForZoom is called with
 * the old zoom and scroll, and ScrollForCentre turns its point into a scroll position under the
 * new zoom. Nothing is kept between calls. Both parts of a zoom ratio must be positive, since each
 * serves as a divisor somewhere.
 */
#include "view/ViewGeometry.h"

#include "platform/WinTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace {

constexpr int kCycleMargin = 128;

// value * num / den in 64 bits, truncated.
int Scale(int value, int num, int den)
{
    // The product is widened before multiplying: 60000 * 40000 would not fit in an int. Unlike
    // MulDiv, the division drops the fraction.
    return int(std::int64_t(value) * num / den);
}

} // namespace

QSize ZoomedSize(const QSize& image, const ZoomRatio& zoom)
{
    if (image.isEmpty())
        return QSize(0, 0);
    return QSize(MulDiv(image.width(), zoom.num, zoom.den), MulDiv(image.height(), zoom.num, zoom.den));
}

QRect ImageDisplayRect(const QSize& zoomed, const QSize& client)
{
    if (zoomed.isEmpty())
        return QRect();
    // An odd remainder puts the spare pixel on the far side: 600 in a client of 801 starts at 201
    // / 2 = 100. An image that fills or exceeds the client starts at 0.
    const int x = zoomed.width() < client.width() ? (client.width() - zoomed.width()) / 2 : 0;
    const int y = zoomed.height() < client.height() ? (client.height() - zoomed.height()) / 2 : 0;
    return QRect(QPoint(x, y), zoomed);
}

Span SnapToZoomCycles(int displayStart, int displayEnd, int limit, const ZoomRatio& zoom)
{
    // The numerator of the reduced ratio: 150/100 gives 3. Both ends of the span are moved to
    // multiples of this number.
    const int c = zoom.num / std::gcd(zoom.num, zoom.den);

    Span span;
    const int first = MulDiv(displayStart, zoom.den, zoom.num);
    // The remainder is dropped first, then up to two more cycles while the margin is short. At
    // 3/2, display start 1500 is source 1000, the remainder is 1, and the start becomes 1000 - 1 -
    // 6 = 993. A start within the first cycle stays at 0.
    if (first > c) {
        const int r = first % c;
        if (r >= kCycleMargin)
            span.start = first - r;
        else if (r + c >= kCycleMargin)
            span.start = first - (r + c);
        else
            span.start = first - r - 2 * c;
        // Going back two cycles can pass the image's edge: first 110 with a cycle of 100 gives
        // -100, which becomes 0.
        span.start = std::max(span.start, 0);
    }

    const int last = MulDiv(displayEnd, zoom.den, zoom.num);
    const int r = last % c;
    int k = 1;
    // The end moves forward by one to three cycles, less the remainder. At 3/2, last 1000 has
    // remainder 1 and k runs up to 3, giving 1000 + 9 - 1 = 1008, cut off at the image's extent.
    while (k < 3 && k * c - r < kCycleMargin)
        ++k;
    span.end = std::min(last + k * c - r, limit);
    return span;
}

BlitRects ComputeBlitRects(const QRect& display, const QSize& client, const QPoint& scroll,
                           const QSize& drawn, const ZoomRatio& zoom, bool copyOfDisplaySize)
{
    BlitRects r;
    // Both directions must overflow. An image that is larger in only one is drawn whole and left
    // to clipping.
    const bool scrolled = display.width() > client.width() && display.height() > client.height();
    if (!scrolled) {
        r.dest = QRect(QPoint(0, 0), display.size());
        r.source = QRect(QPoint(0, 0), drawn);
        return r;
    }

    // The client-sized window at the scroll position, kept inside the zoomed image.
    QRect dest(scroll, client);
    // With a display of 2000 and a client of 800, a scroll position of 1500 is pulled back to
    // 1200, so the window never runs past the image.
    dest.moveLeft(std::max(0, std::min(dest.left(), display.width() - client.width())));
    dest.moveTop(std::max(0, std::min(dest.top(), display.height() - client.height())));

    // Here one source pixel equals one zoomed pixel, so the same rectangle serves for both.
    if (zoom == ZoomRatio{1, 1} || copyOfDisplaySize) {
        r.dest = dest;
        r.source = dest;
        return r;
    }

    // Left plus width is used because QRect::right() is one less, while a span's end is exclusive.
    const Span sx = SnapToZoomCycles(dest.left(), dest.left() + dest.width(), drawn.width(), zoom);
    const Span sy = SnapToZoomCycles(dest.top(), dest.top() + dest.height(), drawn.height(), zoom);
    r.source = QRect(sx.start, sy.start, sx.end - sx.start, sy.end - sy.start);
    // The destination is computed back from the widened source so that both cover the same area;
    // it may therefore reach beyond the client. The size is the difference of two rounded edges,
    // not a rounded width.
    const int left = MulDiv(sx.start, zoom.num, zoom.den);
    const int top = MulDiv(sy.start, zoom.num, zoom.den);
    r.dest = QRect(left, top, MulDiv(sx.end, zoom.num, zoom.den) - left, MulDiv(sy.end, zoom.num, zoom.den) - top);
    return r;
}

QPoint CentreImagePointForZoom(const QSize& image, const ZoomRatio& zoom, const QSize& client,
                               const QPoint& scroll)
{
    const QSize zoomed = ZoomedSize(image, zoom);
    // Swapping den and num turns zoomed pixels back into image pixels: at 2/1, scroll 600 and
    // client 800 give 1000 / 2 = 500.
    const int x = zoomed.width() > client.width() ? Scale(scroll.x() + client.width() / 2, zoom.den, zoom.num)
                                                   : image.width() / 2;
    const int y = zoomed.height() > client.height() ? Scale(scroll.y() + client.height() / 2, zoom.den, zoom.num)
                                                     : image.height() / 2;
    return QPoint(x, y);
}

QPoint ScrollForCentre(const QPoint& imagePoint, const ZoomRatio& zoom, const QSize& zoomed, const QSize& client)
{
    auto axis = [&](int point, int zoomedExtent, int clientExtent) {
        if (clientExtent >= zoomedExtent)
            return 0;
        // A point near the start cannot be centred: 100 at 2/1 in a client of 800 gives 200 - 400,
        // raised to 0. The far end is not bounded here.
        return std::max(0, Scale(point, zoom.num, zoom.den) - clientExtent / 2);
    };
    return QPoint(axis(imagePoint.x(), zoomed.width(), client.width()),
                  axis(imagePoint.y(), zoomed.height(), client.height()));
}

QPoint ScrollToImagePointPosition(const QPoint& imagePoint, const ZoomRatio& zoom, const QSize& zoomed,
                                  const QSize& client)
{
    auto axis = [&](int point, int zoomedExtent, int clientExtent) {
        return zoomedExtent > clientExtent ? Scale(point, zoom.num, zoom.den) - clientExtent / 2 : 0;
    };
    return QPoint(axis(imagePoint.x(), zoomed.width(), client.width()),
                  axis(imagePoint.y(), zoomed.height(), client.height()));
}

bool CenterImagePoint(const QRect& display, const QSize& image, const QSize& client, const QPoint& scroll,
                      QPoint& imagePoint)
{
    if (display.isEmpty() || image.isEmpty())
        return false;
    // Adding the scroll position gives document coordinates, the system the display rectangle
    // uses. When the test below fails, imagePoint is left untouched.
    const QPoint centre = QPoint(client.width() / 2, client.height() / 2) + scroll;
    if (!display.contains(centre))
        return false;
    // The scale comes from the two sizes instead of a zoom ratio: 600 into a display of 2000 over
    // an image of 1000 is pixel 300.
    imagePoint = QPoint(Scale(centre.x() - display.left(), image.width(), display.width()),
                        Scale(centre.y() - display.top(), image.height(), display.height()));
    return true;
}

int FitZoomPercent(FitMode mode, const QSize& image, const QSize& client, const ScrollBarState& bars)
{
    const int w = image.width();
    const int h = image.height();
    if (w <= 0 || h <= 0)
        return 0;
    const int areaW = client.width() + (bars.verticalShown ? bars.verticalWidth : 0);
    const int areaH = client.height() + (bars.horizontalShown ? bars.horizontalHeight : 0);
    const float sx = float(areaW) / float(w);
    const float sy = float(areaH) / float(h);

    switch (mode) {
    case FitMode::Width: {
        int p = int(100 * sx);
        // Fitted to the width, a taller image needs a vertical bar, which takes its
        // width from the area.
        if (MulDiv(h, p, 100) > areaH)
            p = int(float(areaW - bars.verticalWidth) / float(w) * 100);
        return p;
    }
    case FitMode::Height: {
        int p = int(100 * sy);
        // The mirror case of the width: a wider image needs a horizontal bar, so the height is
        // fitted again without the bar's share.
        if (MulDiv(w, p, 100) > areaW)
            p = int(float(areaH - bars.horizontalHeight) / float(h) * 100);
        return p;
    }
    case FitMode::Whole:
        break;
    }
    // The smaller factor keeps both sides inside. Truncating matters: 1500 pixels in 1000 give 66
    // percent, where 67 would need 1005.
    return int(std::min(sx, sy) * 100);
}

bool ScrollStepsForPage(int page, int& pageStep, int& lineStep)
{
    // The limit also keeps the line step at 1 or more, as 19 / 20 would be 0.
    if (page < 20)
        return false;
    pageStep = page / 2;
    lineStep = page / 20;
    return true;
}

// Time to paint a 1920 x 1080 viewport of a 100-megapixel image, 24-bit and
// 48-bit, at 100 %, 50 %, 10 % and 300 %: the first paint (which makes the display
// copy) and a repeat paint (which reuses it), per viewport pixel, beside the
// floor of a plain memcpy of the viewport's bytes and beside Qt's own drawImage
// of the same part from a ready 32-bit image, in one run.

#include "app/ProcessState.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstring>
#include <vector>

namespace {

constexpr int kSide = 10000; // 100 megapixels
const QSize kViewport(1920, 1080);
constexpr int kRepeats = 20;

// The fastest of the repeats: on a machine shared with other work, the least
// disturbed run is the one that shows the cost of the work itself.
double MillisecondsOf(const std::function<void()>& work, int repeats)
{
    double best = 1e300;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

DibHandle MakeImage(int bits)
{
    DibHandle dib(DibCreate(kSide, kSide, bits));
    if (!dib)
        return dib;
    const std::size_t stride = DibStride(dib.get());
    for (int y = 0; y < kSide; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        for (std::size_t i = 0; i < stride; ++i)
            row[i] = std::uint8_t((i * 7 + std::size_t(y) * 13) & 0xFF);
    }
    return dib;
}

// The same part of the image that the view shows, painted by Qt from a 32-bit
// copy of the whole image made beforehand (not timed).
double QtDrawImage(const QImage& whole, const QRect& source, const QRect& target)
{
    QImage viewport(kViewport, QImage::Format_RGB32);
    return MillisecondsOf(
        [&] {
            QPainter p(&viewport);
            p.drawImage(target, whole, source);
        },
        5);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_displayCopyBudget = 1u << 30; // a machine with 2 GiB of memory or more

    std::vector<std::uint8_t> from(std::size_t(kViewport.width()) * kViewport.height() * 4, 1);
    std::vector<std::uint8_t> to(from.size());
    const double floorMs = MillisecondsOf([&] { std::memcpy(to.data(), from.data(), from.size()); }, 50);
    const double pixels = double(kViewport.width()) * kViewport.height();
    std::printf("viewport %dx%d, image %dx%d\n", kViewport.width(), kViewport.height(), kSide, kSide);
    std::printf("memcpy of the viewport's 32-bit pixels (floor): %.2f ms, %.2f ns/pixel\n\n", floorMs,
                floorMs * 1e6 / pixels);
    std::printf("%-7s %-5s %12s %12s %14s %10s %16s\n", "image", "zoom", "first (ms)", "repeat (ms)",
                "repeat ns/px", "x floor", "Qt drawImage ms");

    for (int bits : {24, 48}) {
        CImageFrame frame;
        CScopeView* view = frame.View();
        frame.resize(kViewport + QSize(CScopeFrame::RulerThickness(), CScopeFrame::RulerThickness()));
        DibHandle image = MakeImage(bits);
        if (!image) {
            std::printf("%d-bit: not enough memory\n", bits);
            continue;
        }
        // Qt's comparison paints from a ready 32-bit image (of the 24-bit pixels).
        QImage whole;
        if (bits == 24) {
            whole = QImage(reinterpret_cast<const uchar*>(DibBits(image.get())), kSide, kSide,
                           qsizetype(DibStride(image.get())), QImage::Format_BGR888)
                        .convertToFormat(QImage::Format_RGB32);
        }
        view->SetImage(std::move(image), CScopeView::UpdateGeometry);
        frame.show();
        QApplication::processEvents();

        QImage target(view->viewport()->size(), QImage::Format_RGB32);
        for (int percent : {100, 50, 10, 300}) {
            view->SetZoomRatio(percent, 100);
            QApplication::processEvents();
            // Look at the middle of the image.
            view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2);
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
            // As the backing store paints it: no background fill first (the view is
            // opaque), no children.
            auto paint = [&] { view->viewport()->render(&target, QPoint(), QRegion(), QWidget::RenderFlags()); };
            view->InvalidateImageCaches();
            const double first = MillisecondsOf(paint, 1);
            const double repeat = MillisecondsOf(paint, kRepeats);

            double qtMs = 0; // Qt has no 48-bit image form to draw from
            if (!whole.isNull()) {
                const QSize zoomed = view->ZoomedSize();
                const QPoint scroll = view->ScrollPosition();
                const QSize client = view->viewport()->size();
                const QRect visible = QRect(scroll, client) & QRect(QPoint(0, 0), zoomed);
                const QRect source(visible.left() * 100 / percent, visible.top() * 100 / percent,
                                   visible.width() * 100 / percent, visible.height() * 100 / percent);
                qtMs = QtDrawImage(whole, source, QRect(QPoint(0, 0), visible.size()));
            }
            std::printf("%-7s %4d%% %12.1f %12.2f %14.2f %10.2f", bits == 24 ? "24-bit" : "48-bit", percent, first,
                        repeat, repeat * 1e6 / pixels, repeat / floorMs);
            if (qtMs > 0)
                std::printf(" %16.2f\n", qtMs);
            else
                std::printf(" %16s\n", "-");
        }
    }
    return 0;
}

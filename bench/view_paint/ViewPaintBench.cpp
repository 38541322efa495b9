// Time to paint a 1920 x 1080 viewport of a 100-megapixel image, 24-bit and
// 48-bit, fitted to the view (after opening: the time until the smooth picture,
// from the reduced copy, is on the screen, beside Qt's smooth scaled drawImage of
// the same picture; the quick sampled preview painted before it is printed
// apart, beside Qt's fast one) and at 100 %,
// 50 %, 10 % and 300 %: the first paint (which, for a picture this large,
// samples the image and leaves the display copy for after it) and a repeat paint
// (from the copy), per viewport pixel, beside Qt's own
// drawImage of the same part from a ready 32-bit image, in one run.
//
// The floor a paint is measured against is a memcpy of the viewport's 32-bit
// pixels with as many threads as the paint uses: once with all the pool's
// threads, once with one thread (the pool limited to one) on both sides.
//
// The bench stops with a message, and prints no ratio, when a picture cannot be
// made or the view painted nothing of it (a blank viewport). The smooth pictures
// of the two sides are not compared sample by sample: the test pattern repeats
// every few pixels, so each way of reducing it (our copy's averaging, Qt's
// smooth sampling) draws another picture of it; their differences are printed.
//
//   cmake --build build --target view_paint && build/bin/view_paint [side]
//
// A side below 10000 makes a smaller picture, for a quick check that the bench
// works (a picture that small is painted by another path).

#include "core/ProgramSettings.h"
#include "bench/BenchFigures.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/ViewZoom.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <utility>
#include <vector>

namespace {

int kSide = 10000; // 100 megapixels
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

// Reads a block larger than any processor cache, so that the work timed next finds
// none of its picture there (a first paint after opening or zooming comes after
// other work, never right after another paint of the same pixels), nor lines
// waiting to be written back that it would have to make room for.
volatile std::uint32_t g_evictionSum; // kept, so that the reads are made

void EvictCaches()
{
    static const std::vector<std::uint8_t> block(std::size_t(512) << 20, 1);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < block.size(); i += 64)
        sum += block[i];
    g_evictionSum = g_evictionSum + sum;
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

// How far two paints of the same rectangle lie apart, per 8-bit sample.
struct Difference
{
    int max = 0;
    double mean = 0;
    double differing = 0; // the share of samples that differ
};

Difference Compare(const QImage& a, const QImage& b, const QRect& rect)
{
    Difference d;
    double sum = 0, differing = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x)
            for (int shift : {0, 8, 16}) {
                const int e = std::abs(int((p[x] >> shift) & 0xFF) - int((q[x] >> shift) & 0xFF));
                d.max = std::max(d.max, e);
                sum += e;
                differing += e != 0;
            }
    }
    const double samples = 3.0 * rect.width() * rect.height();
    d.mean = sum / samples;
    d.differing = differing / samples;
    return d;
}

// Copying the viewport's bytes in as many bands of rows as the paint splits it
// into, on the same pool.
double CopyFloor(int threads)
{
    const std::size_t rowBytes = std::size_t(kViewport.width()) * 4;
    std::vector<std::uint8_t> from(rowBytes * kViewport.height(), 1);
    std::vector<std::uint8_t> to(from.size());
    std::vector<std::pair<int, int>> bands;
    for (int i = 0; i < threads; ++i)
        bands.emplace_back(kViewport.height() * i / threads, kViewport.height() * (i + 1) / threads);
    return MillisecondsOf(
        [&] {
            if (threads == 1) {
                std::memcpy(to.data(), from.data(), from.size());
                return;
            }
            QtConcurrent::blockingMap(bands, [&](const std::pair<int, int>& band) {
                const std::size_t begin = std::size_t(band.first) * rowBytes;
                std::memcpy(to.data() + begin, from.data() + begin, std::size_t(band.second - band.first) * rowBytes);
            });
        },
        50);
}

// Whether the rectangle of the painted viewport shows more than one colour.
bool Painted(const QImage& image, const QRect& rect)
{
    if (rect.isEmpty())
        return false;
    const QRgb first = image.pixel(rect.topLeft());
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (p[x] != first)
                return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (const int side = argc > 1 ? std::atoi(argv[1]) : 0; side >= 64 && side < kSide)
        kSide = side;
    ProgramSettings settings;
    settings.displayCopyBudget = 1u << 30; // a machine with 2 GiB of memory or more

    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = std::max(1, pool->maxThreadCount());
    const double floorMs = CopyFloor(threads);
    pool->setMaxThreadCount(1);
    const double floorOneMs = CopyFloor(1);
    pool->setMaxThreadCount(threads);
    const double pixels = double(kViewport.width()) * kViewport.height();
    std::printf("viewport %dx%d, image %dx%d\n", kViewport.width(), kViewport.height(), kSide, kSide);
    std::printf("floor: memcpy of the viewport's 32-bit pixels, %d threads %.2f ms (%.2f ns/pixel), 1 thread %.2f ms\n\n",
                threads, floorMs, floorMs * 1e6 / pixels, floorOneMs);
    std::printf("%-7s %-5s %10s %11s %8s %13s %8s %16s\n", "image", "zoom", "first ms", "repeat ms", "x floor",
                "1-thread ms", "x floor", "Qt drawImage ms");

    QImage fitWhole; // the 24-bit picture as Qt draws it, kept for the 48-bit fit row
    for (int bits : {24, 48}) {
        CImageFrame frame(settings);
        CScopeView* view = frame.View();
        frame.resize(kViewport + QSize(CScopeFrame::RulerThickness(), CScopeFrame::RulerThickness()));
        DibHandle image = MakeImage(bits);
        if (!image)
            BenchFail("%d-bit: not enough memory for the picture", bits);
        // Qt's comparison paints from a ready 32-bit image (of the 24-bit pixels; of
        // the 48-bit picture's place too, as Qt has no 48-bit form to draw from and
        // its 64-bit one would take 800 MB more).
        QImage whole;
        if (bits == 24) {
            whole = QImage(reinterpret_cast<const uchar*>(DibBits(image.get())), kSide, kSide,
                           qsizetype(DibStride(image.get())), QImage::Format_BGR888)
                        .convertToFormat(QImage::Format_RGB32);
        }
        if (bits == 24)
            fitWhole = whole;
        view->SetImage(std::move(image), CScopeView::UpdateGeometry);
        frame.show();
        QApplication::processEvents();

        // The first paint the user waits for after opening: the whole picture fitted
        // into the view, with no display copy yet each time, beside Qt scaling the
        // same picture into the same rectangle (fast and smooth transformation). A
        // large picture's first paint samples the pixels it shows; its reduced copy
        // is made after it, and the picture is painted again from that copy.
        {
            QImage target(view->viewport()->size(), QImage::Format_RGB32);
            const auto render = [&] { view->viewport()->render(&target, QPoint(), QRegion(), QWidget::RenderFlags()); };
            // As after opening: the picture fitted at a display size it had no copy
            // of (the view comes from a smaller zoom, painted and settled there).
            const auto fitAnew = [&] {
                view->Zooming().SetRatio(1, 12);
                QApplication::processEvents();
                view->Zooming().Fit(0);
            };
            double first = 1e300, settled = 1e300;
            QImage firstShown;
            for (int i = 0; i < 3; ++i) {
                fitAnew();
                EvictCaches();
                QElapsedTimer timer;
                timer.start();
                render();
                first = std::min(first, double(timer.nsecsElapsed()) / 1e6);
                firstShown = target.copy();
                // Until the picture from the copy is on the screen: the copy made
                // after the first paint, and the paint from it.
                QApplication::processEvents();
                render();
                settled = std::min(settled, double(timer.nsecsElapsed()) / 1e6);
            }
            const QRect shown(QPoint(0, 0), view->ZoomedSize().boundedTo(view->viewport()->size()));
            // Qt from caches as cold as ours, and again drawn at once after itself
            // (the picture's sampled lines partly still in the cache), best of three.
            const auto qtScaled = [&](bool smooth, bool cold, QImage& out) {
                out = QImage(kViewport, QImage::Format_RGB32);
                double best = 1e300;
                for (int i = 0; i < 3; ++i) {
                    if (cold)
                        EvictCaches();
                    QElapsedTimer timer;
                    timer.start();
                    QPainter p(&out);
                    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
                    p.drawImage(shown, fitWhole);
                    p.end();
                    best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
                }
                return best;
            };
            if (!Painted(firstShown, shown) || !Painted(target, shown))
                BenchFail("%d-bit fit: the view painted nothing of the picture", bits);
            QImage qtFast, qtSmooth;
            const double fast = qtScaled(false, true, qtFast), smooth = qtScaled(true, true, qtSmooth);
            const double fastAgain = qtScaled(false, false, qtFast);
            std::printf("%-7s %5s %10.1f   to the smooth picture; Qt smooth drawImage scaled into %dx%d: %.1f ms "
                        "(ours / Qt %.2f)\n",
                        bits == 24 ? "24-bit" : "48-bit", "fit", settled, shown.width(), shown.height(), smooth,
                        settled / smooth);
            std::printf("%-7s %5s %10.1f   the sampled preview before it; Qt fast drawImage %.1f ms (ours / Qt %.2f), "
                        "drawn again at once %.1f ms (%.2f)\n",
                        "", "", first, fast, first / fast, fastAgain, first / fastAgain);
            const Difference fromSettled = Compare(firstShown, target, shown);
            std::printf("%-7s %5s %10s   preview against our smooth picture: max %d, mean %.2f\n", "", "", "",
                        fromSettled.max, fromSettled.mean);
            if (bits == 24) {
                const Difference smoothFromQt = Compare(target, qtSmooth, shown);
                const Difference fromQt = Compare(firstShown, qtFast, shown);
                std::printf("%-7s %5s %10s   output differs (another reduction of a fine pattern): smooth pictures "
                            "%.2f %% of the samples, mean %.2f; previews %.2f %%, max %d\n",
                            "", "", "", smoothFromQt.differing * 100, smoothFromQt.mean, fromQt.differing * 100,
                            fromQt.max);
            }
        }

        QImage target(view->viewport()->size(), QImage::Format_RGB32);
        // Each zoom is reached from a nearby one with the same scroll bars, settled
        // there, so that its first paint is the one after zooming.
        for (auto [percent, from] : {std::pair(100, 99), std::pair(50, 49), std::pair(10, 9), std::pair(300, 50)}) {
            const auto lookAtTheMiddle = [&] {
                view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2);
                view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
            };
            // As the backing store paints it: no background fill first (the view is
            // opaque), no children.
            auto paint = [&] { view->viewport()->render(&target, QPoint(), QRegion(), QWidget::RenderFlags()); };
            double first = 1e300;
            for (int i = 0; i < 3; ++i) {
                view->Zooming().SetRatio(from, 100);
                QApplication::processEvents();
                lookAtTheMiddle();
                QApplication::processEvents();
                view->Zooming().SetRatio(percent, 100);
                lookAtTheMiddle();
                first = std::min(first, MillisecondsOf(paint, 1));
                QApplication::processEvents(); // the copy a large picture's first paint left for later
            }
            const double repeat = MillisecondsOf(paint, kRepeats);
            pool->setMaxThreadCount(1);
            const double repeatOne = MillisecondsOf(paint, kRepeats);
            pool->setMaxThreadCount(threads);
            if (!Painted(target, target.rect())) // the picture may lie anywhere in the viewport
                BenchFail("%d-bit at %d %%: the view painted nothing of the picture", bits, percent);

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
            std::printf("%-7s %4d%% %10.1f %11.2f %8.2f %13.2f %8.2f", bits == 24 ? "24-bit" : "48-bit", percent, first,
                        repeat, repeat / floorMs, repeatOne, repeatOne / floorOneMs);
            if (qtMs > 0)
                std::printf(" %16.2f\n", qtMs);
            else
                std::printf(" %16s\n", "-");
        }
    }
    return 0;
}

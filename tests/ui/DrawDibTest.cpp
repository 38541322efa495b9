#include "ui/DrawDib.h"

#include "imaging/DibRender.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

DibHandle Noise48(int w, int h)
{
    DibHandle dib(DibCreate(w, h, 48));
    std::uint32_t state = 99u;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = DibRow(dib.get(), y);
        for (std::size_t i = 0; i < DibStride(dib.get()); ++i) {
            state = state * 1664525u + 1013904223u;
            row[i] = std::uint8_t(state >> 24);
        }
    }
    return dib;
}

// A paint large enough to be split into bands, drawn straight into an image.
QImage Paint(const PackedDib* dib, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    EXPECT_EQ(DrawDib(dib, painter, QRect(QPoint(0, 0), size), QRect(0, 0, dib->biWidth, dib->biHeight)),
              size.height());
    return image;
}

std::vector<std::uint32_t> Rendered(const PackedDib* dib, const QSize& size)
{
    std::vector<std::uint32_t> out(std::size_t(size.width()) * std::size_t(size.height()));
    const RenderStretch stretch{0, 0, dib->biWidth, dib->biHeight, size.width(), size.height()};
    EXPECT_TRUE(DibRenderRgb32(dib, stretch, 0, 0, size.width(), size.height(), out.data(), std::size_t(size.width()) * 4));
    return out;
}

void ExpectSamePixels(const QImage& image, const std::vector<std::uint32_t>& expected)
{
    for (int y = 0; y < image.height(); ++y)
        ASSERT_EQ(std::memcmp(image.constScanLine(y), expected.data() + std::size_t(y) * std::size_t(image.width()),
                              std::size_t(image.width()) * 4),
                  0)
            << "row " << y;
}

TEST(DrawDib, ABandedPaintShowsWhatTheRendererMakesOfTheWhole)
{
    // 900 x 700 destination pixels: several bands on the pool's threads.
    DibHandle dib = Noise48(1301, 1103);
    const QSize size(900, 700);
    ExpectSamePixels(Paint(dib.get(), size), Rendered(dib.get(), size));
}

TEST(DrawDib, APaintDoesNotWaitForAPoolWhoseThreadsAreAllBusy)
{
    // Every thread of the pool held by other work: the painting thread renders all
    // the bands itself instead of waiting for a thread to come free. A watchdog
    // frees the pool after a long time, so that a paint that waits ends at all.
    DibHandle dib = Noise48(1301, 1103);
    const QSize size(900, 700);
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    QSemaphore hold, started;
    for (int i = 0; i < threads; ++i) {
        pool->start([&] {
            started.release();
            hold.acquire();
        });
    }
    started.acquire(threads);

    std::mutex mutex;
    std::condition_variable painted;
    bool done = false, freedByWatchdog = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!painted.wait_for(lock, std::chrono::seconds(20), [&] { return done; }))
            freedByWatchdog = true;
        hold.release(threads);
    });
    const QImage image = Paint(dib.get(), size);
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    painted.notify_all();
    watchdog.join();
    pool->waitForDone();

    EXPECT_FALSE(freedByWatchdog) << "the paint waited for the pool";
    ExpectSamePixels(image, Rendered(dib.get(), size));
}

} // namespace

/*
 * Drives the histogram control through its public calls and checks what it keeps, queues and
 * draws. Fixed bins enter through PushBins; live ones enter a pool from PushLiveBins or
 * HistogramFrameCallback and become the shown histogram only when the control paints, so these
 * tests paint before they read Current. The global operator new and delete are replaced for the
 * whole program, which lets the last test count what a single thread allocates.
 */
#include "histogram/HistogramCtrl.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

// Counts the allocations of the threads that ask for it.
namespace {
// Kept per thread, so what painting allocates on the test's own thread stays out of the count.
thread_local bool t_countAllocations = false;
std::atomic<long> g_allocations{0};
} // namespace

// Memory comes from malloc, so both forms of delete below have to hand it to free.
void* operator new(std::size_t size)
{
    if (t_countAllocations)
        ++g_allocations;
    // malloc(0) may return null, which would look like a failure here, so an empty request takes
    // one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Counts run from 2 to 257 and start again every 256 bins. Starting at 2 matters on the
// logarithmic scale, where single counts draw no curve.
std::vector<std::uint32_t> Ramp(std::size_t size)
{
    std::vector<std::uint32_t> counts(size);
    for (std::size_t i = 0; i < size; ++i)
        counts[i] = std::uint32_t(i % 256 + 2);
    return counts;
}

struct ControlFixture : ::testing::Test
{
    CHistogramCtrl control;
    void SetUp() override { control.resize(400, 200); }
    // Grabbing renders the widget at once, without showing it. The picture is dropped; what counts
    // is that painting takes a queued live buffer.
    void Paint() { (void)control.grab(); }
};

} // namespace

TEST_F(ControlFixture, BitsOutsideOneToSixteenClearTheControl)
{
    struct Row
    {
        int bits;
        // A kept value of 0 means the control was cleared. 0x108 is 264 but is kept as 8, its low
        // byte.
        int kept;
    } rows[] = {{8, 8}, {16, 16}, {1, 1}, {0, 0}, {17, 0}, {255, 0}, {0x108, 8}};
    for (const Row& r : rows) {
        control.SetFormat(r.bits, true, false);
        EXPECT_EQ(control.Bits(), r.kept) << r.bits;
        // With the live flag off, a valid format counts as data before any bins are pushed; in
        // live mode HasData stays false until a paint.
        EXPECT_EQ(control.HasData(), r.kept != 0) << r.bits;
    }
}

TEST_F(ControlFixture, LivePoolQueuesThreeBuffersAndDropsTheRest)
{
    control.SetFormat(8, true, true);
    EXPECT_FALSE(control.HasData());
    const std::vector<std::uint32_t> counts = Ramp(256);
    EXPECT_TRUE(control.PushLiveBins(counts.data(), 8, true));
    // The refused call uses up no buffer: two more of the right format still fit after it.
    EXPECT_FALSE(control.PushLiveBins(counts.data(), 10, true)) << "another format is dropped";
    EXPECT_TRUE(control.PushLiveBins(counts.data(), 8, true));
    EXPECT_TRUE(control.PushLiveBins(counts.data(), 8, true));
    EXPECT_FALSE(control.PushLiveBins(counts.data(), 8, true)) << "all three in use";
    Paint(); // one filled buffer becomes the shown one
    ASSERT_TRUE(control.HasData());
    // Bin 5 of the ramp holds 5 + 2 = 7.
    EXPECT_EQ(control.Current()[5], 7u);
    EXPECT_FALSE(control.PushLiveBins(counts.data(), 8, true)) << "two still queued, one shown";
    Paint(); // the shown one returns to the free queue
    // The second paint leaves one buffer shown, one queued and one free, so this push finds room.
    EXPECT_TRUE(control.PushLiveBins(counts.data(), 8, true));
}

TEST_F(ControlFixture, CallbackOfAnotherFormatChangesItAndTheNextOneShows)
{
    control.SetFormat(8, true, true);
    const std::vector<std::uint32_t> colour = Ramp(3 * 1024);
    std::thread camera([&] { HistogramFrameCallback(colour.data(), 10, &control); });
    camera.join();
    // The format change reaches the control through the event loop of this thread. Joining the
    // camera first makes sure the callback has run before events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(control.Bits(), 10);
    EXPECT_FALSE(control.Mono());
    EXPECT_FALSE(control.HasData()) << "the histogram that announced the format is dropped";
    camera = std::thread([&] { HistogramFrameCallback(colour.data(), 10, &control); });
    camera.join();
    QCoreApplication::processEvents();
    Paint();
    ASSERT_TRUE(control.HasData());
    // Bin 3 of the second plane, 1024 bins in: 1027 % 256 + 2 = 5.
    EXPECT_EQ(control.Current()[1024 + 3], colour[1024 + 3]);
    HistogramFrameCallback(colour.data(), 10, nullptr); // no control: nothing
}

TEST_F(ControlFixture, StatisticsLineIsDrawnWhenShown)
{
    control.SetShowStats(true);
    control.SetLinear(true);
    control.SetFormat(8, true, false);
    std::vector<std::uint32_t> counts(256, 0);
    counts[10] = 1;
    counts[30] = 1;
    control.PushBins(counts.data());
    Paint();
    // One count each at 10 and 30 gives a maximum of 30, a mean of 20 and a spread of 10 over the
    // whole population.
    EXPECT_TRUE(control.StatisticsLine().contains(QStringLiteral(": 30; ")));
    EXPECT_TRUE(control.StatisticsLine().contains(QStringLiteral("20.00; ")));
    EXPECT_TRUE(control.StatisticsLine().endsWith(QStringLiteral(": 10.00")));

    // Single counts on the logarithmic scale draw no curve, so no statistics.
    control.SetLinear(false);
    Paint();
    EXPECT_TRUE(control.StatisticsLine().isEmpty());
}

TEST_F(ControlFixture, PanningNeedsAZoomedAxis)
{
    control.SetFormat(8, false, false);
    const std::vector<std::uint32_t> counts = Ramp(3 * 256);
    control.PushBins(counts.data());
    control.show();
    const QPoint inside(200, 80);
    QTest::mousePress(&control, Qt::LeftButton, {}, inside);
    EXPECT_FALSE(control.IsPanning());
    QTest::mouseRelease(&control, Qt::LeftButton, {}, inside);
    EXPECT_EQ(control.cursor().shape(), Qt::ArrowCursor);

    control.ZoomIn(false);
    EXPECT_EQ(control.ZoomY(), 150);
    EXPECT_NE(control.cursor().shape(), Qt::ArrowCursor) << "the hand shows over the whole control";
    const int scrollY = control.ScrollY();
    QTest::mousePress(&control, Qt::LeftButton, {}, inside);
    EXPECT_TRUE(control.IsPanning());
    // The drag is a press and a release 20 px higher, with no move sent between them, and it
    // lowers the scroll by 20.
    QTest::mouseRelease(&control, Qt::LeftButton, {}, inside + QPoint(0, -20));
    EXPECT_FALSE(control.IsPanning());
    EXPECT_EQ(control.ScrollY(), scrollY - 20);

    // A new format puts both zooms back to 100.
    control.SetFormat(8, true, false);
    EXPECT_EQ(control.ZoomY(), 100);
    EXPECT_EQ(control.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ControlFixture, ZoomDoesNothingWithoutData)
{
    control.ZoomIn(true);
    control.ZoomIn(false);
    EXPECT_EQ(control.ZoomX(), 100);
    EXPECT_EQ(control.ZoomY(), 100);
}

TEST_F(ControlFixture, LiveRoadAllocatesNothingPerHistogram)
{
    // Sixteen-bit colour histograms from a camera thread while the control paints:
    // the pool's buffers go round, nothing is allocated for a histogram.
    control.SetFormat(16, false, true);
    const std::vector<std::uint32_t> counts = Ramp(3 * 65536);
    std::atomic<bool> done{false};
    std::atomic<int> queued{0};
    std::thread camera([&] {
        // Thirty histograms get through once the painting side keeps handing
        // buffers back; the rest are dropped on the way.
        const auto deadline = DeadlineIn(std::chrono::seconds(20));
        // Set after the deadline is worked out and cleared before the thread ends, so only the
        // push loop is counted.
        t_countAllocations = true;
        // The deadline keeps a pool that never gets buffers back from hanging the test; the count
        // of 30 below then fails instead.
        while (queued < 30 && std::chrono::steady_clock::now() < deadline) {
            if (control.PushLiveBins(counts.data(), 16, false))
                ++queued;
            std::this_thread::yield();
        }
        t_countAllocations = false;
        done = true;
    });
    // Painting is what returns buffers to the pool, so this thread has to go on painting until the
    // camera is done.
    while (!done)
        Paint();
    camera.join();
    Paint();
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ(queued.load(), 30) << "buffers came back to the camera's side";
    ASSERT_TRUE(control.HasData());
    // 65536 is a multiple of 256, so the second plane's bin 9 holds 9 + 2 = 11.
    EXPECT_EQ(control.Current()[65536 + 9], 11u);
}

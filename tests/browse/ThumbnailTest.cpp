// Building thumbnails from decoded images, and the worker that serves the browse
// list: its order, its stop/restart protocol, its end during a pass and a start
// without a cache folder.

#include "browse/BrowseList.h"
#include "browse/BrowseStore.h"
#include "browse/BrowseViewLink.h"
#include "browse/ThumbnailCache.h"
#include "browse/ThumbnailWorker.h"
#include "imaging/DibConvert.h"
#include "libs/tessaro/Tessaro.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <cstdlib>
#include <utility>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

void SaveImage(const QString& path, const PackedDib* image)
{
    ImageFileInfo info;
    ClearImageFileInfo(info);
    // A failed save ends only this helper; the calling test runs on and is marked as failed.
    ASSERT_EQ(Tessaro_Save(path, image, &info), 1) << path.toStdString() << info.Error().toStdString();
}

// Takes over the block, copies it into a vector that EXPECT_EQ can compare, and frees it. The
// sizes must be the block's own, since that many bytes are read; callers check them first.
std::vector<std::uint8_t> Block(ThumbBlock block, int w, int h)
{
    std::unique_ptr<std::uint8_t[]> owner(block);
    return std::vector<std::uint8_t>(block, block + ThumbBlockSize(w, h));
}

TEST(ThumbnailBuildTest, SizesFitTheTwoBoxes)
{
    struct Case
    {
        int w, h, lw, lh, sw, sh;
    };
    // The longer side is fitted to the box and the other is truncated: 300 x 100 in 32 gives 32 *
    // 100 / 300 = 10. A side never falls below 1, as 1000 x 1 shows, and an image inside the box
    // is not enlarged, so 50 x 40 stays as it is in 96.
    const Case cases[] = {
        {200, 200, 96, 96, 32, 32}, {300, 100, 96, 32, 32, 10}, {100, 300, 32, 96, 10, 32},
        {1000, 1, 96, 1, 32, 1},    {50, 40, 50, 40, 32, 25},   {1, 1000, 1, 96, 1, 32},
    };
    for (const Case& c : cases) {
        // The pixels are left unset because only the sizes are checked.
        DibHandle image(DibCreate(c.w, c.h, 24));
        int w = 0;
        int h = 0;
        std::unique_ptr<std::uint8_t[]> large(MakeThumbnail(image.get(), 96, w, h));
        EXPECT_TRUE(large && w == c.lw && h == c.lh) << c.w << "x" << c.h << " -> " << w << "x" << h;
        std::unique_ptr<std::uint8_t[]> small(MakeThumbnail(image.get(), 32, w, h));
        EXPECT_TRUE(small && w == c.sw && h == c.sh) << c.w << "x" << c.h << " -> " << w << "x" << h;
    }
}

TEST(ThumbnailBuildTest, ResampleKeepsConstantsAveragesBlocksAndEnlargesBilinearly)
{
    // A constant image stays constant, shrinking and growing.
    for (auto [sw, sh, dw, dh] : {std::array{40, 30, 13, 7}, std::array{7, 5, 20, 11}, std::array{9, 9, 4, 9}}) {
        // ThumbBlockSize of a single row serves as the stride throughout this test, so rows are
        // addressed with their padding included.
        std::vector<std::uint8_t> source(ThumbBlockSize(sw, sh));
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                std::memcpy(&source[ThumbBlockSize(sw, 1) * y + 3 * x], "\x0A\x14\xC8", 3);
        // The filler differs from the expected pixels and from zero, so a pixel or padding byte
        // that the resampler leaves out shows up.
        std::vector<std::uint8_t> out(ThumbBlockSize(dw, dh), 0xEE);
        ResampleRgb24(source.data(), sw, sh, out.data(), dw, dh);
        for (int y = 0; y < dh; ++y) {
            for (int x = 0; x < dw; ++x)
                ASSERT_EQ(std::memcmp(&out[ThumbBlockSize(dw, 1) * y + 3 * x], "\x0A\x14\xC8", 3), 0)
                    << sw << "x" << sh << "->" << dw << "x" << dh << " at " << x << "," << y;
            // Padding must be written as zero. A row of 13 pixels has 39 bytes of colour and one
            // of padding; rows of 20 or 4 pixels have none.
            for (std::size_t pad = 3 * dw; pad < ThumbBlockSize(dw, 1); ++pad)
                ASSERT_EQ(out[ThumbBlockSize(dw, 1) * y + pad], 0);
        }
    }

    // Halving 2 x 2 blocks gives each block's mean, rounded.
    const int sw = 8;
    const int sh = 6;
    std::vector<std::uint8_t> source(ThumbBlockSize(sw, sh));
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            for (int c = 0; c < 3; ++c)
                source[ThumbBlockSize(sw, 1) * y + 3 * x + c] = std::uint8_t((x * 37 + y * 11 + c * 50) % 256);
    std::vector<std::uint8_t> half(ThumbBlockSize(4, 3));
    ResampleRgb24(source.data(), sw, sh, half.data(), 4, 3);
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 4; ++X)
            for (int c = 0; c < 3; ++c) {
                // For the first block and channel 0 the four values are 0, 37, 11 and 48. Their
                // sum of 96 gives (192 + 4) / 8 = 24 in whole numbers, which is the mean.
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += source[ThumbBlockSize(sw, 1) * (2 * Y + dy) + 3 * (2 * X + dx) + c];
                // This is sum / 4 with halves rounded up: a sum of 6, a mean of 1.5, gives 16 / 8
                // = 2, and a sum of 5 gives 14 / 8 = 1.
                EXPECT_EQ(half[ThumbBlockSize(4, 1) * Y + 3 * X + c], (2 * sum + 4) / 8) << X << "," << Y;
            }

    // Enlarging interpolates between neighbours: 0 and 90 over three pixels.
    const std::uint8_t pair[8] = {0, 0, 0, 90, 90, 90, 0, 0};
    std::uint8_t three[12] = {};
    ResampleRgb24(pair, 2, 1, three, 3, 1);
    EXPECT_EQ(three[0], 0);
    // The expected values match sampling at x * 2 / 3: pixel 1 lies two thirds of the way from 0
    // to 90, which is 60, and pixel 2 lies beyond the last source pixel and keeps its 90.
    EXPECT_EQ(three[3], 60);
    EXPECT_EQ(three[6], 90);
}

TEST(ThumbnailBuildTest, SourcesOfOtherDepthsAndUnreadableFiles)
{
    ASSERT_FALSE(ThumbnailCache::MakeRoot().isEmpty());
    QTemporaryDir dir;

    // 48 bits: scaled from the 24-bit copy.
    DibHandle deep(DibCreate(200, 100, 48));
    for (int y = 0; y < 100; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(DibRow(deep.get(), y));
        // A row holds 200 pixels of three 16-bit channels, hence 600 values; the mask wraps them
        // into 16 bits.
        for (int x = 0; x < 600; ++x)
            row[x] = std::uint16_t((x * 97 + y * 500) & 0xFFFF);
    }
    SaveImage(dir.filePath("deep.png"), deep.get());
    BrowseItem item(dir.filePath("deep.png"));
    ThumbnailSourceResult r = LoadThumbnailSource(item.FilePath, item, false, 96, 32);
    EXPECT_EQ(item.SourceWidth, 200);
    EXPECT_EQ(item.SourceHeight, 100);
    EXPECT_EQ(item.SourceBits, 48);
    EXPECT_EQ(r.flags, 0);
    // The reference takes the route the loader is expected to take, conversion to 24 bits first
    // and scaling second, so the two results must agree byte for byte.
    DibHandle copy(HighDepthTo24Bit(deep.get()));
    int w = 0;
    int h = 0;
    ThumbBlock expect = MakeThumbnail(copy.get(), 96, w, h);
    // These checks have to stop the test, because Block reads as many bytes as the sizes it is
    // given call for.
    ASSERT_EQ(r.largeWidth, 96);
    ASSERT_EQ(r.largeHeight, 48);
    EXPECT_EQ(Block(r.large, 96, 48), Block(expect, w, h));
    // The result holds raw pointers that the caller frees. Block has already freed the large one.
    delete[] r.small;

    // An 8-bit grey image goes through rendering and is marked grey.
    DibHandle grey(DibCreate(50, 40, 8));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            DibRow(grey.get(), y)[x] = std::uint8_t(x * 5);
    SaveImage(dir.filePath("grey.bmp"), grey.get());
    BrowseItem greyItem(dir.filePath("grey.bmp"));
    r = LoadThumbnailSource(greyItem.FilePath, greyItem, false, 96, 32);
    EXPECT_EQ(greyItem.SourceBits, 8);
    EXPECT_EQ(r.flags, 2);
    ASSERT_TRUE(r.large && r.small);
    // Width and height are packed into one number: 50 x 40 gives 50040, and the small 32 x 25
    // gives 32025.
    EXPECT_EQ(r.largeWidth * 1000 + r.largeHeight, 50040);
    EXPECT_EQ(r.smallWidth * 1000 + r.smallHeight, 32025);
    // The image fits the large box and is not scaled, so the grey value survives exactly: 10 * 5 =
    // 50.
    EXPECT_EQ(r.large[3 * 10 + 1], 50);   // pixel 10 of the bottom row, green
    delete[] r.large;
    delete[] r.small;

    // A file no reader opens: nothing, and the item's source fields untouched.
    QFile text(dir.filePath("text.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture");
    text.close();
    BrowseItem bad(text.fileName());
    // The result is reused, which loses no memory because both grey blocks were freed just before.
    r = LoadThumbnailSource(bad.FilePath, bad, false, 96, 32);
    EXPECT_EQ(r.large, nullptr);
    EXPECT_EQ(r.small, nullptr);
    EXPECT_EQ(bad.SourceBits, 0);
    EXPECT_EQ(LoadThumbnailSource(QString(), bad, false, 96, 32).large, nullptr);
}

TEST(ThumbnailBuildTest, JpegsAreDecodedReducedButKeepTheirFullSize)
{
    ASSERT_FALSE(ThumbnailCache::MakeRoot().isEmpty());
    QTemporaryDir dir;
    DibHandle picture(DibCreate(1024, 768, 24));
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            std::uint8_t* p = DibRow(picture.get(), y) + 3 * x;
            // The first two channels are smooth ramps from 0 to 255; the third alternates between
            // 20 and 220 in squares of 64 pixels, so the comparison below also covers hard edges.
            p[0] = std::uint8_t(x / 4);
            p[1] = std::uint8_t(y / 3);
            p[2] = std::uint8_t(((x / 64 + y / 64) % 2) * 200 + 20);
        }
    const QString path = dir.filePath("big.jpg");
    SaveImage(path, picture.get());

    // The strongest reduction that still covers the box on both sides.
    struct Case
    {
        int box, width, height;
    };
    // Each reduction halves the sides. An eighth is 128 x 96, which just covers 96; for 97 its
    // height is too small, so a quarter is used. A quarter's 192 rows fall short of 200, and a
    // half's 384 fall short of 400, which leaves the full size.
    for (const Case c : {Case{96, 128, 96}, Case{97, 256, 192}, Case{200, 512, 384}, Case{400, 1024, 768}}) {
        ImageFileInfo info;
        ClearImageFileInfo(info);
        info.reduceBoxWidth = info.reduceBoxHeight = c.box;
        DibHandle image(Tessaro_Open(path, &info));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->biWidth, c.width) << c.box;
        EXPECT_EQ(image->biHeight, c.height) << c.box;
        // The decoded image may be smaller, but the full size is reported separately; it is what
        // ends up in the item's source fields below.
        EXPECT_EQ(info.fullWidth, 1024);
        EXPECT_EQ(info.fullHeight, 768);
        EXPECT_EQ(info.reduceBoxWidth, c.box);
    }

    BrowseItem item(path);
    ThumbnailSourceResult r = LoadThumbnailSource(path, item, false, 96, 32);
    EXPECT_EQ(item.SourceWidth, 1024);
    EXPECT_EQ(item.SourceHeight, 768);
    EXPECT_EQ(item.SourceBits, 24);
    // 768 * 96 / 1024 = 72 and 768 * 32 / 1024 = 24, packed as width * 1000 + height. The
    // comparison loops below need these sizes to hold.
    ASSERT_EQ(r.largeWidth * 1000 + r.largeHeight, 96072);
    ASSERT_EQ(r.smallWidth * 1000 + r.smallHeight, 32024);

    ImageFileInfo info;
    ClearImageFileInfo(info);
    // No box is set for this decode, so it serves as the reference for the thumbnails made by way
    // of the reduced one.
    DibHandle full(Tessaro_Open(path, &info));
    ASSERT_TRUE(full);
    int w = 0;
    int h = 0;
    for (auto [block, box] : {std::pair{r.large, 96}, std::pair{r.small, 32}}) {
        // Takes ownership of the block from the result, so both are freed as the loop goes on.
        std::unique_ptr<std::uint8_t[]> reduced(block);
        std::unique_ptr<std::uint8_t[]> reference(MakeThumbnail(full.get(), box, w, h));
        double sum = 0;
        int count = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 3 * w; ++x, ++count)
                sum += std::abs(int(reduced[ThumbBlockSize(w, 1) * y + x]) - int(reference[ThumbBlockSize(w, 1) * y + x]));
        // Reduced decoding need not give identical bytes. The mean difference per colour byte may
        // be at most 2; padding is left out, as x stops at 3 * w.
        EXPECT_LE(sum / count, 2.0) << box;
    }
}

// ---------------------------------------------------------------------------
// The worker over 500 small PNGs.

// The files decoded, in order, with a delay that keeps the worker on each file.
class DecodeLog
{
public:
    // Called through the worker's decode hook. The number is logged before the delay, so a file
    // still at hand already counts in Order(), and the flag stays set until the delay is over.
    void Record(const QString& path)
    {
        decoding = true;
        {
            // The inner scope releases the lock before the sleep; otherwise Order() would block
            // the test for the whole delay.
            std::lock_guard lock(m_mutex);
            // The base name is the file's number, so "300.png" gives 300. A name that is no number
            // gives 0.
            m_order.push_back(QFileInfo(path).baseName().toInt());
        }
        if (const int ms = delayMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        decoding = false;
    }
    // Returns a copy made under the lock, so a test can examine it while the worker goes on
    // logging.
    std::vector<int> Order() const
    {
        std::lock_guard lock(m_mutex);
        return m_order;
    }

    std::atomic<int> delayMs{0};
    std::atomic<bool> decoding{false};

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_order;
};

class PassCounter : public BrowseViewReceiver
{
public:
    void InvalidateItem(BrowseItem*) override { ++invalidated; }
    void PassDone() override { ++passes; }
    std::atomic<int> invalidated{0};
    std::atomic<int> passes{0};
};

class ThumbnailWorkerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The files are written once for the whole suite and shared by its tests, which must leave
        // them in place. The pointer is static because each test gets its own fixture object.
        s_dir = new QTemporaryDir;
        DibHandle image(DibCreate(8, 8, 24));
        for (int i = 0; i < 500; ++i) {
            DibBits(image.get())[0] = std::uint8_t(i);
            // Three digits keep the names uniform, "007.png" for 7, and toInt reads them back as
            // decimal despite the zeros.
            SaveImage(s_dir->filePath(QString("%1.png").arg(i, 3, 10, QChar('0'))), image.get());
        }
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        cache = std::make_unique<ThumbnailCache>(ThumbnailCache::MakeRoot(), 96, 32);
        ASSERT_FALSE(cache->Root().isEmpty());
        // Cache files from an earlier test would be loaded instead of decoded, and the log would
        // miss those files.
        cache->Clear();
        MakeWorker();
        ASSERT_TRUE(worker->Start());
    }
    // The worker goes before the cache, the log and the counter it uses.
    void TearDown() override { worker.reset(); }

    // Creates the worker without starting it, so that the test without a cache folder can use it
    // too. The worker is given the cache by reference and its hook captures the fixture, so it
    // must be gone before either of them is.
    void MakeWorker()
    {
        worker = std::make_unique<ThumbnailWorker>(false, *cache, counter);
        worker->SetIdlePriority(false);
        worker->SetDecodeHook([this](const QString& path) { log.Record(path); });
    }

    // Fills the list with the first `count` files, then resumes at `first`.
    void ListAndResume(int count, int first)
    {
        // The list may only be changed while the worker is suspended; Resume then gives it the
        // index to begin with.
        worker->Suspend();
        worker->ClearItems();
        for (int i = 0; i < count; ++i)
            worker->Items().push_back(new BrowseItem(s_dir->filePath(QString("%1.png").arg(i, 3, 10, QChar('0')))));
        worker->Resume(first);
    }

    // The comparison is "at least", since a restart can bring one pass more than the test asked
    // for.
    bool WaitForPasses(int passes) { return WaitUntil([&] { return counter.passes.load() >= passes; }, 30000, WhileWaiting::Spin); }
    std::vector<int> Order() const { return log.Order(); }

    static QTemporaryDir* s_dir;
    PassCounter counter;
    DecodeLog log;
    std::unique_ptr<ThumbnailCache> cache;
    std::unique_ptr<ThumbnailWorker> worker;
};
QTemporaryDir* ThumbnailWorkerTest::s_dir = nullptr;

TEST_F(ThumbnailWorkerTest, VisibleItemsComeFirstAndASecondPassDecodesNothing)
{
    ListAndResume(500, 300);
    ASSERT_TRUE(WaitForPasses(1));
    std::vector<int> expect;
    for (int i = 300; i < 500; ++i)
        expect.push_back(i);
    // The pass starts at the given index, runs to the end and then wraps: 300 to 499, followed by
    // 0 to 299.
    for (int i = 0; i < 300; ++i)
        expect.push_back(i);
    EXPECT_EQ(Order(), expect);
    EXPECT_TRUE(worker->PassDone());
    EXPECT_EQ(counter.invalidated.load(), 500);
    for (BrowseItem* item : worker->Items()) {
        ASSERT_EQ(item->Loaded.load(), 1);
        // An 8 x 8 image fits the box and keeps its size, so 8 * 100 + 8 = 808.
        ASSERT_EQ(item->LargeWidth * 100 + item->LargeHeight, 808);
    }
    // Gives the worker time to begin another pass by itself, which it must not do.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(counter.passes.load(), 1);

    worker->Suspend();
    worker->Resume(0);
    ASSERT_TRUE(WaitForPasses(2));
    // The second pass ends without touching the log, because every item is already marked as
    // loaded.
    EXPECT_EQ(Order().size(), 500u);
}

TEST_F(ThumbnailWorkerTest, RestartDuringAPassBeginsAgainThereAndAfterItDoesNothing)
{
    // At 2 ms a file the pass takes at least a second, so the restart arrives well before its end.
    log.delayMs = 2;
    ListAndResume(500, 0);
    ASSERT_TRUE(WaitUntil([this] { return Order().size() >= 20; }, 30000, WhileWaiting::Spin));
    worker->RestartAt(450);
    ASSERT_TRUE(WaitForPasses(1));
    const std::vector<int> order = Order();
    ASSERT_EQ(order.size(), 500u);
    // k counts the files decoded in plain order before the restart took effect. It varies from run
    // to run, so it is read from the log: after files 0 to 20, order[21] is 450 and k is 21.
    std::size_t k = 0;
    while (order[k] == int(k))
        ++k;
    ASSERT_GE(k, 20u);
    std::vector<int> expect(order.begin(), order.begin() + std::ptrdiff_t(k));
    for (int i = 450; i < 500; ++i)
        expect.push_back(i);
    // After the jump to 450 the pass wraps and takes up what was left, here k to 449. With k = 21
    // that makes 21 + 50 + 429 = 500, so no file is decoded twice.
    for (int i = int(k); i < 450; ++i)
        expect.push_back(i);
    EXPECT_EQ(order, expect);

    // The restart's wake-up may give one more (empty) pass; then all is quiet.
    std::this_thread::sleep_for(100ms);
    const int passes = counter.passes.load();
    worker->RestartAt(10);
    EXPECT_EQ(worker->State(), kWorkerRun);
    // The index is still that of the restart during the pass, so the later call changed neither
    // the state nor the start.
    EXPECT_EQ(worker->StartIndex(), 450);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(counter.passes.load(), passes);
    EXPECT_EQ(Order().size(), 500u);
}

TEST_F(ThumbnailWorkerTest, SuspendAnswersWithinOneItemAndTheWorkersEndWaitsForTheFileAtHand)
{
    // Twenty files at 200 ms make a pass of about four seconds, so both stops below fall inside
    // one.
    log.delayMs = 200;
    ListAndResume(20, 0);
    ASSERT_TRUE(WaitUntil([this] { return Order().size() >= 2; }, 30000, WhileWaiting::Spin));
    const auto start = std::chrono::steady_clock::now();
    worker->Suspend();
    // One second leaves ample room for the rest of a 200 ms file but not for the rest of the list.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    const std::size_t stoppedAt = Order().size();
    EXPECT_FALSE(log.decoding.load());
    // Longer than one file's delay, so a worker still running would have logged another file by
    // now.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Order().size(), stoppedAt);
    EXPECT_EQ(counter.passes.load(), 0);

    // Gone in the middle of a pass: its thread has ended, after the file at hand,
    // and nothing is decoded or reported from then on.
    worker->Resume(0);
    // Waiting for the flag makes sure that the worker is destroyed while a file is at hand.
    ASSERT_TRUE(WaitUntil([this] { return log.decoding.load(); }, 30000, WhileWaiting::Spin));
    worker.reset();
    // The flag falls only when the hook returns, so a clear flag here shows that destruction
    // waited for it.
    EXPECT_FALSE(log.decoding.load());
    const std::size_t decoded = Order().size();
    const int invalidated = counter.invalidated.load();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Order().size(), decoded);
    EXPECT_EQ(counter.invalidated.load(), invalidated);
    EXPECT_EQ(counter.passes.load(), 0);
}

TEST_F(ThumbnailWorkerTest, AFileNoReaderOpensIsTriedOnce)
{
    // This file lies among the shared 500, so the test removes it again at the end.
    const QString path = s_dir->filePath("bad.png");
    QFile text(path);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture");
    text.close();
    worker->Suspend();
    worker->ClearItems();
    worker->Items().push_back(new BrowseItem(path));
    worker->Resume(0);
    ASSERT_TRUE(WaitForPasses(1));
    BrowseItem* item = worker->Items()[0];
    // Loaded means that the file was tried, not that it gave a picture: the thumbnail is null and
    // no cache file is written. The mark is what keeps the second pass from decoding it again.
    EXPECT_EQ(item->Loaded.load(), 1);
    EXPECT_EQ(item->LargeThumb.load(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(cache->PathOf(path)));
    worker->Suspend();
    worker->Resume(0);
    ASSERT_TRUE(WaitForPasses(2));
    EXPECT_EQ(Order().size(), 1u);
    QFile::remove(path);
}

TEST_F(ThumbnailWorkerTest, WithoutACacheFolderTheListStillWorks)
{
    // The worker refers to the cache that is replaced below, so it has to go first.
    worker.reset();
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    QFile blocker(TestHome() + "/not-a-folder");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // No folder can be made beneath a regular file, so MakeRoot fails and returns an empty root.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(blocker.fileName() + "/cache"));
    cache = std::make_unique<ThumbnailCache>(ThumbnailCache::MakeRoot(), 96, 32);
    EXPECT_TRUE(cache->Root().isEmpty());
    EXPECT_TRUE(cache->PathOf(s_dir->filePath("000.png")).isEmpty());

    // The browse view starts no thread then; the list works without one.
    MakeWorker();
    ListAndResume(10, 0);
    std::this_thread::sleep_for(50ms);
    worker->Suspend();
    EXPECT_EQ(worker->Items().size(), 10u);
    // With no thread nothing is decoded, so the items stay unloaded although the list was resumed.
    EXPECT_EQ(worker->Items()[0]->Loaded.load(), 0);
    worker->ClearItems();
    worker->Resume(0);
    EXPECT_TRUE(Order().empty());
    EXPECT_FALSE(worker->PassDone());

    // The variable belongs to the whole process, so it is put back for the tests that follow; the
    // last check confirms that a root can be made again.
    qputenv("XDG_CACHE_HOME", saved);
    QFile::remove(blocker.fileName());
    ASSERT_FALSE(ThumbnailCache::MakeRoot().isEmpty());
}

} // namespace

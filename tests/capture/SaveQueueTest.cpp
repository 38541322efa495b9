// The save queue and the video writer: captures queued from several threads are
// written with unique names and their pixels, failures are reported per file,
// the back-pressure rule, the worker count, the "timestamp.txt" lines, the video
// file and what happens to queued work when the program closes.

#include "core/AutoSavePath.h"
#include "core/BrandInfo.h"
#include "core/Edition.h"
#include "core/FileNaming.h"
#include "core/SaveFolders.h"
#include "capture/SaveQueue.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>
#include <thread>

namespace {

// The application object's naming members.
struct Naming
{
    QString extension = QStringLiteral("tif");
    QString title = QStringLiteral("cap");
    int nameStyle = 0;
    int subfolder = 0;
    int astroSubfolder = 0;
    QString target = QStringLiteral("NA");
    std::mutex mutex;
    int counter = 0;
    QString lastPath;
    int nextNumber = 1;
    CaptureOffers offers;
};
Naming* g_naming = nullptr;

AutoSaveState NamingState()
{
    Naming& n = *g_naming;
    return {n.extension, n.title, n.nameStyle, n.subfolder, n.astroSubfolder, n.target, n.mutex, n.counter,
            n.lastPath, n.nextNumber, n.offers};
}

const QDateTime kStamp(QDate(2025, 6, 7), QTime(8, 9, 10, 11));
QDateTime FixedClock()
{
    return kStamp;
}

// Records what the workers report.
class Receiver : public MessageReceiver<QObject>
{
public:
    LRESULT OnMessage(Message& m) override
    {
        if (m.id == wm::SaveFailed) {
            QString path;
            m.TakeValue(path);
            failed << path;
        } else if (m.id == wm::RecordingClosed) {
            ++closed;
        }
        return 0;
    }
    QStringList failed;
    int closed = 0;
};

// A 24-bit frame whose pixels carry its number.
PackedDib* Frame(int width, int height, int number)
{
    PackedDib* dib = DibCreate(width, height, 24);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = DibRow(dib, y);
        for (int x = 0; x < width * 3; ++x)
            row[x] = std::uint8_t(number * 7 + x + y);
    }
    return dib;
}

bool SamePixels(const PackedDib* a, const PackedDib* b)
{
    if (!a || !b || a->biWidth != b->biWidth || a->biHeight != b->biHeight || a->biBitCount != b->biBitCount)
        return false;
    for (int y = 0; y < a->biHeight; ++y)
        if (std::memcmp(DibRow(a, y), DibRow(b, y), std::size_t(a->biWidth) * 3) != 0)
            return false;
    return true;
}

class SaveQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_naming = &naming;
        SetLocalClock(FixedClock);
        for (const char* section : {"Auto", "Autoastro", "Timestamp", "titleext"})
            AppProfile().DeleteSection(QString::fromLatin1(section));
        AppProfile().WriteString("Auto", "Path", dir.filePath("auto"));
        queues = std::make_unique<CaptureQueues>();
        queues->ReportReceiver = &receiver;
        queues->Probes.logicalProcessors = [] { return 4u; };
        queues->Probes.namingState = &NamingState;
    }
    void TearDown() override
    {
        queues.reset();
        SetLocalClock(nullptr);
        g_naming = nullptr;
    }

    QStringList Written() const
    {
        return QDir(dir.filePath("auto")).entryList({"*.tif"}, QDir::Files, QDir::Name);
    }
    // Every job written or reported.
    bool Drained(int jobs)
    {
        return WaitUntil([&] {
            std::lock_guard lock(queues->SaveQueueMutex);
            return queues->SaveQueue.empty() && Written().size() + receiver.failed.size() >= jobs;
        }, 60000);
    }
    static ImageMetadata Stamped(std::uint64_t stamp, std::uint32_t sequence)
    {
        ImageMetadata meta{};
        meta.timeStampLow = std::uint32_t(stamp);
        meta.timeStampHigh = std::uint32_t(stamp >> 32);
        meta.sequenceNumber = sequence;
        return meta;
    }

    QTemporaryDir dir;
    Naming naming;
    Receiver receiver;
    std::unique_ptr<CaptureQueues> queues;
};

TEST_F(SaveQueueTest, CapturesFromTwoThreadsAreAllWrittenWithTheirPixels)
{
    queues->Probes.logicalProcessors = [] { return 16u; };
    constexpr int kEach = 10;
    std::vector<DibHandle> originals;
    for (int i = 0; i < 2 * kEach; ++i)
        originals.emplace_back(Frame(96, 64, i));
    // Triggered captures come on the library's thread while the UI thread queues
    // timed ones.
    std::thread library([&] {
        for (int i = kEach; i < 2 * kEach; ++i) {
            ImageMetadata meta = Stamped(0, std::uint32_t(i));
            queues->QueueSaveJob(Frame(96, 64, i), &meta, 0, 0, 1, 1);
        }
    });
    for (int i = 0; i < kEach; ++i) {
        ImageMetadata meta = Stamped(0, std::uint32_t(i));
        queues->QueueSaveJob(Frame(96, 64, i), &meta, 0, 0, 1, 1);
    }
    library.join();
    ASSERT_TRUE(Drained(2 * kEach));
    EXPECT_TRUE(receiver.failed.isEmpty()) << receiver.failed.join(", ").toStdString();
    const QStringList files = Written();
    ASSERT_EQ(files.size(), 2 * kEach);
    // Each written file holds one of the frames, and no frame twice.
    QSet<int> found;
    for (const QString& file : files) {
        ImageFileInfo info{};
        DibHandle read(Tessaro_Open(dir.filePath("auto/" + file), &info));
        ASSERT_TRUE(read) << file.toStdString();
        for (int i = 0; i < 2 * kEach; ++i)
            if (SamePixels(read.get(), originals[std::size_t(i)].get()))
                found.insert(i);
    }
    EXPECT_EQ(found.size(), 2 * kEach);
    int started = 0;
    for (const std::thread& worker : queues->SaveWorkerThreads)
        started += worker.joinable();
    EXPECT_EQ(started, 3);
}

// What the program offers its captures picks the folder and the writer: the
// telescope program keeps a RAW frame as FITS in its own capture folder.
TEST_F(SaveQueueTest, TheProgramsOffersChooseTheFolderAndTheTypeOfACapture)
{
    AppProfile().WriteString("Autoastro", "Path", dir.filePath("astro"));
    const struct
    {
        const char* what;
        CaptureOffers offers;
        int format;
        const char* folder;
        const char* pattern;
    } rows[] = {
        {"telescope RAW", CaptureOffersOf(Edition::Astronomy), 1, "astro", "*.fit"},
        {"microscope", CaptureOffersOf(Edition::Ordinary), 0, "auto", "*.tif"},
    };
    for (const auto& r : rows) {
        naming.offers = r.offers;
        queues->QueueSaveJob(Frame(32, 16, 1), nullptr, r.format, 0, 1, 1);
        const auto files = [&] { return QDir(dir.filePath(r.folder)).entryList({r.pattern}, QDir::Files); };
        ASSERT_TRUE(WaitUntil([&] { return !files().isEmpty() || !receiver.failed.isEmpty(); }, 60000)) << r.what;
        EXPECT_TRUE(receiver.failed.isEmpty()) << r.what << ": " << receiver.failed.join(", ").toStdString();
        EXPECT_EQ(files().size(), 1) << r.what;
    }
    EXPECT_EQ(Written().size(), 1) << "the telescope's capture stays out of the microscope's folder";
}

TEST_F(SaveQueueTest, WorkerCountFollowsTheProcessors)
{
    const std::pair<unsigned, int> rows[] = {{1, 1}, {8, 1}, {9, 2}, {12, 2}, {13, 3}, {64, 3}};
    for (const auto& [processors, workers] : rows)
        EXPECT_EQ(SaveWorkerCount(processors), workers) << processors;
    for (const auto& [processors, workers] : {std::pair{8u, 1}, std::pair{9u, 2}, std::pair{13u, 3}}) {
        CaptureQueues fresh;
        fresh.ReportReceiver = &receiver;
        fresh.Probes.logicalProcessors = [p = processors] { return p; };
        fresh.Probes.namingState = &NamingState;
        fresh.QueueSaveJob(Frame(8, 8, 0), nullptr, 0, 0, 1, 1);
        int started = 0;
        for (const std::thread& worker : fresh.SaveWorkerThreads)
            started += worker.joinable();
        EXPECT_EQ(started, workers) << processors;
    }
}

TEST_F(SaveQueueTest, BackPressureWithLittleMemory)
{
    constexpr std::uint64_t GiB = 1ull << 30;
    EXPECT_TRUE(MemoryAllowsQueueing(GiB, 2 * GiB));
    EXPECT_TRUE(MemoryAllowsQueueing(std::nullopt, GiB));
    EXPECT_TRUE(MemoryAllowsQueueing(0x60000000ull - 0x100000, GiB));
    // The low 20 bits do not count.
    EXPECT_FALSE(MemoryAllowsQueueing(0x60000000ull + 0xFFFFF, 2 * GiB));
    EXPECT_FALSE(MemoryAllowsQueueing(GiB, GiB - 1));
    EXPECT_FALSE(MemoryAllowsQueueing(GiB, std::nullopt));

    queues->Probes.availableMemory = [] { return std::optional<std::uint64_t>(64u << 20); };
    for (int queued = 0; queued < 4; ++queued) {
        EXPECT_TRUE(queues->CanQueueSaveJob(true)) << queued;
        std::lock_guard lock(queues->SaveQueueMutex);
        queues->SaveQueue.push_back(std::make_shared<SaveJob>());
    }
    // The fifth is refused while four wait; the video queue counts apart.
    EXPECT_FALSE(queues->CanQueueSaveJob(true));
    EXPECT_TRUE(queues->CanQueueSaveJob(false));
    queues->Probes.availableMemory = [] { return std::optional<std::uint64_t>(4ull << 30); };
    EXPECT_TRUE(queues->CanQueueSaveJob(true));
}

// The back pressure reads the machine's own figures; without them the queue would
// hold back at every fourth waiting frame however much memory is free.
TEST(MachineFigures, AreReadFromProc)
{
    const std::optional<std::uint64_t> available = AvailablePhysicalMemory();
    ASSERT_TRUE(available.has_value()) << "MemAvailable of /proc/meminfo";
    EXPECT_GT(*available, 0u);
    const std::optional<std::uint64_t> resident = ProcessWorkingSet();
    ASSERT_TRUE(resident.has_value());
    EXPECT_GT(*resident, 0u);
}

TEST_F(SaveQueueTest, TimestampFileHoldsOneWholeLinePerStampedFile)
{
    queues->Probes.logicalProcessors = [] { return 16u; };
    AppProfile().WriteInt("Timestamp", "Txt", 1);
    constexpr int kJobs = 24;
    for (int i = 0; i < kJobs; ++i) {
        // Every fourth frame has no time stamp.
        ImageMetadata meta = Stamped(i % 4 == 0 ? 0 : 0x100000000ull + std::uint64_t(i), std::uint32_t(1000 + i));
        queues->QueueSaveJob(Frame(32, 16, i), &meta, 0, 0, 1, 1);
    }
    ASSERT_TRUE(Drained(kJobs));
    // A worker adds its line just after its picture is in place.
    QFile file(dir.filePath("auto/timestamp.txt"));
    QStringList lines;
    WaitUntil([&] {
        QFile reading(file.fileName());
        if (!reading.open(QIODevice::ReadOnly))
            return false;
        lines = QString::fromUtf8(reading.readAll()).split('\n', Qt::SkipEmptyParts);
        return lines.size() >= kJobs - kJobs / 4;
    }, 60000);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(lines.size(), kJobs - kJobs / 4);
    const QStringList files = Written();
    for (const QString& line : lines) {
        const QStringList fields = line.split('\t');
        ASSERT_EQ(fields.size(), 3) << line.toStdString();
        const std::uint64_t stamp = fields[0].toULongLong();
        const int sequence = fields[1].toInt();
        EXPECT_EQ(stamp, 0x100000000ull + std::uint64_t(sequence - 1000));
        EXPECT_NE((sequence - 1000) % 4, 0);
        EXPECT_TRUE(files.contains(fields[2])) << fields[2].toStdString();
    }

    // With the setting off no line is added.
    AppProfile().WriteInt("Timestamp", "Txt", 0);
    ImageMetadata meta = Stamped(77, 1);
    queues->QueueSaveJob(Frame(8, 8, 0), &meta, 0, 0, 1, 1);
    ASSERT_TRUE(Drained(kJobs + 1));
    file.seek(0);
    EXPECT_EQ(QString::fromUtf8(file.readAll()).count('\n'), kJobs - kJobs / 4);
}

TEST_F(SaveQueueTest, UnwritablePathIsReportedOncePerFileAndWorkersGoOn)
{
    // The automatic folder lies below a plain file: no file can be made there.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppProfile().WriteString("Auto", "Path", dir.filePath("blocker/auto"));
    for (int i = 0; i < 3; ++i)
        queues->QueueSaveJob(Frame(16, 16, i), nullptr, 0, 0, 1, 1);
    ASSERT_TRUE(WaitUntil([&] { return receiver.failed.size() == 3; }, 60000));
    EXPECT_EQ(QSet<QString>(receiver.failed.begin(), receiver.failed.end()).size(), 3);
    // The workers still write once the folder can be had.
    AppProfile().WriteString("Auto", "Path", dir.filePath("auto"));
    queues->QueueSaveJob(Frame(16, 16, 9), nullptr, 0, 0, 1, 1);
    ASSERT_TRUE(WaitUntil([&] { return Written().size() == 1; }, 60000));
    EXPECT_EQ(receiver.failed.size(), 3);
}

TEST_F(SaveQueueTest, UiTimerKeepsTickingWhileThreeWorkersWriteLargeFrames)
{
    queues->Probes.logicalProcessors = [] { return 16u; };
    constexpr int kFrames = 6;
    std::vector<DibHandle> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.emplace_back(Frame(5472, 3648, i));
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    timer.start(10);
    int next = 0;
    // The UI thread queues one frame per tick, as a timed capture would.
    QTimer producer;
    QObject::connect(&producer, &QTimer::timeout, [&] {
        if (next < kFrames)
            queues->QueueSaveJob(frames[std::size_t(next++)].release(), nullptr, 0, 0, 1, 1);
    });
    producer.start(10);
    last = clock.elapsed();
    ASSERT_TRUE(WaitUntil([&] { return next == kFrames; }, 60000));
    ASSERT_TRUE(Drained(kFrames));
    EXPECT_TRUE(receiver.failed.isEmpty());
    // A sanitizer build slows the UI thread's own work on each tick alike.
    EXPECT_LT(longest, 50 * kSlowBuildFactor) << "longest gap of the UI timer in ms";
}

TEST_F(SaveQueueTest, ClosingFinishesTheJobBeingWrittenAndDropsTheRest)
{
    queues->Probes.logicalProcessors = [] { return 1u; };
    // The frames are made first: making one takes about as long as writing one.
    std::vector<PackedDib*> frames;
    for (int i = 0; i < 5; ++i)
        frames.push_back(Frame(5472, 3648, i));
    for (PackedDib* frame : frames)
        queues->QueueSaveJob(frame, nullptr, 0, 0, 1, 1);
    // The close comes while the first job is being written: the flag drops under the
    // queue's lock the moment the worker has taken it, as StopWorkers drops it, so a
    // fast disk cannot finish the rest before the close.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(queues->SaveQueueMutex);
        if (queues->SaveQueue.size() < 5)
            queues->WorkersRun = 0;
        return queues->WorkersRun == 0;
    }, 60000));
    queues->StopWorkers();
    EXPECT_TRUE(queues->SaveQueue.empty());
    const QStringList files = Written();
    ASSERT_GE(files.size(), 1);
    EXPECT_LT(files.size(), 5);
    for (const QString& file : files) {
        ImageFileInfo info{};
        DibHandle read(Tessaro_Open(dir.filePath("auto/" + file), &info));
        EXPECT_TRUE(read) << file.toStdString();
    }
    // Nothing is taken after the close.
    queues->QueueSaveJob(Frame(8, 8, 0), nullptr, 0, 0, 1, 1);
    EXPECT_TRUE(queues->SaveQueue.empty());
}

QString Probe(const QString& path, const QString& field)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                            "stream=" + field, "-of", "default=noprint_wrappers=1:nokey=1", path});
    if (!probe.waitForFinished(60000 * kSlowBuildFactor))
        return {};
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

TEST_F(SaveQueueTest, VideoWriterWritesFramesAndClosesOnTheNullEntry)
{
    const QString path = dir.filePath("lapse.avi");
    VelcorAviWriter* writer =
        velcor_avi_open(reinterpret_cast<const char16_t*>(path.utf16()), 320, 240, 80, 10);
    ASSERT_NE(writer, nullptr);
    queues->SetVideoWriter(writer);
    for (int i = 0; i < 30; ++i)
        queues->QueueVideoFrame(Frame(320, 240, i));
    queues->QueueVideoFrame(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return receiver.closed == 1; }, 60000));
    EXPECT_FALSE(queues->HasVideoWriter());
    EXPECT_EQ(Probe(path, "nb_read_frames"), "30");
    EXPECT_EQ(Probe(path, "width,height"), "320\n240");

    // Without a writer the close entry is ignored and the frames after it are
    // freed unwritten.
    queues->QueueVideoFrame(nullptr);
    for (int i = 0; i < 3; ++i)
        queues->QueueVideoFrame(Frame(320, 240, i));
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(queues->VideoQueueMutex);
        return queues->VideoQueue.empty();
    }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.closed, 1);
}

} // namespace

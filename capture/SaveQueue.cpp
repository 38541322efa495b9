/*
 * Saves captured images and writes video frames on background threads, fed through two queues. A
 * caller first asks whether memory allows another entry, then hands over its image, which the
 * queue owns from that moment. Still images go to a pool of one to three workers, video frames to
 * a single thread that keeps them in order. Each queue has its own mutex and condition, and both
 * share the WorkersRun flag that ends the threads. Failed saves and the end of a recording are
 * reported by messages posted to ReportReceiver. The free functions at the end forward to one
 * registered CaptureQueues object.
 */
#include "capture/SaveQueue.h"

#include "core/AutoSavePath.h"
#include "libs/velcor/CaptureErrors.h"
#include "core/Magnifications.h"
#include "capture/SaveFailures.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "ui/MetadataConversion.h"
#include "view/ImageSave.h"
#include "view/SaveServices.h"
#include "view/ScopeFrame.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

constexpr std::uint64_t kWorkingSetLimit = 0x60000000;   // 1.5 GiB
constexpr std::uint64_t kAvailableMemoryFloor = 0x40000000; // 1 GiB
constexpr std::size_t kQueuedWhenShort = 3;
constexpr std::size_t kDibHeaderSize = 40;

// Not owned: the destructor of the registered object clears it.
std::atomic<CaptureQueues*> g_queues{nullptr};

std::optional<std::uint64_t> ReadMemInfoField(const char* field)
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // A /proc file reports a size of 0, so atEnd() holds before the first read:
    // the file is read whole.
    const QByteArray key = QByteArray(field) + ':';
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith(key))
            continue;
        const QList<QByteArray> parts = line.mid(key.size()).simplified().split(' ');
        bool ok = false;
        // The figure is in KiB: "MemAvailable:   8000000 kB" is reduced to "8000000 kB" and gives
        // 8192000000 bytes. An empty or unreadable value leaves ok false and the search goes on.
        const std::uint64_t kib = parts.value(0).toULongLong(&ok);
        if (ok)
            return kib * 1024;
    }
    return std::nullopt;
}

bool IsFitsPath(const QString& path)
{
    return path.endsWith(QLatin1String(".fit"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".fits"), Qt::CaseInsensitive);
}

} // namespace

// ---------------------------------------------------------------------------
// Machine figures

std::optional<std::uint64_t> ProcessWorkingSet()
{
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return std::nullopt;
    unsigned long long size = 0, resident = 0;
    const int read = std::fscanf(file, "%llu %llu", &size, &resident);
    std::fclose(file);
    if (read != 2)
        return std::nullopt;
    // statm counts in pages, the resident ones second: 25600 pages of 4096 bytes make 104857600
    // bytes.
    return std::uint64_t(resident) * std::uint64_t(sysconf(_SC_PAGESIZE));
}

std::optional<std::uint64_t> AvailablePhysicalMemory()
{
    return ReadMemInfoField("MemAvailable");
}

// An unknown working set does not stand in the way, but an unknown amount of available memory
// counts as too little.
bool MemoryAllowsQueueing(std::optional<std::uint64_t> workingSet, std::optional<std::uint64_t> available)
{
    // Compared in whole MiB: 0x5FFFFFFF is cut to 0x5FF00000 and passes, 0x60000000 is refused.
    if (workingSet && (*workingSet & ~std::uint64_t(0xFFFFF)) >= kWorkingSetLimit)
        return false;
    return available && *available >= kAvailableMemoryFloor;
}

int SaveWorkerCount(unsigned logicalProcessors)
{
    // Up to 8 processors give one worker, 9 to 12 give two, 13 or more give three.
    return logicalProcessors > 12 ? 3 : logicalProcessors > 8 ? 2 : 1;
}

// ---------------------------------------------------------------------------
// The queues

CaptureQueues::CaptureQueues()
{
    Probes.workingSet = &ProcessWorkingSet;
    Probes.availableMemory = &AvailablePhysicalMemory;
    // hardware_concurrency() may return 0 when the number is unknown; that counts as one
    // processor.
    Probes.logicalProcessors = [] { return std::max(1u, std::thread::hardware_concurrency()); };
}

CaptureQueues::~CaptureQueues()
{
    // The threads use this object's members, so they must have ended before those are destroyed.
    StopWorkers();
    CaptureQueues* self = this;
    // Clears the registration only if it still names this object; another one registered since
    // then stays.
    g_queues.compare_exchange_strong(self, nullptr);
}

// When memory is short, an entry is still allowed while at most three wait, so the fourth is
// accepted and the fifth refused. An entry already taken by a thread no longer counts. The answer
// holds only for this moment: the queueing methods do not ask again.
bool CaptureQueues::CanQueueSaveJob(bool saveQueue)
{
    if (MemoryAllowsQueueing(Probes.workingSet ? Probes.workingSet() : std::nullopt,
                             Probes.availableMemory ? Probes.availableMemory() : std::nullopt))
        return true;
    if (saveQueue) {
        std::lock_guard lock(SaveQueueMutex);
        return SaveQueue.size() <= kQueuedWhenShort;
    }
    std::lock_guard lock(VideoQueueMutex);
    return VideoQueue.size() <= kQueuedWhenShort;
}

// Takes ownership of the image, also when the job is dropped, and copies the metadata. Format 1
// asks for a raw file name and format 2 for a deep one.
void CaptureQueues::QueueSaveJob(PackedDib* image, const ImageMetadata* meta, int format, int counter, int ratioA,
                                 int ratioB)
{
    auto job = std::make_shared<SaveJob>();
    job->image.reset(image);
    if (meta)
        job->metadata = *meta;
    job->format = format;
    job->ratioA = ratioA;
    job->ratioB = ratioB;
    ClearImageFileInfo(job->options);

    // The naming state carries what the program offers its captures; without it
    // (no application) the microscopy program's rules apply.
    const auto stateOf = Probes.namingState ? Probes.namingState : SaveServicesTable().autoSaveState;
    const CaptureOffers offers = stateOf ? stateOf().offers : CaptureOffers{};
    job->telescopeFiles = offers.saveTypes.telescopeFiles;
    if (offers.measures) {
        job->pixelSize = CurrentMagnificationResolution(ratioA, ratioB);
        // The calibration travels as the measurement block of a set without layers.
        const HeapBlock block = BuildLayerBlob(job->pixelSize);
        if (block.data) {
            job->measurements = QByteArray(static_cast<const char*>(block.data), qsizetype(block.size));
            std::free(block.data);
        }
    }

    // The path is settled here, before the job is queued, so it follows the naming state of this
    // moment and not that of the later write. Without a naming state it stays empty, which
    // SaveOneJob reports as a failed save.
    AutoSaveRequest request;
    request.blockSize = std::uint32_t(job->measurements.size());
    request.raw = format == 1;
    request.deep = format == 2;
    request.runningNumber = counter;
    request.unique = true;
    if (stateOf) {
        AutoSaveState state = stateOf();
        job->path = BuildAutoSavePath(state, request, &job->options);
    }

    {
        std::lock_guard lock(SaveQueueMutex);
        if (!WorkersRun)
            return; // closing: the job is dropped with its image
        SaveQueue.push_back(std::move(job));
        // Producers on several threads: the workers start once, under the lock.
        if (!SaveWorkerThreads[0].joinable()) {
            // The new threads need the mutex held here, so they first look at the queue once the
            // job is in it.
            const int count = SaveWorkerCount(Probes.logicalProcessors ? Probes.logicalProcessors() : 1);
            for (int i = 0; i < count; ++i)
                SaveWorkerThreads[std::size_t(i)] = std::thread([this] { SaveWorker(); });
        }
    }
    SaveQueueCondition.notify_all();
}

// Takes ownership of the image. A null image marks the end of the recording: it waits behind the
// frames queued before it, and VideoWriter then closes the file.
void CaptureQueues::QueueVideoFrame(PackedDib* image)
{
    auto entry = std::make_shared<VideoFrameJob>();
    entry->image.reset(image);
    {
        std::lock_guard lock(VideoQueueMutex);
        if (!WorkersRun)
            return;
        VideoQueue.push_back(std::move(entry));
        if (!VideoWriterThread.joinable())
            VideoWriterThread = std::thread([this] { VideoWriter(); });
    }
    VideoQueueCondition.notify_all();
}

// The queues close the writer themselves, in VideoWriter or StopWorkers. A width of 0 or less
// turns off the check of frame size and depth.
void CaptureQueues::SetVideoWriter(VelcorAviWriter* writer, int width, int height)
{
    std::lock_guard lock(VideoQueueMutex);
    m_videoWriter = writer;
    m_videoWidth = width;
    m_videoHeight = height;
}

bool CaptureQueues::HasVideoWriter()
{
    std::lock_guard lock(VideoQueueMutex);
    return m_videoWriter != nullptr;
}

// Must not be called from one of the worker threads, which would then join itself. A second call
// finds no thread to join and no writer to close.
void CaptureQueues::StopWorkers()
{
    {
        std::lock_guard lock(SaveQueueMutex);
        WorkersRun = 0;
    }
    SaveQueueCondition.notify_all();
    { std::lock_guard lock(VideoQueueMutex); }
    // Taking the video mutex once, just before this, closes a gap: a writer that has tested
    // WorkersRun but not yet gone to sleep holds that mutex, and would otherwise miss this wake-up
    // and never be joined.
    VideoQueueCondition.notify_all();
    // Joined without holding a mutex, since a waking thread needs its own to leave the wait. A
    // save in progress is finished first.
    for (std::thread& worker : SaveWorkerThreads)
        if (worker.joinable())
            worker.join();
    if (VideoWriterThread.joinable())
        VideoWriterThread.join();
    // What is still queued is dropped; each entry frees its image.
    {
        std::lock_guard lock(SaveQueueMutex);
        SaveQueue.clear();
    }
    std::lock_guard lock(VideoQueueMutex);
    VideoQueue.clear();
    if (m_videoWriter) {
        velcor_avi_close(m_videoWriter);
        m_videoWriter = nullptr;
    }
}

void CaptureQueues::SaveWorker()
{
    for (;;) {
        std::shared_ptr<SaveJob> job;
        {
            std::unique_lock lock(SaveQueueMutex);
            SaveQueueCondition.wait(lock, [this] { return !WorkersRun || !SaveQueue.empty(); });
            // Tested before the queue is used, so stopping wins over jobs that still wait.
            if (!WorkersRun)
                return;
            // The job is taken out under the lock but saved after its release, so producers and
            // the other workers can go on during a slow write. With several workers, files may be
            // finished in another order than they were queued.
            job = std::move(SaveQueue.front());
            SaveQueue.pop_front();
        }
        if (job)
            SaveOneJob(*job);
        // The job frees its image and block here.
    }
}

void CaptureQueues::SaveOneJob(SaveJob& job)
{
    bool saved = false;
    // Cleared so that an error left by this thread's previous job is not reported for this one.
    errno = 0;
    const int stretch = std::clamp(AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("FitsStretch"), 1), 0, 1);
    if (!job.path.isEmpty() && job.image) {
        if (job.telescopeFiles && (job.format == 1 || IsFitsPath(job.path))) {
            saved = WriteCaptureFits(job.image.get(), &job.metadata, 0, stretch, job.path);
        } else {
            MetadataToFileInfo(&job.options, &job.metadata);
            // The options only point into the job's own measurements, so the pointer is taken back
            // after the call.
            job.options.ExtraData = job.measurements.isEmpty() ? nullptr : job.measurements.data();
            job.options.ExtraSize = std::uint32_t(job.measurements.size());
            saved = SaveWithImageFileLibrary(job.path, job.image.get(), &job.options, false) != 0;
            job.options.ExtraData = nullptr;
            job.options.ExtraSize = 0;
        }
    }
    if (!saved) {
        // The system's reason goes with the path (0 when there is none).
        PostMessage(ReportReceiver.load(), wm::SaveFailed, WPARAM(errno), 0, MakeBlock(job.path));
        return;
    }
    SavedFiles.fetch_add(1);
    AppendTimestampLine(job);
}

void CaptureQueues::AppendTimestampLine(const SaveJob& job)
{
    // Widened before the shift, so the high half is kept: high 1 and low 5 give 4294967301. An
    // image with a stamp of 0 gets no line.
    const std::uint64_t stamp = (std::uint64_t(job.metadata.timeStampHigh) << 32) | job.metadata.timeStampLow;
    if (stamp == 0 || AppProfile().GetInt(QStringLiteral("Timestamp"), QStringLiteral("Txt"), 0) == 0)
        return;
    const QFileInfo file(job.path);
    // The file name is filled in last, so a "%1" within it is not taken for a place marker.
    const QByteArray line = QStringLiteral("%1\t%2\t%3\n")
                                .arg(stamp)
                                .arg(job.metadata.sequenceNumber)
                                .arg(file.fileName())
                                .toUtf8();
    // Workers append in turn, each line in one write.
    std::lock_guard lock(m_timestampMutex);
    QFile out(file.absolutePath() + QStringLiteral("/timestamp.txt"));
    // A failure here costs only the line; the image is already saved and counted.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    out.write(line);
}

void CaptureQueues::VideoWriter()
{
    for (;;) {
        // Declared before the lock and so destroyed after it: the image is freed once the mutex is
        // released.
        std::shared_ptr<VideoFrameJob> entry;
        std::unique_lock lock(VideoQueueMutex);
        VideoQueueCondition.wait(lock, [this] { return !WorkersRun || !VideoQueue.empty(); });
        if (!WorkersRun)
            return;
        entry = std::move(VideoQueue.front());
        VideoQueue.pop_front();
        // The writer handle is shared with the UI thread: it is used under the
        // queue's lock, which producers hold only briefly.
        if (!m_videoWriter)
            continue; // no file open: the entry is dropped (its image freed)
        if (!entry || !entry->image) {
            velcor_avi_close(m_videoWriter);
            m_videoWriter = nullptr;
            // Released first, so the message is posted without holding the queue.
            lock.unlock();
            PostMessage(ReportReceiver.load(), wm::RecordingClosed);
            continue;
        }
        VelcorAviWriter* writer = m_videoWriter;
        const PackedDib* image = entry->image.get();
        // A frame that does not fit the open file is skipped and the recording goes on. The height
        // is compared without its sign, as a top-down DIB has a negative one.
        if (m_videoWidth > 0 && (image->biWidth != m_videoWidth || std::abs(image->biHeight) != m_videoHeight ||
                                 image->biBitCount != 24))
            continue;
        // In a 24-bit packed DIB the pixels follow the header directly, with no colour table
        // between.
        if (velcor_avi_write(writer, reinterpret_cast<const std::uint8_t*>(image) + kDibHeaderSize) < 0) {
            // The first failed write (a full disk) ends the file with the frames it
            // holds, and with it the timed capture, which hears the reason.
            const int error = std::max(1, int(velcor_avi_error(writer)));
            // The error had to be read before this close. It is at least 1, which sets a failed
            // recording apart from a normal end, posted without a code.
            velcor_avi_close(writer);
            m_videoWriter = nullptr;
            lock.unlock();
            PostMessage(ReportReceiver.load(), wm::RecordingClosed, WPARAM(error));
        }
    }
}

// ---------------------------------------------------------------------------
// The registered queues

CaptureQueues* AppCaptureQueues()
{
    return g_queues.load();
}

void SetAppCaptureQueues(CaptureQueues* queues)
{
    g_queues = queues;
}

bool CanQueueSaveJob(bool saveQueue)
{
    CaptureQueues* queues = AppCaptureQueues();
    return queues && queues->CanQueueSaveJob(saveQueue);
}

// With no queues registered the image is freed here, so the caller gives it up in either case.
void QueueSaveJob(PackedDib* image, const ImageMetadata* meta, int format, int counter, int ratioA, int ratioB)
{
    if (CaptureQueues* queues = AppCaptureQueues())
        queues->QueueSaveJob(image, meta, format, counter, ratioA, ratioB);
    else
        DibFree(image);
}

void QueueVideoFrame(PackedDib* image)
{
    if (CaptureQueues* queues = AppCaptureQueues())
        queues->QueueVideoFrame(image);
    else
        DibFree(image);
}

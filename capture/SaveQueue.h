#pragma once
// Automatic captures are written off the UI thread: save jobs go to up to three
// save workers, frames of a timed capture into a video file go to one video
// writer. Producers are the UI thread and the capture library's threads; the
// workers touch no window and report through messages to the main window.

#include "imaging/PackedDib.h"
#include "libs/tessaro/ImageFileInfo.h"
#include "libs/tessaro/ImageMetadata.h"
#include "libs/velcor/velcor.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct AutoSaveState;

// One automatic capture to be written. A job belongs to one thread at a time; it
// frees its image and measurement block with itself.
struct SaveJob
{
    DibHandle image;
    ImageMetadata metadata{};
    int format = 0;                 // 0 RGB24, 1 RAW, 2 RGB48
    int ratioA = 0, ratioB = 0;     // the live frame size pair at grab time
    double pixelSize = 0.0;         // 0 in the astronomy edition
    QString path;
    QByteArray measurements;        // a measurement block for the calibration, or empty
    ImageFileInfo options{};        // format options of the path's format
};

// One entry of the video queue; a null image closes the video file.
struct VideoFrameJob
{
    DibHandle image;
};

// What the queues ask of the machine; tests replace each.
struct CaptureQueueProbes
{
    // The process's working set in bytes; none when it cannot be read.
    std::function<std::optional<std::uint64_t>()> workingSet;
    // The physical memory available in bytes; none when it cannot be read.
    std::function<std::optional<std::uint64_t>()> availableMemory;
    std::function<unsigned()> logicalProcessors;
    // The automatic names' state; the program's save services give it when unset.
    AutoSaveState (*namingState)() = nullptr;
};

// The save queue and the video queue with their threads. The application object is
// one; it registers itself so that producers anywhere reach it.
class CaptureQueues
{
public:
    CaptureQueues();
    virtual ~CaptureQueues();
    CaptureQueues(const CaptureQueues&) = delete;
    CaptureQueues& operator=(const CaptureQueues&) = delete;

    // Whether one more automatic capture may be taken now: at once while memory is
    // plentiful, else only while the queue (the save queue, or the video queue)
    // holds at most 3 entries.
    bool CanQueueSaveJob(bool saveQueue);
    // Builds a job of the image (handed over) and its metadata, names its file and
    // queues it; the workers start with the first job.
    void QueueSaveJob(PackedDib* image, const ImageMetadata* meta, int format, int counter, int ratioA, int ratioB);
    // Appends an image (handed over), or null to close the video file; the writer
    // starts with the first entry.
    void QueueVideoFrame(PackedDib* image);

    // The open video file of a timed capture; null when none. Set and read under
    // VideoQueueMutex.
    // `width` and `height` are the file's frame size: a frame of another size (the
    // selection changed while the capture ran) is dropped, never written past its end.
    void SetVideoWriter(VelcorAviWriter* writer, int width = 0, int height = 0);
    bool HasVideoWriter();

    // Stops the save workers and the video writer: a job being written is finished,
    // queued jobs are dropped and freed. The queues stay usable afterwards only for
    // inspection.
    void StopWorkers();

    // The window that hears about failed saves (WM_USER+1102 with the path) and the
    // closed video file (WM_USER+1115).
    std::atomic<QObject*> ReportReceiver{nullptr};
    CaptureQueueProbes Probes;
    // Files the save workers have written; a failure after a success begins a new
    // burst of failures.
    std::atomic<std::uint64_t> SavedFiles{0};

    // The save workers and the video writer run while this is 1; each tests it after
    // every wake-up and before taking a job.
    std::atomic<std::uint8_t> WorkersRun{1};
    std::deque<std::shared_ptr<SaveJob>> SaveQueue;
    std::mutex SaveQueueMutex;
    std::condition_variable SaveQueueCondition;
    std::array<std::thread, 3> SaveWorkerThreads;
    // A null entry closes the video file.
    std::deque<std::shared_ptr<VideoFrameJob>> VideoQueue;
    std::mutex VideoQueueMutex;
    std::condition_variable VideoQueueCondition;
    std::thread VideoWriterThread;

private:
    void SaveWorker();
    void VideoWriter();
    void SaveOneJob(SaveJob& job);
    void AppendTimestampLine(const SaveJob& job);

    VelcorAviWriter* m_videoWriter = nullptr;
    int m_videoWidth = 0, m_videoHeight = 0;
    std::mutex m_timestampMutex;
};

// The registered queues (the application's), or null.
CaptureQueues* AppCaptureQueues();
void SetAppCaptureQueues(CaptureQueues* queues);

// The same on the registered queues; without them a capture is refused and a
// handed-over image freed.
bool CanQueueSaveJob(bool saveQueue);
void QueueSaveJob(PackedDib* image, const ImageMetadata* meta, int format, int counter, int ratioA, int ratioB);
void QueueVideoFrame(PackedDib* image);

// Save workers for a number of logical processors: 1, 2 above 8, 3 above 12.
int SaveWorkerCount(unsigned logicalProcessors);

// The memory test of CanQueueSaveJob: true when the working set (its low 20 bits
// cleared) is below 1.5 GiB, or cannot be read, and at least 1 GiB is available.
bool MemoryAllowsQueueing(std::optional<std::uint64_t> workingSet, std::optional<std::uint64_t> available);

// The machine's own figures: the resident set from /proc/self/statm and
// MemAvailable from /proc/meminfo.
std::optional<std::uint64_t> ProcessWorkingSet();
std::optional<std::uint64_t> AvailablePhysicalMemory();

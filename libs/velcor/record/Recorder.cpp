/*
 * Records frames to a SER or video file on a worker thread, so that whoever pushes them does not
 * wait for the disk. Start checks the path, resets the state and launches Run; Push queues each
 * frame with its arrival time; Run hands them one by one to WriteOne, which opens the file at the
 * first frame. Stop, a limit or a failed write ends the loop, and Run then finishes the file. The
 * mutex guards the queue and the stop flag, while the writers are used by the worker without it,
 * since Start replaces them only after joining the previous thread.
 */
#include "libs/velcor/record/Recorder.h"

#include "libs/velcor/core/PixelOps.h"
#include "libs/velcor/core/ResultCodes.h"
#include "libs/velcor/record/SerWriter.h"
#include "libs/velcor/record/VideoWriter.h"

#include <QDir>
#include <QFileInfo>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace velcor {

namespace {
constexpr HResult kPathNotFound = HResult(0x80070003u);
// Frames waiting for the disk never take more than this many bytes.
constexpr std::size_t kQueueBytes = std::size_t(256) << 20;

// Whether the file can be made (or replaced): errno when not, else 0. The check
// makes the file and removes it again, so that a read-only disk, a missing folder,
// a name the file system refuses or a full disk show before the recording starts.
int CanCreate(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing file is only asked for its write permission, so its contents survive a start
    // that fails later.
    if (::access(native.constData(), F_OK) == 0)
        return ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
    // O_EXCL makes sure that the file removed below is the one made here, not one that appeared
    // since the test above.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    ::close(fd);
    ::unlink(native.constData());
    return 0;
}

// Folds the errno into the few codes a caller of Start gets; the exact errno stays in m_failure.
HResult StartFailure(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kAccessDenied;
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR: return kInvalidArg;
    default: return kFail;
    }
}
} // namespace

// Made afresh for each recording, which uses one of the two writers, chosen by the file's suffix.
struct Recorder::Writers
{
    SerWriter ser;
    VideoWriter video;
    bool isSer = false;
    int width = 0; // the size the video file was opened with
    int height = 0;
    std::vector<std::uint8_t> narrow; // 16-bit frames as 8-bit rows for the video writer
};

Recorder::~Recorder() { Stop(); }

std::uint32_t Recorder::NowTick()
{
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

QString Recorder::Path() const
{
    std::lock_guard lock(m_mutex);
    return m_request.path;
}

HResult Recorder::Start(const RecordingRequest& request, Finished finished)
{
    if (m_running.load())
        return kWrongState;
    // Run has finished its work by now, but the thread object stays joinable, and assigning a new
    // thread to it would end the program.
    if (m_thread.joinable())
        m_thread.join(); // a recording that ended by itself
    const QFileInfo info(request.path);
    const QString suffix = info.suffix().toLower();
    if (request.path.isEmpty() || (suffix != QLatin1String("ser") && suffix != QLatin1String("avi") &&
                                   suffix != QLatin1String("mp4") && suffix != QLatin1String("mkv") &&
                                   suffix != QLatin1String("mov")))
        return kInvalidArg;
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir()) {
        m_failure = folder.exists() ? ENOTDIR : ENOENT;
        return kPathNotFound;
    }
    if (const int error = CanCreate(request.path); error != 0) {
        m_failure = error;
        return StartFailure(error);
    }
    m_failure = 0;
    {
        std::lock_guard lock(m_mutex);
        m_request = request;
        m_queue.clear();
        m_clock = Clock::Undecided;
        m_stopRequested = false;
        m_result = kOk;
    }
    m_finished = std::move(finished);
    m_writers = std::make_shared<Writers>();
    m_writers->isSer = suffix == QLatin1String("ser");
    m_written = 0;
    m_dropped = 0;
    m_fileSize = 0;
    m_startTick = NowTick();
    // Set before the thread exists: set afterwards, it could overwrite the false of a worker that
    // had already ended.
    m_running = true;
    m_thread = std::thread([this] { Run(); });
    return kOk;
}

bool Recorder::Push(ConstFramePtr frame)
{
    if (!m_running.load() || !frame)
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopRequested)
            return false;
        // Large frames lower the limit: 1920 x 1080 in 24 bits is 6220800 bytes, so 43 fit in 256
        // MiB, before kMaxQueuedFrames has its say. At least two may wait, however big they are.
        const std::size_t limit = std::max<std::size_t>(2, kQueueBytes / std::max<std::size_t>(1, frame->Bytes()));
        if (m_queue.size() >= std::min(limit, kMaxQueuedFrames)) {
            ++m_dropped;
            return false;
        }
        // Read under the lock, so that arrival times never run backwards along the queue.
        const std::int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
        m_queue.push_back({std::move(frame), now});
    }
    m_wake.notify_one();
    return true;
}

HResult Recorder::Stop()
{
    // A recording that ended by itself can still be joined, so the first Stop after it returns its
    // result; a second one finds no thread.
    if (!m_thread.joinable())
        return kWrongState;
    {
        std::lock_guard lock(m_mutex);
        m_stopRequested = true;
    }
    m_wake.notify_one();
    m_thread.join();
    // Needs no lock, as the join has ended the only other thread that writes it.
    return m_result;
}

bool Recorder::LimitReached() const
{
    if (m_request.frameLimit > 0 && m_written.load() >= m_request.frameLimit)
        return true;
    // The unsigned difference survives the tick's wrap: from 4294967000 to 704 is 1000 ms.
    if (m_request.timeLimitSeconds > 0 &&
        std::int64_t(std::uint32_t(NowTick() - m_startTick)) >= std::int64_t(m_request.timeLimitSeconds) * 1000)
        return true;
    return false;
}

HResult Recorder::WriteOne(const Picture& frame, std::int64_t arrivalUs)
{
    Writers& w = *m_writers;
    // The first frame decides for the whole recording, since camera timestamps and arrival times
    // need not share a zero and mixing them would make the times jump.
    if (m_clock == Clock::Undecided)
        m_clock = frame.timestampUs != 0 ? Clock::Frames : Clock::Arrival;
    const std::int64_t timeUs = m_clock == Clock::Frames ? std::int64_t(frame.timestampUs) : arrivalUs;
    if (w.isSer) {
        // The file is opened only now because its picture size comes from the first frame.
        if (!w.ser.IsOpen()) {
            const HResult r = w.ser.Open(m_request.path, frame, m_request.grey, m_request.instrument);
            if (r < 0) {
                NoteFailure(w.ser.SystemError(), r);
                return r;
            }
        }
        const HResult r = w.ser.Write(frame, timeUs);
        m_fileSize = w.ser.BytesWritten();
        if (r == kInvalidArg)
            return kOk; // frames of another size are left out
        if (r < 0)
            NoteFailure(w.ser.SystemError(), r);
        return r;
    }
    if (!w.video.IsOpen()) {
        VideoWriterSettings s;
        s.width = frame.Width();
        s.height = frame.Height();
        s.frameRate = std::clamp(m_request.frameRate, 1, 1000);
        s.quality = m_request.quality;
        s.bitRateKbps = m_request.bitRateKbps;
        const HResult r = w.video.Open(m_request.path, s);
        if (r < 0) {
            NoteFailure(w.video.SystemError(), r);
            return r;
        }
        w.width = s.width;
        w.height = s.height;
    }
    HResult r = kOk;
    if (frame.Width() == w.width && frame.Height() == w.height) { // frames of another size are left out
        const EightBitRows rows = NarrowToEightBits(frame, w.narrow);
        r = w.video.Write(rows.data, rows.stride, timeUs);
    }
    m_fileSize = w.video.BytesWritten();
    if (r < 0)
        NoteFailure(w.video.SystemError(), r);
    return r;
}

void Recorder::NoteFailure(int systemError, HResult result)
{
    int expected = 0;
    // Only the first failure is kept, as later ones may just follow from it. A positive value is
    // an errno, a negative one a result code.
    m_failure.compare_exchange_strong(expected, systemError > 0 ? systemError : int(result));
}

void Recorder::Run()
{
    HResult result = kOk;
    bool byItself = false;
    for (;;) {
        ConstFramePtr frame;
        std::int64_t arrivalUs = 0;
        {
            std::unique_lock lock(m_mutex);
            // The timeout lets the time limit be checked even when no frames arrive.
            m_wake.wait_for(lock, std::chrono::milliseconds(200),
                            [this] { return m_stopRequested || !m_queue.empty(); });
            // The queue is looked at before the stop flag, so frames already accepted are still
            // written after Stop, unless a limit or an error comes first.
            if (!m_queue.empty()) {
                frame = std::move(m_queue.front().frame);
                arrivalUs = m_queue.front().arrivalUs;
                m_queue.pop_front();
            } else if (m_stopRequested) {
                break;
            }
        }
        if (frame) {
            result = WriteOne(*frame, arrivalUs);
            if (result < 0) {
                byItself = true;
                break;
            }
            ++m_written;
        }
        if (LimitReached()) {
            byItself = true;
            break;
        }
    }
    // Even after a write error the file is finished: what was recorded is kept.
    Writers& w = *m_writers;
    HResult closed = kOk;
    if (w.isSer && w.ser.IsOpen()) {
        closed = w.ser.Close();
        if (closed < 0 && w.ser.FramesWritten() > 0)
            NoteFailure(w.ser.SystemError(), closed);
    } else if (!w.isSer && w.video.IsOpen()) {
        // A video without a single frame is aborted rather than closed, and that counts as
        // success.
        closed = w.video.FramesWritten() > 0 ? w.video.Close() : (w.video.Abort(), kOk);
        if (closed < 0)
            NoteFailure(w.video.SystemError(), closed);
    }
    {
        std::lock_guard lock(m_mutex);
        m_queue.clear();
        // A write error outranks whatever closing the file reported.
        m_result = result < 0 ? result : closed;
        // A Push that saw m_running still true is turned away by this flag, and leaves no frame in
        // the emptied queue.
        m_stopRequested = true;
    }
    m_running = false;
    // Called on the worker thread, and only when a limit or an error ended the recording; after a
    // plain Stop the caller has the result from its return value.
    if (byItself && m_finished)
        m_finished(result < 0 ? result : closed);
}

} // namespace velcor

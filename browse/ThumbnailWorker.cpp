/*
 * Runs passes over the browse list on a background thread, filling items' thumbnails from the
 * cache or, failing that, by decoding the source file. Resume signals the event that Run sleeps
 * on; RunPass then walks the items under Lock() and polls the atomic state after each one, which
 * is how Suspend, Stop and RestartAt cut in. ServeItem has LoadThumbnailSource decode a file and
 * MakeThumbnail scale it to both sizes, then hands the blocks to the cache. Suspend returns with
 * Lock() held, so a Resume on the same thread has to follow it.
 */
#include "browse/ThumbnailWorker.h"

#include "browse/BrowseList.h"
#include "browse/BrowseViewLink.h"
#include "browse/ThumbnailCache.h"
#include "imagefiles/SerFile.h"
#include "imagefiles/fits/FitsReader.h"
#include "imaging/DibConvert.h"
#include "libs/tessaro/Tessaro.h"
#include "ui/LibraryImage.h"

#include <QFileInfo>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace {

// The ending is compared with its dot and without regard to case: "a.FITS" matches ".fits" but not
// ".fit", so callers test both.
bool Matches(const QString& path, const char* suffix)
{
    return path.endsWith(QLatin1StringView(suffix), Qt::CaseInsensitive);
}

// Opens a file through the image-file library, reduced where the format allows to
// what the large thumbnail needs; the file's own size comes back beside it.
PackedDib* OpenThroughLibrary(const QString& path, int largeBox, int& fullWidth, int& fullHeight)
{
    ImageFileInfo info;
    ClearImageFileInfo(info);
    info.reduceBoxWidth = largeBox;
    info.reduceBoxHeight = largeBox;
    PackedDib* image = Tessaro_Open(path, &info);
    // Copied even when the open failed: LoadThumbnailSource checks the image first and replaces
    // sizes of 0 or less by the image's own.
    fullWidth = info.fullWidth;
    fullHeight = info.fullHeight;
    return image;
}

// Copies 24-bit rows of the same size.
void CopyRows(const std::uint8_t* source, std::uint8_t* destination, int width, int height)
{
    // One copy takes all rows, so the source rows must have the same padding as the block's.
    std::memcpy(destination, source, ThumbBlockSize(width, height));
}

// Nearest-pixel scaling of 24-bit rows.
void NearestRgb24(const std::uint8_t* source, int sw, int sh, std::uint8_t* destination, int dw, int dh)
{
    const std::size_t sstride = ThumbBlockSize(sw, 1);
    const std::size_t dstride = ThumbBlockSize(dw, 1);
    for (int y = 0; y < dh; ++y) {
        // Rounds down, so the index stays below sh; the 64-bit product cannot overflow. Scaling 10
        // rows to 4 picks rows 0, 2, 5 and 7.
        const std::uint8_t* srow = source + std::size_t(std::int64_t(y) * sh / dh) * sstride;
        std::uint8_t* drow = destination + std::size_t(y) * dstride;
        for (int x = 0; x < dw; ++x)
            std::memcpy(drow + 3 * x, srow + 3 * (std::int64_t(x) * sw / dw), 3);
    }
}

} // namespace

// The flag outlives the notification, so a signal sent while the worker is in a pass is met by its
// next Wait. Several signals before that Wait count as one.
void ThumbnailWorker::AutoResetEvent::Signal()
{
    {
        std::lock_guard lock(m_mutex);
        m_signalled = true;
    }
    m_cv.notify_one();
}

void ThumbnailWorker::AutoResetEvent::Reset()
{
    std::lock_guard lock(m_mutex);
    m_signalled = false;
}

void ThumbnailWorker::AutoResetEvent::Wait()
{
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_signalled; });
    m_signalled = false;
}

ThumbnailWorker::ThumbnailWorker(bool telescopeFiles, const ThumbnailCache& cache, BrowseViewReceiver& receiver)
    : m_telescopeFiles(telescopeFiles), m_cache(cache), m_receiver(receiver)
{
}

// The thread must have ended before the items are freed, because a pass works on them through raw
// pointers.
ThumbnailWorker::~ThumbnailWorker()
{
    Stop();
    ClearItems();
}

bool ThumbnailWorker::Start()
{
    if (m_thread.joinable())
        return true;
    // An earlier Stop left this at 0, with which the new thread would return at its first wake-up.
    m_running = 1;
    m_event.Reset();
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // m_thread stays unjoinable after the exception, so Start can be tried again.
        return false;
    }
    return true;
}

void ThumbnailWorker::Stop()
{
    // The state ends a running pass after its current item, and m_running then ends the loop in
    // Run. Both are set before the signal, so that a sleeping thread wakes to see them. The caller
    // must not hold Lock(): a worker waiting for it could not reach its exit, and the join would
    // never return.
    m_state.exchange(kWorkerStop);
    m_running = 0;
    m_event.Signal();
    if (m_thread.joinable())
        m_thread.join();
}

void ThumbnailWorker::Suspend()
{
    // The stop request comes first; otherwise the lock would be granted only after the whole pass.
    m_state.exchange(kWorkerStop);
    m_lock.lock();
}

void ThumbnailWorker::Resume(int firstVisible)
{
    // Cleared while Lock() is still held: Run sets the flag under that lock, so a pass that
    // finishes later cannot have its mark wiped here.
    m_passDone.exchange(0);
    m_startIndex.exchange(firstVisible);
    m_lock.unlock();
    m_state.exchange(kWorkerRun);
    // Signalled last, so that the pass it wakes finds the new start index and the run state.
    m_event.Signal();
}

void ThumbnailWorker::RestartAt(int firstVisible)
{
    // After a finished pass there is nothing left to reorder, and an unchanged first item would
    // only repeat work.
    if (m_passDone.load() == 0 && firstVisible != m_startIndex.load()) {
        m_state.exchange(kWorkerRestart);
        m_startIndex.exchange(firstVisible);
        m_event.Signal();
    }
}

void ThumbnailWorker::ClearItems()
{
    // Without a Suspend before it, this waits until the running pass ends. Between Suspend and
    // Resume the same thread takes the recursive lock again.
    std::lock_guard lock(m_lock);
    for (BrowseItem* item : m_items)
        FreeBrowseItem(item);
    m_items.clear();
}

void ThumbnailWorker::Run()
{
    // Thumbnails are background work: the scheduler gives this thread only time
    // that nothing else wants.
    if (m_idlePriority) {
        // SCHED_IDLE requires priority 0, which the empty braces give. The result is not checked:
        // on failure the thread goes on at the priority it has.
        sched_param param {};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
    }
    for (;;) {
        m_event.Wait();
        if (m_running.load() == 0)
            return;
        // Held for the whole pass and during the receiver's calls, so a receiver that waits for a
        // thread blocked in Suspend would deadlock.
        std::lock_guard lock(m_lock);
        // A pass over an empty list finishes even after a stop; only a pass that
        // was not stopped counts as done.
        if (RunPass() && m_state.load() != kWorkerStop) {
            m_passDone.exchange(1);
            m_receiver.PassDone();
        }
    }
}

// One pass over the list, visible items first. False when asked to stop.
bool ThumbnailWorker::RunPass()
{
    const int count = int(m_items.size());
    for (;;) {
        bool restart = false;
        const int first = m_startIndex.load();
        for (int loop = 0; loop < 2 && !restart; ++loop) {
            // With 10 items and first = 6, the first loop serves 6 to 9 and the second 0 to 9,
            // where items already loaded return at once. A negative start counts as 0, and one
            // past the end leaves all the work to the second loop.
            for (int i = loop == 0 ? std::max(first, 0) : 0; i < count; ++i) {
                ServeItem(*m_items[std::size_t(i)]);
                if (m_state.load() == kWorkerStop)
                    return false;
                int expected = kWorkerRestart;
                // Only a restart is turned back into run. A stop that arrived since the check
                // above stays in place, where a plain store would lose it.
                if (m_state.compare_exchange_strong(expected, kWorkerRun)) {
                    restart = true;
                    break;
                }
            }
        }
        if (!restart)
            return true;
    }
}

void ThumbnailWorker::ServeItem(BrowseItem& item)
{
    if (item.Loaded.load())
        return;
    if (m_cache.Load(item)) {
        m_receiver.InvalidateItem(&item);
        return;
    }
    const QString& path = item.SourcePath();
    if (m_decodeHook && !path.isEmpty())
        m_decodeHook(path);
    // An empty path or a failed decode gives null blocks and zero sizes, which still go to the
    // cache's Write.
    const ThumbnailSourceResult r = LoadThumbnailSource(path, item, m_telescopeFiles, m_cache.LargeBox(), m_cache.SmallBox());
    if (m_cache.Write(item, r.large, r.largeWidth, r.largeHeight, r.small, r.smallWidth, r.smallHeight, r.flags))
        m_receiver.InvalidateItem(&item);
}

ThumbnailSourceResult LoadThumbnailSource(const QString& path, BrowseItem& item, bool telescopeFiles, int largeBox,
                                          int smallBox)
{
    ThumbnailSourceResult result;
    if (path.isEmpty())
        return result;

    PackedDib* image = nullptr;
    // Decides two things below: whether the reported full size may be used, and which function
    // must free the image.
    bool fromLibrary = false;
    int fullWidth = 0;
    int fullHeight = 0;
    if (telescopeFiles) {
        if (Matches(path, ".ser")) {
            image = LoadSerFirstFrame(path);
        } else if (Matches(path, ".fit") || Matches(path, ".fits")) {
            image = ReadFitsImage(path);
        } else {
            image = OpenThroughLibrary(path, largeBox, fullWidth, fullHeight);
            fromLibrary = true;
        }
    } else if (Matches(path, ".tft")) {
        image = LoadBmpOrEmbeddedImage(path);
    } else {
        image = OpenThroughLibrary(path, largeBox, fullWidth, fullHeight);
        fromLibrary = true;
    }
    if (!image)
        return result;
    // The program's own readers report no separate size. A negative biHeight marks rows stored
    // top-down, so its magnitude is the height.
    if (!fromLibrary || fullWidth <= 0 || fullHeight <= 0) {
        fullWidth = image->biWidth;
        fullHeight = image->biHeight < 0 ? -image->biHeight : image->biHeight;
    }

    item.SourceWidth = fullWidth;
    item.SourceHeight = fullHeight;
    item.SourceBits = image->biBitCount;
    if (DibIsGrayPalette(image))
        result.flags |= 2;
    // Converted once for both thumbnails. Bottom-up 24-bit rows also get the smooth scaling in
    // MakeThumbnail, which scales other formats by nearest pixel.
    PackedDib* copy = IsHighDepthRgb(image) ? HighDepthTo24Bit(image) : nullptr;
    const PackedDib* scaled = copy ? copy : image;
    result.large = MakeThumbnail(scaled, largeBox, result.largeWidth, result.largeHeight, fullWidth, fullHeight);
    result.small = MakeThumbnail(scaled, smallBox, result.smallWidth, result.smallHeight, fullWidth, fullHeight);
    if (fromLibrary)
        Tessaro_Free(image);
    else
        DibFree(image);
    DibFree(copy);
    return result;
}

// Fits the longer side to the box and never enlarges: 4000 x 3000 in a box of 128 gives 128 x 96.
// Division rounds down, so 5000 x 20 would get height 0 and is raised to 1.
void ThumbnailSize(int width, int height, int box, int& outWidth, int& outHeight)
{
    if (width <= box && height <= box) {
        outWidth = width;
        outHeight = height;
    } else if (width > height) {
        outWidth = box;
        outHeight = int(std::int64_t(height) * box / width);
    } else if (height > width) {
        outWidth = int(std::int64_t(width) * box / height);
        outHeight = box;
    } else {
        outWidth = outHeight = box;
    }
    outWidth = std::max(outWidth, 1);
    outHeight = std::max(outHeight, 1);
}

ThumbBlock MakeThumbnail(const PackedDib* image, int box, int& outWidth, int& outHeight, int fullWidth,
                         int fullHeight)
{
    outWidth = outHeight = 0;
    if (!image || image->biWidth < 1 || image->biHeight == 0)
        return nullptr;
    const int w = image->biWidth;
    const int h = image->biHeight < 0 ? -image->biHeight : image->biHeight;
    int tw = 0;
    int th = 0;
    // The full size keeps the result independent of the decoder's rounding: 6000 x 4001 in a box
    // of 256 gives 256 x 170, while the same picture decoded at 750 x 501 would give 256 x 171.
    if (fullWidth > 0 && fullHeight > 0)
        ThumbnailSize(fullWidth, fullHeight, box, tw, th);
    else
        ThumbnailSize(w, h, box, tw, th);

    // Anything but bottom-up plain 24-bit rows is first rendered to them.
    PackedDib* rendered = nullptr;
    const PackedDib* rgb = image;
    if (image->biBitCount != 24 || image->biCompression != BI_RGB || image->biHeight < 0) {
        rendered = RenderDibTo24Bit(image);
        if (!rendered)
            return nullptr;
        rgb = rendered;
    }
    // When memory runs out, the result is null with both sizes still 0, and the rendered copy is
    // freed all the same.
    ThumbBlock block = new (std::nothrow) std::uint8_t[ThumbBlockSize(tw, th)];
    if (block) {
        if (rendered)
            NearestRgb24(DibBits(rgb), w, h, block, tw, th);
        else if (tw != w || th != h)
            ResampleRgb24(DibBits(rgb), w, h, block, tw, th);
        else
            CopyRows(DibBits(rgb), block, tw, th);
        outWidth = tw;
        outHeight = th;
    }
    DibFree(rendered);
    return block;
}

void ResampleRgb24(const std::uint8_t* source, int sw, int sh, std::uint8_t* destination, int dw, int dh)
{
    const std::size_t sstride = ThumbBlockSize(sw, 1);
    const std::size_t dstride = ThumbBlockSize(dw, 1);
    // Leaves the row padding zero, since both ways below write only the 3 * dw pixel bytes of a
    // row.
    std::memset(destination, 0, dstride * std::size_t(dh));
    const float fx = float(sw) / float(dw);
    const float fy = float(sh) / float(dh);
    // Adding a half rounds to nearest; the cap keeps the value within a byte, beyond which the
    // conversion is undefined.
    auto limit = [](float v) { return std::uint8_t(std::min(v + 0.5f, 255.0f)); };

    // An equal side counts as growing too, so past this branch fx and fy are both above 1, as the
    // averaging needs.
    if (dw >= sw || dh >= sh) {
        for (int Y = 0; Y < dh; ++Y) {
            const float y = float(Y) * fy;
            const int y0 = std::min(int(y), sh - 1);
            const int y1 = std::min(y0 + 1, sh - 1);
            const float ty = y - float(y0);
            const std::uint8_t* r0 = source + std::size_t(y0) * sstride;
            const std::uint8_t* r1 = source + std::size_t(y1) * sstride;
            std::uint8_t* out = destination + std::size_t(Y) * dstride;
            for (int X = 0; X < dw; ++X) {
                const float x = float(X) * fx;
                const int x0 = std::min(int(x), sw - 1);
                // The last pixel is its own right neighbour. From 2 to 4 columns, X = 3 falls at x
                // = 1.5, where x0 and x1 are both 1.
                const int x1 = std::min(x0 + 1, sw - 1);
                const float tx = x - float(x0);
                for (int c = 0; c < 3; ++c) {
                    const float left = float(r0[3 * x0 + c]) * (1 - ty) + float(r1[3 * x0 + c]) * ty;
                    const float right = float(r0[3 * x1 + c]) * (1 - ty) + float(r1[3 * x1 + c]) * ty;
                    out[3 * X + c] = limit(left * (1 - tx) + right * tx);
                }
            }
        }
        return;
    }

    // Area averaging. Each destination column or row spans more than one source
    // pixel, so a source pixel is split between at most two of them.
    constexpr float kEps = 1e-4f;
    std::vector<int> column(static_cast<std::size_t>(sw));
    std::vector<float> firstShare(static_cast<std::size_t>(sw));
    for (int x = 0, X = 0; x < sw; ++x) {
        // The tolerance keeps float rounding from leaving a sliver of a pixel in the wrong column
        // when a boundary falls on a whole pixel.
        while (X + 1 < dw && float(X + 1) * fx <= float(x) + kEps)
            ++X;
        const float boundary = float(X + 1) * fx;
        column[std::size_t(x)] = X;
        // The part of the pixel that lies in its column; the rest goes to the next one. From 5 to
        // 2 columns the boundary is 2.5, so pixel 2 gives half to each. The last column keeps its
        // pixels whole, so the write to X + 1 stays inside the line.
        firstShare[std::size_t(x)] = (float(x + 1) <= boundary + kEps || X + 1 >= dw) ? 1.0f : boundary - float(x);
    }
    // Sums for destination row Y and for the part of a source row that reaches into Y + 1.
    std::vector<float> current(std::size_t(dw) * 3, 0.0f);
    std::vector<float> next(std::size_t(dw) * 3, 0.0f);
    std::vector<float> line(static_cast<std::size_t>(dw) * 3);
    const float area = fx * fy;
    int Y = 0;
    // A complete sum has the weight fx * fy, so dividing by it gives the average. The overflow row
    // then becomes the current one.
    auto flushRow = [&] {
        std::uint8_t* out = destination + std::size_t(Y) * dstride;
        for (std::size_t i = 0; i < current.size(); ++i)
            out[i] = limit(current[i] / area);
        current.swap(next);
        std::fill(next.begin(), next.end(), 0.0f);
        ++Y;
    };
    for (int y = 0; y < sh && Y < dh; ++y) {
        std::fill(line.begin(), line.end(), 0.0f);
        const std::uint8_t* row = source + std::size_t(y) * sstride;
        for (int x = 0; x < sw; ++x) {
            const std::size_t X = std::size_t(column[std::size_t(x)]);
            const float share = firstShare[std::size_t(x)];
            for (int c = 0; c < 3; ++c) {
                const float v = float(row[3 * x + c]);
                line[3 * X + c] += v * share;
                if (share < 1.0f)
                    line[3 * (X + 1) + c] += v * (1.0f - share);
            }
        }
        const float boundary = float(Y + 1) * fy;
        const bool last = Y + 1 >= dh;
        // The column rule applied to rows: from 5 to 2 rows, source row 2 is shared half and half
        // and completes row 0.
        const float share = (float(y + 1) <= boundary + kEps || last) ? 1.0f : boundary - float(y);
        for (std::size_t i = 0; i < line.size(); ++i) {
            current[i] += line[i] * share;
            next[i] += line[i] * (1.0f - share);
        }
        if (!last && float(y + 1) >= boundary - kEps)
            flushRow();
    }
    // The last row is not flushed in the loop: it collects the remaining source rows and is
    // written here.
    if (Y < dh)
        flushRow();
}

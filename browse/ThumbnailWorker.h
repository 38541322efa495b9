#pragma once
// The browse list and the thread that builds its thumbnails: the run/stop/restart
// protocol between the UI thread and the worker, and the building of thumbnails
// from a decoded image.
//
// The worker holds Lock() for a whole pass over Items(). The UI thread changes the
// list or frees thumbnails only between Suspend and Resume; it reads items without
// the lock.

#include "browse/BrowseItem.h"
#include "imaging/PackedDib.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class BrowseViewReceiver;
class ThumbnailCache;

// Worker states.
inline constexpr int kWorkerRun = 1;
inline constexpr int kWorkerStop = 2;
inline constexpr int kWorkerRestart = 3;

class ThumbnailWorker
{
public:
    // Called with each source path right before it is decoded.
    using DecodeHook = std::function<void(const QString& path)>;

    // `telescopeFiles`: it reads SER movies and FITS images with the program's own
    // readers (the telescope program), else the program's ".tft" files. The
    // thumbnails are read from and stored in `cache`. The receiver hears of each
    // thumbnail made and each pass done, on the worker's thread. Both must outlive
    // the worker's thread.
    ThumbnailWorker(bool telescopeFiles, const ThumbnailCache& cache, BrowseViewReceiver& receiver);
    // Stops the thread, waiting for the file at hand, and frees the items.
    ~ThumbnailWorker();
    ThumbnailWorker(const ThumbnailWorker&) = delete;
    ThumbnailWorker& operator=(const ThumbnailWorker&) = delete;

    // The items of the browsed folder in display order, owned.
    std::vector<BrowseItem*>& Items() { return m_items; }
    const std::vector<BrowseItem*>& Items() const { return m_items; }
    // Re-entrant: the list operations take it again while the UI thread holds it.
    std::recursive_mutex& Lock() { return m_lock; }

    // Idle priority (the default) gives the thread only time that nothing else
    // wants. Tests that share a machine kept busy by other tests run it at normal
    // priority, so that its passes end within their waits. Both take effect when
    // the thread starts.
    void SetIdlePriority(bool idle) { m_idlePriority = idle; }
    void SetDecodeHook(DecodeHook hook) { m_decodeHook = std::move(hook); }

    // Starts the thread; false when it cannot be started. Until then the list is
    // usable and passes wait.
    bool Start();
    // Stops the thread and waits for the item at hand; the list and lock stay usable.
    void Stop();
    bool Started() const { return m_thread.joinable(); }

    // Asks the thread to stop after the item at hand and takes Lock().
    void Suspend();
    // Begins a new pass at the first visible item and releases Lock().
    void Resume(int firstVisible);
    // During a pass, begins it again at the new first visible item.
    void RestartAt(int firstVisible);
    // Asks the thread to stop after the item at hand, without waiting for it.
    void RequestStop() { m_state.store(kWorkerStop); }
    // Frees every item and empties the list, under Lock().
    void ClearItems();

    // Whether the last pass ran to its end over the list as it is; cleared by Resume.
    bool PassDone() const { return m_passDone.load() == 1; }
    void ClearPassDone() { m_passDone.store(0); }
    int State() const { return m_state.load(); }
    int StartIndex() const { return m_startIndex.load(); }

private:
    // An auto-reset event: one Wait consumes one Signal.
    class AutoResetEvent
    {
    public:
        void Signal();
        void Reset();
        void Wait();

    private:
        std::mutex m_mutex;
        std::condition_variable m_cv;
        bool m_signalled = false;
    };

    void Run();
    bool RunPass();
    void ServeItem(BrowseItem& item);

    const bool m_telescopeFiles;
    const ThumbnailCache& m_cache;
    BrowseViewReceiver& m_receiver;
    std::vector<BrowseItem*> m_items;
    std::recursive_mutex m_lock;
    AutoResetEvent m_event;
    std::atomic<int> m_state{kWorkerRun};
    std::atomic<int> m_running{1};
    std::atomic<int> m_passDone{0};
    std::atomic<int> m_startIndex{0};
    bool m_idlePriority = true;
    DecodeHook m_decodeHook;
    std::thread m_thread;
};

struct ThumbnailSourceResult
{
    ThumbBlock large = nullptr;
    int largeWidth = 0;
    int largeHeight = 0;
    ThumbBlock small = nullptr;
    int smallWidth = 0;
    int smallHeight = 0;
    std::uint16_t flags = 0;
};

// Decodes the file with the reader its name and `telescopeFiles` (as the worker
// takes it) choose and builds both thumbnails, to fit boxes of `largeBox` and
// `smallBox` pixels; sets the item's SourceWidth/Height/Bits when an image was read.
ThumbnailSourceResult LoadThumbnailSource(const QString& path, BrowseItem& item, bool telescopeFiles, int largeBox,
                                          int smallBox);

// The size an image w x h takes in a box of `box` pixels.
void ThumbnailSize(int width, int height, int box, int& outWidth, int& outHeight);
// A new thumbnail block of the image fitted into the box, or null. An image decoded
// at a reduced scale passes the file's full size, from which the thumbnail's size
// follows (0: the image's own size).
ThumbBlock MakeThumbnail(const PackedDib* image, int box, int& outWidth, int& outHeight, int fullWidth = 0,
                         int fullHeight = 0);
// Scales 24-bit rows (bottom-up, padded to 4 bytes) into a block of dw x dh: bilinear
// when the image grows in a direction, else coverage-weighted area averaging.
void ResampleRgb24(const std::uint8_t* source, int sourceWidth, int sourceHeight, std::uint8_t* destination,
                   int destinationWidth, int destinationHeight);

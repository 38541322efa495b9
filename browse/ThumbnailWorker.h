#pragma once
// The browse state shared by the UI thread and the thumbnail worker, the worker's
// run/stop/restart protocol, and the building of thumbnails from a decoded image.
//
// The worker holds BrowseLock for a whole pass over BrowseList. The UI thread
// changes the list or frees thumbnails only between SuspendThumbnailWorker and
// ResumeThumbnailWorker; it reads items without the lock.

#include "browse/BrowseItem.h"
#include "imaging/PackedDib.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

// The items of the browsed folder in display order, owned.
std::vector<BrowseItem*>& BrowseList();
// Re-entrant: the list operations take it again while the UI thread holds it.
std::recursive_mutex& BrowseLock();

// Worker states.
inline constexpr int kWorkerRun = 1;
inline constexpr int kWorkerStop = 2;
inline constexpr int kWorkerRestart = 3;

std::atomic<int>& WorkerState();
std::atomic<int>& PassDone();
std::atomic<int>& StartIndex();
// The browsed folder with a trailing slash; empty when none.
QString& CurrentFolder();

// Starts the worker (idle priority); false when it cannot be started.
// `telescopeFiles`: it reads SER movies and FITS images with the program's own
// readers (the telescope program), else the program's ".tft" files.
bool StartThumbnailWorker(bool telescopeFiles);
// Idle priority (the default) gives the worker only time that nothing else wants.
// Tests that share a machine kept busy by other tests run it at normal priority,
// so that its passes end within their waits. Takes effect when the worker starts.
void SetThumbnailWorkerIdlePriority(bool idle);
// Stops the worker and waits for the item at hand; the list and lock stay usable.
void StopThumbnailWorker();
bool ThumbnailWorkerStarted();

// Asks the worker to stop after the item at hand and takes BrowseLock.
void SuspendThumbnailWorker();
// Begins a new pass at the first visible item and releases BrowseLock.
void ResumeThumbnailWorker(int firstVisible);
// During a pass, begins it again at the new first visible item.
void RestartThumbnailWorkerAt(int firstVisible);

// Test hook: called with each source path right before it is decoded.
using ThumbnailDecodeHook = void (*)(const QString& path);
void SetThumbnailDecodeHook(ThumbnailDecodeHook hook);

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
// takes it) choose and builds both thumbnails; sets the item's
// SourceWidth/Height/Bits when an image was read.
ThumbnailSourceResult LoadThumbnailSource(const QString& path, BrowseItem& item, bool telescopeFiles);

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

#pragma once
// Sharing the pixel work of a large file among the processor's cores: independent
// bands of rows, and the first touch of a new image's memory. Neither changes a
// byte of what is made; they only let the cores do it side by side.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace tessaro {

// Threads worth starting for band work on this machine, the caller included.
int BandThreads();

// Calls work(first, last) on consecutive slices of [0, count) that together cover
// it, each on a thread of its own when every slice gets at least `minPerSlice`
// items; returns when all are done. Slices must not depend on each other. Without
// threads the caller does the whole range itself.
void ForEachBand(int count, int minPerSlice, const std::function<void(int first, int last)>& work);

// Makes the pages of a block just allocated present on worker threads while the
// caller goes on filling it: the system clears every new page on its first touch,
// and for an image of a hundred megabytes that clearing costs more than decoding
// some files. The workers go from the block's end towards its start, the order in
// which decoders fill a bottom-up image. Small blocks are left alone; the block's
// contents do not change. The block must outlive the faulting: Wait (or the
// destructor) before freeing it.
class PageFaulter
{
public:
    PageFaulter() = default;
    ~PageFaulter() { Wait(); }
    PageFaulter(const PageFaulter&) = delete;
    PageFaulter& operator=(const PageFaulter&) = delete;

    void Start(void* start, std::size_t bytes);
    void Wait();

private:
    std::vector<std::thread> m_threads;
};

} // namespace tessaro

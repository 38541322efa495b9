#pragma once
// Sharing the pixel work of a large file among the processor's cores: independent
// bands of rows, the first touch of a new image's memory, and bands made on one
// thread while another writes them. None of them changes a byte of what is made;
// they only let the cores do it side by side.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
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

// Bands handed from the thread that makes them to one that writes them, in order,
// through a ring of a few buffers: the two work side by side, neither more than
// the ring ahead of the other.
class BandRing
{
public:
    BandRing(std::size_t bandBytes, int slotCount);

    // The maker: the buffer for band `band` once the writer is done with the one it
    // held; null after Stop.
    std::uint8_t* Fill(int band);
    void Filled(int band);
    // The writer: band `band` once made; null after Stop.
    std::uint8_t* Take(int band);
    void Taken(int band);
    // Either side gives up; the other's waits end.
    void Stop();

private:
    std::uint8_t* Slot(int band) { return m_buffers.data() + std::size_t(band % m_slots) * m_bandBytes; }

    const std::size_t m_bandBytes;
    const int m_slots;
    std::vector<std::uint8_t> m_buffers;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_filled = 0;
    int m_taken = 0;
    bool m_stopped = false;
};

} // namespace tessaro

#pragma once
// Bands of image rows worked on by a few threads at once. The FITS reader reads and
// converts samples band by band; large images go faster when several bands are in
// flight (most of the time goes to memory that the system hands out and fills
// page by page).

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace fits {

// Runs work(top, rows, scratch) for the bands of `band` rows that cover rows 0 to
// height - 1, on up to `maxThreads` threads (the calling one among them); each
// thread has a scratch block of `scratchBytes` bytes of its own. Images of fewer
// than `minRowsPerThread` rows a thread stay on the calling thread. False when a
// band's work returned false (the other bands may not have run) or memory ran out.
template <class Work>
bool ForEachBand(int height, int band, std::size_t scratchBytes, int maxThreads, int minRowsPerThread, Work work)
{
    const int bands = (height + band - 1) / band;
    const int threads = std::max(1, std::min({maxThreads, bands, height / std::max(1, minRowsPerThread)}));
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    auto run = [&] {
        std::unique_ptr<std::uint8_t[]> scratch(new (std::nothrow) std::uint8_t[scratchBytes]);
        if (!scratch) {
            failed = true;
            return;
        }
        for (int i = next++; i < bands && !failed; i = next++) {
            const int top = i * band;
            if (!work(top, std::min(band, height - top), scratch.get()))
                failed = true;
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(std::size_t(threads - 1));
    try {
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(run);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones running share the bands.
    }
    run();
    for (std::thread& helper : helpers)
        helper.join();
    return !failed;
}

// The threads for a large image: a few, as the processor offers them.
inline int BandThreads()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

} // namespace fits

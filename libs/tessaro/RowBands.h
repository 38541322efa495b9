#pragma once
// Sharing the pixel work of a large file among the processor's cores: independent
// bands of rows, and the first touch of a new image's memory. Neither changes a
// byte of what is made; they only let the cores do it side by side.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tessaro {

// Threads worth starting for band work on this machine, the caller included.
int BandThreads();

// Calls work(first, last) on consecutive slices of [0, count) that together cover
// it, each on a thread of its own when every slice gets at least `minPerSlice`
// items; returns when all are done. Slices must not depend on each other. Without
// threads the caller does the whole range itself.
void ForEachBand(int count, int minPerSlice, const std::function<void(int first, int last)>& work);

// Makes the pages of a block just allocated (and not yet touched) present, on all
// cores at once: the system clears every new page on its first touch, and for an
// image of a hundred megabytes that clearing costs more than decoding some files.
// Small blocks are left alone. The block's contents do not change.
void FaultInPages(void* start, std::size_t bytes);

} // namespace tessaro

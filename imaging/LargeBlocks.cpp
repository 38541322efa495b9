/*
 * Narrows a block to its whole huge pages and passes them to madvise, ignoring the result.
 */
#include "imaging/LargeBlocks.h"

#include <cstdint>

#include <sys/mman.h>

void AdviseHugePages(void* start, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    if (bytes < kLargeBlockBytes)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    // The start rounds up, the end down: 9 MiB starting at 1 MiB leaves 2 to 10 MiB.
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (begin + bytes) & ~(kHuge - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

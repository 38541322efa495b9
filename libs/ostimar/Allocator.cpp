#include "libs/ostimar/Allocator.h"

#include "libs/ostimar/PixelBlock.h"

#include <atomic>

namespace ostimar {

namespace {
std::atomic<OlvoAllocator> g_allocator{nullptr};
} // namespace

void SetImageAllocator(OlvoAllocator allocator)
{
    g_allocator = allocator;
}

void* AllocateImage(std::size_t bytes)
{
    const OlvoAllocator allocate = g_allocator;
    // Without the program's allocator the caller could not free the image with
    // its own deallocator, so none is made.
    if (!allocate || TakeAllocationFailure())
        return nullptr;
    return allocate(bytes);
}

} // namespace ostimar

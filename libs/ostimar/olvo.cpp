#include "libs/ostimar/olvo.h"

namespace {
OlvoAllocator g_allocator = nullptr;
bool g_openclOn = false;
} // namespace

// The live stitching and focus-stacking objects come with the composition work;
// until then there is nothing to feed and the library runs on the processor only.

OlvoFeedTable olvo_init(OlvoAllocator allocator)
{
    g_allocator = allocator;
    return OlvoFeedTable{};
}

bool olvo_has_opencl()
{
    return false;
}

void olvo_opencl_set_device(const char*) {}

void olvo_set_opencl(bool on)
{
    g_openclOn = on && olvo_has_opencl();
}

#pragma once
// The image-processing library's start-up and OpenCL choice. The program hands it
// the allocator of the blocks it returns and receives the two functions that feed
// live frames to its live objects.

#include <cstddef>
#include <cstdint>

extern "C" {

// Allocates the blocks the library hands to the program (a malloc-style function).
using OlvoAllocator = void* (*)(std::size_t bytes);

// Feeds one live frame to a live object: the object, the four values of the capture
// library's frame hook, and 0.
using OlvoFrameFeed = int (*)(void* liveObject, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c,
                              std::uintptr_t d, int reserved);

struct OlvoFeedTable
{
    OlvoFrameFeed stitch = nullptr; // entry 0: live stitching
    OlvoFrameFeed edf = nullptr;    // entry 1: live focus stacking
};

// Initialises the library; returns its feed table. A feed is null while the library
// has no live object of that kind.
OlvoFeedTable olvo_init(OlvoAllocator allocator);

// True when the library can run its filters on an OpenCL device.
bool olvo_has_opencl();
// Chooses the OpenCL device by its id (8-bit text).
void olvo_opencl_set_device(const char* deviceId);
// Switches the use of OpenCL on or off.
void olvo_set_opencl(bool on);

} // extern "C"

#pragma once
// The allocator of the images the library returns (handed over by olvo_init).

#include "libs/ostimar/olvo.h"

namespace ostimar {

void SetImageAllocator(OlvoAllocator allocator);
// A block of `bytes` from the program's allocator; null when there is no allocator,
// the memory cannot be had or the allocation hook is armed.
void* AllocateImage(std::size_t bytes);

} // namespace ostimar

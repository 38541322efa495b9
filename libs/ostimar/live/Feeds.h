#pragma once
// The two frame feeds olvo_init hands out (OlvoFrameFeed): the object, the frame
// hook's pixels, width, height and bits per channel (8 or 16), and 0. They copy
// the frame and return at once; 0 when the object took it.

#include <cstdint>

namespace ostimar {

int FeedStitcher(void* object, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c, std::uintptr_t d, int);
int FeedFocusStacker(void* object, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c, std::uintptr_t d, int);

} // namespace ostimar

#pragma once
// Large image blocks are touched page by page as they are filled; backing them with
// huge pages makes that dozens of times cheaper. The hint is advisory: where the
// system has no huge pages nothing changes.

#include <cstddef>

// Blocks from this size on are worth the hint.
inline constexpr std::size_t kLargeBlockBytes = std::size_t(8) << 20;

// Asks for huge pages for the whole 2 MiB pages inside [start, start + bytes),
// before they are first touched.
void AdviseHugePages(void* start, std::size_t bytes);

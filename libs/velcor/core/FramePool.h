#pragma once
// Frames are large (60 MB at 20 megapixels), so finished frames go back to a small
// pool instead of the allocator: a live source at full rate then touches the same
// few buffers over and over. A frame outliving its pool is simply deleted.

#include "libs/velcor/core/Picture.h"

#include <memory>
#include <mutex>
#include <vector>

namespace velcor {

class FramePool
{
public:
    explicit FramePool(std::size_t spares = 6);
    ~FramePool();
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    // A frame of that shape (contents undefined; raw plane dropped), or null when
    // the memory cannot be had.
    FramePtr Acquire(int width, int height, int bitsPerChannel);

private:
    struct Shared
    {
        std::mutex mutex;
        std::vector<std::unique_ptr<Picture>> spares;
        std::size_t limit;
    };
    std::shared_ptr<Shared> m_shared;
};

} // namespace velcor

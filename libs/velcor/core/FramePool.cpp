/*
 * Hands out frames and takes them back through the deleter of the shared pointer, so that a buffer
 * is used again once its last holder lets go. Acquire looks for a spare of the same shape before
 * it allocates, and the mutex in Shared covers frames released on other threads.
 */
#include "libs/velcor/core/FramePool.h"

#include <new>

namespace velcor {

FramePool::FramePool(std::size_t spares) : m_shared(std::make_shared<Shared>())
{
    m_shared->limit = spares;
}

FramePool::~FramePool() = default;

FramePtr FramePool::Acquire(int width, int height, int bitsPerChannel)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<Picture> frame;
    {
        std::lock_guard lock(m_shared->mutex);
        auto& spares = m_shared->spares;
        for (auto it = spares.begin(); it != spares.end(); ++it) {
            if ((*it)->SameShape(width, height, bitsPerChannel)) {
                frame = std::move(*it);
                spares.erase(it);
                break;
            }
        }
    }
    if (!frame) {
        frame.reset(new (std::nothrow) Picture(width, height, bitsPerChannel));
        if (!frame || !frame->IsValid())
            return nullptr;
    }
    // A spare still carries the notes of its last use, so they are cleared for new and reused
    // frames alike.
    frame->DropRaw();
    frame->timestampUs = 0;
    frame->sequence = 0;
    frame->exposureUs = 0;
    frame->gain = 0;
    frame->forced = false;
    // The weak pointer keeps a frame from holding the pool's spares in memory.
    std::weak_ptr<Shared> pool = m_shared;
    return FramePtr(frame.release(), [pool](Picture* f) {
        if (auto shared = pool.lock()) {
            std::lock_guard lock(shared->mutex);
            // The oldest spare makes room: after a size change the old shape fades out.
            if (shared->spares.size() >= shared->limit && !shared->spares.empty())
                shared->spares.erase(shared->spares.begin());
            // With a limit of zero nothing is kept and the frame is deleted below.
            if (shared->limit > 0) {
                shared->spares.emplace_back(f);
                return;
            }
        }
        delete f;
    });
}

} // namespace velcor

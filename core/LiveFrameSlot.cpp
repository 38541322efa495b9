#include "core/LiveFrameSlot.h"

LiveFrameSlot& LiveFrameSlot::operator=(CScopeFrame* frame)
{
    std::unique_lock lock(m_mutex);
    const CScopeFrame* previous = m_frame.exchange(frame, std::memory_order_acq_rel);
    // Visits begun before the exchange may still hold the previous frame.
    if (previous && previous != frame)
        m_idle.wait(lock, [this] { return m_visits == 0; });
    return *this;
}

void LiveFrameSlot::Close(const CScopeFrame* frame)
{
    std::unique_lock lock(m_mutex);
    if (!frame || m_frame.load(std::memory_order_relaxed) != frame)
        return;
    // From here on visits find no frame, so the count can only fall.
    m_frame.store(nullptr, std::memory_order_release);
    m_idle.wait(lock, [this] { return m_visits == 0; });
}

CScopeFrame* LiveFrameSlot::BeginVisit() const
{
    std::lock_guard lock(m_mutex);
    CScopeFrame* frame = m_frame.load(std::memory_order_relaxed);
    if (frame)
        ++m_visits;
    return frame;
}

void LiveFrameSlot::EndVisit() const
{
    std::lock_guard lock(m_mutex);
    if (--m_visits == 0)
        m_idle.notify_all();
}

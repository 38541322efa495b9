/*
 * Hands frames from feeding threads to one worker thread through a single waiting slot. Offer
 * copies into a spare frame, swaps it with the slot under the lock and wakes Run, which swaps the
 * slot with its working frame and processes that unlocked; the three buffers thus circulate and
 * keep their memory. Start works once per object, and Stop discards a waiting frame. A separate
 * table maps handles to shared pointers, which keep an object alive while somebody still holds
 * one.
 */
#include "libs/ostimar/live/LiveObject.h"

#include <cstring>
#include <new>
#include <system_error>
#include <unordered_map>

namespace ostimar::live {

namespace {

// Frames beyond this many bytes are refused rather than copied.
constexpr std::size_t kMaxFrameBytes = std::size_t(1) << 31;

struct Table
{
    std::mutex mutex;
    std::unordered_map<void*, std::shared_ptr<LiveObject>> objects;
};

Table& Objects()
{
    static Table table;
    return table;
}

} // namespace

std::size_t RowBytes(std::int32_t width, std::int32_t bitsPerPixel)
{
    // Rounds the bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words or 16
    // bytes for 15 of data.
    return ((std::size_t(width) * std::size_t(bitsPerPixel) + 31) / 32) * 4;
}

cv::Mat Frame::Rows()
{
    const int type = bitsPerPixel == 48 ? CV_16UC3 : CV_8UC3;
    return cv::Mat(height, width, type, pixels.data(), RowBytes(width, bitsPerPixel));
}

cv::Mat Frame::Rows8()
{
    cv::Mat rows = Rows();
    if (rows.depth() == CV_8U)
        return rows;
    cv::Mat reduced;
    // 65535 / 257 is exactly 255, so full scale maps to full scale.
    rows.convertTo(reduced, CV_8U, 1.0 / 257.0);
    return reduced;
}

LiveObject::~LiveObject()
{
    // The derived part is gone by now, so a derived class must already have stopped the thread in
    // its own destructor.
    Stop();
}

bool LiveObject::Start()
{
    std::lock_guard join(m_joinMutex);
    {
        std::lock_guard lock(m_mutex);
        if (m_started)
            return false;
        m_started = true;
    }
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    // Frames are accepted once the thread exists; a Stop that came first has set m_exit, and Start
    // then answers false.
    m_taking = !m_exit;
    return m_taking;
}

void LiveObject::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_taking = false;
        m_exit = true;
        m_hasPending = false;
    }
    m_wake.notify_all();
    // Waiting for our own thread ends any callback in progress; a stop asked for
    // from inside a callback cannot wait for itself, and the thread ends as soon
    // as that callback returns (the objects check StopRequested before each).
    std::lock_guard join(m_joinMutex);
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool LiveObject::Offer(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                       std::int32_t bitsPerPixel)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_taking)
            return false;
    }
    const bool known = bitsPerPixel == 24 || bitsPerPixel == 48;
    const bool sized = width > 0 && height > 0 && width < (1 << 20) && height < (1 << 20);
    if (known && (!pixels || !sized))
        return false;
    const std::size_t bytes = known ? RowBytes(width, bitsPerPixel) * std::size_t(height) : 0;
    if (bytes > kMaxFrameBytes)
        return false;

    // The copy is made outside the slot's lock, so a stop never waits for it.
    std::lock_guard feed(m_feedMutex);
    try {
        m_spare.pixels.resize(bytes);
    } catch (const std::bad_alloc&) {
        {
            std::lock_guard lock(m_mutex);
            // The failure is just noted here, so that Failed runs on the object's thread and not
            // on the feeder's.
            m_memoryFailed = true;
        }
        m_wake.notify_one();
        return false;
    }
    if (bytes)
        std::memcpy(m_spare.pixels.data(), pixels, bytes);
    m_spare.width = known ? width : 0;
    m_spare.height = known ? height : 0;
    m_spare.bitsPerPixel = known ? bitsPerPixel : 0;
    {
        std::lock_guard lock(m_mutex);
        // A stop may have come during the copy, so the flag is read again before the slot is
        // filled.
        if (!m_taking)
            return false;
        if (m_hasPending)
            ++m_dropped;
        std::swap(m_pending, m_spare);
        m_hasPending = true;
    }
    m_wake.notify_one();
    return true;
}

void LiveObject::Run()
{
    Frame work;
    for (;;) {
        bool memoryFailed = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_exit || m_hasPending || m_memoryFailed; });
            if (m_exit)
                return;
            // A waiting frame stays in the slot while the failure is reported, and the next round
            // takes it without a new wake.
            if (m_memoryFailed) {
                m_memoryFailed = false;
                memoryFailed = true;
            } else {
                std::swap(work, m_pending);
                m_hasPending = false;
            }
        }
        if (memoryFailed) {
            Failed(true);
            continue;
        }
        try {
            Process(work);
        } catch (const std::bad_alloc&) {
            Failed(true);
        } catch (const cv::Exception& e) {
            Failed(e.code == cv::Error::StsNoMem);
        } catch (...) {
            Failed(false);
        }
    }
}

void* Register(std::shared_ptr<LiveObject> object)
{
    Table& t = Objects();
    void* handle = object.get();
    std::lock_guard lock(t.mutex);
    t.objects.emplace(handle, std::move(object));
    return handle;
}

std::shared_ptr<LiveObject> Find(void* handle, Kind kind)
{
    if (!handle)
        return nullptr;
    Table& t = Objects();
    std::lock_guard lock(t.mutex);
    const auto it = t.objects.find(handle);
    // The handle serves as a key and is not dereferenced, so a stale one does no harm here.
    if (it == t.objects.end() || it->second->kind() != kind)
        return nullptr;
    return it->second;
}

std::shared_ptr<LiveObject> Unregister(void* handle, Kind kind)
{
    std::shared_ptr<LiveObject> object = Find(handle, kind);
    if (!object)
        return nullptr;
    Table& t = Objects();
    std::lock_guard lock(t.mutex);
    // The local pointer still holds the object, so its destructor cannot run under the table's
    // lock.
    t.objects.erase(handle);
    return object;
}

} // namespace ostimar::live

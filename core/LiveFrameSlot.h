#pragma once
// The slot of the live frame, shared by the UI thread, which makes and destroys the
// live window, and the capture library's threads, whose callbacks act on that
// window. The main window owns one and hands it to the live windows it makes, which
// enter it as they are made and leave it as they go, and to the parts that read it;
// each holds a share, so a window or pane that outlives the main window still finds
// the slot (then empty).
//
// The UI thread reads and changes the slot like a plain pointer. A callback on
// another thread reaches the frame only through Visit(), and a change of the slot
// returns only once no visit holds the previous frame: after the window's teardown
// has cleared the slot, no callback uses the window, and every later callback finds
// no frame. A visitor must therefore never wait for the UI thread, which may be
// waiting for it, nor change the slot itself.

#include <atomic>
#include <condition_variable>
#include <mutex>

class CScopeFrame;

class LiveFrameSlot
{
public:
    LiveFrameSlot() = default;
    LiveFrameSlot(const LiveFrameSlot&) = delete;
    LiveFrameSlot& operator=(const LiveFrameSlot&) = delete;

    // UI thread: the frame, or null while no live source is open.
    CScopeFrame* Get() const { return m_frame.load(std::memory_order_acquire); }
    operator CScopeFrame*() const { return Get(); }
    CScopeFrame* operator->() const { return Get(); }

    // UI thread: makes `frame` the live frame, waiting for visits of the one before.
    LiveFrameSlot& operator=(CScopeFrame* frame);
    // UI thread, from the live window's teardown: clears the slot when it holds
    // `frame` and returns once no callback is using it.
    void Close(const CScopeFrame* frame);

    // Any thread: calls `use` with the live frame, which stays alive until `use`
    // returns; false, calling nothing, while there is no live frame.
    template <typename Use>
    bool Visit(Use&& use) const
    {
        CScopeFrame* frame = BeginVisit();
        if (!frame)
            return false;
        use(frame);
        EndVisit();
        return true;
    }

private:
    CScopeFrame* BeginVisit() const;
    void EndVisit() const;

    std::atomic<CScopeFrame*> m_frame{nullptr};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_idle;
    mutable int m_visits = 0; // under m_mutex
};

/*
 * Collects the calls a job makes to its callback, so that a test can wait for the end and then
 * examine them. The job gets Callback and the number from User, which carries the Recorder's
 * address; each call is appended under one mutex and wakes WaitEnd. Events copies the list under
 * that mutex, and Statuses and Negatives work on such a copy. Block returns its buffer by
 * reference without the lock, so read it after the job has ended, and keep the Recorder alive
 * until the last call.
 */
#pragma once
// A job callback that records every call, for the tests of the engine's entry points.

#include "compose/edf/EdfJob.h"
#include "tests/compose/EdfTestImages.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

struct Event
{
    int status;
    std::uintptr_t image;
    int width, height;
};

// Records every call of a job; answers status 1000 with a new block unless told not to.
class Recorder
{
public:
    bool giveBlock = true;

    static void* Callback(void* image, std::int32_t width, std::int32_t height, std::uintptr_t user,
                          std::int32_t status)
    {
        auto* self = reinterpret_cast<Recorder*>(user);
        std::lock_guard lock(self->m_mutex);
        self->m_events.push_back({status, reinterpret_cast<std::uintptr_t>(image), width, height});
        void* answer = nullptr;
        if (status == EDF_NEED_BLOCK && self->giveBlock) {
            self->m_block.assign(40 + RowBytes(width) * std::size_t(height), 0xEE);
            answer = self->m_block.data();
        }
        // A negative status ends the job, and so does EDF_DONE with an image; EDF_DONE with a null
        // image is recorded but not counted.
        if (status < 0 || (status == EDF_DONE && image))
            ++self->m_ends;
        self->m_changed.notify_all();
        return answer;
    }

    std::uintptr_t User() { return reinterpret_cast<std::uintptr_t>(this); }

    // Waits until the job has ended (or `events` calls have arrived).
    bool WaitEnd(std::size_t events = 0)
    {
        std::unique_lock lock(m_mutex);
        // False means 120 seconds passed; with `events` set, an end alone does not satisfy the
        // wait.
        return m_changed.wait_for(lock, std::chrono::seconds(120),
                                  [&] { return events ? m_events.size() >= events : m_ends > 0; });
    }
    int Ends()
    {
        std::lock_guard lock(m_mutex);
        return m_ends;
    }
    std::vector<Event> Events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    std::vector<int> Statuses()
    {
        std::vector<int> s;
        for (const Event& e : Events())
            s.push_back(e.status);
        return s;
    }
    std::vector<int> Negatives()
    {
        std::vector<int> s;
        for (const Event& e : Events())
            if (e.status < 0)
                s.push_back(e.status);
        return s;
    }
    const std::vector<std::uint8_t>& Block() const { return m_block; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
    std::vector<std::uint8_t> m_block;
    int m_ends = 0;
};


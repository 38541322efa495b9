/*
 * Keeps the callbacks that see each frame and calls them on the frame thread. In both classes one
 * lock guards the stored callbacks for a moment, while a second one is held for the whole call.
 * Run copies the callbacks under the first and calls them without it; Remove takes the callback
 * out and then passes through the second lock to wait for a call in progress.
 */
#include "libs/velcor/core/FrameHooks.h"

#include "libs/velcor/core/Picture.h"

#include <algorithm>

namespace velcor {

bool FrameHooks::Install(VelcorFrameHook hook, void* user)
{
    std::lock_guard lock(m_listMutex);
    // The pair of hook and user value is the key: one hook installed with two values has two
    // entries, and a Remove with a null value takes out the earlier one.
    const bool present = std::any_of(m_entries.begin(), m_entries.end(),
                                     [&](const Entry& e) { return e.hook == hook && e.user == user; });
    if (present)
        return false;
    m_entries.push_back({hook, user});
    return true;
}

bool FrameHooks::Remove(VelcorFrameHook hook, void* user)
{
    bool removed = false;
    {
        std::lock_guard lock(m_listMutex);
        // A null user value removes the hook whatever value it was installed with.
        const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
            return e.hook == hook && (user == nullptr || e.user == user);
        });
        if (it != m_entries.end()) {
            m_entries.erase(it);
            removed = true;
        }
    }
    // Wait for a round of hooks under way; later rounds no longer see the hook.
    if (m_runner.load() != std::this_thread::get_id()) {
        // Run holds this lock on its own thread, so a hook that removes itself would deadlock here
        // without the check.
        std::lock_guard wait(m_runMutex);
    }
    return removed;
}

bool FrameHooks::Empty() const
{
    std::lock_guard lock(m_listMutex);
    return m_entries.empty();
}

void FrameHooks::Run(Picture& frame)
{
    std::lock_guard running(m_runMutex);
    std::vector<Entry> entries;
    {
        std::lock_guard lock(m_listMutex);
        // Calling from a copy lets a hook change the list; one installed now first runs with the
        // next frame.
        entries = m_entries;
    }
    if (entries.empty())
        return;
    m_runner = std::this_thread::get_id();
    for (const Entry& e : entries)
        e.hook(e.user, frame.Data(), frame.Width(), frame.Height(), frame.BitsPerChannel());
    m_runner = std::thread::id();
}

void FrameTap::Install(VelcorFrameTap tap, void* context)
{
    std::lock_guard lock(m_mutex);
    m_tap = tap;
    m_context = context;
}

void FrameTap::Remove()
{
    {
        std::lock_guard lock(m_mutex);
        m_tap = nullptr;
        m_context = nullptr;
    }
    if (m_runner.load() != std::this_thread::get_id()) {
        std::lock_guard wait(m_runMutex);
    }
}

bool FrameTap::Installed() const
{
    std::lock_guard lock(m_mutex);
    return m_tap != nullptr;
}

void FrameTap::Run(const Picture& frame)
{
    std::lock_guard running(m_runMutex);
    VelcorFrameTap tap;
    void* context;
    {
        std::lock_guard lock(m_mutex);
        tap = m_tap;
        context = m_context;
    }
    if (!tap)
        return;
    m_runner = std::this_thread::get_id();
    tap(context, frame.Data(), frame.Width(), frame.Height(), frame.BitsPerPixel());
    m_runner = std::thread::id();
}

} // namespace velcor

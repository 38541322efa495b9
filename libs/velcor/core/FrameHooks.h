#pragma once
// The per-frame hooks of a source (velcor_frame_pre) and its frame tap
// (velcor_frame_inout). Both run on the frame thread. Removing a hook or the tap
// waits until a call that is under way has returned, so that the remover may free
// what the hook uses; a removal from within a hook does not wait for itself.

#include "libs/velcor/velcor.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace velcor {

class Picture;

class FrameHooks
{
public:
    // False when that hook with that user value is already installed.
    bool Install(VelcorFrameHook hook, void* user);
    // False when it was not installed.
    bool Remove(VelcorFrameHook hook, void* user);
    bool Empty() const;
    // Frame thread: every hook in the order of installation.
    void Run(Picture& frame);

private:
    struct Entry
    {
        VelcorFrameHook hook;
        void* user;
    };
    mutable std::mutex m_listMutex;
    std::vector<Entry> m_entries;
    std::mutex m_runMutex; // held while the hooks run
    std::atomic<std::thread::id> m_runner{};
};

class FrameTap
{
public:
    void Install(VelcorFrameTap tap, void* context);
    // Waits for a call under way (unless called from it).
    void Remove();
    bool Installed() const;
    // Frame thread.
    void Run(const Picture& frame);

private:
    mutable std::mutex m_mutex;
    VelcorFrameTap m_tap = nullptr;
    void* m_context = nullptr;
    std::mutex m_runMutex;
    std::atomic<std::thread::id> m_runner{};
};

} // namespace velcor

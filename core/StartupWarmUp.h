#pragma once
// Work the main window's construction would otherwise begin with on the UI
// thread, done on workers while start-up reads its files and shows the splash.

#include "core/SplashPicture.h"

#include <cstdint>
#include <future>
#include <optional>
#include <thread>

// The warm-up of one start: main() makes it before the application object and
// hands it over, and the application ends it on every way out of start-up.
class StartupWarmUp
{
public:
    StartupWarmUp() = default;
    // Waits for the workers that still run.
    ~StartupWarmUp();
    StartupWarmUp(const StartupWarmUp&) = delete;
    StartupWarmUp& operator=(const StartupWarmUp&) = delete;

    // Takes the heap that start-up fills from the allocator in one piece and gives
    // it back, so that start-up's allocations land in it. Called first in main(),
    // before the application object.
    void ReserveHeap();

    // Starts reading the splash picture of the program file given, on a worker of
    // its own, before the application object is made; TakeSplash hands it over.
    void StartSplashPictureRead(const QString& programFile);

    // Needs the application object. Without a thread to be had, nothing is done
    // early: the UI thread does the work when it first needs it, as before.
    void Start();

    // Waits until the worker that prepares icons, image plugins and fonts is done
    // with the icons and plugins; nothing when there is none. Until then the UI
    // thread must not ask for a theme icon (the icon loader has no lock of its own;
    // a message box asks for one): every way out of start-up and the step before
    // the style calls this. The font database the UI thread may use at any time: Qt
    // locks it, and the UI thread then waits for the worker's filling.
    void Finish();

    // Waits for every worker; called once start-up is over and on every way out
    // of it.
    void End();

    // The splash picture the worker read and converted while the UI thread made the
    // application object and checked the single instance, the brand and the
    // language; waits for it. Nothing when no worker read it (then the caller reads
    // it itself), and on a second call.
    std::optional<PreparedSplash> TakeSplash();

    // The reserved heap's pages, for the worker that commits them.
    struct HeapReserve
    {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        // The block after the reserve, kept while the warm-up lives.
        void* fence = nullptr;
    };

private:
    HeapReserve m_reserve;
    std::thread m_worker;
    // Set once the worker is done with the icons and image plugins; it fills the
    // font database after them.
    std::shared_future<void> m_iconsReady;
    // The splash picture, read and converted by a worker of its own from main() on,
    // while the application object is made: on the UI thread that was a sixth of
    // the splash's showing, at the front of start-up's longest path. Invalid once
    // taken, or when no worker read it.
    std::future<PreparedSplash> m_splash;
    // The second worker: the session bus, then the reserved heap.
    std::thread m_memoryWorker;
};

// Gives the system back the heap pages start-up wrote and has freed since; called
// once the main window is made, before it first shows.
void ReturnFreedStartupHeap();

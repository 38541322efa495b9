#include "core/StartupWarmUp.h"

#include "core/SideFile.h"

#include <QDBusConnection>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QThread>

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <system_error>
#include <thread>

namespace {

// What start-up's heap holds when the main window first shows, about: a reserve
// larger than that stays in the process's memory, written and unused.
constexpr std::size_t kReserveBlock = 112 * 1024; // heap blocks: below the size malloc maps apart (128 kB)
constexpr std::size_t kReserveBlocks = 32;        // 3.5 MB

// Each page a process writes first costs a fault, and a fault costs microseconds
// (tens of them in some virtual machines). Start-up writes some megabytes of heap:
// committed in one call, their pages cost a fraction of that, and the worker pays
// it instead of the UI thread.
void CommitReservedHeap([[maybe_unused]] const StartupWarmUp::HeapReserve& reserve)
{
#ifdef MADV_POPULATE_WRITE
    // In pieces: the kernel holds the process's memory map for the length of one
    // call, and the UI thread's own page faults and any thread's mmap wait for it.
    // From the top down: the UI thread's allocations take the reserve from the
    // bottom up, so the two rarely meet in one page table.
    constexpr std::uintptr_t kPiece = 256 * 1024;
    for (std::uintptr_t end = reserve.end; end > reserve.begin;) {
        const std::uintptr_t begin = end - std::min(kPiece, end - reserve.begin);
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
        end = begin;
    }
#endif
}

} // namespace

StartupWarmUp::~StartupWarmUp()
{
    End();
    // The fence kept the reserve apart from the heap's end for the run, which ends
    // with the warm-up's owner.
    std::free(m_reserve.fence);
}

void StartupWarmUp::ReserveHeap()
{
    // Blocks allocated one after the other lie one after the other at the heap's
    // end; freed, they make one free stretch that malloc hands out before it grows
    // the heap. The block after them, kept for good, keeps the stretch from
    // joining the heap's end, which free() would give back to the system at once.
    std::array<void*, kReserveBlocks + 1> blocks{}; // the last one is the fence
    bool inOnePiece = true;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i] = std::malloc(kReserveBlock);
        const auto at = reinterpret_cast<std::uintptr_t>(blocks[i]);
        inOnePiece = inOnePiece && at != 0 &&
                     (i == 0 || (at > reinterpret_cast<std::uintptr_t>(blocks[i - 1]) &&
                                 at - reinterpret_cast<std::uintptr_t>(blocks[i - 1]) < 2 * kReserveBlock));
    }
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i)
        std::free(blocks[i]);
    if (!inOnePiece) {
        // Another allocator, or a heap with holes: nothing to commit.
        std::free(blocks.back());
        return;
    }
    m_reserve.fence = blocks.back();
    constexpr std::uintptr_t kPage = 4096;
    m_reserve.begin = (reinterpret_cast<std::uintptr_t>(blocks.front()) + kPage - 1) & ~(kPage - 1);
    m_reserve.end = reinterpret_cast<std::uintptr_t>(blocks.back()) & ~(kPage - 1);
}

void StartupWarmUp::StartSplashPictureRead(const QString& programFile)
{
    if (m_splash.valid() || programFile.isEmpty())
        return;
    // Qt takes the first thread that makes a QObject for the main thread. Called
    // before the application object, the worker's QFile could be the process's
    // first: the application object would then not be in the main thread, and
    // Qt would say so on every such start.
    (void)QThread::currentThread();
    const QString path = SplashFilePathOf(programFile);
    try {
        m_splash = std::async(std::launch::async, [path] { return PrepareSplashFile(path); });
    } catch (const std::system_error&) {
    }
}

void StartupWarmUp::Start()
{
    if (m_worker.joinable() || m_memoryWorker.joinable())
        return;
    // Unless main() started it before the application object.
    StartSplashPictureRead(ProgramFilePath());
    // On X the first window's accessibility bridge connects to the session bus.
    const bool busWanted = QGuiApplication::platformName() == QLatin1String("xcb");
    try {
        m_memoryWorker = std::thread([busWanted, reserve = m_reserve] {
            // Without a session bus, connecting to it starts a helper process (where
            // one is installed: main() has told the bus library when none is): the
            // accessibility bridge would wait for it on the UI thread. Asked here
            // first, the fork copies a small process, and the heap committed after
            // it is not shared with the helper, whose end would leave every page to
            // be faulted in again on its next write.
            if (busWanted)
                (void)QDBusConnection::sessionBus();
            CommitReservedHeap(reserve);
        });
    } catch (const std::system_error&) {
    }
    try {
        auto icons = std::make_shared<std::promise<void>>();
        m_iconsReady = icons->get_future().share();
        m_worker = std::thread([icons] {
            // The first standard icon a pane asks for reads the icon theme's index;
            // the loader keeps the theme for every later icon.
            (void)QIcon::fromTheme(QStringLiteral("window-close"));
            // The first image read (the style's own icons, which the menu bar and the
            // panes' buttons ask for) opened every image-format plugin.
            (void)QImageReader::supportedImageFormats();
            // And the first icon made from an SVG file (the capture group's Snap
            // button) opened the icon engines' plugin.
            (void)QIcon(QStringLiteral(":/icons/457.svg"));
            // The style waits for the icons only: the main window makes its menus,
            // toolbars and panes while the fonts fill, which its first measured text
            // waits for.
            icons->set_value();
            // Filling the font database reads the fontconfig set-up and caches: the
            // first text the main window measures (its status bar) waited for it.
            // Before the icons, it kept the language file's reading waiting too.
            (void)QFontDatabase::families();
        });
    } catch (const std::system_error&) {
        m_iconsReady = std::shared_future<void>();
    }
}

void StartupWarmUp::Finish()
{
    if (m_iconsReady.valid())
        m_iconsReady.wait();
}

std::optional<PreparedSplash> StartupWarmUp::TakeSplash()
{
    if (!m_splash.valid())
        return std::nullopt;
    return m_splash.get();
}

void StartupWarmUp::End()
{
    Finish();
    // Dropping a worker's result waits for the worker.
    m_splash = {};
    if (m_worker.joinable())
        m_worker.join();
    if (m_memoryWorker.joinable())
        m_memoryWorker.join();
}

void ReturnFreedStartupHeap()
{
#ifdef __GLIBC__
    // The workers read and parse the language file, the splash file and the font
    // caches in heaps of their own, and free much of it again once parsed; what is
    // freed stays in the process, written, until the allocator is asked to give it
    // back (it gives back only the top of a heap by itself). The start-up heap's
    // reserve may also hold pages start-up did not use.
    malloc_trim(0);
#endif
}

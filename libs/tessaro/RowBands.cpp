#include "libs/tessaro/RowBands.h"

#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace tessaro {
namespace {

// Code elsewhere in the process can leave the upper halves of the AVX registers in
// use, and new threads inherit that; the plain SSE loops of the channel swaps then
// run several times slower. Each band starts clean.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx"))) void ZeroUpper()
{
    __builtin_ia32_vzeroupper();
}
void ClearUpperHalves()
{
    static const bool hasAvx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    if (hasAvx)
        ZeroUpper();
}
#else
void ClearUpperHalves() {}
#endif

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Below this a block is faulted in by whoever fills it.
constexpr std::size_t kFaultInBytes = std::size_t(16) << 20;

} // namespace

int BandThreads()
{
    // The cores this process may run on (a process pinned to two of eight gets
    // two), not the machine's.
    static const int threads = [] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed)
                                                                              : int(std::thread::hardware_concurrency());
        return std::clamp(cores, 1, 8);
    }();
    return threads;
}

void ForEachBand(int count, int minPerSlice, const std::function<void(int, int)>& work)
{
    if (count <= 0)
        return;
    const int slices = std::clamp(count / std::max(1, minPerSlice), 1, BandThreads());
    const auto slice = [&work](int first, int last) {
        ClearUpperHalves();
        work(first, last);
    };
    if (slices == 1) {
        slice(0, count);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(slices - 1));
    int first = 0;
    for (int s = 0; s < slices - 1; ++s) {
        const int last = int(std::int64_t(count) * (s + 1) / slices);
        try {
            threads.emplace_back(slice, first, last);
        } catch (const std::system_error&) {
            slice(first, last);
        }
        first = last;
    }
    slice(first, count);
    for (std::thread& t : threads)
        t.join();
}

void PageFaulter::Start(void* start, std::size_t bytes)
{
    Wait();
    if (!start || bytes < kFaultInBytes)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = (begin + kPage - 1) & ~std::uintptr_t(kPage - 1);
    const std::uintptr_t last = (begin + bytes) & ~std::uintptr_t(kPage - 1);
    if (last <= first)
        return;
    // Whole huge pages, so that no two threads fault the same one; worker k takes
    // every workers-th of them from the end.
    const std::uintptr_t base = first & ~std::uintptr_t(kHugePage - 1);
    const std::size_t units = (last - base + kHugePage - 1) / kHugePage;
    const std::size_t workers = std::min<std::size_t>(std::size_t(BandThreads()), units);
    for (std::size_t k = 0; k < workers; ++k) {
        try {
            m_threads.emplace_back([=] {
                for (std::size_t i = k; i < units; i += workers) {
                    const std::size_t u = units - 1 - i;
                    const std::uintptr_t from = std::max(first, base + u * kHugePage);
                    const std::uintptr_t to = std::min(last, base + (u + 1) * kHugePage);
#ifdef MADV_POPULATE_WRITE
                    // Faults the pages in writable without changing a byte. Older
                    // systems refuse it; the pages then come in as they are filled.
                    if (to > from)
                        madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
                }
            });
        } catch (const std::system_error&) {
            break;
        }
    }
}

void PageFaulter::Wait()
{
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
}

BandRing::BandRing(std::size_t bandBytes, int slotCount)
    : m_bandBytes(bandBytes), m_slots(std::max(1, slotCount)), m_buffers(bandBytes * std::size_t(std::max(1, slotCount)))
{
}

std::uint8_t* BandRing::Fill(int band)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_stopped || band - m_taken < m_slots; });
    return m_stopped ? nullptr : Slot(band);
}

void BandRing::Filled(int band)
{
    {
        std::lock_guard lock(m_mutex);
        m_filled = band + 1;
    }
    m_changed.notify_all();
}

std::uint8_t* BandRing::Take(int band)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_stopped || band < m_filled; });
    return m_stopped ? nullptr : Slot(band);
}

void BandRing::Taken(int band)
{
    {
        std::lock_guard lock(m_mutex);
        m_taken = band + 1;
    }
    m_changed.notify_all();
}

void BandRing::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
}

} // namespace tessaro

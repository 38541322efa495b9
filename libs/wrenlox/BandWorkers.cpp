/*
 * Spreads numbered bands of work over the calling thread and a shared pool of worker threads. A
 * caller puts a job on its own stack, links it into a list guarded by m_mutex and wakes the
 * workers. Caller and helpers then claim bands from one atomic counter, so faster threads take
 * more. The caller unlinks the job and waits for its active helpers before returning, which keeps
 * the stack object alive while they use it.
 */
#include "libs/wrenlox/BandWorkers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <new>

namespace wrenlox {

namespace {
// More threads than this buy nothing for frames of a few megapixels.
constexpr int kMaxThreads = 16;
} // namespace

struct BandWorkers::Job
{
    const std::function<void(int)>* work = nullptr;
    int bands = 0;
    // Ends above bands, since each thread stops on a claim that is out of range.
    std::atomic<int> next{0};
    int helpersWanted = 0; // guarded by m_mutex
    int helpersActive = 0; // guarded by m_mutex
    Job* nextJob = nullptr; // guarded by m_mutex
};

namespace {
std::atomic<BandWorkers*> g_shared{nullptr};

// Runs when the library is unloaded or the process exits: a worker left waiting
// would wake into code that is no longer there.
struct CloseSharedWorkers
{
    ~CloseSharedWorkers()
    {
        if (BandWorkers* workers = g_shared.load())
            workers->close();
    }
} g_closeAtUnload;
} // namespace

BandWorkers& BandWorkers::shared()
{
    // Placement new into static storage means no destructor runs at exit; g_closeAtUnload joins
    // the threads instead.
    alignas(BandWorkers) static unsigned char storage[sizeof(BandWorkers)];
    static BandWorkers* workers = [] {
        auto* created = new (storage) BandWorkers;
        g_shared.store(created);
        return created;
    }();
    return *workers;
}

int BandWorkers::availableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

void BandWorkers::close()
{
    // Joined outside the lock, because a worker needs m_mutex to leave its wait. A second call
    // finds an empty vector.
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (std::thread& t : threads)
        t.join();
}

BandWorkers::~BandWorkers()
{
    close();
}

void BandWorkers::ensureWorkers(int count)
{
    // Lock held.
    while (int(m_threads.size()) < count)
        m_threads.emplace_back([this] { workerLoop(); });
}

void BandWorkers::run(int bands, int threads, const std::function<void(int band)>& work)
{
    if (bands <= 0)
        return;
    if (threads <= 0)
        threads = availableCores();
    // The caller counts as one thread: 3 bands with 8 threads asked gives 3, so 2 helpers.
    threads = std::clamp(std::min(threads, bands), 1, kMaxThreads);

    Job job;
    job.work = &work;
    job.bands = bands;
    if (threads > 1) {
        {
            std::lock_guard lock(m_mutex);
            if (m_closing) {
                // The job was never linked, so this also skips the unlinking below.
                threads = 1;
            } else {
                ensureWorkers(threads - 1);
                job.helpersWanted = threads - 1;
                Job** last = &m_firstJob;
                while (*last)
                    last = &(*last)->nextJob;
                *last = &job;
            }
        }
        m_wake.notify_all();
    }
    for (int band = job.next.fetch_add(1); band < bands; band = job.next.fetch_add(1))
        work(band);
    if (threads > 1) {
        // Every band is taken; wait for the helpers still rendering theirs.
        std::unique_lock lock(m_mutex);
        // Unlink before waiting, so no further worker can join a job about to go out of scope.
        Job** link = &m_firstJob;
        while (*link != &job)
            link = &(*link)->nextJob;
        *link = job.nextJob;
        m_finished.wait(lock, [&] { return job.helpersActive == 0; });
    }
}

void BandWorkers::workerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        Job* job = nullptr;
        m_wake.wait(lock, [&] {
            if (m_closing)
                return true;
            for (Job* j = m_firstJob; j; j = j->nextJob)
                if (j->helpersWanted > 0 && j->next.load() < j->bands) {
                    job = j;
                    return true;
                }
            return false;
        });
        if (!job)
            return; // closing
        // Counted under the lock that found the job, so run() cannot miss this helper.
        --job->helpersWanted;
        ++job->helpersActive;
        lock.unlock();
        for (int band = job->next.fetch_add(1); band < job->bands; band = job->next.fetch_add(1))
            (*job->work)(band);
        lock.lock();
        // Once this reaches zero and the lock is released, run() may return, so job must not be
        // touched again.
        if (--job->helpersActive == 0)
            m_finished.notify_all();
    }
}

void ForRowBands(int height, int rowsPerBand, int threads, const std::function<void(int first, int end)>& work)
{
    rowsPerBand = std::max(1, rowsPerBand);
    // Rounds up: 100 rows by 32 gives 4 bands, the last covering 96 to 100. Zero height gives no
    // bands.
    const int bands = (height + rowsPerBand - 1) / rowsPerBand;
    BandWorkers::shared().run(bands, threads, [&](int band) {
        const int first = band * rowsPerBand;
        work(first, std::min(height, first + rowsPerBand));
    });
}

} // namespace wrenlox

#include "libs/velcor/core/RowBands.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velcor {

namespace {

// A band's least size: below it the hand-over costs more than the second core saves.
constexpr std::size_t kMinBandBytes = std::size_t(1) << 20;
// Past four threads the memory bus, not the cores, limits these loops.
constexpr int kMaxThreads = 4;
// Bands a thread: on a busy machine a thread may be stopped in the middle of its
// band, and the caller waits for it; small bands leave it little to wait for, as
// whoever is running takes the rest.
constexpr int kBandsPerThread = 4;

// The cores this process may run on when the first band is cut (a process pinned
// to two cores gets two bands).
int RowBandsAllowedCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

// One call's bands: whoever is free takes the next one.
struct Job
{
    const std::function<void(int, int)>* work = nullptr;
    int rows = 0;
    int bands = 0;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    int done = 0;

    // Runs one band; false when none is left to take.
    bool RunOne()
    {
        const int band = next.fetch_add(1);
        if (band >= bands)
            return false;
        (*work)(int(std::int64_t(rows) * band / bands), int(std::int64_t(rows) * (band + 1) / bands));
        {
            std::lock_guard lock(mutex);
            ++done;
        }
        finished.notify_all();
        return true;
    }
};

class Workers
{
public:
    explicit Workers(int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { Run(); });
    }
    int Count() const { return int(m_threads.size()); }

    void Offer(const std::shared_ptr<Job>& job, int helpers)
    {
        {
            std::lock_guard lock(m_mutex);
            for (int i = 0; i < helpers; ++i)
                m_queue.push_back(job);
        }
        if (helpers == 1)
            m_wake.notify_one();
        else
            m_wake.notify_all();
    }

private:
    void Run()
    {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_queue.empty(); });
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // A job whose bands the caller already took is simply let go.
            while (job->RunOne()) {
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<Job>> m_queue;
    std::vector<std::thread> m_threads;
};

// The band count a ScopedRowBandCount asks for; 0 when none does.
std::atomic<int> g_fixedBands{0};

Workers& SharedWorkers()
{
    // Kept for the life of the process: threads that sleep between frames cost
    // nothing, and a pool torn down at exit could meet a source still stopping.
    static Workers* const workers = new Workers(std::min(RowBandsAllowedCores(), kMaxThreads) - 1);
    return *workers;
}

} // namespace

int RowBandCount(int rows, std::size_t bytesPerRow)
{
    if (rows < 2)
        return 1;
    if (const int fixed = g_fixedBands.load(); fixed > 0)
        return std::min(fixed, rows);
    const std::size_t total = std::size_t(rows) * bytesPerRow;
    const int bySize = int(std::min<std::size_t>(total / kMinBandBytes, std::size_t(rows)));
    if (bySize < 2)
        return 1;
    const int threads = SharedWorkers().Count() + 1;
    return threads < 2 ? 1 : std::min(bySize, threads * kBandsPerThread);
}

void ForEachRowBand(int rows, std::size_t bytesPerRow, const std::function<void(int, int)>& work)
{
    if (rows <= 0)
        return;
    const int bands = RowBandCount(rows, bytesPerRow);
    if (bands < 2) {
        work(0, rows);
        return;
    }
    auto job = std::make_shared<Job>();
    job->work = &work;
    job->rows = rows;
    job->bands = bands;
    // Every worker may help; whatever bands they leave, the caller runs.
    if (const int helpers = std::min(bands - 1, SharedWorkers().Count()); helpers > 0)
        SharedWorkers().Offer(job, helpers);
    while (job->RunOne()) {
    }
    std::unique_lock lock(job->mutex);
    job->finished.wait(lock, [&] { return job->done == job->bands; });
}

ScopedRowBandCount::ScopedRowBandCount(int count) : m_previous(g_fixedBands.exchange(std::max(1, count))) {}

ScopedRowBandCount::~ScopedRowBandCount() { g_fixedBands = m_previous; }

} // namespace velcor

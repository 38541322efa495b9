#pragma once
// A small set of threads that render the bands of a frame together. The caller
// takes part in its own job, so a job always finishes even while every worker is
// busy with another camera's frame. Which thread renders which band is left to
// chance: callers make each band's result depend on the band alone and merge the
// bands in their order, so the outcome never depends on the number of threads.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace wrenlox {

class BandWorkers
{
public:
    // The one set the simulator shares. The object is never destroyed: cameras
    // may still render while the program exits. Its threads end when the library
    // is unloaded or the process exits (they must not outlive the library's code);
    // after that every job runs on its caller's thread alone. It lives in the
    // library's own storage and holds nothing on the heap between jobs, so an
    // unloaded library leaves nothing of it behind.
    static BandWorkers& shared();

    // Processor cores this process may run on (at least 1).
    static int availableCores();

    // Calls work(band) once for each band 0..bands-1 on at most `threads` threads,
    // the caller's included, and returns when all have returned. threads <= 0
    // means one per available core.
    void run(int bands, int threads, const std::function<void(int band)>& work);

    // Ends the threads once they have left their bands; later jobs run on the
    // caller's thread.
    void close();

    ~BandWorkers();

private:
    struct Job;

    void workerLoop();
    void ensureWorkers(int count);

    std::mutex m_mutex;
    std::condition_variable m_wake;     // a job was posted, or the set is closing
    std::condition_variable m_finished; // a helper left a job
    Job* m_firstJob = nullptr;          // posted jobs, oldest first, linked through Job::nextJob
    std::vector<std::thread> m_threads;
    bool m_closing = false;
};

// Splits rows 0..height-1 into bands of `rowsPerBand` and calls work(first, end)
// for each on the shared workers.
void ForRowBands(int height, int rowsPerBand, int threads, const std::function<void(int first, int end)>& work);

} // namespace wrenlox

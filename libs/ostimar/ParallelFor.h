#pragma once
// cv::parallel_for_ whose start and end the thread sanitizer can see.
//
// OpenCV hands the parts of a loop to TBB's threads and waits for them with TBB's
// own atomics and futexes. Neither library is built with the sanitizer, so it sees
// neither hand-over: each part's reads of what the caller set up (the captured
// locals, the images it made, the loop object itself) and the caller's reads of
// what the parts wrote look unordered. Under the sanitizer the caller releases
// the loop object before the loop and acquires it after; each part acquires it
// before it touches anything and releases it when done, at a second address so
// that the parts stay unordered among themselves: two parts of one loop that
// touch the same bytes are still reported. The loop is a cv::ParallelLoopBody of
// our own rather than OpenCV's std::function wrapper, whose copy of the lambda a
// part would read before it could acquire anything. Elsewhere the marks are
// nothing.

#include <opencv2/core/utility.hpp>

#if defined(__SANITIZE_THREAD__)
#define OSTIMAR_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OSTIMAR_THREAD_SANITIZER 1
#endif
#endif

#if defined(OSTIMAR_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
#endif

namespace ostimar {

namespace detail {

template <class Body>
class ParallelLoop final : public cv::ParallelLoopBody
{
public:
    explicit ParallelLoop(const Body& body) : m_body(body) {}

    void operator()(const cv::Range& part) const override
    {
        // `this` arrives in a register: the first mark reads no shared memory.
        Acquire(Start());
        m_body(part);
        Release(End());
    }

    void* Start() const { return const_cast<ParallelLoop*>(this); }
    void* End() const { return reinterpret_cast<char*>(Start()) + 1; }

#if defined(OSTIMAR_THREAD_SANITIZER)
    static void Acquire(void* mark) { __tsan_acquire(mark); }
    static void Release(void* mark) { __tsan_release(mark); }
#else
    static void Acquire(void*) {}
    static void Release(void*) {}
#endif

private:
    const Body& m_body;
};

} // namespace detail

// Runs body(part) for parts of `range` on OpenCV's threads, as cv::parallel_for_
// with the same `nstripes`.
template <class Body>
void ParallelFor(const cv::Range& range, const Body& body, double nstripes = -1.0)
{
    const detail::ParallelLoop<Body> loop(body);
    loop.Release(loop.Start());
    cv::parallel_for_(range, loop, nstripes);
    loop.Acquire(loop.End());
}

} // namespace ostimar

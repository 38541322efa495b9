// The stubs of a library opened on first use (cmake/LazyLibraries.cmake): the
// library stays closed until a stub is called, every call arrives with its
// arguments as the caller passed them (first calls, which go through the
// resolver, and later ones alike), and threads racing to the first call all
// get the library's answer.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <thread>
#include <vector>

extern "C" {
long lazy_probe_ints(long a, long b, long c, long d, long e, long f, long g, long h);
double lazy_probe_mixed(int first, double x0, double x1, double x2, double x3, double x4, double x5, double x6,
                        double x7, double x8, int last);
double lazy_probe_varargs(int count, ...);
struct LazyProbePair
{
    double first;
    double second;
};
LazyProbePair lazy_probe_swap(double first, double second);
}

namespace {

constexpr const char* kProbe = "libnorvane_lazy_probe.so";

bool ProbeIsOpen()
{
    void* handle = dlopen(kProbe, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

void CheckEveryCall()
{
    EXPECT_EQ(lazy_probe_ints(1, 2, 3, 4, 5, 6, 7, 8), 1 + 4 + 9 + 16 + 25 + 36 + 49 + 64);
    EXPECT_DOUBLE_EQ(lazy_probe_mixed(-1, 1, 1, 1, 1, 1, 1, 1, 1, 0.5, 3), -1 + 36 + 4.5 + 30);
    EXPECT_DOUBLE_EQ(lazy_probe_varargs(3, 1.0, 0.5, 0.25), 1 + 1 + 0.75);
    const LazyProbePair pair = lazy_probe_swap(1.5, -2.5);
    EXPECT_DOUBLE_EQ(pair.first, -2.5);
    EXPECT_DOUBLE_EQ(pair.second, 1.5);
}

TEST(LazyStubsTest, TheLibraryOpensOnTheFirstCallAndEveryArgumentArrives)
{
    ASSERT_FALSE(ProbeIsOpen()) << "linking the stubs must not open the library";

    // Eight threads race to the first calls: each either resolves a stub itself
    // or finds it resolved by another.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    std::atomic<long> wrong{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            ++ready;
            while (ready < 8) {
            }
            if (lazy_probe_ints(t, 0, 0, 0, 0, 0, 0, 1) != t + 8)
                ++wrong;
            if (lazy_probe_varargs(2, double(t), 1.0) != t + 2.0)
                ++wrong;
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(ProbeIsOpen());

    CheckEveryCall(); // lazy_probe_mixed and lazy_probe_swap: their first calls
    CheckEveryCall(); // and every function straight through its filled slot
}

} // namespace

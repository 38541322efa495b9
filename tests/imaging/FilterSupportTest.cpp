// The filters split their rows among the cores the process may use.

#include "imaging/FilterSupport.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>

using namespace imaging_detail;

namespace {

// Restores the thread's affinity mask when the test ends.
class PinnedToOneCore
{
public:
    PinnedToOneCore()
    {
        // m_pinned ends up true only if both the read and the change of the mask succeeded, so the
        // destructor never writes back a mask that was not read.
        m_pinned = sched_getaffinity(0, sizeof m_saved, &m_saved) == 0;
        int first = 0;
        // Picks the lowest core already in the mask, since the kernel refuses a mask that holds no
        // permitted core.
        while (first < CPU_SETSIZE && !CPU_ISSET(first, &m_saved))
            ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        m_pinned = m_pinned && sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~PinnedToOneCore()
    {
        if (m_pinned)
            sched_setaffinity(0, sizeof m_saved, &m_saved);
    }
    bool Pinned() const { return m_pinned; }

private:
    cpu_set_t m_saved;
    bool m_pinned = false;
};

TEST(ParallelRows, CountsTheCoresOfTheAffinityMask)
{
    const int allowed = AllowedCores();
    std::atomic<int> slices{0}, rows{0};
    // Slices may run at the same time, hence the atomic counters. The row sum shows that they
    // cover 1000 rows between them.
    ParallelRows(0, 1000, 1, [&](int first, int last) {
        ++slices;
        rows += last - first;
    });
    EXPECT_EQ(slices, allowed);
    EXPECT_EQ(rows, 1000);

    // Stays in force to the end of the test, so the count and the split below both see a single
    // core.
    const PinnedToOneCore pin;
    ASSERT_TRUE(pin.Pinned());
    EXPECT_EQ(AllowedCores(), 1);
    slices = 0;
    ParallelRows(0, 1000, 1, [&](int, int) { ++slices; });
    EXPECT_EQ(slices, 1);
}

} // namespace

#include "libs/ostimar/ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// The loop reads what the caller wrote before it and the caller reads what the
// parts wrote, with plain loads and stores on both sides: in a build with the
// thread sanitizer these are the hand-overs it must see as ordered, and a report
// fails the program.
TEST(OstimarParallelFor, PartsSeeTheCallersDataAndTheCallerSeesTheirs)
{
    struct Case { int start; int end; };
    const Case cases[] = {{0, 0}, {0, 1}, {7, 7 + 4099}, {0, 1 << 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.start << ".." << c.end);
        const int end = c.end + 3;
        std::vector<int> input(std::size_t(end), 0);
        for (int i = 0; i < end; ++i)
            input[std::size_t(i)] = 3 * i + 1;
        std::vector<int> output(std::size_t(end), -1);
        const auto visits = std::make_unique<std::atomic<int>[]>(std::size_t(end));

        ostimar::ParallelFor(cv::Range(c.start, c.end), [&](const cv::Range& part) {
            for (int i = part.start; i < part.end; ++i) {
                output[std::size_t(i)] = 2 * input[std::size_t(i)];
                visits[std::size_t(i)].fetch_add(1, std::memory_order_relaxed);
            }
        });

        int wrong = 0;
        for (int i = 0; i < end; ++i) {
            const bool inside = i >= c.start && i < c.end;
            const int expected = inside ? 2 * (3 * i + 1) : -1;
            if (output[std::size_t(i)] != expected || visits[std::size_t(i)].load() != (inside ? 1 : 0))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace

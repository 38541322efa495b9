// The reuse of OpenCV's large matrix blocks for the length of a heavy call: which
// allocator is the default while guards live and after, which blocks are kept,
// and that kept blocks go to new blocks before fresh ones, or are freed before a
// fresh one is made, without two blocks sharing a byte.

#include "libs/ostimar/MatBlockReuse.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <memory>
#include <vector>

using ostimar::MatBlockReuse;

namespace {

constexpr std::size_t kMegabyte = std::size_t(1) << 20;

// A float matrix of exactly `megabytes` (1 KB rows).
cv::Mat Block(int megabytes)
{
    return cv::Mat(megabytes * 1024, 256, CV_32F);
}

bool Holds(const cv::Mat& m, float value)
{
    return cv::countNonZero(m != value) == 0;
}

// OpenCV's own allocator under another address, counting the matrices it makes:
// a default that a guard must put back.
class CountingAllocator final : public cv::MatAllocator
{
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, std::size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usage) const override
    {
        ++made;
        return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags, usage);
    }
    bool allocate(cv::UMatData* u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override
    {
        return cv::Mat::getStdAllocator()->allocate(u, flags, usage);
    }
    void deallocate(cv::UMatData* u) const override { cv::Mat::getStdAllocator()->deallocate(u); }

    mutable int made = 0;
};

// Installs `allocator` as the default for the length of a test.
class DefaultAllocator
{
public:
    explicit DefaultAllocator(cv::MatAllocator* allocator) : m_original(cv::Mat::getDefaultAllocator())
    {
        cv::Mat::setDefaultAllocator(allocator);
    }
    ~DefaultAllocator() { cv::Mat::setDefaultAllocator(m_original); }

private:
    cv::MatAllocator* m_original;
};

// Guards that nest or overlap (as merges on two threads do, ending in either
// order): the first installs the reusing allocator, the last puts back the
// default that was there before.
TEST(OstimarMatBlockReuse, TheLastGuardToEndPutsThePreviousDefaultBack)
{
    CountingAllocator counting;
    const DefaultAllocator installed(&counting);
    for (const bool firstEndsFirst : {true, false}) {
        SCOPED_TRACE(firstEndsFirst ? "overlapping" : "nested");
        auto first = std::make_unique<MatBlockReuse>();
        cv::MatAllocator* const reusing = cv::Mat::getDefaultAllocator();
        EXPECT_NE(reusing, &counting);
        auto second = std::make_unique<MatBlockReuse>();
        EXPECT_EQ(cv::Mat::getDefaultAllocator(), reusing);
        (firstEndsFirst ? first : second).reset();
        EXPECT_EQ(cv::Mat::getDefaultAllocator(), reusing);
        (firstEndsFirst ? second : first).reset();
        EXPECT_EQ(cv::Mat::getDefaultAllocator(), &counting);
    }
    const int before = counting.made;
    cv::Mat after(8, 8, CV_8U);
    EXPECT_EQ(counting.made, before + 1);
}

// Large blocks freed under a guard are kept and handed out again; small ones are
// not kept. When the last guard ends every kept block is freed, and a matrix made
// under the guard stays usable after it and is freed, not kept, when it goes.
TEST(OstimarMatBlockReuse, FreedLargeBlocksAreKeptUntilTheLastGuardEnds)
{
    cv::Mat outliving;
    {
        const MatBlockReuse reuse;
        cv::Mat first = Block(8);
        const uchar* const data = first.data;
        first.release();
        EXPECT_EQ(MatBlockReuse::KeptBytes(), 8 * kMegabyte);
        cv::Mat again = Block(8);
        EXPECT_EQ(again.data, data);
        EXPECT_EQ(MatBlockReuse::KeptBytes(), 0u);
        again.release();
        cv::Mat small(64, 64, CV_32F);
        small.release();
        EXPECT_EQ(MatBlockReuse::KeptBytes(), 8 * kMegabyte);
        outliving = Block(6);
        outliving.setTo(7.0f);
    }
    EXPECT_EQ(MatBlockReuse::KeptBytes(), 0u);
    EXPECT_TRUE(Holds(outliving, 7.0f));
    outliving.release();
    EXPECT_EQ(MatBlockReuse::KeptBytes(), 0u);
}

// A new block is a kept block or the front of a larger one; when none is large
// enough, the largest kept blocks of as many bytes are freed before it is made
// fresh, so that kept memory does not lie idle while fresh memory is used. The
// blocks so made share no byte.
TEST(OstimarMatBlockReuse, KeptPagesMakeNewBlocksBeforeFreshOnes)
{
    const MatBlockReuse reuse;
    std::vector<cv::Mat> blocks = {Block(8), Block(8), Block(8)};
    for (std::size_t i = 0; i < blocks.size(); ++i)
        blocks[i].setTo(float(i));
    blocks.clear();
    ASSERT_EQ(MatBlockReuse::KeptBytes(), 24 * kMegabyte);

    struct Case { int megabytes; std::size_t keptAfter; };
    const Case cases[] = {
        {12, 8}, // none large enough: two kept blocks freed, one kept
        {8, 0},  // the last kept one, exactly
        {14, 0}, // all fresh
    };
    float value = 10.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.megabytes << " MB");
        blocks.push_back(Block(c.megabytes));
        blocks.back().setTo(value++);
        EXPECT_EQ(MatBlockReuse::KeptBytes(), c.keptAfter * kMegabyte);
    }
    // Kept blocks of 12 and 8 MB freed for a fresh one of 30, then a kept one
    // of 14 MB split for a request of 4.
    blocks[0].release();
    blocks[1].release();
    cv::Mat fresh = Block(30);
    EXPECT_EQ(MatBlockReuse::KeptBytes(), 0u);
    fresh.setTo(-1.0f);
    EXPECT_TRUE(Holds(blocks[2], 12.0f));
    blocks[2].release();
    cv::Mat split = Block(4);
    EXPECT_EQ(MatBlockReuse::KeptBytes(), 10 * kMegabyte);
    split.setTo(-2.0f);
    EXPECT_TRUE(Holds(fresh, -1.0f));
}

} // namespace

#include "imaging/DibGeometry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(DibDuplicate, CopiesTheWholeBlockOrTheGivenPrefix)
{
    DibHandle image(DibCreate(3, 2, 24));
    const std::size_t block = DibBlockSize(image.get());
    DibRow(image.get(), 0)[0] = 0x5A;

    DibHandle whole(DibDuplicate(image.get()));
    ASSERT_TRUE(whole);
    EXPECT_EQ(DibBlockSize(whole.get()), block);
    EXPECT_EQ(std::memcmp(whole.get(), image.get(), block), 0);

    DibHandle header(DibDuplicate(image.get(), sizeof(BITMAPINFOHEADER)));
    ASSERT_TRUE(header);
    EXPECT_EQ(DibBlockSize(header.get()), sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(header->biWidth, 3);
}

TEST(DibDuplicate, KeepsBytesBehindThePixelRows)
{
    // A block larger than its pixels: the tail travels with a whole-block copy.
    DibHandle image(DibAllocate(sizeof(BITMAPINFOHEADER) + 8 + 5));
    *image = BITMAPINFOHEADER{40, 2, 1, 1, 24, BI_RGB, 8, 0, 0, 0, 0};
    auto* bytes = reinterpret_cast<std::uint8_t*>(image.get());
    bytes[DibBlockSize(image.get()) - 1] = 0xEE;
    DibHandle copy(DibDuplicate(image.get(), 0));
    ASSERT_TRUE(copy);
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(copy.get())[DibBlockSize(copy.get()) - 1], 0xEE);
}

TEST(DibDuplicate, RefusesNothingToCopyAndCountsBeyondTheBlock)
{
    DibHandle image(DibCreate(3, 2, 8));
    EXPECT_EQ(DibDuplicate(nullptr), nullptr);
    EXPECT_EQ(DibDuplicate(image.get(), DibBlockSize(image.get()) + 1), nullptr);
}

} // namespace

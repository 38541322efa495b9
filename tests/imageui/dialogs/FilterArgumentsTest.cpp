// The arguments the filter dialogs hand the library, from their slider positions.

#include "imageui/dialogs/FilterArguments.h"

#include <gtest/gtest.h>

// Pins the integer rules that turn slider positions into filter arguments, each input beside its
// expected result. An even window grows to the next odd number, so 6 gives 7, and anything below 1
// gives 1.
TEST(FilterArgumentsTest, WindowsAreOddAndAtLeastOne)
{
    const int cases[][2] = {{-3, 1}, {0, 1}, {1, 1}, {6, 7}, {7, 7}, {8, 9}, {20, 21}, {84, 85}};
    for (const auto& c : cases)
        EXPECT_EQ(FilterOddWindow(c[0]), c[1]) << c[0];
}

TEST(FilterArgumentsTest, Bm3dBlockIsTheNextPowerOfTwoAndTheSearchExceedsIt)
{
    const int blocks[][2] = {{0, 2}, {1, 2}, {2, 4}, {3, 4}, {4, 8}, {7, 8}, {8, 16}, {16, 32}};
    for (const auto& c : blocks)
        EXPECT_EQ(Bm3dBlockSize(c[0]), c[1]) << c[0];
    EXPECT_EQ(Bm3dSearchWindow(16, 32), 33);
    // A search window already above the block passes unchanged, even or odd; one at or below it
    // becomes the block plus one.
    EXPECT_EQ(Bm3dSearchWindow(16, 8), 16);
    EXPECT_EQ(Bm3dSearchWindow(8, 8), 9);
    EXPECT_EQ(Bm3dSearchWindow(6, 8), 9);
}

// Each position and its strength add up to 101, so the ends 1 and 100 swap.
TEST(FilterArgumentsTest, LocalColourCorrectionRunsTheSliderBackwards)
{
    EXPECT_EQ(LlcLibraryStrength(100), 1);
    EXPECT_EQ(LlcLibraryStrength(1), 100);
    EXPECT_EQ(LlcLibraryStrength(30), 71);
}

// The wait dialog counts seconds and ends once its time has passed.

#include "dialogs/WaitDlg.h"
#include "libs/parlo/parlo.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>

namespace {

struct WaitDlgTest : testing::Test
{
    WaitDlgTest() { parlo_init(SourceDir() + "/res/parlo", "en"); }
};

TEST_F(WaitDlgTest, CountsEachSecondAndEndsAfterTheDuration)
{
    // Also across the wrap of the tick count.
    for (std::uint32_t start : {5000u, 0xFFFFFC18u}) {
        std::uint32_t now = start;
        CWaitDlg dialog(3000, start);
        dialog.SetTickSource([&] { return now; });
        dialog.open();
        EXPECT_EQ(dialog.Counter()->text(), "3");
        EXPECT_TRUE(dialog.Timer().isActive());
        EXPECT_EQ(dialog.Timer().interval(), 1000);

        const std::pair<std::uint32_t, const char*> ticks[] = {{1000, "1/3"}, {2000, "2/3"}, {3000, "3/3"}};
        for (const auto& [elapsed, shown] : ticks) {
            now = start + elapsed;
            dialog.OnTimer();
            EXPECT_EQ(dialog.Counter()->text(), shown) << elapsed;
            EXPECT_TRUE(dialog.isVisible()) << elapsed;
        }
        now = start + 3001;
        dialog.OnTimer();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), IDCANCEL);
        EXPECT_FALSE(dialog.Timer().isActive());
    }
}

TEST_F(WaitDlgTest, RunsModallyWhileEventsGoOn)
{
    std::uint32_t now = 100;
    CWaitDlg dialog(500, 100);
    dialog.SetTickSource([&] { return now; });
    int otherEvents = 0;
    // Other work keeps running while the dialog waits; then the time is up.
    QTimer::singleShot(0, [&] { ++otherEvents; });
    QTimer::singleShot(5, [&] {
        now = 700;
        dialog.OnTimer();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(otherEvents, 1);
}

} // namespace

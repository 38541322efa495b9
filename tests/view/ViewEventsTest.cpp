// The views' process-wide notifier: its listeners are heard in the order they were
// installed, and an installer that runs again keeps one connection.

#include "view/ViewEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ViewEventsTest, ListenersAreHeardInTheOrderTheyWereInstalled)
{
    ViewEvents& events = ViewEvents::Instance();
    std::vector<int> heard;
    events.Listen("test: first", &ViewEvents::statusPaneText, [&heard](int, const QString&) { heard.push_back(1); });
    events.Listen("test: second", &ViewEvents::statusPaneText, [&heard](int, const QString&) { heard.push_back(2); });
    emit events.statusPaneText(179, QStringLiteral("12, 34"));
    events.Forget("test: first");
    events.Forget("test: second");
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));
}

TEST(ViewEventsTest, AListenerInstalledAgainReplacesItselfAndForgetDropsIt)
{
    ViewEvents& events = ViewEvents::Instance();
    int first = 0, second = 0;
    events.Listen("test: zoom", &ViewEvents::zoomShown, [&first](unsigned, unsigned) { ++first; });
    events.Listen("test: zoom", &ViewEvents::zoomShown, [&second](unsigned, unsigned) { ++second; });
    emit events.zoomShown(1, 2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    events.Forget("test: zoom");
    emit events.zoomShown(1, 2);
    EXPECT_EQ(second, 1);
    events.Forget("test: zoom"); // forgetting what is not there is harmless
}

} // namespace

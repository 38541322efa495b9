// Commands of the application object and its slot in the measurement hook table.

#include "app/MainFrame.h"
#include "app/MeasurementChangeHook.h"
#include "app/ProcessState.h"
#include "app/ScopeApp.h"
#include "platform/CommandRouter.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

TEST(ApplicationCommandsTest, ResetLayoutTakesEffectAtTheNextStart)
{
    MessageBoxRecorder boxes;
    ASSERT_TRUE(AppCommands().Execute(ID_WINDOW_RESET_LAYOUT));
    EXPECT_EQ(std::uint32_t(AppProfile().GetInt("Ui", "ResetLayout", 0)), 0x12345678u);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].type, MB_OK | MB_ICONINFORMATION);

    AppProfile().WriteInt("Ui", "UiVersion", 21);
    EXPECT_FALSE(theApp.CheckUiVersion()) << "the reset is due";
    EXPECT_TRUE(theApp.CheckUiVersion()) << "and happens once";
}

// A window that notes the messages it is sent or posted.
template <class Base>
class Listener : public MessageReceiver<Base>
{
public:
    using MessageReceiver<Base>::MessageReceiver;
    LRESULT OnMessage(Message& m) override
    {
        received.push_back({m.id, m.wParam});
        return 0;
    }
    std::vector<std::pair<UINT, WPARAM>> received;
};

class RecordingFrame : public CMainFrame
{
public:
    LRESULT OnMessage(Message& m) override
    {
        received.push_back({m.id, m.wParam});
        return CMainFrame::OnMessage(m);
    }
    std::vector<std::pair<UINT, WPARAM>> received;
};

TEST(ApplicationCommandsTest, MeasurementChangesReachTheWindowsThatShowThem)
{
    RecordingFrame frame;
    auto* pane = new Listener<QWidget>(&frame);
    auto* deep = new Listener<QWidget>(new QWidget(pane));
    g_pMainFrame = &frame;
    const std::pair<UINT, WPARAM> unitChanged{wm::UnitOrScaleChanged, 17};

    MeasurementChangeHook(17, nullptr, nullptr);
    EXPECT_EQ(pane->received, (std::vector{unitChanged}));
    EXPECT_EQ(deep->received, (std::vector{unitChanged})) << "every descendant, at every depth";
    EXPECT_EQ(frame.received, (std::vector{unitChanged})) << "and the frame itself";

    frame.received.clear();
    g_startupSettings.autoMeasurePane = 1;
    MeasurementChangeHook(15, nullptr, nullptr);
    MeasurementChangeHook(12, nullptr, nullptr);
    g_startupSettings.autoMeasurePane = 0;
    MeasurementChangeHook(10, nullptr, nullptr);
    QCoreApplication::sendPostedEvents(&frame);
    EXPECT_EQ(frame.received, (std::vector<std::pair<UINT, WPARAM>>{{wm::ShowPane, 535}}))
        << "the property pane shows once: only for a new measurement, only when wanted";
    g_startupSettings.autoMeasurePane = 1;
    g_pMainFrame = nullptr;
}

} // namespace

#include "platform/CommandRouter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

namespace {

class Target : public CommandTarget
{
public:
    explicit Target(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void Handle(UINT id) { OnCommand(id, [this, id] { m_log.push_back(m_name + ":" + std::to_string(id)); }); }
    void HandleRange(UINT a, UINT b)
    {
        OnCommandRange(a, b, [this](UINT id) { m_log.push_back(m_name + ":" + std::to_string(id)); });
    }
    void Update(UINT id, bool enable, int check)
    {
        OnUpdateCommand(id, [enable, check](CommandUi& ui) {
            ui.Enable(enable);
            if (check >= 0)
                ui.SetCheck(check);
        });
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

struct RouterFixture : testing::Test
{
    std::vector<std::string> log;
    Target view{"view", log}, frame{"frame", log}, mainFrame{"main", log}, app{"app", log};
    bool hasView = true;
    CommandRouter router;
    RouterFixture()
    {
        router.SetChain([this] {
            std::vector<CommandTarget*> chain;
            if (hasView) {
                chain.push_back(&view);
                chain.push_back(&frame);
            }
            chain.push_back(&mainFrame);
            chain.push_back(&app);
            return chain;
        });
    }
};

TEST_F(RouterFixture, TheFirstTargetInTheChainHandlesACommand)
{
    frame.Handle(100);
    app.Handle(100);
    app.HandleRange(40700, 40709);
    EXPECT_TRUE(router.Execute(100));
    hasView = false;
    EXPECT_TRUE(router.Execute(100));
    EXPECT_TRUE(router.Execute(40703));
    EXPECT_FALSE(router.Execute(999));
    EXPECT_EQ(log, (std::vector<std::string>{"frame:100", "app:100", "app:40703"}));
}

TEST_F(RouterFixture, ActionsTriggerRoutingAndUpdateHandlersDecideTheirState)
{
    mainFrame.Handle(200);
    mainFrame.Handle(201);
    view.Update(201, false, -1);
    mainFrame.Update(202, true, 1);

    QAction* a200 = router.Action(200);
    QAction* a201 = router.Action(201);
    QAction* a202 = router.Action(202);
    QAction* a203 = router.Action(203);
    EXPECT_EQ(router.Action(200), a200);
    router.UpdateAll();
    EXPECT_TRUE(a200->isEnabled());   // a handler and no update handler
    EXPECT_FALSE(a201->isEnabled());  // the view's update handler disables it
    EXPECT_TRUE(a202->isEnabled());
    EXPECT_TRUE(a202->isChecked());
    EXPECT_FALSE(a203->isEnabled());  // nobody handles it

    hasView = false; // the view's update handler is out of the chain now
    router.UpdateAll();
    EXPECT_TRUE(a201->isEnabled());

    a200->trigger();
    EXPECT_EQ(log, std::vector<std::string>{"main:200"});
}

TEST_F(RouterFixture, AMenuUpdatesItsActionsWhenItOpens)
{
    mainFrame.Handle(300);
    QMenu menu;
    QAction* action = router.Action(300);
    action->setEnabled(false);
    menu.addAction(action);
    router.WatchMenu(&menu);
    emit menu.aboutToShow();
    EXPECT_TRUE(action->isEnabled());
}

} // namespace

#include "platform/CommandRouter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QString>
#include <QStringList>

namespace {

class Target : public CommandTarget
{
public:
    explicit Target(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    // The handler notes the target's name, the rank's tag, when given, and the id.
    bool Handle(UINT id, CommandRank rank = 0, std::string tag = {})
    {
        return OnCommand(id, [this, id, tag] { m_log.push_back(m_name + tag + ":" + std::to_string(id)); }, rank);
    }
    bool HandleRange(UINT a, UINT b, CommandRank rank = 0, std::string tag = {})
    {
        return OnCommandRange(a, b, [this, tag](UINT id) { m_log.push_back(m_name + tag + ":" + std::to_string(id)); },
                              rank);
    }
    bool Update(UINT id, bool enable, int check, CommandRank rank = 0)
    {
        return OnUpdateCommand(id, [enable, check](CommandUi& ui) {
            ui.Enable(enable);
            if (check >= 0)
                ui.SetCheck(check);
        }, rank);
    }
    bool UpdateRange(UINT a, UINT b, bool enable, CommandRank rank = 0)
    {
        return OnUpdateCommandRange(a, b, [enable](CommandUi& ui) { ui.Enable(enable); }, rank);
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

// The warnings logged while it lives.
class WarningLog
{
public:
    WarningLog() { s_current = this; m_previous = qInstallMessageHandler(&Note); }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList warnings;

private:
    static void Note(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg && s_current)
            s_current->warnings << text;
    }
    static inline WarningLog* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// A second handler for an id on one target and rank, alone or inside a range, is
// refused with a warning that names the id; the first one keeps running.
TEST_F(RouterFixture, ASecondHandlerForAnIdAtOneRankIsRefusedAndTheFirstStays)
{
    struct Case
    {
        const char* what;
        UINT first, last;   // the second registration
        UINT named;         // the id the warning names
    };
    const Case cases[] = {
        {"the same id", 500, 500, 500},
        {"a range over it", 495, 505, 500},
        {"a range that ends on it", 490, 500, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        Target target{"t", log};
        ASSERT_TRUE(target.Handle(500, 2, "first"));
        ASSERT_TRUE(target.Update(500, false, -1, 2));
        WarningLog warnings;
        if (c.first == c.last) {
            EXPECT_FALSE(target.Handle(c.first, 2, "second"));
            EXPECT_FALSE(target.Update(c.first, true, -1, 2));
        } else {
            EXPECT_FALSE(target.HandleRange(c.first, c.last, 2, "second"));
            EXPECT_FALSE(target.UpdateRange(c.first, c.last, true, 2));
        }
        ASSERT_EQ(warnings.warnings.size(), 2);
        for (const QString& w : warnings.warnings)
            EXPECT_TRUE(w.contains(QStringLiteral("second")) && w.contains(QString::number(c.named)) &&
                        w.contains(QStringLiteral("refused")))
                << w.toStdString();

        // Nothing of the refused range was registered, not even its free ids.
        EXPECT_FALSE(target.HandlesCommand(c.first == 500 ? 501 : c.first));
        EXPECT_TRUE(target.RunCommand(500));
        EXPECT_EQ(log, std::vector<std::string>{"tfirst:500"});
        CommandUi ui(500);
        EXPECT_TRUE(target.RunUpdate(ui));
        EXPECT_FALSE(ui.IsEnabled()) << "the first update handler decides";
    }
}

// Of two handlers for an id on one target, the one of the lower rank runs,
// whichever was registered first; a range of a lower rank covers one id of a
// higher rank only for its own ids; update handlers follow the same ranks.
TEST_F(RouterFixture, TheLowerRankRunsWhateverTheOrderOfRegistering)
{
    enum Rank : CommandRank { Own, Library };
    view.Handle(600, Library, "-library");
    view.Handle(600, Own, "-own");
    view.HandleRange(601, 602, Library, "-library");
    view.Handle(602, Own, "-own");
    view.Update(600, false, -1, Library);
    view.Update(600, true, 1, Own);

    EXPECT_TRUE(router.Execute(600));
    EXPECT_TRUE(router.Execute(601));
    EXPECT_TRUE(router.Execute(602));
    EXPECT_EQ(log, (std::vector<std::string>{"view-own:600", "view-library:601", "view-own:602"}));

    QAction* action = router.Action(600);
    router.Update(action);
    EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(action->isChecked());
}

} // namespace

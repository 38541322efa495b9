// Menus and toolbars made from tables: what shows depends on which commands are
// handled.

#include "platform/CommandRouter.h"
#include "platform/OwnedMenus.h"
#include "ui/MenuResource.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

// Reads the visible flag of the actions, so the menu need not be open on screen. Separators are
// left out, and a check through this function says nothing about them.
QStringList ShownTitles(const QWidget* menu)
{
    QStringList titles;
    for (const QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator())
            titles << action->text();
    return titles;
}

// Ids of this test only, so that commands other tests declare do not show here.
std::vector<MenuTableRow> Rows(const QString& table)
{
    std::vector<MenuTableRow> rows;
    // A table that does not parse is reported here, yet the test goes on with the rows it got: a
    // fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(ParseMenuTable(table, rows));
    return rows;
}

// Ids 40001, 40010 and 40011 are declared as handled, 40002 to 40004 are not, and the menus must
// show just the former. The declarations come before the menu bar is built.
TEST(MenuResourceTest, OnlyHandledCommandsShowAndEmptyDropDownsHide)
{
    DeclareCommandHandlers(40001, 40001);
    DeclareCommandHandlers(40010, 40011);
    QMainWindow window;
    // The rows without an id fix the order of the first drop-downs, File and Edit; View follows
    // when its first item names it. The last row has an empty path and a shortcut, so it makes an
    // accelerator without a menu item.
    BuildMenuBar(window.menuBar(),
                 Rows("  | &File\n  | &Edit\n"
                      "40001 ID_OPEN | &File > &Open\n- | &File\n40002 ID_LATER | &File > &Later\n"
                      "40003 ID_NOTHING_YET | &Edit > &Nothing Yet\n"
                      "40010 ID_AUTO | &View > &Grids > &Auto\n40004 ID_OTHER | &View > &Other\n"
                      "40011 ID_KEY | | Ctrl+Shift+F12\n"),
                 &window);
    QMenuBar* bar = window.menuBar();
    EXPECT_EQ(ShownTitles(bar), (QStringList{"&File", "&View"})) << "Edit has no handled item";
    // Drop-downs are looked up by a name that follows their path without the ampersands: &View >
    // &Grids becomes menu_view_grids.
    QMenu* file = FindDropDown(bar, "menu_file");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ShownTitles(file), QStringList{"&Open"});
    QMenu* grids = FindDropDown(bar, "menu_view_grids");
    ASSERT_NE(grids, nullptr);
    // View has no handled item directly in it. It shows because the nested Grids does, while Other
    // stays hidden.
    EXPECT_EQ(ShownTitles(FindDropDown(bar, "menu_view")), QStringList{"&Grids"});
    EXPECT_EQ(CommandRouter::CommandId(grids->actions().value(0)), 40010u) << "items carry their command id";

    QAction* accelerator = AppCommands().Action(40011);
    // Qt fires an action's shortcut only if the action belongs to a widget. No menu carries this
    // one, so it has to be added to the window itself.
    EXPECT_TRUE(window.actions().contains(accelerator)) << "a bare accelerator works anywhere in the window";
    EXPECT_EQ(accelerator->shortcut(), QKeySequence("Ctrl+Shift+F12"));

    // A command declared later shows once the menus are looked at again.
    DeclareCommandHandlers(40003, 40003);
    // Works out visibility afresh for the existing bar. Edit returns to its place between File and
    // View, since it was hidden, not removed.
    ShowHandledCommands(bar);
    EXPECT_EQ(ShownTitles(bar), (QStringList{"&File", "&Edit", "&View"}));
}

TEST(MenuResourceTest, ToolbarSeparatorsShowOnlyBetweenShownButtons)
{
    struct Case
    {
        std::vector<UINT> buttons; // 0: separator
        // Where several separators stand between two shown buttons, the one right before the later
        // button shows. In 40101, 0, 40103, 0, 40102 the hidden 40103 takes the first separator
        // with it and the second remains.
        std::vector<bool> shown;   // per entry
        const char* what;
    } cases[] = {
        {{40101, 0, 40102}, {true, true, true}, "between two buttons"},
        {{0, 40101, 0}, {false, true, false}, "not at the ends"},
        {{40101, 0, 0, 40102}, {true, false, true, true}, "once between two groups"},
        {{40101, 0, 40103, 0, 40102}, {true, false, false, true, true}, "not around a hidden button"},
        {{40103, 0, 40104}, {false, false, false}, "not with no button shown"},
    };
    // Only 40101 and 40102 are declared, so 40103 and 40104 serve as the hidden buttons of the
    // cases.
    DeclareCommandHandlers(40101, 40102);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QToolBar bar;
        for (UINT id : c.buttons) {
            // A separator is an action of the toolbar too, so the toolbar's actions line up one to
            // one with the entries of the case.
            if (id)
                bar.addAction(AppCommands().Action(id));
            else
                bar.addSeparator();
        }
        ShowHandledCommands(&bar);
        std::vector<bool> shown;
        for (const QAction* action : bar.actions())
            shown.push_back(action->isVisible());
        EXPECT_EQ(shown, c.shown);
    }
}

} // namespace

namespace {

// A popup whose items a widget answers itself: the router, which handles none of
// them, neither greys them as the popup opens nor runs them; the owner gets the
// item chosen, also from a submenu. A popup not left to its owner is greyed.
TEST(MenuResourceTest, APopupLeftToItsOwnerKeepsItsItemsAndAnswersThemItself)
{
    const std::vector<MenuTableRow> rows =
        Rows("  | Add\n40101 ID_FIRST | Add > &First\n40102 ID_SECOND | Add > &More > &Second\n");
    std::vector<UINT> executed;
    // Listens to the router through both rounds. The lambda refers to the local vector, so the
    // connection is cut at the end of the test, before the vector goes.
    const auto connection = QObject::connect(&AppCommands(), &CommandRouter::commandExecuted,
                                             [&](UINT id) { executed.push_back(id); });
    for (const bool leftToOwner : {true, false}) {
        SCOPED_TRACE(leftToOwner ? "left to its owner" : "the router's");
        std::unique_ptr<QMenu> menu = BuildPopupMenu(rows);
        ASSERT_TRUE(menu);
        std::vector<UINT> chosen;
        // In the second round no owner is set, so the list of chosen ids has to stay empty.
        if (leftToOwner)
            LeaveMenuToOwner(menu.get(), [&](UINT id) { chosen.push_back(id); });
        QMenu* more = menu->actions().value(1)->menu();
        ASSERT_TRUE(more);
        // The signals are sent by hand to run what happens as a popup opens, without putting one
        // on screen. The submenu has its own signal and needs its own call.
        emit menu->aboutToShow();
        emit more->aboutToShow();
        QAction* first = menu->actions().value(0);
        QAction* second = more->actions().value(0);
        EXPECT_EQ(first->isEnabled(), leftToOwner);
        EXPECT_EQ(second->isEnabled(), leftToOwner);
        EXPECT_EQ(ActionReachesHandler(second, {}), leftToOwner);
        first->trigger();
        second->trigger();
        EXPECT_EQ(chosen, leftToOwner ? (std::vector<UINT>{40101, 40102}) : std::vector<UINT>{});
    }
    EXPECT_TRUE(executed.empty()) << "the router ran none of them";
    QObject::disconnect(connection);
}

} // namespace

/*
 * Checks where a toolbar takes its tooltips from and how its layout is saved and loaded. Toolbar
 * layouts are registered under a number first and then loaded by it, and tooltips go into a table
 * that every toolbar here consults, so the order of the calls matters.
 */
#include "platform/CommandRouter.h"
#include "res/CommandIds.h"
#include "ui/ToolBarEx.h"

#include <gtest/gtest.h>

#include <QAction>

namespace {

TEST(ToolBarEx, TheFirstTooltipForACommandWins)
{
    AddToolbarTooltip(32001, "First");
    AddToolbarTooltip(32001, "Second");
    EXPECT_EQ(ToolbarTooltip(32001), "First");
}

TEST(ToolBarEx, TooltipsFromTheTableTheCaptionOrTheDefault)
{
    // The 0 stands for a separator, so three actions result.
    RegisterToolbarResource(700, {{ID_FILE_OPEN, 0, ID_FILE_SAVE}});
    CMFCToolBarEx unlocked;
    ASSERT_TRUE(unlocked.LoadWithTooltips(700, false, nullptr));
    ASSERT_EQ(unlocked.actions().size(), 3);
    QAction* open = unlocked.actions()[0];
    open->setText("&Open...\tCtrl+O");
    open->setProperty("commandTip", "Open an image");
    // The ampersand, the dots and the shortcut after the tab are dropped from the caption.
    EXPECT_EQ(unlocked.TooltipFor(open), "Open");

    CMFCToolBarEx locked;
    ASSERT_TRUE(locked.LoadWithTooltips(700, true, nullptr));
    EXPECT_TRUE(locked.IsPermanent());
    // A permanent toolbar passes over the caption and gives the commandTip text.
    EXPECT_EQ(locked.TooltipFor(locked.actions()[0]), "Open an image"); // the default

    // A table entry wins over caption and default, so it is added only after both have been
    // checked.
    AddToolbarTooltip(ID_FILE_OPEN, "Open an image file");
    EXPECT_EQ(unlocked.TooltipFor(open), "Open an image file");
    EXPECT_EQ(locked.TooltipFor(open), "Open an image file");

    QAction* save = unlocked.actions()[2];
    save->setText(QString());
    QString text;
    EXPECT_FALSE(unlocked.OnUserToolTip(save, text)); // no caption: the default

    EXPECT_FALSE(unlocked.LoadWithTooltips(701, false, nullptr));

    // A combo box on the toolbar asks the toolbar for its command's tooltip.
    auto* zoom = new CMFCToolBarComboBoxButtonTooltip(ID_FILE_OPEN, &unlocked);
    unlocked.addWidget(zoom);
    EXPECT_EQ(zoom->CustomToolTipText(), "Open an image file");
    // Without a toolbar there is nobody to ask, so the text is empty.
    CMFCToolBarComboBoxButtonTooltip loose(ID_FILE_OPEN);
    EXPECT_TRUE(loose.CustomToolTipText().isEmpty());
}

TEST(ToolBarEx, PermanentToolbarsKeepTheirResourceLayout)
{
    RegisterToolbarResource(702, {{100, 101, 102}});
    CMFCToolBarEx bar;
    bar.LoadWithTooltips(702, false, nullptr);
    const QByteArray saved = bar.SaveState();
    EXPECT_EQ(saved, "100,101,102");
    // The saved form lists command ids in order. Here 101 is left out, 0 makes a separator and 102
    // comes first.
    EXPECT_TRUE(bar.LoadState("102,0,100"));
    EXPECT_EQ(bar.actions().size(), 3);
    EXPECT_EQ(CommandRouter::CommandId(bar.actions()[0]), 102u);

    CMFCToolBarEx permanent;
    permanent.LoadWithTooltips(702, true, nullptr);
    // A permanent toolbar saves nothing and refuses a saved layout, so 100 stays first.
    EXPECT_TRUE(permanent.SaveState().isEmpty());
    EXPECT_FALSE(permanent.LoadState("102,0,100"));
    EXPECT_EQ(CommandRouter::CommandId(permanent.actions()[0]), 100u);
    EXPECT_FALSE(permanent.AllowShowOnList());
}

} // namespace

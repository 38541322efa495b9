/*
 * Drives the tasks pane with real mouse clicks and reads back its groups, tasks and collapse
 * states, then checks the menu of a dockable pane. RecordingPane notes which commands and caption
 * clicks the pane reports. MenuContent stands in a pane as its content and takes part in the menu
 * through CPaneMenuHook. Groups and tasks are addressed by index, so the order of the Add calls
 * decides the numbers expected later.
 */
#include "ui/DockablePaneEx.h"
#include "ui/MFCTasksPaneEx.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// The overrides only record and do not call the base class. Groups still collapse on a click, so
// the toggling does not depend on OnCaptionClicked.
struct RecordingPane : CMFCTasksPaneEx
{
    std::vector<UINT> commands;
    std::vector<int> captions;
    void OnTaskCommand(UINT id) override { commands.push_back(id); }
    void OnCaptionClicked(int group) override { captions.push_back(group); }
};

TEST(TasksPane, ACaptionClickTogglesItsGroupAndAMissingGroupCountsAsCollapsed)
{
    RecordingPane pane;
    pane.resize(200, 400);
    pane.show();
    const int first = pane.AddGroup("Capture & Resolution");
    EXPECT_EQ(pane.GetGroupCaption(first), "Capture & Resolution");
    EXPECT_EQ(pane.GroupCaption(first)->text(), "Capture && Resolution") << "no mnemonic";
    const int second = pane.AddGroup("Second");
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(pane.IsGroupCollapsed(first));

    QTest::mouseClick(pane.GroupCaption(second), Qt::LeftButton);
    EXPECT_TRUE(pane.IsGroupCollapsed(second));
    EXPECT_FALSE(pane.IsGroupCollapsed(first));
    QTest::mouseClick(pane.GroupCaption(second), Qt::LeftButton);
    EXPECT_FALSE(pane.IsGroupCollapsed(second));
    // Both clicks are reported with the second group's index, the one that collapses it and the
    // one that expands it.
    EXPECT_EQ(pane.captions, (std::vector<int>{1, 1}));

    pane.CollapseAllGroups(true);
    EXPECT_TRUE(pane.IsGroupCollapsed(first) && pane.IsGroupCollapsed(second));
    // The groups have the indexes 0 and 1, so 2 is the first index past the end.
    for (int missing : {-1, 2, 99})
        EXPECT_TRUE(pane.IsGroupCollapsed(missing)) << missing;
}

TEST(TasksPane, RemovingAGroupOrItsTasksHidesItsWindowWithoutDeletingIt)
{
    RecordingPane pane;
    pane.show();
    // The QPointer becomes null if the label is deleted, so the later ASSERT_TRUE(window) checks
    // show that it is still alive.
    QPointer<QWidget> window = new QLabel("dialog", &pane);
    pane.AddGroup("List");
    const int group = pane.AddGroup("Dialog");
    // 57 is the height given to the window and 13 the user data kept with the group.
    pane.AddWindow(group, window, 57, 13);
    EXPECT_EQ(window->height(), 57);
    EXPECT_EQ(pane.GetGroupWindow(group), window);
    EXPECT_EQ(pane.GetGroupUserData(group), 13u);

    pane.RemoveGroup(group);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(pane.GetGroupCount(), 1);

    // The same window goes into a new group, then out again with the tasks.
    const int again = pane.AddGroup("Again");
    pane.AddWindow(again, window, 57, 14);
    // Adding the window shows it again after RemoveGroup hid it.
    EXPECT_TRUE(window->isVisible());
    pane.RemoveAllTasks(again);
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(pane.GetTaskCount(again), 0);
    EXPECT_EQ(pane.GetGroupWindow(again), nullptr);
}

TEST(TasksPane, OnlyTextTasksWithACommandSendOneWhenClicked)
{
    RecordingPane pane;
    pane.resize(200, 300);
    pane.show();
    const int group = pane.AddGroup("Cameras");
    // The separator counts as a task and takes index 0.
    pane.AddSeparator(group);
    const int task = pane.AddTask(group, "Camera A", QIcon(), 4712);
    const int plain = pane.AddTask(group, "No device");
    EXPECT_TRUE(pane.IsSeparator(group, 0));
    EXPECT_EQ(pane.GetTaskCommand(group, task), 4712u);
    EXPECT_EQ(pane.GetTaskCommand(group, plain), 0u);
    EXPECT_EQ(pane.GetTaskText(group, plain), "No device");
    // Out-of-range tasks answer empty.
    EXPECT_EQ(pane.GetTaskText(group, 9), QString());
    EXPECT_EQ(pane.GetTaskText(7, 0), QString());

    const QList<QLabel*> labels = pane.findChildren<QLabel*>();
    // The parent of each label in the pane gets a click, yet only the task with command 4712 may
    // report one.
    for (QLabel* label : labels)
        QTest::mouseClick(label->parentWidget(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(pane.commands, (std::vector<UINT>{4712}));
}

// The pane is handed this object only through setWidget, so it finds the hook on its content
// widget. OnBeforeShowPaneMenu may add items, and its result decides whether there is a menu at
// all.
struct MenuContent : QWidget, CPaneMenuHook
{
    std::vector<UINT> chosen;
    bool show = true;
    bool OnBeforeShowPaneMenu(QMenu* menu) override
    {
        menu->addSeparator();
        // The command id travels as the action's data and comes back through OnPaneMenuCommand.
        menu->addAction("Own")->setData(4711u);
        return show;
    }
    bool OnPaneMenuCommand(UINT id) override
    {
        chosen.push_back(id);
        return true;
    }
};

TEST(TasksPane, APaneMenuHookAddsItsItemsAndHearsTheirChoice)
{
    CDockablePaneEx plain("Plain");
    plain.setWidget(new QWidget);
    std::unique_ptr<QMenu> plainMenu(plain.BuildPaneMenu(nullptr));
    EXPECT_EQ(plainMenu->actions().size(), 4);

    CDockablePaneEx pane("Camera");
    auto* content = new MenuContent;
    pane.setWidget(content);
    std::unique_ptr<QMenu> menu(pane.BuildPaneMenu(nullptr));
    // The four standard actions plus the separator and "Own" from the hook.
    ASSERT_EQ(menu->actions().size(), 6);
    menu->actions().last()->trigger();
    EXPECT_EQ(content->chosen, (std::vector<UINT>{4711}));

    content->show = false;
    // A refusal by the hook gives null, even though it had already added its items.
    EXPECT_EQ(pane.BuildPaneMenu(nullptr), nullptr);
}

} // namespace

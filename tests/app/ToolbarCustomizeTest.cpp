// Customising the main toolbar of the real main frame: the state kept for one run,
// the reset prompt, Add or Remove Buttons, the customise dialog and its shortcuts.

#include "core/BrandInfo.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TestEnvironment.h"
#include "ui/KeyboardShortcuts.h"
#include "ui/ToolBarMenuButton.h"
#include "ui/ToolBarNoClose.h"
#include "ui/ToolBarsCustomizeDialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// The profile section where the main toolbar keeps its state. It is emptied before and after each
// test, so one test's toolbar cannot appear in the next.
const QString kStateSection = QStringLiteral("Workspace\\MFCToolBar-1");

TEST(DroppedButtonText, DropsEllipsesAndTheAccessKeyHintOfATranslatedMenu)
{
    const struct
    {
        const char* text;
        bool userDefined;
        const char* expected;
    } rows[] = {
        {"&Open...(O)", false, "&Open"},
        {"(A)bc", false, "(A)bc"},
        {"Save (S)...", false, "Save "},
        {"A(b)c (D)", false, "A(b)c "},
        {"Tool...(O)", true, "Tool...(O)"},
        {"Plain", false, "Plain"},
    };
    // The ellipsis goes wherever the hint stands, so "&Open...(O)" and "Save (S)..." both lose the
    // two parts. A bracket counts as a hint just at the end: "(A)bc" stays, and "A(b)c (D)" loses
    // the last one. The space before the hint is kept, as in "Save ". Text the user typed comes
    // back unchanged.
    for (const auto& row : rows)
        EXPECT_EQ(DroppedButtonText(QString::fromUtf8(row.text), row.userDefined), QString::fromUtf8(row.expected))
            << row.text;
}

class ToolbarCustomizeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // Both sections must be empty before the frame is built, since the frame takes its toolbar
        // and shortcuts from them.
        AppProfile().DeleteSection(kStateSection);
        AppProfile().DeleteSection(KeyboardShortcuts::Section());
        // The handler answers message boxes without showing them, so a prompt cannot block the
        // test. It reads the answer field at the time of the call, which lets a test change it
        // between two commands. It captures this, so TearDown has to put the previous handler
        // back.
        previous = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return answer;
        });
        Open();
    }
    void TearDown() override
    {
        // The commands outlive the window here: they go back to the table's keys.
        if (frame)
            frame->Shortcuts().ResetAll();
        Close();
        SetMessageBoxHandler(previous);
        // Deleted after the window has closed, so that nothing it wrote until then stays behind.
        AppProfile().DeleteSection(kStateSection);
        AppProfile().DeleteSection(KeyboardShortcuts::Section());
        // Goes back to the source folder's texts, because a test may have loaded another language
        // from a temporary folder that is gone by now.
        parlo_init(SourceDir() + "/res/parlo", "en");
    }
    void Open()
    {
        frame = std::make_unique<CMainFrame>(theApp.Sdks(), theApp.ProgramEdition(), theApp.Settings());
        theApp.SetMainWindow(frame.get());
        ASSERT_TRUE(frame->LoadFrame(128));
        frame->resize(1400, 800);
        frame->show();
        ProcessEvents();
        bar = frame->CustomizableToolBar();
        // The bar belongs to the frame, so the pointer is fetched again at each Open and must not
        // be used after Close. A failed ASSERT here leaves Open but not the test that called it.
        ASSERT_TRUE(bar);
    }
    void Close()
    {
        frame.reset();
        velcor_fini();
        // theApp holds a plain pointer to the frame destroyed above, so it is cleared before
        // events are processed.
        theApp.SetMainWindow(nullptr);
        ProcessEvents();
    }
    QAction* FirstButton() const
    {
        // Separators and widgets without a command have no id to follow through a move, so they
        // are passed over. Null means the bar has no command button.
        for (QAction* action : bar->actions())
            if (!action->isSeparator() && CommandRouter::CommandId(action) != 0)
                return action;
        return nullptr;
    }

    std::unique_ptr<CMainFrame> frame;
    CMFCToolBarNoClose* bar = nullptr;
    MessageBoxHandler previous;
    std::vector<QString> boxes;
    int answer = IDOK;
};

TEST_F(ToolbarCustomizeTest, OnlyAChangedToolbarLeavesItsStateForTheRun)
{
    ASSERT_FALSE(bar->DefaultButtons().empty());
    // Leftover state is planted first. Saving an unchanged bar must then remove the section, not
    // merely refrain from writing it.
    AppProfile().WriteString(kStateSection, QStringLiteral("Buttons"), QStringLiteral("1,2"));
    frame->SaveToolBarState();
    EXPECT_FALSE(AppProfile().SectionExists(kStateSection));

    SetToolbarCustomizeMode(true);
    QAction* first = FirstButton();
    const UINT id = CommandRouter::CommandId(first);
    bar->MoveButton(first, 3);
    SetToolbarCustomizeMode(false);
    frame->SaveToolBarState();
    const QString saved = AppProfile().GetString(kStateSection, QStringLiteral("Buttons"));
    ASSERT_FALSE(saved.isEmpty());
    // The entry is a comma-separated list of command ids in bar order. The moved id must no longer
    // come first but still be in the list, which tells a move from a removal.
    EXPECT_NE(saved.split(u',').first(), QString::number(id));
    EXPECT_TRUE(saved.split(u',').contains(QString::number(id)));

    // The next start shows the table's toolbar: start-up drops the section.
    AppProfile().DeleteSection(kStateSection);
    Close();
    Open();
    // The new frame is compared with its own table, and the button moved before is first again.
    EXPECT_EQ(bar->ButtonIds(), bar->DefaultButtons());
    EXPECT_EQ(CommandRouter::CommandId(FirstButton()), id);
}

TEST_F(ToolbarCustomizeTest, ResetAsksFirstAndBringsTheBoxesBack)
{
    const std::vector<UINT> defaults = bar->ButtonIds();
    bar->MoveButton(FirstButton(), 4);
    ASSERT_NE(bar->ButtonIds(), defaults);

    answer = IDCANCEL;
    AppCommands().Execute(ID_TOOLBAR_RESET);
    ASSERT_EQ(boxes, std::vector<QString>{parlo_string(QStringLiteral("ids_resetask"))});
    // The prompt came up, but Cancel leaves the moved button where it was.
    EXPECT_NE(bar->ButtonIds(), defaults);

    answer = IDOK;
    AppCommands().Execute(ID_TOOLBAR_RESET);
    ProcessEvents();
    EXPECT_EQ(bar->ButtonIds(), defaults);
    // The ids alone would not show whether the controls placed on the bar came back, so the zoom
    // box and the customise button are checked as well.
    EXPECT_TRUE(frame->ToolbarBoxes().Box(ID_TOOLBAR_ZOOM));
    EXPECT_TRUE(bar->CustomizeButton());
}

TEST_F(ToolbarCustomizeTest, AddOrRemoveButtonsListsTheButtonsAndHidesAnUntickedOne)
{
    QMenu menu;
    frame->FillCustomizeMenu(menu);
    ASSERT_EQ(menu.actions().size(), 2);
    QMenu* list = menu.actions().front()->menu();
    ASSERT_TRUE(list);
    EXPECT_EQ(menu.actions().front()->text(), QStringLiteral("&Add or Remove Buttons"));
    EXPECT_EQ(menu.actions().back()->text(), parlo_string(QStringLiteral("ids_toolbarcustomize")));

    const QList<QAction*> buttons = bar->ListedButtons();
    const QList<QAction*> items = list->actions();
    ASSERT_EQ(items.size(), buttons.size() + 2); // a separator and Reset Toolbar
    for (int i = 0; i < buttons.size(); ++i) {
        EXPECT_TRUE(items[i]->isChecked()) << i;
        EXPECT_FALSE(items[i]->text().isEmpty()) << i;
    }
    EXPECT_TRUE(items[buttons.size()]->isSeparator());
    EXPECT_EQ(items.back()->text(), parlo_string(QStringLiteral("ids_toolbarreset")));

    const UINT hidden = CommandRouter::CommandId(buttons[1]);
    // Unticking takes effect through the check state itself, without a click. The button's action
    // stays alive and is merely hidden, and ButtonIds leaves hidden buttons out.
    items[1]->setChecked(false);
    EXPECT_FALSE(CMFCToolBarNoClose::IsButtonShown(buttons[1]));
    const std::vector<UINT> ids = bar->ButtonIds();
    EXPECT_EQ(std::find(ids.begin(), ids.end(), hidden), ids.end());

    // The last item resets, after the prompt.
    items.back()->trigger();
    ProcessEvents();
    EXPECT_EQ(bar->ButtonIds(), bar->DefaultButtons());
}

TEST_F(ToolbarCustomizeTest, AddOrRemoveButtonsTakesTheTranslationOfOtherLanguages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(SourceDir() + "/res/parlo/en.txt", dir.filePath("en.txt")));
    QFile german(dir.filePath("de.txt"));
    ASSERT_TRUE(german.open(QIODevice::WriteOnly));
    // The file name comes from the language code. In the string, the c is written as \x63 because
    // a hex escape takes in every hex digit that follows, and a plain c would become part of \xA4.
    // The next literal joins on at compile time.
    german.write("[language]\ncode = de\nname = German\nnative = Deutsch\n[strings]\n"
                 "ids_addrbtn = Schaltfl\xC3\xA4\x63hen &hinzuf\xC3\xBCgen\n");
    // Closing writes the buffered text to disk, which has to happen before parlo_init reads the
    // folder.
    german.close();
    ASSERT_TRUE(parlo_init(dir.path(), "de"));
    EXPECT_EQ(CMainFrame::AddOrRemoveButtonsText(), QString::fromUtf8("Schaltfl\xC3\xA4\x63hen &hinzuf\xC3\xBCgen"));
    ASSERT_TRUE(parlo_init(dir.path(), "en"));
    EXPECT_EQ(CMainFrame::AddOrRemoveButtonsText(), QStringLiteral("&Add or Remove Buttons"));
}

TEST_F(ToolbarCustomizeTest, TheDialogHasTwoPagesAndKeepsDropDownsShut)
{
    frame->ShowCustomizeDialog();
    CMFCToolBarsCustomizeDialogEx* dialog = frame->CustomizeDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(IsToolbarCustomizeMode());
    EXPECT_EQ(dialog->windowTitle(), parlo_string(QStringLiteral("ids_customize")));
    ASSERT_EQ(dialog->Pages()->count(), 2);
    EXPECT_EQ(dialog->Pages()->tabText(0), parlo_string(QStringLiteral("ids_tctitle")));
    EXPECT_EQ(dialog->Pages()->tabText(1), parlo_string(QStringLiteral("ids_tckey")));
    auto* close = dialog->findChild<QPushButton*>(QStringLiteral("2"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), parlo_string(QStringLiteral("ids_close")));

    // The categories are the menu bar's drop-downs, then all commands.
    QStringList dropDowns;
    // Hidden drop-downs are left out, as the dialog does not offer them, and the access key marks
    // are removed because its list shows plain text.
    for (const QAction* action : frame->menuBar()->actions())
        if (action->menu() && action->isVisible())
            dropDowns << action->text().remove(u'&');
    QListWidget* categories = dialog->Categories();
    ASSERT_EQ(categories->count(), dropDowns.size() + 1);
    for (int i = 0; i < dropDowns.size(); ++i)
        EXPECT_EQ(categories->item(i)->text(), dropDowns[i]);
    EXPECT_EQ(categories->item(categories->count() - 1)->text(), parlo_string(QStringLiteral("ids_tcallcmd")));
    categories->setCurrentRow(categories->count() - 1);
    // Also makes sure that the loop below has something to check, since an empty list would pass
    // it.
    ASSERT_GT(dialog->Commands()->count(), 50);
    for (int i = 0; i < dialog->Commands()->count(); ++i)
        EXPECT_TRUE(IsCustomizableCommand(dialog->Commands()->item(i)->data(Qt::UserRole).toUInt()));

    // Drop-down buttons stay shut; Customize... again brings the same dialog up.
    bool sawDropDown = false;
    for (auto* button : bar->findChildren<CMFCToolBarMenuButtonNoCustomize*>()) {
        sawDropDown = true;
        EXPECT_FALSE(button->OnClick());
    }
    // Without this, a bar with no drop-down buttons would pass the loop above untested.
    EXPECT_TRUE(sawDropDown);
    frame->ShowCustomizeDialog();
    EXPECT_EQ(frame->CustomizeDialog(), dialog);

    // In customise mode a dropped command joins the bar before the customise button.
    QAction* added = bar->InsertCommand(ID_VIEW_BEST_FIT, nullptr);
    ASSERT_TRUE(added);
    // A null position means the end. The customise button is not among the ids, so the new command
    // is the last one listed.
    EXPECT_EQ(bar->ButtonIds().back(), ID_VIEW_BEST_FIT);

    dialog->close();
    ProcessEvents();
    EXPECT_FALSE(frame->CustomizeDialog());
    EXPECT_FALSE(IsToolbarCustomizeMode());
}

TEST_F(ToolbarCustomizeTest, ShortcutsAreAssignedResetAndKeptForTheNextStart)
{
    frame->ShowCustomizeDialog();
    CMFCToolBarsCustomizeDialogEx* dialog = frame->CustomizeDialog();
    ASSERT_TRUE(dialog);
    QListWidget* categories = dialog->KeyCategories();
    // The last category holds all commands, so the search does not depend on which menu has this
    // one.
    categories->setCurrentRow(categories->count() - 1);
    QListWidget* commands = dialog->KeyCommands();
    int row = -1;
    for (int i = 0; i < commands->count(); ++i)
        if (commands->item(i)->data(Qt::UserRole).toUInt() == ID_VIEW_BEST_FIT)
            row = i;
    ASSERT_GE(row, 0);
    commands->setCurrentRow(row);

    const QKeySequence key(QStringLiteral("Ctrl+Shift+K"));
    dialog->NewKey()->setKeySequence(key);
    // The text follows the key field at once, before anything is assigned, so the user sees a
    // conflict in advance.
    EXPECT_EQ(dialog->AssignedTo()->text(), parlo_string(QStringLiteral("ids_unass")));
    dialog->OnAssign();
    EXPECT_TRUE(AppCommands().Action(ID_VIEW_BEST_FIT)->shortcuts().contains(key));
    QStringList current;
    for (int i = 0; i < dialog->CurrentKeys()->count(); ++i)
        current << dialog->CurrentKeys()->item(i)->text();
    EXPECT_TRUE(current.contains(key.toString(QKeySequence::NativeText)));
    EXPECT_EQ(frame->Shortcuts().CommandOf(key), ID_VIEW_BEST_FIT);

    // A key another command holds names it.
    const QKeySequence held = AppCommands().Action(ID_EDIT_DEEP_COPY)->shortcuts().value(0);
    // The next check needs a command that really has a key; with an empty one it would prove
    // nothing.
    ASSERT_FALSE(held.isEmpty());
    dialog->NewKey()->setKeySequence(held);
    EXPECT_EQ(dialog->AssignedTo()->text(), AppCommands().Action(ID_EDIT_DEEP_COPY)->text().remove(u'&'));

    // The assignment holds at the next start, which begins from the table's keys.
    dialog->close();
    // The command actions outlive the frame and would carry the new key into the next one by
    // themselves. With their keys put back first, the key found after Open can only come from the
    // profile. This also relies on ResetAll leaving the stored assignment in place.
    frame->Shortcuts().ResetAll();
    Close();
    Open();
    EXPECT_TRUE(AppCommands().Action(ID_VIEW_BEST_FIT)->shortcuts().contains(key));

    // Reset All asks, and Yes restores the table's keys.
    frame->ShowCustomizeDialog();
    // The earlier dialog went with the earlier frame, so the pointer is fetched anew.
    dialog = frame->CustomizeDialog();
    answer = IDNO;
    dialog->OnResetAll();
    EXPECT_EQ(boxes.back(), parlo_string(QStringLiteral("ids_kreset")));
    EXPECT_TRUE(AppCommands().Action(ID_VIEW_BEST_FIT)->shortcuts().contains(key));
    answer = IDYES;
    dialog->OnResetAll();
    EXPECT_FALSE(AppCommands().Action(ID_VIEW_BEST_FIT)->shortcuts().contains(key));
    // Unlike the plain ResetAll above, the confirmed reset also removes the stored keys, so the
    // next start will not bring them back.
    EXPECT_FALSE(AppProfile().SectionExists(KeyboardShortcuts::Section()));
    dialog->close();
}

} // namespace

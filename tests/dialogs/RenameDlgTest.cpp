// The file-name questions of quick save and recording.

#include "dialogs/QuicksaveRenameDlg.h"
#include "dialogs/RecordRenameDlg.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

// Checks the two rename dialogs, which share the base class CRenameDlg and differ here in their
// profile section. The tests type into the name box and click OK, then look at the name, the
// message boxes and the setting that decides whether the question is shown again. The fixture
// loads the texts but does not clear the profile, so the test that depends on a stored value
// writes it first.
struct RenameDlgTest : testing::Test
{
    RenameDlgTest() { parlo_init(SourceDir() + "/res/parlo", "en"); }
};

TEST_F(RenameDlgTest, TheNameIsTrimmedAndBlanksKeepOkDisabled)
{
    CQuicksaveRenameDlg dialog("Image 0001");
    dialog.open();
    EXPECT_EQ(dialog.NameEdit()->text(), "Image 0001");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(dialog.DontAskAgain()->text(), "Do not show this dialog again");

    // Spaces and tabs alone count as an empty name, and OK follows the text as it changes.
    dialog.NameEdit()->setText(" \t ");
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.NameEdit()->setText("  slide 7 \t");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), IDOK);
    // Blanks are cut at both ends, while the one inside the name stays.
    EXPECT_EQ(dialog.Name(), "slide 7");
}

TEST_F(RenameDlgTest, AnInvalidFileNameIsRefusedAndTheDialogStaysOpen)
{
    MessageBoxRecorder boxes;
    CRecordRenameDlg dialog("run");
    dialog.open();
    dialog.NameEdit()->setText("run:2");
    dialog.OkButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    // The colon makes the typed name invalid, so Name() still gives the one passed to the
    // constructor.
    EXPECT_EQ(dialog.Name(), "run");
    ASSERT_EQ(boxes.Texts(), QStringList{Text(u"ids_filenr")});
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONINFORMATION);
}

TEST_F(RenameDlgTest, NotAskingAgainClearsTheDialogsOwnSetting)
{
    struct Case
    {
        QString section;
        // Builds either dialog behind the base class, so the same steps run on both. The pointer
        // leads to the caller's own flag, which the dialog clears along with the profile entry.
        std::function<std::unique_ptr<CRenameDlg>(bool*)> make;
    };
    const Case cases[] = {
        {"QuickSave", [](bool* flag) { return std::make_unique<CQuicksaveRenameDlg>("a", flag); }},
        {"Record", [](bool* flag) { return std::make_unique<CRecordRenameDlg>("a", flag); }},
    };
    for (const Case& c : cases) {
        AppProfile().WriteInt(c.section, "ShowRenameDlg", 1);
        // Both dialogs of the round get the address of this flag, so it must outlive them.
        bool show = true;
        auto kept = c.make(&show);
        kept->open();
        kept->OkButton()->click();
        EXPECT_TRUE(show) << qPrintable(c.section); // box not ticked: nothing changes
        EXPECT_EQ(AppProfile().GetInt(c.section, "ShowRenameDlg", -1), 1);

        // The first dialog was ended by OK; a second one repeats the steps with the box ticked.
        auto dialog = c.make(&show);
        dialog->open();
        dialog->DontAskAgain()->setChecked(true);
        dialog->OkButton()->click();
        EXPECT_FALSE(show) << qPrintable(c.section);
        // The entry is cleared in the section of the dialog that was shown.
        EXPECT_EQ(AppProfile().GetInt(c.section, "ShowRenameDlg", -1), 0) << qPrintable(c.section);
    }
}

} // namespace

// The name dialog: trimming, the required name, the length limit and the way
// subclasses check names.

#include "libs/parlo/parlo.h"
#include "platform/FileNames.h"
#include "tests/support/TestEnvironment.h"
#include "ui/NameDlg.h"
#include "ui/Texts.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

namespace {

// Loads the English texts before each test, so that the dialogs made in it find their
// translations, such as the title "Name".
struct NameDlgTest : testing::Test
{
    NameDlgTest() { parlo_init(SourceDir() + "/res/parlo", "en"); }
};

TEST_F(NameDlgTest, OpensTranslatedWithTheInitialTextAndOkInTheRightState)
{
    CNameDlg named("Plate A", 32, true);
    named.show();
    EXPECT_EQ(named.windowTitle(), "Name");
    EXPECT_EQ(named.NameEdit()->text(), "Plate A");
    EXPECT_TRUE(named.OkButton()->isEnabled());

    CNameDlg empty(QString(), 32, true); // no initial text
    empty.show();
    EXPECT_EQ(empty.NameEdit()->text(), "");
    EXPECT_FALSE(empty.OkButton()->isEnabled());
}

TEST_F(NameDlgTest, BlanksKeepOkDisabledOnlyWhenANameIsRequired)
{
    CNameDlg required("x", 32, true);
    required.show();
    // A tab counts as a blank just as a space does, so this text is empty once trimmed and cannot
    // serve as a required name.
    required.NameEdit()->setText(" \t  ");
    EXPECT_FALSE(required.OkButton()->isEnabled());
    required.NameEdit()->setText("  Grid \t1 \t");
    EXPECT_TRUE(required.OkButton()->isEnabled());
    // The name is already trimmed while the dialog is open, and reads the same after OK.
    EXPECT_EQ(required.Name(), "Grid \t1"); // inner blanks stay
    required.OkButton()->click();
    EXPECT_EQ(required.result(), IDOK);
    EXPECT_EQ(required.Name(), "Grid \t1");

    CNameDlg optional("x", 32, false);
    optional.show();
    optional.NameEdit()->setText("   ");
    EXPECT_TRUE(optional.OkButton()->isEnabled());
    optional.OkButton()->click();
    EXPECT_EQ(optional.result(), IDOK);
    EXPECT_EQ(optional.Name(), "");
}

// A subclass as the program writes them: reads the name, refuses what it cannot
// use with an information box, else ends the dialog.
class FileNameDlg : public CNameDlg
{
public:
    using CNameDlg::CNameDlg;

protected:
    // ReadName has to come first because the check looks at m_name, not at the edit field.
    // Returning without the base call keeps the dialog open with the text in place; the base call
    // ends it with IDOK.
    void OnOK() override
    {
        ReadName();
        if (!IsValidFileName(m_name)) {
            AfxMessageBox(Text(u"ids_filenr"), MB_ICONINFORMATION);
            NameEdit()->setFocus();
            return;
        }
        CNameDlg::OnOK();
    }
};

TEST_F(NameDlgTest, ReadNameTrimsAndCutsToOneLessThanTheLimit)
{
    // Made before the click, so that it catches the box the refusal brings up.
    MessageBoxRecorder boxes;
    FileNameDlg dialog("", 128, true);
    dialog.show();
    dialog.NameEdit()->setText("  a:b  ");
    dialog.OkButton()->click();
    EXPECT_TRUE(dialog.isVisible()); // refused, still open
    ASSERT_EQ(boxes.Texts(), QStringList{Text(u"ids_filenr")});
    // The type holds more than the icon, so the mask picks out the icon part for the comparison.
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONINFORMATION);

    // The text has 200 characters plus a blank on either side. Trimming comes before cutting: cut
    // first, the leading blank would use up a place and leave 126 letters instead of 127.
    const QString long200 = QString(195, 'n') + "12345";
    dialog.NameEdit()->setText(" " + long200 + " ");
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.Name(), long200.left(127));

    // A name of exactly 127 characters is the longest that passes a limit of 128 uncut.
    FileNameDlg exact("", 128, true);
    exact.show();
    exact.NameEdit()->setText(QString(127, 'k'));
    exact.OkButton()->click();
    EXPECT_EQ(exact.Name().size(), 127);
}

// The limit of 4 would leave "cam" if the name were cut. The cut happens in ReadName, which
// FileNameDlg calls from its own OnOK and a plain CNameDlg does not show here.
TEST_F(NameDlgTest, WithoutItsOwnOkTheNameIsTrimmedButNotCut)
{
    CNameDlg dialog("", 4, true);
    dialog.show();
    dialog.NameEdit()->setText(" camera one ");
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.Name(), "camera one");
}

} // namespace

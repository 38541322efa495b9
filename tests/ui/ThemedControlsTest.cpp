/*
 * Checks the browse edit, list tooltips, enabling of controls and glyph sizes. The browse tests
 * share a fixture that puts a function in place of the file dialog, so no dialog opens, and
 * MessageBoxRecorder collects the message boxes.
 */
#include "tests/support/TestEnvironment.h"
#include "ui/ThemedControls.h"
#include "ui/UiStyle.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

struct BrowseFixture : testing::Test
{
    CMFCEditBrowseCtrlEx edit;
    QStringList dialogCalls;
    QString answer;
    BrowseFixture()
    {
        edit.SetSaveMode(true);
        edit.SetFileDialog([this](const QString& initial) {
            dialogCalls << initial;
            return answer;
        });
    }
};

TEST_F(BrowseFixture, SaveModeAsksForANameAfterCheckingTheTypedOne)
{
    MessageBoxRecorder boxes;
    edit.Edit()->setText("   ");
    edit.OnBrowse();
    EXPECT_EQ(dialogCalls, QStringList{""}); // blanks only: an empty name
    EXPECT_TRUE(boxes.Boxes().empty());

    // A colon is refused with a message before the dialog is reached, so the call count stays at
    // 1.
    edit.Edit()->setText("a:b");
    edit.OnBrowse();
    EXPECT_EQ(dialogCalls.size(), 1); // no dialog
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONINFORMATION);

    int updates = 0;
    QObject::connect(&edit, &CMFCEditBrowseCtrlEx::afterUpdate, [&] { ++updates; });
    edit.Edit()->setText("plate");
    answer = "/data/plate.tif";
    edit.OnBrowse();
    EXPECT_EQ(dialogCalls.last(), "plate");
    EXPECT_EQ(edit.Edit()->text(), "/data/plate.tif");
    EXPECT_TRUE(edit.Edit()->isModified());
    EXPECT_EQ(updates, 1);
}

TEST(ListCtrlEx, LongTooltipsKeepTheirLinesUnwrapped)
{
    const QString short79(79, 'x');
    const QString long80(80, 'x');
    // 79 characters come back unchanged, while 80 are turned into rich text.
    EXPECT_EQ(CListCtrlEx::TooltipForDisplay(short79), short79);
    EXPECT_NE(CListCtrlEx::TooltipForDisplay(long80), long80);
    EXPECT_TRUE(CListCtrlEx::TooltipForDisplay(long80).contains("white-space:pre"));
    // In rich text a bare '<' would start a tag, so it must be escaped.
    EXPECT_TRUE(CListCtrlEx::TooltipForDisplay(QString(85, '<')).contains("&lt;"));
}

TEST(ThemedControls, EnablingReportsThePreviousState)
{
    QPushButton button;
    // The result is true if the control was disabled before the call, so disabling an enabled
    // button gives false.
    EXPECT_FALSE(EnableWindowThemed(&button, false));
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(EnableWindowThemed(&button, true));
    EXPECT_TRUE(button.isEnabled());
}

TEST(ThemedControls, GlyphSizesAndRadioFitting)
{
    InstallUiStyle(4); // no platform theme: 13 x 13 at 96 dpi
    EXPECT_EQ(GetCheckBoxGlyphSize(nullptr), QSize(13, 13));
    QRadioButton radio("Exposure");
    radio.resize(10, 20);
    FitRadioButtonToText(&radio);
    // Only the width is fitted: a gap of 4, the glyph and the text.
    EXPECT_EQ(radio.width(), 4 + GetRadioGlyphSize(&radio).width() +
                                 radio.fontMetrics().horizontalAdvance("Exposure"));
    EXPECT_EQ(radio.height(), 20);
    InstallUiStyle(0);
}

} // namespace

/*
 * Checks that a message type's buttons and default flag pick the answer a box gets by default, and
 * that a live recorder answers boxes itself while keeping their text, caption and type.
 */
#include "platform/MessageBox.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBox, DefaultResultFollowsButtonsAndDefaultFlag)
{
    struct Row { UINT type; int result; };
    const Row rows[] = {
        {MB_OK | MB_ICONINFORMATION, IDOK},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON3, IDOK}, // no third button: the first
    };
    for (const Row& row : rows)
        EXPECT_EQ(DefaultMessageBoxResult(row.type), row.result) << row.type;
}

TEST(MessageBox, ARecorderAnswersWithoutAWindow)
{
    // Both calls below return this constructor argument, even the second, whose type asks for no
    // "No" button.
    MessageBoxRecorder recorder(IDNO);
    EXPECT_EQ(AfxMessageBox("Keep going?", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(ShowMessageBox(nullptr, "Stop", "Caption", MB_ICONSTOP), IDNO);
    ASSERT_EQ(recorder.Boxes().size(), 2u);
    EXPECT_EQ(recorder.Texts(), (QStringList{"Keep going?", "Stop"}));
    EXPECT_EQ(recorder.Boxes()[1].caption, "Caption");
    EXPECT_EQ(recorder.Boxes()[1].type & MB_ICONMASK, MB_ICONSTOP);
}

} // namespace

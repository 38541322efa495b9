// The six-answer save prompt.

#include "dialogs/PromptSaveDlg.h"
#include "libs/parlo/parlo.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QPushButton>

namespace {

// Checks how the save prompt reports its outcome, which takes two values: the dialog result and
// the stored answer. The fixture loads the English texts, then one test clicks each of the six
// buttons and the other closes the window without any of them.
struct PromptSaveDlgTest : testing::Test
{
    PromptSaveDlgTest() { parlo_init(SourceDir() + "/res/parlo", "en"); }
};

TEST_F(PromptSaveDlgTest, EachButtonStoresItsAnswerAndEndsWithOk)
{
    const std::pair<int, std::int32_t> buttons[] = {
        {1304, save_prompt::Yes},      {1305, save_prompt::No},      {1307, save_prompt::Cancel},
        {1309, save_prompt::YesToAll}, {1311, save_prompt::NoToAll}, {1312, save_prompt::BatchSave},
    };
    for (const auto& [id, answer] : buttons) {
        // A new dialog for each button, since the click ends it and leaves its answer behind.
        CPromptSaveDlg dialog;
        dialog.open();
        auto* button = dialog.Item<QPushButton>(id);
        ASSERT_TRUE(button) << id;
        EXPECT_FALSE(button->text().isEmpty()) << id;
        button->click();
        EXPECT_EQ(dialog.Answer(), answer) << id;
        // Even No and Cancel end with IDOK, so a caller must read Answer() to learn what was
        // chosen.
        EXPECT_EQ(dialog.result(), IDOK) << id;
        EXPECT_FALSE(dialog.isVisible()) << id;
    }
}

TEST_F(PromptSaveDlgTest, ClosingOtherwiseEndsWithCancelAndNoAnswer)
{
    CPromptSaveDlg dialog;
    dialog.open();
    EXPECT_EQ(dialog.windowTitle(), "Save Changes");
    dialog.close();
    EXPECT_EQ(dialog.result(), IDCANCEL);
    // Closing the window gives None with IDCANCEL, which differs from the Cancel button's
    // save_prompt::Cancel with IDOK.
    EXPECT_EQ(dialog.Answer(), save_prompt::None);
}

} // namespace

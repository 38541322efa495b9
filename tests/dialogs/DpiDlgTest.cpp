// The DPI dialog.

#include "dialogs/DpiDlg.h"
#include "libs/parlo/parlo.h"
#include "tests/support/TestEnvironment.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/Texts.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Drives the DPI dialog through its widgets and its static text parser. The fixture loads the
// English texts from the source tree before each test body, so the message looked up in the test
// and the one shown come from the same table. One test feeds strings to the parser alone. The
// other takes a single dialog through a refused OK, arrow steps and an accepted OK, so each step
// starts from the text the last one left.
struct DpiDlgTest : testing::Test
{
    DpiDlgTest() { parlo_init(SourceDir() + "/res/parlo", "en"); }
};

TEST_F(DpiDlgTest, AcceptsWholeNumbersInTheSignedRangeOnly)
{
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"300", 300}, {" 72 ", 72}, {"0", 0}, {"2147483647", 2147483647},
        {"2147483648", std::nullopt}, // would turn negative
        {"-1", std::nullopt}, {"12ab", std::nullopt}, {"", std::nullopt}, {"7.5", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(CDpiDlg::ParseValue(text), expected) << text;
}

TEST_F(DpiDlgTest, ShowsTheValueAndRefusesTextThatIsNoNumber)
{
    MessageBoxRecorder boxes;
    CDpiDlg dialog(-1, nullptr);
    dialog.open();
    EXPECT_EQ(dialog.ValueEdit()->text(), "-1");
    EXPECT_EQ(dialog.Spin()->Upper(), 2147483647);

    dialog.ValueEdit()->setText("abc");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(boxes.Texts(), QStringList{Text(u"ids_integerinvalid")});
    EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONINFORMATION);
    // The refused text leaves the value given to the constructor.
    EXPECT_EQ(dialog.Value(), -1);

    // The arrows step from the lower end when the text is no number.
    QTest::keyClick(dialog.ValueEdit(), Qt::Key_Up);
    EXPECT_EQ(dialog.ValueEdit()->text(), "0");
    QTest::keyClick(dialog.ValueEdit(), Qt::Key_Down);
    // Zero is the lower end and holds: stepping down does not wrap to 2147483647.
    EXPECT_EQ(dialog.ValueEdit()->text(), "0");
    dialog.ValueEdit()->setText("299");
    // One step turns the typed 299 into 300, which OK then takes as the value.
    dialog.Spin()->Step(1);
    dialog.accept();
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.Value(), 300);
}

} // namespace

// The numeric edit and its up-down control: validation results, the decimals that
// only grow, keystrokes that are undone, and steps held to the range.

#include "imageui/dialogs/NumEdit.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include <limits>

namespace {

TEST(NumEdit, ValidityOfTexts)
{
    CNumEdit edit;
    struct Case
    {
        const char* text;
        int result;
    };
    // Without a range every finite number is valid.
    const Case open[] = {{"1e3", 0}, {"-", 3}, {"+", 3}, {"1x", 2}, {"1 ", 0}, {" 2.5", 0},
                         {"", 2},    {"x1", 2}, {"--", 2}, {"nan", 2}, {"1e39", 1}};
    for (const Case& c : open)
        EXPECT_EQ(edit.IsValid(QString::fromLatin1(c.text)), c.result) << c.text;
    edit.setText(QStringLiteral("1e3"));
    EXPECT_EQ(edit.GetValue(), 1000.0f);
    // A lone sign is not a number: it reads as the minimum.
    edit.setText(QStringLiteral("-"));
    EXPECT_EQ(edit.GetValue(), std::numeric_limits<float>::lowest());

    edit.SetRange(0.0f, 0.0999f);
    EXPECT_EQ(edit.IsValid(QStringLiteral("0.1")), 1);
    EXPECT_EQ(edit.IsValid(QStringLiteral("0.0999")), 0);

    // Verbose: a message for results 1 and 2 only.
    MessageBoxRecorder boxes(IDOK);
    edit.SetVerbose(true);
    edit.IsValid(QStringLiteral("0.5"));
    edit.IsValid(QStringLiteral("abc"));
    edit.IsValid(QStringLiteral("-"));
    edit.IsValid(QStringLiteral("0.05"));
    EXPECT_EQ(boxes.Texts(), (QStringList{QStringLiteral("Given value is out of range.\n"),
                                          QStringLiteral("Characters must be a number.\n")}));
}

TEST(NumEdit, ValuesKeystrokesAndSteps)
{
    CNumEdit edit;
    // The decimals never shrink; a "%G" exponent counts as decimals.
    const std::pair<float, const char*> shown[] = {{1.25f, "1.25"}, {3.0f, "3.00"}};
    for (const auto& [value, text] : shown) {
        EXPECT_EQ(edit.SetValue(value), 1);
        EXPECT_EQ(edit.text(), QLatin1String(text));
    }
    edit.SetValue(1.5e10f);
    EXPECT_EQ(edit.Decimals(), 5);

    // Outside the range: refused, the text stays.
    edit.SetRange(0.0f, 1.0f);
    edit.SetValue(0.5f);
    const QString before = edit.text();
    EXPECT_EQ(edit.SetValue(2.0f), 0);
    EXPECT_EQ(edit.text(), before);
    edit.SetStep(0.3f);
    EXPECT_EQ(edit.ChangeBy(5), 1);
    EXPECT_EQ(edit.GetValue(), 1.0f);
    EXPECT_EQ(edit.ChangeBy(-10), 1);
    EXPECT_EQ(edit.GetValue(), 0.0f);

    // Typing: a letter brings the previous value back; spaces are dropped; a sign
    // alone stays for the digits that follow.
    CNumEdit typed;
    typed.SetValue(0.01f);
    typed.setFocus();
    typed.end(false);
    QTest::keyClick(&typed, Qt::Key_A);
    EXPECT_EQ(typed.text(), QStringLiteral("0.01"));
    EXPECT_EQ(typed.selectedText(), QStringLiteral("0.01"));
    typed.end(false);
    QTest::keyClick(&typed, Qt::Key_Space);
    QTest::keyClick(&typed, Qt::Key_5);
    EXPECT_EQ(typed.text(), QStringLiteral("0.015"));
    EXPECT_EQ(typed.Decimals(), 3);
    typed.clear();
    QTest::keyClicks(&typed, QStringLiteral("-2"));
    EXPECT_EQ(typed.text(), QStringLiteral("-2"));
}

TEST(NumSpinCtrl, StepsTheBuddyAndNeverStops)
{
    CNumEdit edit;
    CNumSpinCtrl spin;
    EXPECT_EQ(spin.GetStep(), 0.0f);
    EXPECT_EQ(spin.SetPos(1.0f), 0);

    // A buddy whose range excludes 0 keeps its text.
    edit.SetRange(5.0f, 10.0f);
    edit.setText(QStringLiteral("7"));
    spin.SetBuddy(&edit);
    EXPECT_EQ(edit.text(), QStringLiteral("7"));

    edit.SetRange(-1.0f, 1.0f);
    spin.SetBuddy(&edit);
    EXPECT_EQ(edit.GetValue(), 0.0f);
    spin.SetRange(0.0f, 1000.0f);
    spin.SetStep(1.0f);
    auto* up = spin.findChild<QToolButton*>(QStringLiteral("up"));
    // Far more clicks than the control's own positions to its end.
    for (int i = 0; i < 1200; ++i)
        spin.Step(1);
    EXPECT_EQ(spin.GetPos(), 1000.0f);
    EXPECT_GT(spin.Position(), 0);
    EXPECT_LT(spin.Position(), CNumSpinCtrl::kPositionRange);
    spin.SetPos(0.0f);
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(spin.GetPos(), 20.0f);
    for (int i = 0; i < 30; ++i)
        spin.Step(-1);
    EXPECT_EQ(spin.GetPos(), 0.0f);
}

} // namespace

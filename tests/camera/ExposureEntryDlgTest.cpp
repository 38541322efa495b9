// The exposure time and gain entry dialogs, driven through their controls.

#include "core/TextFormat.h"
#include "camera/ExposureEntryDlgs.h"
#include "camera/ExposureScale.h"
#include "libs/parlo/parlo.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include <optional>

namespace {

// Shared helpers that fill a dialog's controls and press OK. A dialog must be open before Enter is
// called, because Enter takes a hidden dialog for an accepted one.
struct EntryDlgTest : testing::Test
{
    // The texts are loaded in English before a dialog is built, since several tests compare titles
    // and ranges with English literals.
    EntryDlgTest() { parlo_init(SourceDir() + "/res/parlo", "en"); }

    QLineEdit* Edit(CDialog& dialog, int id) { return dialog.Item<QLineEdit>(id); }
    QString RangeOf(CDialog& dialog) { return dialog.Item<QLabel>(CEntryDlgBase::kRangeId)->text(); }

    // Types `text` into edit `id`, presses OK; the value when the dialog ended with
    // OK, else nothing (and the box's text in `message`).
    std::optional<std::uint32_t> Enter(CEntryDlgBase& dialog, int id, const QString& text)
    {
        // The recorder has to exist before accept() runs, so that a box raised by the check is
        // captured.
        MessageBoxRecorder boxes;
        Edit(dialog, id)->setText(text);
        dialog.accept();
        // Without a box, value(0) yields an empty string, which also clears the message of the
        // previous call.
        message = boxes.Texts().value(0);
        // A box means the entry was refused: it must be an information box, and the dialog must
        // stay open for another try.
        if (!boxes.Boxes().empty()) {
            EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONINFORMATION);
            EXPECT_TRUE(dialog.isVisible());
        }
        // Value() is read only after the dialog has closed, so a refused entry cannot be mistaken
        // for the value set beforehand.
        if (dialog.isVisible())
            return std::nullopt;
        return dialog.Value();
    }

    // Text of the first box from the latest Enter call, empty if there was none. Each call
    // overwrites it, so check it before the next.
    QString message;
};

// Builds the expected refusal text from limits in microseconds, always with '.' as separator.
QString OutOfRange(std::uint32_t min, std::uint32_t max)
{
    return FillTextFields(Text(u"ids_exptimeoutofrange"),
                          {FormatExposureTime(min, u'.'), FormatExposureTime(max, u'.')});
}

// The edit works in milliseconds while limits and results are in microseconds; digits finer than a
// microsecond are cut, so 12.3456 gives 12345.
TEST_F(EntryDlgTest, TimeInMilliseconds)
{
    struct { const char* text; QChar separator; std::optional<std::uint32_t> value; QString message; } const cases[] = {
        {"12.3456", '.', 12345u, {}},
        {" 12.5 ", '.', 12500u, {}},
        {"12,5", ',', 12500u, {}},
        {"", '.', std::nullopt, Text(u"ids_exptimeempty")},
        {"12a", '.', std::nullopt, Text(u"ids_exptimeinvalid")},
        {"0.05", '.', std::nullopt, OutOfRange(100, 2000000)},
        {"2001", '.', std::nullopt, OutOfRange(100, 2000000)},
    };
    for (const auto& c : cases) {
        CExposureTimeDlg dialog(c.separator);
        dialog.SetValues(100, 2000000, 1500);
        dialog.open();
        // The start value of 1500 µs appears with three decimals and the user's separator.
        EXPECT_EQ(Edit(dialog, CEntryDlgBase::kEditId)->text(), c.separator == ',' ? "1,500" : "1.500");
        EXPECT_EQ(Enter(dialog, CEntryDlgBase::kEditId, c.text), c.value) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
        // After a refusal the focus must be back in the edit, ready for a correction.
        if (!c.value) {
            EXPECT_EQ(dialog.focusWidget(), Edit(dialog, CEntryDlgBase::kEditId));
        }
    }
    // Spells the sentence out once, because the rows above compare against text made by the same
    // helper and would not notice a wrong wording.
    EXPECT_EQ(OutOfRange(100, 2000000), "The exposure time must lie between 0.1ms and 2s.");
}

// Edit and up-down follow each other in both directions, and the up-down counts in microseconds.
TEST_F(EntryDlgTest, TimeDialogShowsItsRangeAndFollowsTheUpDown)
{
    CExposureTimeDlg dialog(u'.');
    dialog.SetValues(100, 2000000, 1500);
    dialog.open();
    EXPECT_EQ(dialog.windowTitle(), "Exposure Time");
    EXPECT_EQ(RangeOf(dialog), "Range: [0.100, 2000.000] ms");
    auto* upDown = dialog.findChild<CExposureUpDown*>(CDialog::ControlName(CEntryDlgBase::kUpDownId));
    // Stops here if the control is missing, as the pointer is used right after.
    ASSERT_TRUE(upDown);
    // One step is one microsecond: 1500 becomes 1501, shown as 1.501.
    upDown->Step(1);
    EXPECT_EQ(Edit(dialog, CEntryDlgBase::kEditId)->text(), "1.501");
    Edit(dialog, CEntryDlgBase::kEditId)->setText("7");
    EXPECT_EQ(upDown->GetPos32(), 7000);
    Edit(dialog, CEntryDlgBase::kEditId)->setText("7x"); // not valid: the up-down stays
    EXPECT_EQ(upDown->GetPos32(), 7000);
}

// Seconds, milliseconds and microseconds are typed separately and added up. An empty part counts
// as 0, so three empty edits are accepted only if the minimum allows 0.
TEST_F(EntryDlgTest, TimeInParts)
{
    // For example 2, 3 and 7 give 2000000 + 3000 + 7 = 2003007. The last column tells which
    // refusal to expect: unreadable text if true, a range error otherwise.
    struct { std::uint32_t min; const char *s, *ms, *us; std::optional<std::uint32_t> value; bool invalid; } const cases[] = {
        {0, "", "", "", 0u, false},
        {100, "", "", "", std::nullopt, false},
        {0, "1.5", "", "", 1500000u, false},
        {0, "2", "3", "7", 2003007u, false},
        {0, "1", "", "x", std::nullopt, true},
        {0, "16", "", "", std::nullopt, false},
    };
    for (const auto& c : cases) {
        CExposureTimeSecDlg dialog(u'.');
        dialog.SetValues(c.min, 15000000, 12345678);
        dialog.open();
        // 12345678 µs must be split over the three edits as 12 s, 345 ms and 678 µs.
        EXPECT_EQ(Edit(dialog, CExposureTimeSecDlg::kSecondsId)->text(), "12");
        EXPECT_EQ(Edit(dialog, CEntryDlgBase::kEditId)->text(), "345");
        EXPECT_EQ(Edit(dialog, CExposureTimeSecDlg::kMicrosecondsId)->text(), "678");
        Edit(dialog, CExposureTimeSecDlg::kSecondsId)->setText(c.s);
        Edit(dialog, CEntryDlgBase::kEditId)->setText(c.ms);
        // Enter types the microseconds and presses OK, so the other two parts have to be filled in
        // before it.
        EXPECT_EQ(Enter(dialog, CExposureTimeSecDlg::kMicrosecondsId, c.us), c.value) << c.s << c.ms << c.us;
        if (!c.value) {
            EXPECT_EQ(message, c.invalid ? Text(u"ids_exptimeinvalid") : OutOfRange(c.min, 15000000));
        }
    }
    CExposureTimeSecDlg dialog(u'.');
    dialog.SetValues(100, 15000000, 0);
    dialog.open();
    EXPECT_EQ(RangeOf(dialog), "Range: [0.1ms, 15s]");
    // The unit label is looked for by its text among all labels of the dialog.
    bool microLabel = false;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        microLabel = microLabel || label->text() == Text(u"ids_us");
    EXPECT_TRUE(microLabel);
}

// Two millisecond dialogs whose values differ in unit: the first takes and returns microseconds,
// the second whole milliseconds.
TEST_F(EntryDlgTest, SamTimeAndBridgeMilliseconds)
{
    CExposureTimeSamDlg sam(u'.');
    sam.SetValues(1000, 100000, 2050);
    sam.open();
    EXPECT_EQ(RangeOf(sam), "Range: [1, 100] ms");
    EXPECT_EQ(Edit(sam, CEntryDlgBase::kEditId)->text(), "2.05");
    // A negative number is readable and so counts as out of range, unlike "x". The same dialog is
    // used on after each refusal and must still accept a good entry.
    EXPECT_EQ(Enter(sam, CEntryDlgBase::kEditId, "-1"), std::nullopt);
    EXPECT_EQ(message, OutOfRange(1000, 100000));
    EXPECT_EQ(Enter(sam, CEntryDlgBase::kEditId, "x"), std::nullopt);
    EXPECT_EQ(message, Text(u"ids_exptimeinvalid"));
    EXPECT_EQ(Enter(sam, CEntryDlgBase::kEditId, "2.5"), 2500u);

    CExposureTimeFbsHisDlg fbs(u'.');
    fbs.SetValues(1, 500, 40);
    fbs.open();
    EXPECT_EQ(RangeOf(fbs), "Range: [1, 500] ms");
    EXPECT_EQ(Edit(fbs, CEntryDlgBase::kEditId)->text(), "40");
    EXPECT_EQ(Enter(fbs, CEntryDlgBase::kEditId, "501"), std::nullopt);
    // Limits of 1 and 500 ms are scaled to microseconds for the message, which is why the expected
    // text is built from 1000 and 500000.
    EXPECT_EQ(message, OutOfRange(1000, 500000));
    EXPECT_EQ(Enter(fbs, CEntryDlgBase::kEditId, "120"), 120u);
}

// The gain is a whole number with both limits included. Unreadable text and a number outside the
// range get different messages.
TEST_F(EntryDlgTest, GainKeepsToItsRange)
{
    // A null message means that no box may appear.
    struct { const char* text; std::optional<std::uint32_t> value; const char16_t* message; } const cases[] = {
        {"250", 250u, nullptr},
        {" 100 ", 100u, nullptr},
        {"99", std::nullopt, u"ids_outofrange"},
        {"1601", std::nullopt, u"ids_outofrange"},
        {"70000", std::nullopt, u"ids_outofrange"}, // not cut to 4464
        {"", std::nullopt, u"ids_outofrange"},      // empty reads 0
        {"12a", std::nullopt, u"ids_inputv"},
    };
    for (const auto& c : cases) {
        CGainDlg dialog;
        dialog.SetValues(100, 1600, 300);
        dialog.open();
        EXPECT_EQ(dialog.windowTitle(), "Gain");
        EXPECT_EQ(RangeOf(dialog), "Range: [100, 1600]");
        EXPECT_EQ(Edit(dialog, CEntryDlgBase::kEditId)->text(), "300");
        EXPECT_EQ(Enter(dialog, CEntryDlgBase::kEditId, c.text), c.value) << c.text;
        EXPECT_EQ(message, c.message ? Text(c.message) : QString()) << c.text;
        if (!c.value) {
            EXPECT_EQ(dialog.focusWidget(), Edit(dialog, CEntryDlgBase::kEditId)) << c.text;
        }
    }
    // 4464 is inside a wide range, so a cut 70000 would have been applied.
    CGainDlg wide;
    wide.SetValues(0, 65535, 0);
    wide.open();
    EXPECT_EQ(Enter(wide, CEntryDlgBase::kEditId, "70000"), std::nullopt);
    // The largest 16-bit value is still accepted, in the dialog that has just refused 70000.
    EXPECT_EQ(Enter(wide, CEntryDlgBase::kEditId, "65535"), 65535u);
}

} // namespace

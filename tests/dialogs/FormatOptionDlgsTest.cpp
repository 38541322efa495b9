// The measurement warning, the FITS options and the SER options.

#include "dialogs/FitsDlg.h"
#include "dialogs/SerDlg.h"
#include "dialogs/SftDlg.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/core/LibrarySettings.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Checks three dialogs that ask about a file format's limits or options, by opening them, clicking
// their buttons and reading back both the result and what was stored. The measurement warning and
// the FITS options keep their settings in the program's profile, the SER options in the capture
// library's settings. A test writes the stored values first, since the dialogs show them when they
// open, and reads them again after the closing click. Buttons are found by number: 1 confirms and
// 2 cancels.
const QString kSettings = QStringLiteral("Settings");

struct FormatOptionDlgsTest : testing::Test
{
    FormatOptionDlgsTest()
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // Several tests write to this section, so it is emptied first; otherwise a stretch stored
        // by one test would show up in the next.
        AppProfile().DeleteSection(kSettings);
    }
};

TEST_F(FormatOptionDlgsTest, MeasurementWarningListsTheFormatsThatKeepTheBlock)
{
    // The limit for JPEG lies between the first two rows: a block of 65000 still lists it, 65001
    // does not. The other three formats are listed at each size.
    const struct { std::uint32_t size; bool jpeg; } rows[] = {{65000, true}, {65001, false}, {1 << 20, false}};
    for (const auto& r : rows) {
        CSftDlg dialog(r.size);
        dialog.open();
        const QString text = dialog.TextLabel()->text();
        EXPECT_TRUE(text.startsWith("The chosen file format cannot keep the measurements."));
        EXPECT_EQ(text.contains("\n    JPEG Image (*.jpg;*.jpeg;*.jpe;*.jfif)"), r.jpeg) << r.size;
        EXPECT_TRUE(text.contains("\n    Portable Network Graphics (*.png)"));
        EXPECT_TRUE(text.contains("\n    Tagged Image File Format (*.tif;*.tiff)"));
        EXPECT_TRUE(text.contains("\n    Image with Measurements (*.tft)"));
        EXPECT_FALSE(text.contains("*.bmp"));
    }
}

TEST_F(FormatOptionDlgsTest, MeasurementWarningAnswersAndItsReminder)
{
    struct Row { int button; int result; };
    // Each answer needs a dialog of its own, because the click closes it. The result tells the
    // caller which way to go on: save anyway, give up, or choose another format.
    for (const Row r : {Row{1, CSftDlg::kContinue}, Row{2, CSftDlg::kCancel}, Row{1092, CSftDlg::kReselect}}) {
        CSftDlg dialog(70000);
        dialog.open();
        dialog.Item<QPushButton>(r.button)->click();
        EXPECT_EQ(dialog.result(), r.result) << r.button;
        EXPECT_FALSE(dialog.isVisible());
    }

    CSftDlg dialog(70000);
    dialog.open();
    EXPECT_EQ(dialog.DontRemind()->text(), "Don't remind later.");
    dialog.DontRemind()->click();
    // The box writes its setting on the click itself, before any answer is given. The fallback of
    // -1 tells a stored 0 from a missing entry.
    EXPECT_EQ(AppProfile().GetInt(kSettings, "RemindSaveNotSft", -1), 0);
    dialog.DontRemind()->click();
    EXPECT_EQ(AppProfile().GetInt(kSettings, "RemindSaveNotSft", -1), 1);
}

TEST_F(FormatOptionDlgsTest, FitsStretchOnlyForNineToFifteenBits)
{
    AppProfile().WriteInt(kSettings, "FitsStretch", 1);
    // The stored stretch is 1 throughout. At 8 and 16 bits the box is disabled and shows No in
    // spite of it; at 9, 12 and 15 bits it is enabled and shows the stored Yes.
    const struct { int bits; bool enabled; int shown; } rows[] = {{8, false, 0}, {16, false, 0}, {12, true, 1}, {9, true, 1}, {15, true, 1}};
    for (const auto& r : rows) {
        CFitsDlg dialog(false, r.bits);
        dialog.open();
        EXPECT_EQ(dialog.StretchBox()->isEnabled(), r.enabled) << r.bits;
        EXPECT_EQ(dialog.StretchBox()->currentText(), r.shown ? "Yes" : "No") << r.bits;
        EXPECT_FALSE(dialog.CompressionBox()->isEnabled());
        EXPECT_EQ(dialog.CompressionBox()->currentText(), "None");
        EXPECT_EQ(dialog.CompressionBox()->count(), 4);
        EXPECT_TRUE(dialog.SaveDefaults()->isEnabled());
        EXPECT_FALSE(dialog.SaveDefaults()->isChecked());
        dialog.reject();
    }
    // A stored value out of range is clamped.
    AppProfile().WriteInt(kSettings, "FitsStretch", 7);
    // Twelve bits are used because the box follows the stored value there; 7 selects the last
    // entry, index 1.
    CFitsDlg clamped(false, 12);
    clamped.open();
    EXPECT_EQ(clamped.StretchBox()->currentIndex(), 1);
}

TEST_F(FormatOptionDlgsTest, FitsDefaultsModeStoresTheStretchOnlyWhereItApplies)
{
    for (const int bits : {8, 12, 16}) {
        // Written anew in each round: the 12-bit round stores 0, which would otherwise still be
        // there when the 16-bit round expects an untouched 1.
        AppProfile().WriteInt(kSettings, "FitsStretch", 1);
        CFitsDlg dialog(true, bits);
        dialog.open();
        EXPECT_TRUE(dialog.SaveDefaults()->isChecked());
        EXPECT_FALSE(dialog.SaveDefaults()->isEnabled());
        dialog.StretchBox()->setCurrentIndex(0);
        dialog.Item<QPushButton>(1)->click();
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_EQ(dialog.Stretch(), 0);
        // Stretch() reports 0 for all three depths, but the profile changes from 1 to 0 at 12 bits
        // alone. At 8 and 16 bits the user's earlier choice survives.
        EXPECT_EQ(AppProfile().GetInt(kSettings, "FitsStretch", -1), bits == 12 ? 0 : 1) << bits;
    }

    // One save's options are stored only when asked; Defaults turns the stretch on.
    AppProfile().WriteInt(kSettings, "FitsStretch", 0);
    CFitsDlg once(false, 12);
    once.open();
    once.DefaultsButton()->click();
    EXPECT_EQ(once.StretchBox()->currentIndex(), 1);
    once.Item<QPushButton>(1)->click();
    EXPECT_EQ(once.Stretch(), 1);
    // The save at hand gets the stretch of 1, while the profile keeps 0 because the box for saving
    // defaults was not ticked.
    EXPECT_EQ(AppProfile().GetInt(kSettings, "FitsStretch", -1), 0);
}

TEST_F(FormatOptionDlgsTest, SerOptionsLiveWithTheCaptureLibrary)
{
    velcor::LibrarySettings& library = velcor::LibrarySettings::Instance();
    // The fixture does not reset these entries, so the test sets its own start. The byte order is
    // stored as text here on purpose: with the text "0" the dialog shows Big Endian, whereas the
    // integer 0 that OK stores below shows Little Endian.
    library.SetText("SerByteOrder", "0");
    library.SetInt("SerStretch", 0);
    {
        CSerDlg dialog;
        dialog.open();
        EXPECT_EQ(dialog.ByteOrderBox()->currentText(), "Big Endian");
        EXPECT_EQ(dialog.StretchBox()->currentText(), "No");
        // Index 0 is Little Endian. OK replaces the text entry with the integer 0, which the next
        // dialog reads.
        dialog.ByteOrderBox()->setCurrentIndex(0);
        dialog.Item<QPushButton>(1)->click();
    }
    EXPECT_EQ(library.Int("SerByteOrder", -1), 0);
    EXPECT_EQ(library.Int("SerStretch", -1), 0);
    {
        CSerDlg dialog;
        dialog.open();
        EXPECT_EQ(dialog.ByteOrderBox()->currentText(), "Little Endian");
        // Defaults selects 1 for both options, but the library's settings are checked after OK has
        // been clicked.
        dialog.DefaultsButton()->click();
        dialog.Item<QPushButton>(1)->click();
    }
    EXPECT_EQ(library.Int("SerByteOrder", -1), 1);
    EXPECT_EQ(library.Int("SerStretch", -1), 1);
    {
        // Cancel keeps what is stored.
        CSerDlg dialog;
        dialog.open();
        // The selection moves away from the stored 1, so that a Cancel which saved would be
        // noticed below.
        dialog.ByteOrderBox()->setCurrentIndex(0);
        dialog.Item<QPushButton>(2)->click();
    }
    EXPECT_EQ(library.Int("SerByteOrder", -1), 1);
}

} // namespace

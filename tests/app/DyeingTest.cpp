// Process > Dyeing on image windows of the program as its start-up assembles it:
// palette and deep images, the undo entry and the stored choice; the colour comes
// from an injected picker in place of the modal colour dialog.

#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "compose/composite/DyeingCommand.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramFixture.h"
#include "view/ImageDocument.h"
#include "view/ScopeView.h"
#include "view/UndoHistory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

// Runs the dyeing command through the program's own command routing, with a lambda standing in for
// the colour dialog. SetUp swaps the picker in and clears the stored dye, so that a test starts
// from the default colour. A test then sets `answer`, puts up an image with Show and calls Dye,
// while the picker notes what the command proposed in `offered` and `offeredName`. The pixels,
// colour table, undo entries and profile are read afterwards. TearDown puts the old picker back,
// because the lambda holds a pointer to this fixture.
class DyeingTest : public OrdinaryProgramTest
{
protected:
    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        // The base set-up may skip the test. The picker is then never swapped, which is why
        // TearDown asks IsSkipped too before putting `previous` back.
        if (IsSkipped())
            return;
        previous = std::exchange(Program::App().Composites().dyePicker, [this](QWidget*, COLORREF initial, QString* name) {
            offered = initial;
            offeredName = name ? *name : QString();
            // The name goes both ways: the proposed one has been copied to `offeredName` by now,
            // and only then is it overwritten.
            if (name)
                *name = QStringLiteral("Test dye");
            return answer;
        });
        ForgetDye();
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            Program::App().Composites().dyePicker = previous;
            ForgetDye();
        }
        OrdinaryProgramTest::TearDown();
    }
    static void ForgetDye()
    {
        // The choice is kept in the profile, so one left by an earlier test would be proposed here
        // in place of the default.
        AppProfile().DeleteEntry(QStringLiteral("Settings"), QStringLiteral("DyeColor"));
        AppProfile().DeleteEntry(QStringLiteral("Settings"), QStringLiteral("DyeName"));
    }
    // The image in a new window of the program, the active one.
    static CScopeView* Show(DibHandle image)
    {
        CScopeView* view = Program::App().OpenDibInNewWindow(image, QByteArray(), nullptr, false, 0.0, true, 0, 0, {});
        ProcessEvents();
        return view;
    }
    // Picks Process > Dyeing from the main menu for the active window.
    static bool Dye() { return Program::Trigger(ID_PROCESS_DYEING); }

    DyeColorPicker previous;
    COLORREF answer = kNoColor;
    COLORREF offered = 0;
    QString offeredName;
};

TEST_F(DyeingTest, WhiteKeepsThePixelsButAddsItsUndoEntry)
{
    DibHandle image(DibCreate(8, 4, 24));
    // The largest value is 10 * 23 + 3 = 233, so no byte wraps. Eight pixels of three bytes make
    // rows of 24 bytes, already a multiple of four, so the comparison below meets no padding.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 24; ++x)
            DibRow(image.get(), y)[x] = std::uint8_t(10 * x + y);
    // The copy has to be taken before Show, which is given the only handle to the image.
    DibHandle copy(DibCreate(8, 4, 24));
    std::memcpy(DibBits(copy.get()), DibBits(image.get()), DibStride(image.get()) * 4);
    CScopeView* view = Show(std::move(image));
    ASSERT_NE(view, nullptr);

    answer = kWhiteColor;
    ASSERT_TRUE(Dye());
    // A COLORREF keeps red in its lowest byte, so 255 is 0x0000FF.
    EXPECT_EQ(offered, 255u); // the default dye is red
    EXPECT_EQ(std::memcmp(DibBits(view->Document()->Image()), DibBits(copy.get()), DibStride(copy.get()) * 4), 0);
    ASSERT_FALSE(view->Document()->Undo().Entries().empty());
    EXPECT_TRUE(view->Document()->Undo().Entries().back().label.endsWith(QStringLiteral("255, 255, 255")));
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("DyeColor"), 0), int(kWhiteColor));
    EXPECT_EQ(AppProfile().GetString(QStringLiteral("Settings"), QStringLiteral("DyeName")), QStringLiteral("Test dye"));

    // Cancel changes nothing.
    const std::size_t entries = view->Document()->Undo().Entries().size();
    // With kNoColor from the picker the command still counts as run, so Dye returns true. The name
    // it proposes this time is the one the first run stored.
    answer = kNoColor;
    ASSERT_TRUE(Dye());
    EXPECT_EQ(view->Document()->Undo().Entries().size(), entries);
    EXPECT_EQ(offeredName, QStringLiteral("Test dye"));
}

TEST_F(DyeingTest, RedKeepsOnlyTheRedOfEveryPaletteEntry)
{
    DibHandle image(DibCreate(4, 4, 8)); // the grey ramp
    CScopeView* view = Show(std::move(image));
    answer = 0x0000FF; // red
    ASSERT_TRUE(Dye());
    const RGBQUAD* table = DibColorTable(view->Document()->Image());
    // Entry i of the ramp is the grey (i, i, i). Full red keeps i in the red channel, and the
    // other two are multiplied by zero.
    for (int i : {0, 1, 128, 255}) {
        EXPECT_EQ(table[i].rgbRed, i) << i;
        EXPECT_EQ(table[i].rgbGreen, 0) << i;
        EXPECT_EQ(table[i].rgbBlue, 0) << i;
    }
    EXPECT_TRUE(view->Document()->Undo().Entries().back().label.endsWith(QStringLiteral("255, 0, 0")));
}

TEST_F(DyeingTest, GreyScalesEverySampleOfADeepImage)
{
    DibHandle image(DibCreate(3, 2, 48));
    for (int y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(DibRow(image.get(), y));
        // Three pixels of three channels give nine samples a row, each with its own value, so a
        // swapped sample or row would show.
        for (int i = 0; i < 9; ++i)
            row[i] = std::uint16_t(1000 * (i + 1) + y);
    }
    CScopeView* view = Show(std::move(image));
    answer = 0x808080;
    ASSERT_TRUE(Dye());
    for (int y = 0; y < 2; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(DibRow(view->Document()->Image(), y));
        // Each sample is multiplied by 128 / 255 and rounded down: 1000 becomes 128000 / 255 =
        // 501. The product outgrows 16 bits, so it is worked out in unsigned int.
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(row[i], (1000u * unsigned(i + 1) + unsigned(y)) * 128u / 255u) << i;
    }
}

TEST_F(DyeingTest, SixteenBitImagesCannotBeDyed)
{
    // 16-bit images (5-5-5) are only read from files; made here by hand.
    PackedDib* sixteen = DibAllocate(40 + DibStride(4, 16) * 4);
    // The block holds 40 header bytes and four rows of 4 * 2 = 8 bytes.
    ASSERT_TRUE(sixteen);
    *sixteen = BITMAPINFOHEADER{40, 4, 4, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
    CScopeView* view = Show(DibHandle(sixteen));
    ASSERT_TRUE(view->Document()->Image());
    EXPECT_FALSE(Program::IsEnabled(ID_PROCESS_DYEING));
}

} // namespace

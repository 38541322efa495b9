// Process > Dyeing on image windows of the real main frame: palette and deep
// images, the undo entry and the stored choice; the colour comes from an injected
// picker.

#include "app/MainFrame.h"
#include "app/MainFramePointer.h"
#include "app/ScopeApp.h"
#include "compose/composite/CompositeCommands.h"
#include "compose/composite/DyeingCommand.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/CommandRouter.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TestEnvironment.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/ViewLoader.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstring>
#include <memory>

namespace {

class DyeingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        InstallCompositeCommands();
        frame = std::make_unique<CMainFrame>();
        g_pMainFrame = frame.get();
        ASSERT_TRUE(frame->LoadFrame(128));
        frame->resize(1000, 700);
        frame->show();
        previous = SetDyeColorPicker([this](QWidget*, COLORREF initial, QString* name) {
            offered = initial;
            offeredName = name ? *name : QString();
            if (name)
                *name = QStringLiteral("Test dye");
            return answer;
        });
        AppProfile().DeleteSection("Settings");
    }
    void TearDown() override
    {
        SetDyeColorPicker(previous);
        for (QMdiSubWindow* child : frame->MdiClient()->subWindowList())
            delete child;
        ProcessEvents();
        frame.reset();
        g_pMainFrame = nullptr;
        theApp.OpenViewList.clear();
        AppProfile().DeleteSection("Settings");
    }
    CScopeView* Show(DibHandle image)
    {
        auto* child = static_cast<CImageFrame*>(frame->CreateChildFrame(&CImageFrame::CreateObject, 130, true));
        child->View()->Loader().InitImage(std::move(image), QByteArray(), 1, 1, QString(), nullptr, false, 0.0);
        ProcessEvents();
        return child->View();
    }
    bool Enabled(CScopeView* view)
    {
        CommandUi ui(ID_PROCESS_DYEING);
        view->RunUpdate(ui);
        return ui.IsEnabled();
    }

    std::unique_ptr<CMainFrame> frame;
    DyeColorPicker previous;
    COLORREF answer = kNoColor;
    COLORREF offered = 0;
    QString offeredName;
};

TEST_F(DyeingTest, WhiteKeepsThePixelsButAddsItsUndoEntry)
{
    DibHandle image(DibCreate(8, 4, 24));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 24; ++x)
            DibRow(image.get(), y)[x] = std::uint8_t(10 * x + y);
    DibHandle copy(DibCreate(8, 4, 24));
    std::memcpy(DibBits(copy.get()), DibBits(image.get()), DibStride(image.get()) * 4);
    CScopeView* view = Show(std::move(image));
    ASSERT_TRUE(Enabled(view));

    answer = kWhiteColor;
    view->RunCommand(ID_PROCESS_DYEING);
    EXPECT_EQ(offered, 255u); // the default dye is red
    EXPECT_EQ(std::memcmp(DibBits(view->Document()->Image()), DibBits(copy.get()), DibStride(copy.get()) * 4), 0);
    ASSERT_FALSE(view->Document()->Undo().Entries().empty());
    EXPECT_TRUE(view->Document()->Undo().Entries().back().label.endsWith(QStringLiteral("255, 255, 255")));
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("DyeColor"), 0), int(kWhiteColor));
    EXPECT_EQ(AppProfile().GetString(QStringLiteral("Settings"), QStringLiteral("DyeName")), QStringLiteral("Test dye"));

    // Cancel changes nothing.
    const std::size_t entries = view->Document()->Undo().Entries().size();
    answer = kNoColor;
    view->RunCommand(ID_PROCESS_DYEING);
    EXPECT_EQ(view->Document()->Undo().Entries().size(), entries);
    EXPECT_EQ(offeredName, QStringLiteral("Test dye"));
}

TEST_F(DyeingTest, RedKeepsOnlyTheRedOfEveryPaletteEntry)
{
    DibHandle image(DibCreate(4, 4, 8)); // the grey ramp
    CScopeView* view = Show(std::move(image));
    answer = 0x0000FF; // red
    view->RunCommand(ID_PROCESS_DYEING);
    const RGBQUAD* table = DibColorTable(view->Document()->Image());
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
        for (int i = 0; i < 9; ++i)
            row[i] = std::uint16_t(1000 * (i + 1) + y);
    }
    CScopeView* view = Show(std::move(image));
    answer = 0x808080;
    view->RunCommand(ID_PROCESS_DYEING);
    for (int y = 0; y < 2; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(DibRow(view->Document()->Image(), y));
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(row[i], (1000u * unsigned(i + 1) + unsigned(y)) * 128u / 255u) << i;
    }
}

TEST_F(DyeingTest, SixteenBitImagesCannotBeDyed)
{
    // 16-bit images (5-5-5) are only read from files; made here by hand.
    PackedDib* sixteen = DibAllocate(40 + DibStride(4, 16) * 4);
    ASSERT_TRUE(sixteen);
    *sixteen = BITMAPINFOHEADER{40, 4, 4, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
    CScopeView* view = Show(DibHandle(sixteen));
    ASSERT_TRUE(view->Document()->Image());
    EXPECT_FALSE(Enabled(view));
}

} // namespace

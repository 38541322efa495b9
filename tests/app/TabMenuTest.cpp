// The MDI tab menu of the program's main window as its start-up assembles it:
// which items each kind of child window offers, without tab groups.

#include "app/MainFrame.h"
#include "core/BrandInfo.h"
#include "core/LiveFrameSlot.h"
#include "app/ScopeApp.h"
#include "platform/CommandRouter.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramFixture.h"
#include "ui/MdiTabColors.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/ViewLoader.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStringList>
#include <QImage>
#include <QTabBar>

namespace {

// Runs on the main window that OrdinaryProgramTest sets up, where the other tab tests build their
// own. The fixture borrows that frame, sets a popup shower that records the item texts in shown,
// and asks for the menu of the active child through MenuOfActiveTab. Tests therefore have to make
// the wanted window active first.
class TabMenuTest : public OrdinaryProgramTest
{
protected:
    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        // A skip raised in the base SetUp returns from that function only, so it must be checked
        // here before the main frame is touched.
        if (IsSkipped())
            return;
        frame = &Program::MainFrame();
        // The menu as it would pop up: its items.
        frame->SetPopupShower([this](QMenu& menu, const QPoint&) {
            shown.clear();
            for (const QAction* action : menu.actions())
                shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
        });
        frame->resize(1200, 800);
        ProcessEvents();
    }
    void TearDown() override
    {
        // The frame is null after a skipped SetUp. Otherwise the shower must be taken out, as it
        // captures this fixture and would write into a destroyed object if a menu came up later.
        if (frame)
            frame->SetPopupShower({});
        OrdinaryProgramTest::TearDown();
    }
    // Calls the frame's menu handler directly and not through a tab. A return of true means that a
    // menu was shown, and shown is cleared first so that old items cannot pass for new ones.
    QStringList MenuOfActiveTab()
    {
        shown.clear();
        EXPECT_TRUE(frame->OnShowMDITabContextMenu(QPoint(10, 10), 0, false));
        return shown;
    }

    // Borrowed from the program and not deleted here; stays null when the test is skipped.
    CMainFrame* frame = nullptr;
    QStringList shown;
};

TEST_F(TabMenuTest, AnUntitledImageOffersRenameWithoutTabGroups)
{
    auto* child = static_cast<CImageFrame*>(frame->CreateChildFrame([&] { return CImageFrame::CreateObject(frame->Settings(), frame->Offers(), frame->Services()); }, 130, true));
    child->View()->Loader().InitImage(DibHandle(DibCreate(64, 48, 24)), QByteArray(), 1, 1, QString(), nullptr, false, 0.0);
    ProcessEvents();
    const QStringList items = MenuOfActiveTab();
    EXPECT_TRUE(items.contains(QStringLiteral("&Close"))) << items.join('|').toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Close All &But This")));
    EXPECT_TRUE(items.contains(QStringLiteral("&Rename...")));
    EXPECT_FALSE(items.contains(QStringLiteral("New &Horizontal Tab Group")));
    EXPECT_FALSE(items.contains(QStringLiteral("Move to Ne&xt Tab Group")));
    // An untitled image has no file to copy or open.
    EXPECT_FALSE(items.contains(QStringLiteral("Cop&y Full Path")));
    // Both first() and last() need at least one item, so an empty menu ends the test here.
    ASSERT_FALSE(items.isEmpty());
    EXPECT_NE(items.last(), QStringLiteral("-"));
    EXPECT_NE(items.first(), QStringLiteral("-"));
    // Two separators in a row would appear in the joined text as "-|-", as in
    // "&Close|-|-|&Rename...".
    EXPECT_FALSE(items.join('|').contains(QStringLiteral("-|-")));

    // A tab drop is the tab bar's own; without an active child nothing shows.
    EXPECT_FALSE(frame->OnShowMDITabContextMenu(QPoint(), 0, true));
}

TEST_F(TabMenuTest, LiveAndOtherWindowsOfferNeitherRenameNorFileProperties)
{
    frame->CreateChildFrame([&] { return CVideoFrame::CreateObject(frame->Settings(), frame->Offers(), frame->Services()); }, 130, true);
    ProcessEvents();
    QStringList items = MenuOfActiveTab();
    EXPECT_TRUE(items.contains(QStringLiteral("&Close"))) << items.join('|').toStdString();
    EXPECT_FALSE(items.contains(QStringLiteral("&Rename...")));
    EXPECT_FALSE(items.contains(QStringLiteral("File &Properties...")));

    // Any other child window takes the short menu.
    auto* other = new QWidget;
    QMdiSubWindow* sub = frame->MdiClient()->addSubWindow(other);
    sub->show();
    // The menu is built for the active child, so the new window is activated explicitly.
    frame->MdiClient()->setActiveSubWindow(sub);
    ProcessEvents();
    items = MenuOfActiveTab();
    EXPECT_TRUE(items.contains(QStringLiteral("&Close"))) << items.join('|').toStdString();
    EXPECT_FALSE(items.contains(QStringLiteral("Close All &Temporary Images")));
    EXPECT_FALSE(items.contains(QStringLiteral("&Rename...")));

    // Close closes the active child.
    const int before = int(frame->MdiClient()->subWindowList().size());
    AppCommands().Execute(ID_MDI_CLOSE);
    ProcessEvents();
    EXPECT_EQ(int(frame->MdiClient()->subWindowList().size()), before - 1);
}

TEST_F(TabMenuTest, ARightClickOnATabShowsTheMenu)
{
    auto* child = static_cast<CImageFrame*>(frame->CreateChildFrame([&] { return CImageFrame::CreateObject(frame->Settings(), frame->Offers(), frame->Services()); }, 130, true));
    child->View()->Loader().InitImage(DibHandle(DibCreate(64, 48, 24)), QByteArray(), 1, 1, QString(), nullptr, false, 0.0);
    ProcessEvents();
    QTabBar* tabs = frame->MdiClient()->findChild<QTabBar*>();
    ASSERT_TRUE(tabs);
    // Under this policy Qt turns a right click into the signal emitted below, so the test can emit
    // it itself.
    ASSERT_EQ(tabs->contextMenuPolicy(), Qt::CustomContextMenu);
    emit tabs->customContextMenuRequested(tabs->tabRect(0).center());
    // No events are processed in between, so the menu has to come up during the signal itself.
    EXPECT_TRUE(shown.contains(QStringLiteral("&Rename...")));
}

TEST_F(TabMenuTest, TabsTakeTheStyleColoursInTurnAcrossARestyle)
{
    // Five tabs are one more than the distinct dark greys, so the last one shows the sequence
    // starting again at 0x30.
    for (int i = 0; i < 5; ++i) {
        auto* child = static_cast<CImageFrame*>(frame->CreateChildFrame([&] { return CImageFrame::CreateObject(frame->Settings(), frame->Offers(), frame->Services()); }, 130, true));
        child->View()->Loader().InitImage(DibHandle(DibCreate(32, 24, 24)), QByteArray(), 1, 1, QString(), nullptr, false, 0.0);
    }
    ProcessEvents();
    QTabBar* tabs = frame->MdiClient()->findChild<QTabBar*>();
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 5);

    // The same five tabs go through both styles; nothing is reopened, so the colours must change
    // on existing tabs.
    ApplyUiStyle(4, AppProfile(), frame);
    ProcessEvents();
    ASSERT_TRUE(InstalledVisualManager().IsDarkStyle());
    const QColor greys[] = {QColor(0x30, 0x30, 0x30), QColor(0x50, 0x50, 0x50), QColor(0x40, 0x40, 0x40),
                            QColor(0x60, 0x60, 0x60), QColor(0x30, 0x30, 0x30)};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(MdiTabColor(tabs, i), greys[i]) << i;
    // The tabs show the colours: a point inside the second tab, away from its text.
    const QImage dark = tabs->grab().toImage();
    const QRect second = tabs->tabRect(1);
    EXPECT_EQ(QColor(dark.pixel(second.left() + 2, second.bottom() - 3)), greys[1]);
    // The close buttons are a white cross on the tab's grey, not a light box.
    QWidget* close = nullptr;
    // The side of the close button depends on the widget style, so both are tried; a side without
    // a button gives null.
    for (const QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
        if (QWidget* button = tabs->tabButton(1, side))
            close = button;
    ASSERT_TRUE(close);
    // The button is a child of the tab bar, so its geometry serves directly as the area to cut
    // from the image.
    const QImage cross = dark.copy(close->geometry());
    int white = 0, bright = 0;
    for (int y = 0; y < cross.height(); ++y)
        for (int x = 0; x < cross.width(); ++x) {
            const QColor c(cross.pixel(x, y));
            // All three channels must exceed 200. The tab's grey of 0x50, which is 80, counts
            // neither here nor as bright.
            white += c.red() > 200 && c.green() > 200 && c.blue() > 200 ? 1 : 0;
            bright += c.lightness() > 128 ? 1 : 0;
        }
    // With the variable set, the picture is also saved to the path it holds; the checks do not
    // depend on it.
    if (qEnvironmentVariableIsSet("NORVANE_TAB_SHOT"))
        dark.save(qEnvironmentVariable("NORVANE_TAB_SHOT"));
    EXPECT_GT(white, 4);
    // Less than a third may be bright: of the 256 pixels in a 16 by 16 button, 85 pass (255) and
    // 86 fail (258).
    EXPECT_LT(bright * 3, cross.width() * cross.height()) << "the button is drawn as a light box";

    ApplyUiStyle(0, AppProfile(), frame);
    ProcessEvents();
    // Indexed from 0 to 4 below, so the list must hold at least five colours.
    const std::vector<QColor> light = MdiTabAutoColorList(false);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(MdiTabColor(tabs, i), light[std::size_t(i)]) << i;
}

} // namespace

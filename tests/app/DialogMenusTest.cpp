// The menus that dialogs open from their own buttons, used as a user does: the
// menu is opened by a click on its button, its items must be enabled while it
// shows, and the item clicked must reach the dialog. Counting on a picture of
// dark discs goes the whole way, from the main menu to the result pane.

#include "app/MainFrame.h"
#include "counting/auto/CountAutoDlg.h"
#include "counting/auto/CountColorCubeDlg.h"
#include "counting/manual/CountManualDlg.h"
#include "counting/results/CountResultModel.h"
#include "counting/results/CountResultPane.h"
#include "counting/results/MFCListCtrlCountResult.h"
#include "measure/settings/CalibrateDlg.h"
#include "measure/settings/CalibrateIds.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCounting.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

// What a popup menu showed while it was open.
struct ShownMenu
{
    bool shown = false;
    QStringList items;    // the texts, without their "&"
    QStringList disabled; // those greyed
};

// Runs `open`, which shows a popup menu and returns when it closes (as a menu
// button's click does). While the menu shows, its items are read and the item of
// `pick` is clicked with the mouse; with 0 the menu is closed unchosen.
ShownMenu WhileMenuShows(const std::function<void()>& open, UINT pick)
{
    ShownMenu shown;
    auto* poll = new QTimer;
    poll->setInterval(10);
    int tries = 0;
    QObject::connect(poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (++tries > 300)
                poll->stop();
            return;
        }
        poll->stop();
        shown.shown = true;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QString text = action->text().remove(u'&');
            shown.items << text;
            if (!action->isEnabled())
                shown.disabled << text;
            if (pick != 0 && CommandRouter::CommandId(action) == pick)
                chosen = action;
        }
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    poll->start();
    open();
    ProcessEvents();
    delete poll;
    return shown;
}

// The ordinary edition as its start-up assembles it.
class DialogMenusTest : public OrdinaryProgramTest
{
protected:
    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        if (IsSkipped())
            return;
        Program::MainFrame().resize(1600, 1000);
        ProcessEvents();
    }

    // Black discs of the given radii in a row on white, 24 bits, without
    // antialiasing, written by ImageMagick.
    CScopeView* OpenDarkDiscs(const std::vector<int>& radii)
    {
        const QString path = m_dir.filePath(QStringLiteral("dark-discs.png"));
        QStringList args{"-size", "900x300", "xc:white", "+antialias", "-fill", "black"};
        int x = 20;
        for (int r : radii) {
            x += r;
            args << "-draw" << QStringLiteral("circle %1,150 %2,150").arg(x).arg(x + r);
            x += r + 20;
        }
        args << "PNG24:" + path;
        EXPECT_EQ(QProcess::execute(QStringLiteral("convert"), args), 0);
        CScopeFrame* frame = Program::OpenImage(path);
        return frame ? frame->View() : nullptr;
    }

    QTemporaryDir m_dir;
    MessageBoxRecorder m_boxes;
};

TEST_F(DialogMenusTest, AnAutomaticCountMadeFromTheAddMenu)
{
    const std::vector<int> radii{20, 30, 40, 50, 60};
    CScopeView* view = OpenDarkDiscs(radii);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->Document()->Image()->biBitCount, 24);
    ASSERT_TRUE(Program::Trigger(ID_PROCESS_COUNT_AUTO));
    auto* dialog = dynamic_cast<CCountAutoDlg*>(view->Dialogs().autoCount);
    ASSERT_TRUE(dialog);

    // Every method is offered; the dark one is chosen.
    const ShownMenu menu = WhileMenuShows([&] { QTest::mouseClick(dialog->AddButton(), Qt::LeftButton); },
                                          ID_COUNT_AUTO_OTSU_DARK);
    ASSERT_TRUE(menu.shown);
    EXPECT_EQ(menu.items, (QStringList{"RGB Histogram...", "HSV Histogram...", "Color Cube...", "Watershed...",
                                       "OTSU Dark...", "OTSU Bright..."}));
    EXPECT_EQ(menu.disabled, QStringList());
    CCountOtsuDlg* page = dialog->OtsuPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Method(), 4);
    QTest::mouseClick(page->OkButton(), Qt::LeftButton);
    ProcessEvents();
    EXPECT_FALSE(dialog->OtsuPage());
    ASSERT_EQ(view->Counting().Categories().size(), 1u);

    // The result pane lists the discs, each with its area.
    CCountResultPane* pane = CountResultPane();
    ASSERT_TRUE(pane);
    const CountResultModel& model = pane->List()->Model();
    ASSERT_TRUE(model.PerObject());
    const int areaColumn = int(model.Headers().indexOf(Text(u"ids_sheet4")));
    ASSERT_GE(areaColumn, 0);
    std::vector<double> areas;
    for (const CountResultRow& row : pane->List()->TableModel()->Rows())
        if (row.tag >= 0)
            areas.push_back(row.cells.value(areaColumn).toDouble());
    ASSERT_EQ(areas.size(), radii.size());
    std::sort(areas.begin(), areas.end());
    for (std::size_t i = 0; i < radii.size(); ++i) {
        const double disc = std::numbers::pi * radii[i] * radii[i];
        EXPECT_NEAR(areas[i], disc, disc * 0.03) << "radius " << radii[i];
    }
}

TEST_F(DialogMenusTest, TheManualCountsExportMenuReachesTheDialog)
{
    CScopeView* view = OpenDarkDiscs({30, 30});
    ASSERT_TRUE(view);
    AppProfile().WriteInt(QStringLiteral("CountManual"), QStringLiteral("showSeq"), 0);
    ASSERT_TRUE(Program::Trigger(ID_PROCESS_COUNT_MANUAL));
    auto* dialog = dynamic_cast<CCountManualDlg*>(view->Dialogs().manualCount);
    ASSERT_TRUE(dialog);
    {
        const ModalAnswer<CCountManualAddDlg> answer([](CCountManualAddDlg& add) {
            add.NameEdit()->setText(QStringLiteral("disc"));
            add.accept();
        });
        dialog->OnAdd();
    }
    for (const QPoint at : {QPoint(50, 150), QPoint(130, 150)})
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->ImageToClientPoint(at));
    ProcessEvents();

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    auto* button = qobject_cast<QPushButton*>(dialog->GetDlgItem(CCountManualDlg::kExportId));
    ASSERT_TRUE(button && button->isEnabled());
    const ShownMenu menu =
        WhileMenuShows([&] { QTest::mouseClick(button, Qt::LeftButton); }, ID_COUNT_MANUAL_EXPORT_CLIPBOARD);
    ASSERT_TRUE(menu.shown);
    EXPECT_EQ(menu.items.size(), 3);
    EXPECT_EQ(menu.disabled, QStringList());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("disc")))
        << qPrintable(QGuiApplication::clipboard()->text());
}

TEST_F(DialogMenusTest, TheCalibrationsEndPointMenuSetsTheStyle)
{
    CScopeView* view = OpenDarkDiscs({30});
    ASSERT_TRUE(view);
    AppProfile().WriteInt("Settings", "EndPoint", 0);
    ASSERT_TRUE(Program::Trigger(ID_OPTIONS_CALIBRATE));
    auto* dialog = dynamic_cast<CCalibrateDlg*>(view->Dialogs().calibration);
    ASSERT_TRUE(dialog);
    auto* button = dialog->findChild<QToolButton*>(QString::number(calibrate_ids::kEndPoint));
    ASSERT_TRUE(button);
    const ShownMenu menu = WhileMenuShows([&] { QTest::mouseClick(button, Qt::LeftButton); }, ID_ENDPOINT_HSTYLE);
    ASSERT_TRUE(menu.shown);
    EXPECT_EQ(menu.items, (QStringList{"Normal", "H Style"}));
    EXPECT_EQ(menu.disabled, QStringList());
    EXPECT_EQ(dialog->EndPointStyle(), 1);
    EXPECT_EQ(AppProfile().GetInt("Settings", "EndPoint", -1), 1);
}

} // namespace

// Commands of the application object and the main frame, and the application's
// slot in the measurement hook table.

#include "core/AppDataPath.h"
#include "core/Magnifications.h"
#include "app/MainFrame.h"
#include "app/MeasurementChangeHook.h"
#include "app/ScopeApp.h"
#include "core/ProgramSettings.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/settings/DefOptionSheet.h"
#include "measure/units/LengthUnitTable.h"
#include "measure/units/UnitMenu.h"
#include "platform/CommandRouter.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <cstring>
#include <vector>

namespace {

// Answers the next modal dialog by calling `slot` ("accept" or "reject") on it.
void AnswerNextModal(const char* slot)
{
    // The timer has to be running before the command is executed: a modal dialog blocks the caller
    // in its own event loop, and the timer's ticks are what reach it there.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // Each tick looks for an active modal widget and does nothing until there is one. The timer is
    // stopped before the slot runs, so one call of this helper answers one dialog. The slot is
    // found by its name, so it must be invokable on the dialog, as QDialog's accept and reject
    // are.
    QObject::connect(timer, &QTimer::timeout, [timer, slot] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            QMetaObject::invokeMethod(modal, slot);
        }
    });
    timer->start();
}

TEST(ApplicationCommandsTest, ResetLayoutTakesEffectAtTheNextStart)
{
    // Takes the message box in the command's place, so the test can count it and check its type
    // without anyone pressing OK.
    MessageBoxRecorder boxes;
    ASSERT_TRUE(AppCommands().Execute(ID_WINDOW_RESET_LAYOUT));
    EXPECT_EQ(std::uint32_t(AppProfile().GetInt("Ui", "ResetLayout", 0)), 0x12345678u);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].type, MB_OK | MB_ICONINFORMATION);

    // The second call returns true with the same version stored, so the first call's false came
    // from the reset flag, which that call used up.
    AppProfile().WriteInt("Ui", "UiVersion", 21);
    EXPECT_FALSE(theApp.CheckUiVersion()) << "the reset is due";
    EXPECT_TRUE(theApp.CheckUiVersion()) << "and happens once";
}

// A window that notes the messages it is sent or posted.
template <class Base>
class Listener : public MessageReceiver<Base>
{
public:
    using MessageReceiver<Base>::MessageReceiver;
    LRESULT OnMessage(Message& m) override
    {
        // Notes the message and stops there; the base class does not get it.
        received.push_back({m.id, m.wParam});
        return 0;
    }
    std::vector<std::pair<UINT, WPARAM>> received;
};

// A main frame that notes its messages and still handles them, unlike Listener, so the commands
// under test run their real course.
class ApplicationCommandsRecordingFrame : public CMainFrame
{
public:
    explicit ApplicationCommandsRecordingFrame(ProgramSettings& settings)
        : CMainFrame(theApp.Sdks(), theApp.ProgramEdition(), settings)
    {
    }
    LRESULT OnMessage(Message& m) override
    {
        received.push_back({m.id, m.wParam});
        return CMainFrame::OnMessage(m);
    }
    std::vector<std::pair<UINT, WPARAM>> received;
};

TEST(ApplicationCommandsTest, MeasurementChangesReachTheWindowsThatShowThem)
{
    // Declared before the frame, which is constructed with it, so that it outlives the frame.
    ProgramSettings settings;
    ApplicationCommandsRecordingFrame frame(settings);
    // One listener is a child of the frame and the other a grandchild, with a plain widget between
    // them that notes nothing. Both are deleted with the frame through Qt's parent ownership.
    auto* pane = new Listener<QWidget>(&frame);
    auto* deep = new Listener<QWidget>(new QWidget(pane));
    theApp.SetMainWindow(&frame);
    const std::pair<UINT, WPARAM> unitChanged{wm::UnitOrScaleChanged, 17};

    MeasurementChangeHook(17, nullptr, nullptr);
    // Compared straight after the hook with no events processed in between, so the change has to
    // be sent, not posted.
    EXPECT_EQ(pane->received, (std::vector{unitChanged}));
    EXPECT_EQ(deep->received, (std::vector{unitChanged})) << "every descendant, at every depth";
    EXPECT_EQ(frame.received, (std::vector{unitChanged})) << "and the frame itself";

    frame.received.clear();
    // Three hook calls may give one ShowPane in all: codes 15 and 12 come while the pane is
    // wanted, code 10 after the option has been switched off.
    settings.startup.autoMeasurePane = 1;
    MeasurementChangeHook(15, nullptr, nullptr);
    MeasurementChangeHook(12, nullptr, nullptr);
    settings.startup.autoMeasurePane = 0;
    MeasurementChangeHook(10, nullptr, nullptr);
    // Delivers what was posted to the frame without running an event loop.
    QCoreApplication::sendPostedEvents(&frame);
    EXPECT_EQ(frame.received, (std::vector<std::pair<UINT, WPARAM>>{{wm::ShowPane, 535}}))
        << "the property pane shows once: only for a new measurement, only when wanted";
    // The frame dies at the end of this scope, so the application must let go of its address
    // first.
    theApp.SetMainWindow(nullptr);
}

// The magnification manager's OK: the index limited to the entries left, the table
// in the user's file, the main frame told. Cancel changes nothing.
TEST(ApplicationCommandsTest, EditedMagnificationsAreStoredAndAnnounced)
{
    ProgramSettings settings;
    ApplicationCommandsRecordingFrame frame(settings);
    theApp.SetMainWindow(&frame);
    ClearMagnifications();
    // Entries 0 to 2 get the names a, b, c and the resolutions 1000, 2000 and 3000, which makes 2
    // the last index in use; the current index 9 set below lies beyond it.
    for (char16_t i = 0; i < 3; ++i) {
        Magnifications()[i].name[0] = u'a' + i;
        Magnifications()[i].resolution = 1000.0 * (i + 1);
    }
    CurrentMagIndex = 9;
    QString path;
    ASSERT_TRUE(GetAppDataFilePath(path, ".magn"));
    // Removed first, so that a file found after the cancelled dialog could only have been written
    // by the command.
    QFile::remove(path);

    AnswerNextModal("reject");
    ASSERT_TRUE(AppCommands().Execute(ID_OPTIONS_MAGNIFICATION));
    QCoreApplication::sendPostedEvents(&frame);
    EXPECT_EQ(CurrentMagIndex, 9) << "the manager was cancelled";
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(frame.received.empty());

    AnswerNextModal("accept");
    ASSERT_TRUE(AppCommands().Execute(ID_OPTIONS_MAGNIFICATION));
    QCoreApplication::sendPostedEvents(&frame);
    // With three entries left, 9 is brought down to 2.
    EXPECT_EQ(CurrentMagIndex, 2);
    EXPECT_EQ(frame.received, (std::vector<std::pair<UINT, WPARAM>>{{wm::MagnificationChanged, 1}}));
    // A copy of the table, so that clearing the global one and loading it again compares what went
    // through the file with what was stored.
    const MagnificationTable stored = Magnifications();
    ClearMagnifications();
    theApp.LoadMagnifications();
    EXPECT_EQ(std::memcmp(&stored, &Magnifications(), sizeof stored), 0);
    EXPECT_EQ(CurrentMagIndex, 2);

    frame.received.clear();
    CurrentMagIndex = -4;
    // Called without the dialog: an index below the range becomes -1, no magnification, and not 0.
    theApp.StoreEditedMagnifications();
    EXPECT_EQ(CurrentMagIndex, -1);
    ClearMagnifications();
    theApp.StoreEditedMagnifications();
    theApp.SetMainWindow(nullptr);
    QFile::remove(path);
}

// Choosing a unit from the unit menu makes it current; the two option items open
// the measurement options. (That the change reaches the windows is tried on the
// program: UnitCommandsTest.)
TEST(ApplicationCommandsTest, UnitMenuCommandsChooseTheUnit)
{
    MessageBoxRecorder boxes;
    ProgramSettings settings;
    ApplicationCommandsRecordingFrame frame(settings);
    theApp.SetMainWindow(&frame);
    LoadLengthUnits(QStringLiteral("/nonexistent/norvane.unit"));
    // Fills the slots after the built-in units up to 15, so that 14 is a unit that can be chosen
    // while 20 stays a free slot.
    for (int i = kBuiltInUnitCount; i < 16; ++i)
        LengthUnitTable[std::size_t(i)] = LengthUnit{0, 1, double(i), QStringLiteral("U%1").arg(i), "u", "u"};
    CurrentLengthUnit = 0;
    // Taken after the frame exists, so a later difference means that a command opened or closed a
    // window.
    const QWidgetList windows = QApplication::topLevelWidgets();

    // Units 14 and 3 lie in the two separate id ranges: by res/OtherCommandIds.h, unit 3 is 31162
    // + 3 = 31165 and unit 14 is 31300 + 2 = 31302.
    ASSERT_TRUE(AppCommands().Execute(UnitCommandId(14)));
    EXPECT_EQ(CurrentLengthUnit, 14);
    ASSERT_TRUE(AppCommands().Execute(UnitCommandId(3)));
    EXPECT_EQ(CurrentLengthUnit, 3);
    ASSERT_TRUE(AppCommands().Execute(UnitCommandId(20)));
    EXPECT_EQ(CurrentLengthUnit, 3) << "a free slot is no unit";
    EXPECT_EQ(QApplication::topLevelWidgets(), windows) << "nothing else opens";
    EXPECT_TRUE(boxes.Boxes().empty());

    CommandUi ui(UnitCommandId(20));
    EXPECT_TRUE(frame.RunUpdate(ui));
    EXPECT_TRUE(ui.IsEnabled()) << "the unit commands are always enabled";
    // Customising opens the measurement options on the length-unit page, the angle
    // unit and the measurement pane's settings on their own pages.
    std::vector<int> startPages;
    {
        // Notes the page each sheet opens on and rejects it, which lets the blocked Execute
        // return. The three commands run in turn, so the list holds their pages in that order.
        const ModalAnswer<CDefOptionSheet> answer([&](CDefOptionSheet& sheet) {
            startPages.push_back(sheet.GetActiveIndex());
            sheet.reject();
        });
        EXPECT_TRUE(AppCommands().Execute(ID_UINT_CUSTOMIZE));
        EXPECT_TRUE(AppCommands().Execute(ID_ANGLE_UNIT));
        EXPECT_TRUE(AppCommands().Execute(ID_SHEET_SETTINGS));
    }
    EXPECT_EQ(startPages, (std::vector<int>{1, 2, 3}));

    // The unit table and the current unit are global, so the invented units are taken out again
    // for the tests that follow.
    LoadLengthUnits(QStringLiteral("/nonexistent/norvane.unit"));
    CurrentLengthUnit = 0;
    theApp.SetMainWindow(nullptr);
}

} // namespace

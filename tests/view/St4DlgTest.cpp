// The guiding dialog over the live view, on a recording guide port and on the
// simulated astronomy camera's own port (its SDK loaded by name).

#include "ViewFixtures.h"

#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/camsdk/WrenloxExports.h"
#include "libs/parlo/parlo.h"
#include "platform/CommandRouter.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/libs/SdkLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "view/CameraRoi.h"
#include "view/ScopeView.h"
#include "view/St4Dlg.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

SdkLibrary& Wrenlox()
{
    static SdkLibrary library("libwrenlox.so");
    return library;
}

// A guide port that records its pulses; busy until told otherwise.
class RecordingPort final : public camsdk::ICameraSt4
{
public:
    HRESULT QueryInterface(const camsdk::CameraIid&, void** out) override
    {
        *out = nullptr;
        // The dialog is handed its guide port directly, so this one offers no other interface; the
        // out pointer is nulled along with the error.
        return E_NOTIMPL;
    }
    unsigned AddRef() override { return ++references; }
    unsigned Release() override { return --references; }
    HRESULT Pulse(int direction, int milliseconds) override
    {
        pulses.emplace_back(direction, milliseconds);
        // Direction 4 is the stop and makes the port idle at once. 0 to 3 leave it busy with no
        // clock running, so a test decides when the pulse is over.
        idle = direction == 4;
        return S_OK;
    }
    int IsIdle() override { return idle ? 1 : 0; }

    std::vector<std::pair<int, int>> pulses;
    bool idle = true;
    // Starts with the test's own reference. Release only counts and deletes nothing, since the
    // port lives on the stack; after the dialog has gone the count must be 1 again.
    unsigned references = 1;
};

// The profile entry in which the dialog keeps its duration between runs.
const QString kSt4DlgSection = QStringLiteral("Settings");
const QString kSt4DlgEntry = QStringLiteral("St4DlgDuration");

class St4DlgTest : public ::testing::Test
{
protected:
    // The strings must be loaded before a dialog is made or an expected message is built.
    void SetUp() override { parlo_init(BinDir() + "/../parlo", "en"); }

    // A dialog as the view's command makes it, initialised and shown.
    CSt4Dlg* Open(camsdk::ICameraSt4* port, int duration)
    {
        // Made with new and not deleted by the tests, since the dialog deletes itself once it is
        // closed.
        auto* dialog = new CSt4Dlg(port, nullptr, duration, nullptr);
        dialog->show();
        return dialog;
    }
    static QPushButton* Button(CSt4Dlg* dialog, int id) { return dialog->Item<QPushButton>(id); }
    static bool DirectionsEnabled(CSt4Dlg* dialog)
    {
        // Both flags are equal only if the four buttons agree. With a single one enabled, all is
        // false and any is true, and the check fails.
        bool all = true, any = false;
        for (int id : CSt4Dlg::kDirectionIds) {
            all = all && Button(dialog, id)->isEnabled();
            any = any || Button(dialog, id)->isEnabled();
        }
        EXPECT_EQ(all, any) << "the four direction buttons go together";
        return all;
    }
    static void Type(CSt4Dlg* dialog, const QString& text)
    {
        dialog->Item<QLineEdit>(CSt4Dlg::kDurationEditId)->setText(text);
    }
    static void CloseAndDelete(CSt4Dlg* dialog)
    {
        // The guard turns null when the dialog is destroyed. Closing only posts the deletion, so
        // the deferred delete events are sent by hand here, without going back to an event loop.
        QPointer<CSt4Dlg> guard(dialog);
        dialog->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(guard) << "the dialog deletes itself";
    }
};

TEST_F(St4DlgTest, OnlyDurationsInRangeArePulsed)
{
    MessageBoxRecorder boxes;
    RecordingPort port;
    CSt4Dlg* dialog = Open(&port, 2000);
    EXPECT_EQ(dialog->Item<QLineEdit>(CSt4Dlg::kDurationEditId)->text(), "2000");
    // Built from the same string and limits as the dialog's own message, so the comparison holds
    // in any language.
    const QString refusal = QString::asprintf(parlo_string("ids_intminmax").toUtf8().constData(), 100LL, 60000LL);
    struct Case
    {
        QString typed;
        int direction; // the button clicked
        std::vector<std::pair<int, int>> sent;
    };
    // 99 and 60001 lie just outside the range, while 100 and 60000 are its ends and still allowed.
    // Blanks around a number are ignored. The row with 500 must stay last, as the stored duration
    // is checked against it below.
    const Case cases[] = {
        {"99", 0, {}}, {"60001", 1, {}}, {"fast", 2, {}}, {"", 3, {}},
        {"100", 0, {{0, 100}}}, {"60000", 3, {{3, 60000}}}, {" 500 ", 2, {{2, 500}}},
    };
    for (const Case& c : cases) {
        port.pulses.clear();
        // An accepted case leaves the port busy and the buttons off, and a click on a disabled
        // button does nothing. The port is set idle and a tick run, so that each case starts with
        // live buttons.
        port.idle = true;
        dialog->OnTimer1();
        boxes.Clear();
        Type(dialog, c.typed);
        Button(dialog, CSt4Dlg::kDirectionIds[std::size_t(c.direction)])->click();
        EXPECT_EQ(port.pulses, c.sent) << c.typed.toStdString();
        if (c.sent.empty()) {
            ASSERT_EQ(boxes.Texts(), QStringList{refusal}) << c.typed.toStdString();
            EXPECT_EQ(boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
            EXPECT_TRUE(DirectionsEnabled(dialog));
        } else {
            EXPECT_TRUE(boxes.Texts().isEmpty()) << c.typed.toStdString();
            EXPECT_FALSE(DirectionsEnabled(dialog)) << "a pulse runs";
            EXPECT_EQ(dialog->Duration(), c.sent[0].second);
        }
    }
    // Stop ends the pulse; the buttons come back with the next tick.
    port.pulses.clear();
    Button(dialog, CSt4Dlg::kStopId)->click();
    EXPECT_EQ(port.pulses, (std::vector<std::pair<int, int>>{{4, 0}}));
    dialog->OnTimer1();
    EXPECT_TRUE(DirectionsEnabled(dialog));

    // Closing stops the port and keeps the last duration sent.
    port.pulses.clear();
    CloseAndDelete(dialog);
    EXPECT_EQ(port.pulses, (std::vector<std::pair<int, int>>{{4, 0}}));
    EXPECT_EQ(AppProfile().GetInt(kSt4DlgSection, kSt4DlgEntry, 0), 500);
    EXPECT_EQ(port.references, 1u) << "the dialog let go of the port";
}

// Values outside 100 to 60000 move to the nearer end: 50 is read as 100 and 70000 as 60000.
TEST_F(St4DlgTest, TheStoredDurationIsKeptInRange)
{
    const int rows[][2] = {{50, 100}, {100, 100}, {2500, 2500}, {60000, 60000}, {70000, 60000}};
    for (const auto& r : rows) {
        AppProfile().WriteInt(kSt4DlgSection, kSt4DlgEntry, r[0]);
        EXPECT_EQ(CSt4Dlg::StoredDuration(), r[1]) << r[0];
    }
}

// A pulse on the simulated camera keeps the directions off until a tick finds the
// port idle again.
TEST_F(St4DlgTest, DirectionsComeBackAtTheFirstTickAfterAPulseOnTheCamera)
{
    ASSERT_TRUE(Wrenlox().loaded()) << Wrenlox().error();
    // Set before the camera is opened; this model offers the guide port that is queried below.
    setenv("WRENLOX_MODELS", "ATR3CMOS08300KPA", 1);
    auto open = Wrenlox().entry<WrenloxOpenFn>("Wrenlox_Open");
    camsdk::ICameraDevice* camera = open(nullptr);
    ASSERT_TRUE(camera);
    camsdk::CameraRef<camsdk::ICameraSt4> port;
    ASSERT_EQ(camera->QueryInterface(camsdk::kIidCameraSt4, port.out()), S_OK);

    // A pulse already running when the dialog opens.
    ASSERT_EQ(port->Pulse(1, 60000), S_OK);
    // The dialog must look at the port when it opens. The running pulse lasts 60 s, so it won't
    // end by itself during the next checks.
    CSt4Dlg* dialog = Open(port.get(), 500);
    EXPECT_FALSE(DirectionsEnabled(dialog));
    dialog->OnTimer1();
    EXPECT_FALSE(DirectionsEnabled(dialog)) << "still pulsing";
    Button(dialog, CSt4Dlg::kStopId)->click();
    dialog->OnTimer1();
    ASSERT_TRUE(DirectionsEnabled(dialog));

    // Sends the 500 ms the dialog was opened with.
    Button(dialog, CSt4Dlg::kDirectionIds[1])->click();
    EXPECT_FALSE(port->IsIdle()) << "the 500 ms pulse went to the camera";
    EXPECT_FALSE(DirectionsEnabled(dialog));
    QElapsedTimer waited;
    waited.start();
    // The limit of 20 s makes a port that never goes idle fail the test and not hang it.
    while (!port->IsIdle() && waited.elapsed() < 20000) {
        dialog->OnTimer1();
        // The pulse may end between the loop's test and the tick: directions that
        // come back must find the port idle.
        if (DirectionsEnabled(dialog)) {
            EXPECT_TRUE(port->IsIdle()) << "the pulse has not ended";
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(port->IsIdle());
    // The loop can also end on its own idle test, with no tick since the pulse ended. This tick
    // brings the buttons back in that case.
    dialog->OnTimer1();
    EXPECT_TRUE(DirectionsEnabled(dialog));

    // Closing the dialog ends a running pulse at once.
    Button(dialog, CSt4Dlg::kDirectionIds[0])->click();
    EXPECT_FALSE(port->IsIdle());
    CloseAndDelete(dialog);
    EXPECT_TRUE(port->IsIdle());
    // The test's reference to the port goes first, then the camera's own from Wrenlox_Open.
    port.reset();
    camera->Release();
}

// The live view's Setup > ST4 Test: only a camera-SDK camera whose model has the
// guide bit offers it; it opens the dialog and closes it again unless pinned.
TEST_F(St4DlgTest, TheLiveViewOpensAndClosesTheDialog)
{
    ASSERT_TRUE(Wrenlox().loaded()) << Wrenlox().error();
    setenv("WRENLOX_MODELS", "ATR3CMOS08300KPA", 1);
    camsdk::ICameraDevice* camera = Wrenlox().entry<WrenloxOpenFn>("Wrenlox_Open")(nullptr);
    ASSERT_TRUE(camera);
    // Below the range, so the dialog the view opens must show 100.
    AppProfile().WriteInt(kSt4DlgSection, kSt4DlgEntry, 50);

    TestMainWindow main;
    auto* live = new CVideoFrame(main.settings);
    main.Add(live, QSize(640, 480));
    CScopeView* view = live->View();
    // Runs the command's update on the view as a menu would and returns whether it ends up
    // enabled.
    const auto enabled = [view] {
        CommandUi ui(ID_SETUP_ST4_TEST);
        view->RunUpdate(ui);
        return ui.IsEnabled();
    };
    LiveCameraLink& link = live->CameraLink();
    struct Row
    {
        int kind;
        std::uint32_t flags;
        bool enabled;
    };
    // 0x200 is the guide bit and 0x1FF has all the bits below it but not that one. The last row
    // has the bit on another kind of source. The link holds a camera in each row, so a missing one
    // can't be the reason for a refusal.
    const Row rows[] = {{kSourceSdkCamera, 0x200, true}, {kSourceSdkCamera, 0x1FF, false}, {2, 0x200, false}};
    for (const Row& r : rows) {
        link.sourceKind = r.kind;
        link.camera = camera;
        link.modelFlags = r.flags;
        EXPECT_EQ(enabled(), r.enabled) << r.kind << " " << r.flags;
    }
    // The last row left another source kind in the link, which would keep the command off.
    link.sourceKind = kSourceSdkCamera;
    link.modelFlags = 0x200;

    ASSERT_TRUE(view->RunCommand(ID_SETUP_ST4_TEST));
    auto* dialog = dynamic_cast<CSt4Dlg*>(view->Dialogs().guiding);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Item<QLineEdit>(CSt4Dlg::kDurationEditId)->text(), "100") << "a stored 50";

    dialog->SetPinned(true);
    // The same command opens the dialog and, given again, closes it; while the dialog is pinned
    // the second call leaves it open.
    view->RunCommand(ID_SETUP_ST4_TEST);
    EXPECT_EQ(view->Dialogs().guiding, dialog) << "pinned";
    dialog->SetPinned(false);
    QPointer<CSt4Dlg> guard(dialog);
    view->RunCommand(ID_SETUP_ST4_TEST);
    // The view lets go of the dialog at once, while the object itself lives until the posted
    // deletion is handled below.
    EXPECT_FALSE(view->Dialogs().guiding);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
    // No pulse was sent, so closing stores the duration the dialog started with: the 50 that was
    // raised to 100.
    EXPECT_EQ(AppProfile().GetInt(kSt4DlgSection, kSt4DlgEntry, 0), 100);

    // Emptied before the release, so that the view no longer refers to the camera when the test
    // gives it up.
    link = LiveCameraLink();
    camera->Release();
}

} // namespace

// The live colour composite with a simulated camera in the live window: pending
// channels tint the live frames, Add fills the first pending channel with the
// latest frame and its exposure, the worker announces results, closing waits for it.
#include "tests/app/BrandFixtures.h"
#include "app/BrandInfo.h"
#include "app/CaptureContract.h"
#include "app/CaptureDevices.h"
#include "app/LiveGeometry.h"
#include "app/MainFrame.h"
#include "app/ProcessState.h"
#include "app/ScopeApp.h"
#include "compose/composite/ColorCompositeDlg.h"
#include "compose/composite/CompositePresetDlg.h"
#include "compose/composite/CompositeCommands.h"
#include "compose/composite/DyePicker.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "res/OtherCommandIds.h"
#include "tests/libs/velcor/VelcorTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

using velcor_test::WaitUntil;

// Must be called before the code that opens the modal dialog, because that call returns only once
// the dialog is closed. The attempts run from timers inside the dialog's own event loop. While no
// modal widget of type T is active the attempt repeats every 10 ms; act runs once, on the first
// match.
template <class T>
void AnswerDialog(std::function<void(T&)> act)
{
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [act, attempt] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            act(*dialog);
            return;
        }
        QTimer::singleShot(10, *attempt);
    };
    QTimer::singleShot(0, *attempt);
}

// What the applyExposure hook last received. It is global because the hook is a lambda without
// captures; SetUp resets it so that counts start at zero for each test.
struct ExposureLog
{
    int applied = 0;
    unsigned time = 0;
    int gain = 0;
    // Starts at -1, a value the hooks here never deliver, so a later check for 0 passes only if
    // the exposure was really applied.
    int automatic = -1;
};
ExposureLog g_exposure;

class LiveCompositeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set ahead of velcor_init and EnumerateCameras below, so that the simulated camera is
        // configured before the devices are listed.
        qputenv("WRENLOX_MODELS", "SCM1200C");
        qputenv("WRENLOX_SCENE", "still");
        parlo_init(SourceDir() + "/res/parlo", "en");
        QFile xml(SourceDir() + "/tools/brandfile/dev/norvane.xml");
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
        const BrandOutcome read = ReadBrandXml(xml.readAll());
        ASSERT_TRUE(read.message.isEmpty()) << qPrintable(read.message);
        Brand() = read.info;
        g_bAstronomy = false;
        // The cast assigns only the BrandLists part of the application object and leaves its other
        // members as they are.
        static_cast<BrandLists&>(theApp) = read.lists;
        InstallCompositeCommands();
        g_exposure = {};
        // Reports a fixed exposure of 1500 with gain 3 and automatic off. The test expects these
        // numbers first in the captured channel and later, after the round trip, in g_exposure.
        CompositeCamera().getExposureSettings = [](CScopeFrame*, std::uint32_t& time, std::uint32_t& gain,
                                                   int& automatic) {
            time = 1500;
            gain = 3;
            automatic = 0;
            return 0;
        };
        // Counts the calls instead of setting a flag, so the test can demand exactly one.
        CompositeCamera().applyExposure = [](unsigned time, int gain, int automatic) {
            ++g_exposure.applied;
            g_exposure.time = time;
            g_exposure.gain = gain;
            g_exposure.automatic = automatic;
        };

        // The window has to exist before the capture record is built, since the record takes a
        // pointer to it.
        main = std::make_unique<CMainFrame>();
        g_pMainFrame = main.get();
        ASSERT_TRUE(main->LoadFrame(128));
        main->resize(1400, 1000);
        main->show();
        // Works on a copy, so the library names go into the record only and Brand() keeps what the
        // XML gave.
        BrandInfo brand = Brand();
        brand.wrenloxSdk = QStringLiteral("libwrenlox.so");
        brand.quorbelSdk = QStringLiteral("libquorbel.so");
        const VelcorInitRecord record = MakeCaptureContractRecord(brand, false, false, main.get(), false);
        velcor_init(&record);
        EnumerateCameras();
        // OpenCamera dereferences this optional without looking; a failure here keeps the test
        // body from running.
        ASSERT_TRUE(EnumeratedCaptureDevices().has_value());
    }
    void TearDown() override
    {
        // The composite dialog is reached through a global accessor, and its window is still open
        // when a failed assertion ended the test early. It is closed while the main window and the
        // camera hooks still exist.
        if (QWidget* window = LiveColorComposite().Window())
            window->close();
        CompositeCamera().getExposureSettings = nullptr;
        CompositeCamera().applyExposure = nullptr;
        // TearDown also runs after a failed assertion in SetUp, and then the main window may not
        // have been created.
        if (main) {
            for (QMdiSubWindow* child : main->MdiClient()->subWindowList())
                child->close();
            // Closed windows that delete themselves only post that deletion, and an ordinary round
            // of events may leave it waiting. Sending it here destroys them while the main window
            // still exists.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // g_pMainFrame is cleared only afterwards, so code that runs during the destruction still
        // finds it set.
        main.reset();
        g_pMainFrame = nullptr;
        const VelcorInitRecord none{};
        velcor_init(&none);
    }

    // Null when no live window is open, or when the live frame is not a video frame.
    static CVideoFrame* Live() { return qobject_cast<CVideoFrame*>(g_pLiveFrame.Get()); }

    // Opens the first device of the camera SDK kind; device i has the command ID_DEVICE_FIRST + i,
    // so the third device is ID_DEVICE_FIRST + 2. False means that there is no such device or that
    // it delivered nothing usable within 15 seconds.
    bool OpenCamera()
    {
        const std::vector<CaptureDevice>& devices = *EnumeratedCaptureDevices();
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (devices[i].kind == VELCOR_KIND_CAMERA_SDK) {
                main->RunCommand(ID_DEVICE_FIRST + UINT(i));
                return WaitUntil(
                    [] {
                        // The window can be there before its capture is, so the handle is tested
                        // before it is passed on. The wait ends only when the image width and the
                        // frame source are known too.
                        CVideoFrame* live = Live();
                        return live && live->CaptureHandle() && velcor_get_state(live->CaptureHandle()) == 1 &&
                               LiveImageWidth() > 0 && velcor_fsource(live->CaptureHandle());
                    },
                    15000);
            }
        return false;
    }
    // Finds the composite's window by its path, which is the translated title string, since the
    // worker creates it and the test holds no pointer. Null until that has happened, which is why
    // callers wait for it.
    CScopeView* Output() const
    {
        for (QMdiSubWindow* child : main->MdiClient()->subWindowList())
            if (auto* frame = qobject_cast<CScopeFrame*>(child->widget()))
                if (frame->View() && frame->View()->Path() == parlo_string("ids_comp"))
                    return frame->View();
        return nullptr;
    }
    // "Dye..." answered with a fixed colour button.
    static void DyeWith(int button)
    {
        // Armed before OnDye, which opens the picker.
        AnswerDialog<CDialogAddImage>([button](CDialogAddImage& picker) {
            qobject_cast<QAbstractButton*>(picker.GetDlgItem(button))->click();
            picker.accept();
        });
        LiveColorComposite().OnDye();
    }
    // The object name is the control's number. The composite window must be open, as Window() is
    // dereferenced unchecked.
    static QTreeWidget* List() { return LiveColorComposite().Window()->findChild<QTreeWidget*>("1185"); }

    std::unique_ptr<CMainFrame> main;
    MessageBoxRecorder boxes{IDNO}; // the output window closes without saving
};

} // namespace

TEST_F(LiveCompositeTest, CapturesChannelsFromTheLiveCameraThroughTheWorker)
{
    ASSERT_TRUE(OpenCamera());
    CScopeView* view = Live()->View();
    EXPECT_TRUE(ColorCompositeAllowed(view));
    OnColorComposite(view);
    CDialogColorComposite& dialog = LiveColorComposite();
    ASSERT_TRUE(dialog.Window());
    EXPECT_FALSE(ColorCompositeAllowed(view));
    EXPECT_EQ(dialog.PendingColour(), kNoColor);
    QWidget* add = dialog.Window()->findChild<QWidget*>("1175");
    EXPECT_FALSE(add->isEnabled());
    dialog.AssignChannel(); // nothing pending: nothing happens
    EXPECT_TRUE(dialog.Channels().empty());

    // A green pending channel: the live frames feed the composite, which the worker
    // announces to the output window.
    DyeWith(1642);
    ASSERT_EQ(dialog.Channels().size(), 1u);
    EXPECT_TRUE(dialog.Channels()[0].IsPending());
    EXPECT_EQ(dialog.PendingColour(), 0x00FF00u);
    EXPECT_TRUE(add->isEnabled());
    ASSERT_TRUE(WaitUntil([this] { return Output() != nullptr; }, 15000));
    // The frames reach the output in green only.
    ASSERT_TRUE(WaitUntil(
        [this] {
            // Samples every fifth pixel of every fifth row. A pixel is three bytes with green in
            // the middle, so x = 10 reads bytes 30 to 32. One sample with blue or red rejects this
            // attempt, and so does an entirely black image; the wait then tries again.
            const PackedDib* image = Output()->Image();
            bool green = false;
            for (int y = 0; y < image->biHeight; y += 5)
                for (int x = 0; x < image->biWidth; x += 5) {
                    const std::uint8_t* p = DibRow(image, y) + 3 * x;
                    if (p[0] || p[2])
                        return false;
                    green = green || p[1];
                }
            return green;
        },
        15000));

    // Add records the frame and the exposure; the next "Dye..." makes a second
    // pending channel, edited again by a further "Dye...".
    dialog.AssignChannel();
    ASSERT_TRUE(dialog.Channels()[0].HasFrame());
    EXPECT_EQ(dialog.Channels()[0].exposureTime, 1500u);
    EXPECT_EQ(dialog.Channels()[0].gain, 3u);
    EXPECT_EQ(dialog.PendingColour(), kNoColor);
    EXPECT_FALSE(add->isEnabled());
    // No channel is pending now, so the first call adds one; the second finds it pending and only
    // changes its colour. That gives two channels, not three.
    DyeWith(1276);
    DyeWith(1174);
    ASSERT_EQ(dialog.Channels().size(), 2u);
    EXPECT_EQ(dialog.Channels()[1].colour, 0x0300FFu);
    EXPECT_EQ(dialog.PendingColour(), 0x0300FFu);

    // "&Image" on the captured channel makes it pending again: it comes first in the
    // list, so its stored exposure goes back to the camera.
    List()->setCurrentItem(List()->topLevelItem(0));
    dialog.OnItemCommand(ID_COMPOSITE_DELETE_IMAGE);
    EXPECT_TRUE(dialog.Channels()[0].IsPending());
    // Both channels are pending now, and the pending colour is that of the first in the list:
    // green again, no longer 0x0300FF.
    EXPECT_EQ(dialog.PendingColour(), 0x00FF00u);
    EXPECT_EQ(g_exposure.applied, 1);
    EXPECT_EQ(g_exposure.time, 1500u);
    EXPECT_EQ(g_exposure.gain, 3);
    EXPECT_EQ(g_exposure.automatic, 0);
    // The gain outlives the deleted frame, so the tip still shows it.
    const QString tip = dialog.GetItemTip(0);
    EXPECT_TRUE(tip.contains(parlo_string("ids_gain") + ": 3")) << tip.toStdString();

    // Best fit of the whole goes through the worker.
    dialog.AssignChannel();
    dialog.SetMode(0);
    dialog.BestFit();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.State().bestFitPending; }, 15000));

    // A third channel; a look at the dialog and the output window when asked for.
    dialog.AssignChannel();
    DyeWith(1276);
    dialog.AssignChannel();
    ASSERT_EQ(dialog.Channels().size(), 3u);
    EXPECT_EQ(dialog.FirstPending(), -1);
    if (const QString shots = qEnvironmentVariable("COMPOSITE_SHOT_DIR"); !shots.isEmpty()) {
        // The result is ignored: the pictures are saved even if the centre pixel shows no green in
        // time.
        WaitUntil([this] {
            const PackedDib* image = Output()->Image();
            return DibRow(image, image->biHeight / 2)[3 * (image->biWidth / 2) + 1] != 0;
        });
        dialog.Window()->grab().save(shots + "/live-composite-dialog.png");
        main->grab().save(shots + "/live-composite-main.png");
    }

    // Presets in live mode: the exposure option shows; loading one makes exactly its
    // channels pending again and frees the captured frames.
    {
        std::unique_ptr<QMenu> menu = dialog.BuildPresetMenu();
        ASSERT_TRUE(menu);
        QList<QAction*> actions = menu->actions();
        ASSERT_GE(actions.size(), 5);
        EXPECT_EQ(actions[0]->data().toUInt(), uint(ID_COMPOSITE_PRESET_EXPOSURE));
        EXPECT_EQ(actions[0]->isChecked(), dialog.RestoreExposure());
        EXPECT_TRUE(actions[2]->isEnabled()) << "Save: three captured channels";
        // The new preset is appended, so the old count is its index: with 2 presets before, it is
        // loaded by ID_COMPOSITE_PRESET_FIRST + 2.
        const std::size_t before = dialog.Presets().size();
        // Stands in for the dialog's modal run. The result is read back after accept, so a name
        // the dialog refuses counts as cancelled. The runner is shared and has to be cleared after
        // use.
        CCompositeNameDlg::Runner() = [](CCompositeNameDlg& name) {
            name.NameEdit()->setText(QStringLiteral("live three"));
            name.accept();
            return name.result() == IDOK ? IDOK : IDCANCEL;
        };
        dialog.OnPresetCommand(ID_COMPOSITE_PRESET_SAVE);
        CCompositeNameDlg::Runner() = nullptr;
        ASSERT_EQ(dialog.Presets().size(), before + 1);
        EXPECT_EQ(dialog.Presets().back().channels.size(), 3u);
        EXPECT_EQ(dialog.Presets().back().channels[0].gain, 3);

        dialog.OnPresetCommand(ID_COMPOSITE_PRESET_FIRST + UINT(before));
        ASSERT_EQ(dialog.Channels().size(), 3u);
        for (const CompositeChannel& c : dialog.Channels())
            EXPECT_TRUE(c.IsPending());
        EXPECT_EQ(dialog.FirstPending(), 0);
        // Built anew because the enabled states of the earlier menu date from when all three
        // channels were captured.
        menu = dialog.BuildPresetMenu();
        EXPECT_FALSE(menu->actions()[2]->isEnabled()) << "a listed channel is still pending";
        // Each call fills the first pending channel, so three calls fill channels 0, 1 and 2.
        for (int i = 0; i < 3; ++i)
            dialog.AssignChannel();
    }

    // Closing while frames arrive stops the worker, frees everything and releases
    // the output window.
    CScopeView* output = Output();
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->Locked() & 1);
    dialog.Window()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.Window());
    EXPECT_TRUE(dialog.Channels().empty());
    EXPECT_FALSE(output->Locked() & 1);
    EXPECT_TRUE(ColorCompositeAllowed(view));
}

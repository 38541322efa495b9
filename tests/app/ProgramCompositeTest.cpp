// The live colour composite over the live camera, tried through the program as its
// start-up connects the composite to the camera: pending channels tint the live
// frames, Add fills the first pending channel with the latest frame and the
// camera's exposure, making a channel pending again gives the camera that exposure
// back, the worker announces results, closing waits for it. Closing the live
// window closes the dialog, and neither its Add button nor F8 reaches the window.

#include "app/MainFrame.h"
#include "compose/composite/ColorCompositeIds.h"
#include "camera/CameraPane.h"
#include "app/ScopeApp.h"
#include "compose/composite/ColorCompositeDlg.h"
#include "compose/composite/CompositePresetDlg.h"
#include "compose/composite/CompositeCommands.h"
#include "compose/composite/DyePicker.h"
#include "compose/composite/DyePickerIds.h"
#include "imaging/PackedDib.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/MessageBox.h"
#include "res/CommandIds.h"
#include "res/OtherCommandIds.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/VideoFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace {

template <class T>
void AnswerDialog(std::function<void(T&)> act)
{
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [act, attempt] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The tries hold themselves through `attempt`; the one that finds the
            // dialog (a copy the timer owns) ends that hold.
            *attempt = nullptr;
            act(*dialog);
            return;
        }
        QTimer::singleShot(10, *attempt);
    };
    QTimer::singleShot(0, *attempt);
}

class LiveCompositeTest : public OrdinaryProgramTest
{
protected:
    static CVideoFrame* Live() { return Program::LiveWindow(); }
    static bool OpenCamera() { return Program::OpenCamera(VELCOR_KIND_CAMERA_SDK) != nullptr; }
    static camsdk::ICameraDevice* Camera() { return static_cast<camsdk::ICameraDevice*>(Live()->GetCaptureInterface()); }

    // The camera's exposure set by hand, as its exposure group sets it.
    static void SetExposure(unsigned time, unsigned short gain)
    {
        ASSERT_GE(Camera()->SetAutoExposure(0), 0);
        ASSERT_GE(Camera()->SetExposureTime(time), 0);
        ASSERT_GE(Camera()->SetGain(gain), 0);
    }
    static std::pair<unsigned, unsigned short> Exposure()
    {
        unsigned time = 0;
        unsigned short gain = 0;
        Camera()->GetExposureTime(&time);
        Camera()->GetGain(&gain);
        return {time, gain};
    }

    CScopeView* Output() const
    {
        for (QMdiSubWindow* child : Program::MainFrame().MdiClient()->subWindowList())
            if (auto* frame = qobject_cast<CScopeFrame*>(child->widget()))
                if (frame->View() && frame->View()->Document()->Path() == parlo_string("ids_comp"))
                    return frame->View();
        return nullptr;
    }
    // "Dye..." answered with a fixed colour button.
    static void DyeWith(int button)
    {
        AnswerDialog<CDialogAddImage>([button](CDialogAddImage& picker) {
            qobject_cast<QAbstractButton*>(picker.GetDlgItem(button))->click();
            picker.accept();
        });
        Program::App().Composites().Live().OnDye();
    }
    static QTreeWidget* List() { return Program::App().Composites().Live().Window()->findChild<QTreeWidget*>(QString::number(color_composite_ids::kChannels)); }

    void TearDown() override
    {
        if (QWidget* window = Program::App().Composites().Live().Window())
            window->close();
        OrdinaryProgramTest::TearDown();
    }

    MessageBoxRecorder boxes{IDNO}; // the output window closes without saving
};

} // namespace

TEST_F(LiveCompositeTest, CapturesChannelsFromTheLiveCameraThroughTheWorker)
{
    ASSERT_TRUE(OpenCamera());
    CScopeView* view = Live()->View();
    // The camera's exposure group, which takes a channel's exposure back to the camera.
    CCameraPane* pane = Program::MainFrame().CameraPane();
    ASSERT_TRUE(pane);
    pane->OnPaneMenuCommand(ID_CAMERA_EXPAND_ALL);
    ProcessEvents(100);
    unsigned minTime = 0, maxTime = 0, defaultTime = 0;
    unsigned short minGain = 0, maxGain = 0, defaultGain = 0;
    ASSERT_GE(Camera()->GetExposureTimeRange(&minTime, &maxTime, &defaultTime), 0);
    ASSERT_GE(Camera()->GetGainRange(&minGain, &maxGain, &defaultGain), 0);
    const unsigned time = std::max(minTime, 20000u);
    const unsigned short gain = std::uint16_t(minGain + (maxGain - minGain) / 4);
    SetExposure(time, gain);
    EXPECT_TRUE(ColorCompositeAllowed(view, Program::App().Composites()));
    OnColorComposite(view, Program::App().Composites());
    CDialogColorComposite& dialog = Program::App().Composites().Live();
    ASSERT_TRUE(dialog.Window());
    EXPECT_FALSE(ColorCompositeAllowed(view, Program::App().Composites()));
    EXPECT_EQ(dialog.PendingColour(), kNoColor);
    QWidget* add = dialog.Window()->findChild<QWidget*>(QString::number(color_composite_ids::kAdd));
    EXPECT_FALSE(add->isEnabled());
    dialog.AssignChannel(); // nothing pending: nothing happens
    EXPECT_TRUE(dialog.Channels().empty());

    // A green pending channel: the live frames feed the composite, which the worker
    // announces to the output window.
    DyeWith(dye_picker_ids::kGreen);
    ASSERT_EQ(dialog.Channels().size(), 1u);
    EXPECT_TRUE(dialog.Channels()[0].IsPending());
    EXPECT_EQ(dialog.PendingColour(), 0x00FF00u);
    EXPECT_TRUE(add->isEnabled());
    ASSERT_TRUE(WaitUntil([this] { return Output() != nullptr; }, 15000));
    // The frames reach the output in green only.
    ASSERT_TRUE(WaitUntil(
        [this] {
            const PackedDib* image = Output()->Document()->Image();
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
    EXPECT_EQ(dialog.Channels()[0].exposureTime, time);
    EXPECT_EQ(dialog.Channels()[0].gain, gain);
    // The user changes the camera's exposure meanwhile.
    SetExposure(time * 2, std::uint16_t(gain + 1));
    EXPECT_EQ(dialog.PendingColour(), kNoColor);
    EXPECT_FALSE(add->isEnabled());
    DyeWith(dye_picker_ids::kBlue);
    DyeWith(dye_picker_ids::kRed);
    ASSERT_EQ(dialog.Channels().size(), 2u);
    EXPECT_EQ(dialog.Channels()[1].colour, 0x0300FFu);
    EXPECT_EQ(dialog.PendingColour(), 0x0300FFu);

    // "&Image" on the captured channel makes it pending again: it comes first in the
    // list, so its stored exposure goes back to the camera.
    List()->setCurrentItem(List()->topLevelItem(0));
    dialog.OnItemCommand(ID_COMPOSITE_DELETE_IMAGE);
    EXPECT_TRUE(dialog.Channels()[0].IsPending());
    EXPECT_EQ(dialog.PendingColour(), 0x00FF00u);
    EXPECT_TRUE(WaitUntil([&] { return Exposure() == std::pair{time, gain}; }, 5000))
        << "the camera keeps " << Exposure().first << " us at gain " << Exposure().second;
    int automatic = -1;
    Camera()->GetAutoExposure(&automatic);
    EXPECT_EQ(automatic, 0);
    const QString tip = dialog.GetItemTip(0);
    EXPECT_TRUE(tip.contains(parlo_string("ids_gain") + ": " + QString::number(gain))) << tip.toStdString();

    // Best fit of the whole goes through the worker.
    dialog.AssignChannel();
    dialog.SetMode(0);
    dialog.BestFit();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.State().bestFitPending; }, 15000));

    // A third channel; a look at the dialog and the output window when asked for.
    dialog.AssignChannel();
    DyeWith(dye_picker_ids::kBlue);
    dialog.AssignChannel();
    ASSERT_EQ(dialog.Channels().size(), 3u);
    EXPECT_EQ(dialog.FirstPending(), -1);
    if (const QString shots = qEnvironmentVariable("COMPOSITE_SHOT_DIR"); !shots.isEmpty()) {
        WaitUntil([this] {
            const PackedDib* image = Output()->Document()->Image();
            return DibRow(image, image->biHeight / 2)[3 * (image->biWidth / 2) + 1] != 0;
        });
        dialog.Window()->grab().save(shots + "/live-composite-dialog.png");
        Program::MainFrame().grab().save(shots + "/live-composite-main.png");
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
        const std::size_t before = dialog.Presets().size();
        {
            const ModalAnswer<CCompositeNameDlg> answer([](CCompositeNameDlg& name) {
                name.NameEdit()->setText(QStringLiteral("live three"));
                name.accept();
            });
            dialog.OnPresetCommand(ID_COMPOSITE_PRESET_SAVE);
        }
        ASSERT_EQ(dialog.Presets().size(), before + 1);
        EXPECT_EQ(dialog.Presets().back().channels.size(), 3u);
        EXPECT_EQ(dialog.Presets().back().channels[0].gain, gain);

        dialog.OnPresetCommand(ID_COMPOSITE_PRESET_FIRST + UINT(before));
        ASSERT_EQ(dialog.Channels().size(), 3u);
        for (const CompositeChannel& c : dialog.Channels())
            EXPECT_TRUE(c.IsPending());
        EXPECT_EQ(dialog.FirstPending(), 0);
        menu = dialog.BuildPresetMenu();
        EXPECT_FALSE(menu->actions()[2]->isEnabled()) << "a listed channel is still pending";
        for (int i = 0; i < 3; ++i)
            dialog.AssignChannel();
    }

    // Closing while frames arrive stops the worker, frees everything and releases
    // the output window.
    CScopeView* output = Output();
    ASSERT_TRUE(output);
    EXPECT_TRUE(output->Document()->Locked() & 1);
    dialog.Window()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.Window());
    EXPECT_TRUE(dialog.Channels().empty());
    EXPECT_FALSE(output->Document()->Locked() & 1);
    EXPECT_TRUE(ColorCompositeAllowed(view, Program::App().Composites()));
}

TEST_F(LiveCompositeTest, ClosingTheLiveWindowClosesTheDialogBeforeAddOrF8CanReachIt)
{
    ASSERT_TRUE(OpenCamera());
    CVideoFrame* live = Live();
    // Process > Color Composite on the live window, with a pending channel, so that
    // Add would read the camera's exposure from the window.
    ASSERT_TRUE(Program::Trigger(ID_PROCESS_COLOR_COMPOSITE));
    CDialogColorComposite& dialog = Program::App().Composites().Live();
    ASSERT_TRUE(dialog.Window());
    DyeWith(dye_picker_ids::kGreen);
    ASSERT_NE(dialog.PendingColour(), kNoColor);
    const QPointer<QAbstractButton> add =
        dialog.Window()->findChild<QAbstractButton*>(QString::number(color_composite_ids::kAdd));
    ASSERT_TRUE(add && add->isEnabled());

    // The user closes the live window's tab.
    auto* tab = qobject_cast<QMdiSubWindow*>(live->parentWidget());
    ASSERT_TRUE(tab);
    tab->close();
    ASSERT_TRUE(WaitUntil([] { return Program::LiveWindow() == nullptr; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog.Window()) << "the live composite stays open without its camera";
    EXPECT_TRUE(dialog.Channels().empty());

    // Add, if anything of the dialog is left, and F8 over the main window: nothing
    // reads the closed window.
    if (add)
        add->click();
    QTest::keyClick(Program::MainWindow(), Qt::Key_F8);
    ProcessEvents();
    EXPECT_FALSE(dialog.Window());
    // The command is offered again with the next camera.
    ASSERT_TRUE(OpenCamera());
    EXPECT_TRUE(Program::IsEnabled(ID_PROCESS_COLOR_COMPOSITE));
}

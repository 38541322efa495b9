// The preset and region groups of the camera pane with a simulated camera open in
// the live window of the program as its start-up assembles it: the region drawn
// in the view applied to the camera and removed, the numeric region moving the
// drawn rectangle, the default region preset, and the factory settings bringing
// back the full video.

#include "app/CaptureDevices.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "camera/CameraDialogs.h"
#include "camera/CameraPane.h"
#include "camera/CameraPresetDlg.h"
#include "camera/ExposureIds.h"
#include "camera/ExposureScale.h"
#include "camera/RoiDlg.h"
#include "camera/RoiPresets.h"
#include "capture/LiveSetters.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "view/LiveViewPart.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Call this before the action that opens the dialog, since a modal dialog holds its caller until
// it closes. The first try is posted with a zero timer and so runs once events are processed,
// normally inside the dialog's own event loop. As long as the active modal widget is missing or of
// another type, a new try follows 10 ms later.
template <class T>
void AnswerDialog(std::function<void(T&)> act)
{
    // A lambda cannot name itself, so it reaches its own function through this shared pointer,
    // which also keeps the function alive after AnswerDialog has returned.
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

// Position and size, not two corners. The defaulted comparison lets a whole region be checked in
// one expectation.
struct Region
{
    unsigned x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Region&) const = default;
};

// GoogleTest finds this operator by argument lookup and prints a failed region as, for example,
// "0,0 2048x1536" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Region& r)
{
    return out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

// The program with the camera SDK's colour camera, a network camera and a
// video-class camera behind the sam bridge chip; the boxes shown are recorded and
// answered OK.
class PresetRoiLiveTest : public OrdinaryProgramTest
{
protected:
    // The simulated models are named in the constructor because GoogleTest builds the fixture
    // before it calls SetUp, so they are already set when the base SetUp runs.
    PresetRoiLiveTest()
    {
        cameras.networkModels = "QNC200";
        cameras.videoClassModels = "sam";
    }

    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        // A skip inside the base SetUp only leaves that function, so without this check the lines
        // below would go on to use the main window.
        if (IsSkipped())
            return;
        Program::MainWindow()->resize(1600, 1200);
        ASSERT_TRUE(Program::CameraPane());
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes << r.text;
            return IDOK;
        });
    }

    void TearDown() override
    {
        // The handler captures this fixture, so it is dropped before the fixture is destroyed.
        SetMessageBoxHandler({});
        OrdinaryProgramTest::TearDown();
        // Clears the profile section so that nothing stored in it reaches the next test.
        AppProfile().DeleteSection("Roi");
    }

    static CCameraPane& Pane() { return *Program::CameraPane(); }
    static CVideoFrame* Live() { return Program::LiveWindow(); }
    static CScopeView* View() { return Live()->View(); }

    // Opens the first listed device of the given kind through its menu command. A video-class
    // device matches when its path ends in "#" plus the key, any other when its name contains the
    // key. No match fails the test and returns false.
    bool Open(int kind, const char* key)
    {
        const std::vector<CaptureDevice>& devices = *theApp.Devices().List();
        const QString k = QString::fromLatin1(key);
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const CaptureDevice& d = devices[i];
            const bool match = kind == VELCOR_KIND_VIDEO_CLASS ? d.path.endsWith(u'#' + k) : d.name.contains(k);
            if (d.kind == kind && match) {
                // The command is the device's index in the whole list, not among the matches: a
                // match at index 2 sends ID_DEVICE_FIRST + 2.
                Program::RunCommand(ID_DEVICE_FIRST + UINT(i));
                // The live window needs a handle and a picture with a width, and the pane its own
                // handle, before a test may use the groups. Each wait has its own limit of 15
                // seconds.
                return WaitUntil([] { return Live() && Live()->CaptureHandle() && LivePicture().ImageWidth() > 0; }, 15000) &&
                       WaitUntil([this] { return Pane().CaptureHandle() != nullptr; }, 15000);
            }
        }
        ADD_FAILURE() << "no device " << key;
        return false;
    }

    CCameraRoiDlg* RoiGroup() { return static_cast<CCameraRoiDlg*>(Pane().Dialog(CameraDialog::Roi)); }
    CCameraPresetDlg* PresetGroup() { return static_cast<CCameraPresetDlg*>(Pane().Dialog(CameraDialog::Preset)); }
    QPushButton* RoiButton(int id) { return RoiGroup()->findChild<QPushButton*>(QString::number(id)); }
    // The cast is unchecked, so use this only while an SDK camera is open; the bridge chip test
    // asks the capture library instead.
    static camsdk::ICameraDevice* Camera() { return static_cast<camsdk::ICameraDevice*>(Live()->GetCaptureInterface()); }
    static Region CameraRoi()
    {
        Region r;
        Camera()->GetRoi(&r.x, &r.y, &r.width, &r.height);
        return r;
    }

    QStringList boxes;
};

TEST_F(PresetRoiLiveTest, ApplyAndMaximumSetAndRemoveTheDrawnRegion)
{
    ASSERT_TRUE(Open(1, "SCM1200C"));
    ASSERT_TRUE(RoiGroup());
    EXPECT_TRUE(RoiButton(CCameraRoiDlg::kSizeId)->text().isEmpty());
    // The odd corners 101 and 51 give the evenness check below something to prove.
    View()->Live()->SetSensorRoiRect(QRectF(QPointF(101, 51), QPointF(1125, 1075)));
    std::array<int, 4> expected{};
    // Computed before the click, as left, top, right and bottom; the camera reports a size, hence
    // the subtractions below.
    ASSERT_TRUE(View()->Live()->ComputeSensorRoi(expected));

    RoiButton(CCameraRoiDlg::kApplyId)->click();
    const Region applied{unsigned(expected[0]), unsigned(expected[1]), unsigned(expected[2] - expected[0]),
                         unsigned(expected[3] - expected[1])};
    EXPECT_EQ(CameraRoi(), applied);
    // The remainders are unsigned and cannot cancel out, so the sum is zero only if all four
    // values are even. The corners as drawn would give 1 + 1 + 0 + 0 = 2.
    EXPECT_EQ(applied.x % 2 + applied.y % 2 + applied.width % 2 + applied.height % 2, 0u);
    // The view reports the new region to the group.
    EXPECT_EQ(RoiButton(CCameraRoiDlg::kSizeId)->text(), QStringLiteral("%1 x %2").arg(applied.width).arg(applied.height));

    // While recording neither button can be used.
    Pane().NotifyCaptureState(1, 0x1);
    EXPECT_FALSE(RoiButton(CCameraRoiDlg::kApplyId)->isEnabled());
    EXPECT_FALSE(RoiButton(CCameraRoiDlg::kMaximumId)->isEnabled());
    Pane().NotifyCaptureState(0, 0x1);
    // Qt ignores click() on a disabled button, so the button has to be usable again first.
    ASSERT_TRUE(RoiButton(CCameraRoiDlg::kMaximumId)->isEnabled());
    RoiButton(CCameraRoiDlg::kMaximumId)->click();
    EXPECT_EQ(CameraRoi(), (Region{0, 0, 2048, 1536}));
    EXPECT_EQ(LivePicture().roiOn, 0);
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('|'));
}

TEST_F(PresetRoiLiveTest, TheTypedRegionMovesTheDrawnRectangleButNotTheCamera)
{
    ASSERT_TRUE(Open(1, "SCM1200C"));
    View()->Live()->SetSensorRoiRect(QRectF(0, 0, 400, 400));
    const Region before = CameraRoi();
    // Queued before the click on the size button, which opens the dialog.
    AnswerDialog<CRoiDlg>([](CRoiDlg& dialog) {
        const std::pair<int, const char*> values[] = {
            {CRoiDlg::kXId, "1000"}, {CRoiDlg::kYId, "100"}, {CRoiDlg::kWidthId, "1100"}, {CRoiDlg::kHeightId, "200"}};
        for (const auto& [id, text] : values)
            dialog.Edit(id)->setText(QString::fromLatin1(text));
        // The refused entry leaves the dialog open, so the same callback can correct it: 900 +
        // 1100 = 2000 fits.
        dialog.accept(); // 1000 + 1100 is past 2048
        dialog.Edit(CRoiDlg::kXId)->setText(QStringLiteral("900"));
        dialog.accept();
    });
    RoiButton(CCameraRoiDlg::kSizeId)->click();
    // Comparing the whole list also proves that the second accept raised no box.
    EXPECT_EQ(boxes, QStringList{parlo_string("ids_outofrange") + "\r\n" + parlo_string("ids_xoff") + " + " +
                                 parlo_string("ids_width") + " = 2100 > 2048"});
    EXPECT_EQ(View()->Live()->SensorRoiRect(), QRectF(900, 100, 1100, 200));
    EXPECT_EQ(RoiButton(CCameraRoiDlg::kSizeId)->text(), QStringLiteral("1100 x 200"));
    EXPECT_EQ(CameraRoi(), before);
}

TEST_F(PresetRoiLiveTest, DefaultsAppliesTheFirstDefaultPresetOrTheFullFrame)
{
    ASSERT_TRUE(Open(1, "SCM1200C"));
    ASSERT_TRUE(SaveRoiPresets({[] {
                                    RoiPreset p;
                                    p.right = 1024;
                                    p.bottom = 1536;
                                    p.def = 1;
                                    p.name = QStringLiteral("Left half");
                                    return p;
                                }()},
                               Camera()));
    // The presets were saved without going through the group, so it is told to reload before the
    // command.
    RoiGroup()->ReloadValues(1);
    RoiGroup()->OnPresetCommand(ID_ROI_DEFAULTS);
    EXPECT_EQ(CameraRoi(), (Region{0, 0, 1024, 1536}));
    // The camera still holds the 1024 wide region here, so the full frame below must come from the
    // second command.
    ASSERT_TRUE(SaveRoiPresets({}, Camera()));
    RoiGroup()->ReloadValues(1);
    RoiGroup()->OnPresetCommand(ID_ROI_DEFAULTS);
    EXPECT_EQ(CameraRoi(), (Region{0, 0, 2048, 1536}));
}

TEST_F(PresetRoiLiveTest, TheFactorySettingsBringBackTheFullVideoAndEveryGroupRereadsIt)
{
    ASSERT_TRUE(Open(1, "SCM1200C"));
    ASSERT_TRUE(PresetGroup());
    SetLiveBinning(Live(), 0x2, false);
    View()->Live()->SetSensorRoiRect(QRectF(0, 0, 1024, 768));
    RoiButton(CCameraRoiDlg::kApplyId)->click();
    // These preconditions stop the test if nothing was changed, as the later checks would then
    // pass without the factory settings doing anything.
    ASSERT_EQ(LivePicture().binning, 2);
    ASSERT_EQ(LivePicture().roiOn, 1);
    ASSERT_GE(Camera()->SetExposureTime(50000), 0);
    auto* timeButton = Pane().Dialog(CameraDialog::Exposure)->findChild<QPushButton*>(QString::number(exposure_ids::kTimeValue));
    ASSERT_TRUE(timeButton);

    auto* combo = PresetGroup()->findChild<QComboBox*>(QString::number(CCameraPresetDlg::kComboId));
    combo->setCurrentIndex(0);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // itself.
    emit combo->activated(0);
    auto* load = PresetGroup()->findChild<QPushButton*>(QString::number(CCameraPresetDlg::kLoadId));
    ASSERT_TRUE(load->isEnabled());
    load->click();
    EXPECT_EQ(LivePicture().roiOn, 0);
    EXPECT_EQ(LivePicture().binning, 1);
    EXPECT_EQ(LivePicture().rotation, 0);
    EXPECT_EQ(LivePicture().ImageWidth(), 2048);
    EXPECT_EQ(LivePicture().ImageHeight(), 1536);
    unsigned time = 0;
    Camera()->GetExposureTime(&time);
    // The factory exposure is not written down here: it must differ from 50000, and the button in
    // the exposure group must show whatever the camera now reports.
    EXPECT_NE(time, 50000u);
    EXPECT_EQ(timeButton->text(), FormatExposureTime(time, theApp.DecimalSeparator()));
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('|'));
}

TEST_F(PresetRoiLiveTest, ABridgeChipTakesTheRegionThroughTheCaptureLibrary)
{
    ASSERT_TRUE(Open(VELCOR_KIND_VIDEO_CLASS, "sam"));
    ASSERT_TRUE(RoiGroup());
    EXPECT_TRUE(RoiButton(CCameraRoiDlg::kApplyId)->isEnabled());
    EXPECT_FALSE(RoiButton(CCameraRoiDlg::kPresetId)->isEnabled());
    View()->Live()->SetSensorRoiRect(QRectF(QPointF(100, 100), QPointF(400, 300)));
    std::array<int, 4> expected{};
    ASSERT_TRUE(View()->Live()->ComputeSensorRoi(expected));
    RoiButton(CCameraRoiDlg::kApplyId)->click();
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('|'));
    // Starting at -1 keeps values the call left unwritten from passing as a region.
    std::int32_t x = -1, y = -1, w = -1, h = -1;
    velcor_get_roi(Live()->CaptureHandle(), &x, &y, &w, &h);
    EXPECT_EQ((std::array<int, 4>{x, y, x + w, y + h}), expected);
    RoiButton(CCameraRoiDlg::kMaximumId)->click();
    velcor_get_roi(Live()->CaptureHandle(), &x, &y, &w, &h);
    // After Maximum the library reports a width of 0, where the SDK camera reports its full frame.
    EXPECT_EQ(w, 0);
}

} // namespace

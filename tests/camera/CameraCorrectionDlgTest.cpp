// The dark- and flat-field groups on the simulated cameras: the camera SDK's
// cameras and video-class cameras with and without bridge chips.

#include "camera/CameraCorrectionDlgs.h"
#include "tests/support/EventLoop.h"
#include "camera/CorrectionIds.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "tests/libs/wrenlox/CameraHarness.h"
#include "tests/support/TestEnvironment.h"
#include "tests/camera/CameraGroupFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace {

// How long a group may take to follow the simulated camera.
constexpr int kCorrectionGroupWaitMs = 20000;

const std::initializer_list<CameraLayoutPair> kDfcLayout = {
    {correction_ids::kDarkEnable, 32}, {correction_ids::kDarkCapture, 32}, {correction_ids::kProgress, 64},
    {correction_ids::kCountLabel, 128}, {correction_ids::kUpDown, 2}, {correction_ids::kCount, 2},
    {correction_ids::kInstruction, 1}, {correction_ids::kImport, 32}, {correction_ids::kExport, 64}};
// Only the enable and capture ids differ from the dark-field list. The count, progress, import and
// export ids are shared, so with both groups open a lookup must start from the right one.
const std::initializer_list<CameraLayoutPair> kFfcLayout = {
    {correction_ids::kUpDown, 2}, {correction_ids::kCount, 2}, {correction_ids::kProgress, 64},
    {correction_ids::kCountLabel, 128}, {correction_ids::kFlatEnable, 32}, {correction_ids::kInstruction, 1},
    {correction_ids::kFlatCapture, 32}, {correction_ids::kImport, 32}, {correction_ids::kExport, 64}};

// Answers the file dialogs with the next path of a list and notes what was asked.
struct Chooser
{
    // One request as the group made it: open or save, the filter string and the default extension.
    struct Ask
    {
        bool save;
        QString filter, extension;
    };
    // The returned function captures this object, so the Chooser must stay in place and outlive
    // every group that was given it.
    CCorrectionGroupDlg::PathChooser Answer()
    {
        return [this](QWidget*, bool save, const QString& filter, const QString& ext) {
            // Noted before the answer is taken, so a cancelled dialog is recorded too. Each call
            // uses up one answer; with none left it returns an empty path, which is how a
            // cancelled dialog looks to the group.
            asked.push_back({save, filter, ext});
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
    }
    QStringList answers;
    std::vector<Ask> asked;
};

template <class T>
std::unique_ptr<T> CameraCorrectionDlgMakeGroup(PaneState& pane, Chooser& files)
{
    auto group = std::make_unique<T>(pane.State());
    group->SetPathChooser(files.Answer());
    // The comparison is on the exact type: a class derived from CCameraDfcDlg would get the
    // flat-field layout. The probe for state words below is therefore put together by hand.
    group->AddLayoutItems(std::is_same_v<T, CCameraDfcDlg> ? kDfcLayout : kFfcLayout);
    group->CreateControls();
    group->show();
    group->InitCameraDialog(group->TemplateName());
    return group;
}

QWidget* Item(QWidget* group, int id)
{
    return group->findChild<QWidget*>(QString::number(id));
}
QString CameraCorrectionDlgTextOf(QWidget* group, int id)
{
    return Item(group, id)->property("text").toString();
}
bool CameraCorrectionDlgEnabled(QWidget* group, int id)
{
    return Item(group, id)->isEnabled();
}
bool CameraCorrectionDlgChecked(QWidget* group, int id)
{
    return qobject_cast<QAbstractButton*>(Item(group, id))->isChecked();
}
void CameraCorrectionDlgClick(QWidget* group, int id)
{
    qobject_cast<QAbstractButton*>(Item(group, id))->click();
}
// Changes the edit only. The count reaches the profile when a capture is started, and text beyond
// the edit's maximum length is cut off by Qt.
void SetCount(QWidget* group, const QString& text)
{
    qobject_cast<QLineEdit*>(Item(group, correction_ids::kCount))->setText(text);
}
QString CameraCorrectionDlgText(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}
// Pixels of an 8-bit grey frame brighter by more than 6 than each of their eight
// neighbours: the sensor's hot pixels.
int IsolatedBrightPixels(const PulledFrame& f)
{
    // Rows of the grey frame are padded to a multiple of four bytes. A width of 642 gives (5136 +
    // 31) / 32 = 161 words, or 644 bytes; using the width itself would slant the picture and
    // invent bright pixels.
    const std::size_t stride = (std::size_t(f.width) * 8 + 31) / 32 * 4;
    auto at = [&](int x, int y) { return int(f.bytes[stride * std::size_t(y) + std::size_t(x)]); };
    int count = 0;
    // The outermost rows and columns are left out, as they lack some of the eight neighbours that
    // at() would read.
    for (int y = 1; y + 1 < f.height; ++y)
        for (int x = 1; x + 1 < f.width; ++x) {
            int around = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx || dy)
                        around = std::max(around, at(x + dx, y + dy));
            // With 20 as the brightest neighbour a pixel counts from 27 upwards. Two hot pixels
            // side by side can hide each other, so the result is a measure for comparing frames
            // and not an exact number of defects.
            if (at(x, y) > around + 6)
                ++count;
        }
    return count;
}

// The mean 8-bit raw sample above black of a square of the frame.
double RawBlock(const PulledFrame& f, int x0, int y0, int size, double black)
{
    double sum = 0;
    // Raw rows are read back to back, one byte a sample, with no padding as in the grey frame. The
    // frame must have been pulled as 8-bit raw and the square must lie wholly inside it.
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x)
            sum += f.bytes[std::size_t(y) * std::size_t(f.width) + std::size_t(x)];
    // Black is taken off because a constant offset would push every ratio towards 1: with black
    // 10, corner 60 and centre 90 give 50 / 80 = 0.63 instead of 0.67.
    return sum / (size * size) - black;
}

// Corner brightness over centre brightness, the four corners averaged.
double CornerToCentre(const PulledFrame& f, double black)
{
    // The even side gives each square the same share of every position in a 2x2 colour pattern,
    // wherever it starts, so corners and centre are comparable without separating colours. The
    // frame has to be at least 32 samples each way.
    const int b = 32;
    const double corners = RawBlock(f, 0, 0, b, black) + RawBlock(f, f.width - b, 0, b, black)
                           + RawBlock(f, 0, f.height - b, b, black) + RawBlock(f, f.width - b, f.height - b, b, black);
    return corners / 4 / RawBlock(f, f.width / 2 - b / 2, f.height / 2 - b / 2, b, black);
}

int ProfileCount(const char* section)
{
    // The default of -1 tells a missing entry from a stored count.
    return AppProfile().GetInt(QString::fromLatin1(section), QStringLiteral("Num"), -1);
}

// Shared state of the correction tests, also the base of the video-class ones. Groups are locals
// of the test and point into `pane` and `files`, so they are destroyed first. A test that attaches
// a second camera has to drop its group beforehand, because Attach destroys the camera that group
// was using.
class CorrectionGroupTest : public testing::Test
{
protected:
    CorrectionGroupTest()
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        // Captures this fixture, so the destructor has to clear the handler before the lists it
        // fills are destroyed.
        SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes << r.text;
            boxTypes.push_back(r.type);
            return IDOK;
        });
    }
    ~CorrectionGroupTest() override
    {
        SetMessageBoxHandler({});
        if (camera)
            camera->stop();
    }
    void Attach(const char* model, unsigned resolution = 0)
    {
        if (camera)
            camera->stop();
        // Assigning the new harness directly would build it while the old one still existed; the
        // reset makes sure that only one is alive at a time.
        camera.reset();
        camera = std::make_unique<CameraHarness>(model);
        ASSERT_TRUE(camera->get()) << Wrenlox().error();
        // Chosen before start(), so that the frames have this size from the first one on.
        ASSERT_EQ(camera->get()->SetResolution(resolution), S_OK);
        ASSERT_TRUE(camera->start());
        pane.kind = CameraKindSdk;
        pane.camera = camera->get();
        // A live source is open: the library's handle is there beside the camera.
        pane.capture = &handleStandIn;
        std::memcpy(pane.model.data(), camera->get()->GetModel(), pane.model.size());
    }
    int Option(unsigned option)
    {
        // A read that writes nothing leaves -1, whose bytes are all 0xFF. The waits below test for
        // a low byte of 2 or for zero in bits 16 to 23, so a failed read cannot end them early.
        int value = -1;
        camera->get()->GetOption(option, &value);
        return value;
    }

    int handleStandIn = 0;
    PaneState pane;
    QStringList boxes;
    // Filled together with `boxes` but not cleared with it, so the two do not share indexes after
    // a clear; look at back() only.
    std::vector<UINT> boxTypes;
    Chooser files;
    QTemporaryDir dir;
    std::unique_ptr<CameraHarness> camera;
};

} // namespace

TEST_F(CorrectionGroupTest, WithoutASourceBothGroupsAreDisabled)
{
    auto dark = CameraCorrectionDlgMakeGroup<CCameraDfcDlg>(pane, files);
    auto flat = CameraCorrectionDlgMakeGroup<CCameraFfcDlg>(pane, files);
    for (int id : {correction_ids::kDarkEnable, correction_ids::kDarkCapture, correction_ids::kCount,
                   correction_ids::kUpDown, correction_ids::kImport, correction_ids::kExport})
        EXPECT_FALSE(CameraCorrectionDlgEnabled(dark.get(), id)) << id;
    for (int id : {correction_ids::kFlatEnable, correction_ids::kFlatCapture, correction_ids::kCount,
                   correction_ids::kUpDown, correction_ids::kImport, correction_ids::kExport})
        EXPECT_FALSE(CameraCorrectionDlgEnabled(flat.get(), id)) << id;
    EXPECT_EQ(CameraCorrectionDlgTextOf(dark.get(), correction_ids::kProgress), "");
    EXPECT_EQ(CameraCorrectionDlgTextOf(dark.get(), correction_ids::kDarkEnable), "Enable");
    EXPECT_EQ(CameraCorrectionDlgTextOf(flat.get(), correction_ids::kFlatCapture), "Capture");
    // Two characters limit a typed count to 99.
    EXPECT_EQ(qobject_cast<QLineEdit*>(Item(dark.get(), correction_ids::kCount))->maxLength(), 2);
}

namespace {
// The dark-field group with its state-word display in reach.
struct StateWordProbe : CCameraDfcDlg
{
    using CCameraDfcDlg::CCameraDfcDlg;
    using CCorrectionGroupDlg::ShowStateWord;
};
} // namespace

TEST_F(CorrectionGroupTest, StateWordsSetEnableExportAndProgress)
{
    // No camera is attached: a non-null capture handle is all the pane offers here, and the words
    // come from the table.
    pane.capture = &handleStandIn;
    auto group = std::make_unique<StateWordProbe>(pane.State());
    group->AddLayoutItems(kDfcLayout);
    group->CreateControls();
    group->InitCameraDialog(group->TemplateName());
    struct Row
    {
        std::int32_t word;
        bool startTicked, startEnabled; // before the word
        bool ticked, enabled;           // "Enable" after it; "Export..." follows enabled
        const char* progress;
    };
    // The low byte is the state: 1 on, 2 present but off, 0 no field. The next byte holds the
    // frames taken and the one above it the frames wanted, so 0x00050301 is on with "3 / 5". Any
    // other state, such as 7, leaves the box as it was. The first three rows start with both flags
    // opposite to the result, so each change is visible; the two rows with 7 start from both
    // extremes to show that nothing moves.
    const Row rows[] = {
        {0x00050301, false, false, true, true, "3 / 5"},
        {0x00000002, true, false, false, true, ""},
        {0x00000000, true, true, false, false, ""},
        {0x00000007, true, true, true, true, ""},
        {0x00000007, false, false, false, false, ""},
    };
    for (const Row& r : rows) {
        // Tick and enabled state are set afresh for each row; otherwise the outcome of a word that
        // changes nothing would depend on the row before it.
        qobject_cast<QAbstractButton*>(Item(group.get(), correction_ids::kDarkEnable))->setChecked(r.startTicked);
        Item(group.get(), correction_ids::kDarkEnable)->setEnabled(r.startEnabled);
        Item(group.get(), correction_ids::kExport)->setEnabled(r.startEnabled);
        group->ShowStateWord(r.word);
        EXPECT_EQ(CameraCorrectionDlgChecked(group.get(), correction_ids::kDarkEnable), r.ticked) << std::hex << r.word;
        EXPECT_EQ(CameraCorrectionDlgEnabled(group.get(), correction_ids::kDarkEnable), r.enabled)
            << std::hex << r.word;
        EXPECT_EQ(CameraCorrectionDlgEnabled(group.get(), correction_ids::kExport), r.enabled) << std::hex << r.word;
        EXPECT_EQ(CameraCorrectionDlgTextOf(group.get(), correction_ids::kProgress), r.progress) << std::hex << r.word;
    }
}

TEST_F(CorrectionGroupTest, FrameCountsFollowTheRuleInTheProfileToo)
{
    // Written before the group is made, since the group loads its count during set-up. 150 comes
    // out as 99, the top of the range from 1 to 99.
    AppProfile().WriteInt(QStringLiteral("CameraDfc"), QStringLiteral("Num"), 150);
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    auto dark = CameraCorrectionDlgMakeGroup<CCameraDfcDlg>(pane, files);
    EXPECT_EQ(CameraCorrectionDlgTextOf(dark.get(), correction_ids::kCount), "99")
        << "the stored count goes through the rule";
    // The edit takes two characters: 0 is the one count out of range it can hold.
    const std::pair<const char*, int> cases[] = {{"0", 1}, {"7", 7}};
    for (const auto& [typed, count] : cases) {
        SetCount(dark.get(), QString::fromLatin1(typed));
        // Starting the capture is what applies the rule to the typed text and stores it: "0" is
        // saved as 1.
        CameraCorrectionDlgClick(dark.get(), correction_ids::kDarkCapture);
        EXPECT_EQ(ProfileCount("CameraDfc"), count) << typed;
        // Bits 16 to 23 hold the number of frames wanted and fall to zero when the capture ends.
        // Without this wait the next count would be started during a running capture.
        ASSERT_TRUE(WaitUntil([&] { return (Option(camsdk::kOptionDarkField) & 0xFF0000) == 0; }, kCorrectionGroupWaitMs)) << typed;
    }
    // The factory settings set the count back to 5 in both groups.
    auto flat = CameraCorrectionDlgMakeGroup<CCameraFfcDlg>(pane, files);
    // This 12 is never captured and so never stored; the factory reset has to replace unsaved text
    // too.
    SetCount(flat.get(), "12");
    dark->ReloadValues(1);
    flat->ReloadValues(1);
    EXPECT_EQ(CameraCorrectionDlgTextOf(dark.get(), correction_ids::kCount), "5");
    EXPECT_EQ(CameraCorrectionDlgTextOf(flat.get(), correction_ids::kCount), "5");
    // The last capture stored 7. Seeing 5 after an ordinary reload shows that the older count does
    // not come back.
    dark->ReloadValues(0);
    EXPECT_EQ(CameraCorrectionDlgTextOf(dark.get(), correction_ids::kCount), "5");
}

TEST_F(CorrectionGroupTest, ADarkFieldIsCapturedSwitchedAndCarriedToAnotherCamera)
{
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    auto dark = CameraCorrectionDlgMakeGroup<CCameraDfcDlg>(pane, files);
    EXPECT_TRUE(CameraCorrectionDlgEnabled(dark.get(), correction_ids::kDarkCapture));
    EXPECT_FALSE(CameraCorrectionDlgEnabled(dark.get(), correction_ids::kDarkEnable)) << "no dark field yet";
    EXPECT_FALSE(CameraCorrectionDlgEnabled(dark.get(), correction_ids::kExport));

    SetCount(dark.get(), "5");
    CameraCorrectionDlgClick(dark.get(), correction_ids::kDarkCapture);
    // The live view passes the camera's event 10 on; here the test does.
    QStringList progress;
    // Each round refreshes the group and then reads the camera. Only texts that are new and not
    // empty are kept, so `progress` lists the steps seen. A low byte of 2 means that the field
    // exists and is switched off, which ends the wait.
    ASSERT_TRUE(WaitUntil([&] {
        dark->RefreshDfcState();
        const QString shown = CameraCorrectionDlgTextOf(dark.get(), correction_ids::kProgress);
        if (!shown.isEmpty() && (progress.isEmpty() || progress.last() != shown))
            progress << shown;
        return (Option(camsdk::kOptionDarkField) & 0xFF) == 2;
    }, kCorrectionGroupWaitMs));
    // The refresh inside the loop ran before the option was read, so the display can be one step
    // behind the finished capture.
    dark->RefreshDfcState();
    // At least one step must have been seen, or the loop over the texts would pass without
    // checking any.
    ASSERT_FALSE(progress.isEmpty());
    for (const QString& p : progress)
        EXPECT_TRUE(p.endsWith(" / 5")) << qPrintable(p);
    EXPECT_EQ(CameraCorrectionDlgTextOf(dark.get(), correction_ids::kProgress), "");
    EXPECT_TRUE(CameraCorrectionDlgEnabled(dark.get(), correction_ids::kDarkEnable));
    EXPECT_FALSE(CameraCorrectionDlgChecked(dark.get(), correction_ids::kDarkEnable));
    EXPECT_TRUE(CameraCorrectionDlgEnabled(dark.get(), correction_ids::kExport));

    // The field was taken with the lens covered: switched on, it takes the hot
    // pixels out of the live frames.
    PulledFrame frame;
    // Asks for a new frame after each switch, as one delivered earlier would still show the
    // previous correction.
    ASSERT_TRUE(camera->freshFrame(frame, camsdk::kPullGrey8));
    const int hot = IsolatedBrightPixels(frame);
    // The sensor needs enough hot pixels to begin with; with a handful, the comparisons by tenth
    // and half below would mean little.
    EXPECT_GT(hot, 100);
    CameraCorrectionDlgClick(dark.get(), correction_ids::kDarkEnable);
    EXPECT_EQ(Option(camsdk::kOptionDarkField), 1);
    ASSERT_TRUE(camera->freshFrame(frame, camsdk::kPullGrey8));
    EXPECT_LE(IsolatedBrightPixels(frame), hot / 10);
    CameraCorrectionDlgClick(dark.get(), correction_ids::kDarkEnable);
    // Switching off returns to 2 and not to 0: the field is kept and can be switched on again
    // without a new capture.
    EXPECT_EQ(Option(camsdk::kOptionDarkField), 2);
    ASSERT_TRUE(camera->freshFrame(frame, camsdk::kPullGrey8));
    EXPECT_GT(IsolatedBrightPixels(frame), hot / 2);

    // Export: the file dialog asks for a ".dfc"; a folder that does not exist fails.
    const QString path = dir.filePath("dark.dfc");
    // The first export gets the path in the missing folder, the second the good one.
    files.answers = {dir.filePath("missing/dark.dfc"), path};
    CameraCorrectionDlgClick(dark.get(), correction_ids::kExport);
    ASSERT_EQ(boxes, QStringList{CameraCorrectionDlgText("ids_dfcexportfail")});
    // The mask picks the icon out of the box type, so the buttons chosen do not matter.
    EXPECT_EQ(boxTypes.back() & MB_ICONMASK, UINT(MB_ICONSTOP));
    boxes.clear();
    CameraCorrectionDlgClick(dark.get(), correction_ids::kExport);
    EXPECT_TRUE(boxes.isEmpty());
    ASSERT_TRUE(QFile::exists(path));
    // back() on an empty vector is undefined, so the test stops here if no dialog was asked for.
    ASSERT_FALSE(files.asked.empty());
    EXPECT_TRUE(files.asked.back().save);
    EXPECT_TRUE(files.asked.back().filter.startsWith("DFC Files|*.dfc|"));
    EXPECT_EQ(files.asked.back().extension, ".dfc");

    // A newly opened camera of the model takes it; another model does not.
    dark.reset();
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    dark = CameraCorrectionDlgMakeGroup<CCameraDfcDlg>(pane, files);
    files.answers = {path};
    CameraCorrectionDlgClick(dark.get(), correction_ids::kImport);
    EXPECT_TRUE(boxes.isEmpty());
    // Either state is accepted after the import, on or off; what counts is that the camera now has
    // a field.
    EXPECT_NE(Option(camsdk::kOptionDarkField) & 0xFF, 0);
    EXPECT_FALSE(files.asked.back().save);

    dark.reset();
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    dark = CameraCorrectionDlgMakeGroup<CCameraDfcDlg>(pane, files);
    files.answers = {path};
    CameraCorrectionDlgClick(dark.get(), correction_ids::kImport);
    // The list was emptied after the failed export and stayed empty through the good import, so
    // this one message belongs to the mismatched model.
    EXPECT_EQ(boxes, QStringList{CameraCorrectionDlgText("ids_dfcimportmis")});
    EXPECT_EQ(boxTypes.back() & MB_ICONMASK, UINT(MB_ICONSTOP));
}

// Each step changes the pane without telling the group. A button that keeps its old state shows
// that a notification was ignored, and one that changes shows that the group was set up again. The
// dark group ignores 0x4 and reacts to 0x100; the flat group ignores 0x100 and reacts to 0x2.
TEST_F(CorrectionGroupTest, BusyBitsAndTheRangesMessageSetTheGroupsUpAgain)
{
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    auto dark = CameraCorrectionDlgMakeGroup<CCameraDfcDlg>(pane, files);
    auto flat = CameraCorrectionDlgMakeGroup<CCameraFfcDlg>(pane, files);
    ASSERT_TRUE(CameraCorrectionDlgEnabled(dark.get(), correction_ids::kDarkCapture));
    // Without the source's handle the dark field cannot capture; the groups see it
    // only when they are set up again.
    pane.capture = nullptr;
    dark->OnCaptureStateChanged(0, 0x4);
    EXPECT_TRUE(CameraCorrectionDlgEnabled(dark.get(), correction_ids::kDarkCapture));
    dark->OnCaptureStateChanged(0, 0x100);
    EXPECT_FALSE(CameraCorrectionDlgEnabled(dark.get(), correction_ids::kDarkCapture));
    pane.capture = &handleStandIn;
    // The ranges message is the other way to a new set-up: the handle is back, and the button
    // follows without any busy bit.
    SendMessage(dark.get(), wm::CameraGroupRanges);
    EXPECT_TRUE(CameraCorrectionDlgEnabled(dark.get(), correction_ids::kDarkCapture));

    pane.camera = nullptr;
    flat->OnCaptureStateChanged(0, 0x100);
    EXPECT_TRUE(CameraCorrectionDlgEnabled(flat.get(), correction_ids::kFlatCapture));
    flat->OnCaptureStateChanged(0, 0x2);
    EXPECT_FALSE(CameraCorrectionDlgEnabled(flat.get(), correction_ids::kFlatCapture));
}

TEST_F(CorrectionGroupTest, AFlatFieldEvensTheLensFalloffAndRoundTripsThroughItsFile)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C", 2));
    auto flat = CameraCorrectionDlgMakeGroup<CCameraFfcDlg>(pane, files);
    SetCount(flat.get(), "3");
    CameraCorrectionDlgClick(flat.get(), correction_ids::kFlatCapture);
    // The number wanted must be in the option as soon as the click returns: 3 << 16 is 0x30000.
    EXPECT_EQ(Option(camsdk::kOptionFlatField) & 0xFF0000, 3 << 16) << "prepared for three frames";
    ASSERT_TRUE(WaitUntil([&] { return (Option(camsdk::kOptionFlatField) & 0xFF) == 2; }, kCorrectionGroupWaitMs));
    flat->RefreshFfcState();
    EXPECT_TRUE(CameraCorrectionDlgEnabled(flat.get(), correction_ids::kFlatEnable));
    EXPECT_EQ(ProfileCount("CameraFfc"), 3);

    // Read from the camera and not assumed, because CornerToCentre needs the true offset for its
    // ratios.
    const double black = Option(camsdk::kOptionBlackLevel);
    PulledFrame frame;
    // Raw frames are measured so that the ratio comes from the sample values and not from a
    // converted picture.
    ASSERT_TRUE(camera->freshFrame(frame, camsdk::kPullRaw));
    const double plain = CornerToCentre(frame, black);
    CameraCorrectionDlgClick(flat.get(), correction_ids::kFlatEnable);
    EXPECT_EQ(Option(camsdk::kOptionFlatField), 1);
    ASSERT_TRUE(camera->freshFrame(frame, camsdk::kPullRaw));
    // If the correction brings the corners level with the centre, the quotient is one over the old
    // ratio. 1.25 fits corners at 0.8 of the centre, and the tolerance admits 1.1875 to 1.3125.
    EXPECT_NEAR(CornerToCentre(frame, black) / plain, 1.25, 1.25 * 0.05) << "the lens's falloff is gone";

    const QString path = dir.filePath("flat.ffc");
    files.answers = {path};
    CameraCorrectionDlgClick(flat.get(), correction_ids::kExport);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(files.asked.back().filter.startsWith("FFC Files|*.ffc|"));

    // The group goes before Attach destroys the camera it works on. The new camera starts without
    // a flat field, as the disabled box shows, so whatever is found after the import came from the
    // file.
    flat.reset();
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C", 2));
    flat = CameraCorrectionDlgMakeGroup<CCameraFfcDlg>(pane, files);
    EXPECT_FALSE(CameraCorrectionDlgEnabled(flat.get(), correction_ids::kFlatEnable));
    files.answers = {path};
    CameraCorrectionDlgClick(flat.get(), correction_ids::kImport);
    EXPECT_TRUE(boxes.isEmpty());
    // A low byte of 1 means that importing a flat field also switches it on.
    EXPECT_EQ(Option(camsdk::kOptionFlatField) & 0xFF, 1);
}

// ---------------------------------------------------------------------------
// Video-class cameras: the library's dark field, the bridge chips' flat fields

namespace {

// Adds a video-class source to the fixture. The groups reach it through pane.capture and
// pane.bridge, while pane.camera stays null. This destructor runs before the base one and before
// any member is destroyed, so the source is stopped and freed while its two window objects still
// exist.
class VideoCorrectionTest : public CorrectionGroupTest
{
protected:
    // Names the simulated models before any test opens one of them.
    VideoCorrectionTest() { qputenv("VELCOR_UVC_MODELS", "uvc,his10,sam"); }
    ~VideoCorrectionTest() override
    {
        if (handle) {
            // Stop comes before free, so no stream is running when the handle goes away. The check
            // covers a test whose Open failed before a handle was made.
            velcor_stop(handle, 0);
            velcor_free(handle);
        }
    }
    // subKind tells the library which bridge to open and `bridge` tells the groups which one to
    // expect, so the two must agree: SAM goes with 0x8, HIS with 0x12 and no bridge with 0.
    void Open(const char* key, int subKind, std::uint32_t bridge)
    {
        const QString path = QStringLiteral("sim:vid_5a50&pid_0000#") + QLatin1String(key);
        // Named variables, because the description holds pointers into both buffers, which must
        // stay valid during velcor_device.
        std::u16string p = path.toStdU16String(), name = u"test";
        VelcorSourceDesc desc{p.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, subKind, nullptr};
        handle = velcor_device(&frameWindow, &viewWindow, &desc);
        ASSERT_TRUE(handle);
        ASSERT_EQ(velcor_start(handle, nullptr), 0);
        // Starting returns before a picture is there. The pane is filled in only once an RGB24
        // frame can be grabbed, so the groups never meet a source that has no frame yet.
        ASSERT_TRUE(WaitUntil([&] { return velcor_can_grab(handle, VELCOR_FORMAT_RGB24) != 0; }, kCorrectionGroupWaitMs));
        pane.kind = CameraKindVideoClass;
        pane.capture = handle;
        pane.bridge = bridge;
    }
    int Sam(int id)
    {
        // -1 shifted right by 16 is still not zero, so a read that fails cannot look like a
        // finished capture in the wait of the Sam test.
        std::int32_t v = -1;
        velcor_get_sam(handle, id, &v);
        return v;
    }

    // Plain objects are enough for the library's two window arguments, so no widget has to be
    // shown.
    QObject frameWindow, viewWindow;
    HVELCOR handle = nullptr;
};

} // namespace

TEST_F(VideoCorrectionTest, ThePlainCameraHasTheLibrarysDarkFieldOnly)
{
    ASSERT_NO_FATAL_FAILURE(Open("uvc", VELCOR_BRIDGE_NONE, 0));
    auto dark = CameraCorrectionDlgMakeGroup<CCameraDfcDlg>(pane, files);
    auto flat = CameraCorrectionDlgMakeGroup<CCameraFfcDlg>(pane, files);
    for (int id : {correction_ids::kFlatEnable, correction_ids::kFlatCapture, correction_ids::kCount,
                   correction_ids::kImport, correction_ids::kExport})
        EXPECT_FALSE(CameraCorrectionDlgEnabled(flat.get(), id)) << id;
    EXPECT_TRUE(CameraCorrectionDlgEnabled(dark.get(), correction_ids::kDarkCapture));
    EXPECT_FALSE(CameraCorrectionDlgEnabled(dark.get(), correction_ids::kDarkEnable));

    SetCount(dark.get(), "2");
    CameraCorrectionDlgClick(dark.get(), correction_ids::kDarkCapture);
    ASSERT_TRUE(WaitUntil([&] { return velcor_has_dfc(handle) != 0; }, kCorrectionGroupWaitMs));
    // No live view is there to report the finished capture, so the test has the group read the
    // source again.
    dark->SetupFromCamera();
    EXPECT_TRUE(CameraCorrectionDlgEnabled(dark.get(), correction_ids::kDarkEnable));
    EXPECT_TRUE(CameraCorrectionDlgEnabled(dark.get(), correction_ids::kExport));
    // Whether the library switches a new dark field on by itself is left open: the tick only has
    // to agree with it. The next step brings both to off, so that the two clicks after it have
    // known results.
    EXPECT_EQ(CameraCorrectionDlgChecked(dark.get(), correction_ids::kDarkEnable), velcor_is_dfc(handle) != 0);
    if (CameraCorrectionDlgChecked(dark.get(), correction_ids::kDarkEnable))
        CameraCorrectionDlgClick(dark.get(), correction_ids::kDarkEnable);
    EXPECT_FALSE(velcor_is_dfc(handle));
    CameraCorrectionDlgClick(dark.get(), correction_ids::kDarkEnable);
    EXPECT_TRUE(velcor_is_dfc(handle));

    // Dark fields go out and in as bitmaps; one of another size does not fit.
    const QString bmp = dir.filePath("dark.bmp");
    files.answers = {bmp};
    CameraCorrectionDlgClick(dark.get(), correction_ids::kExport);
    EXPECT_TRUE(QFile::exists(bmp));
    EXPECT_TRUE(files.asked.back().filter.startsWith("Bitmap Files|*.bmp|"));
    EXPECT_EQ(files.asked.back().extension, ".bmp");
    // 16 by 16 differs from the size of the source's frames, so the import has to refuse it even
    // though it is a valid bitmap.
    QImage small(16, 16, QImage::Format_RGB888);
    small.fill(Qt::black);
    const QString other = dir.filePath("small.bmp");
    ASSERT_TRUE(small.save(other, "BMP"));
    files.answers = {other};
    CameraCorrectionDlgClick(dark.get(), correction_ids::kImport);
    EXPECT_EQ(boxes, QStringList{CameraCorrectionDlgText("ids_dfcimportmis")});
}

TEST_F(VideoCorrectionTest, TheSamChipsFlatFieldRunsThroughItsStateWord)
{
    ASSERT_NO_FATAL_FAILURE(Open("sam", VELCOR_BRIDGE_SAM, 0x8));
    auto flat = CameraCorrectionDlgMakeGroup<CCameraFfcDlg>(pane, files);
    EXPECT_TRUE(CameraCorrectionDlgEnabled(flat.get(), correction_ids::kFlatCapture));
    EXPECT_FALSE(CameraCorrectionDlgEnabled(flat.get(), correction_ids::kFlatEnable)) << "no flat field yet";
    SetCount(flat.get(), "4");
    CameraCorrectionDlgClick(flat.get(), correction_ids::kFlatCapture);
    QStringList progress;
    // The chip's state is word 23: the frames wanted stand in the upper half and the state in the
    // low byte. The capture is over when the upper half is zero and the low byte is not; the
    // second condition keeps the wait from ending before a field exists.
    ASSERT_TRUE(WaitUntil([&] {
        flat->RefreshFfcState();
        const QString shown = CameraCorrectionDlgTextOf(flat.get(), correction_ids::kProgress);
        if (!shown.isEmpty() && (progress.isEmpty() || progress.last() != shown))
            progress << shown;
        return (Sam(23) >> 16) == 0 && (Sam(23) & 0xFF) != 0;
    }, kCorrectionGroupWaitMs));
    flat->RefreshFfcState();
    // The list may be empty if the capture finished between two polls; only the steps that were
    // seen are checked.
    for (const QString& p : progress)
        EXPECT_TRUE(p.endsWith(" / 4")) << qPrintable(p);
    EXPECT_TRUE(CameraCorrectionDlgEnabled(flat.get(), correction_ids::kFlatEnable));
    EXPECT_TRUE(CameraCorrectionDlgEnabled(flat.get(), correction_ids::kExport));
    // The chip may have its field on or off after the capture, so the expected result is derived
    // from the tick: a click turns 1 into 2 and 2 into 1.
    const bool on = CameraCorrectionDlgChecked(flat.get(), correction_ids::kFlatEnable);
    CameraCorrectionDlgClick(flat.get(), correction_ids::kFlatEnable);
    EXPECT_EQ(Sam(23) & 0xFF, on ? 2 : 1);

    // The dark field of this camera is the library's, in bitmaps.
    auto dark = CameraCorrectionDlgMakeGroup<CCameraDfcDlg>(pane, files);
    // An empty path cancels the import. The request is noted all the same, and its filter is all
    // that is needed here.
    files.answers = {QString()};
    CameraCorrectionDlgClick(dark.get(), correction_ids::kImport);
    EXPECT_TRUE(files.asked.back().filter.startsWith("Bitmap Files|*.bmp|"));
}

TEST_F(VideoCorrectionTest, TheHisChipShowsItsSwitchWithoutAStateWord)
{
    ASSERT_NO_FATAL_FAILURE(Open("his10", VELCOR_BRIDGE_HIS, 0x12));
    auto flat = CameraCorrectionDlgMakeGroup<CCameraFfcDlg>(pane, files);
    EXPECT_TRUE(CameraCorrectionDlgEnabled(flat.get(), correction_ids::kFlatCapture));
    EXPECT_FALSE(CameraCorrectionDlgEnabled(flat.get(), correction_ids::kFlatEnable));
    SetCount(flat.get(), "2");
    CameraCorrectionDlgClick(flat.get(), correction_ids::kFlatCapture);
    // This chip offers no word with progress, so the end of the capture is read from
    // velcor_has_ffc and the switch from velcor_is_ffc.
    ASSERT_TRUE(WaitUntil([&] { return velcor_has_ffc(handle) != 0; }, kCorrectionGroupWaitMs));
    flat->RefreshFfcState();
    EXPECT_TRUE(CameraCorrectionDlgEnabled(flat.get(), correction_ids::kFlatEnable));
    EXPECT_TRUE(CameraCorrectionDlgEnabled(flat.get(), correction_ids::kExport));
    EXPECT_EQ(CameraCorrectionDlgChecked(flat.get(), correction_ids::kFlatEnable), velcor_is_ffc(handle) != 0);
    const bool on = CameraCorrectionDlgChecked(flat.get(), correction_ids::kFlatEnable);
    CameraCorrectionDlgClick(flat.get(), correction_ids::kFlatEnable);
    EXPECT_EQ(velcor_is_ffc(handle) != 0, !on);

    const QString ffc = dir.filePath("flat.ffc");
    files.answers = {ffc};
    CameraCorrectionDlgClick(flat.get(), correction_ids::kExport);
    EXPECT_TRUE(QFile::exists(ffc));
    // The export used up the answer, so the same path has to be queued again for the import. No
    // message box after both means that the file was written and taken back.
    files.answers = {ffc};
    CameraCorrectionDlgClick(flat.get(), correction_ids::kImport);
    EXPECT_TRUE(boxes.isEmpty());
}

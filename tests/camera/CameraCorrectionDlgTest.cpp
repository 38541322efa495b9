// The dark- and flat-field groups on the simulated cameras: the camera SDK's
// cameras and video-class cameras with and without bridge chips.

#include "camera/CameraCorrectionDlgs.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "tests/libs/wrenlox/CameraHarness.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QTest>

#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace {

struct PaneState
{
    std::int32_t kind = CameraKindNone;
    void* capture = nullptr;
    void* camera = nullptr;
    std::uint32_t busy = 0;
    std::int32_t colour = 1;
    NetDeviceRecord net{};
    CameraModelRecord model{};
    std::uint32_t bridge = 0;
    std::uint8_t format[2] = {1, 1};

    CameraState State()
    {
        CameraState s;
        s.kind = &kind;
        s.captureHandle = &capture;
        s.camera = &camera;
        s.busyBits = &busy;
        s.colour = &colour;
        s.netDevice = &net;
        s.model = &model;
        s.bridgeFlags = &bridge;
        s.formatType = format;
        return s;
    }
};

const std::initializer_list<CameraLayoutPair> kDfcLayout = {
    {1450, 32}, {1092, 32}, {1141, 64}, {1177, 128}, {1149, 2}, {1039, 2}, {1104, 1}, {1101, 32}, {1131, 64}};
const std::initializer_list<CameraLayoutPair> kFfcLayout = {
    {1149, 2}, {1039, 2}, {1141, 64}, {1177, 128}, {1494, 32}, {1104, 1}, {1570, 32}, {1101, 32}, {1131, 64}};

template <class T>
std::unique_ptr<T> MakeGroup(PaneState& pane)
{
    auto group = std::make_unique<T>(pane.State());
    group->AddLayoutItems(std::is_same_v<T, CCameraDfcDlg> ? kDfcLayout : kFfcLayout);
    group->CreateControls();
    group->show();
    group->InitCameraDialog(group->TemplateName());
    return group;
}

// Runs the event loop until the condition holds; false once the time is up.
bool Eventually(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

QWidget* Item(QWidget* group, int id)
{
    return group->findChild<QWidget*>(QString::number(id));
}
QString TextOf(QWidget* group, int id)
{
    return Item(group, id)->property("text").toString();
}
bool Enabled(QWidget* group, int id)
{
    return Item(group, id)->isEnabled();
}
bool Checked(QWidget* group, int id)
{
    return qobject_cast<QAbstractButton*>(Item(group, id))->isChecked();
}
void Click(QWidget* group, int id)
{
    qobject_cast<QAbstractButton*>(Item(group, id))->click();
}
void SetCount(QWidget* group, const QString& text)
{
    qobject_cast<QLineEdit*>(Item(group, 1039))->setText(text);
}
QString Text(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}
int ProfileCount(const char* section)
{
    return AppProfile().GetInt(QString::fromLatin1(section), QStringLiteral("Num"), -1);
}

// Answers the file dialogs with the next path of a list and notes what was asked.
struct Chooser
{
    struct Ask
    {
        bool save;
        QString filter, extension;
    };
    Chooser()
    {
        CCorrectionGroupDlg::SetPathChooser([this](QWidget*, bool save, const QString& filter, const QString& ext) {
            asked.push_back({save, filter, ext});
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }
    ~Chooser() { CCorrectionGroupDlg::SetPathChooser({}); }
    QStringList answers;
    std::vector<Ask> asked;
};

class CorrectionGroupTest : public testing::Test
{
protected:
    CorrectionGroupTest()
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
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
    void Attach(const char* model)
    {
        if (camera)
            camera->stop();
        camera.reset();
        camera = std::make_unique<CameraHarness>(model);
        ASSERT_TRUE(camera->get()) << Wrenlox().error();
        ASSERT_TRUE(camera->start());
        pane.kind = CameraKindSdk;
        pane.camera = camera->get();
        // A live source is open: the library's handle is there beside the camera.
        pane.capture = &handleStandIn;
        std::memcpy(pane.model.data(), camera->get()->GetModel(), pane.model.size());
    }
    int Option(unsigned option)
    {
        int value = -1;
        camera->get()->GetOption(option, &value);
        return value;
    }

    int handleStandIn = 0;
    PaneState pane;
    QStringList boxes;
    std::vector<UINT> boxTypes;
    Chooser files;
    QTemporaryDir dir;
    std::unique_ptr<CameraHarness> camera;
};

} // namespace

TEST_F(CorrectionGroupTest, WithoutASourceBothGroupsAreDisabled)
{
    auto dark = MakeGroup<CCameraDfcDlg>(pane);
    auto flat = MakeGroup<CCameraFfcDlg>(pane);
    for (int id : {1450, 1092, 1039, 1149, 1101, 1131})
        EXPECT_FALSE(Enabled(dark.get(), id)) << id;
    for (int id : {1494, 1570, 1039, 1149, 1101, 1131})
        EXPECT_FALSE(Enabled(flat.get(), id)) << id;
    EXPECT_EQ(TextOf(dark.get(), 1141), "");
    EXPECT_EQ(TextOf(dark.get(), 1450), "Enable");
    EXPECT_EQ(TextOf(flat.get(), 1570), "Capture");
    EXPECT_EQ(qobject_cast<QLineEdit*>(Item(dark.get(), 1039))->maxLength(), 2);
}

TEST_F(CorrectionGroupTest, FrameCountsFollowTheRuleInTheProfileToo)
{
    AppProfile().WriteInt(QStringLiteral("CameraDfc"), QStringLiteral("Num"), 150);
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    auto dark = MakeGroup<CCameraDfcDlg>(pane);
    EXPECT_EQ(TextOf(dark.get(), 1039), "99") << "the stored count goes through the rule";
    // The edit takes two characters: 0 is the one count out of range it can hold.
    const std::pair<const char*, int> cases[] = {{"0", 1}, {"7", 7}};
    for (const auto& [typed, count] : cases) {
        SetCount(dark.get(), QString::fromLatin1(typed));
        Click(dark.get(), 1092);
        EXPECT_EQ(ProfileCount("CameraDfc"), count) << typed;
        ASSERT_TRUE(Eventually([&] { return (Option(camsdk::kOptionDarkField) & 0xFF0000) == 0; })) << typed;
    }
    // The factory settings set the count back to 5 in both groups.
    auto flat = MakeGroup<CCameraFfcDlg>(pane);
    SetCount(flat.get(), "12");
    dark->ReloadValues(1);
    flat->ReloadValues(1);
    EXPECT_EQ(TextOf(dark.get(), 1039), "5");
    EXPECT_EQ(TextOf(flat.get(), 1039), "5");
    dark->ReloadValues(0);
    EXPECT_EQ(TextOf(dark.get(), 1039), "5");
}

TEST_F(CorrectionGroupTest, ADarkFieldIsCapturedSwitchedAndCarriedToAnotherCamera)
{
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    auto dark = MakeGroup<CCameraDfcDlg>(pane);
    EXPECT_TRUE(Enabled(dark.get(), 1092));
    EXPECT_FALSE(Enabled(dark.get(), 1450)) << "no dark field yet";
    EXPECT_FALSE(Enabled(dark.get(), 1131));

    SetCount(dark.get(), "5");
    Click(dark.get(), 1092);
    // The live view passes the camera's event 10 on; here the test does.
    QStringList progress;
    ASSERT_TRUE(Eventually([&] {
        dark->RefreshDfcState();
        const QString shown = TextOf(dark.get(), 1141);
        if (!shown.isEmpty() && (progress.isEmpty() || progress.last() != shown))
            progress << shown;
        return (Option(camsdk::kOptionDarkField) & 0xFF) == 2;
    }));
    dark->RefreshDfcState();
    ASSERT_FALSE(progress.isEmpty());
    for (const QString& p : progress)
        EXPECT_TRUE(p.endsWith(" / 5")) << qPrintable(p);
    EXPECT_EQ(TextOf(dark.get(), 1141), "");
    EXPECT_TRUE(Enabled(dark.get(), 1450));
    EXPECT_FALSE(Checked(dark.get(), 1450));
    EXPECT_TRUE(Enabled(dark.get(), 1131));

    Click(dark.get(), 1450);
    EXPECT_EQ(Option(camsdk::kOptionDarkField) & 0xFF, 1);
    Click(dark.get(), 1450);
    EXPECT_EQ(Option(camsdk::kOptionDarkField) & 0xFF, 2);

    // Export: the file dialog asks for a ".dfc"; a folder that does not exist fails.
    const QString path = dir.filePath("dark.dfc");
    files.answers = {dir.filePath("missing/dark.dfc"), path};
    Click(dark.get(), 1131);
    ASSERT_EQ(boxes, QStringList{Text("ids_dfcexportfail")});
    EXPECT_EQ(boxTypes.back() & MB_ICONMASK, UINT(MB_ICONSTOP));
    boxes.clear();
    Click(dark.get(), 1131);
    EXPECT_TRUE(boxes.isEmpty());
    ASSERT_TRUE(QFile::exists(path));
    ASSERT_FALSE(files.asked.empty());
    EXPECT_TRUE(files.asked.back().save);
    EXPECT_TRUE(files.asked.back().filter.startsWith("DFC Files|*.dfc|"));
    EXPECT_EQ(files.asked.back().extension, ".dfc");

    // A newly opened camera of the model takes it; another model does not.
    dark.reset();
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    dark = MakeGroup<CCameraDfcDlg>(pane);
    files.answers = {path};
    Click(dark.get(), 1101);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_NE(Option(camsdk::kOptionDarkField) & 0xFF, 0);
    EXPECT_FALSE(files.asked.back().save);

    dark.reset();
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    dark = MakeGroup<CCameraDfcDlg>(pane);
    files.answers = {path};
    Click(dark.get(), 1101);
    EXPECT_EQ(boxes, QStringList{Text("ids_dfcimportmis")});
    EXPECT_EQ(boxTypes.back() & MB_ICONMASK, UINT(MB_ICONSTOP));
}

TEST_F(CorrectionGroupTest, BusyBitsAndTheRangesMessageSetTheGroupsUpAgain)
{
    ASSERT_NO_FATAL_FAILURE(Attach("ATR3CMOS08300KPA"));
    auto dark = MakeGroup<CCameraDfcDlg>(pane);
    auto flat = MakeGroup<CCameraFfcDlg>(pane);
    ASSERT_TRUE(Enabled(dark.get(), 1092));
    // Without the source's handle the dark field cannot capture; the groups see it
    // only when they are set up again.
    pane.capture = nullptr;
    dark->OnCaptureStateChanged(0, 0x4);
    EXPECT_TRUE(Enabled(dark.get(), 1092));
    dark->OnCaptureStateChanged(0, 0x100);
    EXPECT_FALSE(Enabled(dark.get(), 1092));
    pane.capture = &handleStandIn;
    SendMessage(dark.get(), wm::CameraGroupRanges);
    EXPECT_TRUE(Enabled(dark.get(), 1092));

    pane.camera = nullptr;
    flat->OnCaptureStateChanged(0, 0x100);
    EXPECT_TRUE(Enabled(flat.get(), 1570));
    flat->OnCaptureStateChanged(0, 0x2);
    EXPECT_FALSE(Enabled(flat.get(), 1570));
}

TEST_F(CorrectionGroupTest, AFlatFieldRoundTripsThroughItsFile)
{
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    auto flat = MakeGroup<CCameraFfcDlg>(pane);
    SetCount(flat.get(), "3");
    Click(flat.get(), 1570);
    ASSERT_TRUE(Eventually([&] { return (Option(camsdk::kOptionFlatField) & 0xFF) == 2; }));
    flat->RefreshFfcState();
    EXPECT_TRUE(Enabled(flat.get(), 1494));
    Click(flat.get(), 1494);
    EXPECT_EQ(Option(camsdk::kOptionFlatField) & 0xFF, 1);
    EXPECT_EQ(ProfileCount("CameraFfc"), 3);

    const QString path = dir.filePath("flat.ffc");
    files.answers = {path};
    Click(flat.get(), 1131);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(files.asked.back().filter.startsWith("FFC Files|*.ffc|"));

    flat.reset();
    ASSERT_NO_FATAL_FAILURE(Attach("SCM1200C"));
    flat = MakeGroup<CCameraFfcDlg>(pane);
    EXPECT_FALSE(Enabled(flat.get(), 1494));
    files.answers = {path};
    Click(flat.get(), 1101);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(Option(camsdk::kOptionFlatField) & 0xFF, 1);
}

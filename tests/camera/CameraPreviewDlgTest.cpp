// The preview group on simulated cameras of the camera SDK: the resolution lists,
// what a choice posts to the main window, the capture formats and the busy bits.

#include "camera/CameraPreviewDlg.h"
#include "core/ProgramSettings.h"
#include "core/LiveFrameSlot.h"
#include "camera/SampleFormatIds.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/camsdk/WrenloxExports.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/libs/SdkLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "view/LiveViewPart.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

SdkLibrary& CameraPreviewDlgWrenlox()
{
    static SdkLibrary library("libwrenlox.so");
    return library;
}

// The main window: records what it is posted and sent.
class CameraPreviewDlgMainWindow : public MessageReceiver<QWidget>
{
public:
    struct Record
    {
        UINT id;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Record> messages;
    LRESULT OnMessage(Message& m) override
    {
        messages.push_back({m.id, m.wParam, m.lParam});
        return 0;
    }
    std::vector<Record> Take(UINT id)
    {
        QCoreApplication::sendPostedEvents(this, MessageEvent::EventType());
        std::vector<Record> taken;
        for (const Record& r : messages)
            if (r.id == id)
                taken.push_back(r);
        messages.clear();
        return taken;
    }
};

// A handle the capture library does not know: its calls fail without harm.
void* const kHandle = reinterpret_cast<void*>(0x2000);

class PreviewGroupTest : public testing::Test
{
protected:
    PreviewGroupTest()
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        AppProfile().DeleteSection("CameraPreview");
        AppProfile().DeleteSection("Settings");
    }
    ~PreviewGroupTest() override
    {
        group.reset();
        if (camera)
            camera->Release();
        delete live;
    }

    // The picture of the live window the group reads; the window is made on first
    // use.
    LiveGeometry& Picture()
    {
        if (!live) {
            // Made with the live frame the group reads, as the main window makes it.
            WindowOffers offers;
            offers.liveFrame = liveFrame;
            live = new CVideoFrame(liveSettings, offers);
        }
        return live->View()->Live()->Geometry();
    }

    // `highDepth`: the camera delivers its sensor's bit depth (option 6).
    void Open(const char* name, void* capture = nullptr, bool highDepth = false)
    {
        auto open = CameraPreviewDlgWrenlox().entry<WrenloxOpenFn>("Wrenlox_Open");
        ASSERT_TRUE(open) << CameraPreviewDlgWrenlox().error();
        setenv("WRENLOX_MODELS", name, 1);
        camera = open(nullptr);
        ASSERT_TRUE(camera);
        camera->SetOption(camsdk::kOptionHighBitDepth, highDepth ? 1 : 0);
        object = camera;
        handle = capture;
        kind = CameraKindSdk;
        std::memcpy(model.data(), camera->GetModel(), model.size());
        CameraState state;
        state.kind = &kind;
        state.camera = &object;
        state.captureHandle = &handle;
        state.busyBits = &busy;
        state.model = &model;
        state.liveFrame = liveFrame;
        group = std::make_unique<CCameraPreviewDlg>(state);
        group->setParent(&main, Qt::Dialog);
        group->CreateControls();
        group->InitCameraDialog(group->TemplateName());
    }

    QComboBox* Combo(int id) const { return group->findChild<QComboBox*>(QString::number(id)); }
    QPushButton* Button(int id) const { return group->findChild<QPushButton*>(QString::number(id)); }
    QStringList Items(int id) const
    {
        QStringList items;
        for (int i = 0; i < Combo(id)->count(); ++i)
            items << Combo(id)->itemText(i);
        return items;
    }
    // A user's choice in a combo.
    void Choose(int id, int index)
    {
        Combo(id)->setCurrentIndex(index);
        emit Combo(id)->activated(index);
    }
    void Busy(std::uint32_t bits, bool on)
    {
        busy = on ? busy | bits : busy & ~bits;
        group->OnCaptureStateChanged(on, bits);
    }

    CameraPreviewDlgMainWindow main;
    camsdk::ICameraDevice* camera = nullptr;
    void* object = nullptr;
    void* handle = nullptr;
    std::int32_t kind = CameraKindNone;
    std::uint32_t busy = 0;
    CameraModelRecord model{};
    std::unique_ptr<CCameraPreviewDlg> group;
    const std::shared_ptr<LiveFrameSlot> liveFrame = std::make_shared<LiveFrameSlot>();
    // The settings the live window is made with.
    ProgramSettings liveSettings;
    CVideoFrame* live = nullptr;
};

TEST_F(PreviewGroupTest, PreviewResolutionsAreListedAndAChoiceIsPosted)
{
    Open("SCM1200C");
    const QStringList sizes{"2048 x 1536", "1024 x 768", "680 x 510"};
    EXPECT_EQ(Items(preview_ids::kPreview), sizes);
    // Without stills of its own the still list mirrors the previews, disabled.
    EXPECT_EQ(Items(preview_ids::kStill), sizes);
    EXPECT_FALSE(Combo(preview_ids::kStill)->isEnabled());
    EXPECT_TRUE(Combo(preview_ids::kPreview)->isEnabled());
    EXPECT_EQ(group->StillFlags(), 0);

    Choose(preview_ids::kPreview, 1);
    const auto posted = main.Take(wm::LiveResolution);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, 1u);
    EXPECT_EQ(posted[0].lParam, 0);
    EXPECT_EQ(Combo(preview_ids::kStill)->currentIndex(), 1);
    // The camera's own resolution again posts nothing.
    Choose(preview_ids::kPreview, 0);
    EXPECT_TRUE(main.Take(wm::LiveResolution).empty());
}

TEST_F(PreviewGroupTest, OwnStillsArePostedAndARepeatedSizeTakesTheStillPath)
{
    Open("SCM3000ST");
    EXPECT_EQ(group->StillFlags(), CCameraPreviewDlg::StillOwn);
    EXPECT_TRUE(group->HasRepeatedSize());
    EXPECT_EQ(Items(preview_ids::kStill), (QStringList{"3072 x 2048", "1536 x 1024"}));
    EXPECT_TRUE(Combo(preview_ids::kStill)->isEnabled());

    Choose(preview_ids::kStill, 1);
    const auto posted = main.Take(wm::LiveResolution);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, 1u);
    EXPECT_EQ(posted[0].lParam, 1);

    // Equal video and still sizes: only the differing selections ask for a still.
    Picture().videoWidth = Picture().stillWidth = 1536;
    Picture().videoHeight = Picture().stillHeight = 1024;
    Combo(preview_ids::kPreview)->setCurrentIndex(1);
    Combo(preview_ids::kStill)->setCurrentIndex(1);
    EXPECT_FALSE(group->NeedsStillCapture());
    Combo(preview_ids::kStill)->setCurrentIndex(0);
    EXPECT_TRUE(group->NeedsStillCapture());
}

TEST_F(PreviewGroupTest, OneStillSizeListsThePreviewsWhenTheVideoDiffers)
{
    Open("SCM1600S1");
    EXPECT_EQ(group->StillFlags(), CCameraPreviewDlg::StillOwn | CCameraPreviewDlg::StillPreviews);
    EXPECT_FALSE(group->HasRepeatedSize());
    // At preview 0 the video is the still size: the single still.
    EXPECT_EQ(Items(preview_ids::kStill), QStringList{"1600 x 1200"});

    // At preview 1 the stream restarts (bit 0x2) and the previews are the choices.
    ASSERT_GE(camera->SetResolution(1), 0);
    Busy(0x2, false);
    EXPECT_EQ(Items(preview_ids::kStill), (QStringList{"1600 x 1200", "1280 x 960", "800 x 600", "640 x 480"}));
    EXPECT_EQ(Combo(preview_ids::kStill)->currentIndex(), 0);

    // A choice other than the first is only remembered.
    Choose(preview_ids::kStill, 2);
    EXPECT_TRUE(main.Take(wm::LiveResolution).empty());
    EXPECT_EQ(group->StillIndex(), 2);
    EXPECT_FALSE(group->NeedsStillCapture());
    Busy(0x2, false);
    EXPECT_EQ(Combo(preview_ids::kStill)->currentIndex(), 2);
}

TEST_F(PreviewGroupTest, CaptureFormatsFollowTheRawFormat)
{
    struct Case
    {
        const char* model;
        int stored;         // ("CameraPreview", "eCapture"), -1 none
        int rgb48Setting;   // ("Settings", "CaptureRGB48"), -1 default
        QStringList items;
        int format;
    };
    const Case cases[] = {
        {"SCM1200C", -1, -1, {"RGB24", "RAW", "RGB48"}, 2},  // 12 bits out: RGB48 by default
        {"SCM1200C", 1, -1, {"RGB24", "RAW", "RGB48"}, 1},   // RAW was stored
        {"SCM1200C", 0, 0, {"RGB24", "RAW", "RGB48"}, 0},    // RGB48 not wanted
        {"SCM1600S1", 2, -1, {"RGB24", "RAW"}, 0},           // 8 bits: a stored RGB48 becomes RGB24
        {"SCM1600S1", 1, -1, {"RGB24", "RAW"}, 1},
    };
    for (const Case& c : cases) {
        AppProfile().DeleteSection("CameraPreview");
        AppProfile().DeleteSection("Settings");
        if (c.stored >= 0)
            AppProfile().WriteInt("CameraPreview", "eCapture", c.stored);
        if (c.rgb48Setting >= 0)
            AppProfile().WriteInt("Settings", "CaptureRGB48", c.rgb48Setting);
        group.reset();
        if (camera)
            camera->Release();
        camera = nullptr;
        Open(c.model, kHandle, true);
        EXPECT_EQ(Items(preview_ids::kFormat), c.items) << c.model;
        EXPECT_EQ(group->CaptureFormat(), c.format) << c.model << " stored " << c.stored;
        EXPECT_EQ(Combo(preview_ids::kFormat)->currentData().toInt(), c.format);
    }
    // The user's choice is written; the set-up itself writes nothing.
    EXPECT_EQ(AppProfile().GetInt("CameraPreview", "eCapture", -1), 1);
    Choose(preview_ids::kFormat, 0);
    EXPECT_EQ(group->CaptureFormat(), 0);
    EXPECT_EQ(AppProfile().GetInt("CameraPreview", "eCapture", -1), 0);

    // Without a capture handle the format combo is disabled.
    group.reset();
    camera->Release();
    camera = nullptr;
    Open("SCM1200C");
    EXPECT_FALSE(Combo(preview_ids::kFormat)->isEnabled());
}

TEST_F(PreviewGroupTest, BusyBitsEnableTheCombosAndButtons)
{
    Open("SCM3000ST", kHandle);
    EXPECT_TRUE(Button(preview_ids::kSnap)->isEnabled());
    EXPECT_TRUE(Button(preview_ids::kRecord)->isEnabled());
    EXPECT_EQ(Button(preview_ids::kRecord)->property("images").toString(), "455/458");
    EXPECT_EQ(Button(preview_ids::kSnap)->property("images").toString(), "457/460");

    // A timed capture disables all three combos and Snap.
    Busy(0x8, true);
    for (int id : {preview_ids::kPreview, preview_ids::kStill, preview_ids::kFormat})
        EXPECT_FALSE(Combo(id)->isEnabled()) << id;
    EXPECT_FALSE(Button(preview_ids::kSnap)->isEnabled());
    Busy(0x8, false);
    for (int id : {preview_ids::kPreview, preview_ids::kStill, preview_ids::kFormat})
        EXPECT_TRUE(Combo(id)->isEnabled()) << id;

    // Record is sent once until the recording state changes.
    Button(preview_ids::kRecord)->click();
    Button(preview_ids::kRecord)->click();
    QCoreApplication::sendPostedEvents();
    int sent = 0;
    for (const auto& m : main.messages)
        sent += m.id == WM_COMMAND && m.wParam == ID_CAPTURE_RECORD;
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(group->RecordRequested());

    // Recording: only the preview combo is off (a camera with its own stills keeps
    // the still combo), Record shows its recording images.
    Busy(0x1, true);
    EXPECT_FALSE(group->RecordRequested());
    EXPECT_FALSE(Combo(preview_ids::kPreview)->isEnabled());
    EXPECT_TRUE(Combo(preview_ids::kStill)->isEnabled());
    EXPECT_TRUE(Combo(preview_ids::kFormat)->isEnabled());
    EXPECT_EQ(Button(preview_ids::kRecord)->property("images").toString(), "456/459");
    Busy(0x1, false);
    EXPECT_EQ(Button(preview_ids::kRecord)->property("images").toString(), "455/458");
    EXPECT_TRUE(Combo(preview_ids::kPreview)->isEnabled());

    // Snap sends the capture command.
    main.messages.clear();
    Button(preview_ids::kSnap)->click();
    ASSERT_FALSE(main.messages.empty());
    EXPECT_EQ(main.messages.back().wParam, WPARAM(ID_CAPTURE_IMAGE));
}

TEST_F(PreviewGroupTest, RecordingTurnsTheStillComboOffWithoutOwnStills)
{
    Open("SCM1200C", kHandle);
    Busy(0x1, true);
    EXPECT_FALSE(Combo(preview_ids::kPreview)->isEnabled());
    EXPECT_FALSE(Combo(preview_ids::kStill)->isEnabled());
    // Record stays usable to stop; a pending still blocks it.
    EXPECT_TRUE(Button(preview_ids::kRecord)->isEnabled());
    Busy(0x4, true);
    EXPECT_FALSE(Button(preview_ids::kRecord)->isEnabled());
}

TEST_F(PreviewGroupTest, RecordAndSnapBySourceKind)
{
    Open("SCM1200C", kHandle);
    // A still size unlike the video: a snapshot takes the still path.
    Picture().videoWidth = 640;
    Picture().videoHeight = 480;
    Picture().stillWidth = 1280;
    Picture().stillHeight = 960;
    struct Case
    {
        std::int32_t kind;
        std::uint32_t busy;
        bool record;
        bool snap;
    };
    const Case cases[] = {
        {CameraKindSdk, 0x1, true, true},
        {CameraKindVideoClass, 0x1, true, false},  // recording needs the still path
        {CameraKindVideoClass, 0x10, false, false}, // so does broadcasting, which blocks Record
        {CameraKindVideoClass, 0x0, true, true},
        {4, 0x0, false, true},                     // a video file
        {5, 0x0, false, true},                     // a stream
        {CameraKindSdk, 0x8, false, false},        // a timed capture
    };
    for (const Case& c : cases) {
        kind = c.kind;
        busy = c.busy;
        group->OnCaptureStateChanged(1, 0x1);
        EXPECT_EQ(Button(preview_ids::kRecord)->isEnabled(), c.record) << c.kind << " busy " << c.busy;
        EXPECT_EQ(Button(preview_ids::kSnap)->isEnabled(), c.snap) << c.kind << " busy " << c.busy;
    }
}

} // namespace

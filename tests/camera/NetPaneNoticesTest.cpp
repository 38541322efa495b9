// The camera pane's notices with the simulated network cameras, in the program as
// its start-up assembles it: each parameter notice changes the controls of the one
// group that shows it, and the flips and resolutions the camera reports reach the
// main window only when its record supports them.

#include "camera/BridgeExposureText.h"
#include "camera/CameraBalanceIds.h"
#include "camera/CameraFocusDlgs.h"
#include "camera/CameraFocusIds.h"
#include "camera/FeatureIds.h"
#include "camera/SampleFormatIds.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "tests/camera/NetCameraProgram.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QRadioButton>
#include <QScopeGuard>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// The tests hand parameter notices, as an id and a value, to the camera pane and look at what
// changes: the controls, found by group and id, and the messages that reach the main window. What
// a notice may do depends on the opened model, so models with and without support for a parameter
// are compared. Controls are often put into a known state first, because a notice that is ignored
// shows only as a value that stays. Messages to the main window are posted, so they have to be
// delivered before they are counted.
class NetPaneNoticesTest : public NetCameraProgramTest
{
protected:
    // The constructor runs before the fixture's SetUp, so the two extra models are on the list by
    // then. The leading comma appends them to the models already there.
    NetPaneNoticesTest() { cameras.networkModels += ",QNC305U,QNC207"; }

    CCameraPane* Pane() const { return Program::CameraPane(); }

    template <class T>
    T* Control(CameraDialog dialog, int id) const
    {
        // The pane may have no such group for the opened model. A missing group and a missing
        // control both give null.
        CCameraBaseDlg* d = Pane()->Dialog(dialog);
        return d ? d->findChild<T*>(QString::number(id)) : nullptr;
    }
};

// The messages the main window is posted, as it takes them.
class PostedToMainWindow : public QObject
{
public:
    // A copy of the message's fields, because Qt deletes a posted event once it is delivered.
    struct Record
    {
        UINT id;
        WPARAM wParam;
        LPARAM lParam;
    };

    // As an event filter it sees the events before the window does. Qt drops the filter by itself
    // when this object is destroyed.
    PostedToMainWindow() { Program::MainWindow()->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == MessageEvent::EventType()) {
            const Message& m = static_cast<MessageEvent*>(event)->message();
            m_records.push_back({m.id, m.wParam, m.lParam});
        }
        // False passes the event on, so the main window still acts on its messages while they are
        // recorded.
        return false;
    }

    // The messages of that id posted since the last call, delivered first.
    std::vector<Record> Take(UINT id)
    {
        // Posted messages wait in the queue until the event loop runs. Delivering them here sends
        // them through the filter, so an empty result means that nothing was posted.
        QCoreApplication::sendPostedEvents(Program::MainWindow(), MessageEvent::EventType());
        std::vector<Record> taken;
        for (const Record& r : m_records)
            if (r.id == id)
                taken.push_back(r);
        // Everything recorded is dropped, including messages of other ids. Two ids from the same
        // step can therefore not be taken one after the other.
        m_records.clear();
        return taken;
    }

private:
    std::vector<Record> m_records;
};

TEST_F(NetPaneNoticesTest, NetworkNoticesMoveTheControlsOfTheGroupThatShowsThem)
{
    // One notice and its expected effect. The loop opens the model, runs before, sends id and
    // value to the pane and then runs check.
    struct Row
    {
        const char* what;
        const char* model;
        CameraDialog group;
        int id;
        int value;
        std::function<bool()> before; // prepares; false when the control is missing
        std::function<void()> check;
    };
    using D = CameraDialog;
    const auto checked = [this](D d, int id) {
        auto* b = Control<QAbstractButton>(d, id);
        return b && b->isChecked();
    };
    // A missing control gives a text that no row expects, so the check fails instead of reading
    // through null. The slider helper below does the same with -12345.
    const auto text = [this](D d, int id) {
        auto* c = Control<QWidget>(d, id);
        return c ? c->property("text").toString() : QString("?");
    };
    const auto slider = [this](D d, int id) {
        auto* s = Control<QSlider>(d, id);
        return s ? s->value() : -12345;
    };
    // Qt clamps a slider's value to its range. The rows set a range that holds the notice's value,
    // so the check does not depend on the limits the group was built with.
    const auto range = [this](D d, int id, int lo, int hi) {
        auto* s = Control<QSlider>(d, id);
        if (s)
            s->setRange(lo, hi);
        return s != nullptr;
    };
    const auto none = [] { return true; };
    // The temperature text as it was before the notice.
    QString temperatureText;
    const QChar separator = Pane()->State().decimalSeparator;
    // Rows that share a set of buttons follow each other with different values, so from the second
    // one on the notice itself has to move the choice. The tint row sends 5000 under id 5 and
    // expects the temperature slider to stay at the planted 6503.
    const std::vector<Row> rows = {
        {"temperature", "QNC300U", D::WBUvc, 4, 5000,
         [&] { return range(D::WBUvc, balance_ids::kTemperatureSlider, 2000, 15000); },
         [&] {
             EXPECT_EQ(slider(D::WBUvc, balance_ids::kTemperatureSlider), 5000);
             EXPECT_EQ(text(D::WBUvc, balance_ids::kTemperatureText), "5000");
         }},
        {"tint of a video-class camera", "QNC300U", D::WBUvc, 5, 5000, none,
         [&] { EXPECT_EQ(slider(D::WBUvc, balance_ids::kTemperatureSlider), 6503); }},
        {"temperature not supported", "QNC305U", D::WBUvc, 4, 4321,
         [&] { return range(D::WBUvc, balance_ids::kTemperatureSlider, 2000, 15000); },
         [&] {
             // 4321 lies inside the range set above, so it is the missing support and not clamping
             // that keeps the slider at 6503.
             EXPECT_EQ(slider(D::WBUvc, balance_ids::kTemperatureSlider), 6503);
             EXPECT_EQ(text(D::WBUvc, balance_ids::kTemperatureText), temperatureText);
             EXPECT_NE(text(D::WBUvc, balance_ids::kTemperatureText), "4321");
         }},
        {"bin", "QNC200", D::Sample, 13, 0, none, [&] { EXPECT_TRUE(checked(D::Sample, stream_ids::kBin)); }},
        {"skip", "QNC200", D::Sample, 13, 3, none, [&] { EXPECT_TRUE(checked(D::Sample, stream_ids::kSkip)); }},
        {"50 Hz", "QNC200", D::LsUvc, 14, 1, none, [&] { EXPECT_TRUE(checked(D::LsUvc, kFlickerRadio50)); }},
        {"60 Hz", "QNC200", D::LsUvc, 14, 0, none, [&] { EXPECT_TRUE(checked(D::LsUvc, kFlickerRadio60)); }},
        {"DC", "QNC200", D::LsUvc, 14, 2, none, [&] { EXPECT_TRUE(checked(D::LsUvc, kFlickerRadioDc)); }},
        {"grey", "QNC200", D::Mode, 38, 1, none, [&] { EXPECT_TRUE(checked(D::Mode, sample_format_ids::kGrey)); }},
        {"colour", "QNC200", D::Mode, 38, 0, none, [&] { EXPECT_TRUE(checked(D::Mode, sample_format_ids::kColour)); }},
        {"bit rate", "QNC4K", D::Bps, 15, 1536, [&] { return range(D::Bps, stream_ids::kSlider, 0, 10000); },
         [&] {
             // The slider takes the rate as reported, while the text divides it by 1024: 1536 /
             // 1024 = 1.5.
             EXPECT_EQ(slider(D::Bps, stream_ids::kSlider), 1536);
             // In the separator the pane was made with (the program's user's).
             EXPECT_EQ(text(D::Bps, stream_ids::kValue), QStringLiteral("1") + separator + QStringLiteral("5"));
         }},
        {"focus", "QNC4K", D::Afdm, 25, 300, [&] { return range(D::Afdm, focus_ids::kSlider, 0, 1000); },
         [&] {
             // The focus slider is inverted: 1000 - 300 = 700. The text keeps the reported 300.
             EXPECT_EQ(slider(D::Afdm, focus_ids::kSlider), 700);
             EXPECT_EQ(text(D::Afdm, focus_zoom_ids::kFocusValue), "300");
         }},
        {"zoom", "QNC4K", D::Afdm, 41, 30, [&] { return range(D::Afdm, focus_zoom_ids::kZoomSlider, 0, 200); },
         [&] {
             // The zoom is mirrored between the camera's limits of 10 and 100, giving 10 + 100 -
             // 30 = 80. Mirroring in the slider's range of 0 to 200 set here would give 170.
             EXPECT_EQ(slider(D::Afdm, focus_zoom_ids::kZoomSlider), 80);
             EXPECT_EQ(text(D::Afdm, focus_zoom_ids::kZoomValue), "3.0X");
         }},
    };
    // The rows of one model follow each other: it opens once for them.
    const char* open = nullptr;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The names are compared by content, because equal string literals need not share one
        // address.
        if (!open || std::strcmp(open, row.model) != 0) {
            ASSERT_TRUE(Open<CCameraBaseDlg>(row.model, row.group));
            open = row.model;
        }
        // The camera was opened for the group of its first row, so the later rows check that the
        // pane has their group too.
        ASSERT_TRUE(Pane()->Dialog(row.group));
        ASSERT_TRUE(row.before());
        // 6503 is the mark that shows whether a notice touched the temperature. It is set after
        // before(), which may change the slider's range, and ahead of the notice. Where the group
        // is absent there is nothing to mark.
        if (auto* wb = Control<QSlider>(D::WBUvc, balance_ids::kTemperatureSlider)) {
            wb->setValue(6503);
        }
        // Read after the mark is set, so that any change of text caused by setting it already
        // counts as the old text.
        temperatureText = text(D::WBUvc, balance_ids::kTemperatureText);
        // The answer is 0 for every row, also where the notice changes nothing.
        EXPECT_EQ(Pane()->OnCameraParamChanged(row.id, row.value), 0);
        row.check();
    }
}

TEST_F(NetPaneNoticesTest, CombosFollowOnlyAChangedValueAndFlipsPostOnlyWhenSupported)
{
    ASSERT_TRUE(Open<CCameraBaseDlg>("QNC4K", CameraDialog::Codec));
    auto* codec = Control<QComboBox>(CameraDialog::Codec, stream_ids::kCodecList);
    auto* resolution = Control<QComboBox>(CameraDialog::Preview, preview_ids::kPreview);
    ASSERT_TRUE(codec && resolution);
    // The test moves the codec to index 2 and the resolution to an entry other than the shown one,
    // so three and two entries are the least it can work with.
    ASSERT_GE(codec->count(), 3);
    ASSERT_GE(resolution->count(), 2);
    // Index 0 is chosen beforehand so that the first codec notice, with value 0, brings no change.
    codec->setCurrentIndex(0);
    const int shown = resolution->currentIndex();
    const int other = shown == 0 ? 1 : 0;
    PostedToMainWindow posted;

    // Where the codec goes from here is the program's: ProgramCameraNoticesTest.
    Pane()->OnCameraParamChanged(24, 0);
    EXPECT_EQ(codec->currentIndex(), 0);
    Pane()->OnCameraParamChanged(24, 2);
    EXPECT_EQ(codec->currentIndex(), 2);

    // The resolution already on show must not be posted again. A different index is posted exactly
    // once, with the new index in wParam.
    Pane()->OnCameraParamChanged(39, shown);
    EXPECT_TRUE(posted.Take(wm::LiveResolution).empty());
    Pane()->OnCameraParamChanged(39, other);
    const auto resolutions = posted.Take(wm::LiveResolution);
    ASSERT_EQ(resolutions.size(), 1u);
    EXPECT_EQ(resolutions[0].wParam, WPARAM(other));
    EXPECT_EQ(resolution->currentIndex(), other);

    // Id 36 moves the vertical box. Its message carries 2 in wParam, and lParam is 0 although the
    // reported value is 1.
    Pane()->OnCameraParamChanged(36, 1);
    EXPECT_TRUE(Control<QCheckBox>(CameraDialog::Flip, sample_format_ids::kVertical)->isChecked());
    const auto flips = posted.Take(wm::LiveFlip);
    ASSERT_EQ(flips.size(), 1u);
    EXPECT_EQ(flips[0].wParam, 2u);
    EXPECT_EQ(flips[0].lParam, 0);

    // Ids outside the record's entries change nothing.
    Pane()->OnCameraParamChanged(64, 1);
    Pane()->OnCameraParamChanged(-5, 1);
    EXPECT_TRUE(posted.Take(wm::LiveFlip).empty());

    // Parameter 36 not supported: the box follows, the live view is not told.
    ASSERT_TRUE(Open<CCameraBaseDlg>("QNC207", CameraDialog::Flip));
    // The result is thrown away on purpose: flip messages left from opening the camera must not
    // count in the check below.
    posted.Take(wm::LiveFlip);
    Pane()->OnCameraParamChanged(37, 1);
    EXPECT_TRUE(Control<QCheckBox>(CameraDialog::Flip, sample_format_ids::kHorizontal)->isChecked());
    EXPECT_TRUE(posted.Take(wm::LiveFlip).empty());
}

TEST_F(NetPaneNoticesTest, TheLensResetEndsWhenTheFocusIsBackAtItsDefault)
{
    auto* afdm = Open<CCameraAfdmDlg>("QNC4K", CameraDialog::Afdm);
    ASSERT_TRUE(afdm);
    Control<QSlider>(CameraDialog::Afdm, focus_ids::kSlider)->setRange(0, 1000);
    // The waiting state is set directly and no reset is sent to the camera, so only the notices
    // that follow can end it.
    afdm->SetWaitingForReset(true);
    // A focus report on the way, here 200, keeps the group waiting. Only the default of 500 ends
    // it.
    Pane()->OnCameraParamChanged(25, 200);
    EXPECT_TRUE(afdm->IsWaitingForReset());
    Pane()->OnCameraParamChanged(25, 500);
    EXPECT_FALSE(afdm->IsWaitingForReset());
    EXPECT_TRUE(Control<QRadioButton>(CameraDialog::Afdm, focus_ids::kManual)->isChecked());
    // 500 is the middle of the range, where the inverted slider and the focus position have the
    // same value.
    EXPECT_EQ(Control<QSlider>(CameraDialog::Afdm, focus_ids::kSlider)->value(), 500);
}

} // namespace

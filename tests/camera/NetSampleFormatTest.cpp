// The colour-mode and flip groups on the simulated network cameras, as the
// program's camera pane builds them for the opened camera: what they set reaches
// the camera and the live picture.

#include "camera/CameraSampleFormatDlgs.h"
#include "camera/SampleFormatIds.h"
#include "imaging/PackedDib.h"
#include "libs/camsdk/NetDeviceInfo.h"
#include "tests/camera/NetCameraProgram.h"

#include <QImage>
#include <QObject>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using net_group::Checked;
using net_group::Enabled;
using net_group::Item;

// The tests click the colour-mode and flip buttons and follow each setting to where it ends: the
// value read back from the camera, the live picture and the messages to the main window. Each test
// runs on two models that differ in how the camera takes the setting, by parameter or by dedicated
// call, and expects the same outcome from both. The picture and the messages arrive with a delay,
// so the tests wait for the one and process pending events for the other. Button returns null when
// the id belongs to no button.
QAbstractButton* Button(QWidget* group, int id)
{
    return qobject_cast<QAbstractButton*>(Item(group, id));
}

// How far the live picture, as the live view shows it, is from grey: the mean of
// its pixels' channel spread (largest minus smallest), in levels.
double MeanSpread(CScopeView* view)
{
    // The picture's rectangle is moved by the scroll offset into viewport coordinates and cut to
    // the visible part, so the view's margins do not enter the mean.
    const QRect shown = view->GetImageDisplayRect().translated(-view->ScrollPosition()) & view->viewport()->rect();
    const QImage picture = view->viewport()->grab(shown).toImage().convertToFormat(QImage::Format_RGB32);
    // -1 meets neither condition the tests wait for, above 5 or equal to 0, so they keep waiting
    // while there is no picture.
    if (picture.isNull())
        return -1;
    double sum = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            // A pixel of 200, 150, 120 adds 80, and one with three equal channels adds 0. The mean
            // is therefore exactly 0 only when every pixel is grey.
            sum += std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
        }
    return sum / (double(picture.width()) * picture.height());
}

// The messages the main window receives, noted on their way to it.
class MessageSpy : public QObject
{
public:
    explicit MessageSpy(QObject* target, UINT id) : m_target(target), m_id(id) { target->installEventFilter(this); }
    // The filter is removed through the stored pointer, so the target has to outlive the spy.
    ~MessageSpy() override { m_target->removeEventFilter(this); }
    std::vector<std::pair<WPARAM, LPARAM>> Take()
    {
        // Returns the collected messages and leaves the list empty, so each call covers only what
        // came since the last one.
        return std::exchange(m_seen, {});
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == m_target && event->type() == MessageEvent::EventType()) {
            const Message& m = static_cast<MessageEvent*>(event)->message();
            if (m.id == m_id)
                m_seen.emplace_back(m.wParam, m.lParam);
        }
        return false;
    }

private:
    QObject* m_target;
    UINT m_id;
    std::vector<std::pair<WPARAM, LPARAM>> m_seen;
};

using NetSampleFormatTest = NetCameraProgramTest;

TEST_F(NetSampleFormatTest, GreyGoesThroughParameterThirtyEightOrTheDedicatedCall)
{
    for (const char* model : {"QNC200", "QNC206"}) {
        SCOPED_TRACE(model);
        auto* mode = Open<CCameraModeDlg>(model, CameraDialog::Mode);
        ASSERT_TRUE(mode);
        ASSERT_TRUE(Enabled(mode, sample_format_ids::kGrey));
        EXPECT_TRUE(Checked(mode, sample_format_ids::kColour));
        // The picture has to show colour first, or the wait for a spread of 0 further down would
        // prove nothing.
        ASSERT_TRUE(WaitUntil([&] { return MeanSpread(live->View()) > 5; }, 5000))
            << "the camera's colour picture is grey already";
        Button(mode, sample_format_ids::kGrey)->click();
        int grey = 0, param = -1;
        ASSERT_EQ(Sdk().get_Chrome(camera, &grey), 0);
        EXPECT_EQ(grey, 1);
        // Setting grey has to work on both models, but only QNC200 offers it as a parameter. A
        // negative answer means that the parameter is not offered, which shows that QNC206 took
        // the other way.
        const bool offered = Sdk().get_Para(camera, camsdk::kNetChrome, &param) >= 0;
        EXPECT_EQ(offered, std::string(model) == "QNC200");
        EXPECT_TRUE(WaitUntil([&] { return MeanSpread(live->View()) == 0; }, 5000))
            << "the live picture keeps colours: " << MeanSpread(live->View());
        // After reloading, Grey has to be checked still, now that the camera holds the setting.
        mode->ReloadValues(0);
        EXPECT_TRUE(Checked(mode, sample_format_ids::kGrey));
    }
}

TEST_F(NetSampleFormatTest, FlipsUseTheDedicatedCallsOrTheParameters)
{
    for (const char* model : {"QNC300U", "QNC200"}) {
        SCOPED_TRACE(model);
        const bool calls = std::string(model) == "QNC300U";
        auto* flip = Open<CCameraFlipDlg>(model, CameraDialog::Flip);
        ASSERT_TRUE(flip);
        // Delivers what opening the camera has posted before the spy is installed, so that only
        // the two clicks are counted.
        ProcessEvents();
        MessageSpy main(Program::MainWindow(), wm::LiveFlip);
        Button(flip, sample_format_ids::kHorizontal)->click();
        Button(flip, sample_format_ids::kVertical)->click();
        // Starting at -1 keeps a getter that writes nothing from passing as a flip that is set.
        int h = -1, v = -1;
        if (calls) {
            Sdk().get_HFlip(camera, &h);
            Sdk().get_VFlip(camera, &v);
        } else {
            Sdk().get_Para(camera, camsdk::kNetHFlip, &h);
            Sdk().get_Para(camera, camsdk::kNetVFlip, &v);
        }
        EXPECT_EQ(h, 1);
        EXPECT_EQ(v, 1);
        ProcessEvents();
        // One message for each click, in click order: wParam 1 for horizontal, 2 for vertical,
        // lParam 0. Both models have to give the same pair.
        EXPECT_EQ(main.Take(), (std::vector<std::pair<WPARAM, LPARAM>>{{1, 0}, {2, 0}}));
    }
}

} // namespace

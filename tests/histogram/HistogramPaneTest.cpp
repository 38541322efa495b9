/*
 * Tests the histogram pane with counts handed in through SetData and with a simulated camera
 * attached through SetSource. Each test gets its own pane; the live fixture adds a streaming
 * camera and detaches it from the pane before stopping and releasing it. Commands go straight into
 * OnCommand, and their effect is read back from the pane, its control, the exported file or the
 * profile. Toolbar states and live counts arrive through the event loop, so events must run before
 * they are checked.
 */
#include "histogram/HistogramPane.h"

#include "histogram/HistogramCtrl.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/WrenloxExports.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/libs/SdkLibrary.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QTimer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <cstdlib>
#include <vector>

namespace {

// Runs the posted toolbar update.
bool Enabled(const CHistogramPane& pane, unsigned id) { return pane.Action(id)->isEnabled(); }

class PaneFixture : public ::testing::Test
{
protected:
    // GoogleTest runs this before it builds the first fixture object, so parlo is ready when the
    // pane member is constructed. LivePaneFixture inherits it.
    static void SetUpTestSuite() { parlo_init(SourceDir() + "/res/parlo", "en"); }
    void SetUp() override
    {
        pane.resize(400, 200);
    }
    CHistogramPane pane;
};

TEST_F(PaneFixture, ToolbarHoldsTheButtonsInOrderWithTheAxisInFrontOfTheZoomTips)
{
    struct Row
    {
        unsigned id;
        const char* tip;
    };
    const Row rows[] = {{ID_HISTOGRAM_PAUSE, "Pause"},          {ID_HISTOGRAM_OPTIONS, "Options"},
                        {ID_HISTOGRAM_FIT, "Best Fit"},         {ID_HISTOGRAM_ZOOMIN_X, "X Zoom In"},
                        {ID_HISTOGRAM_ZOOMOUT_X, "X Zoom Out"}, {ID_HISTOGRAM_ZOOMIN_Y, "Y Zoom In"},
                        {ID_HISTOGRAM_ZOOMOUT_Y, "Y Zoom Out"}, {ID_HISTOGRAM_EXPORT, "Export"}};
    std::vector<unsigned> order;
    for (QAction* action : pane.ToolBar()->actions())
        order.push_back(action->isSeparator() ? 0u : action->data().toUInt());
    EXPECT_EQ(order, (std::vector<unsigned>{ID_HISTOGRAM_PAUSE, 0, ID_HISTOGRAM_OPTIONS, 0, ID_HISTOGRAM_FIT,
                                            ID_HISTOGRAM_ZOOMIN_X, ID_HISTOGRAM_ZOOMOUT_X, ID_HISTOGRAM_ZOOMIN_Y,
                                            ID_HISTOGRAM_ZOOMOUT_Y, 0, ID_HISTOGRAM_EXPORT}));
    for (const Row& row : rows)
        EXPECT_EQ(pane.Action(row.id)->toolTip(), QString::fromLatin1(row.tip)) << row.id;
}

TEST_F(PaneFixture, ToolbarStatesFollowZoomCommandsAndNothingWorksWithoutData)
{
    for (unsigned id : {ID_HISTOGRAM_FIT, ID_HISTOGRAM_ZOOMIN_X, ID_HISTOGRAM_EXPORT})
        EXPECT_FALSE(Enabled(pane, id)) << id;
    pane.OnCommand(ID_HISTOGRAM_ZOOMIN_X);
    ProcessEvents(0, DeferredDeletes::Hold);
    EXPECT_EQ(pane.Control()->ZoomX(), 100) << "zoom does nothing without data";

    // Selector 0 takes three planes of 256 levels one after the other, 768 counts for 8 bits; the
    // tests with selector 1 pass a single plane.
    pane.SetData(8, 0, std::vector<std::uint32_t>(3 * 256, 2));
    ProcessEvents(0, DeferredDeletes::Hold);
    EXPECT_FALSE(Enabled(pane, ID_HISTOGRAM_ZOOMIN_X)) << "a new image leaves the states alone";
    // OnCommand is called directly, so the zoom works although its button is still disabled. One
    // step takes X from 100 to 150 and leaves Y alone, so only X can be zoomed out afterwards.
    pane.OnCommand(ID_HISTOGRAM_ZOOMIN_X);
    ProcessEvents(0, DeferredDeletes::Hold);
    EXPECT_EQ(pane.Control()->ZoomX(), 150);
    EXPECT_TRUE(Enabled(pane, ID_HISTOGRAM_ZOOMOUT_X));
    EXPECT_FALSE(Enabled(pane, ID_HISTOGRAM_ZOOMOUT_Y));
    EXPECT_TRUE(Enabled(pane, ID_HISTOGRAM_EXPORT));
    pane.OnCommand(ID_HISTOGRAM_FIT);
    ProcessEvents(0, DeferredDeletes::Hold);
    EXPECT_EQ(pane.Control()->ZoomX(), 100);
    EXPECT_FALSE(Enabled(pane, ID_HISTOGRAM_ZOOMOUT_X));
}

TEST_F(PaneFixture, ExportWritesOneLinePerLevel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.txt"));
    EXPECT_FALSE(pane.ExportTo(path)) << "nothing to export";
    EXPECT_FALSE(QFile::exists(path));

    std::vector<std::uint32_t> bins(3 * 256, 0);
    // Level 1 of each plane gets its own count: index 1 is in the first plane, 256 + 1 = 257 in
    // the second and 512 + 1 = 513 in the third. They must come out side by side as 1 7 8 9.
    bins[1] = 7;
    bins[256 + 1] = 8;
    bins[512 + 1] = 9;
    pane.SetData(8, 0, bins);
    ASSERT_TRUE(pane.ExportTo(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Splitting at the line feed leaves an empty piece at the end, so 256 levels give 257 pieces.
    // There is no heading line, so the index into lines is the level itself.
    ASSERT_EQ(lines.size(), 257);
    EXPECT_EQ(lines[1], "1 7 8 9\r");
    EXPECT_EQ(lines[255], "255 0 0 0\r");
}

TEST_F(PaneFixture, StillDataReplacesAndClears)
{
    pane.SetData(16, 1, std::vector<std::uint32_t>(65536, 1));
    EXPECT_EQ(pane.BitsPerChannel(), 16);
    EXPECT_EQ(pane.Bins().size(), 65536u);
    pane.SetData(0, 1, {});
    EXPECT_EQ(pane.BitsPerChannel(), 0);
    EXPECT_TRUE(pane.Bins().empty());
    pane.SetData(8, 0, std::vector<std::uint32_t>(10, 1));
    EXPECT_TRUE(pane.Bins().empty()) << "too few counts clear rather than read past the end";
}

TEST_F(PaneFixture, OptionsDialogWritesBothValuesOnOkAndNothingOnCancel)
{
    // accept, scale and stats drive the dialog; linear and shown are what the control must hold
    // afterwards. Scale index 0 is linear and 1 is not.
    struct Row
    {
        bool accept;
        int scale;
        bool stats;
        bool linear;
        bool shown;
    };
    const bool linear0 = pane.Control()->Linear();
    const bool stats0 = pane.Control()->ShowStats();
    // The cancelled row picks the opposite of both current values, so a write on cancel would show
    // up.
    const Row rows[] = {{false, linear0 ? 1 : 0, !stats0, linear0, stats0},
                        {true, 0, true, true, true},
                        {true, 1, false, false, false}};
    for (const Row& row : rows) {
        // The command returns only when its modal dialog closes, so the answer is queued
        // beforehand and runs inside the dialog's event loop. The captured references are still
        // valid then.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->windowTitle(), "Histogram Options");
            dialog->findChild<QComboBox*>(QString::number(CHistogramPane::kOptionScaleId))->setCurrentIndex(row.scale);
            dialog->findChild<QCheckBox*>(QString::number(CHistogramPane::kOptionStatsId))->setChecked(row.stats);
            row.accept ? dialog->accept() : dialog->reject();
        });
        pane.OnCommand(ID_HISTOGRAM_OPTIONS);
        EXPECT_EQ(pane.Control()->Linear(), row.linear);
        EXPECT_EQ(pane.Control()->ShowStats(), row.shown);
        if (row.accept) {
            // The default of -1 matches neither expected value, so a key that was never written
            // fails the check.
            EXPECT_EQ(AppProfile().GetInt("Histogram", "Linear", -1), row.linear ? 1 : 0);
            EXPECT_EQ(AppProfile().GetInt("Histogram", "Var", -1), row.stats ? 1 : 0);
        }
    }
}

// The simulated Wrenlox camera streaming through its real library.
class LivePaneFixture : public PaneFixture
{
protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        static SdkLibrary wrenlox("libwrenlox.so");
        ASSERT_TRUE(wrenlox.loaded()) << wrenlox.error();
        setenv("WRENLOX_MODELS", "SCM1200C", 1);
        auto open = wrenlox.entry<WrenloxOpenFn>("Wrenlox_Open");
        ASSERT_TRUE(open);
        camera = open(nullptr);
        ASSERT_TRUE(camera);
        ASSERT_GE(camera->StartPullMode(&LivePaneFixture::OnEvent, nullptr), 0);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when an assertion in SetUp failed, so the camera may be
        // null. The pane outlives this method and must let go of the camera before it is stopped
        // and released.
        if (camera) {
            pane.SetSource(nullptr, 0);
            camera->Stop();
            camera->Release();
        }
    }
    static void OnEvent(int, int, void*) {}
    // Keeps the event loop running and returns as soon as the control has data. Data already
    // present counts as arrived, and a wait that expects none lasts the full time.
    bool CountsArrive(int ms) { return QTest::qWaitFor([this] { return pane.Control()->HasData(); }, ms); }

    camsdk::ICameraDevice* camera = nullptr;
};

TEST_F(LivePaneFixture, CountsArriveWhileShownAndNotPaused)
{
    pane.show();
    pane.SetSource(camera, 1);
    EXPECT_EQ(pane.Source(), camera);
    EXPECT_TRUE(CountsArrive(5000));
    EXPECT_EQ(pane.Control()->Planes(), 3);

    // A camera with kind 0 only detaches and keeps the counts, unlike the null camera further
    // down, which also drops counts that came from a camera.
    pane.SetSource(camera, 0);
    EXPECT_EQ(pane.Source(), nullptr) << "kind 0 detaches";
    EXPECT_TRUE(pane.Control()->HasData()) << "the data shown stays";

    // No camera at all (the camera went): the counts it left go; a still image's
    // counts are no camera's and stay.
    pane.SetSource(nullptr, 0);
    EXPECT_FALSE(pane.Control()->HasData()) << "the closed camera's counts stay";
    pane.SetData(8, 1, std::vector<std::uint32_t>(256, 5));
    pane.SetSource(nullptr, 0);
    EXPECT_EQ(pane.BitsPerChannel(), 8);
}

TEST_F(LivePaneFixture, PausedOrHiddenPaneInstallsNothing)
{
    pane.OnCommand(ID_HISTOGRAM_PAUSE);
    EXPECT_TRUE(pane.Action(ID_HISTOGRAM_PAUSE)->isChecked()) << "the button shows pressed";
    pane.SetSource(camera, 1);
    pane.show();
    EXPECT_FALSE(CountsArrive(600)) << "showing while paused installs nothing";
    pane.hide();
    // The second pause command resumes, but the pane is hidden, and counts need both conditions;
    // the last show supplies the missing one.
    pane.OnCommand(ID_HISTOGRAM_PAUSE);
    EXPECT_FALSE(CountsArrive(600)) << "resuming while hidden installs nothing";
    pane.show();
    EXPECT_TRUE(CountsArrive(5000));
}

TEST_F(LivePaneFixture, BitDepthSwitchGivesTheSensorDepthUntilTheCameraSaysOtherwise)
{
    // Option 6 switches between eight bits and the sensor's depth: the control
    // takes that format at once, and the first histogram of another format
    // changes it again.
    ASSERT_GE(camera->SetOption(camsdk::kOptionHighBitDepth, 0), 0);
    pane.SetSource(camera, 1);
    EXPECT_EQ(pane.Control()->Bits(), 8);
    const int sensorBits = camera->GetMaxBitDepth();
    // A sensor of only 8 bits would make the switch invisible in the checks below.
    ASSERT_GT(sensorBits, 8);
    ASSERT_GE(camera->SetOption(camsdk::kOptionHighBitDepth, 1), 0);
    pane.SetSource(camera, 1);
    // The pane has not been shown yet, so this depth comes from attaching the camera and not from
    // a histogram.
    EXPECT_EQ(pane.Control()->Bits(), sensorBits);
    EXPECT_FALSE(pane.Control()->HasData());

    pane.show();
    ASSERT_TRUE(CountsArrive(5000));
    EXPECT_EQ(pane.Control()->Bits(), 8) << "the simulated camera counts eight-bit levels";
    EXPECT_EQ(pane.Control()->Planes(), 3);

    // Zoomed and with its statistics line, the pane draws the live counts.
    pane.resize(640, 260);
    pane.Control()->SetShowStats(true);
    pane.OnCommand(ID_HISTOGRAM_ZOOMIN_X);
    pane.OnCommand(ID_HISTOGRAM_ZOOMIN_Y);
    const QImage shot = pane.grab().toImage();
    EXPECT_FALSE(pane.Control()->StatisticsLine().isEmpty());
    EXPECT_EQ(pane.Control()->ZoomX(), 150);
    if (const char* dir = std::getenv("NORVANE_SHOT_DIR"))
        shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/histogram-pane-live.png"));
}

} // namespace

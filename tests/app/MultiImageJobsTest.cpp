// The multi-image jobs run as the commands run them, in the main window of the
// program as its start-up assembles it: stitching files and open images, HDR of
// files, the progress dialog, Cancel, and the life of the job contexts.

#include "app/MainFrame.h"
#include "app/OpenFiles.h"
#include "app/ScopeApp.h"
#include "dialogs/ProgressDlg.h"
#include "compose/jobs/MultiImageJobs.h"
#include "compose/ImageSelector.h"
#include "compose/stitch/StitchPages.h"
#include "compose/stitch/StitchPropertySheet.h"
#include "imaging/PackedDib.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "res/CommandIds.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "view/OpenViews.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewSources.h"

#include <gtest/gtest.h>
#include <functional>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <vector>

namespace {

// Blocks until the tool has ended. A tool that cannot be started or that crashes gives a negative
// code, so it counts as a failure just like a non-zero exit.
bool Convert(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("convert"), args) == 0;
}

// Job contexts that note when and where they are deleted.
struct DeathLog
{
    std::atomic<int> count{0};
    std::atomic<bool> onUiThread{false};
    // Stays at -1 until a context dies, which keeps "no death yet" apart from a death with no
    // window open.
    std::atomic<int> windowsAtDeath{-1};
};
int OpenWindowCount()
{
    // Without a started program there is no main frame to ask, so the count is 0.
    return Program::Started() ? int(Program::MainFrame().MdiClient()->subWindowList().size()) : 0;
}
template <class Base>
class Counted : public Base
{
public:
    // The log comes first and the remaining arguments go unchanged to the constructor of Base, so
    // a test builds the context just as a command would, with one argument more. The log has to
    // outlive the context, which keeps a reference to it.
    template <class... Args>
    explicit Counted(DeathLog& log, Args&&... args) : Base(std::forward<Args>(args)...), m_log(log)
    {
    }

protected:
    // Being protected, the destructor keeps tests from deleting a context or putting one on the
    // stack. The job that receives the pointer ends its life through the base class.
    ~Counted() override
    {
        m_log.onUiThread = QThread::currentThread() == qApp->thread();
        m_log.windowsAtDeath = OpenWindowCount();
        // Raised last, because Run waits for a count above 0. Once it sees that, the thread and
        // window values are already set.
        ++m_log.count;
    }

private:
    DeathLog& m_log;
};

// The stitching call the workers make, recorded; it may answer with a result of
// its own and wait for the job's cancel flag first.
struct StitchRecord
{
    std::atomic<int> calls{0};
    // This and firstRows are plain vectors filled during the stitching call. The tests read them
    // only after Run has seen the context die, when the worker is done with them.
    std::vector<std::int32_t> arguments; // the eleven numbers in the call's order
    std::vector<std::vector<std::uint8_t>> firstRows;
    bool waitForCancel = false;
    bool answer = true; // answer with a copy of the first image
};
// The stitching call is a plain function whose user pointer belongs to the job, so the record
// reaches it through this global. SetUp points it to the running test's record and TearDown clears
// it.
StitchRecord* g_record = nullptr;

BITMAPINFOHEADER* RecordingStitch(std::int32_t projection, std::int32_t mode, std::int32_t seamFinder,
                                  std::int32_t exposure, std::int32_t bundle, std::int32_t matchConfidence,
                                  std::int32_t threshold, std::int32_t blend, std::int32_t matchStrength,
                                  BITMAPINFOHEADER* const* images, std::int32_t count, std::int32_t direction,
                                  OlvoStitchProgress progress, void* user, const volatile std::int32_t* cancel)
{
    StitchRecord& r = *g_record;
    // The image array and the callback parameters are left out, so count and direction follow
    // directly after the nine option numbers.
    r.arguments = {projection, mode, seamFinder, exposure, bundle, matchConfidence, threshold, blend, matchStrength,
                   count, direction};
    for (int i = 0; i < count; ++i) {
        const auto* pixels = reinterpret_cast<const std::uint8_t*>(images[i]) + DibPixelOffset(images[i]);
        // Takes the first stored row at 3 bytes a pixel, which presumes 24-bit images: a crop 700
        // pixels wide gives 2100 bytes.
        r.firstRows.emplace_back(pixels, pixels + 3 * images[i]->biWidth);
    }
    progress(user, 50);
    if (r.waitForCancel) {
        // Waits for the user's cancel, but not for ever: if none comes, the call goes on after the
        // deadline and the test fails instead of hanging.
        QDeadlineTimer deadline(60000 * kSlowBuildFactor);
        while (*cancel == 0 && !deadline.hasExpired())
            QThread::yieldCurrentThread();
    }
    // Counted after the wait, so a count of 1 also tells that the call got past its cancel loop.
    ++r.calls;
    if (!r.answer)
        return nullptr;
    const std::size_t size = DibBlockSize(images[0]);
    // The answer is a block of its own and not images[0] itself, so the result and the input
    // images can be freed independently.
    PackedDib* copy = DibAllocate(size);
    std::memcpy(copy, images[0], size);
    return copy;
}

// Gives each test a running main window, a message box recorder and a fresh stitch record, while
// the image files are shared by the whole suite. Tests build a Counted context, hand it to Run and
// then check windows, boxes and log. The real stitching call stays in use unless a test installs
// RecordingStitch.
class MultiImageJobsTest : public OrdinaryProgramTest
{
protected:
    // Runs once per suite, and so again for StitchOpenImagesTest, which inherits it and writes the
    // same files into the same folder. The order matters: the crops and the small scene are cut
    // from scene.png, and the exposures, grey files and other.png are made from small.png.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(s_dir.isValid());
        // A scene cut into three crops that overlap by 250 pixels.
        const QString scene = s_dir.filePath(QStringLiteral("scene.png"));
        ASSERT_TRUE(Convert({"-seed", "7", "-size", "1600x700", "plasma:fractal", scene}));
        // The crops start at 0, 450 and 900 and are 700 wide, so they cover 0 to 700, 450 to 1150
        // and 900 to 1600. The last one ends exactly at the right edge of the scene.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(Convert({scene, "-crop", QStringLiteral("700x700+%1+0").arg(450 * i), "+repage",
                                 "PNG24:" + Crop(i)}));
        // Three exposures of one small scene, an 8-bit grey file and one of another size.
        const QString small = s_dir.filePath(QStringLiteral("small.png"));
        ASSERT_TRUE(Convert({scene, "-crop", "320x240+100+100", "+repage", "PNG24:" + small}));
        const char* gains[] = {"0.25", "1", "4"};
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(Convert({small, "-evaluate", "multiply", gains[i], "PNG24:" + Exposure(i)}));
        ASSERT_TRUE(Convert({small, "-colorspace", "Gray", "-depth", "8", "PNG8:" + Path("grey.png")}));
        ASSERT_TRUE(Convert({small, "-colorspace", "Gray", "-depth", "8", "PNG8:" + Path("grey2.png")}));
        // The exclamation mark makes the tool ignore the aspect ratio; without it the 320 by 240
        // picture would not come out as 300 by 200.
        ASSERT_TRUE(Convert({small, "-resize", "300x200!", "PNG24:" + Path("other.png")}));
    }
    static QString Path(const char* name) { return s_dir.filePath(QString::fromLatin1(name)); }
    static QString Crop(int i) { return s_dir.filePath(QStringLiteral("crop%1.png").arg(i)); }
    static QString Exposure(int i) { return s_dir.filePath(QStringLiteral("exposure%1.png").arg(i)); }

    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before the main window is touched.
        if (IsSkipped())
            return;
        Main()->resize(1200, 900);
        ProcessEvents();
        g_record = &m_stitch;
    }
    void TearDown() override
    {
        // The recording call is taken out before its record goes, since RecordingStitch would
        // follow the null g_record.
        SetStitchCallForTest(nullptr);
        g_record = nullptr;
        OrdinaryProgramTest::TearDown();
    }
    static CMainFrame* Main() { return &Program::MainFrame(); }

    // The launch sequence as a command runs it; waits until the main frame has
    // handled the result and the context is gone.
    bool Run(ProcessContextBase* context, JobWorker worker, LaunchFailureBox failure, const DeathLog& log)
    {
        const bool started = RunMultiImageJob(context, worker, Main(), Main(), failure);
        // Waits for the context's death and not for the return of the launch, because the result
        // is handled later from the event loop. A log that already counts a death would end this
        // wait at once, so each job needs a fresh one.
        EXPECT_TRUE(WaitUntil([&] { return log.count.load() > 0; }, 60000));
        ProcessEvents();
        return started;
    }
    static CScopeView* LastView()
    {
        // The list is in order of creation by default, so its last entry is the window opened most
        // recently.
        const QList<QMdiSubWindow*> children = Main()->MdiClient()->subWindowList();
        if (children.isEmpty())
            return nullptr;
        auto* frame = qobject_cast<CScopeFrame*>(children.last()->widget());
        return frame ? frame->View() : nullptr;
    }
    // Presses Cancel on the progress dialog once it shows.
    // Cancels once the progress dialog shows and, where given, once the worker has
    // got as far as the test needs.
    void CancelWhenShown(std::function<bool()> ready = [] { return true; })
    {
        // The launch does not return to the test while the dialog is up, so the cancel has to be
        // set up beforehand and come from a timer that the dialog's own event loop serves.
        auto* timer = new QTimer(Main());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, ready] {
            auto* dialog = qobject_cast<CProgressDlg*>(QApplication::activeModalWidget());
            // While the dialog is missing or ready() is still false, the timer just keeps polling.
            // The ready function may refer to locals of the test, so it has to come true before
            // the test ends.
            if (dialog && ready()) {
                timer->stop();
                timer->deleteLater();
                // Queued on the dialog, so reject() runs after this timer handler has returned,
                // and is dropped if the dialog is destroyed first.
                QMetaObject::invokeMethod(dialog, [dialog] { dialog->reject(); }, Qt::QueuedConnection);
            }
        });
        timer->start();
    }

    // Static, so the files last from one test to the next; the folder is removed when the program
    // ends.
    static QTemporaryDir s_dir;
    MessageBoxRecorder m_boxes;
    StitchRecord m_stitch;
    // Serves tests that run a single job. Tests that loop over several jobs make a log for each
    // round.
    DeathLog m_log;
};
QTemporaryDir MultiImageJobsTest::s_dir;

QString MultiImageText(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

TEST_F(MultiImageJobsTest, StitchingFilesOpensTheMergedSceneUntitled)
{
    auto* context = new Counted<StitchFileContext>(m_log, StitchOptions(), QStringList{Crop(0), Crop(1), Crop(2)});
    // The dialog's bar follows the library's progress to the end.
    int lastPercent = -1;
    auto* watch = new QTimer(Main());
    watch->setInterval(1);
    QObject::connect(watch, &QTimer::timeout, watch, [&] {
        if (auto* dialog = qobject_cast<CProgressDlg*>(QApplication::activeModalWidget()))
            lastPercent = dialog->ProgressBar()->value();
    });
    watch->start();
    ASSERT_TRUE(Run(context, &StitchFilesThread, LaunchFailureBox::StitchFailed, m_log));
    // The timer belongs to the main window but its handler writes to a local of this test, so it
    // has to go before the test returns.
    delete watch;

    EXPECT_EQ(m_log.count.load(), 1);
    EXPECT_TRUE(m_log.onUiThread.load());
    EXPECT_EQ(m_log.windowsAtDeath.load(), 1); // the window opened before the context went
    CScopeView* view = LastView();
    ASSERT_NE(view, nullptr);
    // One crop is 700 pixels wide, so a wider image can only come from joining crops.
    EXPECT_GT(view->Document()->Image()->biWidth, 700);
    EXPECT_GT(view->Document()->UntitledNumber(), 0u) << view->Document()->Path().toStdString();
    EXPECT_FALSE(view->Document()->IsCaptured());
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Texts().join('\n').toStdString();
    // Still -1 if the timer never saw the progress dialog.
    EXPECT_GE(lastPercent, 0);
}

// The grey and the missing file both drop out, which leaves one colour image, too few to stitch.
// The job therefore ends with the failure box before the stitching call is made.
TEST_F(MultiImageJobsTest, StitchingWithOneColourFileCallsNoLibraryAndReportsTheFailure)
{
    SetStitchCallForTest(&RecordingStitch);
    auto* context = new Counted<StitchFileContext>(m_log, StitchOptions(),
                                                   QStringList{Crop(0), Path("grey.png"), Path("missing.png")});
    ASSERT_TRUE(Run(context, &StitchFilesThread, LaunchFailureBox::StitchFailed, m_log));
    EXPECT_EQ(m_stitch.calls.load(), 0);
    EXPECT_EQ(OpenWindowCount(), 0);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, MultiImageText("ids_stitchfail"));
    // The mask cuts the icon bits out of the box type, so the buttons play no part in the
    // comparison.
    EXPECT_EQ(m_boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_EQ(m_log.count.load(), 1);
}

// The call returns its copy only after it has seen the cancel flag. The finished result counts for
// more than the cancel: one window opens and no box shows.
TEST_F(MultiImageJobsTest, AStitchResultThatArrivesAfterACancelIsStillOpened)
{
    SetStitchCallForTest(&RecordingStitch);
    m_stitch.waitForCancel = true;
    auto* context = new Counted<StitchFileContext>(m_log, StitchOptions(), QStringList{Crop(0), Crop(1)});
    CancelWhenShown();
    ASSERT_TRUE(Run(context, &StitchFilesThread, LaunchFailureBox::StitchFailed, m_log));
    EXPECT_EQ(m_stitch.calls.load(), 1);
    EXPECT_EQ(OpenWindowCount(), 1);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_log.count.load(), 1);
}

TEST_F(MultiImageJobsTest, HdrOfFilesMergesOrStopsAtTheFirstUnfitFile)
{
    struct Row
    {
        QStringList paths;
        int error;
        const char* box; // null: a merged window
    };
    const std::vector<Row> rows = {
        {{Exposure(0), Exposure(1), Exposure(2)}, 0, nullptr},
        {{Exposure(0), Path("grey.png"), Exposure(2)}, 1, "ids_hdrfail"},
        {{Exposure(0), Exposure(1), Path("other.png")}, 2, "ids_imagesizemismatch"},
        {{Exposure(0), Path("missing.png")}, 0, "ids_hdrfail"}, // one usable image
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.paths.join(' ').toStdString());
        // A new log per row, since Run returns as soon as its log counts one death.
        DeathLog log;
        m_boxes.Clear();
        // The window merged by the first row stays open, so the later rows compare with the count
        // before their own job: 0 for the first row, 1 for the others.
        const int before = OpenWindowCount();
        auto* context = new Counted<HdrFileContext>(log, row.paths);
        std::atomic<int> error{-1};
        context->beforeOpen = [&](ProcessContextBase& c, int) { error = static_cast<HdrFileContext&>(c).error; };
        // None only concerns a worker that cannot be launched. Failures met while loading still
        // show their box, as the last three rows expect.
        ASSERT_TRUE(Run(context, &HdrFilesThread, LaunchFailureBox::None, log));
        EXPECT_EQ(log.count.load(), 1);
        if (row.box) {
            EXPECT_EQ(OpenWindowCount(), before);
            ASSERT_EQ(m_boxes.Boxes().size(), 1u);
            EXPECT_EQ(m_boxes.Boxes()[0].text, MultiImageText(row.box));
            EXPECT_EQ(m_boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONSTOP);
        } else {
            EXPECT_TRUE(m_boxes.Boxes().empty());
            ASSERT_EQ(OpenWindowCount(), before + 1);
            // Merging exposures keeps the size of the inputs, here 320 pixels, where stitching
            // would widen the image.
            EXPECT_EQ(LastView()->Document()->Image()->biWidth, 320);
        }
    }
}

TEST_F(MultiImageJobsTest, CancellingTheHdrLoadStopsBeforeTheNextFileAndShowsNothing)
{
    std::atomic<int> opens{0};
    auto* context = new Counted<HdrFileContext>(m_log, QStringList{Exposure(0), Exposure(1), Exposure(2)});
    // The first open waits until the user has cancelled.
    context->beforeOpen = [&](ProcessContextBase& c, int) {
        // Raised before the wait, because the cancel below is held back until it sees this count.
        // Waiting first would leave each side waiting for the other until the deadline.
        ++opens;
        QDeadlineTimer deadline(60000 * kSlowBuildFactor);
        while (c.cancel.load() == 0 && !deadline.hasExpired())
            QThread::yieldCurrentThread();
    };
    // A cancel sent as soon as the dialog shows could arrive before the first open and leave the
    // count at 0.
    CancelWhenShown([&] { return opens.load() > 0; });
    ASSERT_TRUE(Run(context, &HdrFilesThread, LaunchFailureBox::None, m_log));
    // Three files were given, but the cancel during the first hook call keeps the loop from
    // reaching the second.
    EXPECT_EQ(opens.load(), 1);
    EXPECT_EQ(OpenWindowCount(), 0);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_log.count.load(), 1);
    EXPECT_TRUE(m_log.onUiThread.load());
}

TEST_F(MultiImageJobsTest, AWorkerThatCannotBeMadeEndsTheJobAtOnce)
{
    struct Row
    {
        bool stitch;
        int boxes;
    };
    // The two rows differ in the failure box they ask for: the stitching launch shows one box, the
    // HDR launch none.
    for (const Row row : {Row{true, 1}, Row{false, 0}}) {
        DeathLog log;
        m_boxes.Clear();
        ProcessContextBase* context =
            row.stitch ? static_cast<ProcessContextBase*>(
                             new Counted<StitchFileContext>(log, StitchOptions(), QStringList{Crop(0), Crop(1)}))
                       : new Counted<HdrFileContext>(log, QStringList{Exposure(0), Exposure(1)});
        // Has to be set before the launch, which takes over the context and has deleted it by the
        // time it returns.
        context->FailNextWorkerForTest();
        EXPECT_FALSE(RunMultiImageJob(context, row.stitch ? &StitchFilesThread : &HdrFilesThread, Main(), Main(),
                                      row.stitch ? LaunchFailureBox::StitchFailed
                                                               : LaunchFailureBox::None));
        // Checked straight after the call with no events processed in between, so the context has
        // to be deleted within the launch itself.
        EXPECT_EQ(log.count.load(), 1);
        ASSERT_EQ(int(m_boxes.Boxes().size()), row.boxes);
        if (row.boxes) {
            EXPECT_EQ(m_boxes.Boxes()[0].text, MultiImageText("ids_stitchfail"));
            EXPECT_EQ(m_boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONSTOP);
        }
    }
    EXPECT_EQ(OpenWindowCount(), 0);
}

class StitchOpenImagesTest : public MultiImageJobsTest
{
protected:
    // Opens the first crops as documents and returns a reference to each one's image. A crop that
    // does not open is left out, so callers check the size before they index.
    OpenImageRefs OpenCrops(int count)
    {
        OpenImageRefs refs;
        for (int i = 0; i < count; ++i) {
            CScopeFrame* frame = Program::App().OpenDocumentFile(Crop(i));
            ProcessEvents();
            EXPECT_NE(frame, nullptr);
            if (!frame)
                continue;
            CScopeView* view = frame->View();
            // This value comes back as sources.resolution when the images are copied for a job.
            view->SetCalibration(2.5);
            OpenImageRef ref;
            // Zero accepts an image of any depth, and the call then sets it to the depth found. It
            // restarts at 0 for each view, so no crop is held to the depth of the one before.
            int bits = 0;
            EXPECT_TRUE(GetImageSource(view, ref, bits));
            EXPECT_EQ(bits, 24);
            refs.push_back(ref);
        }
        return refs;
    }
};

TEST_F(StitchOpenImagesTest, TheJobStitchesCopiesWithTheOptionsInTheLibrarysOrder)
{
    SetStitchCallForTest(&RecordingStitch);
    const OpenImageRefs refs = OpenCrops(2);
    ASSERT_EQ(refs.size(), 2u);
    // The values 31, 42, 53 and 64 differ from each other, so mixing up any two of these four
    // options would show in the recorded arguments.
    StitchOptions options;
    options.direction = 2;
    options.matchConfidence = 31;
    options.confidenceThreshold = 42;
    options.matchStrength = 53;
    options.blendStrength = 64;
    options.projection = 6;
    options.seamFinder = 3;
    options.exposureCompensation = 1;
    options.bundleAdjustment = 1;
    StitchImageSources sources = CopyStitchImageSources(refs);
    ASSERT_TRUE(sources.complete);
    EXPECT_FALSE(sources.captured); // files, not captures
    EXPECT_EQ(sources.resolution, 2.5);
    // Captured flag and resolution as a job of captured images would carry them.
    auto* context = new Counted<StitchImageContext>(m_log, options, std::move(sources.images), true, 4.0);

    // The views change after the start: the job keeps what it copied.
    const PackedDib* first = *refs[0].imageSlot;
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(first) + DibPixelOffset(first);
    const std::vector<std::uint8_t> original(pixels, pixels + 3 * first->biWidth);
    // Blackens the first row in the open view after the copy was taken. If the job still read the
    // view's image, its recorded first row would be zeros and not match the saved one.
    std::memset(const_cast<std::uint8_t*>(pixels), 0, 3 * first->biWidth);

    const int before = OpenWindowCount();
    ASSERT_TRUE(Run(context, &StitchImagesThread, LaunchFailureBox::StitchFailed, m_log));
    // In the library's order blend strength comes before match strength, hence 64 ahead of 53. The
    // second number is the mode, 0 here, and the last two are the image count and the direction.
    EXPECT_EQ(m_stitch.arguments, (std::vector<std::int32_t>{6, 0, 3, 1, 1, 31, 42, 64, 53, 2, 2}));
    ASSERT_EQ(m_stitch.firstRows.size(), 2u);
    EXPECT_EQ(m_stitch.firstRows[0], original);
    ASSERT_EQ(OpenWindowCount(), before + 1);
    EXPECT_TRUE(LastView()->Document()->IsCaptured());
    EXPECT_EQ(LastView()->Document()->Resolution(), 4.0);
    EXPECT_EQ(m_log.windowsAtDeath.load(), before + 1);
}

// A null result would normally bring up the stitching failure box. After a cancel the same null
// result has to pass in silence, with no box and no new window.
TEST_F(StitchOpenImagesTest, ACancelledJobWithoutAResultOpensAndShowsNothing)
{
    SetStitchCallForTest(&RecordingStitch);
    m_stitch.waitForCancel = true;
    m_stitch.answer = false;
    const OpenImageRefs refs = OpenCrops(2);
    StitchImageSources sources = CopyStitchImageSources(refs);
    auto* context = new Counted<StitchImageContext>(m_log, StitchOptions(), std::move(sources.images), false, 0.0);
    const int before = OpenWindowCount();
    CancelWhenShown();
    ASSERT_TRUE(Run(context, &StitchImagesThread, LaunchFailureBox::StitchFailed, m_log));
    EXPECT_EQ(m_stitch.calls.load(), 1);
    EXPECT_EQ(OpenWindowCount(), before);
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_log.count.load(), 1);
}

TEST_F(MultiImageJobsTest, StitchAndHdrNeedTwoOpenImagesOfOneDepth)
{
    // As the Process menu shows the commands.
    const auto enabled = [](UINT id) { return Program::IsEnabled(id); };
    const auto open = [](const QString& path) {
        CScopeFrame* frame = Program::App().OpenDocumentFile(path);
        ProcessEvents();
        return frame ? frame->View() : nullptr;
    };
    ASSERT_NE(open(Path("grey.png")), nullptr);
    CScopeView* colour = open(Crop(0));
    ASSERT_NE(colour, nullptr);
    EXPECT_FALSE(enabled(ID_PROCESS_HDR));
    EXPECT_FALSE(enabled(ID_PROCESS_STITCH));
    OpenImageRef ref;
    // A preset depth asks for images of that depth only, so the 24-bit view is refused at 8 and
    // accepted once the value is back at 0.
    int bits = 8;
    EXPECT_FALSE(GetImageSource(colour, ref, bits));
    bits = 0;
    EXPECT_TRUE(GetImageSource(colour, ref, bits));
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(ref.imageSlot, colour->Document()->ImageSlot());
    EXPECT_EQ(ref.path, Crop(0));

    // The first view that offers its image fixes the depth: the grey one.
    ASSERT_NE(open(Crop(1)), nullptr);
    // Two colour images are open by now, but the grey one came first and sets the depth to 8, so
    // only one image counts until grey2.png is opened.
    EXPECT_FALSE(enabled(ID_PROCESS_HDR));
    ASSERT_NE(open(Path("grey2.png")), nullptr);
    EXPECT_TRUE(enabled(ID_PROCESS_HDR));
    EXPECT_TRUE(enabled(ID_PROCESS_STITCH));

    // The stitch dialog lists the grey images and says why the colour ones are not there.
    QString note;
    // Stays at -1 if the stitch sheet never appears, which the check for 2 then reports.
    int listed = -1;
    QTimer poll;
    poll.setInterval(10);
    // Triggering the command blocks in the modal sheet, so the sheet is read and closed from this
    // timer, which runs in the sheet's own event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* sheet = qobject_cast<CStitchPropertySheet*>(QApplication::activeModalWidget());
        if (!sheet)
            return;
        poll.stop();
        QLabel* label = sheet->ImagePage()->LeftOutNote();
        // Asks whether the label would show if its page did, so the answer does not depend on the
        // page being on screen at this moment.
        note = label->isVisibleTo(sheet->ImagePage()) ? label->text() : QString();
        listed = int(sheet->ImagePage()->Selector()->Available().size());
        sheet->reject();
    });
    poll.start();
    ASSERT_TRUE(Program::Trigger(ID_PROCESS_STITCH));
    EXPECT_EQ(listed, 2);
    // The note is filled in with 2, the colour images left out, and 8, the depth that the first
    // grey image fixed.
    EXPECT_EQ(note, MultiImageText("ids_stitchdepth").arg(2).arg(8));
}

} // namespace

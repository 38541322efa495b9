// Focus stacking of stored images through the progress dialog and the engine, with
// the results and errors shown by the main window of the program as its start-up
// assembles it (which also starts the engine).

#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "compose/focus/EDFProgessDlg.h"
#include "compose/focus/FocusStacker.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace {

// Stacks small generated images through the progress dialog and the engine, then looks at the main
// window for the outcome. The suite's set-up has ImageMagick's convert make three images of one
// scene and a fourth of another size. A test gives CEDFProgessDlg either the blocks of open images
// or a list of files and runs it with RunDialog. Results and engine errors can arrive after the
// dialog has closed, so the tests expecting them wait with WaitUntil, which keeps a time limit.
// Boxes land in `m_boxes`, and Windows counts the image windows.
bool FocusStackJobConvert(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("convert"), args) == 0;
}

class FocusStackJobTest : public OrdinaryProgramTest
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(s_dir.isValid());
        // One scene, blurred but for another band in each image.
        const QString scene = Path("scene.png");
        // The fixed seed makes the random plasma the same on every run, and PNG24 forces 24 bits a
        // pixel, which the result is checked for.
        ASSERT_TRUE(FocusStackJobConvert({"-seed", "3", "-size", "240x180", "plasma:fractal", "PNG24:" + scene}));
        for (int i = 0; i < 3; ++i) {
            // The three bands of 60 rows cover the height of 180. For i = 1 the sharp part is
            // "240x60+0+60", rows 60 to 119, and it is pasted back at the same offset over the
            // blurred scene.
            const QString band = QStringLiteral("240x60+0+%1").arg(60 * i);
            ASSERT_TRUE(FocusStackJobConvert({scene, "-blur", "0x4", "(", scene, "-crop", band, ")", "-geometry",
                                 QStringLiteral("+0+%1").arg(60 * i), "-composite", "PNG24:" + Stack(i)}));
        }
        // The "!" asks for exactly 200 × 150, whatever the proportions of the scene.
        ASSERT_TRUE(FocusStackJobConvert({scene, "-resize", "200x150!", "PNG24:" + Path("other.png")}));
    }
    static QString Path(const char* name) { return s_dir.filePath(QString::fromLatin1(name)); }
    static QString Stack(int i) { return s_dir.filePath(QStringLiteral("stack%1.png").arg(i)); }

    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        if (IsSkipped())
            return;
        Main()->resize(1200, 900);
        ProcessEvents();
    }
    static CMainFrame* Main() { return &Program::MainFrame(); }
    // The main window's own engine, as the stacking commands use it.
    static EdfJobRunner& Engine() { return *FocusStacker::Of(Main()); }
    static int Windows() { return int(Main()->MdiClient()->subWindowList().size()); }
    // Gives null when the last window is no image window. The list must not be empty, since last()
    // needs an element.
    static CScopeView* LastView()
    {
        auto* frame = qobject_cast<CScopeFrame*>(Main()->MdiClient()->subWindowList().last()->widget());
        return frame ? frame->View() : nullptr;
    }
    // The items start unselected; a test that wants a selection sets the flags itself.
    std::vector<EdfBrowseItem> Items(const QStringList& paths)
    {
        std::vector<EdfBrowseItem> items;
        for (const QString& p : paths)
            items.push_back({p, QString(), false});
        return items;
    }
    int RunDialog(CEDFProgessDlg& dialog)
    {
        const int result = dialog.DoModal();
        // Handles what was posted while the dialog was closing, so that the caller sees its
        // effects.
        ProcessEvents();
        return result;
    }

    // Shared by all tests of the suite, so the images are made only once.
    static QTemporaryDir s_dir;
    MessageBoxRecorder m_boxes;
    EdfSheetParams m_params{107, 125, 93, 750, 5, 10, 0, 0, 0};
};
QTemporaryDir FocusStackJobTest::s_dir;

TEST_F(FocusStackJobTest, OpenImagesGiveAResultWindowWithTheRecordsValues)
{
    std::vector<CScopeView*> views;
    for (int i = 0; i < 3; ++i) {
        CScopeFrame* frame = Program::App().OpenDocumentFile(Stack(i));
        ProcessEvents();
        ASSERT_NE(frame, nullptr);
        views.push_back(frame->View());
    }
    // These are borrowed pointers: the documents own the blocks, so their windows must stay open
    // until the stacking is over.
    std::vector<PackedDib*> images;
    for (CScopeView* view : views)
        images.push_back(view->Document()->Image());
    CEDFProgessDlg dialog(1, images, 0, 0, m_params, true, 3.5, {}, Main(), Engine(), Main());
    RunDialog(dialog);
    // Three windows of source images and one of the result make four.
    ASSERT_TRUE(WaitUntil([&] { return Windows() == 4; }, 120000)) << m_boxes.Texts().join('\n').toStdString();
    CScopeView* result = LastView();
    EXPECT_EQ(result->Document()->Image()->biWidth, 240);
    EXPECT_EQ(result->Document()->Image()->biBitCount, 24);
    // The resolution and the captured flag come from the 3.5 and the true given to the dialog, not
    // from the source images.
    EXPECT_EQ(result->Document()->Resolution(), 3.5);
    EXPECT_TRUE(result->Document()->IsCaptured());
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(FocusStackJobTest, AFileOfAnotherSizeIsNamedByTheMainFrame)
{
    CEDFProgessDlg dialog(0, {}, 0, 0, m_params, false, 0.0, Items({Stack(0), Path("other.png"), Stack(2)}),
                          Main(), Engine(), Main());
    RunDialog(dialog);
    // Nothing selected: every item is stacked.
    EXPECT_EQ(dialog.Paths(), (QStringList{Stack(0), Path("other.png"), Stack(2)}));
    ASSERT_TRUE(WaitUntil([&] { return !m_boxes.Boxes().empty(); }, 120000));
    EXPECT_TRUE(m_boxes.Boxes()[0].text.contains(Path("other.png"))) << m_boxes.Boxes()[0].text.toStdString();
    // Only the first nine characters are compared, because the path is put into the text after
    // them.
    EXPECT_TRUE(m_boxes.Boxes()[0].text.startsWith(parlo_string(QStringLiteral("ids_imagesizenotsame")).left(9)));
    EXPECT_EQ(Windows(), 0);
}

TEST_F(FocusStackJobTest, FilesOfTheSelectionAreStackedIntoANewWindow)
{
    std::vector<EdfBrowseItem> items = Items({Stack(0), Path("other.png"), Stack(1), Stack(2)});
    // Item 1, the image of another size, stays unselected. If it were stacked too, the sizes would
    // differ and no result would come.
    items[0].selected = items[2].selected = items[3].selected = true;
    CEDFProgessDlg dialog(0, {}, 1, 1, m_params, false, 0.0, items, Main(), Engine(), Main());
    RunDialog(dialog);
    EXPECT_EQ(dialog.Paths(), (QStringList{Stack(0), Stack(1), Stack(2)}));
    ASSERT_TRUE(WaitUntil([&] { return Windows() == 1; }, 120000)) << m_boxes.Texts().join('\n').toStdString();
    EXPECT_EQ(LastView()->Document()->Image()->biWidth, 240);
    EXPECT_FALSE(LastView()->Document()->IsCaptured());
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(FocusStackJobTest, CancelReturnsOnceTheEngineHasStoppedAndNothingFollows)
{
    QStringList paths;
    for (int i = 0; i < 30; ++i)
        paths << Stack(i % 3);
    CEDFProgessDlg dialog(0, {}, 0, 2, m_params, false, 0.0, Items(paths), Main(), Engine(), Main());
    // The zero timer fires only once the dialog's own event loop runs, so Cancel is clicked while
    // DoModal is waiting.
    QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QPushButton*>(QString::number(CEDFProgessDlg::kCancelId))->click(); });
    RunDialog(dialog);
    // The job had reached the engine, so this was a stop of running work and not a dialog closed
    // before its start.
    EXPECT_TRUE(dialog.Submitted());
    // Nothing of the stopped job shows afterwards.
    for (int i = 0; i < 20; ++i) {
        // Gives a late result or error the chance to be delivered, so that the checks below would
        // catch it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::yieldCurrentThread();
    }
    EXPECT_EQ(Windows(), 0);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Texts().join('\n').toStdString();
}

TEST_F(FocusStackJobTest, MoreThan512FilesAreRefusedBeforeTheEngine)
{
    QStringList paths;
    // One more than the limit of 512. The same three files are listed over and over, as only the
    // count matters.
    for (int i = 0; i < 513; ++i)
        paths << Stack(i % 3);
    CEDFProgessDlg dialog(0, {}, 0, 0, m_params, false, 0.0, Items(paths), Main(), Engine(), Main());
    RunDialog(dialog);
    EXPECT_FALSE(dialog.Submitted());
    ASSERT_TRUE(WaitUntil([&] { return !m_boxes.Boxes().empty(); }, 120000));
    EXPECT_TRUE(m_boxes.Boxes()[0].text.contains(QStringLiteral("512")));
}

TEST_F(FocusStackJobTest, AResultBlockThatCannotBeHadEndsTheDialogWithTheMemoryBox)
{
    CScopeFrame* frame = Program::App().OpenDocumentFile(Stack(0));
    ProcessEvents();
    ASSERT_NE(frame, nullptr);
    std::vector<PackedDib*> images{frame->View()->Document()->Image(), frame->View()->Document()->Image()};
    // Armed after the source image is open, because opening it needs an allocation of its own,
    // which would use up the failure.
    DibFailNextAllocation();
    CEDFProgessDlg dialog(2, images, 0, 0, m_params, false, 0.0, {}, Main(), Engine(), Main());
    RunDialog(dialog);
    EXPECT_FALSE(dialog.Submitted());
    // No waiting is needed: the box is up by the time RunDialog returns, and the engine was never
    // given the job.
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    // The mask leaves out the bits for the buttons and compares the icon alone.
    EXPECT_EQ(m_boxes.Boxes()[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(Windows(), 1);
}

} // namespace

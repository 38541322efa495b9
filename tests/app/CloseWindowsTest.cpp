// Closing several image windows at once: the one question for the set, Close All,
// temporary images, Batch Save and the desktop's log-off question.

#include "app/CloseAndSave.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "dialogs/PromptSaveDlg.h"
#include "capture/BatchSaveDlg.h"
#include "imaging/PackedDib.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/CommandRouter.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>
#include <functional>

namespace {

// Answers every modal dialog that opens while alive: `act` gets each one and
// records its class.
class ModalAnswerer
{
public:
    // A modal dialog runs its own event loop inside the call that opens it, so a repeating timer
    // can still reach it there. The answerer must therefore exist before the command under test
    // runs.
    explicit ModalAnswerer(std::function<void(QWidget*)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == m_last)
                return;
            // Remembered before `act` runs, so a dialog that `act` leaves open, or that runs
            // events meanwhile, is not answered again on the next tick.
            m_last = modal;
            // Noted before `act`, which may close the dialog. The tests compare this list in the
            // order the dialogs opened, for example {"CPromptSaveDlg"}.
            m_seen << QString::fromLatin1(modal->metaObject()->className());
            m_act(modal);
        });
        m_timer.start();
    }
    QStringList Seen() const { return m_seen; }

private:
    std::function<void(QWidget*)> m_act;
    QTimer m_timer;
    // A QPointer turns null when the dialog is destroyed, so a later dialog at the same address
    // still counts as a new one.
    QPointer<QWidget> m_last;
    QStringList m_seen;
};

// Clicks the button with this control id, found through the object name the dialog gives it.
// ASSERT_TRUE returns from this function only, not from the test that called it.
void Press(QWidget* dialog, int id)
{
    auto* button = dialog->findChild<QPushButton*>(CDialog::ControlName(id));
    ASSERT_TRUE(button) << id;
    button->click();
}

// The edition as its start-up assembles it, saving automatic names into the test's
// folder.
template <Edition E>
class CloseWindowsTestOf : public ProgramTestOf<E>
{
protected:
    void SetUp() override
    {
        ProgramTestOf<E>::SetUp();
        // A skip in the base SetUp returns from that function only. Without this check the lines
        // below would use the main window in a test that is already skipped.
        if (this->IsSkipped())
            return;
        Main().resize(1200, 900);
        QDir().mkpath(m_dir.filePath("Auto"));
        AppProfile().WriteString(QStringLiteral("Auto"), QStringLiteral("Path"), m_dir.filePath("Auto"));
        // Style 6 names files by a running number.
        // BatchSaveNamesUntitledImagesFromTheSequenceStart picks the same index in the dialog and
        // reads it back from here.
        theApp.AutoSaveNameStyle = 6;
        theApp.AutoSaveExtension = QStringLiteral("tif");
        theApp.AutoSaveSubfolder = 0;
    }

    static CMainFrame& Main() { return Program::MainFrame(); }

    static DibHandle Picture(int width, int height)
    {
        DibHandle image(DibCreate(width, height, 24));
        // Three bytes per pixel make each row one grey: row 0 is 0x40 and row 29 of a 30-row
        // picture is 0x5D. Padding bytes at a row's end are not written.
        for (int y = 0; y < height; ++y)
            std::memset(DibRow(image.get(), y), 0x40 + y, std::size_t(3 * width));
        return image;
    }
    // An image window on a file of its own, modified or not.
    CScopeView* OpenFile(const QString& name, bool modified, const QString& folder = QString())
    {
        // The picture is written to disk first and then opened through the program, so the
        // document has a real path. A test can delete that file and see whether a save brings it
        // back.
        const QString path = (folder.isEmpty() ? m_dir.path() : folder) + '/' + name;
        DibHandle image = Picture(40, 30);
        ImageFileInfo info;
        ClearImageFileInfo(info);
        EXPECT_EQ(Tessaro_Save(path, image.get(), &info), 1);
        CScopeFrame* frame = theApp.OpenImageFile(path);
        EXPECT_TRUE(frame && frame->View());
        // The flag alone makes the image count as modified; no pixel changes.
        if (modified)
            frame->View()->Document()->SetImageModifiedFlag(true);
        return frame->View();
    }
    // A captured image without a file, as a capture leaves it.
    CScopeView* Captured(bool modified)
    {
        DibHandle image = Picture(32, 24);
        CScopeView* view = theApp.OpenDibInNewWindow(image, QByteArray(), nullptr, true, 0, false, 0, 0, QString());
        EXPECT_TRUE(view);
        // Set in both directions, so the result does not depend on the state in which opening left
        // the flag.
        view->Document()->SetImageModifiedFlag(modified);
        return view;
    }
    int OpenWindows() const
    {
        int count = 0;
        // A closed child can stay in the list until its deferred deletion has run, so only visible
        // children count.
        for (QMdiSubWindow* child : Main().MdiClient()->subWindowList())
            count += child->isVisible() ? 1 : 0;
        return count;
    }
    bool Enabled(UINT id)
    {
        // A fresh CommandUi goes through the program's update handler, so this is the state at the
        // moment of the call, as a menu would show it.
        CommandUi ui(id);
        theApp.RunUpdate(ui);
        return ui.IsEnabled();
    }

    QTemporaryDir m_dir;
    // No is the standing answer: a question about saving lets the window close and writes nothing.
    // Tests that need another answer call SetAnswer.
    MessageBoxRecorder m_boxes{IDNO};
};
using CloseWindowsTest = CloseWindowsTestOf<Edition::Ordinary>;
using AstronomyCloseWindowsTest = CloseWindowsTestOf<Edition::Astronomy>;

TEST_F(CloseWindowsTest, OneModifiedImageIsAskedForByItselfAfterTheCleanOnesClose)
{
    OpenFile("a.tif", false);
    OpenFile("b.tif", true);
    OpenFile("c.tif", false);
    OpenFile("d.tif", false);
    // No dialog is expected here. If one did open, this would note and dismiss it instead of
    // leaving the test waiting in its event loop.
    ModalAnswerer answerer([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    ASSERT_TRUE(AppCommands().Execute(ID_WINDOW_CLOSE_ALL));
    ProcessEvents();
    EXPECT_TRUE(answerer.Seen().isEmpty()) << "no six-answer prompt";
    // Only b.tif is modified, so one message box asks for it. The recorder answers No, and the
    // window closes unsaved with the other three.
    EXPECT_EQ(m_boxes.Texts(), QStringList{Text(u"ids_saveimage")});
    EXPECT_EQ(OpenWindows(), 0);
}

TEST_F(CloseWindowsTest, TwoModifiedImagesAreAskedForOnce)
{
    // Each row is one way to leave the prompt, with two modified windows open. Yes, traced: the
    // first image is saved, the second is then asked for in a message box, the recorder says No,
    // and so no window and one box remain.
    const struct
    {
        const char* name;
        int button; // 0: the prompt's window button
        int windowsLeft;
        int boxes;
    } rows[] = {
        {"No to All", CPromptSaveDlg::kNoToAllId, 0, 0},
        {"Yes", CPromptSaveDlg::kYesId, 0, 1}, // the first saves, the second asks for itself
        {"window button", 0, 2, 0},
        {"Cancel", CPromptSaveDlg::kCancelId, 2, 0},
    };
    for (const auto& row : rows) {
        m_boxes.Clear();
        // The button id in the file names keeps the rows apart, as in first0.tif for the window
        // button.
        const QString tag = QString::number(row.button);
        CScopeView* first = OpenFile("first" + tag + ".tif", true);
        OpenFile("second" + tag + ".tif", true);
        ModalAnswerer answerer([&](QWidget* modal) {
            if (row.button)
                Press(modal, row.button);
            else
                qobject_cast<QDialog*>(modal)->reject();
        });
        // The path is copied out now because the view is gone once its window has closed. With the
        // file removed, finding it again afterwards proves that the image was saved.
        const QString firstPath = first->Document()->Path();
        QFile::remove(firstPath);
        Main().CloseChildWindows(nullptr);
        ProcessEvents();
        EXPECT_EQ(answerer.Seen(), QStringList{"CPromptSaveDlg"}) << row.name;
        EXPECT_EQ(OpenWindows(), row.windowsLeft) << row.name;
        EXPECT_EQ(int(m_boxes.Boxes().size()), row.boxes) << row.name;
        EXPECT_EQ(QFile::exists(firstPath), row.button == 1304) << row.name << ": only Yes saves the first";
        // Rows that keep their windows would spoil the next row's counts. Deleting a child skips
        // the question that closing would ask, and the loop walks a copy of the list, so deletion
        // does not disturb it.
        for (QMdiSubWindow* child : Main().MdiClient()->subWindowList())
            delete child;
        ProcessEvents();
    }
}

TEST_F(CloseWindowsTest, BatchSaveNamesUntitledImagesFromTheSequenceStart)
{
    EXPECT_FALSE(Enabled(ID_FILE_BATCH_SAVE)) << "nothing needs saving";
    // Style 0 and an empty title differ from what the dialog sets below, so the 6 read back at the
    // end can only come from the dialog.
    theApp.AutoSaveNameStyle = 0;
    theApp.AutoSaveTitle.clear();
    CScopeView* a = Captured(true);
    CScopeView* b = Captured(true);
    CScopeView* c = Captured(true);
    EXPECT_TRUE(Enabled(ID_FILE_BATCH_SAVE));
    // Nothing here creates this folder, so the save has to make it before the three files can
    // exist.
    const QString chosen = m_dir.filePath("chosen");
    QString shownSample;
    ModalAnswerer answerer([&](QWidget* modal) {
        EXPECT_TRUE(modal->findChild<QComboBox*>(QString::number(CBatchSaveDlg::kFileType))->currentText().startsWith("tif "));
        EXPECT_FALSE(modal->findChild<QLineEdit*>(QString::number(CBatchSaveDlg::kFirstNumber))->isEnabled()) << "only running numbers have a start";
        modal->findChild<QLineEdit*>(QString::number(CBatchSaveDlg::kFolder))->setText(chosen);
        modal->findChild<QComboBox*>(QString::number(CBatchSaveDlg::kNameFormat))->setCurrentIndex(6);
        modal->findChild<QCheckBox*>(QString::number(CBatchSaveDlg::kSequence))->setChecked(true);
        // The start is padded to four digits, so 7 becomes 0007. The next images take 0008 and
        // 0009 in the order they were opened.
        modal->findChild<QLineEdit*>(QString::number(CBatchSaveDlg::kFirstNumber))->setText("7");
        shownSample = modal->findChild<QLineEdit*>(QString::number(CBatchSaveDlg::kSample))->text();
        qobject_cast<QDialog*>(modal)->accept();
    });
    ASSERT_TRUE(AppCommands().Execute(ID_FILE_BATCH_SAVE));
    EXPECT_EQ(shownSample, chosen + "/0007.tif");
    EXPECT_EQ(a->Document()->Path(), chosen + "/0007.tif");
    EXPECT_EQ(b->Document()->Path(), chosen + "/0008.tif");
    EXPECT_EQ(c->Document()->Path(), chosen + "/0009.tif");
    for (const char* name : {"0007.tif", "0008.tif", "0009.tif"})
        EXPECT_TRUE(QFile::exists(chosen + '/' + name)) << name;
    // The number kept is the start that was entered, 7, and not the next free one, 10.
    EXPECT_EQ(AppProfile().GetInt("Auto", "SeqStart", 0), 7);
    EXPECT_EQ(AppProfile().GetInt("Auto", "SeqEnable", 0), 1);
    EXPECT_EQ(AppProfile().GetString("Auto", "Path"), chosen);
    EXPECT_EQ(theApp.AutoSaveNameStyle, 6);
    EXPECT_FALSE(a->Frame()->windowTitle().contains('*'));
    EXPECT_FALSE(ViewNeedsSaving(a) || ViewNeedsSaving(b) || ViewNeedsSaving(c));
    EXPECT_FALSE(Enabled(ID_FILE_BATCH_SAVE));
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(CloseWindowsTest, BatchSaveCancelAndRefusalsStoreNothing)
{
    CScopeView* view = Captured(true);
    theApp.AutoSaveTitle = QStringLiteral("cell");
    // The whole profile is compared byte for byte at the end, so any entry written on the way to
    // Cancel would show.
    const QByteArray profileBefore = AppProfile().Store().Serialize();
    // A prefix that names no file is refused while typing and again by OK; a folder
    // that names none is refused by OK; Cancel then ends without a trace.
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* title = modal->findChild<QLineEdit*>(QString::number(CBatchSaveDlg::kTitle));
        EXPECT_EQ(title->text(), "cell");
        title->setText("a:b");
        // The check runs inside setText, so its message is already recorded here. value(0) gives
        // an empty string when nothing was recorded, and the comparison then fails without a
        // crash.
        EXPECT_EQ(m_boxes.Texts().value(0), parlo_string("ids_filenr")) << "shown while typing";
        m_boxes.Clear();
        modal->findChild<QPushButton*>(QString::number(IDOK))->click();
        EXPECT_EQ(m_boxes.Texts(), QStringList{parlo_string("ids_filenr")}) << "and again on OK";
        EXPECT_TRUE(modal->isVisible());
        // A valid title comes first, so that only the blank folder is left for OK to refuse.
        title->setText("ok");
        m_boxes.Clear();
        modal->findChild<QLineEdit*>(QString::number(CBatchSaveDlg::kFolder))->setText("  ");
        modal->findChild<QPushButton*>(QString::number(IDOK))->click();
        EXPECT_EQ(m_boxes.Texts(), QStringList{parlo_string("ids_invaliddir")});
        EXPECT_TRUE(modal->isVisible());
        // Both refusals left the dialog open. Without this reject, SaveModifiedImages below would
        // not return.
        qobject_cast<QDialog*>(modal)->reject();
    });
    EXPECT_FALSE(SaveModifiedImages({view}, &Main()));
    EXPECT_EQ(answerer.Seen(), QStringList{"CBatchSaveDlg"});
    EXPECT_EQ(AppProfile().Store().Serialize(), profileBefore);
    EXPECT_EQ(theApp.AutoSaveTitle, "cell");
    EXPECT_EQ(theApp.AutoSaveNameStyle, 6);
    EXPECT_TRUE(ViewNeedsSaving(view));
}

TEST_F(CloseWindowsTest, ABatchSaveThatFailsClosesOnlyTheSavedWindows)
{
    const QString locked = m_dir.filePath("locked");
    QDir().mkpath(locked);
    // Opened before the folder is locked, because OpenFile itself writes the picture there.
    CScopeView* own = OpenFile("own.tif", true, locked);
    Captured(true);
    ReadOnlyFolder readOnly(locked);
    // Some accounts can write to a folder whatever its permissions say. The save would then
    // succeed and the test would prove nothing.
    if (!readOnly.Holds())
        SkipOrFailWithoutTool("the folder cannot be made read-only here");
    QFile::remove(own->Document()->Path());
    ModalAnswerer answerer([](QWidget* modal) {
        // Two dialogs come in turn: the prompt, where Batch Save is pressed, and then the batch
        // dialog, accepted with its settings as they stand.
        if (qobject_cast<CPromptSaveDlg*>(modal))
            Press(modal, CPromptSaveDlg::kBatchSaveId);
        else
            qobject_cast<QDialog*>(modal)->accept();
    });
    Main().CloseChildWindows(nullptr);
    ProcessEvents();
    // The captured image has no file and gets an automatic name in the writable folder, so its
    // window closes. Only the image from the locked folder remains.
    EXPECT_EQ(OpenWindows(), 1);
    EXPECT_TRUE(own->Frame()->isVisible()) << "the window whose save failed stays";
    EXPECT_TRUE(ViewNeedsSaving(own));
}

TEST_F(CloseWindowsTest, TemporaryImagesCloseWithTheirOwnRule)
{
    // This window has a file, so it is not temporary. Although modified, it neither enables the
    // command nor closes with it.
    OpenFile("kept.tif", true);
    EXPECT_FALSE(Enabled(ID_WINDOW_CLOSE_TEMPORARY));
    // An unmodified capture is enough to enable the command: having no file counts here, not the
    // need to save.
    Captured(false);
    EXPECT_TRUE(Enabled(ID_WINDOW_CLOSE_TEMPORARY));
    Captured(true);
    Captured(true);
    ModalAnswerer answerer([](QWidget* modal) { Press(modal, CPromptSaveDlg::kNoToAllId); });
    ASSERT_TRUE(AppCommands().Execute(ID_WINDOW_CLOSE_TEMPORARY));
    ProcessEvents();
    EXPECT_EQ(answerer.Seen(), QStringList{"CPromptSaveDlg"});
    EXPECT_EQ(OpenWindows(), 1) << "only the file's window stays";
    EXPECT_FALSE(Enabled(ID_WINDOW_CLOSE_TEMPORARY));
}

TEST_F(CloseWindowsTest, ClosingTheMainWindowAsksOnceAndCancelKeepsEverything)
{
    OpenFile("one.tif", true);
    OpenFile("two.tif", true);
    ModalAnswerer answerer([](QWidget* modal) { Press(modal, CPromptSaveDlg::kCancelId); });
    // close() returns false when the main window refuses to go, which is how Cancel in the prompt
    // reaches the caller.
    EXPECT_FALSE(Main().close());
    ProcessEvents();
    EXPECT_EQ(answerer.Seen(), QStringList{"CPromptSaveDlg"});
    EXPECT_EQ(OpenWindows(), 2);
    EXPECT_TRUE(Main().isVisible());
}

TEST_F(AstronomyCloseWindowsTest, LayersAloneNeedNoSavingAndLogOffAsksPerImage)
{
    CScopeView* layersOnly = OpenFile("layers.tif", false);
    // Only the layers flag is set, not the image flag. The image must stay out of the questions
    // counted below: three windows are open but only two boxes appear.
    layersOnly->Document()->SetLayersModifiedFlag(true);
    EXPECT_FALSE(ViewNeedsSaving(layersOnly));

    OpenFile("m1.tif", true);
    OpenFile("m2.tif", true);
    m_boxes.SetAnswer(IDNO);
    // No counts as permission to go on, so the result is true. It does not clear the modified
    // flags, which is why the second call below asks again.
    EXPECT_TRUE(theApp.SaveAllModified());
    EXPECT_EQ(m_boxes.Boxes().size(), 2u) << "once per modified image";

    m_boxes.Clear();
    m_boxes.SetAnswer(IDCANCEL);
    EXPECT_FALSE(theApp.SaveAllModified());
    EXPECT_EQ(m_boxes.Boxes().size(), 1u) << "the first Cancel ends it";
}

} // namespace

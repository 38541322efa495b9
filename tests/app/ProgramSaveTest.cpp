// Saving from image windows in the program as start-up assembles it, where a save
// reaches the rest of the program: the recent-file list, the quick-save folder and
// the automatic names of the profile, the FITS writer of each edition, the
// metadata switches of the library's save and the window a merge opens.
// (The save road itself, in windows of a test main window: SaveFromViewTest.)

#include "core/FileNaming.h"
#include "app/MainFrame.h"
#include "app/RecentFileList.h"
#include "app/ScopeApp.h"
#include "core/ProgramSettings.h"
#include "dialogs/QuicksaveRenameDlg.h"
#include "dialogs/SaveDlg.h"
#include "imagefiles/MetadataDefs.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/ProfileStore.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/SkipOrFail.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"
#include "view/ImageSave.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCommandSet.h"
#include "view/ViewSaveCommands.h"
#include "tests/support/EventLoop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives the program's saves end to end and checks what they leave behind: files on disk, document
// paths, window captions, recent files and message boxes. The fixture first writes known
// quick-save settings into the shared profile and application settings. Tests then open generated
// images, either from a file or straight from memory, and run the save commands of the view. Where
// a save shows a modal dialog, the answer has to be armed beforehand, because the save call does
// not return until the dialog closes. The last tests call the save functions directly with an info
// structure of their own.
DibHandle Picture(int width, int height, int bitCount = 24)
{
    DibHandle image(DibCreate(width, height, bitCount));
    const int bytes = bitCount / 8;
    // Here x counts bytes, not pixels, so a 16 pixel row at 24 bits has 48 of them. The cast wraps
    // the sum to one byte: at x = 143, y = 29 it is 429 + 203 = 632, stored as 120.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * bytes; ++x)
            DibRow(image.get(), y)[x] = std::uint8_t(x * 3 + y * 7);
    return image;
}

// Runs `action` once the next modal window of type T is up.
template <typename T>
void WhenModal(std::function<void(T*)> action)
{
    // The timer polls from inside the dialog's own event loop, the one place where test code can
    // still run while the dialog blocks the caller. It has no parent and deletes itself once the
    // window is found.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, so an event loop started by the action cannot
            // trigger it a second time.
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

// A file that is missing or cannot be opened gives an empty array, which callers see as content
// that does not match.
QByteArray SavedFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The base is a parameter so that the same setup serves both the ordinary-edition tests and those
// that run per edition.
template <typename Base>
class SaveProgramTestOf : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        // The base setup may end without a started program, and the settings below need one.
        if (!Program::Started())
            return;
        // The folder is only named here, not created, so a quick save has to make it.
        AppProfile().WriteString("QuickSave", "Path", m_dir.filePath("quick"));
        AppProfile().WriteInt("Settings", "RemindSaveNotSft", 1);
        AppProfile().WriteString("titleext", "save", QString());
        // A rename dialog would block each quick save with nobody to answer it; the test about
        // that dialog turns it on itself.
        Program::App().Settings().startup.quickSaveShowRenameDlg = false;
        // Automatic names by time stamp, as TIFF files.
        Program::App().AutoSaveExtension = QStringLiteral("tif");
        Program::App().AutoSaveNameStyle = 0;
        // Boxes recorded during start-up must not count, since a test compares the complete list
        // of texts.
        m_boxes.Clear();
    }

    // Writes through the image library directly instead of the program's save commands. A failed
    // write is reported but the path is still returned, so the caller's own check on the opened
    // view stops the test.
    QString Write(const QString& name, const PackedDib* image)
    {
        const QString path = m_dir.filePath(name);
        ImageFileInfo info;
        ClearImageFileInfo(info);
        EXPECT_EQ(Tessaro_Save(path, image, &info), 1) << name.toStdString();
        return path;
    }
    CScopeView* Open(const QString& name, int width = 16, int height = 12)
    {
        // The temporary picture lives until the end of this full expression, so the pointer from
        // get() stays valid while Write uses it.
        CScopeFrame* frame = Program::OpenImage(Write(name, Picture(width, height).get()));
        return frame ? frame->View() : nullptr;
    }
    // Opens the picture from memory without writing a file first, which gives the tests a document
    // that has yet to be named.
    static CScopeView* OpenUntitled(DibHandle image)
    {
        return Program::App().OpenDibInNewWindow(image, QByteArray(), nullptr, false, 0.0, false, 0, 0, QString());
    }
    static QStringList RecentFiles()
    {
        CRecentFileListEx* list = Program::App().RecentFileList();
        return list ? list->Entries() : QStringList();
    }
    static QString Caption(const CScopeView* view) { return view->Frame()->windowTitle(); }

    QTemporaryDir m_dir;
    MessageBoxRecorder m_boxes;
};
using SaveProgramTest = SaveProgramTestOf<OrdinaryProgramTest>;

TEST_F(SaveProgramTest, SaveAsPutsTheCopyAndTheNamedUntitledImageOnTheRecentList)
{
    CScopeView* owned = Open("owned.png");
    ASSERT_TRUE(owned);
    const QString copy = m_dir.filePath("copy.png");
    // The dialog lists the folder first, which selects the proposed file again.
    WhenModal<CSaveDlg>([&](CSaveDlg* dialog) {
        QTimer::singleShot(300, dialog, [dialog] {
            dialog->NameBox()->setText("copy.png");
            dialog->accept();
        });
    });
    EXPECT_TRUE(owned->Commands().Save().SaveAs());
    EXPECT_TRUE(QFileInfo::exists(copy));
    // Saving a document that already has a file makes a copy and leaves its path alone, whereas
    // the untitled one below takes the chosen name.
    EXPECT_EQ(owned->Document()->Path(), m_dir.filePath("owned.png"));

    CScopeView* untitled = OpenUntitled(Picture(10, 10));
    ASSERT_TRUE(untitled);
    const QString named = m_dir.filePath("named.tif");
    WhenModal<CSaveDlg>([&](CSaveDlg* dialog) {
        dialog->NameBox()->setText(named);
        dialog->accept();
    });
    EXPECT_TRUE(untitled->Commands().Save().SaveAs());
    EXPECT_EQ(untitled->Document()->Path(), named);
    const QStringList recent = RecentFiles();
    ASSERT_GE(recent.size(), 2);
    EXPECT_EQ(QFileInfo(recent[0]).absoluteFilePath(), named) << "the last saved comes first";
    EXPECT_EQ(QFileInfo(recent[1]).absoluteFilePath(), copy);
}

TEST_F(SaveProgramTest, QuickSaveWritesAnUntitledImageUnderItsTimeStampAndTakesThatName)
{
    CScopeView* view = OpenUntitled(Picture(48, 30));
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->Commands().Save().CanQuickSave());
    view->Commands().Save().QuickSave();
    const QDateTime created = view->Document()->CreatedAt();
    // The expected name comes from the document's creation time, not from the current time, so a
    // second passing during the save cannot break the comparison. The 0 matches the name style set
    // in SetUp.
    EXPECT_EQ(view->Document()->Path(), m_dir.filePath("quick/") + FormatTimestampName(0, &created) + ".tif");
    EXPECT_TRUE(QFileInfo::exists(view->Document()->Path()));
    EXPECT_EQ(Caption(view), QFileInfo(view->Document()->Path()).fileName());
    EXPECT_TRUE(view->Document()->HasFileExtension());
    ASSERT_FALSE(RecentFiles().isEmpty());
    EXPECT_EQ(QFileInfo(RecentFiles().first()).absoluteFilePath(), view->Document()->Path());

    // Placed after the program's own checks, so these have already run when the external tool is
    // absent.
    if (QStandardPaths::findExecutable("identify").isEmpty())
        SkipOrFailWithoutTool("ImageMagick's identify is not installed");
    QProcess identify;
    identify.start("identify", {"-format", "%w %h %z %[channels]", view->Document()->Path()});
    ASSERT_TRUE(identify.waitForFinished(20000 * kSlowBuildFactor));
    const QString answer = QString::fromUtf8(identify.readAllStandardOutput());
    // Width, height and bits per channel must match; the channel names that follow are left open.
    EXPECT_TRUE(answer.startsWith("48 30 8")) << answer.toStdString();
}

TEST_F(SaveProgramTest, TheRenameDialogNamesTheQuickSaveAndItsCancelWritesNothing)
{
    Program::App().Settings().startup.quickSaveShowRenameDlg = true;
    CScopeView* view = OpenUntitled(Picture(8, 8));
    ASSERT_TRUE(view);
    WhenModal<CQuicksaveRenameDlg>([](CQuicksaveRenameDlg* dialog) { dialog->reject(); });
    view->Commands().Save().QuickSave();
    EXPECT_FALSE(view->Document()->HasFileExtension());
    // QDir lists nothing for a folder that does not exist, so this holds whether or not the
    // cancelled save made the folder.
    EXPECT_TRUE(QDir(m_dir.filePath("quick")).entryList(QDir::Files).isEmpty());

    WhenModal<CQuicksaveRenameDlg>([](CQuicksaveRenameDlg* dialog) {
        // Typed without an extension; the expected ".tif" comes from the automatic extension set
        // in SetUp.
        dialog->NameEdit()->setText("renamed");
        dialog->OkButton()->click();
    });
    view->Commands().Save().QuickSave();
    EXPECT_EQ(view->Document()->Path(), m_dir.filePath("quick/renamed.tif"));
    EXPECT_TRUE(QFileInfo::exists(view->Document()->Path()));
    Program::App().Settings().startup.quickSaveShowRenameDlg = false;
}

TEST_F(SaveProgramTest, AQuickSaveFolderThatCannotBeMadeSaysSo)
{
    // An ordinary file stands where the parent folder should be, so creating "below" under it must
    // fail whatever the user's rights.
    const QString blocker = Write("blocker.png", Picture(2, 2).get());
    AppProfile().WriteString("QuickSave", "Path", blocker + "/below");
    CScopeView* view = OpenUntitled(Picture(8, 8));
    ASSERT_TRUE(view);
    view->Commands().Save().QuickSave();
    EXPECT_EQ(m_boxes.Texts(), QStringList{Text(u"ids_savefilefail3")});
    EXPECT_FALSE(view->Document()->HasFileExtension());
}

// The library's save drops the time stamp when the metadata switch of the time
// stamp is off, and the mono switch when captures are not kept mono.
TEST_F(SaveProgramTest, TheLibrarysSaveDropsTheTimeStampAndMonoOptionWhenTheSettingsSaySo)
{
    ASSERT_TRUE(g_metadataDefs);
    int stampId = -1;
    const std::vector<MetadataField>& fields = g_metadataDefs->Fields();
    // Stops at the first match, since stampId is then no longer negative. The switch is addressed
    // by an id derived from the field's position in the list.
    for (std::size_t i = 0; i < fields.size() && stampId < 0; ++i)
        if (fields[i].key == QLatin1String("timestamp"))
            stampId = MetadataDefs::BuiltInId(int(i));
    ASSERT_GE(stampId, 0) << "no time stamp field";
    const auto setStamp = [stampId](bool on) {
        // The call flips the switch rather than setting it, so it is made only when the present
        // state differs from the wanted one.
        if (g_metadataDefs->IsEnabled(QStringLiteral("timestamp")) != on) {
            ASSERT_TRUE(g_metadataDefs->ToggleEnabled(stampId));
        }
        ASSERT_EQ(g_metadataDefs->IsEnabled(QStringLiteral("timestamp")), on);
    };
    // The metadata definitions are global and outlive this test, so the state found here is put
    // back at the end.
    const bool stampBefore = g_metadataDefs->IsEnabled(QStringLiteral("timestamp"));
    const DibHandle image = Picture(4, 4);
    struct Row { bool timestampOn; int captureMono; bool stampKept; bool monoKept; };
    // The first row keeps both values, and each later row turns one switch off, which shows that
    // the two act independently.
    for (const Row r : {Row{true, 1, true, true}, Row{false, 1, false, true}, Row{true, 0, true, false}}) {
        setStamp(r.timestampOn);
        AppProfile().WriteInt("Settings", "CaptureMono", r.captureMono);
        ImageFileInfo info;
        ClearImageFileInfo(info);
        // Recognisable non-zero values: the save edits the caller's structure, so a dropped field
        // shows up as a changed value. With the time stamp off, 7 must be gone while monoSwitch is
        // still 1.
        info.timeStamp2 = 7;
        info.monoSwitch = 1;
        EXPECT_NE(SaveWithImageFileLibrary(m_dir.filePath("stamp.png"), image.get(), &info, false), 0);
        EXPECT_EQ(info.timeStamp2 == 7, r.stampKept) << r.timestampOn;
        EXPECT_EQ(info.monoSwitch == 1, r.monoKept) << r.captureMono;
    }
    setStamp(stampBefore);
    AppProfile().WriteInt("Settings", "CaptureMono", 1);
}

TEST_F(SaveProgramTest, MergeToImageOpensTheRenderedImageInANewWindow)
{
    CScopeView* view = OpenUntitled(Picture(12, 8));
    ASSERT_TRUE(view);
    // An unusual value, so finding 1.25 in the new window shows that the calibration was carried
    // over from the source.
    view->SetCalibration(1.25);
    QMdiArea* area = Program::MainFrame().MdiClient();
    const int windows = int(area->subWindowList().size());
    view->Commands().Save().OnMergeToImage();
    ProcessEvents();
    ASSERT_EQ(int(area->subWindowList().size()), windows + 1);
    auto* frame = qobject_cast<CScopeFrame*>(area->activeSubWindow()->widget());
    ASSERT_TRUE(frame && frame->View() != view);
    EXPECT_EQ(frame->View()->Document()->Resolution(), 1.25);
    EXPECT_EQ(frame->View()->Document()->Image()->biBitCount, 24);
}

// ".fits" goes to the FITS writer in both editions, ".fit" in the astronomy
// edition only: the ordinary edition's image library has no such format.
class FitsSaveProgramTest : public SaveProgramTestOf<ProgramTest>
{
};

TEST_P(FitsSaveProgramTest, FitsNamesGoToTheFitsWriterByEdition)
{
    const bool astronomy = GetParam() == Edition::Astronomy;
    const DibHandle image = Picture(8, 8);
    struct Row { const char* name; bool toWriter; };
    for (const Row r : {Row{"x.fit", astronomy}, Row{"x.fits", true}}) {
        ImageFileInfo info;
        ClearImageFileInfo(info);
        QString path = m_dir.filePath(r.name);
        // The result is not checked, as the ordinary edition has no ".fit" format; the bytes on
        // disk decide instead.
        SaveImageFile(Program::MainFrame().Offers().saveTypes, path, image.get(), &info, false, true, false, true);
        // A FITS file begins with the keyword SIMPLE padded to eight characters and followed by
        // "=", hence the two spaces. A file that was not written reads as empty and counts as not
        // from the writer.
        EXPECT_EQ(SavedFileBytes(m_dir.filePath(r.name)).startsWith("SIMPLE  ="), r.toWriter) << r.name;
    }
}

INSTANTIATE_PROGRAM_TEST(FitsSaveProgramTest);

} // namespace

// Saving from image windows, in real windows of a test main window: the one save
// road with its results, Save, Save As, which saves may be quick saves, the title's
// "*", the close question, the batch save and the rendering for export. What a save
// reaches in the rest of the program (the recent files, the quick-save folder and
// names, the FITS writer, the metadata switches, a merge's window): ProgramSaveTest.

#include "ViewFixtures.h"

#include "core/BrandInfo.h"
#include "core/DbImage.h"
#include "core/StartupSettings.h"
#include "dialogs/PromptSaveDlg.h"
#include "dialogs/SaveDlg.h"
#include "dialogs/SftDlg.h"
#include "imaging/DibConvert.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/ImageMetadata.h"
#include "libs/tessaro/Tessaro.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/Rect.h"
#include "platform/ProfileStore.h"
#include "tests/support/MsmBlocks.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Texts.h"
#include "view/DocumentSaver.h"
#include "view/ExportDialogs.h"
#include "view/ExportRender.h"
#include "view/ImageDocument.h"
#include "view/ImageFrame.h"
#include "view/ImageSave.h"
#include "view/JpegBlockSegment.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCommandSet.h"
#include "view/ViewLoader.h"
#include "view/ViewSaveCommands.h"
#include "view/UndoHistory.h"
#include "view/ViewDialogs.h"
#include "tests/support/WindowOffersSamples.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cfloat>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Makes a repeatable pattern: x counts bytes, not pixels, and the value wraps at 256. Byte 10 of
// row 2 is 30 + 14 = 44, byte 90 of row 0 is 270 - 256 = 14. The padding at the end of a row is
// not written.
DibHandle Picture(int width, int height, int bitCount = 24)
{
    DibHandle image(DibCreate(width, height, bitCount));
    const int bytes = bitCount / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * bytes; ++x)
            DibRow(image.get(), y)[x] = std::uint8_t(x * 3 + y * 7);
    return image;
}

// Runs `action` once the next modal window of type T is up.
template <typename T>
void WhenModal(std::function<void(T*)> action)
{
    // A modal dialog blocks its caller in an event loop of its own, so the action has to be
    // arranged before the call that opens it. The timer then fires inside that loop. What the
    // action captures by reference must live until the dialog has closed.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        // A modal window of another type is ignored and the polling goes on. If the expected one
        // does not come, the timer keeps running and may act on a later dialog of that type.
        if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, because the action may process events and would
            // otherwise be started again.
            timer->stop();
            // The timer is inside its own signal here, so its deletion is left to the event loop.
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The block a file carries, read back by the library.
QByteArray EmbeddedBlock(const QString& path)
{
    ImageFileInfo info;
    ClearImageFileInfo(info);
    // ExtraSize goes in as 1 and is read after the open as the size of the block.
    info.ExtraSize = 1;
    DibHandle image(Tessaro_Open(path, &info));
    QByteArray block;
    // QByteArray copies the bytes, so the library's buffer can be released right after.
    if (image && info.ExtraData && info.ExtraSize)
        block = QByteArray(static_cast<const char*>(info.ExtraData), qsizetype(info.ExtraSize));
    // The buffer came from the library and goes back through its own free function, unlike the
    // block that BlockRecord allocates.
    Tessaro_Free(info.ExtraData);
    return block;
}

// A record carrying a copy of `block` as a program-owned block.
struct BlockRecord
{
    explicit BlockRecord(const QByteArray& block)
    {
        ClearImageFileInfo(info);
        // An empty array leaves the record without a block, as for an image that has no
        // measurements.
        if (!block.isEmpty()) {
            // Allocated with malloc and released by FreeExtra in the destructor. The record must
            // therefore outlive the save that reads it.
            info.ExtraData = std::malloc(std::size_t(block.size()));
            std::memcpy(info.ExtraData, block.constData(), std::size_t(block.size()));
            info.ExtraSize = std::uint32_t(block.size());
        }
    }
    ~BlockRecord() { info.FreeExtra(); }
    ImageFileInfo info;
};

// Lets the free function below reach the main window of the running test. It is set in SetUp and
// null again after TearDown.
TestMainWindow* g_main = nullptr;

// Puts an image into a new window without a file behind it. The image is moved into the view, so
// the caller no longer owns it. It needs g_main, so it works only while a test of the fixture
// below is running.
CScopeView* AddImageWindow(DibHandle image, const QString& name, const ImageMetadata* metadata, bool captured,
                           double resolution)
{
    auto* frame = new CImageFrame(g_main->settings);
    g_main->Add(frame);
    frame->View()->Loader().InitImage(std::move(image), QByteArray(), 0, 0, name, metadata, captured, resolution);
    return frame->View();
}

// The tests get a main window, a temporary folder and a recorder that answers message boxes.
// Windows come from Open, with a file behind them, or from OpenUntitled; a test changes the
// document's flags or layers, saves through the view's commands and then checks the file, the
// flags, the caption and the recorded boxes.
class SaveImageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        g_main = &m_main;
        // Starting point for the settings that tests change: the warning about lost blocks is on,
        // captures keep their measurements and no extension is remembered from an earlier save.
        AppProfile().WriteInt("Settings", "RemindSaveNotSft", 1);
        AppProfile().WriteInt("Settings", "CaptureWithMeasurement", 1);
        AppProfile().WriteString("titleext", "save", QString());
    }
    void TearDown() override
    {
        // The windows are deleted, not closed. Closing a modified one would bring up the save
        // question.
        for (QMdiSubWindow* child : m_main.area->subWindowList())
            delete child;
        // Pending events run while g_main still points to the main window.
        ProcessEvents();
        g_main = nullptr;
    }

    QString Write(const QString& name, const PackedDib* image)
    {
        const QString path = m_dir.filePath(name);
        ImageFileInfo info;
        ClearImageFileInfo(info);
        // Saves through the library with a cleared record, so the files made here carry no
        // measurement block. The library reports success as 1.
        EXPECT_EQ(Tessaro_Save(path, image, &info), 1) << name.toStdString();
        return path;
    }
    // A file opened into a new window through the view's own open road.
    CScopeView* Open(const QString& name, int width = 16, int height = 12, const WindowOffers& offers = {})
    {
        const QString path = Write(name, Picture(width, height).get());
        auto* frame = new CImageFrame(m_main.settings, offers);
        m_main.Add(frame);
        // A failed load gives null, which is why the callers assert the result before using it.
        return frame->View()->Loader().LoadFile(path) ? frame->View() : nullptr;
    }
    CScopeView* OpenUntitled(DibHandle image, bool captured = false)
    {
        // The empty name is what makes the window untitled: it has no path until a Save As gives
        // it one.
        return AddImageWindow(std::move(image), QString(), nullptr, captured, 0);
    }
    QMdiSubWindow* SubWindowOf(const CScopeView* view) const
    {
        // The MDI area wraps the frame in a subwindow, and closing has to go through that wrapper.
        for (QMdiSubWindow* sub : m_main.area->subWindowList())
            if (sub->widget() == view->Frame())
                return sub;
        return nullptr;
    }
    static QString Caption(const CScopeView* view) { return view->Frame()->windowTitle(); }

    TestMainWindow m_main;
    QTemporaryDir m_dir;
    MessageBoxRecorder m_boxes;
};

// --- SaveImageFile -------------------------------------------------------------

TEST_F(SaveImageTest, ABlockIsStoredWhereTheFormatCarriesItAndAWarningOffersTheWayBack)
{
    const DibHandle image = Picture(20, 10);
    // A block with calibration 3.5 and two objects.
    const QByteArray block = MsmBlock(3.5, 2);

    // TIFF carries the block: both bits, and the block comes back byte for byte.
    {
        BlockRecord record(block);
        QString path = m_dir.filePath("with.tif");
        EXPECT_EQ(SaveImageFile(SaveTypes{}, path, image.get(), &record.info, false, true, false, false), 3);
        EXPECT_EQ(EmbeddedBlock(path), block);
    }

    // BMP cannot: the warning's three answers, and no message box for any.
    struct Row { int answer; int result; bool written; };
    // The result reads as bits: 2 for the image written, 1 for its block stored too, 4 for going
    // back to choose another name and 8 for cancelled. A plain 0 is a failed write. The answer
    // Continue therefore gives 2, where the TIFF above gave 3.
    for (const Row r : {Row{CSftDlg::kContinue, 2, true}, Row{CSftDlg::kReselect, 4, false},
                        Row{CSftDlg::kCancel, 8, false}}) {
        BlockRecord record(block);
        // The answer is part of the file name, so a file written for one answer cannot satisfy the
        // check for another.
        QString path = m_dir.filePath(QStringLiteral("plain%1.bmp").arg(r.answer));
        bool warned = false;
        WhenModal<CSftDlg>([&](CSftDlg* dialog) {
            warned = true;
            dialog->done(r.answer);
        });
        EXPECT_EQ(SaveImageFile(SaveTypes{}, path, image.get(), &record.info, false, true, false, false), r.result) << r.answer;
        // Without this check, a save that skipped the question could pass the row for Continue.
        EXPECT_TRUE(warned);
        EXPECT_EQ(QFileInfo::exists(path), r.written) << r.answer;
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());

    // Without the reminder the image is written at once, without its block.
    AppProfile().WriteInt("Settings", "RemindSaveNotSft", 0);
    BlockRecord record(block);
    QString path = m_dir.filePath("quiet.bmp");
    // The same result as after Continue: the image bit without the block bit.
    EXPECT_EQ(SaveImageFile(SaveTypes{}, path, image.get(), &record.info, false, true, false, false), 2);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SaveImageTest, AFailedWriteNamesThePathOrSaysItShortlyWithTheLibrarysReason)
{
    const QString folder = m_dir.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const ReadOnlyFolder locked(folder);
    // Permission bits do not bind every user, root for example. The failure cannot be provoked
    // then, so the test is skipped and does not fail.
    if (!locked.Holds())
        GTEST_SKIP() << "the folder stays writable";
    const DibHandle image = Picture(8, 8);
    // The last argument selects the wording: the short text when set, otherwise the one with the
    // path put in for %s.
    for (const bool quiet : {false, true}) {
        m_boxes.Clear();
        ImageFileInfo info;
        ClearImageFileInfo(info);
        QString path = folder + "/x.png";
        EXPECT_EQ(SaveImageFile(SaveTypes{}, path, image.get(), &info, false, true, false, quiet), 0);
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        const MessageBoxRequest& box = m_boxes.Boxes().front();
        const QString head = quiet ? Text(u"ids_savefilefail3") : Text(u"ids_savefilefail2").replace("%s", path);
        EXPECT_TRUE(box.text.startsWith(head + "\r\n")) << box.text.toStdString();
        // Skips the two characters of the line break and asks for some reason after it. The
        // wording is the library's, so it is not compared.
        EXPECT_FALSE(box.text.mid(head.size() + 2).isEmpty());
        // The type also holds the button bits, so the icon is masked out first.
        EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONEXCLAMATION);
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

TEST_F(SaveImageTest, AWriteCutShortByAFileSizeLimitLeavesTheOldFileAndTheFlags)
{
    // 600 x 400 pixels of 3 bytes make about 720,000 bytes, far above the limit of 4096 set below.
    CScopeView* view = Open("limited.bmp", 600, 400);
    ASSERT_TRUE(view);
    const QByteArray before = FileBytes(view->Document()->Path());
    view->Document()->NotifyPixelsChanged();
    // Taken after the change, so that the child can tell whether the failed save touched the
    // modified state.
    const std::uint32_t flags = view->Flags();

    // The child saves under a limit far below the image's size; the parent looks at
    // what it left.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of this signal ends the process. With it ignored, the write past the
        // limit fails with an error that the save code can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit are both lowered, which an ordinary process cannot undo. That is why
        // this happens in a child, where the rest of the test run is not affected.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool saved = view->Commands().Save().Save();
        // _exit skips destructors and exit handlers, so the child does not delete the temporary
        // folder that the parent still needs. The exit status carries three findings as bits: 1
        // for saved, 2 for unchanged flags, 4 for exactly one message.
        _exit((saved ? 1 : 0) | (view->Flags() == flags ? 2 : 0) | (m_boxes.Boxes().size() == 1 ? 4 : 0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Fails if the child was ended by a signal, in which case there is no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2 | 4); // failed, flags kept, one message
    EXPECT_EQ(FileBytes(view->Document()->Path()), before);
    const QStringList left = QDir(m_dir.path()).entryList(QDir::Files);
    // No partial or temporary file stays behind next to the old one.
    EXPECT_EQ(left, QStringList{"limited.bmp"});
}

// Which names go to the FITS writer in each edition: ProgramSaveTest.
TEST_F(SaveImageTest, AFitsFileTheWriterCannotWriteFailsWithTheMessage)
{
    const DibHandle image = Picture(8, 8);
    ImageFileInfo info;
    ClearImageFileInfo(info);
    // The folder does not exist, so the file cannot be created.
    QString path = m_dir.filePath("missing folder/none.fits");
    EXPECT_EQ(SaveImageFile(SaveTypes{}, path, image.get(), &info, false, true, false, true), 0);
    // Compared in full: here the short text comes alone, without a reason line as in the test of
    // the locked folder.
    EXPECT_EQ(m_boxes.Texts(), QStringList{Text(u"ids_savefilefail3")});
}

TEST_F(SaveImageTest, BlocksOfSavesHoldTheCalibrationOnlyWhenThereIsOne)
{
    EXPECT_EQ(BuildLayerBlob(0.0).data, nullptr);
    // DBL_EPSILON itself still counts as no calibration, so rounding noise around zero does not
    // produce a block.
    EXPECT_EQ(BuildLayerBlob(DBL_EPSILON).size, 0u);
    const HeapBlock blob = BuildLayerBlob(4.25);
    ASSERT_TRUE(blob.data);
    // A calibration without layers takes just the header.
    EXPECT_EQ(blob.size, kMsmHeaderSize);
    LayerSet read;
    // Read back through the parser, so writer and reader are checked against each other.
    EXPECT_TRUE(LayerSetParseMsm(&read, blob.data, blob.size));
    EXPECT_EQ(read.resolution, 4.25);
    EXPECT_EQ(LayerSetLayerCount(&read), 0u);
    // The caller owns the block's memory and releases it with free.
    std::free(blob.data);

    // A capture gets the layers only while captures keep their measurements.
    LayerSet set;
    // The set has a calibration but no layers, which is enough for a block to be attached.
    LayerSetSetResolution(&set, 2.0);
    for (const int keep : {1, 0}) {
        AppProfile().WriteInt("Settings", "CaptureWithMeasurement", keep);
        ImageFileInfo info;
        ClearImageFileInfo(info);
        AttachCaptureMeasurementBlock(info, set, true);
        // Setting 1 attaches a block; setting 0 leaves the record as cleared, with size 0.
        EXPECT_EQ(info.ExtraSize != 0, keep == 1);
        info.FreeExtra();
    }
}

// The library's save and the metadata switches: ProgramSaveTest.

TEST_F(SaveImageTest, TheWaitCursorIsForImagesAboveFiveMegapixels)
{
    // The limit is 5 x 1024 x 1024 = 5,242,880 pixels. 2592 x 2048 is 5,308,416 and lies above it;
    // 2560 x 2048 is exactly the limit and shows no wait cursor.
    EXPECT_TRUE(SaveShowsWaitCursor(2592, 2048));
    EXPECT_FALSE(SaveShowsWaitCursor(2560, 2048));
}

TEST_F(SaveImageTest, PaletteImagesGetTheirColourCountBeforeSaving)
{
    for (const int bits : {1, 4, 8}) {
        DibHandle image(DibCreate(8, 8, bits));
        // In a DIB header 0 means the full palette for the bit depth. The call replaces it with
        // the explicit number: 2, 16 or 256.
        image->biClrUsed = 0;
        FillPaletteColourCount(image.get());
        EXPECT_EQ(image->biClrUsed, 1u << bits);
    }
}

// --- Save and Save As ----------------------------------------------------------

TEST_F(SaveImageTest, SaveOfABlockTooLargeForJpegBecomesSaveAsWithAnExtensionThatCarriesIt)
{
    CScopeView* view = Open("big.jpg");
    ASSERT_TRUE(view);
    const QByteArray block = MsmBlock(1.0, 500);
    // The length field of a JPEG segment has 16 bits and counts itself, so one segment holds at
    // most 65,533 bytes. The block must exceed that for the test to mean anything.
    ASSERT_GT(block.size(), 70000);
    ASSERT_TRUE(LayerSetParseMsm(&view->Document()->Layers(), block.constData(), std::size_t(block.size())));
    // The remembered extension is proposed if its format can carry the block, as png can. With
    // none remembered, or with jpg, which fails here for its size, the proposal is tif.
    for (const auto& [remembered, proposed] : {std::pair{"", "big.tif"}, std::pair{"png", "big.png"},
                                               std::pair{"jpg", "big.tif"}}) {
        AppProfile().WriteString("titleext", "save", remembered);
        QString shown;
        WhenModal<CSaveDlg>([&](CSaveDlg* dialog) {
            shown = dialog->NameBox()->text();
            // Rejecting keeps the window on big.jpg, so the next round starts from the same state.
            dialog->reject();
        });
        // A cancelled Save As makes the whole Save return false.
        EXPECT_FALSE(view->Commands().Save().Save());
        EXPECT_EQ(shown, proposed) << remembered;
    }
}

// Saving only changed measurements into a JPEG keeps its picture byte for byte.
TEST_F(SaveImageTest, SaveOfChangedMeasurementsIntoAJpegKeepsItsImageBytes)
{
    CScopeView* view = Open("kept.jpg", 64, 48);
    ASSERT_TRUE(view);
    const QString path = view->Document()->Path();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();
    // Decoded before the first save, as the reference for the pixel comparison. No record is
    // needed, hence the null.
    DibHandle before(Tessaro_Open(path, nullptr));
    ASSERT_TRUE(before);

    // Twice: a first block goes in, a second one replaces it.
    for (const int objects : {1, 3}) {
        const QByteArray block = MsmBlock(2.5, objects);
        ASSERT_TRUE(LayerSetParseMsm(&view->Document()->Layers(), block.constData(), std::size_t(block.size())));
        // The layers are flagged and the image is not. That is the case in which the compressed
        // picture can stay as it is; a changed image would have to be encoded again.
        view->Document()->SetLayersModifiedFlag(true);
        EXPECT_TRUE(view->Commands().Save().Save());
        EXPECT_FALSE(view->Flags() & CScopeView::FlagLayersModified);
        // The stored block must be the new one. In the second round this shows that the first was
        // replaced, not kept beside it.
        EXPECT_EQ(EmbeddedBlock(path), block) << objects;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        file.close();
        // Without its measurement segment the file is the original, byte for byte.
        EXPECT_EQ(ReplaceJpegMeasurementSegment(saved, QByteArray()).value_or(QByteArray()), original) << objects;
        DibHandle after(Tessaro_Open(path, nullptr));
        ASSERT_TRUE(after);
        // Checked first, because the memcmp below reads this many bytes from both images.
        ASSERT_EQ(DibComputeSize(after.get()), DibComputeSize(before.get()));
        EXPECT_EQ(0, std::memcmp(before.get(), after.get(), DibComputeSize(before.get()))) << "the same pixels";
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(SaveImageTest, SaveAsWritesACopyForAFileAndGivesAnUntitledImageItsName)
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
    // The window stays with its original file: for an image that has a file, Save As only writes a
    // copy.
    EXPECT_EQ(owned->Document()->Path(), m_dir.filePath("owned.png"));
    EXPECT_EQ(Caption(owned), "owned.png");

    CScopeView* untitled = OpenUntitled(Picture(10, 10));
    ASSERT_TRUE(untitled);
    // Without layers, this calibration alone must cause a block to be written.
    untitled->SetCalibration(2.5);
    const QString named = m_dir.filePath("named.tif");
    WhenModal<CSaveDlg>([&](CSaveDlg* dialog) {
        dialog->NameBox()->setText(named);
        dialog->accept();
    });
    EXPECT_TRUE(untitled->Commands().Save().SaveAs());
    // An untitled image has no file of its own, so here the new path becomes the document's.
    EXPECT_EQ(untitled->Document()->Path(), named);
    EXPECT_EQ(Caption(untitled), "named.tif");
    // Both go on the recent-file list: ProgramSaveTest.

    // Only a calibration: a calibration-only block, which gives it back on opening.
    const QByteArray block = EmbeddedBlock(named);
    // Exactly the header, which means no layers were stored.
    ASSERT_EQ(block.size(), int(kMsmHeaderSize));
    auto* reopened = new CImageFrame(m_main.settings);
    m_main.Add(reopened);
    // Loaded into a fresh window, so the calibration checked next can have come only from the
    // file.
    ASSERT_TRUE(reopened->View()->Loader().LoadFile(named));
    EXPECT_EQ(reopened->View()->Document()->Resolution(), 2.5);
}

TEST_F(SaveImageTest, TheTitleShowsAStarUntilBothImageAndLayersAreSaved)
{
    CScopeView* view = Open("title.tif");
    ASSERT_TRUE(view);
    EXPECT_EQ(Caption(view), "title.tif");
    // Sets the modified state, and the caption follows at once without a repaint or a save.
    view->Document()->NotifyPixelsChanged();
    EXPECT_EQ(Caption(view), "title.tif*");
    EXPECT_TRUE(view->Commands().Save().Save());
    EXPECT_EQ(Caption(view), "title.tif");

    // A layer change; the TIFF stores the layers too.
    const QByteArray block = MsmBlock(1.5, 1);
    LayerSetParseMsm(&view->Document()->Layers(), block.constData(), std::size_t(block.size()));
    view->Document()->SetLayersModifiedFlag(true);
    EXPECT_EQ(Caption(view), "title.tif*");
    EXPECT_TRUE(view->Commands().Save().Save());
    EXPECT_EQ(Caption(view), "title.tif");
    // The caption alone would not prove that the layers were stored, so the file's block is
    // compared as well.
    EXPECT_EQ(EmbeddedBlock(view->Document()->Path()), block);

    // A BMP stores only the image: the star stays for the layers.
    AppProfile().WriteInt("Settings", "RemindSaveNotSft", 0);
    CScopeView* bmp = Open("title.bmp");
    ASSERT_TRUE(bmp);
    AppProfile().WriteString("titleext", "save", "bmp");
    const QByteArray layers = MsmBlock(2.0, 1);
    LayerSetParseMsm(&bmp->Document()->Layers(), layers.constData(), std::size_t(layers.size()));
    // Both flags are set, so the save below can clear one and leave the other.
    bmp->Document()->NotifyPixelsChanged();
    bmp->Document()->SetLayersModifiedFlag(true);
    // Save of a block the BMP cannot carry turns into Save As; the same name is kept.
    WhenModal<CSaveDlg>([&](CSaveDlg* dialog) {
        dialog->NameBox()->setText(m_dir.filePath("title.bmp"));
        dialog->accept();
    });
    // Save reports success although the layers were left out: the image was written, and the
    // reminder that would have asked is off.
    EXPECT_TRUE(bmp->Commands().Save().Save());
    EXPECT_FALSE(bmp->Flags() & CScopeView::FlagImageModified);
    // The image flag is cleared but the layers flag is not, and either of them is enough for the
    // star.
    EXPECT_EQ(Caption(bmp), "title.bmp*");
}

TEST_F(SaveImageTest, ACameraRawRecordIsNeverWrittenBack)
{
    CScopeView* view = OpenUntitled(Picture(8, 8));
    ASSERT_TRUE(view);
    // As a decoded camera raw file leaves the record.
    const_cast<ImageFileInfo&>(view->Document()->FileInfo()).format = TESSARO_FMT_CAMERA_RAW;
    // The window has no path, yet Save neither fails nor opens a dialog: the record's format stops
    // it before a name is needed.
    EXPECT_TRUE(view->Commands().Save().Save());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// --- Quick Save ----------------------------------------------------------------

// Quick saves into the profile's folder under automatic names: ProgramSaveTest.

TEST_F(SaveImageTest, QuickSaveIsPossibleByKindFormatAndEdition)
{
    CScopeView* clean = Open("clean.png");
    ASSERT_TRUE(clean);
    // An unchanged file has nothing to save, so the quick save is not offered.
    EXPECT_FALSE(clean->Commands().Save().CanQuickSave());
    clean->Document()->NotifyPixelsChanged();
    EXPECT_TRUE(clean->Commands().Save().CanQuickSave());
    // The astronomy edition has no measurements to save.
    CScopeView* telescope = Open("telescope.png", 16, 12, TelescopeWindowOffers());
    ASSERT_TRUE(telescope);
    telescope->Document()->NotifyPixelsChanged();
    EXPECT_TRUE(telescope->Commands().Save().CanQuickSave());
    // Leaves the layers as the sole change. With these window offers that does not count.
    telescope->Document()->SetImageModifiedFlag(false);
    telescope->Document()->SetLayersModifiedFlag(true);
    EXPECT_FALSE(telescope->Commands().Save().CanQuickSave());
    CScopeView* untitled = OpenUntitled(Picture(4, 4));
    untitled->Document()->SetImageModifiedFlag(false);
    EXPECT_FALSE(untitled->Commands().Save().CanQuickSave());
    // The same flags as on the telescope window, but with ordinary offers, where a change of the
    // layers is enough.
    untitled->Document()->SetLayersModifiedFlag(true);
    EXPECT_TRUE(untitled->Commands().Save().CanQuickSave());
}

// --- Closing and the batch save --------------------------------------------------

TEST_F(SaveImageTest, ClosingAModifiedWindowAsksAsTheFlagsSayAndFollowsTheAnswer)
{
    struct Row { bool image; bool layers; const char16_t* question; };
    // The flags choose the question: image, layers or both. The rows set them directly, so no real
    // change to pixels or layers is needed.
    for (const Row r : {Row{true, false, u"ids_saveimage"}, Row{false, true, u"ids_savelayer"},
                        Row{true, true, u"ids_saveboth"}}) {
        // A new window for each row, as the answer No at the end closes it.
        CScopeView* view = OpenUntitled(Picture(6, 6));
        ASSERT_TRUE(view);
        view->Document()->SetImageModifiedFlag(r.image);
        view->Document()->SetLayersModifiedFlag(r.layers);
        m_boxes.Clear();
        m_boxes.SetAnswer(IDCANCEL);
        // QPointer turns null when the subwindow is destroyed. A plain pointer could not show
        // whether the window is still there.
        QPointer<QMdiSubWindow> sub = SubWindowOf(view);
        sub->close();
        ProcessEvents();
        EXPECT_EQ(m_boxes.Texts(), QStringList{Text(r.question)});
        // Cancel leaves the window open with its flags unchanged, so the second close asks again
        // and can be answered with No.
        EXPECT_TRUE(sub);
        m_boxes.SetAnswer(IDNO);
        // The window's destruction may wait for the event loop, so events are processed before the
        // pointer is checked.
        sub->close();
        ProcessEvents();
        EXPECT_FALSE(sub);
    }

    // Yes saves in place, then closes.
    CScopeView* view = Open("close.png");
    ASSERT_TRUE(view);
    view->Document()->NotifyPixelsChanged();
    m_boxes.SetAnswer(IDYES);
    QPointer<QMdiSubWindow> sub = SubWindowOf(view);
    const QByteArray before = FileBytes(view->Document()->Path());
    // Overwrites the first 4 pixels (12 bytes) of row 0, so that the saved file must differ from
    // the old one. The modified flag was set above; writing to the pixels directly does not set
    // it.
    std::memset(DibRow(view->Document()->Image(), 0), 0xFF, 12);
    sub->close();
    ProcessEvents();
    EXPECT_FALSE(sub);
    EXPECT_NE(FileBytes(m_dir.filePath("close.png")), before);

    // Answers of the close-all prompt: No to All closes without asking.
    CScopeView* other = OpenUntitled(Picture(6, 6));
    ASSERT_TRUE(other);
    m_boxes.Clear();
    other->Commands().Save().SetGroupAnswer(save_prompt::NoToAll);
    // True means that closing may go on. The group answer stands in for the question, so no box
    // appears.
    EXPECT_TRUE(other->Commands().Save().PromptSaveChanges());
    EXPECT_TRUE(m_boxes.Boxes().empty());
    // The group answer stays set until it is changed, so it is taken back here.
    other->Commands().Save().SetGroupAnswer(save_prompt::None);
}

TEST_F(SaveImageTest, TheBatchSaveMovesABlockToAFormatThatCarriesItAndAsksBeforeReplacing)
{
    CScopeView* view = Open("batch.bmp");
    ASSERT_TRUE(view);
    // The calibration alone makes a block, which a BMP cannot carry. That forces the move to
    // batch.tif.
    LayerSetSetResolution(&view->Document()->Layers(), 3.0);
    view->Document()->NotifyPixelsChanged();
    const QString moved = m_dir.filePath("batch.tif");
    // A file already stands at the new name, so the save has to ask before replacing it.
    Write("batch.tif", Picture(2, 2).get());

    m_boxes.SetAnswer(IDNO);
    // The save gets no target name and starts from the document's own path. Declined is an outcome
    // of its own, apart from Failed, because the user chose it.
    EXPECT_EQ(DocumentSaver(view->Document()).SaveTo(QString(), nullptr), DocumentSaver::Outcome::Declined);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Texts().front(), Text(u"ids_savedlgreplace").replace("%s", moved));
    // The small file written above has no block, so an empty result shows that it was not
    // replaced.
    EXPECT_EQ(EmbeddedBlock(moved), QByteArray());

    m_boxes.SetAnswer(IDYES);
    EXPECT_EQ(DocumentSaver(view->Document()).SaveTo(QString(), nullptr), DocumentSaver::Outcome::Saved);
    EXPECT_EQ(EmbeddedBlock(moved).size(), int(kMsmHeaderSize));
    // The flag is cleared although the image went to batch.tif and not to the file it came from.
    EXPECT_FALSE(view->Flags() & CScopeView::FlagImageModified);
}

TEST_F(SaveImageTest, TheBatchAndByteSavesSayWhyNothingWasStored)
{
    // A document without an image. Both kinds of save must report this as an outcome of its own
    // and write nothing.
    const std::shared_ptr<ImageDocument> empty = ImageDocument::Create(true);
    DbImage record;
    EXPECT_EQ(DocumentSaver(empty).SaveTo(m_dir.filePath("empty.bmp"), nullptr), DocumentSaver::Outcome::NoImage);
    EXPECT_EQ(DocumentSaver(empty).SaveToBytes(record), DocumentSaver::Outcome::NoImage);
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("empty.bmp")));

    // A folder that is not there: the save road refuses, and the document stays
    // unsaved under its own name.
    CScopeView* view = Open("kept.bmp");
    ASSERT_TRUE(view);
    view->Document()->NotifyPixelsChanged();
    const QString nowhere = m_dir.filePath("missing/kept.bmp");
    // The folder is missing, so the write fails. The checks below make sure the new path is not
    // taken over before the file exists.
    EXPECT_EQ(DocumentSaver(view->Document()).SaveTo(nowhere, nullptr), DocumentSaver::Outcome::Failed);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    EXPECT_TRUE(view->Document()->IsImageModified());
    EXPECT_EQ(view->Document()->Path(), m_dir.filePath("kept.bmp"));

    // The failed save left the document usable, and saving to memory needs no path.
    EXPECT_EQ(DocumentSaver(view->Document()).SaveToBytes(record), DocumentSaver::Outcome::Saved);
    EXPECT_GT(record.size, 0u);
    record.FreeStrings();
}

// --- Rendering -----------------------------------------------------------------

class RecordingMarks : public IManualCountDialog
{
public:
    std::vector<ManualCountMarkType>& MarkTypes() override { return m_types; }
    int CurrentType() const override { return -1; }
    bool IsDeleteMode() const override { return false; }
    void MarksChanged() override {}
    void Close() override {}
    void DrawMarks(QPainter&, int, int, int weight, int scalePercent) override
    {
        // Draws nothing and keeps the values of the last call, which the export test reads
        // afterwards.
        lastWeight = weight;
        lastScale = scalePercent;
    }
    // Starts at -1, which no expected weight or scale equals, so a missing call would show.
    int lastWeight = -1;
    int lastScale = -1;

private:
    std::vector<ManualCountMarkType> m_types;
};

TEST_F(SaveImageTest, ExportsRenderThroughTwentyFourBitsAtTheSourcesSize)
{
    DibHandle deep(DibCreate(30, 20, 48));
    // The two resolutions differ, so a swap of the axes would show up as well as a loss.
    deep->biXPelsPerMeter = 3780;
    deep->biYPelsPerMeter = 2000;
    // Rendering works without a view's overlays: the first argument is null, and the 48-bit source
    // comes out with 24 bits.
    DibHandle rendered(RenderImageWithOverlays(nullptr, deep.get(), ExportOptions{16, 1}));
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->biBitCount, 24);
    EXPECT_EQ(rendered->biWidth, 30);
    EXPECT_EQ(rendered->biHeight, 20);
    EXPECT_EQ(rendered->biXPelsPerMeter, 3780);
    EXPECT_EQ(rendered->biYPelsPerMeter, 2000);
    EXPECT_EQ(rendered->biClrUsed, 0u);
    EXPECT_EQ(rendered->biCompression, 0u);
    EXPECT_EQ(DibColorTableSize(rendered.get()), 0u);

    // The pixels of a 24-bit image come through unchanged.
    const DibHandle picture = Picture(9, 7);
    DibHandle same(RenderImageWithOverlays(nullptr, picture.get(), ExportOptions{16, 1}));
    ASSERT_TRUE(same);
    // 27 bytes are 9 pixels of 3 bytes. The rows are padded to 28, and the padding byte is left
    // out of the comparison.
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(std::memcmp(DibRow(same.get(), y), DibRow(picture.get(), y), 27), 0) << y;
}

TEST_F(SaveImageTest, TheManualCountExportScalesItsLabelsWithTheImageHeight)
{
    // A height of 2048 gives a base scale of 200 percent, which the expected values below build
    // on.
    CScopeView* view = OpenUntitled(Picture(16, 2048));
    ASSERT_TRUE(view);
    RecordingMarks marks;
    // The view now points at a local object. It must be reset before the test returns, since the
    // view lives until TearDown.
    view->Dialogs().manualCount = &marks;
    struct Row { int zoom; int weight; int scale; int usedWeight; };
    // The zoom is held between 25 and 400 and applied to the base 200: 100 gives 200, 500 becomes
    // 400 and gives 800, 10 becomes 25 and gives 50. The weight is held between 0 and 2, so 7 is
    // used as 2 and -1 as 0.
    for (const Row r : {Row{100, 1, 200, 1}, Row{500, 7, 800, 2}, Row{10, -1, 50, 0}}) {
        AppProfile().WriteInt("ManualCountExport", "zoom", r.zoom);
        AppProfile().WriteInt("ManualCountExport", "weight", r.weight);
        // Starts as true, so the check below proves that the export itself cleared it.
        bool captured = true;
        ImageMetadata metadata;
        ClearImageMetadata(metadata);
        WhenModal<CManualCountExportDlg>([](CManualCountExportDlg* dialog) { dialog->accept(); });
        DibHandle result(view->Commands().Save().ExportManualCount(&captured, &metadata));
        ASSERT_TRUE(result);
        EXPECT_EQ(marks.lastScale, r.scale) << r.zoom;
        EXPECT_EQ(marks.lastWeight, r.usedWeight) << r.weight;
        EXPECT_FALSE(captured);
    }
    view->Dialogs().manualCount = nullptr;
}

TEST_F(SaveImageTest, ExportOptionsClampTheStoredValuesAndSizeWithTheImage)
{
    const struct
    {
        int height;
        int storedZoom;
        int storedWeight;
        int base;
        int zoom;
        int weight;
        int size;
    } cases[] = {
        {1024, 10, 5, 16, 25, 2, 4},   {1024, 1000, -1, 16, 400, 0, 64}, {2048, 50, 1, 32, 50, 1, 16},
        {100, 400, 0, 1, 400, 0, 4},   {100, 100, 1, 1, 100, 1, 1},
    };
    // The bases match the height divided by 64 and rounded down: 1024 gives 16, 2048 gives 32 and
    // 100 gives 1. The font size is base times zoom over 100, with the zoom clamped first: a
    // stored 10 becomes 25, and 16 x 25 / 100 = 4.
    for (const auto& c : cases) {
        AppProfile().WriteInt("ExportOptions", "fontzoom", c.storedZoom);
        AppProfile().WriteInt("ExportOptions", "fontweight", c.storedWeight);
        // The dialog reads the stored values when it is constructed, so the profile has to be
        // written before.
        CExportOptionsDlg dialog(c.height);
        EXPECT_EQ(dialog.Base(), c.base) << c.height;
        EXPECT_EQ(dialog.Zoom(), c.zoom) << c.storedZoom;
        EXPECT_EQ(dialog.FontWeight(), c.weight) << c.storedWeight;
        EXPECT_EQ(dialog.FontHeight(), c.size) << c.height << " " << c.storedZoom;
    }
    const ManualCountExportValues start = ManualCountExportStart(2048);
    // For the manual count the base is a percentage, not a font height, so the same image height
    // gives 200 and not 32.
    EXPECT_EQ(start.base, 200);
}

TEST_F(SaveImageTest, ExportOptionsDefaultsThenCancelWriteNothingAndOkWritesZoomAndWeight)
{
    AppProfile().WriteInt("ExportOptions", "fontzoom", 250);
    AppProfile().WriteInt("ExportOptions", "fontweight", 2);
    // Height 2048 gives the base 32; zoom 250 and weight 2 come from the profile.
    CExportOptionsDlg dialog(2048);
    WhenModal<CExportOptionsDlg>([](CExportOptionsDlg* shown) {
        EXPECT_EQ(shown->Slider()->minimum(), 25);
        EXPECT_EQ(shown->Slider()->maximum(), 400);
        EXPECT_EQ(shown->Slider()->tickInterval(), 25);
        EXPECT_EQ(shown->Slider()->value(), 250);
        EXPECT_EQ(shown->Item<QLabel>(CExportFontDlgBase::kBaseId)->text(), "32");
        // 32 x 250 / 100 = 80.
        EXPECT_EQ(shown->Item<QLabel>(CExportFontDlgBase::kSizeId)->text(), "80");
        EXPECT_EQ(shown->WeightList()->count(), 3);
        EXPECT_EQ(shown->WeightList()->itemText(2), Text(u"ids_fontweightheavy"));
        EXPECT_EQ(shown->windowTitle(), "Export Options");
        // Defaults resets the controls to zoom 100 and weight 1, so the size is the base 32 again.
        // The profile is not touched, as the values read after the cancel show.
        shown->OnDefaults();
        EXPECT_EQ(shown->Slider()->value(), 100);
        EXPECT_EQ(shown->WeightList()->currentIndex(), 1);
        EXPECT_EQ(shown->Item<QLabel>(CExportFontDlgBase::kSizeId)->text(), "32");
        shown->reject();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(AppProfile().GetInt("ExportOptions", "fontzoom", 0), 250);
    EXPECT_EQ(AppProfile().GetInt("ExportOptions", "fontweight", 0), 2);

    // The same dialog object is shown a second time, now to be accepted.
    WhenModal<CExportOptionsDlg>([](CExportOptionsDlg* shown) {
        shown->Slider()->setValue(50);
        shown->WeightList()->setCurrentIndex(0);
        shown->accept();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // 32 x 50 / 100 = 16.
    EXPECT_EQ(dialog.FontHeight(), 16);
    EXPECT_EQ(AppProfile().GetInt("ExportOptions", "fontzoom", 0), 50);
    // The default here is -1 because 0 is the expected value; with 0 as the default a missing
    // entry would pass.
    EXPECT_EQ(AppProfile().GetInt("ExportOptions", "fontweight", -1), 0);

    // The manual count's dialog shows its size in percent and writes its own section.
    AppProfile().WriteInt("ManualCountExport", "zoom", 100);
    // Base 200 and zoom 150 give 200 x 150 / 100 = 300 percent, shown in the base field. This
    // dialog has no size field.
    CManualCountExportDlg count(200, 150, 1);
    WhenModal<CManualCountExportDlg>([](CManualCountExportDlg* shown) {
        EXPECT_EQ(shown->Item<QLabel>(CExportFontDlgBase::kBaseId)->text(), "300%");
        EXPECT_EQ(shown->GetDlgItem(CExportFontDlgBase::kSizeId), nullptr);
        shown->accept();
    });
    EXPECT_EQ(count.DoModal(), IDOK);
    // The zoom comes from the constructor, not from the 100 in the profile, and OK overwrites that
    // entry.
    EXPECT_EQ(AppProfile().GetInt("ManualCountExport", "zoom", 0), 150);
}

TEST_F(SaveImageTest, ExportOptionsAreAskedOnlyWhileShowDlgIsSetAndTheLayersHoldObjects)
{
    CScopeView* view = OpenUntitled(Picture(16, 16));
    ASSERT_TRUE(view);
    ViewSaveCommands& save = view->Commands().Save();
    const PackedDib* image = view->Document()->Image();
    AppProfile().WriteInt("ExportOptions", "ShowDlg", 1);
    int shown = 0;
    // Shared by the two steps that expect the question. It counts how often the dialog really came
    // up.
    auto cancel = [&](CExportOptionsDlg* dialog) {
        ++shown;
        dialog->reject();
    };
    EXPECT_TRUE(save.AskExportOptions(image)) << "no objects, no question";

    // One rectangle is enough for the question to make sense, as the font options concern what is
    // drawn over the image.
    LayerSetAddLayer(&view->Document()->Layers())->AddShape(new Rect(RectSubKind::Rectangle, {1, 1, 5, 5}));
    WhenModal<CExportOptionsDlg>(cancel);
    // A cancel gives an empty result, which callers must tell apart from options that were chosen.
    EXPECT_FALSE(save.AskExportOptions(image));
    EXPECT_EQ(shown, 1);
    // Neither the renderer nor an export given its options asks.
    EXPECT_TRUE(save.RenderForExport(image, ExportOptions{}));
    const ExportOptions given{12, 0};
    EXPECT_TRUE(save.GetExportImage(nullptr, &given, nullptr, nullptr));
    // The count has not moved. No WhenModal is waiting at this point either, so a dialog opened by
    // mistake would block the test.
    EXPECT_EQ(shown, 1);
    // Without options the export command asks, and a cancel exports nothing.
    WhenModal<CExportOptionsDlg>(cancel);
    EXPECT_FALSE(save.GetExportImage(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(shown, 2);

    AppProfile().WriteInt("ExportOptions", "ShowDlg", 0);
    // With ShowDlg off, options come back without a question although the layers hold an object.
    const std::optional<ExportOptions> silent = save.AskExportOptions(image);
    EXPECT_TRUE(silent);
    EXPECT_EQ(shown, 2);
    // SetUp does not reset this entry, so it is put back here for the tests that follow.
    AppProfile().WriteInt("ExportOptions", "ShowDlg", 1);
}

// Merge to Image's new window: ProgramSaveTest.

} // namespace

// Opening files and images into windows, in the real main window of a CScopeApp:
// paths, the open dialog, drops, pastes, downloads and the program's own file.

#include "core/BrandInfo.h"
#include "app/MainFrame.h"
#include "app/OpenFiles.h"
#include "app/RecentFileList.h"
#include "app/RecentFilesMenu.h"
#include "app/ScopeApp.h"
#include "browse/DetachPanes.h"
#include "browse/OpenDlg.h"
#include "imagefiles/fits/FitsWriter.h"
#include "imaging/DibGeometry.h"
#include "imaging/TftBitmap.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/Messages.h"
#include "platform/CommandRouter.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"
#include "platform/SingleInstance.h"
#include "res/CommandIds.h"
#include "tests/support/EventLoop.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/MsmBlocks.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"
#include "ui/DibMimeData.h"
#include "ui/DragSource.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"
#include "update/DlGetProgressDlg.h"
#include "view/ImageFrame.h"
#include "view/ImageResults.h"
#include "view/ScopeFrame.h"
#include "view/ScopeRuler.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/UndoListCtrl.h"
#include "view/ViewDragOut.h"
#include "view/ViewFullScreen.h"
#include "view/ViewSelection.h"
#include "view/ViewUndo.h"
#include "view/UrImplPane.h"
#include "view/ViewEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QProcess>
#include <QItemSelectionModel>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>

#include <cfloat>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// A picture whose pixels tell where they are.
DibHandle Picture(int width, int height)
{
    // The three bytes of a pixel are x * 5, y * 7 and x + y, each cut to eight bits, so the pixel
    // at x = 10, y = 3 holds 50, 21, 13. The first byte of row 0 is therefore 0, and tests mark a
    // changed picture by writing another value there. Products wrap: x = 52 gives 260, stored as
    // 4.
    DibHandle image(DibCreate(width, height, 24));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = DibRow(image.get(), y) + 3 * x;
            p[0] = std::uint8_t(x * 5);
            p[1] = std::uint8_t(y * 7);
            p[2] = std::uint8_t(x + y);
        }
    return image;
}

QString FileName(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole string comes back.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Runs `action` once the next modal window is up, with that window.
void WhenModal(std::function<void(QWidget*)> action)
{
    // A modal dialog runs its own event loop inside the call that opens it, so the test cannot act
    // after that call. The timer has to be armed first; it then fires inside the dialog's loop and
    // looks every 10 ms for a modal window. Whatever the action captures by reference must still
    // be alive when the dialog comes up.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // The timer stops before the action runs, because the action may itself spin an event
            // loop and would then be entered a second time. The timer is deleted later, not here,
            // since this lambda and its captured action belong to the connection of the timer now
            // firing.
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

// (Which files reach the recent-file list is tried on the program, whose start-up
// connects the views to it: RecentFilesTest.)
// The edition E as its start-up assembles it.
template <Edition E>
class OpenImageTestOf : public ProgramTestOf<E>
{
protected:
    void SetUp() override
    {
        // The base brings up the program and may skip the test. A skip inside it returns only from
        // that function, so IsSkipped() has to be asked before the main window is touched.
        ProgramTestOf<E>::SetUp();
        if (this->IsSkipped())
            return;
        Main().resize(1200, 900);
    }

    static CMainFrame& Main() { return Program::MainFrame(); }


    // The record is cleared and names no format, so the ending of `name` is what tells one saved
    // file from another. A failed save is reported but does not stop the test; the path is
    // returned either way.
    QString Write(const QString& name, const PackedDib* image)
    {
        const QString path = m_dir.filePath(name);
        ImageFileInfo info;
        ClearImageFileInfo(info);
        EXPECT_EQ(Tessaro_Save(path, image, &info), 1) << name.toStdString() << ' ' << info.Error().toStdString();
        return path;
    }
    // The file is closed, and its bytes flushed, when the local QFile goes out of scope, so the
    // caller can open the returned path at once.
    QString WriteBytes(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static QList<QMdiSubWindow*> Windows() { return Main().MdiClient()->subWindowList(); }
    // Gives null when no window is active, and also when the active one holds something other than
    // a CScopeFrame. Tests therefore assert the result before they use it.
    static CScopeView* ActiveView()
    {
        QMdiSubWindow* active = Main().MdiClient()->activeSubWindow();
        auto* frame = active ? qobject_cast<CScopeFrame*>(active->widget()) : nullptr;
        return frame ? frame->View() : nullptr;
    }
    // The paths come in the order of the application's view list, which the tests compare with the
    // order of opening. A view that outlived its failed load would show up here as an extra path.
    static QStringList OpenPaths()
    {
        QStringList paths;
        for (const CScopeView* view : Program::App().OpenViewList)
            paths << view->Document()->Path();
        return paths;
    }

    // Both members are built before SetUp() and destroyed after TearDown(), so the files are still
    // on disk and boxes are still recorded while the program is taken down.
    QTemporaryDir m_dir;
    MessageBoxRecorder m_boxes;
};
using OpenImageTest = OpenImageTestOf<Edition::Ordinary>;
using AstronomyOpenImageTest = OpenImageTestOf<Edition::Astronomy>;

TEST_F(OpenImageTest, EveryLibraryFormatOpensIntoItsOwnWindow)
{
    // A colour picture, or, for formats that store only those, a deep picture or a
    // camera's raw frame (one 8-bit grey plane).
    DibHandle image = Picture(64, 48);
    DibHandle deep(DibCreate(64, 48, 48));
    // The block is a 40-byte header with 64 * 48 = 3072 bytes of samples right behind it. A width
    // of 64 is a multiple of four, so the rows need no padding and the header's image size is the
    // plain product.
    DibHandle raw(DibAllocate(40 + 64 * 48));
    *raw = BITMAPINFOHEADER{40, 64, 48, 1, 8, 0x59595959, 64 * 48, 0, 0, 0, 0};
    QStringList paths;
    for (int format = 1; format < TESSARO_FORMAT_COUNT; ++format) {
        const TessaroFmtInfo* info = Tessaro_GetFmtInfo(format);
        // The program's own file takes its own road (below).
        if (!info || !(info->flags & TESSARO_CAN_WRITE) || format == TESSARO_FMT_TFT)
            continue;
        ImageFileInfo record;
        ClearImageFileInfo(record);
        record.format = format;
        const PackedDib* saved = image.get();
        // The choice moves on only while the present one cannot be saved. A format that takes the
        // 24-bit picture keeps it through both passes; one that refuses it gets the 48-bit
        // picture, and the raw frame if it refuses that too. The raw frame is not asked about, so
        // a format that takes none of the three fails in Write().
        for (const PackedDib* candidate : {deep.get(), raw.get()})
            if (!Tessaro_CanSave(&record, saved))
                saved = candidate;
        // The extension table ends at an entry with a null `ext`. The break after the first match
        // gives one file for a format that has several extensions.
        for (const TessaroExtFmt* e = Tessaro_ExtFmt(); e->ext; ++e)
            if (e->format == format) {
                paths << Write(QStringLiteral("picture.") + QLatin1StringView(e->ext), saved);
                break;
            }
    }
    // GIF is read only: an independent tool writes it.
    const QString gif = m_dir.filePath("picture.gif");
    // execute() returns a negative number when the tool cannot be started and the tool's own exit
    // code otherwise, so a machine without it merely leaves GIF out of the list.
    if (QProcess::execute("convert", {Write("source.png", image.get()), gif}) == 0)
        paths << gif;
    // A lower bound keeps the loop below from passing on an empty or badly shortened list, for
    // instance if the library reported no writable formats.
    ASSERT_GE(paths.size(), 9);

    for (const QString& path : paths) {
        // The checks in this loop run before any events are processed, so they show that the
        // image, title, undo entry and active layer set are in place when OpenImageFile() returns.
        CScopeFrame* frame = Program::App().OpenImageFile(path);
        ASSERT_TRUE(frame) << path.toStdString();
        CScopeView* view = frame->View();
        ASSERT_TRUE(view->Document()->Image()) << path.toStdString();
        EXPECT_EQ(view->Document()->Image()->biWidth, 64);
        EXPECT_EQ(view->Document()->Image()->biHeight, 48);
        EXPECT_EQ(ActiveView(), view);
        EXPECT_EQ(frame->windowTitle(), FileName(path));
        EXPECT_TRUE(view->Flags() & CScopeView::FlagLoadedFromFile);
        // The opened state is the first undo entry; it keeps no copy until a change.
        const UndoHistory& history = view->Document()->Undo();
        ASSERT_EQ(history.Entries().size(), 1u);
        EXPECT_EQ(history.Entries()[0].label, parlo_string("ids_open"));
        EXPECT_FALSE(history.Entries()[0].image);
        EXPECT_EQ(ActiveLayerSet(), &view->Document()->Layers());
    }
    // Closing and deleting windows can be left to the event loop. Running it before the count
    // makes a window that goes away late, or a view too many, show up in the two comparisons.
    ProcessEvents();
    EXPECT_EQ(Windows().size(), paths.size());
    EXPECT_EQ(OpenPaths(), paths);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Texts().join('\n').toStdString();
}

TEST_F(OpenImageTest, OpenDialogStartsWithEverySupportedFileAndOpensTheChosenFiles)
{
    DibHandle image = Picture(20, 10);
    const QString first = Write("first.png", image.get());
    const QString second = Write("second.jpg", image.get());
    QStringList filters;
    QString selected;
    // The lambda runs inside OnFileOpen(), while the dialog is up. An ASSERT in it returns from
    // the lambda alone, so the values needed for judging the dialog are carried out by reference
    // and checked after the call.
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(qobject_cast<COpenDlg*>(modal));   // with the preview panel
        filters = dialog->nameFilters();
        selected = dialog->selectedNameFilter();
        dialog->setDirectory(m_dir.path());
        // Two names, each in quotes, stand for a selection of both files. QFileDialog declares
        // accept() protected, so the next line calls it by name through the meta-object system.
        dialog->selectFile(QStringLiteral("\"first.png\" \"second.jpg\""));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    Program::App().OnFileOpen();
    ProcessEvents();
    // At least three filters are required before the index size() - 2 is used below. The entry for
    // all supported files is expected next to last, and it starts with the label that the dialog
    // reports as selected.
    ASSERT_GE(filters.size(), 3);
    EXPECT_EQ(selected, parlo_string("ids_allsupported"));
    EXPECT_TRUE(filters[filters.size() - 2].startsWith(selected));
    EXPECT_TRUE(filters.contains(QStringLiteral("TFT (*.tft) (*.tft)")));
    EXPECT_EQ(OpenPaths(), (QStringList{first, second}));

    // The next open starts in the folder the last files came from.
    QString folder;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_TRUE(dialog);
        folder = dialog->directory().absolutePath();
        QMetaObject::invokeMethod(dialog, "reject");
    });
    // The dialog is rejected this time, so the folder it shows is read without opening anything;
    // the list of open paths at the end is still the two files of the first round.
    Program::App().OnFileOpen();
    EXPECT_EQ(folder, QDir(m_dir.path()).absolutePath());

    // Full screen shows no dialog at all.
    CScopeView* shown = ActiveView();
    ASSERT_TRUE(shown);
    // No WhenModal() is armed for this call. A dialog shown in full screen would wait for an
    // answer that nobody gives, so returning at all is part of the check, together with the
    // unchanged list of paths.
    shown->FullScreen().Toggle();
    ASSERT_TRUE(IsAnyViewFullScreen());
    Program::App().OnFileOpen();
    shown->FullScreen().Toggle();
    EXPECT_FALSE(IsAnyViewFullScreen());
    EXPECT_EQ(OpenPaths(), (QStringList{first, second}));
}

TEST_F(OpenImageTest, DroppedFilesOpenInDropOrder)
{
    DibHandle image = Picture(20, 10);
    const QStringList paths = {Write("c.png", image.get()), Write("a.bmp", image.get()), Write("b.tif", image.get())};
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    // The text file is only named, not created. With three pictures beside it the drag is accepted
    // and the text file is passed over: four URLs go in, three paths come out. On its own, at the
    // end of the test, the same URL is refused.
    urls << QUrl::fromLocalFile(m_dir.filePath("notes.txt"));
    data.setUrls(urls);
    EXPECT_EQ(Main().DropTarget().OnDragOver(&data), DROPEFFECT_MOVE);

    // Through the window's own drop handling; nothing opens inside the drop.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // A widget is given drops only after it has accepted the drag, so the enter event goes first,
    // as it does in a real drag.
    QCoreApplication::sendEvent(&Main(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Main(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "the source keeps its files";
    // The drop handler has to return to the program the files come from, so opening is put off to
    // the event loop. There are no windows straight after the drop, and three once events have
    // run.
    EXPECT_TRUE(Windows().isEmpty());
    ProcessEvents();
    EXPECT_EQ(OpenPaths(), paths);

    QMimeData text;
    text.setUrls({QUrl::fromLocalFile(m_dir.filePath("notes.txt"))});
    EXPECT_EQ(Main().DropTarget().OnDragOver(&text), DROPEFFECT_NONE);
}

TEST_F(OpenImageTest, AnImageDraggedOutOfItsViewOpensAsANewWindowWithTheSamePixels)
{
    Program::App().OpenImageFile(Write("source.png", Picture(30, 20).get()));
    CScopeView* source = ActiveView();
    ASSERT_TRUE(source && source->Document()->Image());
    // Ctrl on the image starts a drag out of the view; its data are what a drop
    // receives.
    const QPoint onImage = source->GetImageDisplayRect().center() - source->ScrollPosition();
    source->OnLButtonDown(Qt::ControlModifier, onImage);
    ASSERT_TRUE(source->DragOut().IsPending());
    // The data are built between press and release, while the drag is pending. They live in a
    // unique_ptr and no drag loop runs; the test hands them to the drop target itself.
    std::unique_ptr<QMimeData> data(source->DragOut().BuildData());
    source->HandleLButtonUp(Qt::ControlModifier, true, onImage);
    ASSERT_TRUE(data);
    EXPECT_EQ(Main().DropTarget().OnDragOver(data.get()), DROPEFFECT_COPY);
    EXPECT_TRUE(Main().DropTarget().OnDrop(data.get()));
    ProcessEvents();

    ASSERT_EQ(Windows().size(), 2);
    CScopeView* copy = ActiveView();
    ASSERT_TRUE(copy && copy != source && copy->Document()->Image());
    // The sizes are compared before the bytes, so memcmp stays inside both blocks. The compared
    // range starts at the header, so dimensions and depth must match as well as the pixels.
    const std::size_t size = DibComputeSize(source->Document()->Image());
    ASSERT_EQ(DibComputeSize(copy->Document()->Image()), size);
    EXPECT_EQ(std::memcmp(copy->Document()->Image(), source->Document()->Image(), size), 0);
}

TEST_F(OpenImageTest, SecondInstancesFileOpensHere)
{
    const QString path = Write("forwarded.png", Picture(8, 8).get());
    // The path travels as UTF-16 with a two-byte terminator. A QString counts 16-bit units, so a
    // path of 10 units makes 20 bytes, and 22 with the terminator.
    QByteArray data(reinterpret_cast<const char*>(path.utf16()), path.size() * 2);
    data.append(2, '\0');
    // The answer 1 says the message was taken. The path is checked without processing events
    // first, so the file has to be open by the time SendMessage() returns.
    EXPECT_EQ(SendMessage(&Main(), WM_COPYDATA, 0, 0, MakeBlock(CopyData{COPYDATA_OPEN, data})), 1);
    EXPECT_EQ(OpenPaths(), QStringList{path});
}

// Boxes shown as a user sees them: modal, with their own event loop, answered a
// moment later with their default button. Their texts are kept.
class ModalBoxes
{
public:
    ModalBoxes()
    {
        // The handler captures `this`, so the object must stay where it is until its destructor
        // puts the earlier handler back. Such objects have to be destroyed in the reverse order of
        // their making, or an older handler would be restored too early.
        m_previous = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_texts << request.text;
            QMessageBox box(QMessageBox::Warning, request.caption, request.text, QMessageBox::Ok, request.owner);
            // The box is the context object of the single shot, so the timer cannot call into a
            // box that has already gone. It must be started before exec(), which does not return
            // until the box is answered.
            QTimer::singleShot(50, &box, [&box] { box.accept(); });
            box.exec();
            return IDOK;
        });
    }
    ~ModalBoxes() { SetMessageBoxHandler(m_previous); }
    const QStringList& Texts() const { return m_texts; }

private:
    QStringList m_texts;
    MessageBoxHandler m_previous;
};

// A file handed over by a second start the way the program hands it: through the
// single-instance channel, from another thread standing for the other process,
// which waits for the answer while this one runs its event loop.
LRESULT HandOverFromSecondStart(QWidget* receiver, const QString& path)
{
    // The process id in the key keeps test programs running side by side, and a program the user
    // has open, off this channel.
    const QString key = QStringLiteral("open-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance first(key);
    if (!first.TryBecomeFirst())
        return -1;
    first.SetReceiver(receiver);
    // The flag is atomic because two threads use it while both run. `result` can be a plain
    // variable: it is read only after join(), which makes the other thread's write visible here.
    // It stays -1 if the connection fails.
    std::atomic<bool> done = false;
    LRESULT result = -1;
    // The thread works on `key`, `path`, `result` and `done` by reference. The join before the
    // return is what keeps them alive for it, so no path may leave this function between here and
    // there.
    std::thread second([&] {
        SingleInstance copy(key);
        QByteArray data(reinterpret_cast<const char*>(path.utf16()), path.size() * 2);
        data.append(2, '\0');
        if (copy.ConnectToFirst(5000))
            copy.Send(std::uint32_t(COPYDATA_OPEN), data, &result);
        done = true;
    });
    // The receiver answers on this thread, so the event loop must turn while the sender waits;
    // joining at once would leave both waiting for each other. The loop works in slices of up to
    // 20 ms to notice `done`, and the deadline, stretched by the slow-build factor, ends it if no
    // answer comes.
    QDeadlineTimer deadline(30000 * kSlowBuildFactor);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second.join();
    return result;
}

// A file that cannot be opened, handed over by a second start while another image
// is open: the box is answered, its window goes, and the program and the other
// window live on. One file for each reader of the edition.
struct BadFile
{
    // Names the reader in the failure trace, so that a failed check in the shared loop tells which
    // file it was working on.
    const char* reader;
    QString path;
};

void ExpectRefusedFromSecondStart(const QString& good, const std::vector<BadFile>& files)
{
    CMainFrame& main = Program::MainFrame();
    CScopeFrame* goodFrame = Program::OpenImage(good);
    ASSERT_TRUE(goodFrame);
    // The address of the good image is kept, not its contents. Finding the same address after each
    // bad file shows that the other window's image was neither replaced nor loaded again.
    const PackedDib* goodImage = goodFrame->View()->Document()->Image();
    for (const BadFile& file : files) {
        SCOPED_TRACE(file.reader);
        // One recorder for each file, so exactly one text is expected every time round. While it
        // lives it stands in front of the fixture's recorder, whose list stays out of this.
        ModalBoxes boxes;
        // The answer is 1 even though the file is refused: it tells the second start that the
        // message was taken, not that an image opened.
        EXPECT_EQ(HandOverFromSecondStart(&main, file.path), 1);
        ProcessEvents();
        ASSERT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join('\n').toStdString();
        EXPECT_TRUE(boxes.Texts()[0].endsWith(u'\n' + file.path)) << "the box names the file";
        const QList<QMdiSubWindow*> windows = main.MdiClient()->subWindowList();
        // The count is asserted before front() is used. One window, holding the good frame, means
        // that the window made for the bad file has gone.
        ASSERT_EQ(windows.size(), 1);
        EXPECT_EQ(windows.front()->widget(), goodFrame);
        EXPECT_EQ(goodFrame->View()->Document()->Image(), goodImage);
        QStringList paths;
        for (const CScopeView* view : Program::App().OpenViewList)
            paths << view->Document()->Path();
        EXPECT_EQ(paths, QStringList{good});
    }
}

TEST_F(OpenImageTest, ABadFileFromASecondStartIsReportedAndTheOtherWindowsLive)
{
    DibHandle tftImage = Picture(10, 10);
    const std::vector<std::uint8_t> bitmap = TftBitmapBytes(tftImage.get());
    QByteArray tft(reinterpret_cast<const char*>(bitmap.data()), qsizetype(bitmap.size()));
    // Offset 28 is the bit count: 14 bytes of file header, then 14 bytes into the info header. The
    // value 24 fits in the low byte, so writing that byte alone turns it into 16.
    tft[28] = 16;
    LocalHttpServer server(QByteArray("this is no picture"), false);
    ASSERT_TRUE(server.IsListening());
    // The PNG has a correct 8-byte signature followed by bytes that form no chunk, so it is
    // recognised and fails in decoding. The URL is served successfully but delivers plain text, so
    // there the failure lies in the contents and not in the transfer.
    ExpectRefusedFromSecondStart(
            Write("good.png", Picture(24, 16).get()),
            {{"image library", WriteBytes("bad.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'x'))},
             {"program file", WriteBytes("bad.tft", tft)},
             {"URL", server.Url("bad.png")}});
}

TEST_F(AstronomyOpenImageTest, ABadSerOrFitsFileFromASecondStartIsReportedAndTheOtherWindowsLive)
{
    // A FITS file of 32-bit floats in one plane the reader does not take, an SER
    // header that promises frames the file does not hold.
    QByteArray fits;
    for (const char* card : {"SIMPLE  =                    T", "BITPIX  =                  -32",
                             "NAXIS   =                    3", "NAXIS1  =                    4",
                             "NAXIS2  =                    4", "NAXIS3  =                    7", "END"})
        fits += QByteArray(card).leftJustified(80, ' ');
    // A FITS file is made of 80-byte cards in 2880-byte blocks. The seven cards take 560 bytes and
    // spaces fill the rest of the first block. The samples need 4 * 4 * 7 * 4 = 448 bytes, which
    // the one data block holds, so it is the plane count and not a short file that is refused.
    fits = fits.leftJustified(2880, ' ') + QByteArray(2880, '\0');
    QByteArray ser(178, '\0');
    std::memcpy(ser.data(), "LUCAM-RECORDER", 14);
    // The fields lie at offsets such as 18 and 26, which are not aligned for an int, so they are
    // copied in with memcpy in the machine's own byte order.
    const auto put = [&ser](int offset, int value) { std::memcpy(ser.data() + offset, &value, 4); };
    put(18, 100); // colour: RGB
    put(26, 64);
    put(30, 64);
    put(34, 8);
    // Ten frames are promised, but the file ends with its 178-byte header, so there is not one
    // byte of frame data behind it.
    put(38, 10);
    ExpectRefusedFromSecondStart(Write("good.png", Picture(24, 16).get()),
                                 {{"SER", WriteBytes("rgb.ser", ser)}, {"FITS", WriteBytes("float.fits", fits)}});
}

// The File menu's entry items follow the list each time the menu opens: the
// placeholder stands disabled for an empty list, and items of entries gone are
// taken out again.
TEST(RecentFilesMenu, EntriesFollowTheListWhereTheFirstItemStands)
{
    // This test needs no main window. The first item is the application's shared command action; a
    // QMenu does not own actions added this way, so it outlives the menu and is changed in place
    // by the refresh.
    QMenu menu;
    QAction* first = AppCommands().Action(ID_FILE_MRU_FILE1);
    menu.addAction(first);
    QAction* after = menu.addSeparator();
    CRecentFileListEx list(AppProfile(), "Recent Files Menu Test", "File%d", 8, 30);
    // Separators are shown as "-", so one comparison checks the texts of the entries and also that
    // they stay in front of the separator.
    auto texts = [&] {
        QStringList shown;
        for (QAction* action : menu.actions())
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return shown;
    };

    RefreshRecentFilesMenu(&menu, list, "No Recent Files");
    EXPECT_EQ(texts(), QStringList({"No Recent Files", "-"}));
    EXPECT_FALSE(first->isEnabled());

    // The last path added comes first: a, b, c are shown as c, b, a. Each text begins with its
    // position behind an ampersand, which makes the digit the item's keyboard mnemonic.
    list.Add("/img/a.png");
    list.Add("/img/b.png");
    list.Add("/img/c.png");
    RefreshRecentFilesMenu(&menu, list, "No Recent Files");
    EXPECT_EQ(texts(), QStringList({"&1 /img/c.png", "&2 /img/b.png", "&3 /img/a.png", "-"}));
    EXPECT_TRUE(menu.actions().at(2)->isEnabled());
    // With three entries the separator is at index 3 and is still the same object, so the
    // additional items were put in between and the menu was not rebuilt.
    EXPECT_EQ(menu.actions().at(3), after);

    // The list still holds three paths, but one may show. The two extra items must leave the menu,
    // while the first item stays, since it is the fixed place where the entries start.
    list.SetVisibleCount(1);
    RefreshRecentFilesMenu(&menu, list, "No Recent Files");
    EXPECT_EQ(texts(), QStringList({"&1 /img/c.png", "-"}));
}

TEST_F(OpenImageTest, TheSameFileAgainActivatesItsWindow)
{
    DibHandle image = Picture(20, 10);
    const QString first = Write("first.png", image.get());
    const QString other = Write("other.png", image.get());
    CScopeFrame* frame = Program::App().OpenImageFile(first);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(Program::App().OpenImageFile(other));
    // The second file has to be the active one before the first is asked for again; otherwise the
    // later checks could not tell an activation from nothing happening.
    EXPECT_NE(ActiveView(), frame->View());

    const QString link = m_dir.filePath("link.png");
    // The link has a different path but leads to the same file. Comparing path texts would open a
    // second window, so this holds the lookup to the file behind the name.
    ASSERT_TRUE(QFile::link(first, link));
    EXPECT_EQ(Program::App().OpenImageFile(link), frame);
    EXPECT_EQ(ActiveView(), frame->View());
    EXPECT_EQ(Program::App().OpenImageFile(first), frame);

    // Another letter case names the same file only where the file system ignores case.
    const QString upper = m_dir.filePath("FIRST.PNG");
    // FIRST.PNG was not written, so it exists only if the file system takes it for first.png.
    // Where letter case matters the step is left out.
    if (QFile::exists(upper)) {
        EXPECT_EQ(Program::App().OpenImageFile(upper), frame);
    }
    ProcessEvents();
    EXPECT_EQ(Windows().size(), 2);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(OpenImageTest, AMissingFileIsReportedAndOpensNoWindow)
{
    const QString path = m_dir.filePath("gone.png");
    EXPECT_FALSE(Program::App().OpenImageFile(path));
    // An empty path fails silently. Two calls fail here and just one box is recorded, the one for
    // the missing file, which is an information box and not a warning.
    EXPECT_FALSE(Program::App().OpenImageFile(QString()));
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, parlo_string("ids_filenofound") + u'\n' + path);
    EXPECT_EQ(m_boxes.Boxes()[0].type, MB_OK | MB_ICONINFORMATION);
    EXPECT_TRUE(Windows().isEmpty());
}

TEST_F(OpenImageTest, ACorruptFileShowsTheLibrarysReasonAndLeavesNoWindow)
{
    const QString path = WriteBytes("broken.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'x'));
    EXPECT_FALSE(Program::App().OpenImageFile(path)) << "no frame for a failed load";
    // The view made for the failed load may be deleted by the event loop, so it is given its turn
    // before the window and view lists are expected to be empty.
    ProcessEvents();
    EXPECT_TRUE(Windows().isEmpty());
    EXPECT_TRUE(Program::App().OpenViewList.empty());
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    const QStringList lines = m_boxes.Boxes()[0].text.split(u'\n');
    // The box has three lines: the general message, the reason and the path. The count is asserted
    // before the lines are indexed. The reason is checked only for being there, so the image
    // library may word it as it likes.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], parlo_string("ids_erropenfile"));
    EXPECT_FALSE(lines[1].isEmpty()) << "the library's reason";
    EXPECT_EQ(lines[2], path);
    EXPECT_EQ(m_boxes.Boxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(OpenImageTest, TheProgramsOwnFileOpensWithItsMeasurements)
{
    DibHandle image = Picture(40, 30);
    const QByteArray block = MsmBlock(12.5, 1);
    ImageFileInfo info;
    ClearImageFileInfo(info);
    info.TftCompress = 1;
    // The record takes a plain writable pointer and a size, so the block is copied into a local
    // array. That array must not change or go away until Tessaro_Save() has returned.
    QByteArray copy = block;
    info.ExtraData = copy.data();
    info.ExtraSize = std::uint32_t(copy.size());
    const QString path = m_dir.filePath("measured.tft");
    ASSERT_EQ(Tessaro_Save(path, image.get(), &info), 1);

    CScopeFrame* frame = Program::App().OpenImageFile(path);
    ASSERT_TRUE(frame);
    CScopeView* view = frame->View();
    ASSERT_TRUE(view->Document()->Image());
    // The variant read back is the 1 set as `TftCompress` when saving, and 12.5 is the value given
    // to the measurement block. Seeing both shows that the block behind the picture was found and
    // read.
    EXPECT_EQ(view->Document()->TftVariant(), 1);
    EXPECT_EQ(view->Document()->Resolution(), 12.5);
    // The rulers measure in the file's calibration, as the values do.
    EXPECT_EQ(frame->HorizontalRuler()->Resolution(), 12.5);
    EXPECT_EQ(frame->VerticalRuler()->Resolution(), 12.5);
    EXPECT_EQ(LayerSetLayerCount(&view->Document()->Layers()), 1u);
    // Layers read from the program's own file do not count as loaded from a file.
    EXPECT_FALSE(view->Flags() & CScopeView::FlagLoadedFromFile);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(OpenImageTest, AProgramFileThatCannotBeReadSaysWhyAndCloses)
{
    DibHandle image = Picture(40, 30);
    const std::vector<std::uint8_t> bitmap = TftBitmapBytes(image.get());
    QByteArray plain(reinterpret_cast<const char*>(bitmap.data()), qsizetype(bitmap.size()));
    // `plain` is a bitmap with its measurement block behind it. Each row of the table below
    // damages one field of a copy, so the reason shown can come from that field alone.
    plain += MsmBlock(1.0);
    QByteArray sizeOff = plain;
    // The size field lies at offset 2 of the file header, unaligned, hence the memcpy. It is given
    // one byte more than the bitmap has. The other copy starts again from `plain`, so its size is
    // untouched and the depth is what refuses it.
    const std::uint32_t wrongSize = std::uint32_t(bitmap.size() + 1);
    std::memcpy(sizeOff.data() + 2, &wrongSize, 4);
    QByteArray sixteen = plain;
    sixteen[28] = 16;
    const struct
    {
        const char* name;
        QByteArray bytes;
        QString text;
    } rows[] = {{"size.tft", sizeOff, "Invalid file size"}, {"depth.tft", sixteen, "BitCount not supported"}};
    for (const auto& row : rows) {
        // The recorder lives for the whole test, so it is emptied before each row; the text
        // comparison expects exactly one box.
        m_boxes.Clear();
        const QString path = WriteBytes(row.name, row.bytes);
        EXPECT_FALSE(Program::App().OpenImageFile(path));
        ProcessEvents();
        EXPECT_TRUE(Windows().isEmpty()) << row.name;
        EXPECT_EQ(m_boxes.Texts(), QStringList{parlo_string("ids_erropenfile") + u'\n' + row.text + u'\n' + path})
            << row.name;
        EXPECT_EQ(m_boxes.Boxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
    }
}

// The image comes first; a block that is missing behind it is reported and costs
// nothing but the layers.
TEST_F(OpenImageTest, AProgramFileWithoutItsBlockOpensAndSaysTheBlockIsDamaged)
{
    DibHandle image = Picture(40, 30);
    const std::vector<std::uint8_t> bitmap = TftBitmapBytes(image.get());
    // Only the bitmap is written, with nothing behind it. The image still opens with variant 0 and
    // no layers, and the box carries the stop icon and no path, unlike the box of a failed open.
    const QString path = WriteBytes("bare.tft", QByteArray(reinterpret_cast<const char*>(bitmap.data()),
                                                            qsizetype(bitmap.size())));
    CScopeFrame* frame = Program::App().OpenImageFile(path);
    ASSERT_TRUE(frame);
    CScopeView* view = frame->View();
    ASSERT_TRUE(view->Document()->Image());
    EXPECT_EQ(view->Document()->TftVariant(), 0);
    EXPECT_EQ(LayerSetLayerCount(&view->Document()->Layers()), 0u);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, parlo_string("ids_errordata"));
    EXPECT_EQ(m_boxes.Boxes()[0].type, MB_OK | MB_ICONSTOP);
    ProcessEvents();
    EXPECT_EQ(Windows().size(), 1);
}

TEST_F(OpenImageTest, AUrlIsDownloadedAndOpened)
{
    const QString source = Write("served.png", Picture(33, 22).get());
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    LocalHttpServer server(file.readAll(), false);
    ASSERT_TRUE(server.IsListening());
    // The query belongs to the address that is requested but not to the window title, which is
    // expected to be "image.png".
    const QString url = server.Url("image.png?size=large");
    CScopeFrame* frame = Program::App().OpenImageFile(url);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(frame->View()->Document()->Image()) << m_boxes.Texts().join('\n').toStdString();
    EXPECT_EQ(frame->View()->Document()->Image()->biWidth, 33);
    EXPECT_TRUE(frame->View()->Document()->PathIsUrl());
    EXPECT_EQ(frame->windowTitle(), "image.png");
    // Asked again, the window that shows the URL comes forward.
    EXPECT_EQ(Program::App().OpenImageFile(url), frame);
    // Two opens and one request: the second was answered by the window already showing the URL,
    // without another download.
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(OpenImageTest, TheProgressBarShowsWhatArrivedOfAKnownLength)
{
    const QString source = Write("served.png", Picture(640, 480).get());
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray body = file.readAll();
    // The same file is served twice, first without a stated length and then with the exact one,
    // from a fresh server each time. Both must deliver the whole image; only the progress bar may
    // behave differently.
    for (HttpAnswer::Length length : {HttpAnswer::Length::Missing, HttpAnswer::Length::Exact}) {
        LocalHttpServer server;
        ASSERT_TRUE(server.IsListening());
        // The answer waits until the dialog is up and watched.
        server.SetAnswer("/image.png", HttpAnswer{200, body, length, true, -1, false, 300});
        QList<int> values;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<CDlGetProgressDlg*>(modal);
            ASSERT_TRUE(dialog);
            // QProgressBar emits valueChanged only when its value really changes. An empty list
            // thus means the bar stayed where it was, and in the other case the values must rise
            // and end at 100 or below.
            QObject::connect(dialog->ProgressBar(), &QProgressBar::valueChanged, [&](int v) { values << v; });
        });
        CScopeFrame* frame = Program::App().OpenImageFile(server.Url("image.png"));
        ASSERT_TRUE(frame && frame->View()->Document()->Image());
        EXPECT_EQ(frame->View()->Document()->Image()->biWidth, 640);
        if (length == HttpAnswer::Length::Missing) {
            EXPECT_TRUE(values.isEmpty()) << "without a length the bar stays at 0";
        } else {
            ASSERT_FALSE(values.isEmpty());
            EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
            EXPECT_LE(values.last(), 100);
        }
        // The window is closed and the events are run, so the second round starts without the
        // image of the first.
        frame->close();
        ProcessEvents();
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(OpenImageTest, APortNobodyListensOnShowsLibcurlsText)
{
    QString url;
    {
        // The server lives only inside this block. Its destructor gives up the port, and the URL
        // taken from it then points to an address where nothing listens.
        LocalHttpServer gone;
        url = gone.Url("image.png");
    }
    Program::App().OpenImageFile(url);
    ProcessEvents();
    EXPECT_TRUE(Windows().isEmpty());
    ASSERT_FALSE(m_boxes.Boxes().empty());
    // The middle line is compared word for word with libcurl's text for a failed connection, so it
    // depends on the wording of the library in use.
    EXPECT_EQ(m_boxes.Texts(),
              QStringList{parlo_string("ids_erropenfile") + u'\n' + "Couldn't connect to server" + u'\n' + url});
    EXPECT_TRUE(m_boxes.Boxes().front().type & MB_ICONEXCLAMATION);
}

TEST_F(OpenImageTest, ARedirectIsNotFollowedAndTheBoxSaysWhereItLed)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.IsListening());
    // The answer is a 302 with an empty body whose Location names a local file. Following it would
    // read from the disk; instead the target is put in place of "%s" in the message, and the
    // address that was asked for stands in the last line.
    server.SetAnswer("/moved", HttpAnswer{302, {}, HttpAnswer::Length::Zero, true, -1, false, 0,
                                          "Location: file:///etc/passwd\r\n"});
    const QString url = server.Url("moved");
    Program::App().OpenImageFile(url);
    ProcessEvents();
    EXPECT_TRUE(Windows().isEmpty());
    EXPECT_EQ(m_boxes.Texts(), QStringList{parlo_string("ids_erropenfile") + u'\n' +
                                           parlo_string("ids_dlredirect").replace("%s", "file:///etc/passwd") + u'\n' +
                                           url});
}

TEST_F(OpenImageTest, AddressesOtherThanTheWebsAreRefusedWithAMessage)
{
    // One address names a local file and the other a different network protocol. Both must be
    // turned down with the protocol message, which differs from the text for a missing file or a
    // failed connection.
    for (const char* url : {"file:///etc/passwd", "dict://127.0.0.1:1/d:x"}) {
        m_boxes.Clear();
        Program::App().OpenImageFile(QString::fromLatin1(url));
        ProcessEvents();
        EXPECT_TRUE(Windows().isEmpty()) << url;
        ASSERT_FALSE(m_boxes.Boxes().empty()) << url;
        EXPECT_EQ(m_boxes.Texts(), QStringList{parlo_string("ids_erropenfile") + u'\n' + parlo_string("ids_dlprotocol") +
                                               u'\n' + QString::fromLatin1(url)});
    }
}

TEST_F(OpenImageTest, ACancelledDownloadSaysOnlyThatTheUrlCouldNotBeOpened)
{
    LocalHttpServer server(QByteArray(1 << 20, 'x'), true);
    ASSERT_TRUE(server.IsListening());
    const QString url = server.Url("slow.png");
    // The dialog comes up inside OpenImageFile(). The lambda only starts a timer and returns, so
    // the download can run on for 200 ms before reject() ends it.
    WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<CDlGetProgressDlg*>(modal);
        ASSERT_TRUE(dialog);
        // Cancel once the transfer is under way.
        QTimer::singleShot(200, dialog, [dialog] { dialog->reject(); });
    });
    EXPECT_FALSE(Program::App().OpenImageFile(url));
    ProcessEvents();
    EXPECT_TRUE(Windows().isEmpty());
    // Two lines and not three: a download the user stopped himself has no reason to show between
    // the message and the address.
    EXPECT_EQ(m_boxes.Texts(), QStringList{parlo_string("ids_erropenfile") + u'\n' + url});
}

TEST_F(OpenImageTest, PastingATopDown32BitImageGivesABottomUp24BitImage)
{
    // 2 x 2, top row first: (1,2,3) (4,5,6) / (7,8,9) (10,11,12), each with a fourth
    // byte, behind the file header of a BMP.
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = 2;
    // A negative height marks rows stored from the top down. The pasted image must come out with
    // +2 and its rows turned round in memory.
    header.biHeight = -2;
    header.biPlanes = 1;
    header.biBitCount = 32;
    // Only the "BM" mark is set in the 14-byte file header; its size and pixel offset stay 0. The
    // paste therefore has to find the pixels from the info header, at 14 + 40 = 54.
    QByteArray bmp(14, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp.append(reinterpret_cast<const char*>(&header), 40);
    bmp.append(QByteArray("\x01\x02\x03\xff\x04\x05\x06\xff\x07\x08\x09\xff\x0a\x0b\x0c\xff", 16));
    // The clipboard takes ownership of the object, so it is made with new, not deleted here, and
    // replaced by another one for the second paste.
    auto* mime = new QMimeData;
    mime->setData("image/bmp", bmp);
    QGuiApplication::clipboard()->setMimeData(mime);

    // The number of untitled windows belongs to the application and may already have counted, so
    // the expected name is worked out from the value before the paste: 0 gives "0001".
    const unsigned before = Program::App().ServicesForWindows().untitled->Last();
    Program::App().OnPasteAsNewFile();
    CScopeView* view = ActiveView();
    ASSERT_TRUE(view && view->Document()->Image());
    const PackedDib* image = view->Document()->Image();
    EXPECT_EQ(image->biBitCount, 24);
    EXPECT_EQ(image->biHeight, 2);
    // The fourth byte of each pixel is dropped. DibRow() counts rows from the top whatever the
    // storage order, so row 0 is still 1 to 6. A row of two 24-bit pixels is padded to 8 bytes,
    // and only the 6 that hold pixels are compared.
    const std::uint8_t top[] = {1, 2, 3, 4, 5, 6};
    const std::uint8_t bottom[] = {7, 8, 9, 10, 11, 12};
    EXPECT_EQ(std::memcmp(DibRow(image, 0), top, 6), 0);
    EXPECT_EQ(std::memcmp(DibRow(image, 1), bottom, 6), 0);
    // Untitled windows count on: "0001", "0002", ...
    EXPECT_EQ(view->Document()->Path(), QString::asprintf("%04u", before + 1));
    EXPECT_TRUE(view->Flags() & CScopeView::FlagImageModified);

    // A block that claims more rows than it holds opens nothing.
    header.biHeight = -3;
    // The header is patched in place behind the 14 bytes of the file header. Three rows of 8 bytes
    // would need 24 bytes, but 16 are there, so reading on would run past the data. The window
    // count stays at the one from the first paste.
    std::memcpy(bmp.data() + 14, &header, 40);
    mime = new QMimeData;
    mime->setData("image/bmp", bmp);
    QGuiApplication::clipboard()->setMimeData(mime);
    Program::App().OnPasteAsNewFile();
    EXPECT_EQ(Windows().size(), 1);
}

TEST_F(OpenImageTest, ACopiedSelectionPastedAsANewFileGivesBackItsPixels)
{
    Program::App().OpenImageFile(Write("source.png", Picture(40, 36).get()));
    CScopeView* source = ActiveView();
    ASSERT_TRUE(source && source->Document()->Image());
    // The rectangle from (10, 10) to (20, 30) leaves out its right and lower edges, which gives an
    // image of 10 by 20 pixels.
    source->Selection().Set(QRectF(QPointF(10, 10), QPointF(20, 30)));
    // The commands as the menu runs them: the active view first, then the application.
    ASSERT_TRUE(AppCommands().Execute(ID_EDIT_COPY));
    ASSERT_TRUE(AppCommands().Execute(ID_FILE_PASTE_AS_NEW));
    ProcessEvents();

    ASSERT_EQ(Windows().size(), 2);
    CScopeView* copy = ActiveView();
    ASSERT_TRUE(copy && copy != source && copy->Document()->Image());
    ASSERT_EQ(copy->Document()->Image()->biWidth, 10);
    ASSERT_EQ(copy->Document()->Image()->biHeight, 20);
    // Row y of the copy is row 10 + y of the source, starting 10 pixels * 3 bytes = 30 bytes in.
    // The compared length, also 30, is the 10 pixels of the selection.
    for (int y = 0; y < 20; ++y)
        ASSERT_EQ(std::memcmp(DibRow(copy->Document()->Image(), y), DibRow(source->Document()->Image(), 10 + y) + 30, 30), 0) << y;
}

TEST_F(OpenImageTest, ACaptureOpensBehindWhenTheNewWindowShouldNotTakeTheFocus)
{
    CScopeFrame* current = Program::App().OpenImageFile(Write("current.png", Picture(8, 8).get()));
    ASSERT_TRUE(current);
    // With this setting at 0 the new window is created, so the count rises to 2, but the earlier
    // view stays active. At 1 the next capture becomes active.
    AppProfile().WriteInt("Settings", "FousNew", 0);
    ShowCapturedImage(Picture(16, 16), QByteArray(), nullptr, 0, 0, 0, 0);
    EXPECT_EQ(Windows().size(), 2);
    EXPECT_EQ(ActiveView(), current->View());
    AppProfile().WriteInt("Settings", "FousNew", 1);
    ShowCapturedImage(Picture(16, 16), QByteArray(), nullptr, 0, 0, 0, 0);
    EXPECT_NE(ActiveView(), current->View());
    EXPECT_TRUE(ActiveView()->Document()->IsCaptured());
}

TEST_F(OpenImageTest, CalibrationWithinEpsilonLeavesTheImageUnmodified)
{
    CScopeFrame* frame = Program::App().OpenImageFile(Write("calibrated.png", Picture(8, 8).get()));
    ASSERT_TRUE(frame);
    CScopeView* view = frame->View();
    // A change smaller than DBL_EPSILON counts as none, so setting half of it must not mark the
    // image as modified. A calibration of 2.0 does, reaches both the document and its layers, and
    // puts the star at the end of the title.
    view->SetCalibration(DBL_EPSILON / 2);
    EXPECT_FALSE(view->Flags() & CScopeView::FlagImageModified);
    view->SetCalibration(2.0);
    EXPECT_TRUE(view->Flags() & CScopeView::FlagImageModified);
    EXPECT_EQ(view->Document()->Resolution(), 2.0);
    EXPECT_EQ(view->Document()->Layers().resolution, 2.0);
    EXPECT_TRUE(frame->windowTitle().endsWith(u'*'));
}

TEST_F(OpenImageTest, ACompositionFeedsItsWindowUntilItLetsGo)
{
    DibHandle first = Picture(12, 8);
    // The record goes both ways: the caller fills in the image and resolution, and the main window
    // fills in `view`. Sending the same record again, with `view` set, is what leads the next
    // result into the same window. The image stays owned by the test.
    CompositeResultRecord record;
    EXPECT_EQ(SendMessage(&Main(), wm::CompositeResult, WPARAM(&record), 0), -1) << "no image, no window";
    EXPECT_FALSE(record.view);
    record.image = first.get();
    record.resolution = 3.0;
    SendMessage(&Main(), wm::CompositeResult, WPARAM(&record), 0);
    CScopeView* view = record.view;
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Document()->Path(), parlo_string("ids_comp"));
    EXPECT_EQ(view->Document()->Resolution(), 3.0);
    EXPECT_EQ(view->Document()->Locked() & 1, 1) << "the window cannot be closed while fed";

    // The next result goes into the same window.
    DibHandle second = Picture(12, 8);
    // The first byte of a test picture is 0, so 0xAB in the view can only come from the second
    // image.
    DibRow(second.get(), 0)[0] = 0xAB;
    record.image = second.get();
    SendMessage(&Main(), wm::CompositeResult, WPARAM(&record), 0);
    EXPECT_EQ(record.view, view);
    EXPECT_EQ(DibRow(view->Document()->Image(), 0)[0], 0xAB);
    EXPECT_EQ(Windows().size(), 1);

    // A last parameter of 1 ends the feeding. The window was locked against closing until now, and
    // it goes once events have run.
    SendMessage(&Main(), wm::CompositeResult, WPARAM(&record), 1);
    ProcessEvents();
    EXPECT_TRUE(Windows().isEmpty());
}

TEST_F(OpenImageTest, AnEmptyPathLoadsNothingAndKeepsTheWindow)
{
    // A frame made directly, without a file, has a view but no image. It is the state in which the
    // open message normally reaches a view.
    auto* frame = static_cast<CScopeFrame*>(Main().CreateChildFrame([] { return CImageFrame::CreateObject(Main().Settings(), Main().Offers(), Main().Services()); }, 130, true));
    ASSERT_TRUE(frame);
    EXPECT_EQ(SendMessage(frame->View(), wm::OpenPath, 0, 0, MakeBlock(QString())), 0);
    // The first message carries an empty path, the second no block at all. Both answer 0, show no
    // box and leave the window standing.
    EXPECT_EQ(SendMessage(frame->View(), wm::OpenPath), 0);
    ProcessEvents();
    EXPECT_EQ(Windows().size(), 1);
    EXPECT_FALSE(frame->View()->Document()->Image());
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(OpenImageTest, TheUndoHistoryPutsAStateBackIntoTheView)
{
    CScopeFrame* frame = Program::App().OpenImageFile(Write("undo.png", Picture(8, 8).get()));
    ASSERT_TRUE(frame);
    CScopeView* view = frame->View();
    DibHandle changed = Picture(8, 8);
    DibRow(changed.get(), 0)[0] = 0x42;
    // The push records the changed picture without putting it into the view. The return value 1
    // means success and is not the index of the entry: in the pane tests a second and third state
    // give 1 too.
    ASSERT_EQ(view->Document()->Undo().Push("step", changed.get(), UndoImageState, 0), 1);
    EXPECT_TRUE(view->Document()->Undo().Entries()[1].image) << "later states keep their copy";

    // A preview changes the image; the current state comes back.
    DibHandle preview = Picture(8, 8);
    DibRow(preview.get(), 0)[0] = 0x99;
    // The view now shows 0x99, while the history still stands on the pushed state.
    // RestoreCurrent() does not step back; it puts that state, 0x42, into the view again.
    view->SetImage(std::move(preview), 0);
    ASSERT_EQ(view->Document()->Undo().RestoreCurrent(), 1);
    EXPECT_EQ(DibRow(view->Document()->Image(), 0)[0], 0x42);
    EXPECT_TRUE(view->Flags() & CScopeView::FlagImageModified);
    // Without an image to restore the call answers 0.
    EXPECT_EQ(RestoreViewUndoImage(view, nullptr, 10), 0);
}

// A SER movie of 8 x 8 grey frames with the colour id and frame count its header
// states and the frames it holds; every byte of frame i holds i * 10 + 5.
QByteArray SerMovie(int colourId, int statedFrames, int heldFrames)
{
    // The file is a 178-byte header followed by 64 bytes for each frame held. Stating 5 frames and
    // holding 2 gives 178 + 128 = 306 bytes where 498 are promised. With at most 10 frames the
    // fill value reaches 95, which fits a char of either sign.
    QByteArray bytes(178, '\0');
    std::memcpy(bytes.data(), "LUCAM-RECORDER", 14);
    const auto put = [&bytes](int offset, int value) { std::memcpy(bytes.data() + offset, &value, 4); };
    put(18, colourId);
    put(26, 8);
    put(30, 8);
    put(34, 8);
    put(38, statedFrames);
    for (int i = 0; i < heldFrames; ++i)
        bytes.append(QByteArray(64, char(i * 10 + 5)));
    return bytes;
}

// The astronomy edition reads SER and FITS files through the readers the
// application installed: a ".fits" file the FITS reader refuses still goes to the
// library, and a SER movie its reader refuses closes its window like any failed
// load, saying why.
TEST_F(AstronomyOpenImageTest, AstronomyEditionReadsSerAndFitsFilesFirst)
{
    DibHandle image = Picture(16, 12);
    const QString fits = m_dir.filePath("library.fits");
    // The file has a FITS ending but PNG contents. It opens only if the refusal of the FITS reader
    // is passed over and the image library goes by what the file contains.
    QFile::copy(Write("library.png", image.get()), fits);
    CScopeFrame* frame = Program::App().OpenImageFile(fits);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->View()->Document()->Image());

    struct Refused
    {
        const char* name;
        QByteArray bytes;
        QString reason;
    };
    const Refused refused[] = {
        {"cut.SER", SerMovie(0, 5, 2), parlo_string("ids_errorfile")},         // frames missing
        {"colour.ser", SerMovie(99, 5, 5), parlo_string("ids_unsupportformat")}, // no such colour id
    };
    for (const Refused& r : refused) {
        m_boxes.Clear();
        const QString ser = WriteBytes(r.name, r.bytes);
        EXPECT_FALSE(Program::App().OpenImageFile(ser)) << r.name << ": no frame for a failed load";
        ProcessEvents();
        // The one window left is that of library.fits from the start of the test, so each refused
        // movie has to take its own window with it. The upper-case ending of the first name also
        // has to lead to the SER reader.
        EXPECT_EQ(Windows().size(), 1) << r.name << ": the SER window without a frame closed";
        EXPECT_EQ(m_boxes.Texts(), QStringList{parlo_string("ids_erropenfile") + u'\n' + r.reason + u'\n' + ser});
    }

    frame = Program::App().OpenImageFile(WriteBytes("whole.ser", SerMovie(0, 5, 5)));
    ASSERT_TRUE(frame && frame->View()->Document()->Image());
    // isVisibleTo() asks whether the slider would show if its frame did, so the answer does not
    // depend on whether the main window is on screen.
    EXPECT_TRUE(frame->SeekSlider()->isVisibleTo(frame));
    EXPECT_EQ(frame->SeekSlider()->maximum(), 5);
}

// File > Open in the astronomy edition reads a three-plane FITS file through the
// FITS reader the application installed.
TEST_F(AstronomyOpenImageTest, AstronomyEditionOpensAThreePlaneFitsFile)
{
    DibHandle image = Picture(16, 12);
    // The space and the square brackets are part of the file name. Writer and reader both have to
    // take them literally and not as some kind of file selection.
    const QString fits = m_dir.filePath("m42 [colour].fits");
    ASSERT_EQ(WriteFitsImage(fits, image.get(), FitsWriteOptions()), 0);
    CScopeFrame* frame = Program::App().OpenImageFile(fits);
    ASSERT_TRUE(frame && frame->View()->Document()->Image());
    const PackedDib* shown = frame->View()->Document()->Image();
    ASSERT_EQ(shown->biBitCount, 24);
    // The rows are compared by their 16 * 3 = 48 pixel bytes and through DibRow(), so a picture
    // that came back upside down or with its colour planes exchanged would fail at row 0 or 1.
    for (int y = 0; y < 12; ++y)
        ASSERT_EQ(std::memcmp(DibRow(shown, y), DibRow(image.get(), y), 16 * 3), 0) << y;
}

// The telescope program shows no measurements: opening images and changing between
// their windows leaves the measurement parts without an active layer set.
TEST_F(AstronomyOpenImageTest, ImageWindowsMakeNoLayerSetActive)
{
    DibHandle image = Picture(16, 12);
    CScopeFrame* first = Program::App().OpenImageFile(Write("first.png", image.get()));
    CScopeFrame* second = Program::App().OpenImageFile(Write("second.png", image.get()));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(ActiveLayerSet(), nullptr);
    // The frame is the widget inside the subwindow, while the window area activates subwindows, so
    // the parent is what has to be passed.
    Main().MdiClient()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    ProcessEvents();
    EXPECT_EQ(ActiveView(), first->View());
    EXPECT_EQ(ActiveLayerSet(), nullptr);
}

// A SER movie opened in the astronomy edition steps through its frames by the View
// menu's items and by its slider; the status pane says which frame shows.
TEST_F(AstronomyOpenImageTest, ASerMovieStepsThroughItsFramesAndShowsWhereItStands)
{
    CScopeFrame* frame = Program::App().OpenImageFile(WriteBytes("m42.ser", SerMovie(0, 10, 10)));
    ASSERT_TRUE(frame && frame->View()->Document()->Image());
    CScopeView* view = frame->View();
    // Every byte of a frame has the same value, so any position will do. The n-th frame, counted
    // from 1, reads as (n - 1) * 10 + 5: 5 for the first, 45 for the fifth, 95 for the tenth.
    const auto shown = [view] { return int(DibRow(view->Document()->Image(), 4)[3]); };
    // Asks the view for the state of a command the way a menu does before it opens, so the limits
    // at both ends of the movie are tested without a menu.
    const auto enabled = [view](UINT id) {
        CommandUi ui(id);
        view->RunUpdate(ui);
        return ui.IsEnabled();
    };
    ProcessEvents();
    EXPECT_EQ(Main().StatusPaneText(159), "1/10");
    EXPECT_EQ(shown(), 5);
    EXPECT_TRUE(enabled(ID_PLAYBACK_NEXT_FRAME));
    EXPECT_FALSE(enabled(ID_PLAYBACK_PREVIOUS_FRAME)) << "the first frame";

    ASSERT_TRUE(view->RunCommand(ID_PLAYBACK_NEXT_FRAME));
    ProcessEvents();
    EXPECT_EQ(shown(), 15);
    EXPECT_EQ(frame->SeekSlider()->value(), 2);
    EXPECT_EQ(Main().StatusPaneText(159), "2/10");
    EXPECT_TRUE(enabled(ID_PLAYBACK_PREVIOUS_FRAME));

    // The slider at 5 shows the fifth frame.
    frame->SeekSlider()->setSliderPosition(5);
    ProcessEvents();
    EXPECT_EQ(shown(), 45);
    EXPECT_EQ(Main().StatusPaneText(159), "5/10");

    ASSERT_TRUE(view->RunCommand(ID_PLAYBACK_PREVIOUS_FRAME));
    ProcessEvents();
    EXPECT_EQ(shown(), 35);
    EXPECT_EQ(frame->SeekSlider()->value(), 4);
    EXPECT_EQ(Main().StatusPaneText(159), "4/10");

    // The image is checked here without processing events, so moving the slider has to change the
    // frame directly. At the last frame only the way back is left.
    frame->SeekSlider()->setSliderPosition(10);
    EXPECT_EQ(shown(), 95);
    EXPECT_FALSE(enabled(ID_PLAYBACK_NEXT_FRAME)) << "the last frame";
    EXPECT_TRUE(enabled(ID_PLAYBACK_PREVIOUS_FRAME));
}

// --- The undo pane -----------------------------------------------------------

// What a processing step does to the view: the opened state is saved, the image
// changes, and the new state is pushed through the undo callbacks.
void ProcessingStep(CScopeView* view, std::uint8_t firstByte, const QString& label)
{
    // The entry of the opened state holds no copy of its image, so the copy must be taken before
    // SetImage() replaces that image. In the other order the opened state could not be brought
    // back.
    view->Document()->Undo().SaveOriginal(view->Document()->Image());
    DibHandle changed(DibDuplicate(view->Document()->Image()));
    DibRow(changed.get(), 0)[0] = firstByte;
    view->SetImage(std::move(changed), 0);
    // The pushed image is the one the view now owns, since `changed` was moved away. A failed
    // ASSERT returns from this helper only, not from the test that called it.
    ASSERT_EQ(view->Document()->Undo().Push(label, view->Document()->Image(), 0, 0), 1);
}

QStringList Column(const CUndoListCtrl* list, int column)
{
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row)
        texts << list->item(row, column)->text();
    return texts;
}

void SelectRows(CUndoListCtrl* list, std::initializer_list<int> rows)
{
    // Each select() adds to the selection, so what was selected before has to be cleared first.
    // The index names column 0 and the Rows flag widens it to the whole row.
    list->clearSelection();
    for (int row : rows)
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool Enabled(const CUrImplPane* pane, UINT command)
{
    const QAction* action = pane->Action(command);
    // A command the pane has no action for counts as disabled, so a check for "disabled" alone
    // does not show that the action exists. Tests also check the enabled state or trigger the
    // action.
    return action && action->isEnabled();
}

// The undo pane as the ordinary edition's start-up makes it, behind its tab.
class UndoPaneProgramTest : public OrdinaryProgramTest
{
protected:
    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        if (IsSkipped())
            return;
        Main().resize(1200, 900);
        m_pane = Main().UndoPane();
        ASSERT_TRUE(m_pane);
    }
    void TearDown() override
    {
        // TearDown() also runs after a skipped or failed SetUp(), when the pane pointer may be
        // null. The runner is taken away before the base brings the program down, so nothing in
        // between can call a lambda whose captures have gone.
        if (m_pane)
            m_pane->SetDragRunner({}); // it holds the test's locals
        OrdinaryProgramTest::TearDown();
    }

    static CMainFrame& Main() { return Program::MainFrame(); }
    CScopeView* OpenPicture(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        DibHandle image = Picture(8, 8);
        ImageFileInfo info;
        ClearImageFileInfo(info);
        EXPECT_EQ(Tessaro_Save(path, image.get(), &info), 1) << name.toStdString();
        CScopeFrame* frame = Program::OpenImage(path);
        return frame ? frame->View() : nullptr;
    }
    static QList<QMdiSubWindow*> Windows() { return Main().MdiClient()->subWindowList(); }
    static CScopeView* ActiveView()
    {
        QMdiSubWindow* active = Main().MdiClient()->activeSubWindow();
        auto* frame = active ? qobject_cast<CScopeFrame*>(active->widget()) : nullptr;
        return frame ? frame->View() : nullptr;
    }

    QTemporaryDir m_dir;
    MessageBoxRecorder m_boxes;
    CUrImplPane* m_pane = nullptr;
};

// With its list made.
class UndoPaneTest : public UndoPaneProgramTest
{
protected:
    void SetUp() override
    {
        UndoPaneProgramTest::SetUp();
        // A fatal failure in the base SetUp() returns only from that function. Without this check
        // the next line could go through a null pane.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Asking for the list makes it if the pane has not built its contents yet. Tests that look
        // at the pane before that use the base fixture.
        m_list = m_pane->List();
    }

    CUndoListCtrl* m_list = nullptr;
};

TEST_F(UndoPaneTest, AnOpenedImageShowsOneCheckedRowAndOpensAsANewWindow)
{
    CScopeView* view = OpenPicture("one.png");
    ASSERT_TRUE(view);
    EXPECT_EQ(m_pane->Action(ID_UNDO_BACKWARD)->toolTip(), parlo_string("ids_backward"));
    EXPECT_EQ(Column(m_list, 1), QStringList{"1"});
    EXPECT_EQ(Column(m_list, 2), QStringList{parlo_string("ids_open")});
    EXPECT_EQ(m_list->CheckedRow(), 0);
    // With one entry there is no state before or after it, and the first entry cannot be removed,
    // so only opening a copy is left.
    EXPECT_FALSE(Enabled(m_pane, ID_UNDO_BACKWARD));
    EXPECT_FALSE(Enabled(m_pane, ID_UNDO_FORWARD));
    EXPECT_FALSE(Enabled(m_pane, ID_UNDO_REMOVE));
    ASSERT_TRUE(Enabled(m_pane, ID_UNDO_OPEN_COPY));
    EXPECT_FALSE(view->Document()->Undo().Entries()[0].image);

    m_pane->Action(ID_UNDO_OPEN_COPY)->trigger();
    ProcessEvents();
    ASSERT_EQ(Windows().size(), 2);
    CScopeView* copy = ActiveView();
    ASSERT_TRUE(copy && copy != view);
    // The pixel bytes are compared without the 40 bytes of the header. For an 8 by 8 picture of 24
    // bits that is 8 rows of 24 bytes, 192 in all.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(DibBits(copy->Document()->Image())), int(DibComputeSize(copy->Document()->Image()) - 40)),
              QByteArray(reinterpret_cast<const char*>(DibBits(view->Document()->Image())), int(DibComputeSize(view->Document()->Image()) - 40)));
    EXPECT_TRUE(view->Document()->Undo().Entries()[0].image) << "the opened state was copied for it";
}

TEST_F(UndoPaneProgramTest, TheUndoPaneBehindItsTabMakesItsListForTheFirstHistory)
{
    CUrImplPane* pane = m_pane;
    EXPECT_TRUE(pane->IsContentPending());
    // The list is looked for among the child widgets and not through List(), which would make it
    // and spoil the check.
    EXPECT_EQ(pane->widget()->findChild<CUndoListCtrl*>(), nullptr);

    CScopeView* view = OpenPicture("first.png");
    ASSERT_TRUE(view);
    ASSERT_FALSE(pane->IsContentPending()) << "the history needed the list";
    EXPECT_EQ(pane->ShownHistory(), &view->Document()->Undo());
    EXPECT_EQ(Column(pane->List(), 2), QStringList{parlo_string("ids_open")});
    EXPECT_EQ(pane->List()->CheckedRow(), 0);
    EXPECT_TRUE(Enabled(pane, ID_UNDO_OPEN_COPY));
}

TEST_F(UndoPaneTest, UndoRedoShowEachStateAndANewStepDropsTheUndoneOnes)
{
    CScopeView* view = OpenPicture("steps.png");
    ASSERT_TRUE(view);
    const std::uint8_t opened = DibRow(view->Document()->Image(), 0)[0];
    ProcessingStep(view, 0x21, "first");
    ProcessingStep(view, 0x22, "second");
    EXPECT_EQ(Column(m_list, 1), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(m_list->CheckedRow(), 2);

    struct Move
    {
        UINT command;
        std::uint8_t shown;
        int checked;
    };
    // The moves go from row 2 to 1 to 0, forward to 1 and back to 0. Each time the image and the
    // checked row must agree. Ending at row 0 prepares the next step, which has to drop both
    // undone states, leaving the opened one and "third".
    for (const Move& m : {Move{ID_UNDO_BACKWARD, 0x21, 1}, Move{ID_UNDO_BACKWARD, opened, 0},
                          Move{ID_UNDO_FORWARD, 0x21, 1}, Move{ID_UNDO_BACKWARD, opened, 0}}) {
        ASSERT_TRUE(Enabled(m_pane, m.command));
        m_pane->Action(m.command)->trigger();
        EXPECT_EQ(DibRow(view->Document()->Image(), 0)[0], m.shown);
        EXPECT_EQ(m_list->CheckedRow(), m.checked);
    }
    EXPECT_FALSE(Enabled(m_pane, ID_UNDO_BACKWARD));

    ProcessingStep(view, 0x23, "third");
    EXPECT_EQ(Column(m_list, 2), (QStringList{parlo_string("ids_open"), "third"}));
    EXPECT_EQ(m_list->CheckedRow(), 1);
    EXPECT_FALSE(Enabled(m_pane, ID_UNDO_FORWARD));
}

TEST_F(UndoPaneTest, AClickOnARowsMarkOrADoubleClickReturnsToThatState)
{
    CScopeView* view = OpenPicture("jump.png");
    ASSERT_TRUE(view);
    const std::uint8_t opened = DibRow(view->Document()->Image(), 0)[0];
    ProcessingStep(view, 0x51, "first");
    ProcessingStep(view, 0x52, "second");
    // The pane starts behind another tab. It is raised and the list given a size so that the rows
    // have real rectangles for the simulated clicks to hit.
    m_pane->raise();
    m_list->resize(300, 200);
    QWidget* viewport = m_list->viewport();

    // Beside the mark the click only selects.
    const QRect label = m_list->visualRect(m_list->model()->index(0, 2));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, label.center());
    EXPECT_EQ(m_list->CheckedRow(), 2);
    // A click with the right button on the mark changes the state too. Here it jumps from row 2
    // straight to row 0.
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, m_list->CheckBoxRect(0).center());
    EXPECT_EQ(m_list->CheckedRow(), 0);
    EXPECT_EQ(DibRow(view->Document()->Image(), 0)[0], opened);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, m_list->visualRect(m_list->model()->index(1, 2)).center());
    EXPECT_EQ(m_list->CheckedRow(), 1);
    EXPECT_EQ(DibRow(view->Document()->Image(), 0)[0], 0x51);
    // Jumping about only moves the current position; all three states are kept until a new step is
    // pushed.
    EXPECT_EQ(view->Document()->Undo().Entries().size(), 3u);
}

TEST_F(UndoPaneTest, DeletingTheFirstAndTheCurrentRowKeepsTheFirstAndAppliesTheRowBefore)
{
    CScopeView* view = OpenPicture("delete.png");
    ASSERT_TRUE(view);
    ProcessingStep(view, 0x31, "first");
    ProcessingStep(view, 0x32, "second");
    // Row 0 is selected but protected, so only row 2 goes. It was the current state, so the one
    // before it, row 1 with 0x31, is applied to the view.
    SelectRows(m_list, {0, 2});
    ASSERT_TRUE(Enabled(m_pane, ID_UNDO_REMOVE));
    m_pane->Action(ID_UNDO_REMOVE)->trigger();
    EXPECT_EQ(Column(m_list, 1), (QStringList{"1", "2"}));
    EXPECT_EQ(Column(m_list, 2), (QStringList{parlo_string("ids_open"), "first"}));
    EXPECT_EQ(m_list->CheckedRow(), 1);
    EXPECT_EQ(DibRow(view->Document()->Image(), 0)[0], 0x31);
}

TEST_F(UndoPaneTest, SegmentationEntriesSwitchTheListToSingleSelectionAndBack)
{
    CScopeView* view = OpenPicture("count.png");
    ASSERT_TRUE(view);
    // These entries carry no image but a step id of their own. While they are in the history just
    // one row can be selected, and no copy can be opened.
    ASSERT_EQ(view->Document()->Undo().Push("count", nullptr, UndoSegmentationStart, NextUndoStepId()), 1);
    ASSERT_EQ(view->Document()->Undo().Push("split", nullptr, UndoObjectSplit, NextUndoStepId()), 1);
    EXPECT_EQ(m_list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(Enabled(m_pane, ID_UNDO_OPEN_COPY));

    SelectRows(m_list, {1});
    // The command is sent to the pane directly and not through its action, so the pane's own
    // handling has to keep the start row even if a disabled button would not have stopped the
    // call.
    m_pane->OnCommand(ID_UNDO_REMOVE);
    EXPECT_EQ(m_list->rowCount(), 3) << "the start of the segmentation stays";
    EXPECT_EQ(m_list->CheckedRow(), 0);

    SelectRows(m_list, {2});
    m_pane->OnCommand(ID_UNDO_REMOVE);
    EXPECT_EQ(Column(m_list, 2), (QStringList{parlo_string("ids_open"), "count"}));
    // Taking off the last segmentation entry through the history, not the pane, must still reach
    // the list and bring back the extended selection.
    view->Document()->Undo().RemoveLast();
    EXPECT_EQ(m_list->rowCount(), 1);
    EXPECT_EQ(m_list->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(UndoPaneTest, ThePaneShowsOneViewsHistoryAndForgetsAViewThatGoes)
{
    CScopeView* first = OpenPicture("first.png");
    ProcessingStep(first, 0x41, "first's step");
    CScopeView* second = OpenPicture("second.png");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Column(m_list, 2), QStringList{parlo_string("ids_open")}) << "a new image shows its own history";

    // As the activation of a view does.
    m_list->DeleteAllRows();
    emit ViewEvents::Instance().undoHistoryShown(&first->Document()->Undo());
    EXPECT_EQ(Column(m_list, 2), (QStringList{parlo_string("ids_open"), "first's step"}));
    EXPECT_EQ(m_list->CheckedRow(), 1);

    DetachPanesFromActiveView();
    EXPECT_EQ(m_list->rowCount(), 0);
    EXPECT_EQ(m_pane->ShownHistory(), nullptr);
    EXPECT_EQ(ActiveLayerSet(), nullptr);
    EXPECT_FALSE(Enabled(m_pane, ID_UNDO_OPEN_COPY));

    emit ViewEvents::Instance().undoHistoryShown(&first->Document()->Undo());
    // The subwindow owns the frame and with it the view and its history. The pane was showing that
    // history, so it has to drop its pointer during the deletion or it would keep pointing at a
    // destroyed object.
    delete first->Frame()->parentWidget(); // closing the window
    ProcessEvents();
    EXPECT_EQ(m_list->rowCount(), 0);
    EXPECT_EQ(m_pane->ShownHistory(), nullptr);
}

TEST_F(UndoPaneTest, TheListTakesTheThemeColoursAfterAStyleChange)
{
    QTemporaryDir dir;
    ProfileStore profile(std::make_shared<RegistryFile>(dir.path() + "/p.reg"), "Norvane");
    // The dark style comes first and 0 last, so the list is checked after a change in each
    // direction and the program is left with style 0 for what follows.
    for (int style : {kDarkUiStyle, 0}) {
        ApplyUiStyle(style, profile, nullptr);
        EXPECT_EQ(m_list->palette().color(QPalette::Base), ToQColor(GetThemeBackColor())) << style;
        EXPECT_EQ(m_list->palette().color(QPalette::Text), ToQColor(GetThemeTextColor())) << style;
    }
}

TEST_F(UndoPaneTest, ADraggedRowCarriesItsStateAsABmpFileThatTheMainWindowOpens)
{
    DibHandle deep(DibCreate(6, 4, 48));
    // A row has 6 pixels of 6 bytes, 36 in all, a multiple of four and so without padding. The
    // largest value is 3 * 40 + 35 = 155, so no byte wraps and every position in a row is
    // different.
    for (int y = 0; y < 4; ++y)
        for (int i = 0; i < 6 * 6; ++i)
            DibRow(deep.get(), y)[i] = std::uint8_t(y * 40 + i);
    CScopeView* view = OpenDibCopyInImageWindow(deep.get(), 0, QString());
    ASSERT_TRUE(view);
    ProcessEvents();

    QByteArray carried;
    bool cancel = false;
    // The runner stands in for the drag loop of the system. It drops the data on the main window
    // while they still exist and returns the action; DragRowOut() reports true for the copy and
    // false for the ignored drag.
    m_pane->SetDragRunner([&](QWidget*, CIDataObject* data, const QPixmap&, const QPoint&) {
        carried = data->data(kDibMimeType);
        if (cancel)
            return Qt::IgnoreAction;
        Main().DropTarget().OnDrop(data);
        return Qt::CopyAction;
    });
    EXPECT_TRUE(m_pane->DragRowOut(0, QPoint(4, 4)));
    const UndoHistory& history = view->Document()->Undo();
    ASSERT_EQ(history.Entries().size(), 1u);
    ASSERT_TRUE(history.Entries()[0].image);
    const auto* block = reinterpret_cast<const char*>(history.Entries()[0].image.get());
    const int size = int(DibBlockSize(history.Entries()[0].image.get()));
    // The 14 bytes are the file header put in front of the stored block. The opened entry got its
    // image copy for this drag, so it is asserted before the block is read.
    ASSERT_EQ(carried.size(), 14 + size);
    EXPECT_TRUE(carried.startsWith("BM"));
    EXPECT_EQ(carried.mid(14), QByteArray(block, size));
    // The header lies at offset 14 of the file, not aligned for its fields: copied out.
    BITMAPINFOHEADER header{};
    std::memcpy(&header, carried.constData() + 14, sizeof header);
    EXPECT_EQ(header.biBitCount, 48);

    ProcessEvents();
    ASSERT_EQ(Windows().size(), 2);
    CScopeView* dropped = ActiveView();
    ASSERT_TRUE(dropped && dropped != view);
    EXPECT_EQ(dropped->Document()->Image()->biBitCount, 48);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(DibBits(dropped->Document()->Image())), 6 * 6 * 4),
              QByteArray(reinterpret_cast<const char*>(DibBits(view->Document()->Image())), 6 * 6 * 4));
    EXPECT_EQ(view->Document()->Undo().Entries().size(), 1u);
    EXPECT_EQ(view->Document()->Undo().Current(), 0);

    cancel = true;
    // The drop opened another window, whose history the pane then showed. The first history is
    // shown again so that row 0 once more belongs to `view`.
    emit ViewEvents::Instance().undoHistoryShown(&view->Document()->Undo());
    EXPECT_FALSE(m_pane->DragRowOut(0, QPoint(4, 4))) << "a cancelled drag drops nothing";
    EXPECT_FALSE(carried.isEmpty());
    EXPECT_FALSE(m_pane->DragRowOut(5, QPoint(4, 4))) << "no row, no drag";
}

} // namespace

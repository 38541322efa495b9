// Image windows in the whole program as start-up assembles it: a file a second
// start hands over that cannot be opened, and the unit a calibrated image shows
// after it was saved and opened again; an image's file shown in the browse window
// and in a properties box; a new window ends a half-drawn object first.

#include "app/MainFrame.h"
#include "browse/BrowseFrame.h"
#include "browse/BrowsePropertiesBox.h"
#include "browse/FoldersPane.h"
#include "platform/CommandRouter.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/objects/Rect.h"
#include "measure/settings/CurrentUnit.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/SingleInstance.h"
#include "res/CommandIds.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/SkipOrFail.h"
#include "ui/Texts.h"
#include "view/DocumentSaver.h"
#include "view/JpegBlockSegment.h"
#include "view/ImageFrame.h"
#include "view/ScopeFrame.h"
#include "view/ScopeRuler.h"
#include "view/ScopeView.h"
#include "imageui/profile/ProfileDlg.h"
#include "ui/DibMimeData.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/ViewSelection.h"
#include "tests/support/EventLoop.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <thread>

namespace {

// The program's single-instance key, as a second start uses it.
const QString kInstanceKey = QStringLiteral("{1330F37E-709F-44BF-850A-EF43FBFD1662}");

// Boxes shown as a user sees them: modal, with their own event loop, answered a
// moment later as Return would. Their texts are kept.
class ModalBoxes
{
public:
    ModalBoxes()
    {
        m_previous = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_texts << request.text;
            QMessageBox box(QMessageBox::Warning, request.caption, request.text, QMessageBox::Ok, request.owner);
            QTimer::singleShot(100, &box, [&box] { box.accept(); });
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

// A second start of the program with `path` on its command line: from another
// thread standing for the other process, through the program's own channel.
bool SecondStartWith(const QString& path)
{
    std::atomic<bool> done = false;
    bool sent = false;
    std::thread second([&] {
        SingleInstance copy(kInstanceKey);
        QByteArray data(reinterpret_cast<const char*>(path.utf16()), path.size() * 2);
        data.append(2, '\0');
        if (copy.ConnectToFirst(5000)) {
            sent = copy.Send(std::uint32_t(COPYDATA_OPEN), data);
            copy.Send(SingleInstance::kRestoreWindowRequest, {});
        }
        done = true;
    });
    QDeadlineTimer deadline(30000 * kSlowBuildFactor);
    while (!done && !deadline.hasExpired())
        ProcessEvents(20);
    second.join();
    return sent;
}

QList<QMdiSubWindow*> Windows()
{
    return Program::MainFrame().MdiClient()->subWindowList();
}

template <typename Base>
class ViewProgramTestOf : public Base
{
protected:
    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QString WriteImage(const QString& name, int width, int height)
    {
        DibHandle image(DibCreate(width, height, 24));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * 3; ++x)
                DibRow(image.get(), y)[x] = std::uint8_t(x * 7 + y);
        ImageFileInfo info;
        ClearImageFileInfo(info);
        const QString path = m_dir.filePath(name);
        EXPECT_EQ(Tessaro_Save(path, image.get(), &info), 1);
        return path;
    }
    QString UnitPane()
    {
        Program::MainFrame().UpdateStatusPanes();
        return Program::MainFrame().StatusPaneText(ID_INDICATOR_UNIT);
    }

    QTemporaryDir m_dir;
};
using ViewProgramTest = ViewProgramTestOf<OrdinaryProgramTest>;

// A file that cannot be opened, handed over by a second start while an image is
// open, then chosen in File > Open: one box names the file, is answered, and the
// program and its window live on with their image; no window is left for the file.
void ExpectBadFilesAreToldAndTheProgramLivesOn(const QString& goodPath,
                                                const std::vector<std::pair<const char*, QString>>& files)
{
    CScopeFrame* good = Program::OpenImage(goodPath);
    ASSERT_TRUE(good);
    const QPointer<CScopeFrame> kept(good);
    const PackedDib* image = good->View()->Document()->Image();
    for (const auto& [reader, path] : files) {
        for (const bool secondStart : {true, false}) {
            SCOPED_TRACE(std::string(reader) + (secondStart ? " from a second start" : " from File > Open"));
            ModalBoxes boxes;
            if (secondStart)
                ASSERT_TRUE(SecondStartWith(path));
            else
                EXPECT_FALSE(Program::OpenImage(path));
            ProcessEvents(200);
            ASSERT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join("\n--\n").toStdString();
            EXPECT_TRUE(boxes.Texts()[0].endsWith(u'\n' + path)) << "the box names the file\n"
                                                                  << boxes.Texts()[0].toStdString();
            ASSERT_TRUE(kept);
            ASSERT_EQ(Windows().size(), 1);
            EXPECT_EQ(Windows().front()->widget(), good);
            EXPECT_EQ(good->View()->Document()->Image(), image);
        }
    }
}

// The crash: a bad file of each reader of the ordinary edition.
TEST_F(ViewProgramTest, ABadFileFromASecondStartIsAnsweredAndTheProgramLivesOn)
{
    LocalHttpServer server(QByteArray("this is no picture"), false);
    ASSERT_TRUE(server.IsListening());
    QString gone;
    {
        LocalHttpServer closed;
        gone = closed.Url("image.png");
    }
    ExpectBadFilesAreToldAndTheProgramLivesOn(
        WriteImage("good.png", 64, 48),
        {
            {"image library", WriteFile("bad.png", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(40, 'x'))},
            {"program file", WriteFile("bad.tft", QByteArray("BM") + QByteArray(60, '\x01'))},
            {"program file the bzip2 reader refuses", WriteFile("noise.tft", QByteArray(64, '\x5a'))},
            {"missing file", m_dir.filePath("gone.png")},
            {"URL of no picture", server.Url("bad.png")},
            {"URL nobody answers", gone},
        });
    // The program still works: another file opens.
    EXPECT_TRUE(Program::OpenImage(WriteImage("after.png", 16, 12)));
}

using AstronomyViewProgramTest = ViewProgramTestOf<AstronomyProgramTest>;

// The same in the astronomy edition, whose own readers take SER and FITS files.
TEST_F(AstronomyViewProgramTest, ABadSerOrFitsFileFromASecondStartIsAnsweredAndTheProgramLivesOn)
{
    // An SER header of RGB frames that promises ten the file does not hold, a
    // FITS file of three planes of 32-bit floats with no data, and SER and FITS
    // headers that are none.
    QByteArray ser(178, '\0');
    std::memcpy(ser.data(), "LUCAM-RECORDER", 14);
    const auto put = [&ser](int offset, int value) { std::memcpy(ser.data() + offset, &value, 4); };
    put(18, 100);
    put(26, 64);
    put(30, 64);
    put(34, 8);
    put(38, 10);
    QByteArray fits;
    for (const char* card : {"SIMPLE  =                    T", "BITPIX  =                  -32",
                             "NAXIS   =                    3", "NAXIS1  =                    4",
                             "NAXIS2  =                    4", "NAXIS3  =                    7", "END"})
        fits += QByteArray(card).leftJustified(80, ' ');
    fits = fits.leftJustified(2880, ' ');
    ExpectBadFilesAreToldAndTheProgramLivesOn(
        WriteImage("good.png", 64, 48),
        {
            {"SER of RGB frames not there", WriteFile("rgb.ser", ser)},
            {"SER without a header", WriteFile("short.ser", QByteArray(20, '\0'))},
            {"FITS of floats without data", WriteFile("float.fits", fits)},
            {"FITS without a header", WriteFile("noise.fit", QByteArray(100, 'x'))},
        });
    EXPECT_TRUE(Program::OpenImage(WriteImage("after.png", 16, 12)));
}

// Grey FITS files of 12-bit samples, as astronomy capture programs write them with
// "BITDEPTH" 12 (written here by astropy), open as 48-bit images whose samples are
// the file's as stored; a three-plane file takes its depth from "BITDEPTH".
TEST_F(AstronomyViewProgramTest, AGreyFitsFileOpensWithItsSamplesAsStoredWhateverItsBitDepth)
{
    const char* script = R"PY(
import os, sys
import numpy as np
from astropy.io import fits
y, x = np.mgrid[0:8, 0:12]
grey = (y * 300 + x * 7 + 100).astype(np.uint16)
for name, data, depth in [('grey12.fits', grey, 12), ('grey16.fits', grey, None),
                          ('colour36.fits', np.stack([grey, grey, grey]), 36)]:
    h = fits.PrimaryHDU(data)
    if depth:
        h.header['BITDEPTH'] = depth
    h.writeto(os.path.join(sys.argv[1], name))
)PY";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), m_dir.path()});
    if (!python.waitForFinished(60000 * kSlowBuildFactor) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        SkipOrFailWithoutTool("astropy could not write the files: " << python.readAllStandardError().toStdString());

    const struct
    {
        const char* name;
        int bits;
    } files[] = {{"grey12.fits", 48}, {"grey16.fits", 48}, {"colour36.fits", 36}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        CScopeFrame* frame = Program::OpenImage(m_dir.filePath(QString::fromLatin1(file.name)));
        ASSERT_TRUE(frame);
        const PackedDib* image = frame->View()->Document()->Image();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->biBitCount, file.bits);
        Program::MainFrame().UpdateStatusPanes();
        EXPECT_EQ(Program::MainFrame().StatusPaneText(ID_INDICATOR_BITS),
                  QStringLiteral("%1: %2").arg(parlo_string(QStringLiteral("ids_bpp"))).arg(file.bits));
        // Every sample as the file holds it, in all three channels: none scaled to
        // the stated depth.
        std::set<int> rowsFound;
        for (int row = 0; row < 8; ++row) {
            const auto* samples = reinterpret_cast<const std::uint16_t*>(DibRow(image, row));
            const int fileRow = (samples[0] - 100) / 300;
            rowsFound.insert(fileRow);
            for (int x = 0; x < 12; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(samples[3 * x + c], fileRow * 300 + x * 7 + 100) << row << "," << x << "," << c;
        }
        EXPECT_EQ(rowsFound.size(), 8u) << "each row of the file once";
    }
}

// A calibrated image with its measurements, saved and opened again, shows the
// unit it showed before it was closed: status bar, rulers and values alike.
TEST_F(ViewProgramTest, AReopenedCalibratedImageShowsTheSameUnitEverywhere)
{
    const int keep = CurrentLengthUnit;
    CScopeFrame* frame = Program::OpenImage(WriteImage("plain.png", 400, 300));
    ASSERT_TRUE(frame);
    SetCurrentUnit(4); // micrometres
    ASSERT_EQ(CurrentLengthUnit, 4);
    frame->View()->SetCalibration(2.5);
    CLayer* layer = LayerSetAddLayer(&frame->View()->Document()->Layers(), QStringLiteral("Measured"));
    layer->AddShape(new Rect(RectSubKind::Line, ShapeRect{10, 10, 110, 10}));
    ProcessEvents();
    const QString before = UnitPane();
    ASSERT_NE(before, LengthUnitTable[0].name) << "calibrated, the pane names the unit";
    const double rulerBefore = frame->HorizontalRuler()->Resolution();

    const QString saved = m_dir.filePath("calibrated.tif");
    ASSERT_EQ(DocumentSaver(frame->View()->Document()).SaveTo(saved, nullptr), DocumentSaver::Outcome::Saved);
    Program::CloseAllWindows();
    ProcessEvents();

    CScopeFrame* again = Program::OpenImage(saved);
    ASSERT_TRUE(again);
    ProcessEvents();
    EXPECT_EQ(CurrentLengthUnit, 4);
    EXPECT_DOUBLE_EQ(again->View()->Document()->Resolution(), 2.5);
    EXPECT_DOUBLE_EQ(again->HorizontalRuler()->Resolution(), rulerBefore);
    EXPECT_DOUBLE_EQ(again->VerticalRuler()->Resolution(), rulerBefore);
    EXPECT_EQ(UnitPane(), before);
    SetCurrentUnit(keep);
}

// Image > White Balance with the camera SDK's one-push balance the program
// loaded: the selected grey of a picture under a warm cast becomes neutral, with
// an undo entry; without a selection of more than one pixel nothing happens.
TEST_F(ViewProgramTest, WhiteBalanceNeutralisesTheSelectedGreyWithAnUndoEntry)
{
    // A grey card under a warm cast: B 100, G 120, R 150.
    DibHandle card(DibCreate(32, 24, 24));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            std::uint8_t* p = DibRow(card.get(), y) + 3 * x;
            p[0] = 100;
            p[1] = 120;
            p[2] = 150;
        }
    ImageFileInfo info;
    ClearImageFileInfo(info);
    const QString path = m_dir.filePath("card.png");
    ASSERT_EQ(Tessaro_Save(path, card.get(), &info), 1);
    CScopeFrame* frame = Program::OpenImage(path);
    ASSERT_TRUE(frame);
    CScopeView* view = frame->View();
    const auto enabled = [view] {
        CommandUi ui(ID_IMAGE_WHITE_BALANCE);
        view->RunUpdate(ui);
        return ui.IsEnabled();
    };
    ProcessEvents();
    ASSERT_EQ(view->Document()->Image()->biBitCount, 24);
    EXPECT_FALSE(enabled()) << "no selection";

    view->Selection().Set(QRectF(4, 4, 1, 1)); // one pixel: nothing happens
    ASSERT_TRUE(enabled());
    const std::size_t entries = view->Document()->Undo().Entries().size();
    view->RunCommand(ID_IMAGE_WHITE_BALANCE);
    EXPECT_EQ(view->Document()->Undo().Entries().size(), entries);
    EXPECT_EQ(DibRow(view->Document()->Image(), 10)[0], 100);

    view->Selection().Set(QRectF(4, 4, 16, 12));
    view->RunCommand(ID_IMAGE_WHITE_BALANCE);
    const std::uint8_t* p = DibRow(view->Document()->Image(), 10) + 30;
    EXPECT_LE(std::abs(int(p[0]) - int(p[1])), 2);
    EXPECT_LE(std::abs(int(p[2]) - int(p[1])), 2);
    ASSERT_EQ(view->Document()->Undo().Entries().size(), entries + 1);
    EXPECT_TRUE(frame->windowTitle().endsWith(QLatin1Char('*'))) << frame->windowTitle().toStdString();
    EXPECT_EQ(view->Document()->Undo().Entries().back().label, parlo_string(QStringLiteral("ids_whitebalance")));

    view->Document()->Undo().StepBack();
    EXPECT_EQ(DibRow(view->Document()->Image(), 10)[30], 100);
}

// The line profile's graph, captured, opens as a new image window holding the
// same picture the graph copies to the clipboard.
TEST_F(ViewProgramTest, TheCapturedProfileGraphOpensInANewImageWindow)
{
    CScopeFrame* frame = Program::OpenImage(WriteImage("lined.png", 40, 30));
    ASSERT_TRUE(frame);
    CScopeView* view = frame->View();
    LayerSet& set = view->Document()->Layers();
    if (!set.currentLayer)
        LayerSetAddLayer(&set);
    auto* line = new Rect(RectSubKind::Line, ShapeRect{0, 5, 30, 20});
    LayerSetAddShape(&set, line);
    LayerSetClearSelection(&set);
    LayerSetSelect(&set, line, false, false);
    ASSERT_TRUE(view->RunCommand(ID_PROCESS_PROFILE));
    ProcessEvents();
    CProfileDlg* dialog = ProfileDialog();
    ASSERT_TRUE(dialog);

    QApplication::clipboard()->clear();
    dialog->RunCommand(ID_PROFILE_COPY);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && HasDibMimeData(data));
    const QByteArray bytes = DibBytesFromMimeData(data);
    DibHandle copied(DibFromBytes(bytes.constData(), std::size_t(bytes.size())));
    ASSERT_TRUE(copied);

    const int before = int(Windows().size());
    dialog->RunCommand(ID_PROFILE_CAPTURE);
    ProcessEvents();
    ASSERT_EQ(int(Windows().size()), before + 1) << "the capture opens no window";
    auto* opened = qobject_cast<CScopeFrame*>(Program::MainFrame().MdiClient()->activeSubWindow()->widget());
    ASSERT_TRUE(opened);
    ASSERT_NE(opened, frame);
    const PackedDib* image = opened->View()->Document()->Image();
    ASSERT_TRUE(image);
    ASSERT_EQ(DibComputeSize(image), DibComputeSize(copied.get()));
    EXPECT_EQ(std::memcmp(DibBits(image), DibBits(copied.get()),
                          DibComputeSize(copied.get()) - DibPixelOffset(copied.get())),
              0);
}

} // namespace

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// File > Save of a JPEG image: changed measurements alone go into the file
// without a word and without touching its picture; a changed picture is
// compressed again, and the user is told so the first time for each file.
TEST_F(ViewProgramTest, AJpegWhosePictureIsCompressedAgainSaysSoOnceForEachFile)
{
    const QString photo = m_dir.filePath("photo.jpg");
    const QString other = m_dir.filePath("other.jpeg");
    for (const QString& path : {photo, other}) {
        DibHandle image(DibCreate(80, 60, 24));
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80 * 3; ++x)
                DibRow(image.get(), y)[x] = std::uint8_t(x * 3 + y * 2);
        ImageFileInfo info;
        ClearImageFileInfo(info);
        QFile::remove(path);
        ASSERT_EQ(Tessaro_Save(path, image.get(), &info), 1) << info.Error().toStdString();
    }
    ModalBoxes boxes;
    CScopeFrame* frame = Program::OpenImage(photo);
    ASSERT_TRUE(frame);

    // Measurements only: the picture's bytes stay, nothing is said.
    const QByteArray original = FileBytes(photo);
    CLayer* layer = LayerSetAddLayer(&frame->View()->Document()->Layers(), QStringLiteral("Measured"));
    layer->AddShape(new Rect(RectSubKind::Line, ShapeRect{5, 5, 50, 5}));
    frame->View()->Document()->SetLayersModifiedFlag(true);
    ASSERT_TRUE(Program::Trigger(ID_FILE_SAVE));
    ProcessEvents();
    EXPECT_TRUE(boxes.Texts().isEmpty()) << boxes.Texts().join('\n').toStdString();
    EXPECT_NE(FileBytes(photo), original) << "the measurements went in";
    EXPECT_EQ(ReplaceJpegMeasurementSegment(FileBytes(photo), QByteArray()).value_or(QByteArray()), original)
        << "without its measurements the file is the one read";

    // The picture changed: compressed again, said once for this file.
    const QString told = Text(u"ids_jpegagain").arg(QFileInfo(photo).absoluteFilePath());
    for (int save = 0; save < 2; ++save) {
        ASSERT_TRUE(Program::Trigger(ID_IMAGE_INVERT));
        ASSERT_TRUE(frame->View()->Flags() & CScopeView::FlagImageModified);
        ASSERT_TRUE(Program::Trigger(ID_FILE_SAVE));
        ProcessEvents();
        EXPECT_FALSE(frame->View()->Flags() & CScopeView::FlagImageModified);
        EXPECT_EQ(boxes.Texts(), QStringList{told}) << save;
    }
    DibHandle saved(Tessaro_Open(photo, nullptr));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->biWidth, 80);

    // Another file is told about on its own.
    CScopeFrame* second = Program::OpenImage(other);
    ASSERT_TRUE(second);
    ASSERT_TRUE(Program::Trigger(ID_IMAGE_INVERT));
    ASSERT_TRUE(Program::Trigger(ID_FILE_SAVE));
    ProcessEvents();
    EXPECT_EQ(boxes.Texts(), (QStringList{told, Text(u"ids_jpegagain").arg(QFileInfo(other).absoluteFilePath())}));
}

// Browse Folder and the file's properties, from an image window.
TEST_F(ViewProgramTest, BrowseAndPropertiesActOnTheImageFile)
{
    const QString onDisk = WriteImage("cells.png", 16, 8);
    const QString folder = QFileInfo(onDisk).absolutePath();
    CScopeFrame* frame = Program::OpenImage(onDisk);
    ASSERT_TRUE(frame);
    CScopeView* view = frame->View();
    const auto enabled = [view](UINT id) {
        CommandUi ui(id);
        view->RunUpdate(ui);
        return ui.IsEnabled();
    };
    const auto propertiesBoxes = [] {
        QList<CBrowsePropertiesBox*> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<CBrowsePropertiesBox*>(widget); box && box->isVisible())
                boxes << box;
        return boxes;
    };
    EXPECT_TRUE(enabled(ID_FILE_BROWSE_FOLDER));
    EXPECT_TRUE(enabled(ID_IMAGE_FILE_PROPERTIES));

    view->RunCommand(ID_FILE_BROWSE_FOLDER);
    ProcessEvents(50);
    bool browsing = false;
    for (QMdiSubWindow* child : Windows())
        browsing = browsing || qobject_cast<CBrowseFrame*>(child->widget()) != nullptr;
    EXPECT_TRUE(browsing) << "no browse window";
    QString selected;
    ASSERT_TRUE(CurrentFoldersPane());
    EXPECT_TRUE(CurrentFoldersPane()->GetSelectedFolder(selected));
    EXPECT_EQ(QFileInfo(selected).canonicalFilePath(), QFileInfo(folder).canonicalFilePath());

    // The desktop's file manager answers when there is one; here the program's box.
    view->RunCommand(ID_IMAGE_FILE_PROPERTIES);
    ProcessEvents(50);
    const QList<CBrowsePropertiesBox*> boxes = propertiesBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->windowTitle(), QStringLiteral("cells.png"));
    auto* shownFolder = boxes[0]->findChild<QLabel*>(QStringLiteral("folder"));
    ASSERT_TRUE(shownFolder);
    EXPECT_EQ(shownFolder->text(), folder);
    boxes[0]->close();
    ProcessEvents();

    // A file that is gone has no properties, though its folder can still be shown.
    QFile::remove(onDisk);
    EXPECT_FALSE(enabled(ID_IMAGE_FILE_PROPERTIES));
    EXPECT_TRUE(enabled(ID_FILE_BROWSE_FOLDER));
    view->RunCommand(ID_IMAGE_FILE_PROPERTIES);
    ProcessEvents(50);
    EXPECT_TRUE(propertiesBoxes().isEmpty());
}

// A window made while an object is half drawn in another: the program's tools
// end the drawing before the new window is made, so the object is not left
// half drawn in a window that lost the focus.
TEST_F(ViewProgramTest, ANewWindowEndsTheToolInteractionsBeforeItIsMade)
{
    CScopeFrame* frame = Program::OpenImage(WriteImage(QStringLiteral("cells.png"), 200, 100));
    ASSERT_TRUE(frame);
    CScopeView* view = frame->View();
    ASSERT_TRUE(view->RunCommand(ID_MEASURE_LINE));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->ImageToClientPoint(QPoint(20, 20)));
    ASSERT_EQ(DrawingWindow, view) << "the line is not being drawn";

    std::vector<std::string> order;
    Program::MainFrame().CreateChildFrame(
        [&order]() -> QWidget* {
            order.push_back(DrawingWindow ? "create while drawing" : "create");
            return CImageFrame::CreateObject(Program::MainFrame().Settings(), Program::MainFrame().Offers(), Program::MainFrame().Services());
        },
        130, true);
    EXPECT_EQ(order, std::vector<std::string>{"create"});
    EXPECT_EQ(DrawingWindow, nullptr);
    ASSERT_TRUE(view->Document()->Layers().currentLayer);
    EXPECT_TRUE(view->Document()->Layers().currentLayer->shapes.empty()) << "the half-drawn line is dropped";
}

} // namespace

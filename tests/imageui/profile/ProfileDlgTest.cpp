// The line profile dialog on views made by the test: the hint, the toolbar states,
// the exports, copy and capture, and what the graph keeps when it gets nothing new.

#include "tests/view/ViewFixtures.h"

#include "imaging/DibGeometry.h"
#include "imageui/commands/ImageCommands.h"
#include "imageui/commands/ProcessingSettings.h"
#include "imageui/commands/LineProfile.h"
#include "imageui/profile/ProfileDlg.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/ShapeTypes.h"
#include "platform/KnownFolders.h"
#include "platform/MessageBox.h"
#include "platform/ooxml/XlsxReader.h"
#include "res/CommandIds.h"
#include "tests/measure/objects/TestShapes.h"
#include "tests/support/TestEnvironment.h"
#include "ui/DibMimeData.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>
#include <functional>
#include <string>

namespace {

// A line the tests can put on a layer and resize through its bounds.
class LineShape : public TestShape
{
public:
    explicit LineShape(ShapeRect rect) : TestShape(ShapeKind::Line, rect) {}
    void GetGeometry(ShapeGeometry* geometry) const override
    {
        // The base fills the whole structure first and the type is set afterwards; the other way
        // round the base could overwrite it.
        TestShape::GetGeometry(geometry);
        geometry->typeId = 2;
    }
};

// Tests open an image, select a line on it and run the Profile command, which shows the one dialog
// they share through ProfileDialog(). Message boxes are recorded rather than shown, and the
// dialog's prompts are replaced by functions that answer at once, so no test waits for a user.
class ProfileDlgTest : public ::testing::Test
{
protected:
    // The commands the dialogs register, which the views made get.
    ImageCommandTable commands;

    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        g_zentilKey.path = QStringLiteral("zentil");
        // The commands are registered before a test makes its first view, because a view gets the
        // commands that are there when it is made.
        InstallImageCommands(commands);
        InstallProfileDialog(commands);
        previous = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes.push_back(r.text);
            // The mask leaves only the icon bits of the type, so a test can compare them without
            // regard to the box's buttons.
            icons.push_back(r.type & MB_ICONMASK);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The dialog goes first, while the views it may be bound to still exist: they belong to
        // main, which is destroyed only after TearDown. Deleting is harmless if no test made a
        // dialog, since the pointer is then null. The recording handler uses this fixture, so the
        // previous one must be back before the fixture ends.
        delete ProfileDialog();
        RemoveImageCommands();
        SetMessageBoxHandler(previous);
        g_zentilKey.path.clear();
    }

    // The image is moved into the view. The returned view lives as long as its frame, which one
    // test deletes on purpose.
    CScopeView* OpenImage(DibHandle image)
    {
        auto* frame = new CImageFrame(main.settings);
        main.Add(frame);
        frame->View()->SetImage(std::move(image), CScopeView::UpdateGeometry, 0);
        return frame->View();
    }
    static LineShape* AddLine(CScopeView* view, ShapeRect rect)
    {
        // A layer is added only if there is none yet, as a shape needs one to lie on. Clearing the
        // selection before selecting leaves the new line as the only selected shape, so the
        // profile cannot come from an older one.
        LayerSet& set = view->Document()->Layers();
        if (!set.currentLayer)
            LayerSetAddLayer(&set);
        auto* line = new LineShape(rect);
        LayerSetAddShape(&set, line);
        LayerSetClearSelection(&set);
        LayerSetSelect(&set, line, false, false);
        return line;
    }
    // The Profile command of the view: shows the dialog bound to it.
    static CProfileDlg* Profile(CScopeView* view)
    {
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The events are run before the dialog is handed back, so the hint has been counted
        // by the time a test looks.
        EXPECT_TRUE(view->RunCommand(ID_PROCESS_PROFILE));
        ProcessEvents();
        return ProfileDialog();
    }
    // Only boxes with exactly the hint's text count; reports of failed exports do not disturb the
    // number.
    int Hints() const { return int(std::count(boxes.begin(), boxes.end(), parlo_string("ids_lptips"))); }
    static bool Enabled(CProfileDlg* dialog, UINT id) { return dialog->ToolBar()->Button(id)->isEnabled(); }
    // Reads back what the graph holds rather than what the line would give now. The tests rely on
    // that difference when the graph is meant to keep its old curves.
    static std::vector<COLORREF16> Shown(CProfileDlg* dialog, int* fullScale = nullptr)
    {
        std::vector<COLORREF16> samples;
        int scale = 0;
        dialog->Graph()->GetData(samples, &scale);
        if (fullScale)
            *fullScale = scale;
        return samples;
    }
    // Runs the text export into a file of the test; its bytes.
    QByteArray ExportText(CProfileDlg* dialog, const ProfileColumns& columns = {true, true, true, true})
    {
        const QString path = dir.filePath("profile.txt");
        QFile::remove(path);
        // The prompts stay in the dialog after this function returns, so they hold copies of the
        // path and the columns, not references.
        dialog->UserPrompts().textFile = [path](QWidget*) { return path; };
        dialog->UserPrompts().channels = [columns](QWidget*, ProfileColumns& c) {
            c = columns;
            return true;
        };
        dialog->RunCommand(ID_PROFILE_EXPORT_TEXT);
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    // Runs the workbook export; the cells the spreadsheet application would get.
    QMap<QString, QString> ExportWorkbook(CProfileDlg* dialog)
    {
        QMap<QString, QString> cells;
        // The file is read and removed inside the callback, while the command runs. The callback
        // refers to the local map, so it is set anew for each workbook export.
        dialog->UserPrompts().openWorkbook = [&cells](const QString& path) {
            XlsxReader reader;
            if (reader.Open(path))
                cells = reader.Cells();
            QFile::remove(path);
            // Opened tells the export that the file was taken over; NoHandler, used in the failure
            // test, leads to a kept copy and a message.
            return DesktopOpenResult::Opened;
        };
        dialog->RunCommand(ID_PROFILE_EXPORT_EXCEL);
        return cells;
    }

    // Members are destroyed in reverse order, so main and its views go before the command table
    // declared above it.
    TestMainWindow main;
    QTemporaryDir dir;
    std::vector<QString> boxes;
    std::vector<UINT> icons;
    MessageBoxHandler previous;
};

TEST_F(ProfileDlgTest, TheHintShowsOncePerShowingWhileNoLineIsSelected)
{
    CScopeView* view = OpenImage(DibHandle(DibCreate(40, 30, 24)));
    CProfileDlg* dialog = Profile(view);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->View(), view);
    EXPECT_EQ(Hints(), 1);
    EXPECT_EQ(icons.back(), UINT(MB_ICONINFORMATION));
    // Without samples there is nothing to zoom, fit or export. Copy stays enabled because it takes
    // the picture of the graph, empty or not.
    for (UINT id : {ID_PROFILE_BEST_FIT, ID_HISTOGRAM_ZOOMIN_X, ID_HISTOGRAM_ZOOMOUT_X, ID_HISTOGRAM_ZOOMIN_Y,
                    ID_HISTOGRAM_ZOOMOUT_Y, ID_PROFILE_EXPORT_TEXT, ID_PROFILE_EXPORT_EXCEL})
        EXPECT_FALSE(Enabled(dialog, id)) << id;
    EXPECT_TRUE(Enabled(dialog, ID_PROFILE_COPY));

    dialog->UpdateProfile();
    ProcessEvents();
    // An update while the dialog stays open does not repeat the hint.
    EXPECT_EQ(Hints(), 1);

    dialog->reject(); // the close box hides it
    EXPECT_FALSE(dialog->isVisible());
    // Hiding arms the hint again, and the next Profile command shows the same dialog object once
    // more with a second hint.
    EXPECT_TRUE(dialog->TipPending());
    EXPECT_EQ(Profile(view), dialog);
    EXPECT_EQ(Hints(), 2);

    // Samples clear the pending hint and enable the buttons.
    dialog->reject();
    AddLine(view, {2, 2, 30, 2});
    Profile(view);
    // The count stays at 2: with a line selected, this showing needs no hint.
    EXPECT_EQ(Hints(), 2);
    EXPECT_FALSE(dialog->TipPending());
    for (UINT id : {ID_PROFILE_BEST_FIT, ID_PROFILE_EXPORT_TEXT, ID_PROFILE_EXPORT_EXCEL})
        EXPECT_TRUE(Enabled(dialog, id)) << id;
    EXPECT_EQ(dialog->ToolBar()->Button(ID_HISTOGRAM_ZOOMIN_X)->toolTip(), QStringLiteral("X Zoom In"));
    EXPECT_EQ(dialog->ToolBar()->Button(ID_HISTOGRAM_ZOOMOUT_Y)->toolTip(), QStringLiteral("Y Zoom Out"));
}

TEST_F(ProfileDlgTest, GreyProfilesExportOneColumnAndColourOnesTheTickedColumns)
{
    // An 8-bit grey image, and a colour image whose line runs over grey pixels only.
    DibHandle grey(DibCreate(20, 10, 8));
    DibHandle colour(DibCreate(20, 10, 24));
    // Row 4 holds 0, 10, 20 and so on in both images, so the two must export the same text.
    for (int x = 0; x < 20; ++x) {
        DibRow(grey.get(), 4)[x] = std::uint8_t(x * 10);
        std::uint8_t* p = DibRow(colour.get(), 4) + 3 * x;
        p[0] = p[1] = p[2] = std::uint8_t(x * 10);
        // The colour pixels lie one row below the line. The colour image still exports a single
        // column, so the choice depends on the samples along the line and not on the image's
        // format.
        DibRow(colour.get(), 5)[3 * x] = 200; // blue, off the line
    }
    for (DibHandle* image : {&grey, &colour}) {
        CScopeView* view = OpenImage(std::move(*image));
        // The end point is not sampled: from 0 to 3 gives the pixels 0, 1 and 2, hence three rows
        // in the export.
        AddLine(view, {0, 4, 3, 4});
        CProfileDlg* dialog = Profile(view);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(ExportText(dialog), QByteArray("0\r\n10\r\n20\r\n"));
        EXPECT_EQ(ExportWorkbook(dialog), (QMap<QString, QString>{{"A1", "0"}, {"A2", "10"}, {"A3", "20"}}));
        dialog->reject();
    }

    // A colour line with a white pixel: 255 in every column.
    DibHandle mixed(DibCreate(8, 4, 24));
    std::uint8_t* row = DibRow(mixed.get(), 1);
    // Only the three bytes of pixel 0 are set to 255, which makes it white.
    std::memset(row, 255, 3);
    row[3] = 30; // blue of pixel 1
    CScopeView* view = OpenImage(std::move(mixed));
    AddLine(view, {0, 1, 2, 1});
    CProfileDlg* dialog = Profile(view);
    // The columns are red, green, blue and luma. Pixel 1 has only blue, 30, and its luma is 0.114
    // x 30 = 3.42, written as 3.
    EXPECT_EQ(ExportText(dialog), QByteArray("255\t255\t255\t255\r\n0\t0\t30\t3\r\n"));
    EXPECT_EQ(ExportText(dialog, {false, false, false, true}), QByteArray("255\r\n3\r\n"));
    // With no column ticked, each sample still writes its line end.
    EXPECT_EQ(ExportText(dialog, {false, false, false, false}), QByteArray("\r\n\r\n"));
    const QMap<QString, QString> cells = ExportWorkbook(dialog);
    // Two samples fill rows 1 and 2, and the four columns become A to D in the order of the text
    // export.
    EXPECT_EQ(cells.keys(), (QStringList{"A1", "A2", "B1", "B2", "C1", "C2", "D1", "D2"}));
    EXPECT_EQ(cells.value("D1"), "255");

    // A cancelled channel choice writes nothing.
    dialog->UserPrompts().channels = [](QWidget*, ProfileColumns&) { return false; };
    bool asked = false;
    dialog->UserPrompts().textFile = [&asked](QWidget*) {
        asked = true;
        return QString();
    };
    dialog->RunCommand(ID_PROFILE_EXPORT_TEXT);
    // The channels are asked for before the file name, so a cancel there means the second prompt
    // does not come up.
    EXPECT_FALSE(asked);
}

TEST_F(ProfileDlgTest, ExportFailuresAreReportedAndLeaveNoFile)
{
    // 48 bits give each channel 16, so a pixel takes six bytes and values run up to 65535.
    DibHandle deep(DibCreate(10, 4, 48));
    std::uint16_t yellow[3] = {0, 65535, 65535}; // blue, green, red
    std::memcpy(DibRow(deep.get(), 2), yellow, sizeof yellow);
    CScopeView* view = OpenImage(std::move(deep));
    AddLine(view, {0, 2, 2, 2});
    CProfileDlg* dialog = Profile(view);
    int fullScale = 0;
    ASSERT_EQ(Shown(dialog, &fullScale).size(), 2u);
    EXPECT_EQ(fullScale, 65535);
    // The first pixel is yellow: (0.299 + 0.587) x 65535 is about 58064, its luma. The values are
    // exported at full depth, not scaled down to 8 bits.
    EXPECT_EQ(ExportText(dialog), QByteArray("65535\t65535\t0\t58064\r\n0\t0\t0\t0\r\n"));

    const QString missing = dir.filePath("no/such/folder/profile.txt");
    // The folder does not exist, so the file cannot be created. The channel prompt set by
    // ExportText is still in place and lets the export get as far as opening the file.
    dialog->UserPrompts().textFile = [missing](QWidget*) { return missing; };
    boxes.clear();
    dialog->RunCommand(ID_PROFILE_EXPORT_TEXT);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(QFile::exists(missing));

    QString handed;
    // This prompt notes the path and reports that no application takes workbooks; unlike the one
    // in ExportWorkbook it leaves the file where it is.
    dialog->UserPrompts().openWorkbook = [&handed](const QString& path) {
        handed = path;
        return DesktopOpenResult::NoHandler;
    };
    boxes.clear();
    dialog->RunCommand(ID_PROFILE_EXPORT_EXCEL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(icons.back(), UINT(MB_ICONEXCLAMATION));
    EXPECT_TRUE(handed.endsWith(".xlsx"));
    // The workbook is kept in the documents folder, and the box says where.
    const QString kept = QDir(DocumentsFolder()).filePath(QFileInfo(handed).fileName());
    EXPECT_EQ(boxes.front(), parlo_string("ids_noexcel") + u'\n' + parlo_string("ids_exportkept").arg(kept));
    // size() is 0 for a file that does not exist, so this proves both that the copy is there and
    // that it has content.
    EXPECT_TRUE(QFileInfo(kept).size() > 0);
    EXPECT_FALSE(QFile::exists(handed));
    // The documents folder is not part of the temporary folder, so the test takes its copy away
    // itself.
    QFile::remove(kept);
}

TEST_F(ProfileDlgTest, StatisticsCopyAndCaptureWorkOnTheGraph)
{
    CScopeView* view = OpenImage(DibHandle(DibCreate(40, 30, 24)));
    AddLine(view, {0, 5, 30, 20});
    CProfileDlg* dialog = Profile(view);
    ASSERT_TRUE(dialog);

    // The starting state comes from the settings and is read rather than assumed.
    const bool shown = dialog->Graph()->GetShowStats();
    dialog->RunCommand(ID_PROFILE_STAT);
    ProcessEvents();
    EXPECT_EQ(dialog->Graph()->GetShowStats(), !shown);
    EXPECT_EQ(ReadProcessingDword("Profile", "Stat", 7), shown ? 0u : 1u);
    EXPECT_EQ(dialog->ToolBar()->Button(ID_PROFILE_STAT)->isChecked(), !shown);
    dialog->RunCommand(ID_PROFILE_STAT);
    // The second toggle also puts the stored choice back to what the graph showed at the start.
    EXPECT_EQ(ReadProcessingDword("Profile", "Stat", 7), shown ? 1u : 0u);

    dialog->UserPrompts().color = [](QWidget*, COLORREF& c) {
        c = 0x00FF00;
        return true;
    };
    dialog->RunCommand(ID_PROFILE_BACKGROUND);
    EXPECT_EQ(dialog->Graph()->GetBackColor(), COLORREF(0x00FF00));

    // Emptied first, so that the data found below can only come from the copy command.
    QApplication::clipboard()->clear();
    dialog->RunCommand(ID_PROFILE_COPY);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && HasDibMimeData(data));
    const QByteArray bytes = DibBytesFromMimeData(data);
    DibHandle copied(DibFromBytes(bytes.constData(), std::size_t(bytes.size())));
    ASSERT_TRUE(copied);
    const QSize size = dialog->GraphWidget()->size();
    // Equal heights also mean that biHeight is positive, the form of a bitmap stored from the
    // bottom row up.
    EXPECT_EQ(QSize(copied->biWidth, copied->biHeight), size);
    EXPECT_EQ(data->imageData().value<QImage>().size(), size);
    // Capture opens the graph in a new image window: ViewProgramTest.
}

TEST_F(ProfileDlgTest, TheGraphKeepsItsCurvesForTooManySamplesAndAGoneView)
{
    const int width = 600000; // more samples than the graph holds
    DibHandle wide(DibCreate(width, 2, 24));
    std::memset(DibRow(wide.get(), 0), 90, std::size_t(width) * 3);
    CScopeView* view = OpenImage(std::move(wide));
    // The line starts short, with three samples, so the graph has known curves to fall back on.
    LineShape* line = AddLine(view, {0, 0, 3, 0});
    CProfileDlg* dialog = Profile(view);
    ASSERT_EQ(Shown(dialog).size(), 3u);

    line->bounds = {0, 0, width, 0};
    dialog->UpdateProfile();
    // The 600000 samples are refused as a whole: the graph is neither cleared nor filled with a
    // part of them.
    EXPECT_EQ(Shown(dialog).size(), 3u);

    // The view goes: the dialog lets go of it and keeps what it shows.
    delete main.area->subWindowList().front();
    ProcessEvents();
    EXPECT_EQ(dialog->View(), nullptr);
    // Neither a refresh without a view nor an update of a dialog that has lost its view may touch
    // the curves.
    RefreshProfileDialog(nullptr);
    dialog->UpdateProfile();
    EXPECT_EQ(Shown(dialog).size(), 3u);
}

TEST_F(ProfileDlgTest, AHiddenDialogIsNotRefreshed)
{
    DibHandle image(DibCreate(20, 10, 24));
    CScopeView* view = OpenImage(std::move(image));
    LineShape* line = AddLine(view, {0, 1, 4, 1});
    CProfileDlg* dialog = Profile(view);
    ASSERT_EQ(Shown(dialog).size(), 4u);
    dialog->reject();
    // The bounds are written directly, so nothing tells the dialog about the change. Only the two
    // refresh calls below could bring it, and they pass over a hidden dialog.
    line->bounds = {0, 1, 8, 1};
    RefreshProfileDialog(view);
    RefreshProfileIfShown(view);
    EXPECT_EQ(Shown(dialog).size(), 4u);
    Profile(view);
    // Showing the dialog again reads the line afresh, so the change made while it was hidden
    // appears now.
    EXPECT_EQ(Shown(dialog).size(), 8u);
}

TEST_F(ProfileDlgTest, OnTheLiveWindowTheCurvesFollowTheFrames)
{
    auto* live = new CVideoFrame(main.settings);
    main.Add(live, QSize(640, 480));
    CScopeView* view = live->View();
    QObject sink;
    std::u16string path = u"sim:vid_5a50&pid_0100#uvc", name = u"sim";
    // The description points into the two strings, which therefore have to live at least as long
    // as it is used.
    VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, 0, nullptr};
    HVELCOR capture = velcor_device(live, view, &desc);
    ASSERT_TRUE(capture);
    live->SetCaptureHandle(capture);
    live->SetLiveSource(VELCOR_KIND_VIDEO_CLASS, 0, 0);
    ASSERT_EQ(velcor_start(capture, nullptr), 0);

    ShowProfileDialog();
    CProfileDlg* dialog = ProfileDialog();
    ASSERT_TRUE(dialog);
    dialog->SetView(view);
    // The frames' notices bring the curves. The stream's start lays the view out
    // afresh, which may take a line drawn before it away: it is drawn again then.
    ASSERT_TRUE(WaitUntil([&] {
        if (!HasProfileLine(view))
            AddLine(view, {0, 100, 200, 100});
        // No update is asked for here: the curves must arrive through the frames alone, within 20
        // seconds.
        return dialog->Graph()->HasData();
    }, 20000));
    const std::vector<COLORREF16> first = Shown(dialog);
    EXPECT_EQ(first.size(), 200u);
    const auto same = [](const std::vector<COLORREF16>& a, const std::vector<COLORREF16>& b) {
        // Sizes are compared first, because std::equal reads as many elements from b as a has.
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](const COLORREF16& x, const COLORREF16& y) {
                   return x.red == y.red && x.green == y.green && x.blue == y.blue;
               });
    };
    // The first curves were copied, so a difference means that a later frame has replaced what the
    // graph shows.
    EXPECT_TRUE(WaitUntil([&] { return !same(Shown(dialog), first); }, 20000));
    // The stream is stopped before the frame lets go of its handle, and both happen before the
    // window is destroyed.
    velcor_stop(capture, 0);
    live->SetCaptureHandle(nullptr);
}

} // namespace

// What follows the active image view in the program as start-up assembles it, and
// the view's commands that reach the measurement tools, the line profile, the
// camera and the SER reader: the zoom box and the count list follow activation;
// the profile graph follows the line when the current layer or the selection
// changes; a paste of objects, a scale bar, the drawing order and the choice of a
// measurement kind act on the real layers and tools; a live view copies a grabbed
// frame; an SER frame is deleted from the file or, unreadable, leaves the image.

#include "app/MainFrame.h"
#include "core/ZoomText.h"
#include "imageui/dialogs/Graph.h"
#include "imageui/profile/ProfileDlg.h"
#include "libs/velcor/velcor.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/Rect.h"
#include "measure/objects/Scalebar.h"
#include "app/ScopeApp.h"
#include "measure/tools/MeasureToolSet.h"
#include "view/counting/CountResultList.h"
#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "ui/DibMimeData.h"
#include "ui/Texts.h"
#include "view/MouseMode.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/SerFrame.h"
#include "view/VideoFrame.h"
#include "view/ViewCommandSet.h"
#include "view/ViewMeasureCommands.h"
#include "view/ViewMouseMode.h"
#include "view/ViewPanes.h"
#include "view/ViewSaveCommands.h"
#include "view/ViewSelection.h"
#include "view/ViewTools.h"
#include "view/ViewZoom.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

bool Enabled(CScopeView* view, UINT id)
{
    CommandUi ui(id);
    EXPECT_TRUE(view->RunUpdate(ui)) << id;
    return ui.IsEnabled();
}

// Answers the next modal dialog once it shows.
void WhenDialogShows(std::function<void(QDialog*)> act)
{
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        act(dialog);
    });
}

// The DIB form on the clipboard, read back as a drop or paste reads it.
DibHandle ClipboardImage()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !HasDibMimeData(data))
        return DibHandle();
    const QByteArray bytes = DibBytesFromMimeData(data);
    return DibHandle(DibFromBytes(bytes.constData(), std::size_t(bytes.size())));
}

template <typename Base>
class ActiveViewProgramTestOf : public Base
{
protected:
    // An image file of that size: a grey ramp, or colours that differ per channel.
    QString WriteImage(const QString& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb((x * 7 + y) & 0xFF, (x + y * 5) & 0xFF, (x * 3) & 0xFF));
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    CScopeView* Open(const QString& path)
    {
        CScopeFrame* frame = Program::OpenImage(path);
        EXPECT_TRUE(frame);
        return frame ? frame->View() : nullptr;
    }
    static void Activate(CScopeView* view)
    {
        QMdiSubWindow* sub = nullptr;
        for (QWidget* parent = view->parentWidget(); parent && !sub; parent = parent->parentWidget())
            sub = qobject_cast<QMdiSubWindow*>(parent);
        ASSERT_TRUE(sub);
        sub->mdiArea()->setActiveSubWindow(sub);
        ProcessEvents();
    }
    static QString ZoomBoxShows()
    {
        auto* box = qobject_cast<QComboBox*>(Program::MainFrame().ToolbarBoxes().ZoomBox());
        return box ? box->currentText() : QString();
    }
    static QString ZoomText(unsigned num, unsigned den) { return ZoomBoxText(num, den, theApp.DecimalSeparator()); }
    // The samples the profile graph shows.
    static std::vector<COLORREF16> Profile()
    {
        std::vector<COLORREF16> samples;
        int fullScale = 0;
        if (ProfileDialog())
            ProfileDialog()->Graph()->GetData(samples, &fullScale);
        return samples;
    }

    QTemporaryDir m_dir;
};
using ActiveViewProgramTest = ActiveViewProgramTestOf<OrdinaryProgramTest>;
using AstronomyActiveViewProgramTest = ActiveViewProgramTestOf<AstronomyProgramTest>;

TEST_F(ActiveViewProgramTest, TheZoomBoxAndTheCountListFollowTheActiveImage)
{
    CScopeView* grey = Open(WriteImage("grey.png", 40, 30));
    CScopeView* colour = Open(WriteImage("colour.png", 50, 20));
    ASSERT_TRUE(grey && colour);
    grey->Zooming().SetRatio(1, 2);
    colour->Zooming().SetRatio(3, 1);

    Activate(grey);
    EXPECT_EQ(ZoomBoxShows(), ZoomText(1, 2));
    ASSERT_TRUE(CountResultList());
    EXPECT_EQ(CountResultList()->AttachedView(), grey);

    Activate(colour);
    EXPECT_EQ(ZoomBoxShows(), ZoomText(3, 1));
    EXPECT_EQ(CountResultList()->AttachedView(), colour);

    // Every zoom change of the view shows too; a window behind it leaves the box.
    colour->Zooming().SetRatio(1, 4);
    EXPECT_EQ(ZoomBoxShows(), ZoomText(1, 4));
    grey->Zooming().SetRatio(5, 1);
    EXPECT_EQ(ZoomBoxShows(), ZoomText(1, 4));
}

TEST_F(ActiveViewProgramTest, TheProfileFollowsTheLineWhenTheLayerOrTheSelectionChanges)
{
    CScopeView* view = Open(WriteImage("lined.png", 60, 40));
    ASSERT_TRUE(view);
    LayerSet& set = view->Document()->Layers();
    LayerSetAddLayer(&set);
    auto* line = new Rect(RectSubKind::Line, ShapeRect{0, 5, 30, 5});
    LayerSetAddShape(&set, line);
    LayerSetClearSelection(&set);
    LayerSetSelect(&set, line, false, false);
    ASSERT_TRUE(view->RunCommand(ID_PROCESS_PROFILE));
    ProcessEvents();
    ASSERT_TRUE(ProfileDialog() && ProfileDialog()->isVisible());
    const std::size_t first = Profile().size();
    ASSERT_GT(first, 0u);

    // 7 leaves the graph alone; 6 (the selection) and 8 (the current layer) read
    // the line again.
    line->bounds = ShapeRect{0, 5, 50, 5};
    view->Panes().OnMeasureChange(7);
    EXPECT_EQ(Profile().size(), first);
    view->Panes().OnMeasureChange(6);
    const std::size_t second = Profile().size();
    EXPECT_GT(second, first);
    line->bounds = ShapeRect{0, 5, 10, 5};
    view->Panes().OnMeasureChange(8);
    EXPECT_LT(Profile().size(), second);
    ProfileDialog()->close();
}

TEST_F(ActiveViewProgramTest, PasteIntoAnImageWithoutLayersMakesOneAndTakesTheObjects)
{
    CScopeView* source = Open(WriteImage("source.png", 40, 40));
    CScopeView* view = Open(WriteImage("target.png", 40, 40));
    ASSERT_TRUE(source && view);
    QApplication::clipboard()->clear();
    ProcessEvents();
    EXPECT_FALSE(Enabled(view, ID_EDIT_PASTE)) << "no objects on the clipboard";

    // A line copied from another image.
    LayerSetAddLayer(&source->Document()->Layers());
    auto* line = new Rect(RectSubKind::Line, ShapeRect{2, 20, 30, 20});
    LayerSetAddShape(&source->Document()->Layers(), line);
    LayerSetClearSelection(&source->Document()->Layers());
    LayerSetSelect(&source->Document()->Layers(), line, false, false);
    ASSERT_TRUE(source->RunCommand(ID_EDIT_COPY));
    ProcessEvents();

    // The profile dialog on the target, empty until the pasted line is there. Its
    // hint that the image has no line to follow is answered as it shows.
    Activate(view);
    QTimer hints;
    int hinted = 0;
    QObject::connect(&hints, &QTimer::timeout, [&hinted] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++hinted;
            dialog->reject();
        }
    });
    hints.start(20);
    ShowProfileDialog();
    ProfileDialog()->SetView(view);
    ProcessEvents();
    const std::vector<COLORREF16> before = Profile();

    ASSERT_TRUE(Enabled(view, ID_EDIT_PASTE));
    view->RunCommand(ID_EDIT_PASTE);
    ProcessEvents();
    ASSERT_EQ(LayerSetLayerTotal(&view->Document()->Layers()), 1);
    EXPECT_EQ(LayerSetCurrentLayer(&view->Document()->Layers()), 0);
    ASSERT_TRUE(view->Document()->Layers().currentLayer);
    EXPECT_EQ(view->Document()->Layers().currentLayer->shapes.size(), 1u) << "the line is pasted";
    EXPECT_EQ(view->MouseMode().Current(), MouseModeTool);
    EXPECT_EQ(view->Tools().MouseMode(), MouseModeTool);
    EXPECT_EQ(view->Tools().Kind(), kShapeKindSelect);
    EXPECT_FALSE(Profile().empty()) << "the profile follows the pasted line";
    EXPECT_NE(Profile().size(), before.size());

    // A set that has a layer but none current takes no paste.
    LayerSetSetCurrentLayer(&view->Document()->Layers(), -1);
    EXPECT_FALSE(Enabled(view, ID_EDIT_PASTE));
    view->RunCommand(ID_EDIT_PASTE);
    EXPECT_EQ(LayerSetLayerTotal(&view->Document()->Layers()), 1);
    EXPECT_EQ(view->Document()->Layers().layers[0]->shapes.size(), 1u);
    ProfileDialog()->close();
}

TEST_F(ActiveViewProgramTest, ChoosingAMeasurementKindResetsTheToolsButKeepsTheTemplateForItsOwnKind)
{
    CScopeView* view = Open(WriteImage("tools.png", 40, 40));
    ASSERT_TRUE(view);
    struct Row
    {
        UINT id;
        int kind;
        bool keepsTemplate;
    };
    const Row rows[] = {{ID_MEASURE_LINE, 5, false}, {0, 42, true}, {ID_MEASURE_POINT, 0, false}};
    MeasureToolSet& tools = *Program::App().MeasurementToolSet();
    for (const Row& row : rows) {
        tools.poly.lastClick = QPoint(7, 7);
        tools.meaobj.definitionId = "chosen";
        if (row.id)
            view->RunCommand(row.id);
        else
            view->Commands().Measure().ChooseMeasurementKind(row.kind);
        EXPECT_EQ(tools.poly.lastClick, QPoint(-1, -1)) << row.kind;
        EXPECT_EQ(tools.meaobj.definitionId == "chosen", row.keepsTemplate) << row.kind;
    }
    tools.meaobj.Forget();
}

TEST_F(ActiveViewProgramTest, TheScaleBarGoesToTheCentreAndTheDrawingOrderToTheSelectedObject)
{
    CScopeView* view = Open(WriteImage("wide.png", 400, 300));
    ASSERT_TRUE(view);
    view->Zooming().SetRatio(1, 2); // 200 x 150 on the screen, centred
    ProcessEvents();
    WhenDialogShows([](QDialog* dialog) { dialog->accept(); }); // the bar's length in pixels
    view->RunCommand(ID_MEASURE_SCALE_BAR);
    ProcessEvents();
    LayerSet& set = view->Document()->Layers();
    ASSERT_TRUE(set.currentLayer);
    ASSERT_EQ(set.currentLayer->shapes.size(), 1u);
    auto* bar = dynamic_cast<Scalebar*>(set.currentLayer->shapes[0]);
    ASSERT_TRUE(bar);
    EXPECT_EQ(QPoint(bar->bounds.left, bar->bounds.top), QPoint(200, 150));
    EXPECT_EQ(view->MouseMode().Current(), MouseModeTool) << "object selection follows";
    EXPECT_EQ(view->Tools().Kind(), kShapeKindSelect);

    // Two lines over the bar; the drawing order moves the selected one.
    auto* lower = new Rect(RectSubKind::Line, ShapeRect{10, 10, 50, 10});
    auto* upper = new Rect(RectSubKind::Line, ShapeRect{10, 20, 50, 20});
    LayerSetAddShape(&set, lower);
    LayerSetAddShape(&set, upper);
    LayerSetClearSelection(&set);
    EXPECT_FALSE(Enabled(view, ID_LAYER_ORDER_TOP)) << "nothing selected";
    LayerSetSelect(&set, upper, false, false);
    const std::vector<Shape*>& shapes = set.currentLayer->shapes;
    ASSERT_EQ(shapes.size(), 3u);
    ASSERT_EQ(shapes[2], upper);
    EXPECT_TRUE(Enabled(view, ID_LAYER_ORDER_DOWN));
    view->RunCommand(ID_LAYER_ORDER_DOWN);
    EXPECT_EQ(shapes[1], upper);
    view->RunCommand(ID_LAYER_ORDER_TOP);
    EXPECT_EQ(shapes[2], upper);
}

TEST_F(ActiveViewProgramTest, ALiveViewCopiesAGrabbedFrameWhileNoCaptureIsBusy)
{
    CVideoFrame* live = Program::OpenCamera(VELCOR_KIND_CAMERA_SDK);
    ASSERT_TRUE(live);
    CScopeView* view = live->View();
    EXPECT_TRUE(Enabled(view, ID_EDIT_COPY));
    live->SetStillPending(true);
    EXPECT_FALSE(Enabled(view, ID_EDIT_COPY)) << "a still is pending";
    live->SetStillPending(false);
    live->SetTimedCaptureRunning(true);
    EXPECT_FALSE(Enabled(view, ID_EDIT_COPY)) << "a timed capture runs";
    live->SetTimedCaptureRunning(false);
    ASSERT_TRUE(Enabled(view, ID_EDIT_COPY));

    // Frozen, the camera holds one frame, so two copies come from the same picture.
    ASSERT_TRUE(live->RunCommand(ID_SETUP_FREEZE));
    ProcessEvents();
    ASSERT_EQ(velcor_get_state(live->CaptureHandle()), 2);
    ASSERT_TRUE(Enabled(view, ID_EDIT_COPY));

    // A selection beyond the frame copies the whole frame.
    int width = 0, height = 0;
    velcor_video_size(live->CaptureHandle(), &width, &height);
    ASSERT_GT(width, 30);
    ASSERT_GT(height, 30);
    view->Selection().Set(QRectF(QPointF(width - 10, height - 10), QPointF(width + 20, height + 20)));
    view->RunCommand(ID_EDIT_COPY);
    DibHandle whole = ClipboardImage();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->biWidth, width);
    EXPECT_EQ(std::abs(whole->biHeight), height);

    view->Selection().Set(QRectF(QPointF(5, 5), QPointF(15, 25)));
    view->RunCommand(ID_EDIT_COPY);
    DibHandle copy = ClipboardImage();
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->biWidth, 10);
    ASSERT_EQ(copy->biHeight, 20);
    ASSERT_EQ(copy->biBitCount, whole->biBitCount);
    const int bytes = copy->biBitCount / 8;
    for (int y = 0; y < 20; ++y)
        ASSERT_EQ(std::memcmp(DibRow(copy.get(), y), DibRow(whole.get(), 5 + y) + 5 * bytes, 10 * bytes), 0) << y;
    live->RunCommand(ID_SETUP_FREEZE);
}

// --- SER frames -------------------------------------------------------------------

void PutInt32(QByteArray& bytes, int offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(std::uint32_t(value) >> (8 * i));
}

// A mono 8 x 8 movie whose frame i is filled with i + 1.
QByteArray Movie(int count)
{
    QByteArray bytes(178, '\0');
    std::memcpy(bytes.data(), "LUCAM-RECORDER", 14);
    PutInt32(bytes, 26, 8);
    PutInt32(bytes, 30, 8);
    PutInt32(bytes, 34, 8);
    PutInt32(bytes, 38, count);
    for (int i = 0; i < count; ++i)
        bytes.append(QByteArray(64, char(i + 1)));
    return bytes;
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST_F(AstronomyActiveViewProgramTest, DeletingASerFrameAsksFirstAndShowsTheNextFrame)
{
    int answer = IDNO;
    QStringList asked;
    const MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        asked << r.text;
        return answer;
    });

    CScopeFrame* single = Program::OpenImage(WriteFile(m_dir, QStringLiteral("one.ser"), Movie(1)));
    ASSERT_TRUE(qobject_cast<CSerFrame*>(single));
    EXPECT_FALSE(Enabled(single->View(), ID_EDIT_DELETE)) << "one frame";

    // With the frames' times after them, as recordings have them: one 64-bit
    // little-endian time a frame, 100 ns ticks since 0001-01-01 UTC.
    const std::int64_t times[] = {639330192000000000LL, 639330192004000000LL, 639330192008000000LL};
    QByteArray trailer;
    for (const std::int64_t t : times)
        for (int b = 0; b < 8; ++b)
            trailer.append(char(std::uint64_t(t) >> (8 * b)));
    const QByteArray bytes = Movie(3) + trailer;
    const QString path = WriteFile(m_dir, QStringLiteral("three.ser"), bytes);
    auto* frame = qobject_cast<CSerFrame*>(Program::OpenImage(path));
    ASSERT_TRUE(frame);
    CScopeView* view = frame->View();
    ASSERT_TRUE(Enabled(view, ID_EDIT_DELETE));
    view->RunCommand(ID_EDIT_DELETE);
    EXPECT_EQ(asked, QStringList{Text(u"ids_pddeletesure")});
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes) << "declined: the file is unchanged";
    }

    answer = IDYES;
    view->RunCommand(ID_EDIT_DELETE);
    ProcessEvents();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        EXPECT_EQ(after.size(), 178 + 2 * 64 + 2 * 8);
        EXPECT_EQ(after.mid(178 + 2 * 64), trailer.mid(8)) << "the deleted frame's time goes with it";
    }
    EXPECT_EQ(DibRow(view->Document()->Image(), 0)[0], 2) << "the frame after the deleted one";
    EXPECT_EQ(view->Document()->Ser().frameCount, 2);
    EXPECT_EQ(frame->SeekSlider()->maximum(), 2);
    EXPECT_EQ(frame->SeekSlider()->value(), 1);

    SetMessageBoxHandler(previous);
}

// A SER movie's frames belong to the movie: the image's save commands are off and
// its pixels are not edited, where the same picture opened as an image has both.
TEST_F(AstronomyActiveViewProgramTest, ASerMovieNeitherSavesNorEditsItsFrames)
{
    auto* movie = qobject_cast<CSerFrame*>(Program::OpenImage(WriteFile(m_dir, QStringLiteral("movie.ser"), Movie(3))));
    ASSERT_TRUE(movie);
    CScopeView* image = Open(WriteImage("still.png", 8, 8));
    ASSERT_TRUE(image);

    for (const UINT id : {ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_QUICK_SAVE})
        EXPECT_FALSE(Enabled(movie->View(), id)) << id;
    EXPECT_TRUE(Enabled(image, ID_FILE_SAVE_AS));
    EXPECT_FALSE(movie->View()->Commands().Save().CanQuickSave());
    EXPECT_FALSE(movie->View()->CanEditImage());
    EXPECT_TRUE(image->CanEditImage());
}

// A frame that cannot be read (the file was cut short after it was opened) leaves
// the image as it was; the slider and the main frame's position still follow the
// index the reader moved to.
TEST_F(AstronomyActiveViewProgramTest, AnUnreadableSerFrameKeepsTheImageButMovesThePosition)
{
    const QString path = WriteFile(m_dir, QStringLiteral("three.ser"), Movie(3));
    auto* frame = qobject_cast<CSerFrame*>(Program::OpenImage(path));
    ASSERT_TRUE(frame);
    CScopeView* view = frame->View();
    const PackedDib* shown = view->Document()->Image();
    ASSERT_TRUE(shown);
    ProcessEvents();
    ASSERT_TRUE(QFile::resize(path, 178 + 64)) << "the first frame alone is left";

    ASSERT_TRUE(view->RunCommand(ID_PLAYBACK_NEXT_FRAME));
    ProcessEvents();
    EXPECT_EQ(view->Document()->Image(), shown);
    EXPECT_EQ(DibRow(view->Document()->Image(), 0)[0], 1);
    EXPECT_EQ(frame->SeekSlider()->value(), 2);
    EXPECT_EQ(Program::MainFrame().StatusPaneText(159), QStringLiteral("2/3"));
}

} // namespace

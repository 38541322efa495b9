// The image windows drive their measurement layers in the program as its start-up
// assembles it (ordinary edition): each view's set joins the list, follows the
// view's zoom and scrolling, marks the view modified, hears its changes back through
// the application's hook, and carries the block of the program's own file.

#include "core/BrandInfo.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "imaging/DibGeometry.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "measure/panes/LayerDialogs.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/panes/MsmFiles.h"
#include "measure/tools/MeasureToolSet.h"
#include "platform/BinaryIo.h"
#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "res/CommandIds.h"
#include "tests/support/MeasurementSamples.h"
#include "tests/support/MsmBlocks.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TestEnvironment.h"
#include "view/MouseMode.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCommandSet.h"
#include "view/ViewMouseMode.h"
#include "view/ViewPanes.h"
#include "view/ViewSaveCommands.h"
#include "view/UndoHistory.h"
#include "view/ViewTools.h"
#include "view/ViewZoom.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

// The list of codes is reached through a function so that the listener can fill it without
// capturing anything. It is shared by the tests in this file and has to be cleared before each
// use.
std::vector<int>& Heard()
{
    static std::vector<int> heard;
    return heard;
}

// Compares addresses only and doesn't look into the set, so it may also be asked about a set that
// has already been destroyed.
bool Listed(const LayerSet* set)
{
    const auto& list = LayerSetList();
    return std::find(list.begin(), list.end(), set) != list.end();
}

class MeasurementLayersTest : public OrdinaryProgramTest
{
protected:
    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        // A skip in the base fixture doesn't leave this function by itself.
        if (IsSkipped())
            return;
        Heard().clear();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when there may be no program to reset. Any
        // drawing in progress is ended first, while its window still exists, and then mode and
        // tool are set back.
        if (Program::Started()) {
            // The tool and the mouse mode a test chose would reach the next test's
            // windows: they are the program's, not a window's.
            Program::App().MeasurementToolSet()->EndAllInteractions();
            Program::App().Tools().SetMouseMode(MouseModeTrack);
            Program::App().Tools().SetKind(0);
        }
        OrdinaryProgramTest::TearDown();
        ProcessEvents();
    }

    static CMainFrame& Main() { return Program::MainFrame(); }

    CScopeView* Open(const QString& name, int width, int height, const QByteArray& block = QByteArray())
    {
        // A new 24-bit picture is written with the library and opened from disk, so the window
        // gets its image and block by the ordinary way of opening a file.
        DibHandle image(DibCreate(width, height, 24));
        ImageFileInfo info;
        ClearImageFileInfo(info);
        // The info record wants a pointer it could write through, so it gets a copy of the block.
        // That copy has to live until the save call below has returned. Without a block the record
        // stays as cleared.
        QByteArray copy = block;
        if (!copy.isEmpty()) {
            info.TftCompress = 1;
            info.ExtraData = copy.data();
            info.ExtraSize = std::uint32_t(copy.size());
        }
        const QString path = m_dir.filePath(name);
        EXPECT_EQ(Tessaro_Save(path, image.get(), &info), 1);
        CScopeFrame* frame = theApp.OpenImageFile(path);
        return frame ? frame->View() : nullptr;
    }

    QTemporaryDir m_dir;
    MessageBoxRecorder m_boxes;
    // Every change code the program's hook was handed, in order.
    MeasurementChangeListener m_heard{[](int code, QWidget*, const void*) { Heard().push_back(code); }};
};

TEST_F(MeasurementLayersTest, EachImageWindowDrivesItsOwnSet)
{
    CScopeView* first = Open(QStringLiteral("first.png"), 64, 48);
    CScopeView* second = Open(QStringLiteral("second.png"), 800, 600);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(Listed(&first->Document()->Layers()));
    EXPECT_TRUE(Listed(&second->Document()->Layers()));
    // The rectangle runs from 0 to the width and the height, so its right and bottom edges are 800
    // and 600, not 799 and 599.
    EXPECT_EQ(second->Document()->Layers().imageRect, (ShapeRect{0, 0, 800, 600}));
    EXPECT_EQ(second->Document()->Layers().image, second->Document()->Image());

    // Making the first set active gives a known start. The codes heard up to then are dropped, so
    // the check below concerns only the change to the second set.
    SetActiveLayerSet(first);
    Heard().clear();
    SetActiveLayerSet(second);
    EXPECT_EQ(ActiveLayerSet(), &second->Document()->Layers());
    EXPECT_TRUE(Heard().empty()) << "activation raises no change";
    EXPECT_EQ(second->Document()->Layers().selection->enabled, 1);

    // The set maps the viewport as the view does.
    second->Zooming().SetRatio(2, 1);
    second->horizontalScrollBar()->setValue(70);
    second->verticalScrollBar()->setValue(45);
    ProcessEvents();
    // Goes from image to window by the view and back by the measurement side. With zoom and both
    // scroll offsets in play, the points return unchanged only if the two use the same mapping.
    for (const QPoint pixel : {QPoint(100, 80), QPoint(137, 91)}) {
        QPoint point = second->ImageToClientPoint(pixel);
        WindowToImagePoint(point, second);
        EXPECT_EQ(point, pixel);
    }

    EXPECT_FALSE(second->Flags() & CScopeView::FlagLayersModified);
    // The first window may have heard something already while it was opened, so its last code is
    // noted and compared instead of being expected as zero.
    const int firstHeard = first->Panes().LastMeasureChange();
    LayerSetAddLayer(&second->Document()->Layers());
    EXPECT_TRUE(second->Flags() & CScopeView::FlagLayersModified);
    // One call raises two codes, first that a layer came and then that it is the current one, so
    // the last code a view remembers is the second.
    EXPECT_EQ(Heard(), (std::vector<int>{MC_LAYER_ADDED, MC_CURRENT_LAYER}));
    EXPECT_EQ(second->Panes().LastMeasureChange(), MC_CURRENT_LAYER) << "code 8 came back to the view";
    EXPECT_EQ(first->Panes().LastMeasureChange(), firstHeard) << "the other window hears nothing of it";

    // Kept only to be compared by address after the window is gone.
    LayerSet* closed = &second->Document()->Layers();
    // The list is in order of creation by default, so its last entry is the window opened last,
    // here the second image's.
    delete Main().MdiClient()->subWindowList().back();
    ProcessEvents();
    EXPECT_FALSE(Listed(closed));
    EXPECT_EQ(ActiveLayerSet(), &first->Document()->Layers()) << "the window that became active brought its set";
    EXPECT_TRUE(Listed(&first->Document()->Layers()));
}

TEST_F(MeasurementLayersTest, TheProgramsOwnFileCarriesItsBlock)
{
    const QByteArray block = MsmBlock(3.25, 2);
    CScopeView* view = Open(QStringLiteral("measured.tft"), 40, 30, block);
    ASSERT_TRUE(view);
    // Other codes may come with opening a file, so the test only asks that the loading code is
    // among them.
    EXPECT_NE(std::find(Heard().begin(), Heard().end(), int(MC_LOADED)), Heard().end());
    EXPECT_EQ(ActiveLayerSet(), &view->Document()->Layers());

    // The size is asked for first and the buffer made exactly that long, since the write call gets
    // no length. Comparing the whole array therefore checks the length as well as the bytes.
    QByteArray written(int(LayerSetGetMsmSize(&view->Document()->Layers())), '\0');
    ASSERT_TRUE(LayerSetWriteMsm(&view->Document()->Layers(), written.data()));
    EXPECT_EQ(written, block);

    // Saved again with that block and opened once more: still the same bytes.
    ImageFileInfo info;
    ClearImageFileInfo(info);
    info.TftCompress = 1;
    // The record only points into the array, which must stay unchanged until the save has
    // returned. This second file is made from the bytes written above, so it shows that a further
    // round of writing and reading changes nothing.
    info.ExtraData = written.data();
    info.ExtraSize = std::uint32_t(written.size());
    const QString again = m_dir.filePath(QStringLiteral("again.tft"));
    ASSERT_EQ(Tessaro_Save(again, view->Document()->Image(), &info), 1);
    CScopeFrame* frame = theApp.OpenImageFile(again);
    ASSERT_TRUE(frame);
    QByteArray reread(int(LayerSetGetMsmSize(&frame->View()->Document()->Layers())), '\0');
    ASSERT_TRUE(LayerSetWriteMsm(&frame->View()->Document()->Layers(), reread.data()));
    EXPECT_EQ(reread, block);
    EXPECT_EQ(ActiveLayerSet(), &frame->View()->Document()->Layers());
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Texts().join('\n').toStdString();
}

// While an object is half drawn in one image window, the others are shut out.
TEST_F(MeasurementLayersTest, AClickIntoAnotherWindowWhileDrawingBeepsAndDoesNothing)
{
    CScopeView* first = Open(QStringLiteral("first.png"), 200, 100);
    CScopeView* second = Open(QStringLiteral("second.png"), 200, 100);
    ASSERT_TRUE(first && second);
    // Side by side, each large enough for its image.
    QMdiArea* area = Main().MdiClient();
    // The guard puts the view mode back however the test ends, also when an ASSERT leaves it
    // early.
    const auto restoreMode = qScopeGuard([area, mode = area->viewMode()] { area->setViewMode(mode); });
    area->setViewMode(QMdiArea::SubWindowView);
    int left = 0;
    for (QMdiSubWindow* child : Main().MdiClient()->subWindowList()) {
        // The windows are brought to their normal state before they are given a place. At 400 wide
        // and 450 apart, the first spans 0 to 400 and the second 450 to 850, so neither covers the
        // other.
        child->showNormal();
        child->setGeometry(left, 0, 400, 300);
        left += 450;
    }
    ProcessEvents();
    int beeps = 0;
    const auto previous = SetMessageBeepHook([&beeps] { ++beeps; });
    // The line command acts for the active window, so the first one is made active before it is
    // run.
    SetActiveLayerSet(first);
    ASSERT_TRUE(first->RunCommand(ID_MEASURE_LINE));
    const auto inImage = [](CScopeView* view) { return view->ImageToClientPoint(QPoint(20, 20)); };
    QTest::mouseClick(first->viewport(), Qt::LeftButton, {}, inImage(first));
    ASSERT_EQ(DrawingWindow, first);
    ASSERT_TRUE(first->Document()->Layers().currentLayer);
    // The first click already puts the line into the layer, so a half-drawn object counts as one
    // of its shapes.
    EXPECT_EQ(first->Document()->Layers().currentLayer->shapes.size(), 1u);

    QTest::mouseClick(second->viewport(), Qt::LeftButton, {}, inImage(second));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(DrawingWindow, first) << "the line is still being drawn";
    // The second image may not have a layer at all, so that is asked before its shapes are looked
    // at.
    EXPECT_TRUE(!second->Document()->Layers().currentLayer || second->Document()->Layers().currentLayer->shapes.empty());

    // Ending the interactions discards the unfinished line and releases the drawing window, after
    // which other windows take clicks again.
    Program::App().MeasurementToolSet()->EndAllInteractions();
    EXPECT_TRUE(first->Document()->Layers().currentLayer->shapes.empty());
    EXPECT_EQ(DrawingWindow, nullptr);
    // The hook counts into a local variable, so it has to be taken out before the test returns.
    SetMessageBeepHook(previous);
}

// Each object's record, which holds all it is.
QByteArray Record(const Shape* shape)
{
    // Objects of different images are separate instances, so they are compared by what they write
    // and not by address.
    BinaryWriter out;
    shape->Write(out, 0, 0);
    return out.Take();
}

// Keeps the order of the layer, so comparing two results also compares which object lies above
// which.
std::vector<QByteArray> Records(const CLayer* layer)
{
    std::vector<QByteArray> records;
    for (const Shape* shape : layer->shapes)
        records.push_back(Record(shape));
    return records;
}

// The commands of the Edit and Layer menus as the program runs them: through the
// active image window, with the measurement tools and the layer dialogs in place.
class MeasurementCommandsTest : public MeasurementLayersTest
{
protected:
    void SetUp() override
    {
        MeasurementLayersTest::SetUp();
        if (IsSkipped())
            return;
        // The clipboard is shared beyond the test, and a paste must not find what another one left
        // there.
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        // The file dialogs ask again in the next test.
        if (Program::Started())
            Program::App().MeasurementToolSet()->SetMsmFileChooser({});
        // The base TearDown may end the program, so the chooser is reset before it.
        MeasurementLayersTest::TearDown();
    }

    void Activate(CScopeView* view)
    {
        // Commands go to whichever image window is active, so the view's window is looked up by
        // its frame and made active.
        for (QMdiSubWindow* child : Main().MdiClient()->subWindowList())
            if (child->widget() == view->Frame())
                Main().MdiClient()->setActiveSubWindow(child);
        ProcessEvents();
        ASSERT_EQ(ActiveLayerSet(), &view->Document()->Layers());
    }
    bool Run(CScopeView* view, unsigned id)
    {
        // The ASSERT in Activate() returns only from there, so the command is still sent after a
        // failure, with the test already marked as failed.
        Activate(view);
        return AppCommands().Execute(id);
    }

    // An image window with one layer of every kind of object and a Combine group of
    // the second and third.
    CScopeView* OpenMeasured(const QString& name, const QByteArray& block = QByteArray())
    {
        CScopeView* view = Open(name, 800, 600, block);
        if (!view)
            return nullptr;
        // Any layers from the given block come before this one. The objects in m_objects are the
        // layer's own and not copies, so the group below can name them as its members.
        CLayer* layer = LayerSetAddLayer(&view->Document()->Layers(), QStringLiteral("Measured"));
        m_objects = EveryKindOfObject(layer);
        layer->groups.push_back(ShapeGroup{nullptr, true, {m_objects[1], m_objects[2]}, QString(), {}});
        return view;
    }

    // The pointers are good only while the image window is open. Once it has been closed, tests
    // may use nothing but the number of entries.
    std::vector<Shape*> m_objects;
};

TEST_F(MeasurementCommandsTest, ExportedObjectsImportIntoAnotherImageThatKeepsItsCalibration)
{
    CScopeView* source = OpenMeasured(QStringLiteral("source.png"));
    ASSERT_TRUE(source);
    // The two images get different calibrations, 4.0e6 and 2500, so a value taken over from the
    // imported file would show.
    source->SetCalibration(4.0e6);
    const QString path = m_dir.filePath(QStringLiteral("objects.msm"));
    // The same path answers both the export and the import, whatever the argument says about which
    // of them is asking.
    Program::App().MeasurementToolSet()->SetMsmFileChooser([&path](bool) { return path; });
    ASSERT_TRUE(Run(source, ID_LAYER_EXPORT));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), LayerSetMsmBytes(&source->Document()->Layers()));
    file.close();

    CScopeView* target = Open(QStringLiteral("target.png"), 800, 600);
    ASSERT_TRUE(target);
    target->SetCalibration(2500.0);
    Heard().clear();
    ASSERT_TRUE(Run(target, ID_LAYER_IMPORT));
    EXPECT_EQ(target->Document()->Layers().resolution, 2500.0);
    EXPECT_EQ(target->Document()->Resolution(), 2500.0);
    EXPECT_NE(std::find(Heard().begin(), Heard().end(), int(MC_LOADED)), Heard().end());
    EXPECT_EQ(ActiveLayerSet(), &target->Document()->Layers());
    ASSERT_EQ(target->Document()->Layers().layers.size(), 1u);
    const CLayer* imported = target->Document()->Layers().layers.front();
    EXPECT_EQ(imported->name, QStringLiteral("Measured"));
    EXPECT_EQ(target->Document()->Layers().currentLayer, imported);
    EXPECT_EQ(Records(imported), Records(source->Document()->Layers().layers.front()));
    ASSERT_EQ(imported->groups.size(), 1u);
    // A group refers to its members by pointer. After an import these must be the new layer's own
    // second and third objects, not those of the source.
    EXPECT_EQ(imported->groups.front().members, (std::vector<Shape*>{imported->shapes[1], imported->shapes[2]}));
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Texts().join('\n').toStdString();

    // Cancelling either dialog changes nothing.
    Program::App().MeasurementToolSet()->SetMsmFileChooser([](bool) { return QString(); });
    // An empty path stands for cancel. The command still counts as handled, so Run() gives true,
    // and the objects from the first import stay.
    EXPECT_TRUE(Run(target, ID_LAYER_IMPORT));
    EXPECT_EQ(Records(target->Document()->Layers().layers.front()), Records(source->Document()->Layers().layers.front()));
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// Objects already on the image are replaced only when the user says so.
TEST_F(MeasurementCommandsTest, AnImportAsksBeforeItReplacesObjects)
{
    CScopeView* source = OpenMeasured(QStringLiteral("source.png"));
    ASSERT_TRUE(source);
    const QString path = m_dir.filePath(QStringLiteral("objects.msm"));
    Program::App().MeasurementToolSet()->SetMsmFileChooser([&path](bool) { return path; });
    ASSERT_TRUE(Run(source, ID_LAYER_EXPORT));

    CScopeView* target = Open(QStringLiteral("target.png"), 800, 600);
    ASSERT_TRUE(target);
    CLayer* own = LayerSetAddLayer(&target->Document()->Layers(), QStringLiteral("Own"));
    own->AddShape(new Rect(RectSubKind::Rectangle, ShapeRect{1, 1, 20, 20}));
    // The whole block is kept, so a refused import is compared down to the last byte and not just
    // by its number of layers.
    const QByteArray before = LayerSetMsmBytes(&target->Document()->Layers());
    // No has to come first: it must leave the image's own object in place, so that there is still
    // something to ask about in the second round.
    for (const int answer : {IDNO, IDYES}) {
        m_boxes.Clear();
        m_boxes.SetAnswer(answer);
        ASSERT_TRUE(Run(target, ID_LAYER_IMPORT));
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].text, parlo_string("ids_importreplace"));
        // The low four bits of a message box type hold its choice of buttons. The mask leaves out
        // the icon and other flags that share the value.
        EXPECT_EQ(m_boxes.Boxes()[0].type & 0xFu, unsigned(MB_YESNO));
        if (answer == IDNO) {
            EXPECT_EQ(LayerSetMsmBytes(&target->Document()->Layers()), before);
        }
    }
    // After Yes there is one layer and it is the imported one, so the import replaces the layers
    // and doesn't add to them.
    ASSERT_EQ(target->Document()->Layers().layers.size(), 1u);
    EXPECT_EQ(target->Document()->Layers().layers.front()->name, QStringLiteral("Measured"));
}

TEST_F(MeasurementCommandsTest, AnExportThatCannotBeWrittenSaysSoAndKeepsTheOldFile)
{
    CScopeView* source = OpenMeasured(QStringLiteral("source.png"));
    ASSERT_TRUE(source);
    const QString folder = m_dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/old.msm");
    {
        // The inner block closes the old file before its folder is locked.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the measurements of before");
    }
    Program::App().MeasurementToolSet()->SetMsmFileChooser([&path](bool) { return path; });
    {
        // The folder is locked only for the export and released at the end of this block. The
        // command still gives true, so the failure is told by the message box alone.
        const ReadOnlyFolder locked(folder);
        ASSERT_TRUE(Run(source, ID_LAYER_EXPORT));
    }
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_FALSE(m_boxes.Boxes().front().text.isEmpty());
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the measurements of before"));
    // The old file must also be the only one in the folder, so a failed export leaves no partial
    // file beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("old.msm")});
}

TEST_F(MeasurementCommandsTest, ImagesSavedWithObjectsReopenWithThem)
{
    for (const char* name : {"measured.tif", "measured.tft"}) {
        // The program's own file always carries a block, here one without layers.
        const bool own = QByteArray(name).endsWith(".tft");
        // For the program's own format the block opened first has no layers, so the layer added by
        // OpenMeasured() is the only one in both rounds.
        CScopeView* view = OpenMeasured(QString::fromLatin1(name), own ? MsmBlock(0.0, 0) : QByteArray());
        ASSERT_TRUE(view) << name;
        view->SetCalibration(2500.0);
        // Taken after the calibration and before the save, because the window and its layers are
        // deleted before the comparison.
        const QByteArray saved = LayerSetMsmBytes(&view->Document()->Layers());
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(view->Commands().Save().Save()) << name;
        // From here on the view and the objects in m_objects are gone; only the number of objects
        // is used below.
        delete Main().MdiClient()->subWindowList().back();
        ProcessEvents();

        CScopeFrame* frame = theApp.OpenImageFile(path);
        ASSERT_TRUE(frame) << name;
        const LayerSet& reopened = frame->View()->Document()->Layers();
        EXPECT_EQ(LayerSetMsmBytes(&reopened), saved) << name;
        ASSERT_EQ(reopened.layers.size(), 1u) << name;
        EXPECT_EQ(reopened.layers.front()->shapes.size(), m_objects.size()) << name;
        EXPECT_EQ(frame->View()->Document()->Resolution(), 2500.0) << name;
        // The window is closed before the next round, so that the last entry of the window list is
        // again the one that round has opened.
        delete Main().MdiClient()->subWindowList().back();
        ProcessEvents();
    }
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Texts().join('\n').toStdString();
}

TEST_F(MeasurementCommandsTest, ObjectsCopiedInOneImageWindowPasteIntoAnother)
{
    CScopeView* source = OpenMeasured(QStringLiteral("source.png"));
    CScopeView* target = Open(QStringLiteral("target.png"), 800, 600);
    ASSERT_TRUE(source && target);
    LayerSet* from = &source->Document()->Layers();
    LayerSetSelect(from, m_objects[3], false, false);
    // With true the object joins the selection, where the call before it replaced the selection.
    // Two objects are therefore copied.
    LayerSetSelect(from, m_objects[20], true, false);
    ASSERT_TRUE(Run(source, ID_EDIT_COPY));

    // The target has no layers: the paste makes one, unnamed, and the select tool
    // takes over.
    ASSERT_TRUE(Run(target, ID_EDIT_PASTE));
    LayerSet* to = &target->Document()->Layers();
    ASSERT_EQ(to->layers.size(), 1u);
    CLayer* layer = to->layers.front();
    EXPECT_TRUE(layer->name.isEmpty());
    EXPECT_EQ(to->currentLayer, layer);
    // The copies carry the same records in the same order but are new objects, which is why the
    // selection below is compared with the target layer's own pointers.
    EXPECT_EQ(Records(layer), (std::vector<QByteArray>{Record(m_objects[3]), Record(m_objects[20])}));
    EXPECT_EQ(to->selection->selected, (std::vector<Shape*>{layer->shapes[0], layer->shapes[1]}));
    EXPECT_EQ(target->Tools().Kind(), kShapeKindSelect);
    EXPECT_EQ(target->MouseMode().Current(), MouseModeTool);
    EXPECT_TRUE(target->Flags() & CScopeView::FlagLayersModified);

    // Select All, Copy, Paste: the whole layer with its group, on top and selected.
    ASSERT_TRUE(Run(source, ID_EDIT_SELECT_ALL));
    EXPECT_EQ(from->selection->selected.size(), m_objects.size());
    ASSERT_TRUE(Run(source, ID_EDIT_COPY));
    ASSERT_TRUE(Run(target, ID_EDIT_PASTE));
    // The layer already holds the two objects pasted before, and the whole source layer is added
    // after them.
    ASSERT_EQ(layer->shapes.size(), 2 + m_objects.size());
    const std::vector<QByteArray> all = Records(layer);
    EXPECT_EQ(std::vector<QByteArray>(all.begin() + 2, all.end()), Records(from->layers.front()));
    ASSERT_EQ(layer->groups.size(), 1u);
    // The source group has the objects at 1 and 2. Two objects lie before the pasted ones, so its
    // copy has to refer to 3 and 4.
    EXPECT_EQ(layer->groups.front().members, (std::vector<Shape*>{layer->shapes[3], layer->shapes[4]}));
    // The new objects replace the earlier selection of two and don't join it, so the first
    // selected object is the one at index 2.
    EXPECT_EQ(to->selection->selected.size(), m_objects.size());
    EXPECT_EQ(to->selection->selected.front(), layer->shapes[2]);
    EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Texts().join('\n').toStdString();
}

} // namespace

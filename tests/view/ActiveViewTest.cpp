// The active view: what follows it on activation (undo pane, histogram, tools, a
// manual count dialog), its reaction to measurement changes, the edit and
// measurement commands, the predicates and the resolution and DPI dialogs.
// What reaches the rest of the program (zoom box, count list, line profile, the
// measurement tools, a grabbed live frame, SER frames): ProgramActiveViewTest.

#include "ViewFixtures.h"

#include "core/BrandInfo.h"
#include "dialogs/DpiDlg.h"
#include "dialogs/ResDlg.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/WrenloxExports.h"
#include "libs/velcor/velcor.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "res/CommandIds.h"
#include "tests/libs/SdkLibrary.h"
#include "ui/DibMimeData.h"
#include "histogram/HistogramPane.h"
#include "view/CameraRoi.h"
#include "view/ImageFrame.h"
#include "view/MouseMode.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/SerFrame.h"
#include "view/UndoHistory.h"
#include "view/UndoList.h"
#include "view/ViewEvents.h"
#include "view/VideoFrame.h"
#include "view/ViewCounting.h"
#include "view/ViewMouseMode.h"
#include "view/ViewPanes.h"
#include "view/ViewSelection.h"
#include "view/ViewTools.h"
#include "view/ViewZoom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>

#include <cfloat>
#include <cstring>

namespace {

// An undo list kept in memory: the inserting and deleting calls really change rows, so a test can
// read what the pane would show, while marks, selection and renumbering do nothing. There is no
// range check: InsertRow takes a row from 0 to the current count, DeleteRow one that exists.
class RowList : public IUndoList
{
public:
    std::vector<QString> rows;
    void InsertRow(int row, int, const QString& label) override { rows.insert(rows.begin() + row, label); }
    void DeleteRow(int row) override { rows.erase(rows.begin() + row); }
    void DeleteAllRows() override { rows.clear(); }
    int RowCount() const override { return int(rows.size()); }
    void SetMarks(int) override {}
    void SetSingleSelection(bool) override {}
    void Renumber() override {}
    std::vector<int> SelectedRows() const override { return {}; }
};

// A manual count dialog as the counting dialog behaves when it moves between views.
class MovingManualCount : public IManualCountDialog
{
public:
    std::vector<ManualCountMarkType>& MarkTypes() override { return types; }
    int CurrentType() const override { return current; }
    bool IsDeleteMode() const override { return false; }
    void MarksChanged() override {}
    void Close() override {}
    std::vector<ManualCountMarkType> DetachFromView() override
    {
        // The copy is made before the exchange below empties types. With three types and two marks
        // on the first, the caller receives all three with the two marks, and defaults keeps three
        // types with their other settings but no marks.
        defaults = types;
        for (ManualCountMarkType& t : defaults)
            t.marks.clear();
        view = nullptr;
        return std::exchange(types, {});
    }
    const std::vector<ManualCountMarkType>& DefaultTypes() const override { return defaults; }
    void SetView(CScopeView* v) override { view = v; }
    void SetCurrentType(int type) override { current = type; }
    // Counts the calls, so a test can tell that one move between views refills the list once.
    void FillTypeList() override { ++fills; }

    std::vector<ManualCountMarkType> types, defaults;
    int current = -1;
    CScopeView* view = nullptr;
    int fills = 0;
};

DibHandle Grey24(int width, int height)
{
    DibHandle dib(DibCreate(width, height, 24));
    // Each pixel gets the same byte in all three channels, the level (x + y) & 0xFF. Level n thus
    // covers a diagonal: level 0 is the corner pixel alone, level 3 the four pixels from (0, 3) to
    // (3, 0). Where x + y reaches 256 the levels start again at 0, which the small images of the
    // histogram tests stay clear of.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memset(DibRow(dib.get(), y) + 3 * x, (x + y) & 0xFF, 3);
    return dib;
}

// Joins image windows, an undo pane link and a histogram pane in one main window, with the two
// panes hooked to ViewEvents. A test adds windows, activates one, and then reads what reached
// list, pane or tools.
class ActiveViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetScreenDpi(96, 96);
        // The link gets its list before the listeners below are set, since any window added later
        // may show its history at once.
        undoPane.SetList(&list);
        // The undo and histogram panes follow the views as the main frame makes them
        // follow them.
        ViewEvents::Instance().Listen("ActiveViewTest", &ViewEvents::undoHistoryShown,
                                      [this](UndoHistory* history) { undoPane.Show(history); });
        ViewEvents::Instance().Listen("ActiveViewTest histogram", &ViewEvents::histogramPaneWanted,
                                      [this](CScopeView* view, bool show) { view->Panes().FillHistogramPane(pane, show); });
        pane.show();
    }
    void TearDown() override
    {
        // Both listeners capture this, so they have to go before the fixture does. TearDown runs
        // ahead of the members' destructors, so windows that close with main no longer reach the
        // panes through them. The names must match those given in SetUp.
        ViewEvents::Instance().Forget("ActiveViewTest");
        ViewEvents::Instance().Forget("ActiveViewTest histogram");
    }
    // An image window showing the image at the zoom.
    QMdiSubWindow* AddImage(DibHandle image, ZoomRatio zoom, CScopeView** view)
    {
        auto* frame = new CImageFrame(main.settings, {}, {&tools});
        QMdiSubWindow* sub = main.Add(frame);
        *view = frame->View();
        (*view)->SetImage(std::move(image), CScopeView::UpdateGeometry, 0);
        (*view)->Zooming().SetRatio(zoom.num, zoom.den);
        return sub;
    }
    void Activate(QMdiSubWindow* sub)
    {
        main.area->setActiveSubWindow(sub);
        // Tests check the outcome as soon as this returns, so events that the activation left in
        // the queue are delivered first.
        ProcessEvents();
    }
    bool Enabled(CScopeView* view, UINT id)
    {
        CommandUi ui(id);
        // The view must claim the command; otherwise the enabled state read below would say
        // nothing about the view. An expectation, not an assertion, because the method returns a
        // value.
        EXPECT_TRUE(view->RunUpdate(ui)) << id;
        return ui.IsEnabled();
    }
    // Unlike Enabled, this does not require the view to handle the command, so a false result
    // alone does not show that the view looked at it.
    bool Checked(CScopeView* view, UINT id)
    {
        CommandUi ui(id);
        view->RunUpdate(ui);
        return ui.IsChecked();
    }

    // The image windows share one tool choice, as the program's do; it outlives
    // them.
    ToolChoice tools;
    RowList list;
    // Declared after list, which it refers to, so it is destroyed before the list is.
    UndoPaneLink undoPane;
    CHistogramPane pane;
    // Declared last and so destroyed first: the windows in it use tools and the panes, which must
    // still exist while the windows go.
    TestMainWindow main;
};

TEST_F(ActiveViewTest, ActivationBringsTheUndoPaneAndHistogramToTheView)
{
    CScopeView* grey = nullptr;
    CScopeView* colour = nullptr;
    QMdiSubWindow* greySub = AddImage(Grey24(40, 30), {1, 2}, &grey);
    DibHandle coloured = Grey24(50, 20);
    DibRow(coloured.get(), 3)[2] = 7; // one pixel's red differs
    QMdiSubWindow* colourSub = AddImage(std::move(coloured), {3, 1}, &colour);
    // A second step makes the two histories differ in length, one row for grey and two for colour,
    // so the row count shows which one the pane took.
    colour->Document()->Undo().Push(QStringLiteral("second"), colour->Document()->Image(), UndoImageState,
                                    NextUndoStepId());

    Activate(greySub);
    EXPECT_EQ(undoPane.Shown(), &grey->Document()->Undo());
    EXPECT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(pane.BitsPerChannel(), 8);
    EXPECT_EQ(pane.Monochrome(), 1);
    // In a 40 by 30 image x + y runs from 0 to 68 without wrapping, so no second pixel falls into
    // bin 0.
    EXPECT_EQ(pane.Bins()[0], 1u) << "pixel (0, 0) alone has level 0";

    Activate(colourSub);
    EXPECT_EQ(undoPane.Shown(), &colour->Document()->Undo());
    EXPECT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(pane.Monochrome(), 0);
    // Three planes of 256 bins follow one another, red from 0, green from 256 and blue from 512.
    // Green and blue still hold the untouched levels, which makes them the reference for red.
    EXPECT_EQ(pane.Bins().size(), 3u * 256);
    // Pixel (0, 3) had level 3; its red is 7 now.
    EXPECT_EQ(pane.Bins()[7], pane.Bins()[256 + 7] + 1) << "red first";
    // Green has the four pixels of the diagonal x + y = 3, red one fewer. At level 7 green has
    // eight and red nine.
    EXPECT_EQ(pane.Bins()[3], pane.Bins()[256 + 3] - 1);

    // A new image of the active window refills the histogram; one behind it does not.
    grey->SetImage(Grey24(8, 8), CScopeView::UpdateGeometry);
    // The new grey image would have turned this to 1 had the window behind been allowed to fill
    // the pane.
    EXPECT_EQ(pane.Monochrome(), 0);
    colour->SetImage(Grey24(10, 10), CScopeView::UpdateGeometry);
    EXPECT_EQ(pane.Monochrome(), 1);
    EXPECT_EQ(pane.Bins()[0], 1u);

    // With the pane hidden an image view clears it.
    pane.hide();
    // The pane still holds the bins of the 10 by 10 image, so finding it empty afterwards means
    // that the activation cleared it.
    Activate(greySub);
    EXPECT_EQ(pane.BitsPerChannel(), 0);
    EXPECT_TRUE(pane.Bins().empty());
}

TEST_F(ActiveViewTest, ADeepColourImageGivesThreePlanesOfAllLevelsUnlessItIsGrey)
{
    auto deepImage = [](bool grey) {
        // A 48-bit row is an array of 16-bit words, three to a pixel. All four pixels of row 0 get
        // 40000 and those of row 1 get 40001, so a full plane has two bins of 4.
        DibHandle deep(DibCreate(4, 2, 48));
        for (int y = 0; y < 2; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(DibRow(deep.get(), y));
            for (int i = 0; i < 4 * 3; ++i)
                row[i] = std::uint16_t(40000 + y);
        }
        // Channels lie in the order blue, green, red, so word 2 is the red of pixel (0, 0). A
        // single differing sample is enough to make the image count as colour.
        if (!grey)
            reinterpret_cast<std::uint16_t*>(DibRow(deep.get(), 0))[2] = 7; // one red differs
        return deep;
    };
    CScopeView* view = nullptr;
    QMdiSubWindow* sub = AddImage(deepImage(false), {1, 1}, &view);
    Activate(sub);
    EXPECT_EQ(pane.BitsPerChannel(), 16);
    EXPECT_EQ(pane.Monochrome(), 0);
    std::vector<std::uint32_t> bins = pane.Bins();
    ASSERT_EQ(bins.size(), 3u * 65536);
    EXPECT_EQ(bins[7], 1u) << "red first";
    // Green starts at 65536 and blue at 2 * 65536. Neither was changed, so each still counts all
    // four pixels of a row, while red has lost one of its 40000s to bin 7.
    EXPECT_EQ(bins[65536 + 40000], 4u);
    EXPECT_EQ(bins[2 * 65536 + 40001], 4u);

    view->SetImage(deepImage(true), CScopeView::UpdateGeometry);
    EXPECT_EQ(pane.Monochrome(), 1);
    bins = pane.Bins();
    ASSERT_GE(bins.size(), 65536u);
    EXPECT_EQ(bins[40000], 4u);
}

// (That a live view leaves the count list without a view: ProgramLiveHooksTest.)
TEST_F(ActiveViewTest, ALiveViewFeedsTheHistogramOnlyFromAnSdkCamera)
{
    // A static lives until the program ends, so the library object outlasts the camera, whose code
    // comes from that library.
    static SdkLibrary wrenlox("libwrenlox.so");
    ASSERT_TRUE(wrenlox.loaded()) << wrenlox.error();
    setenv("WRENLOX_MODELS", "SCM1200C", 1);
    auto open = wrenlox.entry<WrenloxOpenFn>("Wrenlox_Open");
    ASSERT_TRUE(open);
    camsdk::ICameraDevice* camera = open(nullptr);
    ASSERT_TRUE(camera);

    CScopeView* image = nullptr;
    QMdiSubWindow* imageSub = AddImage(Grey24(20, 20), {1, 1}, &image);
    auto* live = new CVideoFrame(main.settings);
    live->SetLiveSource(3, 1, 0); // a capture-library device
    QMdiSubWindow* liveSub = main.Add(live);
    // A live window whose source is a capture-library device attaches no camera to the pane.
    EXPECT_EQ(pane.Source(), nullptr);

    Activate(imageSub);
    pane.SetData(8, 1, std::vector<std::uint32_t>(256, 5));
    // The source changes while the live window is behind, and the link is filled in by hand
    // because no stream is started here. The activation that follows is then what brings the
    // camera to the pane.
    live->SetLiveSource(kSourceSdkCamera, 0, 0);
    live->CameraLink().sourceKind = kSourceSdkCamera;
    live->CameraLink().camera = camera;
    // The image view leaves nothing behind; the camera view attaches its camera.
    Activate(liveSub);
    EXPECT_EQ(pane.Source(), camera);
    EXPECT_EQ(pane.SourceKind(), kSourceSdkCamera);
    Activate(imageSub);
    EXPECT_EQ(pane.Source(), nullptr) << "leaving the live view detaches the camera";
    EXPECT_EQ(pane.BitsPerChannel(), 8);

    // The link is emptied before the camera is released: the live window lasts until the fixture
    // is destroyed and would otherwise keep a pointer to a released camera.
    live->CameraLink() = LiveCameraLink();
    camera->Release();
}

TEST_F(ActiveViewTest, AManualCountDialogMovesToTheActivatedViewAndBack)
{
    CScopeView* first = nullptr;
    CScopeView* second = nullptr;
    QMdiSubWindow* firstSub = AddImage(Grey24(30, 30), {1, 1}, &first);
    QMdiSubWindow* secondSub = AddImage(Grey24(30, 30), {1, 1}, &second);
    Activate(firstSub);
    MovingManualCount dialog;
    // The three types check different things: the marks of the first must stay behind, the size of
    // the second must travel along, and the third, being current, must still be current after the
    // move.
    dialog.types.resize(3);
    dialog.types[0].marks = {{1, 1}, {2, 2}};
    dialog.types[1].sizeIndex = 7;
    dialog.current = 2;
    dialog.view = first;
    first->Dialogs().manualCount = &dialog;

    Activate(secondSub);
    EXPECT_EQ(second->Dialogs().manualCount, &dialog);
    EXPECT_EQ(first->Dialogs().manualCount, nullptr);
    EXPECT_EQ(dialog.view, second);
    ASSERT_EQ(first->Counting().CountMarks().size(), 3u) << "the marks stay with the view they were set on";
    EXPECT_EQ(first->Counting().CountMarks()[0].marks.size(), 2u);
    ASSERT_EQ(dialog.types.size(), 3u) << "the new view starts from the dialog's types";
    EXPECT_TRUE(dialog.types[0].marks.empty());
    EXPECT_EQ(dialog.types[1].sizeIndex, 7);
    EXPECT_EQ(dialog.current, 2);
    EXPECT_EQ(dialog.fills, 1);

    Activate(firstSub);
    EXPECT_EQ(first->Dialogs().manualCount, &dialog);
    ASSERT_EQ(dialog.types.size(), 3u);
    EXPECT_EQ(dialog.types[0].marks, (std::vector<QPoint>{{1, 1}, {2, 2}}));
    // The second view keeps its own three types when the dialog leaves, just as the first did, so
    // each view has its set to give back.
    EXPECT_EQ(second->Counting().CountMarks().size(), 3u);
    // The dialog lives on this test's stack and the view outlives the test body, so the pointer is
    // taken back before the dialog goes out of scope.
    first->Dialogs().manualCount = nullptr;
}

TEST_F(ActiveViewTest, CurrentLayerChangesEndTheModeThatNoLongerFits)
{
    CScopeView* view = nullptr;
    AddImage(Grey24(60, 40), {1, 1}, &view);
    struct Case
    {
        bool layer;
        int mode;
        int modeAfter;
        bool selectionAfter;
    };
    // Without a layer the tool mode falls back to tracking and the selection stays. With a layer
    // it is the select mode that ends, and the selection goes with it; in tool mode the selection
    // survives even then.
    const Case cases[] = {
        {false, MouseModeTool, MouseModeTrack, true},
        {false, MouseModeSelect, MouseModeSelect, true},
        {true, MouseModeSelect, MouseModeTrack, false},
        {true, MouseModeTool, MouseModeTool, true},
    };
    for (const Case& c : cases) {
        // The cases share one view, so each starts from an empty layer set; a layer from an
        // earlier round would change the outcome.
        LayerSetClear(&view->Document()->Layers());
        if (c.layer)
            LayerSetAddLayer(&view->Document()->Layers());
        view->MouseMode().Set(c.mode);
        view->Selection().Set(QRectF(QPointF(1, 1), QPointF(10, 10)));
        view->Panes().OnMeasureChange(8);
        EXPECT_EQ(view->MouseMode().Current(), c.modeAfter) << c.layer << " " << c.mode;
        EXPECT_EQ((view->Flags() & CScopeView::FlagSelection) != 0, c.selectionAfter) << c.layer << " " << c.mode;
    }
    // Which changes refresh the line profile: ProgramActiveViewTest.
}

// The DIB form on the clipboard, read back as a drop or paste reads it.
DibHandle ClipboardImage()
{
    // With nothing on the clipboard, or no DIB form among its data, the caller gets an empty
    // handle, which it has to test before using the image.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !HasDibMimeData(data))
        return DibHandle();
    const QByteArray bytes = DibBytesFromMimeData(data);
    return DibHandle(DibFromBytes(bytes.constData(), std::size_t(bytes.size())));
}

TEST_F(ActiveViewTest, CopyPutsTheSelectedPixelsOrTheWholeImageOnTheClipboard)
{
    CScopeView* view = nullptr;
    AddImage(PatternImage(64, 48), {1, 1}, &view);
    EXPECT_TRUE(Enabled(view, ID_EDIT_COPY));
    view->Selection().Set(QRectF(QPointF(10, 10), QPointF(20, 30)));
    ASSERT_TRUE(view->RunCommand(ID_EDIT_COPY));
    DibHandle copy = ClipboardImage();
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->biWidth, 10);
    ASSERT_EQ(copy->biHeight, 20);
    ASSERT_EQ(copy->biBitCount, 24);
    // The selection from (10, 10) to (20, 30) is 10 by 20 pixels. Row y of the copy is therefore
    // row 10 + y of the image, starting 10 * 3 = 30 bytes in and 30 bytes long.
    for (int y = 0; y < 20; ++y)
        ASSERT_EQ(std::memcmp(DibRow(copy.get(), y), DibRow(view->Document()->Image(), 10 + y) + 30, 30), 0) << y;
    EXPECT_FALSE(QApplication::clipboard()->image().isNull()) << "a picture for other programs";

    view->Selection().Clear();
    view->RunCommand(ID_EDIT_COPY);
    copy = ClipboardImage();
    ASSERT_TRUE(copy);
    EXPECT_EQ(DibComputeSize(copy.get()), DibComputeSize(view->Document()->Image()));
    // All 48 rows are compared at once: 64 pixels of 3 bytes make a stride of 192 bytes, which
    // needs no padding, so 9216 bytes in total.
    EXPECT_EQ(std::memcmp(DibBits(copy.get()), DibBits(view->Document()->Image()), DibStride(view->Document()->Image()) * 48), 0);

    // With a current layer Copy is about objects: an empty selection copies nothing.
    LayerSetAddLayer(&view->Document()->Layers());
    EXPECT_FALSE(Enabled(view, ID_EDIT_COPY));
    EXPECT_FALSE(Enabled(view, ID_EDIT_CUT));
    EXPECT_FALSE(Enabled(view, ID_EDIT_DELETE));
}

// A live window copies a grabbed frame of its source (ProgramActiveViewTest); without
// a source there is nothing to copy.
TEST_F(ActiveViewTest, ALiveViewWithoutASourceCopiesNothing)
{
    auto* live = new CVideoFrame(main.settings);
    main.Add(live);
    EXPECT_FALSE(Enabled(live->View(), ID_EDIT_COPY)) << "no source";
}

// Pasting objects: ProgramActiveViewTest.

TEST_F(ActiveViewTest, MeasurementKindsNeedTheirLayersAndAreCheckedOnlyInDrawingMode)
{
    CScopeView* first = nullptr;
    CScopeView* drawing = nullptr;
    CScopeView* scrolling = nullptr;
    AddImage(Grey24(40, 40), {1, 1}, &first);
    AddImage(Grey24(40, 40), {1, 1}, &drawing);
    AddImage(Grey24(40, 40), {1, 1}, &scrolling);

    EXPECT_FALSE(Enabled(first, ID_MEASURE_OBJECT_SELECT)) << "object selection needs a layer";
    // Run although it is disabled: the command itself must also leave the mode alone when there is
    // no layer.
    first->RunCommand(ID_MEASURE_OBJECT_SELECT);
    EXPECT_EQ(first->MouseMode().Current(), MouseModeTrack);
    EXPECT_TRUE(Enabled(first, ID_MEASURE_POINT)) << "the layers know the image rectangle";

    // The three views now differ in mode but share one tool choice: this one is already drawing,
    // first starts drawing with the command below, and scrolling stays in tracking mode.
    drawing->MouseMode().Set(MouseModeTool);
    first->Counting().SetSplitStrokeMode(true);
    first->RunCommand(ID_MEASURE_LINE);
    EXPECT_EQ(tools.Kind(), 5);
    EXPECT_EQ(first->MouseMode().Current(), MouseModeTool);
    EXPECT_FALSE(first->Counting().IsSplitStrokeMode());
    EXPECT_TRUE(Checked(first, ID_MEASURE_LINE));
    // Line was chosen in the first view, yet it is checked here too, since the kind is shared and
    // this view is in drawing mode. The scrolling view has the same kind but fails on the mode.
    EXPECT_TRUE(Checked(drawing, ID_MEASURE_LINE));
    EXPECT_FALSE(Checked(scrolling, ID_MEASURE_LINE));
    EXPECT_EQ(scrolling->MouseMode().Current(), MouseModeTrack);
    EXPECT_FALSE(Checked(first, ID_MEASURE_POINT));

    // The group buttons follow the kind whatever the mode.
    first->RunCommand(ID_MEASURE_ELLIPSE_5POINTS);
    EXPECT_TRUE(Checked(scrolling, ID_MEASURE_ELLIPSE_MENU));
    EXPECT_FALSE(Checked(scrolling, ID_MEASURE_RECT_MENU));
    // Only the template kind keeps the pending object template: ProgramActiveViewTest.

    // With a layer, object selection makes it current.
    LayerSetAddLayer(&first->Document()->Layers());
    // The layer exists but none is current, so the 0 expected at the end can come from the command
    // alone.
    LayerSetSetCurrentLayer(&first->Document()->Layers(), -1);
    EXPECT_TRUE(Enabled(first, ID_MEASURE_OBJECT_SELECT));
    first->RunCommand(ID_MEASURE_OBJECT_SELECT);
    EXPECT_EQ(tools.Kind(), 1);
    EXPECT_EQ(LayerSetCurrentLayer(&first->Document()->Layers()), 0);
}

// The scale bar and the drawing order: ProgramActiveViewTest.
TEST_F(ActiveViewTest, TheZoomMenusOneToOneShowsTheImageAtItsSize)
{
    CScopeView* view = nullptr;
    AddImage(Grey24(400, 300), {1, 2}, &view);
    // The zoom menu's 100 % and Ctrl+1 show the image at its size.
    for (UINT id : {ID_ZOOM_100, ID_ZOOM_KEY_100}) {
        // Each round goes back to half size, so the second command cannot pass on the strength of
        // the first.
        view->Zooming().SetRatio(1, 2);
        ASSERT_TRUE(view->RunCommand(id));
        EXPECT_EQ(view->Zooming().Ratio(), (ZoomRatio{100, 100})) << id;
    }
}

TEST_F(ActiveViewTest, PredicatesFollowTheKindTheDepthAndTheDialogs)
{
    CScopeView* deep = nullptr;
    AddImage(DeepImage(10, 10, 1, 2, 3), {1, 1}, &deep);
    EXPECT_TRUE(deep->CanEditImage());
    // Depth rules out processing but not editing, so the two predicates must not be taken for one
    // another; the 24-bit image further down passes this one.
    EXPECT_FALSE(deep->CanProcessImage());
    EXPECT_TRUE(deep->Counting().CanSegment());
    EXPECT_TRUE(Enabled(deep, ID_IMAGE_RESOLUTION));

    MovingManualCount counting;
    // A manual count dialog attached to the view is enough to lock editing and segmenting; it
    // needs no types or marks.
    deep->Dialogs().manualCount = &counting;
    EXPECT_FALSE(deep->CanEditImage());
    EXPECT_FALSE(deep->Counting().CanSegment());
    EXPECT_FALSE(Enabled(deep, ID_IMAGE_RESOLUTION));
    EXPECT_FALSE(Enabled(deep, ID_IMAGE_DPI));
    EXPECT_FALSE(Enabled(deep, ID_IMAGE_INVERT));
    // Unlocks the view for the check below, and also drops the pointer to a local object before
    // the view can outlive it.
    deep->Dialogs().manualCount = nullptr;
    EXPECT_TRUE(Enabled(deep, ID_IMAGE_INVERT));

    CScopeView* grey = nullptr;
    AddImage(Grey24(10, 10), {1, 1}, &grey);
    EXPECT_TRUE(grey->CanProcessImage());
    // A segmentation begun on the view, as the count dialogs begin it.
    grey->Counting().StartSegmentation();
    // Without a running segmentation the locked state checked next would have no cause, so the
    // test stops here if none began.
    ASSERT_NE(grey->Counting().SegmHandle(), 0);
    EXPECT_FALSE(grey->CanEditImage());
    // A running segmentation blocks editing but not segmenting, whereas a manual count dialog
    // blocks both.
    EXPECT_TRUE(grey->Counting().CanSegment());
    EXPECT_FALSE(Enabled(grey, ID_IMAGE_INVERT));
    grey->Counting().EndSegmentation();
    EXPECT_TRUE(grey->CanEditImage());

    auto* ser = new CSerFrame(main.settings);
    main.Add(ser);
    ser->View()->SetImage(Grey24(10, 10), CScopeView::UpdateGeometry);
    // The same kind of 24-bit image is editable in an image window, so the refusal comes from the
    // kind of window.
    EXPECT_FALSE(ser->View()->CanEditImage());
    EXPECT_FALSE(Enabled(ser->View(), ID_IMAGE_DPI));
}

// Answers the next modal dialog once it shows.
void WhenDialogShows(std::function<void(QDialog*)> act)
{
    // Call this before the command that opens the dialog, because that command does not return
    // until the dialog closes. The zero timer fires inside the dialog's own event loop, where the
    // dialog is the active modal widget. The action is copied into the timer, but whatever it
    // captures by reference must live until then.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        act(dialog);
    });
}

TEST_F(ActiveViewTest, DpiIsShownAndTakenInDotsPerInch)
{
    CScopeView* view = nullptr;
    AddImage(Grey24(10, 10), {1, 1}, &view);
    view->Document()->Image()->biXPelsPerMeter = 3780; // 96 dpi
    // Setting up the image may have marked it as modified; cleared here, the flag can later be set
    // by the dialog alone.
    view->Document()->SetImageModifiedFlag(false);

    QString shown;
    WhenDialogShows([&shown](QDialog* dialog) {
        shown = dialog->findChild<QLineEdit*>(QString::number(CDpiDlg::kValueEditId))->text();
        dialog->accept();
    });
    view->RunCommand(ID_IMAGE_DPI);
    // 3780 pixels per metre times 0.0254 is 96.012, shown as a whole number.
    EXPECT_EQ(shown, QStringLiteral("96"));
    EXPECT_FALSE(view->Flags() & CScopeView::FlagImageModified) << "confirmed without a change";
    EXPECT_EQ(view->Document()->Image()->biXPelsPerMeter, 3780);

    WhenDialogShows([](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QString::number(CDpiDlg::kValueEditId))->setText(QStringLiteral("300"));
        dialog->accept();
    });
    view->RunCommand(ID_IMAGE_DPI);
    // 300 dots per inch divided by 0.0254 is 11811.02, stored as 11811. The one typed value goes
    // to both axes.
    EXPECT_EQ(view->Document()->Image()->biXPelsPerMeter, 11811);
    EXPECT_EQ(view->Document()->Image()->biYPelsPerMeter, 11811);
    EXPECT_TRUE(view->Flags() & CScopeView::FlagImageModified);
}

TEST_F(ActiveViewTest, AResolutionOnlyChangesTheImageWhenItDiffers)
{
    // No units file is there to read, so the test relies on the table offering millimetres without
    // one.
    LoadLengthUnits(QStringLiteral("/nonexistent/units.unit"));
    CScopeView* view = nullptr;
    AddImage(Grey24(10, 10), {1, 1}, &view);
    view->Document()->SetImageModifiedFlag(false);
    // DBL_EPSILON / 2 is about 1.1e-16, so small that added to 1.0 it rounds away altogether. Such
    // a difference must not mark the image as modified.
    view->SetCalibration(view->Document()->Resolution() + DBL_EPSILON / 2);
    EXPECT_FALSE(view->Flags() & CScopeView::FlagImageModified);

    WhenDialogShows([](QDialog* dialog) { dialog->reject(); });
    view->RunCommand(ID_IMAGE_RESOLUTION);
    EXPECT_FALSE(view->Flags() & CScopeView::FlagImageModified);

    // Typed in millimetres, kept in micrometres.
    WhenDialogShows([](QDialog* dialog) {
        // The unit is picked before the number is typed, so that 0.002 is entered as millimetres:
        // 0.002 mm is 2 micrometres, the 2.0 expected below.
        auto* units = dialog->findChild<QComboBox*>(QString::number(CResDlg::kUnitBoxId));
        units->setCurrentIndex(units->findText(QStringLiteral("(mm)"), Qt::MatchContains));
        dialog->findChild<QLineEdit*>(QString::number(CResDlg::kValueEditId))->setText(QStringLiteral("0.002"));
        dialog->accept();
    });
    view->RunCommand(ID_IMAGE_RESOLUTION);
    EXPECT_DOUBLE_EQ(view->Document()->Resolution(), 2.0);
    EXPECT_TRUE(view->Flags() & CScopeView::FlagImageModified);
}

// Deleting SER frames and an unreadable frame: ProgramActiveViewTest.

} // namespace

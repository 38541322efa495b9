// The view's mouse: selection by dragging, the cancel message, the right button,
// the mode commands, the cross hair, manual counting, split strokes, the centre
// marker of astronomy live views and drags out of the view.

#include "ViewFixtures.h"

#include "core/BrandInfo.h"
#include "core/LiveGeometry.h"
#include "core/StartupSettings.h"
#include "libs/ostimar/olvo.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "res/CommandIds.h"
#include "ui/DibMimeData.h"
#include "view/ImageFrame.h"
#include "view/LiveViewPart.h"
#include "view/MouseMode.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/VideoFrame.h"
#include "view/ViewCalibrationLine.h"
#include "view/ViewCentreMarker.h"
#include "view/ViewCounting.h"
#include "view/ViewCrossHair.h"
#include "view/ViewDragOut.h"
#include "view/ViewGuideRect.h"
#include "view/ViewMouseMode.h"
#include "view/ViewSelection.h"
#include "view/ViewTools.h"
#include "view/ScopeFrame.h"
#include "view/UntitledNumbers.h"
#include "tests/support/WindowOffersSamples.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>

namespace {

class MouseInteractionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetScreenDpi(96, 96);
        frame = new CImageFrame(main.settings, {}, {&tools});
        main.Add(frame, QSize(520, 420)); // a 500 x 400 view
        view = frame->View();
    }
    // At 100 % an image larger than the view starts at the client's origin.
    void Show(int width = 1000, int height = 800)
    {
        view->SetImage(PatternImage(width, height), CScopeView::UpdateGeometry);
        ProcessEvents();
    }
    QWidget* Port() const { return view->viewport(); }
    void Drag(const QPoint& from, const QPoint& to)
    {
        QTest::mousePress(Port(), Qt::LeftButton, {}, from);
        QTest::mouseMove(Port(), (from + to) / 2);
        QTest::mouseMove(Port(), to);
        QTest::mouseRelease(Port(), Qt::LeftButton, {}, to);
    }
    static QRectF Edges(double l, double t, double r, double b) { return QRectF(QPointF(l, t), QPointF(r, b)); }

    // The mode of the next view; it outlives the window.
    ToolChoice tools;
    TestMainWindow main;
    CImageFrame* frame = nullptr;
    CScopeView* view = nullptr;
};

// --- Selection ---------------------------------------------------------------

TEST_F(MouseInteractionTest, DraggingInSelectModeMakesAndResizesTheSelection)
{
    Show();
    view->MouseMode().Set(MouseModeSelect);
    Drag({10, 10}, {50, 50});
    EXPECT_EQ(view->Selection().Rect(), Edges(10, 10, 50, 50));
    EXPECT_TRUE(view->Flags() & CScopeView::FlagSelection);
    EXPECT_FALSE(view->Flags() & CScopeView::FlagRubberBand);

    // Handle 1 dragged 60 px to the right crosses the right edge: the edges swap
    // and the grab goes on as handle 3.
    QTest::mousePress(Port(), Qt::LeftButton, {}, {10, 10});
    EXPECT_EQ(view->Selection().Handle(), 1);
    QTest::mouseMove(Port(), {70, 10});
    EXPECT_EQ(view->Selection().Handle(), 3);
    EXPECT_EQ(view->Selection().Rect(), Edges(50, 10, 70, 50));
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, {70, 10});
    EXPECT_EQ(view->Selection().Handle(), -1);
    EXPECT_EQ(view->Selection().Rect(), Edges(50, 10, 70, 50));
}

TEST_F(MouseInteractionTest, AClickWithoutMovementLeavesNoSelection)
{
    Show();
    view->MouseMode().Set(MouseModeSelect);
    QTest::mouseClick(Port(), Qt::LeftButton, {}, {100, 100});
    EXPECT_FALSE(view->Flags() & (CScopeView::FlagSelection | CScopeView::FlagRubberBand));
}

TEST_F(MouseInteractionTest, TheWholeImageSelectionOnlyResizes)
{
    Show(200, 100); // centred in the view
    view->MouseMode().Set(MouseModeSelect);
    view->Selection().SelectAll();
    EXPECT_EQ(view->Selection().Rect(), Edges(0, 0, 200, 100));
    const QPoint origin = view->GetImageDisplayRect().topLeft();
    // The inside does not grab it: a press there starts a new rubber band.
    QTest::mousePress(Port(), Qt::LeftButton, {}, origin + QPoint(100, 50));
    EXPECT_EQ(view->Selection().Handle(), -1);
    EXPECT_TRUE(view->Flags() & CScopeView::FlagRubberBand);
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, origin + QPoint(100, 50));
    // Its top-left handle still resizes it.
    Drag(origin, origin + QPoint(20, 10));
    EXPECT_EQ(view->Selection().Rect(), Edges(20, 10, 200, 100));
}

TEST_F(MouseInteractionTest, CancelMakesTheRubberBandAsLastDrawnTheSelection)
{
    Show();
    view->MouseMode().Set(MouseModeSelect);
    QTest::mousePress(Port(), Qt::LeftButton, {}, {10, 10});
    QTest::mouseMove(Port(), {40, 30});
    // The cancel carries no point of its own; the band keeps the end of the last
    // move.
    EXPECT_EQ(SendMessage(view, wm::CancelDrawing, 0, 0), 0);
    EXPECT_EQ(view->Selection().Rect(), Edges(10, 10, 40, 30));
    EXPECT_TRUE(view->Flags() & CScopeView::FlagSelection);
    EXPECT_FALSE(view->Flags() & CScopeView::FlagRubberBand);
    // The release that follows finds nothing left to do.
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, {300, 300});
    EXPECT_EQ(view->Selection().Rect(), Edges(10, 10, 40, 30));
}

TEST_F(MouseInteractionTest, ARightClickInSelectModeClearsTheSelection)
{
    Show();
    view->MouseMode().Set(MouseModeSelect);
    Drag({10, 10}, {50, 50});
    ASSERT_TRUE(view->Flags() & CScopeView::FlagSelection);
    QTest::mouseClick(Port(), Qt::RightButton, {}, {200, 200});
    EXPECT_FALSE(view->Flags() & CScopeView::FlagSelection);
}

// --- Overlays ------------------------------------------------------------------

class RecordingCalibration : public ICalibrationDialog
{
public:
    bool IsPinned() const override { return pinned; }
    void SetLine(const QPointF& a, const QPointF& b) override { lines.emplace_back(a, b); }
    void Close() override { closed = true; }

    bool pinned = false;
    bool closed = false;
    std::vector<QLineF> lines;
};

TEST_F(MouseInteractionTest, TheCalibrationLineIsGrabbedByItsEndsEvenWhenTheyCoincide)
{
    Show();
    RecordingCalibration dialog;
    view->Dialogs().calibration = &dialog;
    view->Calibration().SetLine(QLineF(100, 100, 100, 100));
    QTest::mousePress(Port(), Qt::LeftButton, {}, {105, 94});
    EXPECT_EQ(view->Calibration().HeldPart(), 0);
    QTest::mouseMove(Port(), {125, 94});
    EXPECT_EQ(view->Calibration().Line(), QLineF(120, 100, 100, 100));
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, {135, 94});
    EXPECT_EQ(view->Calibration().HeldPart(), -1);
    EXPECT_EQ(view->Calibration().Line(), QLineF(130, 100, 100, 100));
    ASSERT_FALSE(dialog.lines.empty());
    EXPECT_EQ(dialog.lines.back(), QLineF(130, 100, 100, 100));

    // Near the line between its ends the whole line moves; it stops at the
    // image's top and keeps its length.
    QTest::mousePress(Port(), Qt::LeftButton, {}, {115, 103});
    EXPECT_EQ(view->Calibration().HeldPart(), 2);
    QTest::mouseMove(Port(), {115, -200});
    EXPECT_EQ(view->Calibration().Line(), QLineF(130, 0, 100, 0));
    // A cancel ends the grab and still hands the line to the dialog; a pinned
    // dialog stays open.
    dialog.pinned = true;
    const std::size_t told = dialog.lines.size();
    SendMessage(view, wm::CancelDrawing, 0, 0);
    EXPECT_EQ(view->Calibration().HeldPart(), -1);
    EXPECT_EQ(dialog.lines.size(), told + 1);
    EXPECT_FALSE(dialog.closed);
    EXPECT_EQ(view->Dialogs().calibration, &dialog);
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, {115, -200});

    dialog.pinned = false;
    SendMessage(view, wm::CancelDrawing, 0, 0);
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(view->Dialogs().calibration, nullptr);
}

TEST_F(MouseInteractionTest, TheGuideRectangleMovesInAnyModeAndStopsAtTheImageEdge)
{
    Show(); // 1000 x 800 at 100 %
    view->GuideRect().SetGuides({100, 100, 300, 200});
    view->GuideRect().SetShown(true);
    view->MouseMode().Set(MouseModeSelect);
    QTest::mousePress(Port(), Qt::LeftButton, {}, {200, 150});
    EXPECT_EQ(view->GuideRect().Handle(), 0);
    EXPECT_FALSE(view->Flags() & CScopeView::FlagRubberBand); // the overlay took the press
    QTest::mouseMove(Port(), {1400, 150});
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, {1400, 150});
    EXPECT_EQ(view->GuideRect().Handle(), -1);
    EXPECT_EQ(view->GuideRect().Guides(), (std::array<float, 4>{800, 100, 1000, 200}));
}

TEST_F(MouseInteractionTest, JustOffTheImageAHandleCanBeGrabbedButNoSelectionStarts)
{
    Show(200, 100); // centred, with room around it
    view->MouseMode().Set(MouseModeSelect);
    const QPoint origin = view->GetImageDisplayRect().topLeft();
    QTest::mousePress(Port(), Qt::LeftButton, {}, origin - QPoint(2, 2));
    EXPECT_FALSE(view->Flags() & CScopeView::FlagRubberBand);
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, origin - QPoint(2, 2));

    // Guides over the whole image: no inside to grab, but the corner handle.
    view->GuideRect().SetGuides({0, 0, 200, 100});
    view->GuideRect().SetShown(true);
    QTest::mousePress(Port(), Qt::LeftButton, {}, origin + QPoint(100, 50));
    EXPECT_EQ(view->GuideRect().Handle(), -1);
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, origin + QPoint(100, 50));
    QTest::mousePress(Port(), Qt::LeftButton, {}, origin - QPoint(2, 2));
    EXPECT_EQ(view->GuideRect().Handle(), 1);
    QTest::mouseMove(Port(), origin + QPoint(18, 8));
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, origin + QPoint(18, 8));
    EXPECT_EQ(view->GuideRect().Guides(), (std::array<float, 4>{20, 10, 200, 100}));
}

// --- Mode and selection commands ---------------------------------------------------

TEST_F(MouseInteractionTest, ModeCommandsNeedAnImageAndSetBothModes)
{
    view->MouseMode().Set(MouseModeTool);
    tools.SetMouseMode(MouseModeTool);
    for (UINT id : {UINT(ID_VIEW_TRACK), UINT(ID_EDIT_IMAGE_SELECT), UINT(ID_VIEW_PIPETTE)}) {
        EXPECT_TRUE(view->RunCommand(id));
        CommandUi ui(id);
        ASSERT_TRUE(view->RunUpdate(ui));
        EXPECT_FALSE(ui.IsEnabled()) << id;
    }
    EXPECT_EQ(view->MouseMode().Current(), MouseModeTool);
    EXPECT_EQ(tools.MouseMode(), MouseModeTool);

    Show();
    view->RunCommand(ID_VIEW_TRACK);
    EXPECT_EQ(view->MouseMode().Current(), MouseModeTrack);
    EXPECT_EQ(tools.MouseMode(), MouseModeTrack);
    view->MouseMode().Set(MouseModeTool);
    tools.SetMouseMode(MouseModeTool);
    view->RunCommand(ID_EDIT_IMAGE_SELECT);
    EXPECT_EQ(view->MouseMode().Current(), MouseModeSelect);
    EXPECT_EQ(tools.MouseMode(), MouseModeSelect);

    CommandUi select(ID_EDIT_IMAGE_SELECT), track(ID_VIEW_TRACK);
    view->RunUpdate(select);
    view->RunUpdate(track);
    EXPECT_TRUE(select.IsEnabled());
    EXPECT_TRUE(select.IsChecked());
    EXPECT_FALSE(track.IsChecked());
}

TEST_F(MouseInteractionTest, ImageSelectDropsThePresentSelectionAndSelectNoneFollowsIt)
{
    Show();
    view->Selection().SelectAll();
    CommandUi none(ID_EDIT_SELECT_NONE);
    view->RunUpdate(none);
    EXPECT_TRUE(none.IsEnabled());
    view->RunCommand(ID_EDIT_IMAGE_SELECT);
    EXPECT_FALSE(view->Flags() & CScopeView::FlagSelection);
    CommandUi after(ID_EDIT_SELECT_NONE);
    view->RunUpdate(after);
    EXPECT_FALSE(after.IsEnabled());
}

// --- Cross hair ----------------------------------------------------------------------

// The columns of row `y` and the rows of column `x` in which two pictures differ.
struct Differences
{
    std::vector<int> columns, rows;
};
Differences Compare(const QImage& a, const QImage& b, int x, int y)
{
    Differences d;
    for (int c = 0; c < a.width(); ++c)
        if (a.pixel(c, y) != b.pixel(c, y))
            d.columns.push_back(c);
    for (int r = 0; r < a.height(); ++r)
        if (a.pixel(x, r) != b.pixel(x, r))
            d.rows.push_back(r);
    return d;
}

TEST_F(MouseInteractionTest, TheCrossHairDrawsTheLinesOfItsSetting)
{
    Show();
    view->MouseMode().Set(MouseModeTool);
    struct Row
    {
        int setting;
        std::vector<int> lines; // columns (around x = 100) and rows (around y = 120)
        std::vector<int> rows;
    } rows[] = {
        {-1, {}, {}},
        {0, {100}, {120}},
        {3, {97, 103}, {117, 123}},
    };
    for (const Row& row : rows) {
        main.settings.view.crossHair = row.setting;
        view->UpdateAfterImageChange(0); // hides the cross hair
        ProcessEvents();
        const QImage before = Port()->grab().toImage();
        view->OnMouseMove({}, {100, 120});
        ProcessEvents();
        const QImage after = Port()->grab().toImage();
        // Row 20 and column 20 lie away from the point: they cross only the lines.
        const Differences d = Compare(before, after, 20, 20);
        EXPECT_EQ(d.columns, row.lines) << row.setting;
        EXPECT_EQ(d.rows, row.rows) << row.setting;
        EXPECT_EQ(view->CrossHair().IsShown(), row.setting >= 0);
    }
}

// The pipette's read-out in the status bar: ProgramViewMouseTest.

// --- Manual counting ---------------------------------------------------------------

class RecordingManualCount : public IManualCountDialog
{
public:
    std::vector<ManualCountMarkType>& MarkTypes() override { return types; }
    int CurrentType() const override { return current; }
    bool IsDeleteMode() const override { return deleteMode; }
    void MarksChanged() override { ++changes; }
    void Close() override { closed = true; }

    std::vector<ManualCountMarkType> types;
    int current = -1;
    bool deleteMode = false;
    int changes = 0;
    bool closed = false;
};

TEST_F(MouseInteractionTest, ManualCountingAddsAndDeletesMarks)
{
    Show();
    RecordingManualCount dialog;
    dialog.types.resize(4);
    // Size index 5: marks within 5 pixels are hit; one type has none near.
    dialog.types[0].marks = {{100, 100}, {103, 100}};
    dialog.types[1].marks = {{100, 104}};
    dialog.types[2].marks = {{300, 300}};
    dialog.types[3].marks = {{97, 97}};
    for (ManualCountMarkType& t : dialog.types)
        t.sizeIndex = 5;
    view->Dialogs().manualCount = &dialog;

    dialog.deleteMode = true;
    QTest::mouseClick(Port(), Qt::LeftButton, {}, {100, 100});
    EXPECT_EQ(dialog.types[0].marks, (std::vector<QPoint>{{103, 100}}));
    EXPECT_TRUE(dialog.types[1].marks.empty());
    EXPECT_EQ(dialog.types[2].marks.size(), 1u);
    EXPECT_TRUE(dialog.types[3].marks.empty());

    dialog.deleteMode = false;
    dialog.current = 2;
    QTest::mouseClick(Port(), Qt::LeftButton, {}, {30, 40});
    EXPECT_EQ(dialog.types[2].marks, (std::vector<QPoint>{{300, 300}, {30, 40}}));
    EXPECT_EQ(dialog.changes, 2);

    // The cancel message closes the dialog.
    SendMessage(view, wm::CancelDrawing, 0, 0);
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(view->Dialogs().manualCount, nullptr);
}

TEST_F(MouseInteractionTest, DialogsOfAViewRunningAModalDialogStayOpenOnCancel)
{
    Show();
    RecordingManualCount dialog;
    view->Dialogs().manualCount = &dialog;
    QDialog modal;
    bool interactiveInside = true;
    QTimer::singleShot(0, &modal, [&] {
        interactiveInside = view->Dialogs().interactive;
        SendMessage(view, wm::CancelDrawing, 0, 0);
        modal.accept();
    });
    EXPECT_EQ(DoModalForView(&modal, view), int(QDialog::Accepted));
    EXPECT_FALSE(interactiveInside);
    EXPECT_TRUE(view->Dialogs().interactive);
    EXPECT_FALSE(dialog.closed);
    EXPECT_EQ(view->Dialogs().manualCount, &dialog);
    view->Dialogs().manualCount = nullptr;
}

// Drawing mode on the image's layers: ProgramViewMouseTest.

// --- Object splitting ------------------------------------------------------------

// The stroke goes to the view's own segmentation, as a count dialog begins it: its
// rows counted bottom-up as the segmentation's bottom-up image counts them, under a
// new id that the undo entry keeps.
TEST_F(MouseInteractionTest, ASplitStrokeGoesToTheSegmentationWithItsRowsBottomUpAndLeavesAnUndoEntry)
{
    view->SetImage(PatternImage(200, 100), CScopeView::UpdateGeometry, 0); // with an undo history
    ProcessEvents();
    view->Counting().StartSegmentation();
    ASSERT_NE(view->Counting().SegmHandle(), 0);
    const QPoint origin = view->GetImageDisplayRect().topLeft();
    view->Counting().SetSplitStrokeMode(true);
    const UntitledNumbers& numbers = *view->Frame()->Services().untitled;
    const unsigned before = numbers.LastSegmentationId();
    const std::size_t entries = view->Document()->Undo().Entries().size();

    // While the stroke is drawn its line goes into the picture where it was drawn,
    // across the top rows, and nowhere near the bottom ones.
    QTest::mousePress(Port(), Qt::LeftButton, {}, origin + QPoint(10, 0));
    QTest::mouseMove(Port(), origin + QPoint(20, 5));
    const std::uint8_t* top = DibRow(view->Document()->Image(), 0) + 3 * 10;
    EXPECT_EQ(top[0] | top[1] | top[2], 0) << "no line from (10, 0)";
    const std::uint8_t* bottom = DibRow(view->Document()->Image(), 99) + 3 * 10;
    EXPECT_NE(bottom[0] | bottom[1] | bottom[2], 0) << "the line went to the bottom rows";
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, origin + QPoint(30, 99));

    EXPECT_EQ(numbers.LastSegmentationId(), before + 1);
    const UndoHistory& history = view->Document()->Undo();
    ASSERT_EQ(history.Entries().size(), entries + 1);
    EXPECT_EQ(history.Entries().back().kind, 1u);
    EXPECT_EQ(history.Entries().back().id, before + 1);
    EXPECT_TRUE(view->Counting().SplitStroke().empty());
    // The segmentation recorded its state under the new id, and under no other.
    EXPECT_EQ(olvo_segm_split_uid(view->Counting().SegmHandle(), static_cast<BITMAPINFOHEADER*>(view->Document()->Image()), std::int32_t(before + 1)), 0);
    EXPECT_NE(olvo_segm_split_uid(view->Counting().SegmHandle(), static_cast<BITMAPINFOHEADER*>(view->Document()->Image()), std::int32_t(before + 7)), 0);

    // A stroke of one point splits nothing.
    QTest::mouseClick(Port(), Qt::LeftButton, {}, origin + QPoint(50, 50));
    EXPECT_EQ(numbers.LastSegmentationId(), before + 1);
    EXPECT_EQ(view->Document()->Undo().Entries().size(), entries + 1);
    view->Counting().EndSegmentation();
}

// --- Live views ------------------------------------------------------------------

class LiveViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetScreenDpi(96, 96);
        live = new CVideoFrame(main.settings, offers);
        main.Add(live, QSize(720, 560));
        view = live->View();
        // A new live window knows no picture: the test gives it one.
        live->View()->Live()->Geometry().videoWidth = 640;
        live->View()->Live()->Geometry().videoHeight = 480;
        live->SetLiveSource(1, 0, 0);
        view->UpdateAfterImageChange(CScopeView::UpdateGeometry);
        ProcessEvents();
    }
    void TearDown() override
    {
    }

    TestMainWindow main;
    CVideoFrame* live = nullptr;
    CScopeView* view = nullptr;
    WindowOffers offers;
};

class AstronomyLiveViewTest : public LiveViewTest
{
protected:
    AstronomyLiveViewTest() { offers = TelescopeWindowOffers(); }
};

TEST_F(AstronomyLiveViewTest, MarkerModesPlaceAndDragTheCentreMarker)
{
    view->MouseMode().Set(MouseModeCrossMarker);
    const QPoint origin = view->GetImageDisplayRect().topLeft() - view->ScrollPosition();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, origin + QPoint(100, 50));
    EXPECT_EQ(view->CentreMarker().Point(), QPoint(100, 50));
    QTest::mouseMove(view->viewport(), origin + QPoint(120, 70));
    EXPECT_EQ(view->CentreMarker().Point(), QPoint(120, 70));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, origin + QPoint(120, 70));
    // Released: moves no longer drag it.
    QTest::mouseMove(view->viewport(), origin + QPoint(200, 90));
    EXPECT_EQ(view->CentreMarker().Point(), QPoint(120, 70));
}

TEST_F(MouseInteractionTest, ACtrlDragOutOfAnImageCarriesTheWholeImage)
{
    Show(120, 90);
    const QPoint origin = view->GetImageDisplayRect().topLeft();
    view->OnLButtonDown(Qt::ControlModifier, origin + QPoint(5, 5));
    ASSERT_TRUE(view->DragOut().IsPending());
    std::unique_ptr<QMimeData> data(view->DragOut().BuildData());
    ASSERT_TRUE(data && HasDibMimeData(data.get()));
    const QByteArray bytes = DibBytesFromMimeData(data.get());
    DibHandle copy(DibFromBytes(bytes.constData(), std::size_t(bytes.size())));
    ASSERT_TRUE(copy);
    const std::size_t size = DibComputeSize(view->Document()->Image());
    ASSERT_EQ(DibComputeSize(copy.get()), size);
    EXPECT_EQ(std::memcmp(copy.get(), view->Document()->Image(), size), 0);
}

} // namespace

// Counting on an image opened in the program as its start-up assembles it: the segmentation and its
// undo entries, split strokes, the labels burnt into the image, the unit change,
// the result pane with its modes and count region, and the option dialogs.

#include "core/BrandInfo.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "core/ProgramSettings.h"
#include "app/OpenFiles.h"
#include "measure/objects/MeasureSettings.h"
#include "counting/auto/CountAutoDlg.h"
#include "counting/auto/CountAutoRules.h"
#include "counting/auto/CountColorCubeDlg.h"
#include "counting/auto/CountDialogIds.h"
#include "counting/auto/CountHistogramDlg.h"
#include "counting/auto/CountOptionDlg.h"
#include "counting/presets/PresetMenus.h"
#include "libs/ostimar/olvo.h"
#include "ui/MFCColorPopupMenuEx.h"
#include "ui/MFCEditWithReturn.h"
#include "ui/SpinButtonCtrl.h"
#include "counting/results/CountResultPane.h"
#include "counting/results/MFCListCtrlCountResult.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureText.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"

#include <functional>
#include <memory>
#include "ui/ColorButton.h"
#include "ui/MFCColorDialogEx.h"
#include "ui/DibText.h"
#include "ui/Texts.h"
#include "view/MouseMode.h"
#include "view/OpenViews.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/UndoList.h"
#include "view/UndoListCtrl.h"
#include "view/UrImplPane.h"
#include "view/ViewCounting.h"
#include "view/ViewMouseMode.h"
#include "view/ViewSelection.h"
#include "view/ViewZoom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPointer>
#include <QToolButton>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdlib>
#include <cstring>

namespace {

// A stand-in for the automatic counting dialog: what the view reads of it.
class AutoCountStandIn : public IAutoCountDialog
{
public:
    // IsPicking compares against PickNone, so a nonzero mode of either kind, named here or not,
    // makes the view treat clicks and moves as colour picking.
    enum PickingMode
    {
        PickNone = 0,
        PickColor = 1,   // a click adds a colour range around the pixel's colour
    };

    bool IsPicking() const override { return m_pickingMode != PickNone; }
    void SetPickingMode(int mode) { m_pickingMode = mode; }
    bool ShowsHsvPage() const override { return m_hsvPage; }
    void SetHsvPageShown(bool shown) { m_hsvPage = shown; }
    bool HasChildDialog() const override { return m_childDialog; }
    void SetChildDialogOpen(bool open) { m_childDialog = open; }

    // A test may leave the handlers unset. Calling an empty std::function throws
    // std::bad_function_call, so the handler is tested first and a colour with no listener is
    // dropped.
    void ShowPixelColor(const PixelColor& color) override
    {
        if (m_showPixelColor)
            m_showPixelColor(color);
    }
    void AddPickedColor(const PixelColor& color) override
    {
        if (m_addPickedColor)
            m_addPickedColor(color);
    }
    void SetColorHandlers(std::function<void(const PixelColor&)> show, std::function<void(const PixelColor&)> add)
    {
        m_showPixelColor = std::move(show);
        m_addPickedColor = std::move(add);
    }
    // Only the flag changes, because the object belongs to the test that put it on its stack.
    // IsOpen then tells that test whether ending the segmentation closed the dialog.
    void Close() override { m_open = false; }
    bool IsOpen() const { return m_open; }

private:
    int m_pickingMode = PickNone;
    bool m_hsvPage = false;
    bool m_childDialog = false;
    bool m_open = true;
    std::function<void(const PixelColor&)> m_showPixelColor;
    std::function<void(const PixelColor&)> m_addPickedColor;
};


// Returns a deep copy of the pixel block, so a snapshot stays as it was when the library or the
// label drawing later writes into the same image. The height is taken as an absolute value because
// a DIB may carry a negative one for top-down storage. Comparing two snapshots also compares the
// padding at the end of each row.
QByteArray Pixels(const PackedDib* image) { return QByteArray(reinterpret_cast<const char*>(DibBits(image)), qsizetype(DibStride(image) * std::size_t(std::abs(image->biHeight)))); }

// Copies the library's result into a vector, so callers need not handle the malloc block. The null
// argument skips the total, which a caller that needs it fetches itself.
std::vector<CountObject> Objects(const CScopeView* view)
{
    CountObject* block = nullptr;
    const int n = olvo_segm_result(view->Counting().SegmHandle(), nullptr, &block);
    // A negative return reports a failure and is raised to 0, which gives an empty vector even
    // when block is still null. The block is released only after the copy, and free accepts null.
    std::vector<CountObject> objects(block, block + std::max(0, n));
    std::free(block);
    return objects;
}

// The undo pane's list in the program's main window.
CUndoListCtrl* UndoPaneList()
{
    return Program::MainFrame().UndoPane()->List();
}

// The program as its start-up assembles it (the ordinary edition, where counting
// is), with the built-in length units and fresh counting settings.
class CountingViewTest : public OrdinaryProgramTest
{
protected:
    void SetUp() override
    {
        OrdinaryProgramTest::SetUp();
        // A skip raised in the base class only returns from the base SetUp, so this one would go
        // on and touch a program that was not started. Derived fixtures have to repeat the check
        // for the same reason.
        if (IsSkipped())
            return;
        LoadLengthUnits(m_dir.filePath(QStringLiteral("none.unit")));
        CurrentLengthUnit = 0;
        // The settings live in the program, not in the fixture. Without this reset, a label mode
        // or shape set by one test would decide what the next one draws and lists.
        Counting() = CountGlobals();
        Program::MainWindow()->resize(1200, 900);
        ProcessEvents();
    }
    // The program's counting settings, which its views and panes read.
    static CountGlobals& Counting() { return Program::App().Settings().counting; }
    // Runs after a failed or skipped test as well. The decimal separator and the current unit are
    // program-wide values that some tests change in mid-loop, so they are put back here and not at
    // the end of those tests, where a failed assertion would skip the reset.
    void TearDown() override
    {
        OrdinaryProgramTest::TearDown();
        ProcessEvents();
        MeasureOptions().decimalSeparator = u'.';
        CurrentLengthUnit = 0;
    }

    // Five red discs of radii 40 to 80 and three blue squares on black, written by
    // ImageMagick.
    QString WriteDiscs()
    {
        const QString path = m_dir.filePath(QStringLiteral("discs.png"));
        // A circle is given by its centre and one point on its rim, so "100,100 140,100" has
        // radius 40. The PNG24 prefix forces true colour; an image with so few colours could
        // otherwise be written with a palette and would not open at the 24 bits the tests rely on.
        const QStringList args{"-size", "800x600", "xc:black", "-fill", "rgb(220,20,20)",
                               "-draw", "circle 100,100 140,100", "-draw", "circle 300,110 350,110",
                               "-draw", "circle 540,130 600,130", "-draw", "circle 150,400 220,400",
                               "-draw", "circle 420,420 500,420", "-fill", "rgb(20,20,220)",
                               "-draw", "rectangle 650,350 700,400", "-draw", "rectangle 650,450 720,520",
                               "-draw", "rectangle 240,530 290,570", "PNG24:" + path};
        // EXPECT is used because this function returns a value, and the ASSERT macros only work in
        // functions returning void. If the tool cannot be started, execute returns a negative code
        // and the failure is noted here, before the open fails too.
        EXPECT_EQ(QProcess::execute(QStringLiteral("convert"), args), 0);
        return path;
    }
    // Returns null when no window was created, so callers assert on the result. The events are
    // processed first, so that work posted while opening is done before a test looks at the view
    // or the pane.
    CScopeView* Open(const QString& path)
    {
        CScopeFrame* frame = theApp.OpenDocumentFile(path);
        ProcessEvents();
        return frame ? frame->View() : nullptr;
    }
    // One RGB category run as the automatic dialog runs it.
    void Count(CScopeView* view)
    {
        // Does by hand what the dialog does: the categories are set, the segmentation is started,
        // the library is run with one method and one render block, and the view is refreshed. The
        // refresh has to come last, since it brings the list in line with the result the library
        // has just made.
        CountCategory red = NewCountCategory(AppProfile());
        red.name = QStringLiteral("Red");
        red.param.enable = 1;
        red.param.method = 0;
        // The limits go in pairs for red, green and blue. A disc pixel of 220, 20, 20 falls within
        // 200-255, 0-50 and 0-50, while a square of 20, 20, 220 already fails on red, so five
        // objects are found and not eight.
        red.param.range = {200, 255, 0, 50, 0, 50};
        view->Counting().Categories() = {red};
        view->Counting().StartSegmentation();
        // A failed ASSERT leaves only this helper, and the calling test carries on. Tests that
        // depend on the count therefore check the number of rows or objects themselves.
        ASSERT_NE(view->Counting().SegmHandle(), 0);
        const CountCategory& c = view->Counting().Categories()[0];
        const SegmMethodBlock method = MakeSegmRenderParams(c.param);
        const SegmRenderBlock render = MakeSegmRenderBlock(c.color, c.extra, CountLevelScale(view->Document()->Image()->biBitCount));
        ASSERT_GE(olvo_segm_pro(view->Counting().SegmHandle(), view->Document()->Image(), 1, &method, &render), 0);
        view->Counting().Refresh(true);
    }
    CCountResultPane* Pane() const { return CountResultPane(); }
    CMFCListCtrlCountResult* List() const { return Pane()->List(); }
    // One tag per row, in the order of the table. Object rows carry the object's id, which is zero
    // or more, and the two summary rows carry negative tags, which is how ObjectRows tells them
    // apart.
    std::vector<int> ListTags() const
    {
        std::vector<int> tags;
        for (const CountResultRow& row : List()->TableModel()->Rows())
            tags.push_back(row.tag);
        return tags;
    }
    int ObjectRows() const
    {
        int n = 0;
        for (int tag : ListTags())
            n += tag >= 0;
        return n;
    }
    QStringList HistoryLabels(const CScopeView* view) const
    {
        QStringList labels;
        for (const UndoEntry& e : view->Document()->Undo().Entries())
            labels << e.label;
        return labels;
    }
    // A stroke through image points at 100 %.
    void Stroke(CScopeView* view, const std::vector<QPoint>& points)
    {
        // The points are image coordinates and are converted one at a time as they are sent. The
        // vector must not be empty, as front and back are read unconditionally. With a single
        // point the loop sends no move, and press and release land on the same pixel.
        QWidget* port = view->viewport();
        QTest::mousePress(port, Qt::LeftButton, {}, view->ImageToClientPoint(points.front()));
        for (std::size_t i = 1; i < points.size(); ++i)
            QTest::mouseMove(port, view->ImageToClientPoint(points[i]));
        QTest::mouseRelease(port, Qt::LeftButton, {}, view->ImageToClientPoint(points.back()));
        ProcessEvents();
    }

    // Each test runs on a fixture object of its own, so each gets an empty folder, which is
    // removed with its images when the fixture is destroyed, after TearDown.
    QTemporaryDir m_dir;
    MessageBoxRecorder m_boxes;
};

// Follows one count through the undo history: entry 0 is the opened image, entry 1 the start of
// the segmentation and entry 2 a split. Jumping between them must change the list, and going back
// to entry 0 must end the count and give back the original bytes.
TEST_F(CountingViewTest, SegmentationSplitsAndTheUndoHistory)
{
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view && view->Document()->Image());
    ASSERT_EQ(view->Document()->Image()->biBitCount, 24);
    const QByteArray untouched = Pixels(view->Document()->Image());
    EXPECT_TRUE(view->CanEditImage());

    Count(view);
    EXPECT_EQ(HistoryLabels(view), (QStringList{Text(u"ids_open"), Text(u"ids_objcount")}));
    EXPECT_EQ(view->Document()->Undo().Entries()[1].kind, UndoSegmentationStart);
    view->Counting().StartSegmentation();
    EXPECT_EQ(view->Document()->Undo().Entries().size(), 2u) << "a second start pushes nothing";
    EXPECT_EQ(List()->AttachedView(), view);
    // Seven rows are five discs followed by the average and the total. The summary rows come after
    // the objects, at positions 5 and 6.
    EXPECT_EQ(ListTags().size(), 7u);
    EXPECT_EQ(ObjectRows(), 5);
    EXPECT_EQ(ListTags()[5], kCountAverageRowTag);
    EXPECT_EQ(ListTags()[6], kCountTotalRowTag);
    EXPECT_FALSE(view->CanEditImage()) << "the processing commands wait while a count is shown";

    // Splits at 100 %.
    view->Zooming().SetRatio(1, 1);
    // The stroke is made of real mouse events on the viewport, so the disc at 420,420 has to be
    // scrolled into view before its points are turned into client positions.
    view->Zooming().ScrollToImagePoint(QPoint(420, 420));
    ProcessEvents();
    Pane()->RunCommand(ID_OBJECT_SPLIT);
    ASSERT_TRUE(view->Counting().IsSplitStrokeMode());
    std::vector<QPoint> across;
    // Nine points from x 320 to 520 cross the disc centred at 420,420. With radius 80 it spans 340
    // to 500, so the stroke starts and ends 20 pixels outside it and cuts it right through,
    // turning five objects into six.
    for (int x = 320; x <= 520; x += 25)
        across.emplace_back(x, 420);
    Stroke(view, across);
    EXPECT_EQ(ObjectRows(), 6);
    EXPECT_EQ(HistoryLabels(view).back(), Text(u"ids_objsplit"));
    ASSERT_TRUE(UndoPaneList());
    EXPECT_EQ(UndoPaneList()->RowCount(), 3);
    Stroke(view, {QPoint(420, 300)});
    EXPECT_EQ(view->Document()->Undo().Entries().size(), 3u) << "a one-point stroke adds nothing";
    EXPECT_EQ(ObjectRows(), 6);

    // Entry 1 is the state before the split and entry 2 the state after it, so the count goes from
    // 6 to 5 and back to 6. Jumping back must not drop the later entry, or the second jump would
    // have nothing to return to.
    view->Document()->Undo().JumpTo(1);
    EXPECT_EQ(ObjectRows(), 5);
    view->Document()->Undo().JumpTo(2);
    EXPECT_EQ(ObjectRows(), 6);
    auto* undoList = dynamic_cast<QTableWidget*>(UndoPaneList());
    ASSERT_TRUE(undoList);
    // Any selection left by the jumps is cleared first, so that DeleteSelected sees row 2 alone.
    // Removing the split's entry also takes back its effect, and the list returns to five objects.
    undoList->clearSelection();
    undoList->selectRow(2);
    view->Document()->Undo().DeleteSelected();
    EXPECT_EQ(ObjectRows(), 5);
    EXPECT_EQ(view->Document()->Undo().Entries().size(), 2u);

    // Going back to the opened image ends the segmentation. The handle becomes 0, the later
    // history entries disappear, categories and split mode are cleared, and the pixels equal the
    // snapshot taken before the count.
    view->Document()->Undo().JumpTo(0);
    EXPECT_EQ(view->Counting().SegmHandle(), 0);
    EXPECT_EQ(HistoryLabels(view), QStringList{Text(u"ids_open")});
    EXPECT_EQ(view->Document()->Undo().Current(), 0);
    EXPECT_EQ(UndoPaneList()->RowCount(), 1);
    EXPECT_TRUE(ListTags().empty());
    EXPECT_TRUE(view->Counting().Categories().empty());
    EXPECT_FALSE(view->Counting().IsSplitStrokeMode());
    EXPECT_EQ(Pixels(view->Document()->Image()), untouched);
    EXPECT_TRUE(view->CanEditImage());
}

TEST_F(CountingViewTest, LabelsAreBurntIntoTheImage)
{
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    Count(view);
    const std::vector<CountObject> objects = Objects(view);
    ASSERT_EQ(objects.size(), 5u);
    const int width = view->Document()->Image()->biWidth, height = view->Document()->Image()->biHeight;
    // Writes the library's current result, without labels, over the document's image and returns a
    // copy. Each mode starts from this, so labels drawn for the previous mode are gone and the
    // copy serves as the state to compare with.
    auto render = [&] {
        olvo_segm_outimg(view->Counting().SegmHandle(), view->Document()->Image());
        return Pixels(view->Document()->Image());
    };
    // Every changed pixel: inside the box of a labelled object, and inverted or
    // of the label colour.
    auto check = [&](const QByteArray& before, const QByteArray& after, const std::vector<int>& labelled,
                     bool inverted) -> int {
        // Rows of a 24-bit DIB are padded to a multiple of four bytes. For 800 pixels this gives
        // 2400, which needs no padding; a width of 801 would give 2403 and be rounded up to 2404.
        const std::size_t stride = std::size_t((width * 3 + 3) & ~3);
        int changed = 0;
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x) {
                // The row counts from the start of the pixel block, and the object's labelY is
                // compared with it directly, without turning it over, because both count the rows
                // as they are stored.
                const std::size_t at = std::size_t(row) * stride + std::size_t(x) * 3;
                if (std::memcmp(before.constData() + at, after.constData() + at, 3) == 0)
                    continue;
                ++changed;
                bool inside = false;
                // A changed pixel is accepted up to 40 columns and 12 rows from the label point of
                // an object in the labelled list. A label drawn for an object that should have
                // none therefore shows up as a change outside every permitted box.
                for (const CountObject& o : objects)
                    if (std::find(labelled.begin(), labelled.end(), o.id) != labelled.end()
                        && std::abs(x - int(o.labelX)) <= 40 && std::abs(row - int(o.labelY)) <= 12)
                        inside = true;
                // The check stops at the first wrong pixel so that one misplaced label does not
                // report thousands of failures. The result -1 also fails the callers' test for
                // more than 0 changed pixels.
                EXPECT_TRUE(inside) << x << ", " << row;
                if (!inside)
                    return -1;
                for (int c = 0; c < 3; ++c) {
                    const auto b = std::uint8_t(before[qsizetype(at) + c]), a = std::uint8_t(after[qsizetype(at) + c]);
                    // Pixels are stored blue, green, red, so index 1 is green. The label colour
                    // 65280 is 0x00FF00 and must give 0, 255, 0. An inverted label instead depends
                    // on what was beneath it: a byte of 20 has to become 235.
                    const int want = inverted ? 255 - b : (c == 1 ? 255 : 0); // the label colour 65280
                    EXPECT_EQ(a, want) << x << ", " << row;
                    if (a != want)
                        return -1;
                }
            }
        return changed;
    };
    std::vector<int> all;
    for (const CountObject& o : objects)
        all.push_back(o.id);

    // Mode 0 labels every object by inverting the pixels under the text. The next mode, 1, also
    // labels every object but writes in the label colour, and mode 2 inverts for selected objects
    // only.
    Counting().label = 0;
    QByteArray before = render();
    view->Counting().DrawLabels();
    EXPECT_GT(check(before, Pixels(view->Document()->Image()), all, true), 0);

    Counting().label = 1;
    before = render();
    view->Counting().DrawLabels();
    EXPECT_GT(check(before, Pixels(view->Document()->Image()), all, false), 0);

    Counting().label = 2;
    before = render();
    view->Counting().DrawLabels();
    EXPECT_EQ(Pixels(view->Document()->Image()), before) << "nothing without selected objects";
    // The rows are selected through the selection model, as a user's click would do. DrawLabels is
    // not called here, so the labels found below must come from the change of selection itself.
    List()->selectionModel()->select(List()->model()->index(1, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    List()->selectionModel()->select(List()->model()->index(3, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const std::vector<int> chosen{ListTags()[1], ListTags()[3]};
    EXPECT_EQ(view->Counting().SelectedIds(), (std::vector<std::uint32_t>{std::uint32_t(chosen[0]), std::uint32_t(chosen[1])}));
    const QByteArray selected = Pixels(view->Document()->Image());
    EXPECT_GT(check(before, selected, chosen, true), 0);
    // Inverting twice gives back the old value, 255 - (255 - b) = b. Drawing the same selection
    // again on top of its labels would wipe them out, so an unchanged selection has to leave the
    // image untouched.
    view->Counting().SelectObjectsFromList();
    EXPECT_EQ(Pixels(view->Document()->Image()), selected) << "the same selection renders nothing";

    // WM_USER+206 with 18: mode 2 only refills the list.
    List()->clearSelection();
    EXPECT_TRUE(view->Counting().SelectedIds().empty());
    // Puts the segmentation's input image back into the document, without result colours or
    // labels. If the message that follows rendered anything, the image would differ from this
    // snapshot.
    olvo_segm_inimg(view->Counting().SegmHandle(), view->Document()->Image());
    const QByteArray input = Pixels(view->Document()->Image());
    SendMessage(view->Frame(), wm::UnitOrScaleChanged, 18, 0);
    EXPECT_EQ(Pixels(view->Document()->Image()), input);
    for (int mode : {0, 1}) {
        Counting().label = mode;
        olvo_segm_inimg(view->Counting().SegmHandle(), view->Document()->Image());
        SendMessage(view->Frame(), wm::UnitOrScaleChanged, 18, 0);
        const QByteArray relabelled = Pixels(view->Document()->Image());
        EXPECT_NE(relabelled, input) << mode;
        // The labelled image was copied before render overwrites the document, so the two can be
        // compared. The difference is then the labels alone: inverted in mode 0, in the label
        // colour in mode 1.
        EXPECT_GT(check(render(), relabelled, all, mode == 0), 0) << mode;
    }
}

// Checks the area labels against two independent sources: the same numbers stamped by the test on
// an unlabelled copy of the result, and the area cells of the list. Calibration and decimal
// separator must reach both in the same way.
TEST_F(CountingViewTest, AreaLabelsReadAsTheirCells)
{
    int mm = -1;
    for (int i = 0; i < kLengthUnitSlots; ++i)
        if (LengthUnitTable[std::size_t(i)].key == QStringLiteral("mm"))
            mm = i;
    // Slot 0 stands for the uncalibrated case in the table below, so millimetres have to sit in a
    // later slot. The start value -1 makes a missing unit fail here as well.
    ASSERT_GT(mm, 0);
    struct Row
    {
        const char* what;
        int unit;
        double resolution;
        QChar separator;
        double factor;
    };
    // At 2000 pixels per metre one pixel is 0.5 mm wide, so each counted pixel contributes 0.5 *
    // 0.5 = 0.25 square millimetres. The uncalibrated rows keep the area in pixels, a factor of 1.
    const Row rows[] = {
        {"uncalibrated", 0, 0, u'.', 1.0},
        {"mm at 2000 pixels per metre", mm, 2000, u'.', 0.25},
        {"decimal comma", 0, 0, u',', 1.0},
    };
    const QString path = WriteDiscs();
    Counting().labelType = 1;
    for (const Row& r : rows) {
        CurrentLengthUnit = r.unit;
        MeasureOptions().decimalSeparator = r.separator;
        CScopeView* view = Open(path);
        ASSERT_TRUE(view);
        // The calibration is set before the count, because the refresh at the end of Count fills
        // the area cells that are compared below.
        view->SetCalibration(r.resolution);
        Count(view);
        const std::vector<CountObject> objects = Objects(view);
        ASSERT_EQ(objects.size(), 5u);
        // The area cells of the list.
        QStringList cells;
        for (const CountResultRow& row : List()->TableModel()->Rows())
            if (row.tag >= 0)
                for (const CountObject& o : objects)
                    if (o.id == row.tag)
                        cells << row.cells[4];
        // The same texts stamped on the unlabelled result.
        DibHandle expected(DibAllocate(DibBlockSize(view->Document()->Image())));
        // The plain result is written first and copied whole, header and pixels, into a separate
        // DIB. The test stamps its texts there, so that the document still shows an unlabelled
        // result when DrawLabels runs.
        olvo_segm_outimg(view->Counting().SegmHandle(), view->Document()->Image());
        std::memcpy(expected.get(), view->Document()->Image(), DibBlockSize(view->Document()->Image()));
        const DibTextContext context = CreateDibTextContext(expected.get());
        QStringList texts;
        for (const CountObject& o : objects) {
            const QString text = FormatSingle(o.area * r.factor);
            texts << text;
            StampTextOnDib(text, int(o.labelX), int(o.labelY), 65280, true, context);
        }
        view->Counting().DrawLabels();
        EXPECT_EQ(Pixels(view->Document()->Image()), Pixels(expected.get())) << r.what;
        // The list may order its rows differently from the library's block, so both sets of texts
        // are sorted before they are compared.
        std::sort(cells.begin(), cells.end());
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(cells, texts) << r.what;
        // Cells and texts are formatted with the same separator setting and would agree even if
        // that setting were ignored. This makes sure that a comma really appears in at least one
        // of them.
        if (r.separator == u',') {
            EXPECT_TRUE(texts.join(' ').contains(u',')) << texts.join(' ').toStdString();
        }
        // The same path is opened again for the next row. Closing the window first ends this
        // count, so the next row starts from a fresh view with its own calibration.
        view->Frame()->close();
        ProcessEvents();
    }
}

// Covers three things that meet in the pane: the switch between per-category and per-object
// columns, the restriction of the count to a selected region, and the per-object columns that
// depend on the shape setting.
TEST_F(CountingViewTest, ThePaneModesAndTheCountRegion)
{
    ASSERT_TRUE(Pane());
    EXPECT_EQ(List()->AttachedView(), nullptr);
    Pane()->SwitchMode(false);
    EXPECT_EQ(List()->TableModel()->columnCount(), 10) << "the header follows without a view";
    // The mode is stored as soon as it is switched, 0 for the per-category table with ten columns
    // and 1 for the per-object table with seven. The default -1 would show that nothing was
    // written.
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("CountResult"), QStringLiteral("Object"), -1), 0);
    Pane()->SwitchMode(true);
    EXPECT_EQ(List()->TableModel()->columnCount(), 7);
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("CountResult"), QStringLiteral("Object"), -1), 1);

    // A 100-row image: a red bar near the top (rows 12-19) and one near the bottom.
    const QString path = m_dir.filePath(QStringLiteral("bars.png"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("convert"),
                                {"-size", "100x100", "xc:black", "-fill", "rgb(220,20,20)", "-draw",
                                 "rectangle 20,12 60,19", "-draw", "rectangle 20,75 60,84", "PNG24:" + path}),
              0);
    CScopeView* view = Open(path);
    ASSERT_TRUE(view);
    Count(view);
    EXPECT_EQ(ObjectRows(), 2);
    Pane()->RunCommand(ID_COUNT_PER_CATEGORY);
    // Sorts column 1 in one mode and column 2 in the other. When the test switches back and forth,
    // each mode must return with its own column; a sort shared by both would leave 2 in the
    // per-category table.
    List()->Sort(1, false, false);
    Pane()->RunCommand(ID_COUNT_PER_OBJECT);
    List()->Sort(2, false, false);
    Pane()->RunCommand(ID_COUNT_PER_CATEGORY);
    EXPECT_EQ(List()->Model().SortColumn(), 1) << "each mode keeps its sort";
    EXPECT_FALSE(List()->Model().SortAscending());
    Pane()->RunCommand(ID_COUNT_PER_OBJECT);
    EXPECT_EQ(List()->Model().SortColumn(), 2);
    EXPECT_TRUE(view->Counting().SelectedIds().empty());

    // The region: rows 10 to 29 from the top hold only the upper bar.
    view->MouseMode().OnSelectCommand();
    // The rectangle is given by two corners, so it covers y 10 up to but not including 30, over
    // the full width. The upper bar in rows 12 to 19 lies inside it and the lower one in rows 75
    // to 84 lies outside.
    view->Selection().Set(QRectF(QPointF(0, 10), QPointF(100, 30)));
    Pane()->RunCommand(ID_COUNT_ROI);
    EXPECT_TRUE(view->Counting().RoiEnabled());
    const std::vector<CountObject> inside = Objects(view);
    ASSERT_EQ(inside.size(), 1u);
    // The upper bar fills rows 12 to 19 from the top. In an image of 100 rows these are rows 80 to
    // 87 from the bottom, which is why a label near the top has a large labelY.
    EXPECT_GT(inside[0].labelY, 70) << "rows are passed counted from the bottom";
    double total = 0;
    CountObject* block = nullptr;
    olvo_segm_result(view->Counting().SegmHandle(), &total, &block);
    std::free(block);
    // The library's total is the area it looked at and not the area of the objects. Here that is
    // the region of 100 columns by 20 rows, 2000 pixels.
    EXPECT_EQ(total, 100 * 20);
    EXPECT_EQ(ObjectRows(), 1);

    view->Selection().Set(QRectF(0, 0, 100, 100));
    EXPECT_EQ(view->Counting().ApplyRoi(), 1);
    EXPECT_EQ(Objects(view).size(), 2u) << "a selection of the whole image counts it all";

    view->Selection().Clear();
    // Another mouse mode is chosen so that the switch to selecting becomes visible. Applying the
    // region with nothing selected counts the whole image again, both bars included, and turns on
    // the mode in which a region can be drawn.
    view->MouseMode().OnTrackCommand();
    view->Selection().Set(QRectF(QPointF(0, 10), QPointF(100, 30)));
    view->Counting().ApplyRoi();
    view->Selection().Clear();
    view->Counting().ApplyRoi();
    EXPECT_EQ(Objects(view).size(), 2u);
    EXPECT_EQ(view->MouseMode().Current(), MouseModeSelect) << "the user can draw the region now";

    // Shape 0 to 1 per object: the arrow goes and the radius column comes in.
    List()->Sort(4, true, false);
    // The setting is changed directly and becomes visible only through ApplyGlobalSettings. One
    // column is added, 7 to 8, and because the columns shift, the earlier sort on column 4 is
    // dropped together with its arrow.
    Counting().shape = 1;
    List()->ApplyGlobalSettings(0);
    EXPECT_FALSE(List()->horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(List()->TableModel()->columnCount(), 8);
    EXPECT_EQ(List()->TableModel()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), Text(u"ids_radius"));

    // The settings button: the dialog runs while the view waits, then its settings apply.
    static bool interactive = true;
    // Both variables are static so that the lambda below can use them without capturing anything.
    // The flag starts as true, so a hook that was never called would fail the check for false.
    static CScopeView* shown = nullptr;
    shown = view;
    CCountResultPane::GlobalSettingsDialog() = [](QWidget*) {
        interactive = shown->Dialogs().interactive;
        Counting().shape = 2;
        return true;
    };
    Pane()->RunCommand(ID_COUNT_SETTINGS);
    // The hook belongs to the pane's class and not to this test, so it must be taken out again.
    // Otherwise a later test pressing the settings button would run this lambda with a view that
    // no longer exists.
    CCountResultPane::GlobalSettingsDialog() = nullptr;
    EXPECT_FALSE(interactive);
    EXPECT_TRUE(view->Dialogs().interactive);
    EXPECT_EQ(List()->TableModel()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), Text(u"ids_labelaxis"));
    EXPECT_EQ(ObjectRows(), 2);
}

// Widths that were never laid out must not overwrite stored ones. Saving is therefore expected to
// do nothing until ApplyColumnWidths has run once.
TEST_F(CountingViewTest, ColumnWidthsAreSavedOnlyOnceApplied)
{
    CMFCListCtrlCountResult* list = List();
    list->resize(1000, 200);
    // The widths are kept per number of columns, which the pane's mode decides.
    const int columns = list->horizontalHeader()->count();
    ASSERT_GT(columns, 0);
    const QString entry = QStringLiteral("CountResult%1").arg(columns);
    // An empty entry is written first, so the check after the early save can tell an untouched
    // entry from one that was filled.
    AppProfile().WriteBinary(QStringLiteral("Workspace"), entry, QByteArray());
    EXPECT_FALSE(list->WidthsApplied());
    list->SaveColumnWidths();
    EXPECT_EQ(AppProfile().GetBinary(QStringLiteral("Workspace"), entry), QByteArray());
    list->ApplyColumnWidths(true);
    ASSERT_TRUE(list->WidthsApplied());
    list->SaveColumnWidths();
    const auto saved = AppProfile().GetBinary(QStringLiteral("Workspace"), entry);
    ASSERT_TRUE(saved);
    // Each column takes 8 bytes, so a table of seven columns stores 56. The column count is also
    // part of the entry's name, which keeps the widths of the two modes apart.
    EXPECT_EQ(saved->size(), columns * 8);
}

// Each row of the table opens a new dialog, types the two area limits and accepts. Good input must
// arrive in Extra; bad input must leave the dialog open with one message and the focus in the edit
// that was refused.
TEST_F(CountingViewTest, TheOptionDialogReadsItsLimits)
{
    struct Row
    {
        const char* what;
        bool area;
        const char16_t* minText;
        const char16_t* maxText;
        QChar separator;
        bool accepted;
        double minArea, maxArea;
        int errorEdit; // the edit that keeps the focus
    };
    // An empty maximum means no upper limit and is read as FLT_MAX, and blanks around a number are
    // ignored. The text "1,5" is 1.5 when the comma is the separator and is refused when the point
    // is. With the area off, the texts are not entered and the limits run from 0 to FLT_MAX.
    const Row rows[] = {
        {"area off", false, u"5", u"9", u'.', true, 0, FLT_MAX, 0},
        {"empty maximum", true, u"3", u"", u'.', true, 3, FLT_MAX, 0},
        {"blanks", true, u" 10 ", u"20", u'.', true, 10, 20, 0},
        {"trailing letter", true, u"10x", u"20", u'.', false, 0, 0, count_option_ids::kMinArea},
        {"no number", true, u"1", u"abc", u'.', false, 0, 0, count_option_ids::kMaxArea},
        {"comma locale", true, u"1,5", u"", u',', true, 1.5, FLT_MAX, 0},
        {"point locale", true, u"1,5", u"", u'.', false, 0, 0, count_option_ids::kMinArea},
    };
    for (const Row& r : rows) {
        MeasureOptions().decimalSeparator = r.separator;
        m_boxes.Clear();
        CCountOptionDlg dialog(nullptr, 255, CountExtra());
        dialog.show();
        auto* ok = dialog.Item<QPushButton>(1);
        ASSERT_TRUE(ok);
        EXPECT_FALSE(ok->isEnabled());
        QLineEdit* minPerimeter = dialog.Item<QLineEdit>(count_option_ids::kMinPerimeter);
        QTest::keyClicks(minPerimeter, QStringLiteral("4"));
        EXPECT_FALSE(ok->isEnabled()) << "the perimeter limits alone do not enable OK";
        auto* area = dialog.Item<QCheckBox>(count_option_ids::kArea);
        // The first click makes sure the box changes at least once, whatever state it started in,
        // since OK is enabled by that change. The second click is only needed when the first one
        // led away from the wanted state.
        area->click();
        if (area->isChecked() != r.area)
            area->click();
        EXPECT_TRUE(ok->isEnabled());
        if (r.area) {
            dialog.Item<QLineEdit>(count_option_ids::kMinArea)->setText(QString::fromUtf16(r.minText));
            dialog.Item<QLineEdit>(count_option_ids::kMaxArea)->setText(QString::fromUtf16(r.maxText));
        }
        dialog.accept();
        if (r.accepted) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << r.what;
            // The expected limits 1.5, 3, 10 and 20 are exact in single and double precision, and
            // so is FLT_MAX, so they can be compared without a tolerance.
            EXPECT_EQ(dialog.Extra().minArea, r.minArea) << r.what;
            EXPECT_EQ(dialog.Extra().maxArea, r.maxArea) << r.what;
            if (!r.area) {
                EXPECT_TRUE(dialog.Extra().strminArea.isEmpty() && dialog.Extra().strmaxArea.isEmpty());
            }
            EXPECT_TRUE(m_boxes.Boxes().empty()) << r.what;
        } else {
            EXPECT_TRUE(dialog.isVisible()) << r.what;
            EXPECT_EQ(m_boxes.Texts(), QStringList{Text(u"ids_inputv")}) << r.what;
            EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(r.errorEdit)) << r.what;
        }
    }
    // The automatic entries store the automatic colours.
    CCountOptionDlg dialog(nullptr, 0x123456, CountExtra());
    // The dialog starts with colours other than the automatic ones. Choosing the automatic entry
    // must store real colours, 255 for the objects, which is red in this byte order, and 65280 for
    // the labels, which is green, and not the marker kAutomaticColor.
    dialog.show();
    dialog.Item<CColorButton>(count_option_ids::kObjectColor)->SetColor(kAutomaticColor);
    dialog.Item<CColorButton>(count_option_ids::kLabelColor)->SetColor(kAutomaticColor);
    dialog.accept();
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("CountOption"), QStringLiteral("ocolor"), 0), 255);
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("CountOption"), QStringLiteral("color"), 0), 65280);

    // The global settings write withholes as 0 or 1.
    Counting().withHoles = 7;
    CCountGlobalDlg global(Counting());
    global.show();
    auto* holes = global.Item<QCheckBox>(count_global_ids::kWithHoles);
    EXPECT_TRUE(holes->isChecked());
    global.Item<QComboBox>(count_global_ids::kShape)->setCurrentIndex(2);
    // The holes value 7 is not zero, so the box was shown as checked. Accepting writes the state
    // of the box, which turns 7 into 1 in the profile and in the program's settings.
    global.accept();
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("CountGlobal"), QStringLiteral("withholes"), -1), 1);
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("CountGlobal"), QStringLiteral("shape"), -1), 2);
    EXPECT_EQ(Counting().withHoles, 1);
}

// Start-up registers both counting dialogs, so an image window offers both
// commands; the automatic one opens its dialog, and the split waits for a count.
TEST_F(CountingViewTest, CommandsFollowTheDialogEntriesAndTheImage)
{
    EXPECT_TRUE(HasCommandHandler(ID_PROCESS_COUNT_AUTO));
    EXPECT_TRUE(HasCommandHandler(ID_PROCESS_COUNT_MANUAL));
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->HandlesCommand(ID_PROCESS_COUNT_AUTO));
    EXPECT_TRUE(view->HandlesCommand(ID_PROCESS_COUNT_MANUAL));
    // Asks for the state of a command the way a menu does: a CommandUi for the id goes through the
    // view's update handlers, and the answer is read from it afterwards.
    auto enabled = [view](UINT id) {
        CommandUi ui(id);
        view->RunUpdate(ui);
        return ui.IsEnabled();
    };
    EXPECT_TRUE(enabled(ID_PROCESS_COUNT_AUTO));
    view->RunCommand(ID_PROCESS_COUNT_AUTO);
    ProcessEvents();
    auto* dialog = dynamic_cast<CCountAutoDlg*>(view->Dialogs().autoCount);
    ASSERT_TRUE(dialog) << "the automatic count's dialog did not open";
    EXPECT_TRUE(dialog->isVisible());
    dialog->close();
    ProcessEvents();
    // The view keeps a plain pointer to its dialog. Closing has to reset it, because the command
    // and the counting code use that pointer to tell whether a dialog is open.
    EXPECT_EQ(view->Dialogs().autoCount, nullptr);
    EXPECT_FALSE(enabled(ID_OBJECT_SPLIT)) << "no segmentation yet";
    Count(view);
    EXPECT_TRUE(enabled(ID_OBJECT_SPLIT));
    Pane()->UpdateButtons();
    EXPECT_TRUE(Pane()->Button(ID_OBJECT_SPLIT)->isEnabled());
    EXPECT_TRUE(Pane()->Button(ID_PROCESS_COUNT_AUTO)->isEnabled());
}

TEST_F(CountingViewTest, ARefusedImageGetsNoSegmentationAndEndingClearsTheState)
{
    // An 8-bit grey image: the library refuses it.
    DibHandle grey(DibCreate(40, 30, 8, 256));
    ASSERT_TRUE(OpenDibInImageWindow(std::move(grey), 0, nullptr, false));
    ProcessEvents();
    // Opening an image from memory does not hand back its view. The result list is attached to the
    // image window that was just opened, so the view is taken from there.
    CScopeView* view = List()->AttachedView();
    ASSERT_TRUE(view);
    view->Document()->SetImageModifiedFlag(false);
    // The view stores the address of this local object. EndSegmentation below closes it and clears
    // the pointer, so the view holds nothing when the object goes out of scope.
    AutoCountStandIn automatic;
    automatic.SetPickingMode(AutoCountStandIn::PickColor);
    view->Dialogs().autoCount = &automatic;
    view->Counting().StartSegmentation();
    EXPECT_EQ(view->Counting().SegmHandle(), 0);
    EXPECT_EQ(view->Document()->Undo().Entries().size(), 1u) << "no undo entry";
    const QByteArray before = Pixels(view->Document()->Image());
    view->Counting().PreviewMethod(CountMethodParam(), SegmRenderBlock{});
    EXPECT_EQ(Pixels(view->Document()->Image()), before);
    // Picking is switched on, so the invalid colour is owed to the lack of a segmentation and not
    // to a dialog that wants no colours. Without a segmentation there is no input image to read,
    // and the channels stay at -1.
    const PixelColor probe = view->Counting().GetSegmPixelColor(view->ImageToClientPoint(QPoint(5, 5)));
    EXPECT_FALSE(probe.IsValid());
    EXPECT_EQ(probe.r, -1);

    // Ending without a segmentation still clears the counting state.
    view->Counting().Categories().push_back(CountCategory());
    view->Counting().SetSplitStrokeMode(true);
    // The handle is already 0 at this point. An early return on that condition would leave the
    // category, the split mode and the open dialog behind, which is what the checks below rule
    // out.
    view->Counting().EndSegmentation();
    EXPECT_TRUE(view->Counting().Categories().empty());
    EXPECT_FALSE(view->Counting().IsSplitStrokeMode());
    EXPECT_EQ(view->Dialogs().autoCount, nullptr);
    EXPECT_FALSE(automatic.IsOpen());
    EXPECT_TRUE(ListTags().empty());
}

} // namespace

namespace {
// The recount's library call, recorded and then run.
struct RecountCall
{
    std::int32_t n = -1;
    // True only if both pointers were null. The arrays themselves are not kept, since they belong
    // to the dialog and are only needed for the duration of the call.
    bool nullArrays = false;
    std::vector<std::int32_t> enables;
};
// The dialog is given a plain function, which cannot carry data of its own, so the calls are
// gathered in a global. Every test that looks at it needs it emptied first; the fixture for the
// method pages does so in SetUp.
std::vector<RecountCall> g_recounts;
std::int32_t RecordRecount(OlvoSegmHandle handle, BITMAPINFOHEADER* image, std::int32_t n,
                           const SegmMethodBlock* methods, const SegmRenderBlock* renders)
{
    RecountCall call{n, methods == nullptr && renders == nullptr, {}};
    // With n 0 the loop never reads methods, so the null arrays of a recount without categories do
    // no harm. The call is then passed on unchanged, so the list still shows real results.
    for (std::int32_t i = 0; i < n; ++i)
        call.enables.push_back(methods[i].enable);
    g_recounts.push_back(call);
    return olvo_segm_pro(handle, image, n, methods, renders);
}
} // namespace

TEST_F(CountingViewTest, TheAutomaticDialogEditsTheCategoriesAndRecounts)
{
    g_recounts.clear();
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    view->RunCommand(ID_PROCESS_COUNT_AUTO);
    ProcessEvents();
    auto* dialog = dynamic_cast<CCountAutoDlg*>(view->Dialogs().autoCount);
    ASSERT_TRUE(dialog);
    // The recorder is installed before the first recount, so the numbers in g_recounts start from
    // the call made by OnRecount just below.
    dialog->SetLibraryCall(&RecordRecount);
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->Item<QPushButton>(count_auto_ids::kDelete)->isEnabled());

    // No category: the library still runs, with n 0 and two null arrays.
    dialog->OnRecount();
    ASSERT_EQ(g_recounts.size(), 1u);
    EXPECT_EQ(g_recounts[0].n, 0);
    EXPECT_TRUE(g_recounts[0].nullArrays);

    // An accepted page appends its category; the posted recount fills the list.
    CountCategory red = NewCountCategory(AppProfile());
    red.name = QStringLiteral("Red");
    red.param.enable = 1;
    red.param.range = {200, 255, 0, 50, 0, 50};
    // The index -1 means a new category and not a change to an existing row. The recount is only
    // posted here, which is why the events are processed before the calls and the rows are
    // checked.
    dialog->OnPageClosed(true, -1, red);
    ProcessEvents();
    ASSERT_EQ(g_recounts.size(), 2u);
    EXPECT_EQ(dialog->List()->rowCount(), 1);
    EXPECT_EQ(ObjectRows(), 5);

    // A disabled category is passed at its index with enable 0.
    CountCategory blue = red;
    blue.name = QStringLiteral("Blue");
    // The blue range finds the three squares, so both categories together give 5 + 3 = 8 objects.
    // When the first one is disabled only the squares remain, yet it is still passed on, so the
    // second keeps its index in the library's result.
    blue.param.range = {0, 50, 0, 50, 200, 255};
    dialog->OnPageClosed(true, -1, blue);
    ProcessEvents();
    EXPECT_EQ(ObjectRows(), 8);
    dialog->ToggleEnable(0);
    ProcessEvents();
    EXPECT_EQ(g_recounts.back().enables, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(ObjectRows(), 3);

    // Renames: only a trimmed, non-empty, different name changes and re-runs.
    const struct { const char* typed; const char* name; bool recount; } renames[] = {
        {"Blue", "Blue", false}, {"", "Blue", false}, {"   ", "Blue", false}, {"  Squares ", "Squares", true}};
    for (const auto& r : renames) {
        const std::size_t before = g_recounts.size();
        dialog->RenameRow(1, QString::fromLatin1(r.typed));
        ProcessEvents();
        EXPECT_EQ(view->Counting().Categories()[1].name, QString::fromLatin1(r.name)) << r.typed;
        // Comparing with the number of calls before the rename shows both outcomes: the same name,
        // an empty one and one of blanks alone cost no recount, and "  Squares " is trimmed,
        // stored and causes exactly one.
        EXPECT_EQ(g_recounts.size(), before + (r.recount ? 1 : 0)) << r.typed;
    }

    // The in-place edit: Escape drops it (the dialog stays), Return saves.
    dialog->ClickName(1);
    dialog->ClickName(1);
    ASSERT_TRUE(dialog->NameEdit());
    dialog->NameEdit()->setText(QStringLiteral("Lost"));
    // In a Qt dialog Escape closes the window and Return presses the default button. The edit has
    // to take both keys for itself, so after each of them the dialog must still be visible.
    QTest::keyClick(dialog->NameEdit(), Qt::Key_Escape);
    ProcessEvents();
    EXPECT_FALSE(dialog->NameEdit());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(view->Counting().Categories()[1].name, QStringLiteral("Squares"));
    dialog->ClickName(1);
    ASSERT_TRUE(dialog->NameEdit());
    dialog->NameEdit()->setText(QStringLiteral("Blue squares"));
    QTest::keyClick(dialog->NameEdit(), Qt::Key_Return);
    ProcessEvents();
    EXPECT_FALSE(dialog->NameEdit());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(view->Counting().Categories()[1].name, QStringLiteral("Blue squares"));

    // The popup's automatic entry; a click while a popup is open only closes it.
    view->Counting().Categories()[1].color = 0x123456;
    view->Counting().Categories()[1].extra.labelcolor = 0x654321;
    for (int column : {int(CountColumnColor), int(CountColumnLabelColor)}) {
        dialog->ShowCountColorPopup(1, column);
        // The QPointer shows the popup without keeping it alive. Of the three calls in this loop
        // the first opens a popup, the second finds it open and only closes it, and the third
        // opens a new one whose automatic entry is then pressed.
        QPointer<CMFCColorPopupMenuEx> popup = dialog->ColorPopup();
        ASSERT_TRUE(popup);
        dialog->ShowCountColorPopup(1, column);
        ProcessEvents();
        EXPECT_FALSE(dialog->ColorPopup());
        dialog->ShowCountColorPopup(1, column);
        ASSERT_TRUE(dialog->ColorPopup());
        dialog->ColorPopup()->Bar()->AutomaticButton()->click();
        ProcessEvents();
    }
    EXPECT_EQ(view->Counting().Categories()[1].color, 255u);
    EXPECT_EQ(view->Counting().Categories()[1].extra.labelcolor, 65280u);

    // Cancelling a page restores the last result; the list keeps its rows.
    const std::size_t runs = g_recounts.size();
    // A cancelled page may have left its preview in the image. Bringing back the last result needs
    // no new library run, so the number of recorded calls must not change.
    dialog->OnPageClosed(false, -1, red);
    ProcessEvents();
    EXPECT_EQ(g_recounts.size(), runs);
    EXPECT_EQ(ObjectRows(), 3);

    // Delete removes the selected row without a re-run.
    dialog->List()->selectRow(0);
    EXPECT_TRUE(dialog->Item<QPushButton>(count_auto_ids::kDelete)->isEnabled());
    EXPECT_TRUE(dialog->Item<QPushButton>(count_auto_ids::kOptions)->isEnabled());
    dialog->OnDelete();
    ProcessEvents();
    // The deleted row is the disabled red category, which had no objects in the result. The
    // remaining category moves up to index 0.
    EXPECT_EQ(g_recounts.size(), runs);
    ASSERT_EQ(view->Counting().Categories().size(), 1u);
    EXPECT_EQ(view->Counting().Categories()[0].name, QStringLiteral("Blue squares"));
    EXPECT_EQ(dialog->List()->rowCount(), 1);

    // Reopening shows the same categories; after the segmentation ended none.
    dialog->close();
    ProcessEvents();
    EXPECT_EQ(view->Dialogs().autoCount, nullptr);
    view->RunCommand(ID_PROCESS_COUNT_AUTO);
    ProcessEvents();
    dialog = dynamic_cast<CCountAutoDlg*>(view->Dialogs().autoCount);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->List()->rowCount(), 1);
    // Ending the segmentation closes the dialog as well as clearing the categories. The old dialog
    // pointer must not be used after this; the test fetches the new dialog from the view.
    view->Counting().EndSegmentation();
    ProcessEvents();
    EXPECT_EQ(view->Dialogs().autoCount, nullptr);
    view->RunCommand(ID_PROCESS_COUNT_AUTO);
    ProcessEvents();
    dialog = dynamic_cast<CCountAutoDlg*>(view->Dialogs().autoCount);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->List()->rowCount(), 0);
    dialog->close();
    ProcessEvents();
}

namespace {

// The colour of an image pixel (rows from the top) of a 24-bit image.
QColor PixelAt(const PackedDib* image, int x, int y)
{
    // The block is stored bottom row first, so row y from the top is stored row biHeight - 1 - y;
    // in an image 600 rows high, row 100 is stored as row 499. Bytes run blue, green, red, hence
    // the reversed order below. Three bytes per pixel make this valid for 24-bit images only.
    const std::uint8_t* row = DibBits(image) + DibStride(image) * std::size_t(image->biHeight - 1 - y);
    const std::uint8_t* p = row + 3 * x;
    return QColor(p[2], p[1], p[0]);
}

// Picks a method from the Add button's menu, as the user does.
void ChooseMethod(CCountAutoDlg* dialog, UINT id)
{
    // Triggering an action that is disabled has no effect, so this also serves to show that a
    // second page cannot be opened. An id that is not in the menu is reported, but does not stop
    // the test.
    for (QAction* action : dialog->AddButton()->Menu()->actions())
        if (action->data().toUInt() == id) {
            action->trigger();
            ProcessEvents();
            return;
        }
    ADD_FAILURE() << "no item " << id;
}

// Adds what the method pages need: recorded recounts, clicks and moves over the image, and answers
// to the name dialog. The preset menus are driven without being shown on screen.
class CountPagesTest : public CountingViewTest
{
protected:
    void SetUp() override
    {
        CountingViewTest::SetUp();
        if (IsSkipped())
            return;
        g_recounts.clear();
        // The pages keep their tolerances, presets and last channel in these sections. A value
        // left by one test would change the defaults or the menu that the next one expects.
        for (const char* section : {"CountColorCubeDlg", "CountHistogramDlg", "CountOtsuDlg", "CountHistogramRGBDlg",
                                    "CountHistogramHSVDlg"})
            AppProfile().DeleteSection(QString::fromLatin1(section));
    }
    CCountAutoDlg* OpenDialog(CScopeView* view)
    {
        view->RunCommand(ID_PROCESS_COUNT_AUTO);
        ProcessEvents();
        auto* dialog = dynamic_cast<CCountAutoDlg*>(view->Dialogs().autoCount);
        if (dialog)
            dialog->SetLibraryCall(&RecordRecount);
        return dialog;
    }
    void ClickImage(CScopeView* view, QPoint imagePoint)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->ImageToClientPoint(imagePoint));
        ProcessEvents();
    }
    // The move goes to the viewport itself: a moved cursor would stop at the edge
    // of the offscreen screen, which the program's window with its panes passes.
    void MoveOver(CScopeView* view, QPoint client)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(client), QPointF(view->viewport()->mapToGlobal(client)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        ProcessEvents();
    }
    // The 48-bit twin of the discs: every sample times 257.
    QString WriteDeepDiscs()
    {
        const QString deep = m_dir.filePath(QStringLiteral("discs48.png"));
        // A 16-bit sample has the range 0 to 65535, and 65535 is 255 * 257, so 220 becomes 56540
        // and 20 becomes 5140. The tests use these products when they work out the expected
        // ranges.
        EXPECT_EQ(QProcess::execute(QStringLiteral("convert"), {WriteDiscs(), "-depth", "16", "PNG48:" + deep}), 0);
        return deep;
    }

    // The name dialog answers `name` and notes whether the view took input meanwhile.
    void AnswerName(const QString& name, std::optional<bool>* interactive = nullptr, CScopeView* view = nullptr)
    {
        // The dialog is modal and answers only while the command that opens it is running, so the
        // answer must be set up beforehand. The lambda copies the name but keeps the bare pointer
        // to interactive, which has to stay valid until the dialog has been answered.
        m_nameAnswer = std::make_unique<ModalAnswer<CCountPresetNameDlg>>([=](CCountPresetNameDlg& d) {
            if (interactive && view)
                *interactive = view->Dialogs().interactive;
            d.NameEdit()->setText(name);
            d.accept();
        });
    }
    // Held as a member because the answer must outlive AnswerName and still be there when a later
    // menu command opens the dialog.
    std::unique_ptr<ModalAnswer<CCountPresetNameDlg>> m_nameAnswer;
    // Opens a page's preset menu as the button does: its items, separators as "-".
    QList<QAction*> PresetMenu(CCountMethodPage* page)
    {
        QMenu* menu = page->PresetButton()->menu();
        // The menu is filled when it is about to show. Sending the signal by hand builds the items
        // for the current preset list without opening a popup that would wait for input.
        emit menu->aboutToShow();
        return menu->actions();
    }
    QStringList MenuTexts(CCountMethodPage* page)
    {
        QStringList texts;
        for (QAction* action : PresetMenu(page))
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
    void Pick(CCountMethodPage* page, const QString& text)
    {
        // Texts are compared as they stand in the menu, with their & marks, so "&Save..." must be
        // given with its mark and a preset named "red & round" is found as "red && round".
        for (QAction* action : PresetMenu(page))
            if (action->text() == text) {
                action->trigger();
                ProcessEvents();
                return;
            }
        ADD_FAILURE() << "no preset " << text.toStdString();
    }
};

// Takes one page through its life: preview after each click, include and exclude, OK, then editing
// with Cancel. The page works on its own cubes, and the view's category changes only when OK is
// pressed.
TEST_F(CountPagesTest, TheColorCubePagePicksExcludesAndAddsItsCategory)
{
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    CCountAutoDlg* dialog = OpenDialog(view);
    ASSERT_TRUE(dialog);
    const QColor disc = PixelAt(view->Document()->Image(), 100, 100);
    const QColor square = PixelAt(view->Document()->Image(), 675, 375);
    ASSERT_EQ(disc, QColor(220, 20, 20));

    // The menu holds the methods in order, a separator before the watershed.
    QStringList texts;
    for (QAction* action : dialog->AddButton()->Menu()->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList{"&RGB Histogram...", "&HSV Histogram...", "&Color Cube...", "-", "&Watershed...",
                                  "OTSU &Dark...", "OTSU &Bright..."}));

    ChooseMethod(dialog, ID_COUNT_AUTO_COLOR_CUBE);
    CCountColorCubeDlg* page = dialog->ColorCubePage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(dialog->IsPicking());
    EXPECT_FALSE(page->OkButton()->isEnabled());
    EXPECT_EQ(page->ToleranceEdit(0)->text(), QStringLiteral("10"));
    EXPECT_TRUE(page->AddButton()->isChecked());
    EXPECT_EQ(page->findChild<QLabel*>(QString::number(CCountColorCubeDlg::kProbeId))->text(), QStringLiteral("RGB:"));

    // Add and Edit wait while a page is open.
    ChooseMethod(dialog, ID_COUNT_AUTO_WATERSHED);
    EXPECT_FALSE(dialog->OtsuPage());
    EXPECT_EQ(dialog->ColorCubePage(), page);

    // A blue square counted, then excluded; then the red discs counted.
    ClickImage(view, {675, 375});
    EXPECT_TRUE(page->OkButton()->isEnabled());
    EXPECT_EQ(PixelAt(view->Document()->Image(), 675, 375), QColor(255, 0, 0)) << "previewed in the category colour";
    page->ExcludeButton()->click();
    EXPECT_FALSE(page->AddButton()->isChecked());
    ClickImage(view, {675, 375});
    // The second click lands on a pixel that the preview shows in red, yet the blue of the input
    // image is what gets excluded. An exclusion taken from the displayed colour would leave the
    // square highlighted.
    EXPECT_EQ(PixelAt(view->Document()->Image(), 675, 375), square) << "excluded colours are left out";
    page->AddButton()->click();
    ClickImage(view, {100, 100});
    ASSERT_EQ(page->Cubes().size(), 3u);
    const CountCubeRange& red = page->Cubes()[2];
    // With the default tolerance of 10, the disc colour 220, 20, 20 gives 210-230 for red and
    // 10-30 for green and blue. It is the third cube, after the blue one that was included and the
    // blue one that was excluded.
    EXPECT_EQ((std::array<int, 7>{red.range.rmin, red.range.rmax, red.range.gmin, red.range.gmax, red.range.bmin,
                                  red.range.bmax, red.invert}),
              (std::array<int, 7>{210, 230, 10, 30, 10, 30, 0}));
    EXPECT_EQ(page->Cubes()[1].invert, 1);
    EXPECT_EQ(PixelAt(view->Document()->Image(), 100, 100), QColor(255, 0, 0));
    // A click off the image adds nothing.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->ImageToClientPoint({799, 599}) + QPoint(40, 40));
    EXPECT_EQ(page->Cubes().size(), 3u);

    // OK appends the category; the posted recount counts the five discs.
    page->NameEdit()->setText(QStringLiteral("  Discs "));
    page->OkButton()->click();
    ProcessEvents();
    EXPECT_FALSE(dialog->ColorCubePage());
    EXPECT_FALSE(dialog->IsPicking());
    ASSERT_EQ(view->Counting().Categories().size(), 1u);
    EXPECT_EQ(view->Counting().Categories()[0].name, QStringLiteral("Discs"));
    EXPECT_EQ(view->Counting().Categories()[0].param.method, 2);
    EXPECT_EQ(dialog->List()->rowCount(), 1);
    EXPECT_EQ(ObjectRows(), 5);
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("CountColorCubeDlg"), QStringLiteral("tr24"), -1), 10);

    // Editing starts with the category's cubes, OK possible at once; Cancel keeps
    // the list and shows the last full result again.
    dialog->List()->selectRow(0);
    dialog->OnEdit();
    page = dialog->ColorCubePage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Cubes().size(), 3u);
    EXPECT_TRUE(page->OkButton()->isEnabled());
    const std::size_t runs = g_recounts.size();
    // A second edit while the page is open must leave the same page in place. A new one would lose
    // the cubes being edited.
    dialog->OnEdit();
    EXPECT_EQ(dialog->ColorCubePage(), page);
    page->ExcludeButton()->click();
    ClickImage(view, {100, 100});
    EXPECT_EQ(PixelAt(view->Document()->Image(), 100, 100), disc) << "the preview excludes the discs";
    page->reject();
    ProcessEvents();
    EXPECT_FALSE(dialog->HasOpenSubDialog());
    EXPECT_EQ(g_recounts.size(), runs);
    // The excluding click added a cube to the page only. After Cancel the category still has its
    // three, and the image shows the last full result without another library run.
    EXPECT_EQ(view->Counting().Categories()[0].param.cubes.size(), 3u);
    EXPECT_EQ(PixelAt(view->Document()->Image(), 100, 100), QColor(255, 0, 0)) << "the last result again";
    EXPECT_EQ(ObjectRows(), 5);
    dialog->close();
    ProcessEvents();
}

TEST_F(CountPagesTest, ColorCubeTolerancesPerDepth)
{
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    CCountAutoDlg* dialog = OpenDialog(view);
    ASSERT_TRUE(dialog);
    ChooseMethod(dialog, ID_COUNT_AUTO_COLOR_CUBE);
    CCountColorCubeDlg* page = dialog->ColorCubePage();
    ASSERT_TRUE(page);

    // Only three characters are typed; an empty or non-numeric text is refused
    // with the message and the tolerance stays.
    QLineEdit* green = page->ToleranceEdit(1);
    // The old text is selected so that typing replaces it. The edit takes three characters at this
    // depth, so the last 0 of "3000" is refused and 300 remains, which is a valid tolerance
    // although it exceeds the highest level.
    green->selectAll();
    QTest::keyClicks(green, QStringLiteral("3000"));
    EXPECT_EQ(green->text(), QStringLiteral("300"));
    EXPECT_EQ(page->Tolerances().green, 300);
    m_boxes.Clear();
    // Clearing the edit counts as a change of text and raises the message at once, without OK or
    // Return. The tolerance in use stays at 300 until a number can be read again.
    green->clear();
    ASSERT_EQ(m_boxes.Texts(), QStringList{Text(u"ids_inputv")});
    EXPECT_EQ(m_boxes.Boxes()[0].type & MB_ICONERROR, MB_ICONERROR);
    EXPECT_EQ(page->Tolerances().green, 300);
    m_boxes.Clear();
    green->setText(QStringLiteral("30"));
    EXPECT_TRUE(m_boxes.Texts().isEmpty());
    page->findChild<CSpinButtonCtrl*>(QString::number(CCountColorCubeDlg::kToleranceSpinIds[0]))->Step(1);
    EXPECT_EQ(page->Tolerances().red, 11);

    // A tolerance above the colour value starts the range at 0.
    ClickImage(view, {100, 100});
    ASSERT_EQ(page->Cubes().size(), 1u);
    // Green is 20 with a tolerance of 30, so the lower limit would be -10 and is held at 0, while
    // the upper one is 50. Red was stepped from 10 to 11, which gives 220 - 11 = 209.
    EXPECT_EQ(page->Cubes()[0].range.gmin, 0);
    EXPECT_EQ(page->Cubes()[0].range.gmax, 50);
    EXPECT_EQ(page->Cubes()[0].range.rmin, 209);
    page->OkButton()->click();
    ProcessEvents();
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("CountColorCubeDlg"), QStringLiteral("tg24"), -1), 30);
    dialog->close();
    ProcessEvents();

    // The 48-bit twin keeps its own tolerances: 2560 by default, shown whole.
    CScopeView* deep = Open(WriteDeepDiscs());
    ASSERT_TRUE(deep);
    ASSERT_EQ(deep->Document()->Image()->biBitCount, 48);
    dialog = OpenDialog(deep);
    ASSERT_TRUE(dialog);
    ChooseMethod(dialog, ID_COUNT_AUTO_COLOR_CUBE);
    page = dialog->ColorCubePage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Tolerances().green, 2560);
    EXPECT_EQ(page->ToleranceEdit(1)->text(), QStringLiteral("2560"));
    ClickImage(deep, {100, 100});
    ASSERT_EQ(page->Cubes().size(), 1u);
    // In 16-bit levels the disc's red is 56540, so the range starts at 53980, and green 5140 ends
    // at 7700. Both come from the default of 2560, ten times 256.
    EXPECT_EQ(page->Cubes()[0].range.rmin, 220 * 257 - 2560);
    EXPECT_EQ(page->Cubes()[0].range.gmax, 20 * 257 + 2560);
    page->OkButton()->click();
    ProcessEvents();
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("CountColorCubeDlg"), QStringLiteral("tr48"), -1), 2560);
    // The 24-bit tolerance of 11 saved earlier is still there, because the entry names end in the
    // depth. Sharing one entry would bring 2560 into an 8-bit range.
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("CountColorCubeDlg"), QStringLiteral("tr24"), -1), 11);
    EXPECT_EQ(ObjectRows(), 5);
    dialog->close();
    ProcessEvents();
}

TEST_F(CountPagesTest, TheOtsuPageNamesItsMethod)
{
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    CCountAutoDlg* dialog = OpenDialog(view);
    ASSERT_TRUE(dialog);
    // The three menu items open the same kind of page. Only the title and the method number
    // differ, and the method has to survive into the category, since editing picks the page by it.
    const struct { UINT id; const char16_t* title; int method; } pages[] = {
        {ID_COUNT_AUTO_WATERSHED, u"ids_ocws", 3},
        {ID_COUNT_AUTO_OTSU_DARK, u"ids_ocsd", 4},
        {ID_COUNT_AUTO_OTSU_BRIGHT, u"ids_ocsb", 5}};
    for (const auto& p : pages) {
        ChooseMethod(dialog, p.id);
        CCountOtsuDlg* page = dialog->OtsuPage();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->windowTitle(), Text(p.title));
        EXPECT_TRUE(page->OkButton()->isEnabled());
        EXPECT_FALSE(dialog->IsPicking());
        // No colour is probed for this page.
        EXPECT_FALSE(view->Counting().GetSegmPixelColor(view->ImageToClientPoint({100, 100})).IsValid());
        page->OkButton()->click();
        ProcessEvents();
        EXPECT_FALSE(dialog->OtsuPage());
        EXPECT_EQ(view->Counting().Categories().back().param.method, p.method);
        // These pages have nothing that must be set, so OK is available from the start and an
        // empty name is accepted.
        EXPECT_EQ(view->Counting().Categories().back().name, QString());
    }
    EXPECT_EQ(dialog->List()->rowCount(), 3);
    // Editing opens the page of the category's method.
    dialog->List()->selectRow(1);
    dialog->OnEdit();
    ASSERT_TRUE(dialog->OtsuPage());
    EXPECT_EQ(dialog->OtsuPage()->Method(), 4);
    EXPECT_EQ(dialog->OtsuPage()->EditedIndex(), 1);
    dialog->close();
    ProcessEvents();
    EXPECT_FALSE(view->Dialogs().autoCount);
}

TEST_F(CountPagesTest, TheDialogForOtherColoursPausesTheView)
{
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    CCountAutoDlg* dialog = OpenDialog(view);
    ASSERT_TRUE(dialog);
    CountCategory category = NewCountCategory(AppProfile());
    dialog->OnPageClosed(true, -1, category);
    ProcessEvents();
    // The optional starts empty, so the test can tell a colour dialog that never opened from one
    // that opened while the view still took input.
    std::optional<bool> interactiveMeanwhile;
    dialog->ShowCountColorPopup(0, CountColumnColor);
    QPointer<CMFCColorPopupMenuEx> popup = dialog->ColorPopup();
    ASSERT_TRUE(popup);
    {
        // The answer lives only in this block. It must exist before the button is clicked, since
        // the click does not return until the colour dialog has closed.
        const ModalAnswer<CMFCColorDialogEx> answer([&](CMFCColorDialogEx& colours) {
            interactiveMeanwhile = view->Dialogs().interactive;
            colours.SetNewColor(0x00FF00);
            colours.accept();
        });
        popup->Bar()->OtherButton()->click();
        ProcessEvents();
    }
    // An object released with deleteLater is not necessarily destroyed by ordinary event
    // processing. Sending the deferred deletions explicitly makes the check on the QPointer
    // reliable.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popup);
    EXPECT_FALSE(dialog->ColorPopup());
    ASSERT_TRUE(interactiveMeanwhile.has_value());
    EXPECT_FALSE(*interactiveMeanwhile);
    EXPECT_TRUE(view->Dialogs().interactive);
    EXPECT_EQ(view->Counting().Categories()[0].color, 0x00FF00u);

    // Closing the dialog takes an open popup with it.
    dialog->ShowCountColorPopup(0, CountColumnLabelColor);
    popup = dialog->ColorPopup();
    ASSERT_TRUE(popup);
    dialog->close();
    ProcessEvents();
    EXPECT_FALSE(popup);
    EXPECT_FALSE(view->Dialogs().autoCount);
}

TEST_F(CountPagesTest, TheHistogramPageEditsItsMarkers)
{
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    CCountAutoDlg* dialog = OpenDialog(view);
    ASSERT_TRUE(dialog);
    ChooseMethod(dialog, ID_COUNT_AUTO_RGB_HISTOGRAM);
    CCountHistogramDlg* page = dialog->HistogramPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(dialog->OpenMethodPage(), 2);
    EXPECT_EQ(page->Graph()->Bits, 8);
    EXPECT_EQ(page->Graph()->MaxLevel, 255);
    EXPECT_EQ(page->LowEdit()->maxLength(), 3);
    // The page holds four planes of 256 levels one after another. Plane 0 is empty for a new RGB
    // page, and the library's three planes follow, so its first one starts at index 256.
    ASSERT_EQ(page->Planes().size(), 4u * 256u);
    EXPECT_EQ(page->Planes()[0], 0.0f);

    // The highs of a new category are the library's suggestions, the first on red.
    float planes[3 * 256];
    std::int32_t suggested[3] = {-1, -1, -1};
    ASSERT_GE(olvo_segm_histogram_rgb(view->Counting().SegmHandle(), planes, suggested), 0);
    // The library lists red, green, blue, while the markers are indexed blue 0, green 1, red 2.
    // The suggestions are therefore read in reverse: suggested[0] belongs to highs[2].
    EXPECT_EQ(page->Markers().highs[2], suggested[0]);
    EXPECT_EQ(page->Markers().highs[1], suggested[1]);
    EXPECT_EQ(page->Markers().highs[0], suggested[2]);
    EXPECT_EQ(page->Markers().lows[2], 0);
    EXPECT_EQ(std::vector<float>(page->Planes().begin() + 256, page->Planes().begin() + 512),
              std::vector<float>(planes, planes + 256));

    // An unchanged Return neither enables OK nor changes anything.
    EXPECT_FALSE(page->OkButton()->isEnabled());
    QTest::keyClick(page->LowEdit(), Qt::Key_Return);
    ProcessEvents();
    EXPECT_FALSE(page->OkButton()->isEnabled());
    EXPECT_TRUE(page->isVisible()) << "Return stays in the edit";

    // A low typed above the high swaps them on red; typing alone applies nothing.
    page->OnChannelChanged(2);
    const int high = page->Markers().highs[2];
    // The swap is only tested if 250 really lies above the present high, so a different suggestion
    // from the library would stop the test here. After Return the old high becomes the low and 250
    // the high, so low never exceeds high.
    ASSERT_LT(high, 250);
    page->LowEdit()->setText(QStringLiteral("250"));
    EXPECT_EQ(page->Markers().lows[2], 0);
    QTest::keyClick(page->LowEdit(), Qt::Key_Return);
    ProcessEvents();
    EXPECT_EQ(page->Markers().lows[2], high);
    EXPECT_EQ(page->Markers().highs[2], 250);
    EXPECT_EQ(page->LowEdit()->text(), QString::number(high));
    EXPECT_EQ(page->HighEdit()->text(), QStringLiteral("250"));
    EXPECT_TRUE(page->OkButton()->isEnabled());
    EXPECT_EQ(AppProfile().GetInt(QStringLiteral("CountHistogramDlg"), QStringLiteral("RgbChannel"), -1), 2);
    // The up-down applies its step.
    page->findChild<CSpinButtonCtrl*>(QString::number(CCountHistogramDlg::kHighSpinId))->Step(1);
    EXPECT_EQ(page->Markers().highs[2], 251);

    // The probe: the colour over a disc centre, nothing off the image.
    auto* probe = page->findChild<QLabel*>(QString::number(CCountHistogramDlg::kProbeId));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->text(), QStringLiteral("RGB: "));
    MoveOver(view, view->ImageToClientPoint({100, 100}));
    EXPECT_EQ(probe->text(), QStringLiteral("RGB: 220, 20, 20"));
    // Past the image's last pixel, inside the view (the window may be narrower
    // than the image's right margin).
    const QPoint last = view->ImageToClientPoint({799, 599});
    const QPoint corner = view->viewport()->rect().bottomRight();
    // The point lies up to 40 pixels beyond the image's last pixel but is held inside the
    // viewport. If the view has no margin at all, the assertion below says so instead of letting
    // the probe be tested on an image pixel.
    const QPoint off(std::min(last.x() + 40, corner.x()), std::min(last.y() + 40, corner.y()));
    ASSERT_TRUE(off.x() > last.x() || off.y() > last.y()) << "the view shows no margin past the image";
    MoveOver(view, off);
    EXPECT_EQ(probe->text(), QStringLiteral("RGB: "));

    // OK hands the markers over as the category's range.
    page->OkButton()->click();
    ProcessEvents();
    ASSERT_EQ(view->Counting().Categories().size(), 1u);
    const CountColorRange range = view->Counting().Categories()[0].param.range;
    EXPECT_EQ(range.rmin, high);
    EXPECT_EQ(range.rmax, 251);
    EXPECT_EQ(view->Counting().Categories()[0].param.method, 0);

    // An HSV page over the blue squares shows hue, saturation and value.
    ChooseMethod(dialog, ID_COUNT_AUTO_HSV_HISTOGRAM);
    page = dialog->HistogramPage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(dialog->IsHsvHistogram());
    probe = page->findChild<QLabel*>(QString::number(CCountHistogramDlg::kProbeId));
    EXPECT_EQ(probe->text(), QStringLiteral("HSV: "));
    EXPECT_EQ(page->findChild<QComboBox*>(QString::number(CCountHistogramDlg::kChannelsId))->itemText(2), Text(u"ids_counthisv"));
    MoveOver(view, view->ImageToClientPoint({675, 375}));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^HSV: \\d+, \\d+, \\d+$")).match(probe->text()).hasMatch())
        << probe->text().toStdString();
    page->reject();
    ProcessEvents();
    EXPECT_FALSE(dialog->IsHsvHistogram());
    EXPECT_EQ(view->Counting().Categories().size(), 1u);
    dialog->close();
    ProcessEvents();
}

TEST_F(CountPagesTest, DeepImagesAndRefusedSegmentations)
{
    CScopeView* deep = Open(WriteDeepDiscs());
    ASSERT_TRUE(deep);
    CCountAutoDlg* dialog = OpenDialog(deep);
    ASSERT_TRUE(dialog);
    ChooseMethod(dialog, ID_COUNT_AUTO_RGB_HISTOGRAM);
    CCountHistogramDlg* page = dialog->HistogramPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->MaxLevel(), 65535);
    EXPECT_EQ(page->Graph()->MaxLevel, 65535);
    EXPECT_EQ(page->LowEdit()->maxLength(), 5);
    EXPECT_EQ(page->Planes().size(), 4u * 65536u);
    page->OnChannelChanged(2);
    // Five characters allow numbers above the top level, so the text 99999 is accepted as typed.
    // Only Return applies it, and the marker is then held at 65535.
    page->HighEdit()->setText(QStringLiteral("99999"));
    EXPECT_EQ(page->HighEdit()->text(), QStringLiteral("99999"));
    QTest::keyClick(page->HighEdit(), Qt::Key_Return);
    EXPECT_EQ(page->Markers().highs[2], 65535);
    page->reject();
    dialog->close();
    ProcessEvents();

    // An 8-bit grey image: the library starts no segmentation, the histogram
    // stays empty and a new category keeps its highs at the top level.
    DibHandle grey(DibCreate(40, 30, 8, 256));
    ASSERT_TRUE(OpenDibInImageWindow(std::move(grey), 0, nullptr, false));
    ProcessEvents();
    CScopeView* view = List()->AttachedView();
    ASSERT_TRUE(view);
    // The dialog is opened directly for the view. It has to cope with a handle of 0: without a
    // histogram there are no suggestions, so all three highs stay at 255 and the planes hold
    // zeros.
    CCountAutoDlg::OpenForView(view);
    dialog = dynamic_cast<CCountAutoDlg*>(view->Dialogs().autoCount);
    ASSERT_TRUE(dialog);
    ChooseMethod(dialog, ID_COUNT_AUTO_RGB_HISTOGRAM);
    page = dialog->HistogramPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(view->Counting().SegmHandle(), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(page->Markers().highs[c], 255);
    EXPECT_TRUE(std::all_of(page->Planes().begin(), page->Planes().end(), [](float v) { return v == 0.0f; }));
    dialog->close();
    ProcessEvents();
}

// The preset list is one list for all depths, while the menu shows only those that fit the open
// image. The test saves, applies and manages presets at 24 bits, then checks at 48 bits that a
// menu item still refers to its place in the full list.
TEST_F(CountPagesTest, ColorCubePresetsSaveApplyAndKeepToTheirDepth)
{
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    CCountAutoDlg* dialog = OpenDialog(view);
    ASSERT_TRUE(dialog);
    const QColor disc = PixelAt(view->Document()->Image(), 100, 100);
    ChooseMethod(dialog, ID_COUNT_AUTO_COLOR_CUBE);
    CCountColorCubeDlg* page = dialog->ColorCubePage();
    ASSERT_TRUE(page);
    EXPECT_EQ(MenuTexts(page), (QStringList{"&Save...", "&Management...", "-"}));

    // Save takes the typed category name, trimmed, and the cubes; the view is
    // paused while the name is asked.
    ClickImage(view, {100, 100});
    page->NameEdit()->setText(QStringLiteral("  Discs "));
    std::optional<bool> interactive;
    AnswerName(QStringLiteral("red & round"), &interactive, view);
    Pick(page, QStringLiteral("&Save..."));
    ASSERT_EQ(page->Presets().size(), 1u);
    EXPECT_EQ(interactive, std::optional<bool>(false));
    EXPECT_TRUE(view->Dialogs().interactive);
    // Taken as a copy, because the page is rejected further down and its own list goes with it.
    const CountColorCubeSave saved = page->Presets()[0];
    EXPECT_EQ(saved.name, QStringLiteral("red & round"));
    EXPECT_EQ(saved.category, QStringLiteral("Discs"));
    EXPECT_EQ(saved.bits, 24);
    ASSERT_EQ(saved.cubes.size(), 1u);
    EXPECT_EQ(saved.cubes[0].range.rmin, 210);
    std::vector<CountColorCubeSave> stored;
    LoadPresetList(AppProfile(), stored);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, saved.name);
    page->reject();
    ProcessEvents();

    // A new page offers the preset; applying sets name and cubes, previews them
    // and enables OK through the name's change.
    ChooseMethod(dialog, ID_COUNT_AUTO_COLOR_CUBE);
    page = dialog->ColorCubePage();
    ASSERT_TRUE(page);
    // In a menu text a single & marks the shortcut letter, so the name "red & round" is written
    // with two to show one. The stored name keeps its single &.
    EXPECT_EQ(MenuTexts(page), (QStringList{"&Save...", "&Management...", "-", "red && round"}));
    EXPECT_FALSE(page->OkButton()->isEnabled());
    EXPECT_EQ(PixelAt(view->Document()->Image(), 100, 100), disc);
    Pick(page, QStringLiteral("red && round"));
    EXPECT_EQ(page->NameEdit()->text(), QStringLiteral("Discs"));
    EXPECT_EQ(page->Cubes().size(), 1u);
    EXPECT_TRUE(page->OkButton()->isEnabled());
    EXPECT_EQ(PixelAt(view->Document()->Image(), 100, 100), QColor(255, 0, 0)) << "previewed";
    EXPECT_EQ(page->Presets().size(), 1u) << "applying leaves the list";

    // A preset without cubes leaves OK off; managing with OK reloads the list.
    std::vector<CountColorCubeSave> list = page->Presets();
    // Added to the stored list behind the page's back. The page goes on using its own copy until
    // the management dialog is closed with OK, which is when it reads the list again; Cancel
    // leaves it with one preset.
    list.push_back({QStringLiteral("empty"), QStringLiteral("None"), 24, 0x00FF00, {}, {}});
    StorePresetList(list);
    {
        const ModalAnswer<CCountPresetDlgBase> cancel([](CCountPresetDlgBase& m) { m.reject(); });
        page->OnPresetCommand(ID_COUNTPRESET_MANAGE);
    }
    EXPECT_EQ(page->Presets().size(), 1u) << "Cancel keeps the list";
    {
        const ModalAnswer<CCountPresetDlgBase> ok([](CCountPresetDlgBase& m) { m.accept(); });
        page->OnPresetCommand(ID_COUNTPRESET_MANAGE);
    }
    ASSERT_EQ(page->Presets().size(), 2u);
    page->OnPresetCommand(ID_COUNTPRESET_LOAD_FIRST + 1);
    EXPECT_TRUE(page->Cubes().empty());
    // The preset changes the name, which would enable OK, but it carries no cube and nothing could
    // be counted. The missing cube decides, and the preview shows the plain image.
    EXPECT_FALSE(page->OkButton()->isEnabled());
    EXPECT_EQ(PixelAt(view->Document()->Image(), 100, 100), disc) << "no cube, the image itself";
    Pick(page, QStringLiteral("red && round"));
    page->OkButton()->click();
    ProcessEvents();
    ASSERT_EQ(view->Counting().Categories().size(), 1u);
    EXPECT_EQ(view->Counting().Categories()[0].name, QStringLiteral("Discs"));
    EXPECT_EQ(ObjectRows(), 5);
    dialog->close();
    ProcessEvents();

    // On the 48-bit twin no 24-bit preset is offered; one saved there keeps its
    // place in the full list.
    CScopeView* deep = Open(WriteDeepDiscs());
    ASSERT_TRUE(deep);
    dialog = OpenDialog(deep);
    ASSERT_TRUE(dialog);
    ChooseMethod(dialog, ID_COUNT_AUTO_COLOR_CUBE);
    page = dialog->ColorCubePage();
    ASSERT_TRUE(page);
    EXPECT_EQ(MenuTexts(page), (QStringList{"&Save...", "&Management...", "-"}));
    AnswerName(QStringLiteral("deep"));
    page->OnPresetCommand(ID_COUNTPRESET_SAVE);
    ASSERT_EQ(page->Presets().size(), 3u);
    EXPECT_EQ(page->Presets()[2].bits, 48);
    const QList<QAction*> items = PresetMenu(page);
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[3]->text(), QStringLiteral("deep"));
    // The item is the fourth in the menu, but its id is the first load id plus 2, the preset's
    // position in the list of three. Numbering only the visible items would load a 24-bit preset
    // here.
    EXPECT_EQ(items[3]->data().toUInt(), uint(ID_COUNTPRESET_LOAD_FIRST + 2));
    dialog->close();
    ProcessEvents();
}

TEST_F(CountPagesTest, OtsuPresetsKeepThePagesMethod)
{
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    CCountAutoDlg* dialog = OpenDialog(view);
    ASSERT_TRUE(dialog);
    ChooseMethod(dialog, ID_COUNT_AUTO_WATERSHED);
    CCountOtsuDlg* page = dialog->OtsuPage();
    ASSERT_TRUE(page);
    page->NameEdit()->setText(QStringLiteral(" Cells"));
    AnswerName(QStringLiteral("cells"));
    page->OnPresetCommand(ID_COUNTPRESET_SAVE);
    ASSERT_EQ(page->Presets().size(), 1u);
    EXPECT_EQ(page->Presets()[0].category, QStringLiteral("Cells"));
    // Items outside the menu's ids change nothing.
    page->OnPresetCommand(0);
    // The list has one preset, so the first load id plus 5 points past its end. The command has to
    // check the index against the list's size before using it.
    page->OnPresetCommand(ID_COUNTPRESET_LOAD_FIRST + 5);
    EXPECT_EQ(page->Presets().size(), 1u);
    page->reject();
    ProcessEvents();

    // A stored preset of another colour, applied on the dark Otsu page: name and
    // colour change, the method stays.
    CountExtra extra = NewCountCategory(AppProfile()).extra;
    extra.labelcolor = 0x0000FF;
    StorePresetList(std::vector<CountOtsuSave>{{QStringLiteral("cells"), QStringLiteral("Cells"), 0x00FF00, extra},
                                               {QStringLiteral("nuclei"), QStringLiteral("Nuclei"), 0xFF0000, extra}});
    ChooseMethod(dialog, ID_COUNT_AUTO_OTSU_DARK);
    page = dialog->OtsuPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(MenuTexts(page), (QStringList{"&Save...", "&Management...", "-", "cells", "nuclei"}));
    Pick(page, QStringLiteral("nuclei"));
    EXPECT_EQ(page->NameEdit()->text(), QStringLiteral("Nuclei"));
    EXPECT_EQ(page->windowTitle(), Text(u"ids_ocsd"));
    page->OkButton()->click();
    ProcessEvents();
    ASSERT_EQ(view->Counting().Categories().size(), 1u);
    const CountCategory& category = view->Counting().Categories()[0];
    EXPECT_EQ(category.name, QStringLiteral("Nuclei"));
    // The preset supplies name, colour and label colour but has no method of its own. One saved on
    // the watershed page can therefore be used on the dark Otsu page, where the method stays 4.
    EXPECT_EQ(category.param.method, 4);
    EXPECT_EQ(category.color, 0xFF0000u);
    EXPECT_EQ(category.extra.labelcolor, 0x0000FFu);
    dialog->close();
    ProcessEvents();
}

TEST_F(CountPagesTest, HistogramPresetsPerModeAndDepth)
{
    CScopeView* view = Open(WriteDiscs());
    ASSERT_TRUE(view);
    CCountAutoDlg* dialog = OpenDialog(view);
    ASSERT_TRUE(dialog);
    ChooseMethod(dialog, ID_COUNT_AUTO_RGB_HISTOGRAM);
    CCountHistogramDlg* page = dialog->HistogramPage();
    ASSERT_TRUE(page);

    // Save stores the markers in channel order under the RGB section only.
    page->OnChannelChanged(2);
    // The high is set before the low. A low of 150 entered first could lie above the suggested
    // high, and the two would then be swapped.
    page->HighEdit()->setText(QStringLiteral("240"));
    QTest::keyClick(page->HighEdit(), Qt::Key_Return);
    page->LowEdit()->setText(QStringLiteral("150"));
    QTest::keyClick(page->LowEdit(), Qt::Key_Return);
    page->NameEdit()->setText(QStringLiteral("Red "));
    AnswerName(QStringLiteral("reds"));
    page->OnPresetCommand(ID_COUNTPRESET_SAVE);
    ASSERT_EQ(page->Presets().size(), 1u);
    const CountMarkers markers = page->Markers();
    const CountHistogramSave saved = page->Presets()[0];
    EXPECT_EQ(saved.category, QStringLiteral("Red"));
    EXPECT_EQ(saved.bits, 24);
    EXPECT_EQ(saved.low[2], 150);
    EXPECT_EQ(saved.high[2], 240);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(saved.low[std::size_t(c)], markers.lows[c]) << c;
        EXPECT_EQ(saved.high[std::size_t(c)], markers.highs[c]) << c;
    }
    // RGB and HSV presets have separate sections, so saving on an RGB page must leave the HSV
    // section without a first entry. The levels mean different things in the two modes.
    EXPECT_FALSE(AppProfile().GetBinary(QStringLiteral("CountHistogramHSVDlg"), QStringLiteral("preset1")));
    std::vector<CountHistogramSave> rgb;
    LoadPresetList(AppProfile(), rgb, true);
    EXPECT_EQ(rgb.size(), 1u);
    page->reject();
    ProcessEvents();

    // A new RGB page applies it: levels, name and preview, and OK may take it.
    ChooseMethod(dialog, ID_COUNT_AUTO_RGB_HISTOGRAM);
    page = dialog->HistogramPage();
    ASSERT_TRUE(page);
    // The edits show the levels of the chosen channel only. Red is chosen before the preset is
    // applied, so that its 150 and 240 can be read from them.
    page->OnChannelChanged(2);
    EXPECT_FALSE(page->OkButton()->isEnabled());
    Pick(page, QStringLiteral("reds"));
    EXPECT_EQ(page->Markers().lows[2], 150);
    EXPECT_EQ(page->Markers().highs[2], 240);
    EXPECT_EQ(page->LowEdit()->text(), QStringLiteral("150"));
    EXPECT_EQ(page->HighEdit()->text(), QStringLiteral("240"));
    EXPECT_EQ(page->NameEdit()->text(), QStringLiteral("Red"));
    EXPECT_TRUE(page->OkButton()->isEnabled());
    page->OkButton()->click();
    ProcessEvents();
    ASSERT_EQ(view->Counting().Categories().size(), 1u);
    EXPECT_EQ(view->Counting().Categories()[0].name, QStringLiteral("Red"));
    // Index 2 of the markers is red, so its low and high arrive as rmin and rmax of the category's
    // range.
    EXPECT_EQ(view->Counting().Categories()[0].param.range.rmin, 150);
    EXPECT_EQ(view->Counting().Categories()[0].param.range.rmax, 240);

    // The HSV page keeps a list of its own.
    ChooseMethod(dialog, ID_COUNT_AUTO_HSV_HISTOGRAM);
    page = dialog->HistogramPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(MenuTexts(page), (QStringList{"&Save...", "&Management...", "-"}));
    page->reject();
    dialog->close();
    ProcessEvents();

    // The 48-bit twin does not offer the 24-bit preset.
    CScopeView* deep = Open(WriteDeepDiscs());
    ASSERT_TRUE(deep);
    dialog = OpenDialog(deep);
    ASSERT_TRUE(dialog);
    ChooseMethod(dialog, ID_COUNT_AUTO_RGB_HISTOGRAM);
    page = dialog->HistogramPage();
    ASSERT_TRUE(page);
    // The preset has been loaded into the page's list, and it is only the menu that leaves it out.
    // Its 24-bit levels would cover just the lowest part of a range that goes up to 65535.
    ASSERT_EQ(page->Presets().size(), 1u);
    EXPECT_EQ(MenuTexts(page), (QStringList{"&Save...", "&Management...", "-"}));
    dialog->close();
    ProcessEvents();
}

} // namespace

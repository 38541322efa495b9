// The rulers and the grid on real frames (offscreen): ticks and markers, lines
// dragged out of the rulers, Divide and the presets.

#include "ViewFixtures.h"

#include "core/LiveGeometry.h"
#include "core/StartupSettings.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/CommandRouter.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "tests/support/TestEnvironment.h"
#include "ui/ColorButton.h"
#include "ui/Texts.h"
#include "view/GridDialogs.h"
#include "view/GridPresetManager.h"
#include "view/GridPresets.h"
#include "view/ImageFrame.h"
#include "view/LiveViewPart.h"
#include "view/ScopeRuler.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"
#include "view/ViewGrid.h"
#include "view/ViewZoom.h"

#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Profile section shared by the rulers and the grid. The tests read it directly to see what a view
// has stored, apart from what it holds in memory.
const QString kRuler = QStringLiteral("Ruler");

// The tests place one window in a main window, drive the rulers with synthetic mouse events and
// then look in three places: the grid's line list, the record in the profile and the grabbed
// pixels. RulerAt turns an offset on the displayed image into a ruler position, and Drag uses such
// positions.
class RulerGridViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pixel positions are compared below, so the screen resolution is pinned instead of being
        // taken from the machine.
        SetScreenDpi(96, 96);
        parlo_init(SourceDir() + "/res/parlo", "en");
        // The tests write into this same section, so style and lines are reset here. Without it,
        // lines stored by one test could show up in the line counts of the next.
        AppProfile().WriteInt(kRuler, QStringLiteral("Grid"), 0);
        AppProfile().DeleteEntry(kRuler, QStringLiteral("GridLineV2"));
        // Boxes are answered with OK without being shown, as a real one would block the test.
        // Their texts collect in m_boxes for comparison.
        m_previousBoxes = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            m_boxes << r.text;
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The installed handler captures this, so it has to go before the fixture is destroyed.
        SetMessageBoxHandler(m_previousBoxes);
    }
    // A grey image in a 400 x 300 view.
    CScopeView* NewView(int width, int height)
    {
        // The frame gets a pointer to m_presets, not a copy. Tests may therefore extend the vector
        // after the window exists, and the grid sees the new entries.
        auto* frame = new CImageFrame(main.settings, {}, {.gridPresets = &m_presets});
        main.Add(frame, QSize(420, 320));
        frame->View()->SetImage(DeepImage(width, height, 0x8000, 0x8000, 0x8000), CScopeView::UpdateGeometry);
        ProcessEvents();
        return frame->View();
    }
    static CScopeRuler* Ruler(CScopeView* view, bool horizontal)
    {
        return horizontal ? view->Frame()->HorizontalRuler() : view->Frame()->VerticalRuler();
    }
    // The ruler coordinate (along it) of an image coordinate on the view.
    static int RulerAt(CScopeView* view, bool horizontal, int imageOffset)
    {
        // The offset counts displayed pixels from the image's edge, which equal image pixels at
        // 100 % zoom. With a display rect starting at 50 and no scrolling, offset 120 is client x
        // 170. The other coordinate stays 0 because the result leaves it out.
        const QRect d = view->GetImageDisplayRect();
        const QPoint scroll(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
        const QPoint client = horizontal ? QPoint(d.left() + imageOffset - scroll.x(), 0)
                                         : QPoint(0, d.top() + imageOffset - scroll.y());
        // Viewport and ruler have different origins, so the point goes through global coordinates.
        const QPoint local = Ruler(view, horizontal)->mapFromGlobal(view->viewport()->mapToGlobal(client));
        return horizontal ? local.x() : local.y();
    }
    static void Send(QWidget* w, QEvent::Type type, const QPoint& p)
    {
        // Qt reports in buttons() the state after the event, so a release has no button held while
        // a press or a move still has the left one.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton, held, Qt::NoModifier);
        // sendEvent delivers before it returns, so a test can check the drag state right after it.
        // The event reaches w even when p lies outside it.
        QApplication::sendEvent(w, &e);
    }
    // Drags on a ruler from one position along it to another.
    static void Drag(CScopeView* view, bool horizontal, int from, int to)
    {
        CScopeRuler* ruler = Ruler(view, horizontal);
        // A point inside the ruler's band, a little past its middle. It stays the same during the
        // drag, so the position along the ruler is what varies.
        const int across = CScopeFrame::RulerThickness() / 2 + 2;
        auto at = [&](int along) { return horizontal ? QPoint(along, across) : QPoint(across, along); };
        Send(ruler, QEvent::MouseButtonPress, at(from));
        // An intermediate stop at the halfway point. The dropped line has to take its place from
        // the last position, not from this one.
        Send(ruler, QEvent::MouseMove, at((from + to) / 2));
        Send(ruler, QEvent::MouseMove, at(to));
        Send(ruler, QEvent::MouseButtonRelease, at(to));
        ProcessEvents();
    }
    static std::vector<GridLine> Stored()
    {
        // A missing entry and a record without lines both come back as an empty vector. A test
        // that must tell them apart asks the profile itself.
        const auto bytes = AppProfile().GetBinary(kRuler, QStringLiteral("GridLineV2"));
        return bytes ? ParseGridLines(*bytes) : std::vector<GridLine>();
    }
    // In RGB32 the alpha byte reads as 0xFF, so pixels compare equal to qRgb values.
    static QImage Grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    static int CountColour(const QImage& image, QRgb colour)
    {
        // The match is exact: a blended or slightly different shade is not counted.
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == colour;
        return n;
    }
    // Accepts shades near pure red. The mid grey of the test image fails, since its red part of
    // about 128 is not above 200.
    static bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

    // The windows' grid presets; they outlive the windows.
    std::vector<GridPreset> m_presets;
    // Members are destroyed in reverse order, so the windows go before m_presets, which they point
    // to. Keep this declaration below it.
    TestMainWindow main;
    QStringList m_boxes;
    MessageBoxHandler m_previousBoxes;
};

// Row 3 of the grabbed ruler tells the tick lengths apart: a major tick crosses that row, a tick
// at the fifties does not reach it. The second half counts pixels of the marker colour for each
// grid style.
TEST_F(RulerGridViewTest, LabelledTicksEveryHundredPixelsAndNoMarkersOutsideManualGrids)
{
    CScopeView* view = NewView(1000, 800);
    CScopeRuler* ruler = Ruler(view, true);
    const QImage shown = Grab(ruler);
    // The background is sampled from the ruler itself, near its right end on the same row as the
    // ticks, so no theme colour is assumed.
    const QRgb background = shown.pixel(shown.width() - 2, 3);
    int majors = 0;
    for (int i = 0; i * 100 < 1000; ++i) {
        const int x = RulerAt(view, true, i * 100);
        // The image is wider than the view, so some hundreds fall outside the ruler's visible part
        // and are passed over.
        if (x < CScopeFrame::RulerThickness() - 1 || x >= shown.width())
            continue;
        ++majors;
        // A tick exactly at the ruler thickness is looked for one pixel further left.
        EXPECT_NE(shown.pixel(x == CScopeFrame::RulerThickness() ? x - 1 : x, 3), background) << "major at " << i * 100;
        const int minor = RulerAt(view, true, i * 100 + 50);
        if (minor < shown.width()) {
            EXPECT_EQ(shown.pixel(minor, 3), background) << "minor at " << i * 100 + 50;
        }
    }
    // Guards against a loop that skipped its positions and so checked nothing.
    EXPECT_GE(majors, 3);

    const QRgb marker = qRgb(0x3a, 0x7b, 0xd5);
    const int inner = CScopeFrame::RulerThickness();
    // Style 2 is the manual grid and 3 the divided one. In the styles other than 2, a press at the
    // spot where lines are pulled out must not begin a drag.
    for (int style : {0, 1, 3}) {
        view->Grid().SetGridStyle(style);
        ProcessEvents();
        Send(ruler, QEvent::MouseButtonPress, QPoint(inner, inner / 2 + 2));
        EXPECT_FALSE(ruler->IsDragging()) << style;
        Send(ruler, QEvent::MouseButtonRelease, QPoint(inner, inner / 2 + 2));
        EXPECT_EQ(CountColour(Grab(ruler), marker), 0) << style;
        EXPECT_EQ(CountColour(Grab(Ruler(view, false)), marker), 0) << style;
    }
    view->Grid().SetGridStyle(2);
    ProcessEvents();
    // The same count is positive in the manual style, which also shows that the zeros above were
    // not due to a wrong marker colour.
    EXPECT_GT(CountColour(Grab(ruler), marker), 0);
    // Setting the style stores it at once. The default of -1 would reveal a missing entry.
    EXPECT_EQ(AppProfile().GetInt(kRuler, QStringLiteral("Grid"), -1), 2);
}

TEST_F(RulerGridViewTest, LinesDraggedOutOfTheRulers)
{
    CScopeView* view = NewView(300, 200); // centred in the 400 x 300 view
    view->Grid().SetGridStyle(2);
    // A drag starting here makes a new line, while one starting at the marker of an existing line
    // moves that line.
    const int inner = CScopeFrame::RulerThickness();
    Drag(view, true, inner, RulerAt(view, true, 120));
    ASSERT_EQ(view->Grid().GridLines().size(), 1u);
    // Flags 1 is a vertical line, pulled from the horizontal ruler; flags 0, further down, is a
    // horizontal one.
    EXPECT_EQ(view->Grid().GridLines()[0].flags, 1u);
    EXPECT_EQ(view->Grid().GridLines()[0].position, 120);
    const auto stored = Stored();
    // The drop itself wrote the line to the profile. Spacing stays 0.0, as a manual line is
    // described by its position alone.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].flags, 1u);
    EXPECT_EQ(stored[0].position, 120);
    EXPECT_EQ(stored[0].spacing, 0.0);
    // The line shows in red on the view at its place.
    const QImage shown = Grab(view->viewport());
    const QRect d = view->GetImageDisplayRect();
    EXPECT_TRUE(IsRed(shown.pixel(d.left() + 120, d.top() + 50)));
    // The left neighbour must stay free of red, which pins the line to column 120.
    EXPECT_FALSE(IsRed(shown.pixel(d.left() + 119, d.top() + 50)));

    // Dropped exactly on either edge of the image: not added.
    Drag(view, true, inner, RulerAt(view, true, 0));
    Drag(view, true, inner, RulerAt(view, true, 300));
    // The image is 300 wide, so 0 and 300 are its edges. The count remains that of the first line.
    EXPECT_EQ(view->Grid().GridLines().size(), 1u);

    // A horizontal line, then moved below the bottom edge: removed.
    Drag(view, false, 0, RulerAt(view, false, 80));
    // On the vertical ruler a new line is pulled from position 0, not from the ruler thickness as
    // on the horizontal one.
    ASSERT_EQ(view->Grid().GridLines().size(), 2u);
    EXPECT_EQ(view->Grid().GridLines()[1].flags, 0u);
    EXPECT_EQ(view->Grid().GridLines()[1].position, 80);
    // The press lands on the marker at 80 and so picks up that line. The target 230 lies past the
    // image height of 200.
    Drag(view, false, RulerAt(view, false, 80), RulerAt(view, false, 230));
    ASSERT_EQ(view->Grid().GridLines().size(), 1u);
    // The vertical line moved, then dragged off the image.
    Drag(view, true, RulerAt(view, true, 120), RulerAt(view, true, 150));
    // Still one line: a move changes the position in place and does not add a second.
    ASSERT_EQ(view->Grid().GridLines().size(), 1u);
    EXPECT_EQ(view->Grid().GridLines()[0].position, 150);
    Drag(view, true, RulerAt(view, true, 150), RulerAt(view, true, 340));
    EXPECT_TRUE(view->Grid().GridLines().empty());
    // Removing the last line also reaches the profile, so it would not return with the next
    // window.
    EXPECT_TRUE(Stored().empty());
}

TEST_F(RulerGridViewTest, AtHalfSizeADropSixtyPixelsInIsImagePixel120)
{
    CScopeView* view = NewView(600, 400);
    view->Zooming().SetPercent(50);
    view->Grid().SetGridStyle(2);
    // Lets the new zoom take effect before RulerAt reads the display rect.
    ProcessEvents();
    // The drop is 60 displayed pixels into the image; at 50 % that is 60 / 0.5 = 120 image pixels,
    // which is what gets stored.
    Drag(view, true, CScopeFrame::RulerThickness(), RulerAt(view, true, 60));
    ASSERT_EQ(view->Grid().GridLines().size(), 1u);
    EXPECT_EQ(view->Grid().GridLines()[0].position, 120);
}

TEST_F(RulerGridViewTest, DivideDialogAndDividedGrid)
{
    CScopeView* view = NewView(300, 200);
    CDivideDlg dialog(true, false, view);
    dialog.show();
    ProcessEvents();
    // OK stays disabled while the field is empty. With text in it the button is enabled even for
    // bad input, which accept() then refuses.
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    // 1 and 32768 are whole numbers outside the permitted range, while "2x" is not a number and
    // gets a different message.
    const struct { const char* text; const char16_t* message; } refused[] = {
        {"1", u"ids_outofrange"}, {"32768", u"ids_outofrange"}, {"2x", u"ids_inputv"}};
    for (const auto& r : refused) {
        m_boxes.clear();
        dialog.ValueEdit()->setText(r.text);
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << r.text;
        EXPECT_EQ(m_boxes, QStringList{Text(r.message)}) << r.text;
    }
    // Blanks around the number are accepted.
    dialog.ValueEdit()->setText(" 50 ");
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.PixelSpacing(), 50);

    // The spacing is given either in pixels or as a length, with the other argument zero.
    view->Grid().DivideGrid(dialog.PixelSpacing(), 0.0);
    EXPECT_EQ(view->Grid().GridStyle(), 3);
    ASSERT_EQ(Stored().size(), 1u);
    // Flags 2 marks a divide record, whose position field holds the pixel spacing and not a place
    // on the image.
    EXPECT_EQ(Stored()[0].flags, 2u);
    EXPECT_EQ(Stored()[0].position, 50);
    ProcessEvents();
    const QImage shown = Grab(view->viewport());
    const QRect d = view->GetImageDisplayRect();
    // Multiples of 50 inside a width of 300. Row 10 is not such a multiple, so red found there
    // belongs to a vertical line.
    for (int x : {50, 100, 150, 200, 250})
        EXPECT_TRUE(IsRed(shown.pixel(d.left() + x, d.top() + 10))) << x;
    // No line is drawn on the image's left edge, although 0 is a multiple as well.
    EXPECT_FALSE(IsRed(shown.pixel(d.left(), d.top() + 10)));
    EXPECT_FALSE(IsRed(shown.pixel(d.left() + 75, d.top() + 10)));

    view->Grid().DivideGrid(0, 2.5e-5);
    // 6 is the divide flag 2 plus 4 for a spacing given as a length. The position is then 0 and
    // the length sits in spacing.
    EXPECT_EQ(view->Grid().GridLines()[0].flags, 6u);
    EXPECT_EQ(view->Grid().GridLines()[0].position, 0);
    EXPECT_DOUBLE_EQ(Stored()[0].spacing, 2.5e-5);
    // Pixel spacings out of range from a file draw nothing (and end).
    for (int spacing : {0, 1, -5, 40000}) {
        view->Grid().SetGridLines({GridLine{GridLine::Divide, spacing, 0.0}});
        // repaint() paints before it returns, so a drawing loop that failed to advance, as with
        // spacing 0, would hang right here.
        view->viewport()->repaint();
        EXPECT_EQ(CountColour(Grab(view->viewport()), qRgb(255, 0, 0)), 0) << spacing;
    }
}

TEST_F(RulerGridViewTest, PresetsAddApplyAndLimit)
{
    CScopeView* view = NewView(300, 200);
    view->Grid().SetGridStyle(2);
    EXPECT_FALSE(view->Grid().CanAddGridPreset()); // no line yet
    view->Grid().SetGridLines({GridLine{1, 40, 0.0}});
    EXPECT_TRUE(view->Grid().CanAddGridPreset());

    // A name in use is refused and the dialog stays open.
    m_presets.push_back({QStringLiteral("one"), {GridLine{GridLine::Divide, 25, 0.0}}});
    CGridPresetNameDlg name(m_presets, view);
    name.show();
    name.NameEdit()->setText("one");
    // accept() compares the name with the presets handed to the dialog.
    name.accept();
    EXPECT_TRUE(name.isVisible());
    EXPECT_EQ(m_boxes, QStringList{Text(u"ids_errsamename")});
    name.NameEdit()->setText("two");
    name.accept();
    EXPECT_FALSE(name.isVisible());
    EXPECT_EQ(name.Name(), "two");

    // Applying: a divide preset switches to style 3, a manual one back to style 2;
    // neither writes the lines.
    AppProfile().DeleteEntry(kRuler, QStringLiteral("GridLineV2"));
    m_presets.push_back({QStringLiteral("manual"), {GridLine{1, 70, 0.0}, GridLine{0, 30, 0.0}}});
    // Index 0 is the divide preset "one", index 1 the manual one with two lines.
    view->Grid().ApplyGridPreset(0);
    EXPECT_EQ(view->Grid().GridStyle(), 3);
    ASSERT_EQ(view->Grid().GridLines().size(), 1u);
    EXPECT_TRUE(view->Grid().GridLines()[0].IsDivide());
    view->Grid().ApplyGridPreset(1);
    EXPECT_EQ(view->Grid().GridStyle(), 2);
    ASSERT_EQ(view->Grid().GridLines().size(), 2u);
    EXPECT_EQ(view->Grid().GridLines()[0].position, 70);
    // Asks the profile directly, because Stored() would also be empty for a stored record without
    // lines.
    EXPECT_FALSE(AppProfile().GetBinary(kRuler, QStringLiteral("GridLineV2")).has_value());
    view->Grid().ApplyGridPreset(5); // no such preset
    // With two presets, index 5 is out of range; the call leaves the current lines alone.
    EXPECT_EQ(view->Grid().GridLines().size(), 2u);

    // Twenty presets fill the menu.
    while (m_presets.size() < 20)
        m_presets.push_back({QString::number(m_presets.size()), {GridLine{1, 10, 0.0}}});
    // Manual style and its two lines are still in place, so the full list is what forbids adding.
    EXPECT_FALSE(view->Grid().CanAddGridPreset());
    // Manual grids while a divide record is shown start empty.
    view->Grid().ApplyGridPreset(0);
    // A divide record is no manual line, so it is dropped here and not reinterpreted as one.
    view->Grid().SetGridStyle(2);
    EXPECT_TRUE(view->Grid().GridLines().empty());
}

TEST_F(RulerGridViewTest, LiveLinesAddTheRegionOrigin)
{
    auto* frame = new CVideoFrame(main.settings);
    main.Add(frame, QSize(420, 320));
    // No camera is attached, so the geometry is filled in by hand: a 300 x 200 region at (100, 40)
    // on a 640 x 480 sensor.
    LiveGeometry& g = frame->View()->Live()->Geometry();
    g.sensorWidth = g.videoWidth = 640;
    g.sensorHeight = g.videoHeight = 480;
    g.roiOn = 1;
    g.roiX = 100;
    g.roiY = 40;
    g.roiWidth = 300;
    g.roiHeight = 200;
    CScopeView* view = frame->View();
    // The view has to take over the changed geometry before positions are computed from it.
    view->UpdateAfterImageChange(CScopeView::UpdateGeometry);
    view->Grid().SetGridStyle(2);
    ProcessEvents();
    Drag(view, true, CScopeFrame::RulerThickness(), RulerAt(view, true, 50));
    ASSERT_EQ(view->Grid().GridLines().size(), 1u);
    // Lines count from the full frame: 50 pixels into the region plus its origin 100 gives 150.
    EXPECT_EQ(view->Grid().GridLines()[0].position, 150);
}

TEST_F(RulerGridViewTest, PresetManager)
{
    const std::vector<GridPreset> three = {{"a", {GridLine{1, 10, 0.0}}}, {"b", {}}, {"c", {}}};
    CGridManDlg dialog(three);
    dialog.show();
    ProcessEvents();
    ASSERT_EQ(dialog.List()->topLevelItemCount(), 3);
    // Column 0 shows the row number counted from 1, column 1 the name.
    EXPECT_EQ(dialog.List()->topLevelItem(2)->text(0), "3");
    auto select = [&](int row) {
        dialog.List()->clearSelection();
        dialog.List()->topLevelItem(row)->setSelected(true);
    };
    // Reads the dialog's presets, not the list widget, so the order checked is that of the data.
    auto names = [&] {
        QStringList n;
        for (const GridPreset& p : dialog.Presets())
            n << p.name;
        return n;
    };
    // Up on the first row and Down on the last: enabled, nothing changes.
    select(0);
    // The buttons carry their command id as object name, which is how they are found.
    EXPECT_TRUE(dialog.findChild<QPushButton*>(QString::number(CGridManDlg::kUpId))->isEnabled());
    dialog.MoveUp();
    select(2);
    EXPECT_TRUE(dialog.findChild<QPushButton*>(QString::number(CGridManDlg::kDownId))->isEnabled());
    dialog.MoveDown();
    EXPECT_EQ(names(), (QStringList{"a", "b", "c"}));
    select(0);
    dialog.MoveDown();
    EXPECT_EQ(names(), (QStringList{"b", "a", "c"}));
    // The selection follows the moved preset, so repeated moves act on the same one.
    EXPECT_EQ(dialog.List()->selectedItems().value(0)->text(1), "a");

    // Rename refuses the factory-settings text and another preset's name.
    for (const QString& refused : {Text(u"ids_fset"), QString("c")}) {
        m_boxes.clear();
        // The order is now b, a, c, so index 0 is "b" and the refused "c" belongs to another
        // preset.
        CGridPresetRenameDlg rename(dialog.Presets(), 0);
        rename.show();
        rename.NameEdit()->setText(refused);
        rename.accept();
        EXPECT_TRUE(rename.isVisible()) << refused.toStdString();
        EXPECT_EQ(m_boxes, QStringList{Text(u"ids_errsamename")});
    }
    CGridPresetRenameDlg same(dialog.Presets(), 0);
    same.show();
    // A preset is not compared with itself, otherwise pressing OK without a change would be
    // refused.
    same.accept(); // its own name, unchanged
    EXPECT_FALSE(same.isVisible());

    // Import reports damaged and missing files; export then import round-trips.
    QTemporaryDir dir;
    QFile bad(dir.filePath("bad.grid"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(40, 'x'));
    bad.close();
    m_boxes.clear();
    dialog.Import(dir.filePath("bad.grid"));
    dialog.Import(dir.filePath("missing.grid"));
    EXPECT_EQ(m_boxes, (QStringList{Text(u"ids_errfileformat"), Text(u"ids_erropenfile")}));
    // The earlier presets are gone after these imports: a failed one does not keep the old list.
    EXPECT_TRUE(dialog.Presets().empty());
    // The result 0 means the file was written.
    ASSERT_EQ(WriteGridPresets(dir.filePath("good.grid"), three), 0);
    dialog.Import(dir.filePath("good.grid"));
    EXPECT_EQ(names(), (QStringList{"a", "b", "c"}));
    select(1);
    dialog.Remove();
    EXPECT_EQ(names(), (QStringList{"a", "c"}));
    // Rename is disabled after the removal, although two presets remain.
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QString::number(CGridManDlg::kRenameId))->isEnabled());
}

TEST_F(RulerGridViewTest, GridPageApplyRepaintsWithTheNewPen)
{
    CScopeView* view = NewView(300, 200);
    view->Grid().DivideGrid(50, 0.0);
    ProcessEvents();
    const QRect d = view->GetImageDisplayRect();
    EXPECT_TRUE(IsRed(Grab(view->viewport()).pixel(d.left() + 50, d.top() + 10)));

    CGridPage page(main.settings.view, false, &m_presets);
    page.StyleBox()->setCurrentIndex(0);
    page.WidthBox()->setCurrentIndex(2); // width 3
    page.GridColor()->SetColor(RGB(0, 0, 255));
    EXPECT_TRUE(page.IsModified());
    // Apply writes the profile and repaints the grids of the main window passed in.
    page.OnApply(&main);
    // RGB follows the Windows COLORREF order with blue in the high byte, so this value is
    // 0xFF0000. It must not be mixed with qRgb, which has red there.
    EXPECT_EQ(AppProfile().GetInt(kRuler, "clrGrid", -1), int(RGB(0, 0, 255)));
    EXPECT_EQ(AppProfile().GetInt(kRuler, "GridStyle", -1), 0);
    EXPECT_EQ(AppProfile().GetInt(kRuler, "GridPixel", -1), 3);
    ProcessEvents();
    const QImage shown = Grab(view->viewport());
    // A pen of width 3 is centred on its line, so the one at 50 covers columns 49 to 51.
    for (int dx : {-1, 0, 1})
        EXPECT_EQ(shown.pixel(d.left() + 50 + dx, d.top() + 10), qRgb(0, 0, 255)) << dx;
    page.WidthBox()->setCurrentIndex(0);
    // Without a main window there is nothing to repaint, yet the settings are still updated. Index
    // 0 stands for width 0 while index 2 stood for 3, so the index is not the width.
    page.OnApply(nullptr);
    EXPECT_EQ(main.settings.view.gridPixel, 0);
}

TEST_F(RulerGridViewTest, UnitPaneShowsTheRulersDecade)
{
    // The path does not exist, so a unit file on the machine cannot supply the table.
    LoadLengthUnits(QStringLiteral("/nonexistent/norvane.unit"));
    // The current unit is global state; it is put back at the end so that other tests are not
    // affected.
    const int keep = CurrentLengthUnit;
    CScopeView* view = NewView(300, 200);
    CScopeFrame* frame = view->Frame();
    // Below the program, which sets the chain: the view's frame alone.
    AppCommands().SetChain([frame] { return std::vector<CommandTarget*>{frame}; });
    // Runs the pane's command update along the chain and returns the text the handler set.
    auto pane = [] {
        CommandUi ui(ID_INDICATOR_UNIT);
        EXPECT_TRUE(AppCommands().RunUpdate(ui));
        return ui.Text();
    };
    CurrentLengthUnit = 4; // micrometres
    // Without a calibration the pane falls back to the table's first unit, although unit 4 is
    // chosen.
    EXPECT_EQ(pane(), LengthUnitTable[0].name); // uncalibrated
    view->SetCalibration(180.0 * 1e6 / 42000);
    // The calibration is now about 4285.7, and the pane adds the ruler's power of ten to the unit
    // name.
    EXPECT_EQ(pane(), LengthUnitTable[4].name + " x10000");
    CurrentLengthUnit = 0;
    // The first unit carries no factor, even with the calibration still set.
    EXPECT_EQ(pane(), LengthUnitTable[0].name);
    CurrentLengthUnit = keep;
    // The chain's lambda holds a plain pointer to the frame, so it is cleared before the window is
    // destroyed.
    AppCommands().SetChain({});
}

} // namespace

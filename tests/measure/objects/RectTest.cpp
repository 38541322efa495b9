// Two-point objects: the dimension line and arrowhead geometry, the values and
// labels of each sub-kind, hit tests, edits, moves and what they draw.

#include "measure/objects/Rect.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/HitGeometry.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/RectGeometry.h"
#include "measure/objects/ShapeLabels.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "tests/measure/layers/HubRecorder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <memory>

namespace {

// --- Plain geometry ------------------------------------------------------------------------

TEST(RectGeometryTest, DimensionLineFeetLieOnTheParallelThroughTheThirdPoint)
{
    // Input points P1, P2 and P3, then the expected feet of the dimension line and its distance
    // from P1-P2. In the oblique row the direction is (1, 1), so P3 at (0, 10) lies 10/√2 = 7.07
    // away from the diagonal, and that distance along the normal shifts both ends by (-5, 5).
    struct Row
    {
        QPoint p1, p2, p3;
        QPointF d1, d2;
        double offset;
    };
    const Row rows[] = {
        {{0, 0}, {100, 0}, {50, 30}, {0, 30}, {100, 30}, 30.0},
        {{10, 0}, {10, 80}, {-20, 5}, {-20, 0}, {-20, 80}, 30.0},
        // Oblique: P3 on the line through (0, 10) parallel to the diagonal.
        {{0, 0}, {10, 10}, {0, 10}, {-5, 5}, {5, 15}, 7.0710678},
        // P3 on P1-P2 itself: no offset.
        {{0, 0}, {10, 10}, {4, 4}, {0, 0}, {10, 10}, 0.0},
    };
    for (const Row& r : rows) {
        const DimensionLine dim = DimensionLineFeet(r.p1, r.p2, r.p3);
        EXPECT_NEAR(dim.d1.x(), r.d1.x(), 1e-9) << r.p3.x();
        EXPECT_NEAR(dim.d1.y(), r.d1.y(), 1e-9) << r.p3.x();
        EXPECT_NEAR(dim.d2.x(), r.d2.x(), 1e-9) << r.p3.x();
        EXPECT_NEAR(dim.d2.y(), r.d2.y(), 1e-9) << r.p3.x();
        // Looser than the 1e-9 of the feet because the table gives the oblique offset to seven
        // decimals only.
        EXPECT_NEAR(dim.offset, r.offset, 1e-6);
    }
    // A third point on P1-P2 has offset 0, which must stay strictly under the threshold so that
    // callers can tell this case apart.
    EXPECT_LT(DimensionLineFeet({0, 0}, {10, 10}, {4, 4}).offset, kDimensionOffsetMin);
}

TEST(RectGeometryTest, ArrowheadsAreSixteenViewPixelsLongAtTheirEnds)
{
    // The open head at P2 of (0, 0)-(20, 0): the line keeps its ends.
    const ArrowLineLayout line = LayoutArrowLine({0, 0}, {20, 0}, 0, kHeadOpen);
    ASSERT_FALSE(line.empty);
    // (ux, uy) points from the tip back towards the start and is 16 long; the base is the tip plus
    // this vector, here 20 - 16 = 4.
    EXPECT_EQ(line.ux, -16);
    EXPECT_EQ(line.uy, 0);
    EXPECT_EQ(line.base1, QPoint(0, 0)); // type 0 leaves the start
    EXPECT_EQ(line.base2, QPoint(4, 0));
    // The wings stand half a head length, 8 pixels, to either side of the base, so a head on a
    // horizontal line spans y from -8 to 8.
    const ArrowHeadLayout head = LayoutArrowHead(kHeadOpen, line.ux, line.uy, {20, 0}, line.base2);
    EXPECT_TRUE(head.open);
    EXPECT_FALSE(head.filled || head.bar);
    EXPECT_EQ(head.wing1, QPoint(4, 8));
    EXPECT_EQ(head.wing2, QPoint(4, -8));
    // A head at each end of a diagonal moves both bases inwards.
    const ArrowLineLayout both = LayoutArrowLine({0, 0}, {30, 40}, kHeadFilled, kHeadFilled);
    // The line is 50 long, so the step is 16/50 of (30, 40) = (9.6, 12.8), cut to (9, 12) rather
    // than rounded to (10, 13). The far base takes the same step back: (30 - 9, 40 - 12).
    EXPECT_EQ(both.base1, QPoint(9, 12));
    EXPECT_EQ(both.base2, QPoint(21, 28));
    // Coinciding ends give no direction to lay a head along, so the layout reports itself empty
    // instead of dividing by a zero length.
    EXPECT_TRUE(LayoutArrowLine({5, 5}, {5, 5}, 1, 1).empty);

    struct Row
    {
        int type;
        bool open, filled, bar;
    };
    // Types 3 to 5 carry the bar: alone, with the open head and with the filled one. Open and
    // filled exclude each other in each row.
    const Row types[] = {{0, false, false, false}, {1, true, false, false}, {2, false, true, false},
                         {3, false, false, true},  {4, true, false, true},  {5, false, true, true}};
    for (const Row& r : types) {
        const ArrowHeadLayout h = LayoutArrowHead(r.type, -16, 0, {20, 0}, {4, 0});
        EXPECT_EQ(h.open, r.open) << r.type;
        EXPECT_EQ(h.filled, r.filled) << r.type;
        EXPECT_EQ(h.bar, r.bar) << r.type;
    }
    // The bar runs across the tip.
    const ArrowHeadLayout bar = LayoutArrowHead(kHeadBar, -16, 0, {20, 0}, {4, 0});
    // Unlike the wings, which start at the base (4, 0), the bar is centred on the tip itself, 8
    // pixels to each side.
    EXPECT_EQ(bar.barStart, QPoint(20, 8));
    EXPECT_EQ(bar.barEnd, QPoint(20, -8));
    // The double form shifts only the end it draws a head at.
    const EndArrowLayout end = LayoutEndArrow({0.0, 0.0}, {20.0, 0.0}, kHeadOpen);
    EXPECT_FALSE(end.empty);
    EXPECT_EQ(end.end, QPointF(4.0, 0.0));
    // The two points differ but are only about 0.71 apart; a line this short counts as empty too,
    // not just one with equal ends.
    EXPECT_TRUE(LayoutEndArrow({0.0, 0.0}, {0.5, 0.5}, kHeadOpen).empty);
}

// --- The object ---------------------------------------------------------------------------------

class RectTest : public testing::Test
{
protected:
    // Options, units and screen resolution are shared by the whole process, so each test sets them
    // anew rather than inherit what an earlier one left. The layer set has to be initialised
    // before it gets its image rectangle and its layer.
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        SetScreenDpi(96, 96);
        MeasureOptions() = MeasureSettings();
        // The path names no real file, so the results do not hang on a unit file of the machine.
        // With unit 0 the expected lengths are plain pixel counts: from 10 to 20 is 10.
        LoadLengthUnits(QStringLiteral("/nonexistent/norvane.unit"));
        CurrentLengthUnit = 0;
        AngleUnit = 1;
        LayerSetInit(&m_set, &m_window, nullptr);
        // The drag and move tests rely on this 200 by 100 area: a side dragged to x 400 ends at
        // 200, and a point moved down stops at y 100.
        LayerSetSetImageRect(&m_set, {0, 0, 200, 100});
        m_layer = LayerSetAddLayer(&m_set);
    }
    // The set is destroyed while the window whose address it was given still exists; the unit
    // globals go back to their defaults for the tests that follow.
    void TearDown() override
    {
        LayerSetDestroy(&m_set);
        CurrentLengthUnit = 0;
        AngleUnit = 1;
    }

    // The tests never delete the returned pointer, as the shape belongs to the layer from here on.
    // Adding can change the shape as well: an arrow made on its own has labelMix 11, an added one
    // 0.
    Rect* Add(int subKind, ShapeRect bounds)
    {
        auto* shape = new Rect(subKind, bounds);
        m_layer->AddShape(shape);
        return shape;
    }
    // Follows the order of the clicks: the constructor takes P1 and P2 as the corners of its
    // bounds, and only AddCreationPoint supplies P3 and raises pointCount from 2 to 3.
    Rect* AddThreePointLine(QPoint p1, QPoint p2, QPoint p3, int subKind = RectSubKind::Line3p)
    {
        Rect* line = Add(subKind, {p1.x(), p1.y(), p2.x(), p2.y()});
        line->AddCreationPoint(p3, 0);
        return line;
    }
    // Asks for the result rows alone and reduces them to name and value pairs, so a test can
    // compare a whole list, its order included, in one expectation.
    static std::vector<std::pair<QString, QString>> Rows(Rect* shape)
    {
        ShapeDetails details;
        details.flags = kDetailsRows;
        shape->GetDetails(&details, false);
        std::vector<std::pair<QString, QString>> rows;
        for (const ResultRow& row : details.rows)
            rows.emplace_back(row.name, row.value);
        return rows;
    }
    static QString T(const char* key) { return parlo_string(QLatin1String(key)); }
    // Takes the value by copy and extends it through the unit functions, so expected texts follow
    // the current unit instead of spelling out its name.
    static QString WithUnit(QString value, bool area = false)
    {
        area ? AppendAreaUnit(value, false) : AppendLengthUnit(value, false);
        return value;
    }
    // The object drawn alone on white at 1/1.
    static QImage Render(Rect* shape)
    {
        QImage image(200, 100, QImage::Format_RGB32);
        // A new QImage has undefined pixels; without the fill, the checks for untouched white
        // background would mean nothing.
        image.fill(Qt::white);
        QPainter painter(&image);
        shape->DrawGdi(&painter, true);
        return image;
    }

    // Declared before m_set because LayerSetInit is given its address; members are destroyed in
    // reverse order, so the window goes last.
    QWidget m_window;
    LayerSet m_set;
    CLayer* m_layer = nullptr;
};

TEST_F(RectTest, SubKindsNameTheirTypesKindsAndHandles)
{
    struct Row
    {
        int subKind, typeId, kind, handles;
        bool measurable, combined;
    };
    const Row rows[] = {
        {0, 3, 6, 8, true, true},    {1, -1, 5, 8, true, false},  {2, 5, 7, 8, true, true},
        {3, 2, 5, 2, true, true},    {4, 2, 19, 2, true, true},   {5, 2, 20, 2, true, true},
        {6, 18, 26, 2, false, false}, {7, 2, 27, 2, true, true},  {8, 2, 28, 2, true, true},
        {9, 2, 29, 2, true, true},   {12, -1, 5, 8, true, false},
    };
    for (const Row& r : rows) {
        Rect* shape = Add(r.subKind, {10, 10, 50, 40});
        EXPECT_EQ(shape->GetTypeId(), r.typeId) << r.subKind;
        EXPECT_EQ(shape->GetKind(), r.kind) << r.subKind;
        EXPECT_EQ(shape->GetHandleCount(), r.handles) << r.subKind;
        EXPECT_EQ(shape->IsMeasurable(), r.measurable) << r.subKind;
        EXPECT_EQ(shape->UsesCombinedLabel(), r.combined) << r.subKind;
    }
    // Factory defaults of each type.
    const Rect* rectangle = Add(RectSubKind::Rectangle, {});
    // Colours hold red in the low byte, so 0x805000 is red 0, green 0x50 and blue 0x80. The
    // arrow's 0x0000FF below is the pure red that the drawing test looks for.
    EXPECT_EQ(rectangle->logpen.color, 0x805000u);
    EXPECT_EQ(rectangle->labelMix, 0x200u);
    EXPECT_EQ(rectangle->logbrush.color, 0xC0C0C0u);
    EXPECT_EQ(Add(RectSubKind::Ellipse, {})->logpen.color, 0x0042FFu);
    // Kept out of any layer, so its labelMix is still what the constructor set.
    const Rect loose(RectSubKind::Arrow, {});
    EXPECT_EQ(loose.labelMix, 11u);
    EXPECT_EQ(loose.logpen.color, 0x0000FFu);
    EXPECT_EQ(Add(RectSubKind::Arrow, {})->labelMix, 0u); // the arrow's item mask empties it
    EXPECT_EQ(Add(RectSubKind::Line3p, {})->pointCount, 2);
    // A line's second handle is P2; a three-point line's third is P3.
    Rect* line = AddThreePointLine({10, 10}, {60, 10}, {30, 40});
    QPointF at;
    line->GetHandlePos(at, 2);
    EXPECT_EQ(at, QPointF(60, 10));
    line->GetHandlePos(at, 3);
    EXPECT_EQ(at, QPointF(30, 40));
    EXPECT_EQ(line->GetHandleCount(), 3);

    // A copy keeps every field; the band takes a three-point line only with its P3.
    line->arrow1 = line->arrow2 = 2;
    // Set before cloning so that a copy which dropped the arrowheads or the flags would differ
    // from its source.
    line->rectFlags = kRectMidpoint;
    // Clone returns a base pointer to a new object that no layer holds, so the test has to own it.
    std::unique_ptr<Rect> copy(static_cast<Rect*>(line->Clone(nullptr)));
    EXPECT_EQ(copy->subKind, line->subKind);
    EXPECT_EQ(copy->bounds, line->bounds);
    EXPECT_EQ(copy->point3, line->point3);
    EXPECT_EQ(copy->pointCount, 3);
    EXPECT_EQ(copy->arrow2, 2);
    EXPECT_EQ(copy->rectFlags, kRectMidpoint);
    EXPECT_TRUE(line->IsInsideRect({0, 0, 60, 40}));
    // P1 and P2 at y 10 would fit; it is P3 at y 40 that falls outside by one pixel. The line
    // before shows that points exactly on the band's edge count as inside.
    EXPECT_FALSE(line->IsInsideRect({0, 0, 60, 39}));
    EXPECT_TRUE(Add(RectSubKind::Ellipse, {60, 30, 10, 10})->IsInsideRect({10, 10, 60, 30}));
    double difference = 0.0;
    EXPECT_TRUE(Add(RectSubKind::Ellipse, {0, 0, 200, 100})->GetAxisDifference(difference));
    // The difference is between the half axes, 100 - 50, not between the full axes, which would
    // give 100.
    EXPECT_EQ(difference, 50.0);
    EXPECT_FALSE(line->GetAxisDifference(difference));
}

TEST_F(RectTest, ValuesOfEachSubKindInTheirRows)
{
    // 10 by 4 gives a perimeter of 2 * (10 + 4) = 28 and an area of 40. Width and height appear
    // without decimals, the derived values with two.
    EXPECT_EQ(Rows(Add(RectSubKind::Rectangle, {10, 10, 20, 14})),
              (std::vector<std::pair<QString, QString>>{{T("ids_width"), WithUnit("10")},
                                                        {T("ids_height"), WithUnit("4")},
                                                        {T("ids_perimeter"), WithUnit("28.00")},
                                                        {T("ids_sheet4"), WithUnit("40.00", true)}}));
    // Drawn from the lower right: the same values.
    EXPECT_EQ(Rows(Add(RectSubKind::Rectangle, {20, 14, 10, 10})), Rows(Add(RectSubKind::Rectangle, {10, 10, 20, 14})));

    // The half axes are 100 and 50: the area is π * 100 * 50 = 15707.96 and the eccentricity √(1 -
    // 50²/100²) = 0.866, shown as 0.87.
    EXPECT_EQ(Rows(Add(RectSubKind::Ellipse, {0, 0, 200, 100})),
              (std::vector<std::pair<QString, QString>>{{T("ids_sheet2"), "(100.00, 50.00)"},
                                                        {T("ids_axes"), WithUnit("200.00, 100.00")},
                                                        {T("ids_perimeter"), WithUnit("484.42")},
                                                        {T("ids_sheet4"), WithUnit("15707.96", true)},
                                                        {T("ids_ecce"), "0.87"}}));
    const auto flat = Rows(Add(RectSubKind::Ellipse, {0, 0, 0, 100}));
    ASSERT_EQ(flat.size(), 5u);
    // An ellipse of width 0 collapses to a stroke of length 100 that is traced there and back, so
    // its perimeter is 200; its eccentricity is shown as not available.
    EXPECT_EQ(flat[2].second, WithUnit("200.00"));
    EXPECT_EQ(flat[4].second, T("ids_na"));

    // The start point is the second placed point, as in the measurement sheet.
    const auto line = Rows(Add(RectSubKind::Line, {0, 0, 30, 40}));
    ASSERT_GE(line.size(), 5u);
    EXPECT_EQ(line[0], (std::pair<QString, QString>{T("ids_sheet7"), "(30, 40)"}));
    EXPECT_EQ(line[1], (std::pair<QString, QString>{T("ids_sheet8"), "(0, 0)"}));
    EXPECT_EQ(line[2].second, WithUnit("50.00"));
    // The line runs from the start (30, 40) to the end (0, 0), 30 to the left and 40 up the
    // screen. Slope and angle take upwards as positive although pixel y grows downwards: 40 / -30
    // = -1.33, and the angle is 126.87 degrees.
    EXPECT_EQ(line[3], (std::pair<QString, QString>{T("ids_slope"), "-1.33"}));
    EXPECT_TRUE(line[4].second.startsWith("126.87")) << line[4].second.toStdString();

    EXPECT_TRUE(Rows(Add(RectSubKind::Arrow, {0, 0, 30, 40})).empty());
    // Sub-kind 12 calls itself measurable, as the table in the previous test shows, yet it has no
    // rows, no properties, no length and no area.
    Rect* odd = Add(12, {0, 0, 30, 40});
    EXPECT_TRUE(Rows(odd).empty());
    ShapeDetails properties;
    properties.flags = kDetailsProperties;
    odd->GetDetails(&properties, false);
    EXPECT_TRUE(properties.properties.empty());
    double value = 0.0;
    EXPECT_FALSE(odd->GetLength(value));
    EXPECT_FALSE(odd->GetArea(value));
}

TEST_F(RectTest, TheSheetAndThePaneNameTheSameEndTheStartPoint)
{
    // For each kind with end points: the sheet's Start Point and End Point
    // columns, the pane's coordinate items of those names, and editing the item
    // named Start Point moves the point the sheet shows as the start.
    const int kinds[] = {RectSubKind::Rectangle, RectSubKind::Line, RectSubKind::VLine, RectSubKind::HLine,
                         RectSubKind::Arrow, RectSubKind::Line3p};
    for (const int kind : kinds) {
        SCOPED_TRACE(kind);
        Rect* shape = kind == RectSubKind::Line3p ? AddThreePointLine({0, 0}, {100, 0}, {50, 30})
                                                  : Add(kind, {10, 20, 70, 90});
        ShapeDetails pane;
        pane.flags = kDetailsPoints;
        shape->GetDetails(&pane, false);
        ASSERT_GE(pane.points.size(), 2u);
        // The pane holds whole-pixel points while the sheet holds text with two decimals; this
        // brings the former into the latter's form.
        const auto shown = [](const QPoint& p) { return QStringLiteral("(%1.00, %2.00)").arg(p.x()).arg(p.y()); };
        QString start;
        QString end;
        ASSERT_TRUE(shape->FormatEndPointA(start));
        ASSERT_TRUE(shape->FormatEndPointB(end));
        if (kind == RectSubKind::Line3p) {
            // Its sheet shows the dimension line's feet; the start foot lies at the first point.
            EXPECT_EQ(start, "(0.00, 30.00)");
            EXPECT_EQ(pane.points[0].point, QPoint(0, 0));
            continue;
        }
        EXPECT_EQ(pane.points[0].label, T("ids_sheet7"));
        EXPECT_EQ(pane.points[1].label, T("ids_sheet8"));
        EXPECT_EQ(start, shown(pane.points[0].point));
        EXPECT_EQ(end, shown(pane.points[1].point));
        if (kind == RectSubKind::VLine || kind == RectSubKind::HLine)
            continue; // their free coordinate only, checked elsewhere
        // Starts from the pane's own item, so only the coordinates differ from what the pane
        // handed out.
        PointItem moved = pane.points[0];
        moved.point = {15, 25};
        // A last argument of 0 moves both coordinates; 'X' or 'Y' would restrict the edit to one
        // of them.
        ASSERT_TRUE(shape->SetPoint(0, &moved, 0));
        ASSERT_TRUE(shape->FormatEndPointA(start));
        EXPECT_EQ(start, "(15.00, 25.00)");
        ASSERT_TRUE(shape->FormatEndPointB(end));
        EXPECT_EQ(end, shown(pane.points[1].point)) << "the end point stays";
    }
}

TEST_F(RectTest, AThreePointLineMeasuresOnItsDimensionLineOnceItsThirdPointIsPlaced)
{
    // With only two points placed there is no dimension line yet, so there are no points, no
    // centre and nothing to hit, even on P1-P2 itself. The label already has a place because it
    // must be drawn while the user is still choosing P3.
    Rect* line = Add(RectSubKind::Line3p, {0, 0, 100, 0});
    std::vector<double> points;
    double x = 0.0;
    double y = 0.0;
    EXPECT_EQ(line->GetPoints(points), 0);
    EXPECT_FALSE(line->GetCenter(x, y));
    EXPECT_FALSE(line->HitTest({50, 0}));
    QPoint anchor;
    EXPECT_EQ(line->GetLabelAnchor(anchor), kLabelLeftMiddle);
    EXPECT_EQ(anchor, QPoint(54, 0)); // the midpoint and 4 pixels

    EXPECT_TRUE(line->AddCreationPoint({50, 30}, 0));
    EXPECT_FALSE(line->AddCreationPoint({60, 30}, 0)); // the third click ends it
    // The return value counts points, while the vector holds x and y in turn, so two points fill
    // four numbers.
    ASSERT_EQ(line->GetPoints(points), 2);
    EXPECT_EQ(points, (std::vector<double>{0, 30, 100, 30}));
    QString text;
    EXPECT_TRUE(line->FormatLength(text));
    EXPECT_EQ(text, "100.00");
    EXPECT_TRUE(line->FormatCenter(text));
    EXPECT_EQ(text, "(50.00, 30.00)");
    EXPECT_TRUE(line->FormatEndPointA(text));
    EXPECT_EQ(text, "(0.00, 30.00)");
    EXPECT_TRUE(line->FormatEndPointB(text));
    EXPECT_EQ(text, "(100.00, 30.00)");
    EXPECT_EQ(line->GetLabelAnchor(anchor), kLabelLeftMiddle);
    EXPECT_EQ(anchor, QPoint(54, 30));
    // Hit on the dimension line and the extension lines (7 pixels beyond it), not between.
    EXPECT_TRUE(line->HitTest({50, 30}));
    EXPECT_TRUE(line->HitTest({0, 36}));
    // The extension line ends at y 37, 7 beyond the dimension line at 30. 36 is on it; 40 is 3
    // pixels past its end and out of reach.
    EXPECT_FALSE(line->HitTest({0, 40}));
    EXPECT_FALSE(line->HitTest({50, 15}));
    // Three points in the coordinates.
    ShapeDetails coordinates;
    coordinates.flags = kDetailsPoints;
    line->GetDetails(&coordinates, false);
    ASSERT_EQ(coordinates.points.size(), 3u);
    // Still the first third click, not the refused (60, 30). The feet could not reveal a mix-up,
    // since both clicks lie at y 30 and give the same dimension line.
    EXPECT_EQ(coordinates.points[2].point, QPoint(50, 30));
    EXPECT_EQ(coordinates.points[2].label, "Point 3");

    // P3 on P1-P2: hit only along it.
    Rect* flat = AddThreePointLine({0, 0}, {40, 40}, {20, 20});
    EXPECT_TRUE(flat->HitTest({10, 10}));
    // On the same straight line but about 7 pixels before P1: with no offset, the hit area does
    // not run on past the ends.
    EXPECT_FALSE(flat->HitTest({-5, -5}));
}

TEST_F(RectTest, HitTestsFollowFillAndOutline)
{
    struct Row
    {
        int subKind;
        ShapeRect bounds;
        int fill;
        QPoint p;
        bool hit;
    };
    // Without fill only the outline counts, and (82, 60) shows that it is caught from 2 pixels
    // away, also when the bounds are given from the lower right. (21, 21) lies inside the
    // ellipse's bounds but far from its curve, so the box alone must not decide.
    const Row rows[] = {
        {RectSubKind::Rectangle, {20, 20, 80, 60}, 0, {20, 40}, true},
        {RectSubKind::Rectangle, {20, 20, 80, 60}, 0, {50, 40}, false},
        {RectSubKind::Rectangle, {20, 20, 80, 60}, 1, {50, 40}, true},
        {RectSubKind::Rectangle, {80, 60, 20, 20}, 0, {82, 60}, true},
        {RectSubKind::Ellipse, {20, 20, 80, 60}, 1, {50, 40}, true},
        {RectSubKind::Ellipse, {20, 20, 80, 60}, 0, {50, 40}, false},
        {RectSubKind::Ellipse, {20, 20, 80, 60}, 0, {20, 40}, true},
        {RectSubKind::Ellipse, {20, 20, 80, 60}, 0, {21, 21}, false},
        {RectSubKind::Ellipse, {20, 20, 20, 60}, 0, {20, 40}, false}, // empty: never
        {RectSubKind::Line, {20, 20, 80, 20}, 0, {50, 21}, true},
        {RectSubKind::Arrow, {20, 20, 80, 20}, 0, {50, 25}, false},
    };
    for (const Row& r : rows) {
        Rect* shape = Add(r.subKind, r.bounds);
        shape->bBrush = r.fill;
        EXPECT_EQ(shape->HitTest(r.p), r.hit) << r.subKind << " at " << r.p.x() << "," << r.p.y();
    }
}

TEST_F(RectTest, HandleDragsOfLinesAndRectangles)
{
    Rect* vertical = Add(RectSubKind::VLine, {50, 10, 50, 60});
    // The mouse is at (70, 80), but x stays 50, which keeps the line vertical.
    vertical->DragHandle(2, 70, 80, 0);
    EXPECT_EQ(vertical->bounds, (ShapeRect{50, 10, 50, 80})); // only its y
    // With flag 0x8 both ends take the mouse's x, so the line shifts from 50 to 70 as a whole and
    // remains vertical.
    vertical->DragHandle(2, 70, 90, 0x8u);
    EXPECT_EQ(vertical->bounds, (ShapeRect{70, 10, 70, 90})); // sideways to the mouse
    Rect* horizontal = Add(RectSubKind::HLine, {10, 50, 60, 50});
    horizontal->DragHandle(1, 0, 20, 0);
    EXPECT_EQ(horizontal->bounds, (ShapeRect{0, 50, 60, 50}));

    // A three-point vertical line is not held vertical; its P3 goes anywhere.
    Rect* line3 = AddThreePointLine({50, 10}, {50, 60}, {80, 30}, RectSubKind::VLine3p);
    line3->DragHandle(2, 70, 80, 0);
    EXPECT_EQ(line3->bounds, (ShapeRect{50, 10, 70, 80}));
    // Far outside the 200 by 100 image and still taken as it is, unlike the rectangle's side
    // below.
    line3->DragHandle(3, 500, -5, 0);
    EXPECT_EQ(line3->point3, QPoint(500, -5));

    Rect* rectangle = Add(RectSubKind::Rectangle, {20, 20, 80, 60});
    // Handle 4 moves the right side only: the mouse's y of 40 is ignored and its x of 400 is held
    // to the image width, 200.
    rectangle->DragHandle(4, 400, 40, 0);
    EXPECT_EQ(rectangle->bounds, (ShapeRect{20, 20, 200, 60}));
}

TEST_F(RectTest, PointAndPropertyEditsRaiseOnlyRealChanges)
{
    Rect* horizontal = Add(RectSubKind::HLine, {10, 50, 60, 50});
    PointItem item;
    item.point = {30, 70};
    // Created after the shape was added, so that the notices it hears come from the edits alone.
    HubRecorder hub;
    // A horizontal line has no y of its own to edit at one end: the call is accepted, but the
    // bounds stay and no notice goes out.
    EXPECT_TRUE(horizontal->SetPoint(0, &item, 'Y'));
    EXPECT_EQ(horizontal->bounds, (ShapeRect{10, 50, 60, 50}));
    EXPECT_TRUE(hub.Codes().empty());
    EXPECT_TRUE(horizontal->SetPoint(0, &item, 'X')); // the start point, the second placed
    EXPECT_EQ(horizontal->bounds, (ShapeRect{10, 50, 30, 50}));

    struct Row
    {
        int subKind;
        int id;
        int value;
    };
    // Each value differs from what a new shape has, so the first application is a real change and
    // must raise a notice.
    const Row rows[] = {
        {RectSubKind::Line, PropertyId::LabelPos, 1},       {RectSubKind::Line, RectPropertyId::Arrow1, 2},
        {RectSubKind::Line, RectPropertyId::Arrow2, 5},     {RectSubKind::Line, RectPropertyId::Midpoint, 1},
        {RectSubKind::Line, RectPropertyId::Auxiliary, 1},  {RectSubKind::Arrow, RectPropertyId::HeadStyle, 2},
        {RectSubKind::Line3p, RectPropertyId::Arrows, 1},   {RectSubKind::Rectangle, PropertyId::Fill, 1},
    };
    for (const Row& r : rows) {
        Rect* shape = Add(r.subKind, {10, 10, 50, 40});
        PropertyItem property{r.id, PropertyValues{r.value, 0, 0}};
        HubRecorder heard;
        // True means that the shape knows the property, not that something changed; the repeated
        // call returns true as well.
        EXPECT_TRUE(shape->ApplyProperty(&property)) << r.id;
        EXPECT_TRUE(shape->ApplyProperty(&property)) << r.id; // unchanged: no notice
        EXPECT_EQ(heard.Codes(), std::vector<int>{MC_PROPERTY}) << r.id;
    }
    Rect* line = Add(RectSubKind::Line, {});
    PropertyItem both{RectPropertyId::Midpoint, PropertyValues{1, 0, 0}};
    line->ApplyProperty(&both);
    both.id = RectPropertyId::Auxiliary;
    // Midpoint and Auxiliary share rectFlags, so setting the second must leave the bit of the
    // first in place.
    line->ApplyProperty(&both);
    EXPECT_EQ(line->rectFlags, kRectMidpoint | kRectAuxiliary);
    Rect* line3 = Add(RectSubKind::Line3p, {});
    // A three-point line has one property for both heads, unlike the plain line with its separate
    // Arrow1 and Arrow2.
    PropertyItem arrows{RectPropertyId::Arrows, PropertyValues{2, 0, 0}};
    line3->ApplyProperty(&arrows);
    EXPECT_EQ(line3->arrow1, 2);
    EXPECT_EQ(line3->arrow2, 2);
    // The arrow has no label items to apply.
    PropertyItem other{RectPropertyId::Arrow1, PropertyValues{1, 0, 0}};
    EXPECT_FALSE(Add(RectSubKind::Arrow, {})->ApplyProperty(&other));
}

TEST_F(RectTest, AThreePointLineMovesFreelyOnlyWithItsThirdPointOutside)
{
    Rect* inside = AddThreePointLine({10, 10}, {60, 10}, {30, 90});
    // Asked for 50 down, but P3 at y 90 has only 10 left to the edge at 100. The whole line is
    // held to those 10, so P1 and P2 go from y 10 to 20 and the shape keeps its form.
    inside->Move(0, 50, 0);
    EXPECT_EQ(inside->point3, QPoint(30, 100)); // P3 stops at the bottom edge
    EXPECT_EQ(inside->bounds, (ShapeRect{10, 20, 60, 20}));
    Rect* outside = AddThreePointLine({10, 10}, {60, 10}, {30, 150});
    // P3 at y 150 is already below the image, so no limit applies: every point shifts by the full
    // (-40, 20), and P1 may leave the image at x -30.
    outside->Move(-40, 20, 0);
    EXPECT_EQ(outside->point3, QPoint(-10, 170));
    EXPECT_EQ(outside->bounds, (ShapeRect{-30, 30, 20, 30}));
}

TEST_F(RectTest, LabelsShowTheirItemsAndTheArrowNone)
{
    Rect* rectangle = Add(RectSubKind::Rectangle, {10, 10, 20, 14});
    // Three bits give three lines. The object's own name stands without a caption, while area and
    // perimeter read as name, colon and value.
    rectangle->labelMix = (1u << 11) | (1u << 9) | (1u << 3);
    QString text;
    ASSERT_TRUE(BuildLabelText(*rectangle, text));
    EXPECT_EQ(text, "R1\n" + T("ids_sheet4") + ": " + WithUnit("40.00", true) + "\n" + T("ids_perimeter") + ": "
                        + WithUnit("28.00"));
    Rect* line = Add(RectSubKind::Line, {0, 0, 30, 40});
    line->labelMix = (1u << 2) | (1u << 8);
    ASSERT_TRUE(BuildLabelText(*line, text));
    // Two bits are set, yet the text is the bare length with its unit, without a caption.
    EXPECT_EQ(text, WithUnit("50.00"));
    Rect* arrow = Add(RectSubKind::Arrow, {0, 0, 30, 40});
    // Set after the arrow was added, so the mask applied on adding no longer empties it; even with
    // all 64 bits the arrow yields no text.
    arrow->labelMix = ~std::uint64_t(0);
    EXPECT_FALSE(BuildLabelText(*arrow, text));
    QImage image = Render(arrow);
    // Read only after a draw, as the rectangle would be filled by then if a label had been drawn.
    EXPECT_TRUE(arrow->labelRect.IsEmpty());
}

TEST_F(RectTest, DrawingHeadsAndEmptyLines)
{
    // A line with P1 = P2 draws nothing but its label, and still measures 0.
    Rect* dot = Add(RectSubKind::Line, {50, 50, 50, 50});
    dot->arrow1 = dot->arrow2 = kHeadFilledBar;
    const QImage image = Render(dot);
    EXPECT_EQ(image.pixel(50, 50), qRgb(255, 255, 255));
    // Within the 8 pixels that a bar reaches from its tip, so a head drawn in spite of the missing
    // direction would show up here.
    EXPECT_EQ(image.pixel(50, 45), qRgb(255, 255, 255));
    // Starts at -1 so that the 0 checked below must have been written by GetLength.
    double length = -1.0;
    EXPECT_TRUE(dot->GetLength(length));
    EXPECT_EQ(length, 0.0);
    EXPECT_FALSE(dot->labelRect.IsEmpty());

    // Head style 2 of the arrow is a bar at P2 and nothing at P1.
    Rect* arrow = Add(RectSubKind::Arrow, {20, 50, 120, 50});
    // Head style numbers of the arrow are not those of LayoutArrowHead, where 2 is a filled head
    // without a bar.
    arrow->arrow2 = 2;
    const QImage drawn = Render(arrow);
    const QRgb red = qRgb(255, 0, 0);
    EXPECT_EQ(drawn.pixel(70, 50), red);
    // The bar covers y from 42 to 58 at the tip, so 5 pixels above and below the shaft lie on it.
    EXPECT_EQ(drawn.pixel(120, 45), red);
    EXPECT_EQ(drawn.pixel(120, 55), red);
    EXPECT_EQ(drawn.pixel(20, 45), qRgb(255, 255, 255));
    // An open head would pass exactly here: its wings open 8 over 16 pixels, which makes 5 at 10
    // pixels behind the tip at x 120.
    EXPECT_EQ(drawn.pixel(110, 45), qRgb(255, 255, 255)); // no open head
}

} // namespace

// What every object shares for the user's hands: the geometry of hit tests,
// moves, angles and guide lines, the base handles, moves and drags clamped to the
// image, label texts, and the point object.

#include "measure/objects/HitGeometry.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/ObjectDefaults.h"
#include "measure/objects/Point.h"
#include "measure/objects/ShapeLabels.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "tests/measure/layers/HubRecorder.h"
#include "tests/measure/objects/TestShapes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <numbers>

namespace {

constexpr double kInteractionPi = std::numbers::pi;

// --- Plain geometry -------------------------------------------------------------------

TEST(HitGeometryTest, SegmentsAreHitWithinTheToleranceOrHalfThePen)
{
    struct Row
    {
        QPoint a, b, p;
        int penWidth;
        double zoom;
        bool hit;
    };
    const Row rows[] = {
        // 96 dpi, zoom 1/1: the box of a horizontal segment is 3.2 pixels high.
        {{0, 10}, {20, 10}, {10, 11}, 1, 1.0, true},
        {{0, 10}, {20, 10}, {10, 12}, 1, 1.0, false},
        {{0, 10}, {20, 10}, {10, 8}, 1, 1.0, false},
        // Beside a diagonal the distance test allows up to 3.2 pixels.
        {{0, 0}, {20, 20}, {12, 8}, 1, 1.0, true},   // 2.83 away
        {{0, 0}, {20, 20}, {13, 7}, 1, 1.0, false},  // 4.24 away
        // At 4/1 the tolerance is 0.8 image pixels, but a pen 4 wide keeps 2 each side.
        {{0, 10}, {20, 10}, {10, 12}, 4, 4.0, true},
        {{0, 10}, {20, 10}, {10, 13}, 4, 4.0, false},
        {{0, 10}, {20, 10}, {10, 11}, 1, 4.0, false},
        // Past the ends the pen box decides.
        {{0, 10}, {20, 10}, {22, 10}, 1, 1.0, false},
    };
    for (const Row& r : rows) {
        const double t = 3.2 / r.zoom;
        EXPECT_EQ(PointNearSegment(r.a, r.b, r.p, r.penWidth, t), r.hit)
            << r.p.x() << "," << r.p.y() << " pen " << r.penWidth << " zoom " << r.zoom;
        EXPECT_EQ(PointNearSegmentD(r.a, r.b, r.p, r.penWidth, t), r.hit);
    }
}

TEST(HitGeometryTest, TolerantBoxesWidenNarrowAxesOnly)
{
    // A zero-size object is hit at its point and within half the tolerance.
    EXPECT_TRUE(PointInPenBox({5, 5, 5, 5}, {5, 5}, 1, 3.2));
    EXPECT_TRUE(PointInPenBox({5, 5, 5, 5}, {6, 4}, 1, 3.2));
    EXPECT_FALSE(PointInPenBox({5, 5, 5, 5}, {7, 5}, 1, 3.2));
    // A wide axis is not widened; a reversed rectangle works the same.
    EXPECT_FALSE(PointInPenBox({20, 0, 0, 20}, {21, 10}, 1, 3.2));
    EXPECT_TRUE(PointInPenBox({20, 0, 0, 20}, {21, 10}, 2, 3.2));
}

TEST(HitGeometryTest, LineAnglesAndAnglesBetweenLines)
{
    EXPECT_DOUBLE_EQ(LineAngle({0, 0}, {10, -10}), kInteractionPi / 4);
    EXPECT_DOUBLE_EQ(LineAngle({0, 0}, {10, 10}), 3 * kInteractionPi / 4);
    EXPECT_DOUBLE_EQ(LineAngle({3, 0}, {3, 10}), kInteractionPi / 2);
    EXPECT_DOUBLE_EQ(LineAngle({0, 4}, {10, 4}), 0.0);
    // A vertical line and a 45-degree one, drawn either way.
    const QPointF v0(0, 0), v1(0, 10), d0(0, 10), d1(10, 0);
    for (bool flipV : {false, true})
        for (bool flipD : {false, true})
            EXPECT_NEAR(AngleBetweenLines(flipV ? v1 : v0, flipV ? v0 : v1, flipD ? d1 : d0, flipD ? d0 : d1),
                        kInteractionPi / 4, 1e-12);
    EXPECT_DOUBLE_EQ(AngleBetweenLines({0, 0}, {0, 5}, {3, 0}, {3, 9}), 0.0);
    EXPECT_NEAR(AngleBetweenLines({0, 0}, {10, 10}, {0, 10}, {10, 0}), kInteractionPi / 2, 1e-12);
}

TEST(HitGeometryTest, OffsetsStayWithinTheRectangle)
{
    struct Row
    {
        ShapeRect r;
        int dx, dy;
        int wantX, wantY;
        bool moves;
    };
    const ShapeRect image{0, 0, 200, 100};
    const Row rows[] = {
        {{10, 10, 20, 20}, 5, 5, 5, 5, true},
        {{10, 10, 20, 20}, 500, -50, 180, -10, true},
        {{20, 20, 10, 10}, 500, -50, 180, -10, true},     // not normalised
        {{190, 10, 210, 20}, 5, 0, 0, 0, false},          // partly out: no further out
        {{190, 10, 210, 20}, -15, 0, -15, 0, true},       // but back in
        {{0, 0, 200, 100}, 1, 1, 0, 0, false},
    };
    for (const Row& row : rows) {
        int dx = row.dx, dy = row.dy;
        EXPECT_EQ(ClampOffsetToRect(dx, dy, row.r, image), row.moves);
        EXPECT_EQ(QPoint(dx, dy), QPoint(row.wantX, row.wantY));
    }
}

TEST(HitGeometryTest, LabelBoxesByAlignmentCode)
{
    struct Row
    {
        int code;
        ShapeRect box;
        int vertical;
    };
    const Row rows[] = {
        {kLabelTopLeft, {100, 42, 130, 53}, Qt::AlignTop},
        {kLabelBottomLeft, {100, 31, 130, 42}, Qt::AlignBottom},
        {kLabelLeftMiddle, {100, 37, 130, 47}, Qt::AlignVCenter},
    };
    for (const Row& row : rows) {
        ShapeRect r{100, 42, 30, 11};
        EXPECT_EQ(AlignLabelRect(r, row.code), row.vertical);
        EXPECT_EQ(r, row.box) << row.code;
    }
}

TEST(HitGeometryTest, ExtensionLinesRunPerpendicularAcrossTheBox)
{
    // (The callers draw axis-parallel lines' guides themselves.) A 45-degree line:
    // the guide through its second end runs along the other diagonal, edge to edge.
    const std::array<QPoint, 2> diagonal{QPoint(40, 40), QPoint(60, 60)};
    const auto guide = ExtensionLinePoints({0, 0}, {100, 100}, diagonal, 1);
    EXPECT_EQ(guide, (std::array<QPoint, 3>{QPoint(20, 100), QPoint(60, 60), QPoint(100, 20)}));
    // Falling to the right, through the first end.
    const std::array<QPoint, 2> falling{QPoint(40, 60), QPoint(60, 40)};
    const auto other = ExtensionLinePoints({0, 0}, {100, 100}, falling, 0);
    EXPECT_EQ(other[1], QPoint(40, 60));
    for (const QPoint& end : {other[0], other[2]})
        EXPECT_EQ(end.y() - end.x(), 20) << end.x() << "," << end.y();
}

// --- Objects in a set -------------------------------------------------------------------

// An object with two value items, for the label's several-line form.
class TwoValueShape : public TestShape
{
public:
    TwoValueShape() : TestShape(ShapeKind::Rect2, {0, 0, 10, 10}, ShapeTypeId::Rect) {}
    bool IsMeasurable() const override { return true; }
    bool FormatLabelText(QString& out) const override
    {
        AppendLabelValue(*this, out, first, "ids_perimeter");
        AppendLabelValue(*this, out, QStringLiteral("34"), "ids_sheet4");
        return true;
    }
    QString first = QStringLiteral("12");
};

class ObjectInteractionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        MeasureOptions() = MeasureSettings();
        LoadLengthUnits(QStringLiteral("/nonexistent/norvane.unit"));
        CurrentLengthUnit = 0;
        SetScreenDpi(96, 96);
        LayerSetInit(&m_set, &m_window, nullptr);
        LayerSetSetImageRect(&m_set, {0, 0, 200, 100});
        m_layer = LayerSetAddLayer(&m_set);
    }
    void TearDown() override
    {
        LayerSetDestroy(&m_set);
        CurrentLengthUnit = 0;
    }

    Point* AddPoint(QPoint at, int len = 8)
    {
        auto* point = new Point(at, len);
        point->labelMix = FactoryObjectDefaults().point.labelMix;
        m_layer->AddShape(point);
        return point;
    }

    QWidget m_window;
    LayerSet m_set;
    CLayer* m_layer = nullptr;
};

TEST_F(ObjectInteractionTest, BaseHandleDragsStopAtTheImageAndAlwaysRaiseResults)
{
    auto* rect = new TestShape(ShapeKind::Rect2, {10, 10, 50, 40}, ShapeTypeId::Rect);
    m_layer->AddShape(rect);
    HubRecorder hub;
    rect->Shape::DragHandle(4, 500, 20, 0);
    EXPECT_EQ(rect->bounds, (ShapeRect{10, 10, 200, 40}));
    rect->Shape::DragHandle(4, 500, 20, 0); // nothing moves, results are raised anyway
    rect->Shape::DragHandle(9, -5, -5, 0);  // any other number acts like handle 1
    EXPECT_EQ(rect->bounds, (ShapeRect{0, 0, 200, 40}));
    EXPECT_EQ(hub.Codes(), (std::vector<int>{MC_RESULTS, MC_RESULTS, MC_RESULTS}));
}

TEST_F(ObjectInteractionTest, MovesAreClampedAndAZeroMoveRaisesNothing)
{
    auto* rect = new TestShape(ShapeKind::Rect2, {190, 10, 210, 20}, ShapeTypeId::Rect);
    m_layer->AddShape(rect);
    HubRecorder hub;
    rect->Shape::Move(0, 0, 0);
    rect->Shape::Move(5, 0, 0); // partly out already: no further out
    EXPECT_TRUE(hub.Codes().empty());
    rect->Shape::Move(-30, 0, 0);
    EXPECT_EQ(rect->bounds, (ShapeRect{160, 10, 180, 20}));
    rect->Shape::Move(100, 500, 0);
    EXPECT_EQ(rect->bounds, (ShapeRect{180, 90, 200, 100}));
    EXPECT_EQ(hub.Codes(), (std::vector<int>{MC_RESULTS, MC_RESULTS}));
}

TEST_F(ObjectInteractionTest, ALabelMovedStaysInsideTheImageWindow)
{
    LayerSetSetOrigin(&m_set, 10, 20);
    Point* point = AddPoint({100, 50});
    point->Shape::MoveLabel(5, 5, 0); // no label drawn yet: nothing
    EXPECT_EQ(point->labelOffset, QPoint());
    point->labelRect = {110, 52, 150, 62};
    point->Shape::MoveLabel(500, -500, 0);
    // The image's window rectangle is (10, 20)-(210, 120).
    EXPECT_EQ(point->labelOffset, QPoint(60, -32));
    point->Shape::MoveLabel(1, 1, 1); // a non-zero flag ends the move
    EXPECT_EQ(point->labelOffset, QPoint(60, -32));
}

TEST_F(ObjectInteractionTest, HandlesOnOneSpotDrawOneInvertedSquare)
{
    auto* dot = new TestShape(ShapeKind::Rect2, {5, 5, 5, 5}, ShapeTypeId::Rect);
    m_layer->AddShape(dot);
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    dot->DrawHandlesGdi(&painter);
    painter.end();
    // Eight handles on one spot would invert the outline an even number of times.
    int black = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            black += image.pixel(x, y) == qRgb(0, 0, 0);
    EXPECT_EQ(black, 24); // the outline of a 7 x 7 square
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(8, 8), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
}

TEST_F(ObjectInteractionTest, LabelTextsByItemsAndNames)
{
    Point* first = AddPoint({100, 50});
    Point* second = AddPoint({10, 20});
    QString text;
    const QString pixel = LengthUnitTable[0].abbreviation;
    ASSERT_FALSE(pixel.isEmpty());
    first->labelMix = (1u << 11) | (1u << 1);
    ASSERT_TRUE(BuildLabelText(*first, text));
    EXPECT_EQ(text, QStringLiteral("Pt1=(100.00, 50.00)") + pixel);
    second->labelMix = 1u << 11;
    ASSERT_TRUE(BuildLabelText(*second, text));
    EXPECT_EQ(text, QStringLiteral("Pt2"));
    // The name item alone without a name shows nothing.
    MeasureOptions().autoName = false;
    EXPECT_FALSE(BuildLabelText(*second, text));
    MeasureOptions().autoName = true;

    auto* two = new TwoValueShape;
    m_layer->AddShape(two);
    two->labelMix = (1u << 11) | (1u << 9) | (1u << 3);
    two->SetName(QStringLiteral("R"));
    ASSERT_TRUE(BuildLabelText(*two, text));
    EXPECT_EQ(text, QStringLiteral("R\n%1: 12\n%2: 34")
                        .arg(parlo_string(QStringLiteral("ids_perimeter")), parlo_string(QStringLiteral("ids_sheet4"))));
    // A label is cut to 255 characters.
    two->first = QString(300, u'x');
    ASSERT_TRUE(BuildLabelText(*two, text));
    EXPECT_EQ(text.size(), 255);
}

TEST_F(ObjectInteractionTest, APointIsHitInASquareAndItsHandleIsItsMarker)
{
    Point* point = AddPoint({100, 50}, 5);
    struct Row
    {
        QPoint p;
        bool hit;
    };
    const Row rows[] = {{{105, 50}, true}, {{95, 50}, true},  {{100, 55}, true},  {{105, 45}, true},
                        {{106, 50}, false}, {{100, 44}, false}, {{100, 56}, false}};
    for (const Row& row : rows)
        EXPECT_EQ(point->HitTest(row.p), row.hit) << row.p.x() << "," << row.p.y();
    point->len = 2;
    for (int zoom : {1, 2, 4}) {
        LayerSetSetZoom(&m_set, zoom, 1);
        QRectF r;
        point->GetHandleRect(r, 1);
        EXPECT_EQ(r, QRectF(QPointF(98, 48), QPointF(102, 52))) << zoom;
        EXPECT_EQ(point->HitTestHandle({102, 52}, true), 1);
        EXPECT_EQ(point->HitTestHandle({103, 52}, true), 0);
    }
    EXPECT_EQ(point->GetHandleCursor(1, QCursor(Qt::OpenHandCursor)).shape(), Qt::SizeAllCursor);
}

TEST_F(ObjectInteractionTest, APointDragsWithinTheImage)
{
    Point* point = AddPoint({100, 50});
    HubRecorder hub;
    point->DragHandle(1, 100, 50, 0);
    EXPECT_TRUE(hub.Codes().empty());
    point->DragHandle(1, 100, 100, 0);
    EXPECT_EQ(point->bounds, (ShapeRect{100, 100, 100, 100}));
    EXPECT_EQ(hub.Codes(), (std::vector<int>{MC_RESULTS}));
    point->DragHandle(1, 300, 150, 0); // from the edge outwards: it stays on the edge
    EXPECT_EQ(point->bounds, (ShapeRect{200, 100, 200, 100}));
}

TEST_F(ObjectInteractionTest, PointDetailsAndLabelAnchor)
{
    Point* point = AddPoint({100, 50});
    ShapeDetails details;
    details.flags = kDetailsProperties | kDetailsPoints | kDetailsRows;
    point->GetDetails(&details, false);
    std::vector<int> ids;
    for (const PropertyItem& item : details.properties)
        ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<int>{23, 17, 0, 2}));
    EXPECT_EQ(details.properties[2].Values(), (PropertyValues{8, 2, 16}));
    EXPECT_EQ(details.properties[3].Values().second, int(FactoryObjectDefaults().point.logpen.color));
    ASSERT_FALSE(details.rows.empty());
    EXPECT_EQ(details.rows[0].name, parlo_string(QStringLiteral("ids_position")));
    EXPECT_TRUE(details.rows[0].value.startsWith(QStringLiteral("(100, 50)")));
    EXPECT_EQ(details.points.size(), 1u);

    // Two pixels per unit in a unit of the table.
    CurrentLengthUnit = 2;
    ASSERT_GT(LengthUnitTable[2].factor, 0);
    LayerSetSetResolution(&m_set, 2.0 * LengthUnitTable[2].factor);
    ShapeDetails calibrated;
    calibrated.flags = kDetailsRows;
    point->GetDetails(&calibrated, false);
    EXPECT_TRUE(calibrated.rows[0].value.startsWith(QStringLiteral("(50.00, 25.00)"))) << calibrated.rows[0].value.toStdString();

    QPoint anchor;
    LayerSetSetZoom(&m_set, 2, 1);
    EXPECT_EQ(point->GetLabelAnchor(anchor), kLabelBottomLeft);
    EXPECT_EQ(anchor, QPoint(200, 84));
}

} // namespace

// Parallel and perpendicular line objects driven through the operations their
// tool and the select tool call: the constraint projections, creation by clicks,
// the values and rows of every kind, handle drags under the constraints, parts,
// coordinate edits, properties and the dimension line.

#include "measure/objects/Line2.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureText.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "tests/measure/ShapeResultText.h"
#include "tests/measure/layers/HubRecorder.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>

namespace {

constexpr unsigned kLine2Shift = 0x4;
constexpr unsigned kCtrl = 0x8;

namespace S = Line2SubKind;

class Line2Test : public testing::Test, protected ShapeResultText
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        SetScreenDpi(96, 96);
        MeasureOptions() = MeasureSettings();
        LoadLengthUnits(QStringLiteral("/nonexistent/norvane.unit"));
        CurrentLengthUnit = 0;
        AngleUnit = 1;
        LayerSetInit(&m_set, &m_window, nullptr);
        LayerSetSetImageRect(&m_set, {0, 0, 200, 150});
        m_layer = LayerSetAddLayer(&m_set);
    }
    void TearDown() override { LayerSetDestroy(&m_set); }

    // The clicks of the line tool: the first builds the object, each further one
    // is tracked there and added. Keys apply to click `keyedClick` (1-based).
    Line2* Clicks(int subKind, const std::vector<QPoint>& points, unsigned keys = 0, std::size_t keyedClick = 0)
    {
        auto* shape = new Line2(subKind, {points[0].x(), points[0].y(), points[0].x(), points[0].y()});
        m_layer->AddShape(shape);
        for (std::size_t i = 1; i < points.size(); ++i) {
            const unsigned k = i + 1 == keyedClick ? keys : 0;
            shape->TrackCreation(points[i], k);
            m_lastAdd = shape->AddCreationPoint(points[i], k);
            if (!m_lastAdd)
                break;
        }
        return shape;
    }
    // A list object whose base and list points are clicked, ended as the right
    // button ends it (the moving point dropped).
    Line2* List(int subKind, const std::vector<QPoint>& points)
    {
        Line2* shape = Clicks(subKind, points);
        shape->pointList.pop_back();
        return shape;
    }
    static std::vector<double> Distances(const Shape* shape)
    {
        std::vector<double> out;
        for (unsigned i = 0; i < shape->GetSegmentCount(); ++i) {
            double d = 0.0;
            EXPECT_TRUE(shape->GetSegmentLength(i, d));
            out.push_back(d);
        }
        return out;
    }
    static double Cross(const QPoint& a0, const QPoint& a1, const QPoint& b0, const QPoint& b1)
    {
        const QPoint u = a1 - a0;
        const QPoint v = b1 - b0;
        return double(u.x()) * v.y() - double(u.y()) * v.x();
    }

    QWidget m_window;
    LayerSet m_set;
    CLayer* m_layer = nullptr;
    bool m_lastAdd = true;
};

TEST(Line2Geometry, ProjectionsTestAxesFirstAndRoundHalfUp)
{
    struct Case
    {
        QPoint moved, partner, r0, r1, parallel, perpendicular;
    };
    const Case cases[] = {
        // Vertical and horizontal references take a coordinate of the partner.
        {{7, 9}, {3, 4}, {0, 0}, {0, 10}, {3, 9}, {7, 4}},
        {{7, 9}, {3, 4}, {0, 0}, {10, 0}, {7, 4}, {3, 9}},
        // A 45-degree reference: the parallel through (0, 10) and the
        // perpendicular through (0, 0).
        {{10, 0}, {0, 10}, {0, 0}, {10, 10}, {0, 10}, {10, 0}},
        {{4, 0}, {0, 0}, {0, 0}, {10, 10}, {2, 2}, {2, -1}},
        // Values convert as trunc(v + 0.5): 2.5 -> 3, -2 -> -1, -2.5 -> -2.
        {{5, 0}, {0, 0}, {0, 0}, {10, 10}, {3, 3}, {3, -2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProjectParallel(c.moved, c.partner, c.r0, c.r1), c.parallel) << c.moved.x() << "," << c.moved.y();
        EXPECT_EQ(ProjectPerpendicular(c.moved, c.partner, c.r0, c.r1), c.perpendicular);
    }
    // Distances: axis shortcuts and a sloped pair 3-4-5.
    EXPECT_DOUBLE_EQ(PointLineDistance({5, 7}, {0, 0}, {0, 10}), 5.0);
    EXPECT_DOUBLE_EQ(PointLineDistance({5, 7}, {0, 3}, {10, 3}), 4.0);
    EXPECT_NEAR(PointLineDistance({0, 5}, {0, 0}, {4, 3}), 4.0, 1e-12);
    EXPECT_NEAR(ParallelLineDistance({0, 0}, {4, 3}, {0, 5}, {4, 8}), 4.0, 1e-12);
    EXPECT_DOUBLE_EQ(ParallelLineDistance({20, 20}, {120, 20}, {30, 60}, {100, 60}), 40.0);
}

TEST_F(Line2Test, ParallelFourPointsFromClicks)
{
    Line2* p = Clicks(S::Parallel2, {{20, 20}, {120, 30}, {30, 60}, {100, 75}}, kCtrl, 2);
    EXPECT_FALSE(m_lastAdd);
    EXPECT_EQ(p->pt[1], QPoint(120, 20));
    EXPECT_EQ(p->pt[2], QPoint(30, 60));
    EXPECT_EQ(p->pt[3], QPoint(100, 60));
    EXPECT_EQ(p->GetTypeId(), 8);
    EXPECT_EQ(p->GetKind(), 10);
    EXPECT_EQ(Value(p, T("ids_sheet9")), Px("40.00"));
    QPointF m, f, r0, r1, t0, t1;
    ASSERT_TRUE(p->GetDimensionLine(m, f, r0, r1, t0, t1));
    EXPECT_EQ(m, QPointF(70, 20));
    EXPECT_EQ(f, QPointF(70, 60));
    // Degenerate reference lines give no distance.
    p->pt[1] = p->pt[0];
    double d = 0.0;
    EXPECT_FALSE(p->GetDistance(d));
    EXPECT_EQ(Value(p, T("ids_sheet9")), T("ids_na"));
}

TEST_F(Line2Test, ParallelEightPointsKeepsEveryLineParallelAndAnswersCentreLines)
{
    Line2* p = Clicks(S::Parallel4,
                      {{10, 10}, {110, 30}, {12, 40}, {100, 70}, {15, 80}, {90, 99}, {20, 120}, {80, 140}, {80, 140}});
    EXPECT_FALSE(m_lastAdd);
    ASSERT_EQ(p->pointCount, 8);
    for (int line = 1; line < 4; ++line)
        EXPECT_NEAR(Cross(p->P(0), p->P(1), p->P(2 * line), p->P(2 * line + 1)) /
                        (std::hypot(100, 20) * std::hypot(p->P(2 * line + 1).x() - p->P(2 * line).x(),
                                                          p->P(2 * line + 1).y() - p->P(2 * line).y())),
                    0.0, 0.02)
            << line;
    EXPECT_EQ(p->GetTypeId(), 14);
    p->auxShown = 1;
    QPointF a, b;
    p->CentreLine(0, a, b);
    EXPECT_EQ(p->HitTestPart(((a + b) / 2).toPoint()), 10);
    p->CentreLine(1, a, b);
    const QPoint mid2 = ((a + b) / 2).toPoint();
    EXPECT_EQ(p->HitTestPart(mid2), 11);
    const QPoint before = p->P(4);
    p->MovePart(0, 3, 11, 0);
    EXPECT_EQ(p->P(4), before + QPoint(0, 3));
    EXPECT_EQ(p->HitTestPart({199, 1}), -1);
    QPointF out;
    p->GetHandlePos(out, 9);
    EXPECT_EQ(out, QPointF(-1, -1));
}

TEST_F(Line2Test, ParallelListGapsCumulativeAndRows)
{
    Line2* p = List(S::ParallelAny, {{10, 10}, {110, 10}, {60, 20}, {60, 35}, {60, 55}});
    EXPECT_EQ(Distances(p), (std::vector<double>{10.0, 15.0, 20.0}));
    EXPECT_EQ(Value(p, T("ids_ttldistance")), Px("45.00"));
    EXPECT_EQ(Value(p, T("ids_avgdistance")), Px("15.00"));
    const auto rows = Rows(p);
    const auto list = std::find_if(rows.begin(), rows.end(), [](const ResultRow& r) { return r.kind == RowKind::SegmentLengths; });
    ASSERT_NE(list, rows.end());
    EXPECT_EQ(list->owner, p);
    EXPECT_EQ(list->name, T("ids_segdistance"));

    HubRecorder hub;
    PropertyItem item;
    item.id = kLine2CumulativeProperty;
    item.data = PropertyValues{1};
    EXPECT_TRUE(p->ApplyProperty(&item));
    EXPECT_EQ(Distances(p), (std::vector<double>{10.0, 25.0, 45.0}));
    const auto codes = hub.Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), int(MC_DECIMALS)), 1);
    hub.Clear();
    EXPECT_TRUE(p->ApplyProperty(&item)); // unchanged: no notice
    EXPECT_TRUE(hub.Codes().empty());
}

TEST_F(Line2Test, ListsWithOneDistance)
{
    Line2* parallel = List(S::ParallelAny, {{10, 10}, {110, 10}, {60, 30}});
    Line2* vertical = List(S::VerticalAny, {{10, 10}, {110, 10}, {60, 30}});
    double d = 0.0;
    for (Line2* p : {parallel, vertical}) {
        EXPECT_EQ(p->GetSegmentCount(), 1u);
        EXPECT_FALSE(p->GetMeanSegmentLength(d));
        EXPECT_TRUE(p->IsMeasurable());
    }
    EXPECT_TRUE(parallel->GetDistance(d));
    EXPECT_EQ(d, 20.0);
    EXPECT_FALSE(vertical->GetDistance(d));
    // Handles beyond the list and handle 0 do nothing.
    const std::vector<QPoint> before = vertical->pointList;
    vertical->DragHandle(0, 50, 50, 0);
    vertical->DragHandle(4, 50, 50, 0);
    EXPECT_EQ(vertical->pointList, before);
    EXPECT_EQ(vertical->HitTestPart({60, 10}), -1);
}

TEST_F(Line2Test, ListBaseWithCtrl)
{
    // Ctrl at the base's second click makes it horizontal.
    Line2* p = Clicks(S::ParallelAny, {{10, 10}, {110, 40}}, kCtrl, 2);
    EXPECT_EQ(p->pointList[1], QPoint(110, 10));
    // Ctrl on either base handle levels the base through the other point.
    p->pointList = {{10, 10}, {110, 40}, {50, 60}};
    p->BeginHandleDrag(1, kCtrl);
    p->DragHandle(1, 20, 70, kCtrl);
    EXPECT_EQ(p->pointList[0], QPoint(20, 40));
    p->BeginHandleDrag(2, kCtrl);
    p->DragHandle(2, 120, 5, kCtrl);
    EXPECT_EQ(p->pointList[1], QPoint(120, 40));
    p->DragHandle(2, 120, 5, kLine2Shift);
    EXPECT_EQ(p->pointList[1], QPoint(20, 5));
}

TEST_F(Line2Test, ProfileDegreeAndFlatnessRatio)
{
    struct Case
    {
        int subKind;
        std::vector<QPoint> clicks;
        const char* row;
        const char* value;
    };
    const Case cases[] = {
        {S::ProfileDegree, {{10, 10}, {90, 10}, {10, 50}, {110, 50}}, "ids_pdegree", "20.00"},
        {S::ProfileDegree, {{10, 10}, {110, 10}, {10, 50}, {90, 50}}, "ids_pdegree", "20.00"},
        {S::FlatnessRatio, {{10, 10}, {90, 10}, {10, 50}, {110, 50}}, "ids_fratio", "0.80"},
        {S::FlatnessRatio, {{10, 10}, {110, 10}, {10, 50}, {90, 50}}, "ids_fratio", "1.25"},
    };
    for (const Case& c : cases) {
        Line2* p = Clicks(c.subKind, c.clicks);
        EXPECT_EQ(Value(p, T(c.row)), QLatin1String(c.value));
        QString label;
        ASSERT_TRUE(p->FormatLabelText(label));
        EXPECT_EQ(label, QLatin1String(c.value) + (c.subKind == S::ProfileDegree ? QStringLiteral("%") : QString()));
    }
    MeasureOptions().showUnit = false;
    Line2* p = Clicks(S::ProfileDegree, cases[0].clicks);
    QString label;
    p->FormatLabelText(label);
    EXPECT_EQ(label, QStringLiteral("20.00"));
    // A zero second length gives no ratio text.
    Line2* r = Clicks(S::FlatnessRatio, cases[2].clicks);
    r->pt[3] = r->pt[2];
    EXPECT_FALSE(r->FormatLabelText(label));
}

TEST_F(Line2Test, VerticalThreePointsFootAndDrag)
{
    Line2* p = Clicks(S::Vertical3, {{20, 20}, {120, 20}, {70, 80}});
    EXPECT_FALSE(m_lastAdd);
    EXPECT_EQ(p->pt[3], QPoint(70, 20));
    EXPECT_EQ(Value(p, T("ids_sheet5")), Px("60.00"));
    p->BeginHandleDrag(4, 0);
    p->DragHandle(4, 80, 20, 0);
    EXPECT_EQ(p->pt[2], QPoint(80, 80));
    EXPECT_EQ(p->pt[3], QPoint(80, 20));
    // In creation the foot follows the moving point on a horizontal base.
    Line2* q = Clicks(S::Vertical3, {{20, 20}, {120, 20}});
    q->TrackCreation({40, 90}, 0);
    EXPECT_EQ(q->pt[3], QPoint(40, 20));
    double len = 0.0;
    EXPECT_TRUE(q->GetLength(len));
    EXPECT_EQ(len, 70.0);
}

TEST_F(Line2Test, VerticalFourPointsSlopeRowWithVerticalLineA)
{
    Line2* p = Clicks(S::Vertical4, {{20, 20}, {20, 100}, {30, 50}, {90, 40}});
    EXPECT_EQ(p->pt[3], QPoint(90, 50));
    EXPECT_TRUE(Value(p, T("ids_slope")).startsWith(QStringLiteral("NA, ")));
    EXPECT_EQ(Value(p, T("ids_slope")), QStringLiteral("NA, 0.00"));
}

TEST_F(Line2Test, ParallelDragsKeepTheConstraint)
{
    Line2* p = Clicks(S::Parallel2, {{20, 20}, {120, 40}, {30, 80}, {130, 100}});
    ASSERT_EQ(p->pt[3], QPoint(130, 100));
    // Without Ctrl an end point slides along its own line.
    p->BeginHandleDrag(2, 0);
    p->DragHandle(2, 150, 80, 0);
    EXPECT_NEAR(Cross(QPoint(20, 20), QPoint(120, 40), p->pt[0], p->pt[1]), 0.0, 60.0);
    // With Ctrl the other line turns about its unmoved end and stays parallel.
    p->BeginHandleDrag(2, kCtrl);
    p->DragHandle(2, 120, 80, kCtrl);
    EXPECT_EQ(p->pt[1], QPoint(120, 80));
    EXPECT_EQ(p->pt[2], QPoint(30, 80));
    EXPECT_NEAR(Cross(p->pt[0], p->pt[1], p->pt[2], p->pt[3]), 0.0, 100.0);
    EXPECT_EQ(p->pt[3].x() - p->pt[2].x() > 0, true);
    // Parts: line B answers 1 and moves alone.
    const QPoint a0 = p->pt[0], a1 = p->pt[1];
    const QPoint mid = (p->pt[2] + p->pt[3]) / 2;
    EXPECT_EQ(p->HitTestPart(mid), 1);
    const QPoint b0 = p->pt[2];
    p->MovePart(5, -5, 1, 0);
    EXPECT_EQ(p->pt[0], a0);
    EXPECT_EQ(p->pt[1], a1);
    EXPECT_EQ(p->pt[2], b0 + QPoint(5, -5));
}

TEST_F(Line2Test, CtrlPressedMidDragRestoresOnlyThisDrag)
{
    Line2* other = Clicks(S::Parallel2, {{10, 10}, {60, 10}, {10, 40}, {60, 40}});
    other->BeginHandleDrag(1, kCtrl);
    other->DragHandle(1, 12, 14, kCtrl);
    Line2* p = Clicks(S::Parallel2, {{100, 100}, {180, 100}, {100, 140}, {180, 140}});
    p->BeginHandleDrag(2, 0);
    p->DragHandle(2, 170, 100, 0);
    // Ctrl comes down in the middle of the drag: only this object's own points
    // are restored; nothing of the earlier object's drag arrives.
    p->DragHandle(2, 170, 110, kCtrl);
    EXPECT_EQ(p->pt[0], QPoint(100, 100));
    EXPECT_EQ(p->pt[1], QPoint(170, 110));
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(p->pt[i].x(), 90) << i;
    EXPECT_NEAR(Cross(p->pt[0], p->pt[1], p->pt[2], p->pt[3]), 0.0, 100.0);
}

TEST_F(Line2Test, CoordinateEdits)
{
    Line2* p = Clicks(S::Parallel2, {{20, 20}, {120, 70}, {20, 80}, {120, 130}});
    PointItem item;
    item.point = QPoint(60, 0);
    EXPECT_TRUE(p->SetPoint(3, &item, 'X'));
    EXPECT_EQ(p->pt[3], QPoint(60, 100));
    Line2* three = Clicks(S::Parallel3, {{20, 20}, {120, 20}, {50, 60}});
    EXPECT_FALSE(m_lastAdd);
    EXPECT_FALSE(three->SetPoint(2, &item, 'X'));
    Line2* open = Clicks(S::Parallel2, {{20, 20}, {120, 20}});
    EXPECT_FALSE(open->SetPoint(0, &item, 'X'));
    // A perpendicular's foot edited across a horizontal base slides point 2 too.
    Line2* v = Clicks(S::Vertical3, {{20, 20}, {120, 20}, {70, 80}});
    item.point = QPoint(90, 0);
    EXPECT_TRUE(v->SetPoint(3, &item, 'X'));
    EXPECT_EQ(v->pt[2], QPoint(90, 80));
    EXPECT_EQ(v->pt[3], QPoint(90, 20));
}

TEST_F(Line2Test, DimensionLineSlidesWithTheLabel)
{
    Line2* p = Clicks(S::Parallel2, {{20, 20}, {120, 20}, {30, 60}, {100, 60}});
    p->MoveLabel(30, 0, 1);
    QPointF m, f, r0, r1, t0, t1;
    ASSERT_TRUE(p->GetDimensionLine(m, f, r0, r1, t0, t1));
    EXPECT_EQ(m, QPointF(100, 20));
    EXPECT_EQ(f, QPointF(100, 60));
    // The dimension line itself grabs the label's part 1.
    int part = -1;
    EXPECT_TRUE(p->HitTestLabel(QPoint(100, 45), &part));
    EXPECT_EQ(part, 1);
    EXPECT_FALSE(p->HitTestLabel(QPoint(85, 45), &part));
    p->MoveLabel(40, 5, 1);
    ASSERT_TRUE(p->GetDimensionLine(m, f, r0, r1, t0, t1));
    EXPECT_EQ(m, QPointF(140, 20)); // beyond line A: joined by an extension line
    // The end of the drag clears the component the dimension line does not use.
    p->MoveLabel(0, 0, -1);
    EXPECT_EQ(p->partLabelOffset, QPoint(70, 0));
}

TEST_F(Line2Test, MoveCloneAndGeometry)
{
    Line2* p = Clicks(S::Parallel2, {{20, 20}, {120, 20}, {30, 60}, {100, 60}});
    p->Move(500, 0, 0);
    EXPECT_EQ(p->pt[1], QPoint(200, 20)); // clamped at the image's right edge
    Shape* copy = p->Clone(nullptr);
    ShapeGeometry g;
    copy->GetGeometry(&g);
    EXPECT_EQ(g.typeId, 8);
    ASSERT_EQ(g.points.size(), 4u);
    EXPECT_EQ(g.points[3], QPointF(p->pt[3]));
    delete copy;
    Line2* open = Clicks(S::Parallel3, {{20, 20}, {120, 20}});
    open->GetGeometry(&g);
    EXPECT_EQ(g.typeId, -1);
}

} // namespace

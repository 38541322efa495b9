// The values between two objects made through their constructors, uncalibrated,
// at two decimals and in degrees: the pair table's lookup in either order, the
// distance, angle, intersection and area rows, and the percentages.

#include "measure/objects/TwoShapeMeasures.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/Circle.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/Line2.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/Point.h"
#include "measure/objects/Rect.h"
#include "measure/objects/Text.h"
#include "measure/units/LengthUnitTable.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <set>
#include <utility>

namespace {

QString Tr(const char* key)
{
    return parlo_string(QLatin1String(key));
}

// Builds the row name used when a value occurs more than once, for example the text of ids_angle
// followed by ".1".
QString Numbered(const char* key, int k)
{
    return Tr(key) + u'.' + QString::number(k);
}

using Rows = std::vector<std::pair<QString, QString>>;

class TwoShapeMeasuresTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        MeasureOptions() = MeasureSettings();
        // A global like the options, set here because the expected angles, such as 90.00, are in
        // degrees.
        AngleUnit = 1;
        LayerSetInit(&m_set, &m_window, nullptr);
        m_layer = LayerSetAddLayer(&m_set);
    }
    void TearDown() override
    {
        LayerSetDestroy(&m_set);
        MeasureOptions() = MeasureSettings();
    }

    // Returns the concrete type, so that a test can go on to fill in points the constructor does
    // not take, such as pt[1] of a circle.
    template <class T>
    T* Add(T* shape)
    {
        shape->finished = true;
        m_layer->AddShape(shape);
        return shape;
    }
    // A line is a Rect of another sub-kind. Its corners are the end points in drawing order, so x0
    // may be greater than x1.
    Rect* Line(int x0, int y0, int x1, int y1) { return Add(new Rect(RectSubKind::Line, {x0, y0, x1, y1})); }
    Rect* Box(int l, int t, int r, int b) { return Add(new Rect(RectSubKind::Rectangle, {l, t, r, b})); }

    // Checks the return value on the way and keeps the rows in their order, so comparing whole
    // lists also catches extra or misplaced rows.
    static Rows Measure(Shape* a, Shape* b, bool expected = true)
    {
        ShapeDetails details;
        EXPECT_EQ(MeasureTwoShapes(&details, a, b), expected);
        Rows rows;
        for (const ResultRow& row : details.rows)
            rows.emplace_back(row.name, row.value);
        return rows;
    }
    static QString Value(const Rows& rows, const QString& name)
    {
        for (const auto& [n, v] : rows)
            if (n == name)
                return v;
        // Different from any value expected here, so a missing row cannot pass for one that is not
        // available.
        return QStringLiteral("absent");
    }

    QWidget m_window;
    LayerSet m_set;
    CLayer* m_layer = nullptr;
};

TEST_F(TwoShapeMeasuresTest, TheTableListsEachPairOnceInOrder)
{
    const TwoShapePair* pairs = TwoShapePairs();
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < kTwoShapePairCount; ++i) {
        // Each pair is stored with the smaller type first, so a lookup has to order its two types
        // the same way. insert() below returns false for a pair that is already there.
        EXPECT_LE(pairs[i].typeA, pairs[i].typeB) << i;
        EXPECT_TRUE(seen.insert({pairs[i].typeA, pairs[i].typeB}).second) << i;
    }
    // Spot checks of the stored order, where it is not sorted.
    EXPECT_EQ(std::make_pair(pairs[37].typeA, pairs[37].typeB), std::make_pair(5, 10));
    // (5, 8) comes after (5, 10), so a binary search over this table could miss entries.
    EXPECT_EQ(std::make_pair(pairs[38].typeA, pairs[38].typeB), std::make_pair(5, 8));
    EXPECT_EQ(std::make_pair(pairs[78].typeA, pairs[78].typeB), std::make_pair(14, 14));
}

TEST_F(TwoShapeMeasuresTest, ALineIsMeasuredFirstWhicheverWasSelectedFirst)
{
    // The centre lies 10 to the right of the line at x = 0, and the radius is 3. The expected
    // 10.00 is thus measured from the centre; from the edge it would be 7.
    auto* circle = Add(new Circle(QPoint(10, 10), CircleSubKind::CenterRadius));
    circle->pt[1] = QPoint(13, 10);
    circle->pointCount = 2;
    Rect* line = Line(0, 0, 0, 20);
    const Rows expected{{Tr("ids_sheet9"), "10.00"}};
    EXPECT_EQ(Measure(circle, line), expected);
    EXPECT_EQ(Measure(line, circle), expected);
}

TEST_F(TwoShapeMeasuresTest, TwoLinesGiveTheirAngleLengthsAndCrossing)
{
    // The diagonals of a square with sides of 10: each is the root of 200, about 14.14, and they
    // cross at its centre.
    const Rows crossing = Measure(Line(0, 0, 10, 10), Line(0, 10, 10, 0));
    EXPECT_EQ(crossing, (Rows{{Tr("ids_angle"), "90.00"},
                              {Numbered("ids_sheet5", 1), "14.14"},
                              {Numbered("ids_sheet5", 2), "14.14"},
                              {Tr("ids_avg"), "14.14"},
                              {Tr("ids_ratio"), "1.00"},
                              {Tr("ids_intersection"), "(5.00, 5.00)"}}));

    // The lines' crossing lies beyond both segments.
    EXPECT_EQ(Value(Measure(Line(0, 0, 10, 10), Line(0, 30, 10, 20)), Tr("ids_intersection")), Tr("ids_na"));
    // Parallel lines have no crossing to compute, so the row stays in the list with the text for a
    // value that is not available.
    const Rows parallel = Measure(Line(0, 0, 10, 0), Line(0, 5, 10, 5));
    EXPECT_EQ(Value(parallel, Tr("ids_angle")), "0.00");
    EXPECT_EQ(Value(parallel, Tr("ids_intersection")), Tr("ids_na"));
    // A crossing at a segment's end counts.
    EXPECT_EQ(Value(Measure(Line(0, 0, 10, 0), Line(10, -5, 10, 5)), Tr("ids_intersection")), "(10.00, 0.00)");

    // A vertical line and one rising at 45 degrees, drawn from either end.
    for (bool flipVertical : {false, true})
        for (bool flipDiagonal : {false, true}) {
            // Turning a line round reverses its direction, which could turn 45 degrees into 135.
            // All four combinations have to give the smaller angle.
            Rect* vertical = flipVertical ? Line(0, 10, 0, 0) : Line(0, 0, 0, 10);
            Rect* diagonal = flipDiagonal ? Line(10, 0, 0, 10) : Line(0, 10, 10, 0);
            EXPECT_EQ(Value(Measure(vertical, diagonal), Tr("ids_angle")), "45.00") << flipVertical << flipDiagonal;
        }

    // Every angle unit at once.
    MeasureOptions().showAllAngle = true;
    // The unit joins the row name in brackets, so a lookup by the plain name would find nothing.
    // The same 45 degrees read 0.79 in radians, and 0.25 as 45 / 180.
    const Rows all = Measure(Line(0, 0, 0, 10), Line(0, 10, 10, 0));
    EXPECT_EQ(Value(all, Tr("ids_angle") + " (" + Tr("ids_angle0") + ")"), "0.79");
    EXPECT_EQ(Value(all, Tr("ids_angle") + " (" + Tr("ids_angle1") + ")"), "45.00");
    EXPECT_EQ(Value(all, Tr("ids_angle") + " (" + Tr("ids_angle2") + ")"), "0.25");
}

TEST_F(TwoShapeMeasuresTest, TwoAreasCompareInSelectionOrder)
{
    Rect* large = Box(0, 0, 8, 5);
    Rect* small = Box(20, 0, 25, 2);
    // The distance runs between the centres, (4, 2.5) and (22.5, 1): the root of 18.5² + 1.5² =
    // 344.5 is about 18.56. The areas are 8 * 5 = 40 and 5 * 2 = 10, with a mean of 25 and a ratio
    // of 4.
    EXPECT_EQ(Measure(large, small), (Rows{{Tr("ids_sheet9"), "18.56"},
                                           {Numbered("ids_sheet4", 1), "40.00"},
                                           {Numbered("ids_sheet4", 2), "10.00"},
                                           {Tr("ids_avg"), "25.00"},
                                           {Tr("ids_ratio"), "4.00"}}));
    // Unlike a line and a circle, two areas are not reordered: the first one selected is number 1
    // and stands above in the ratio, 10 / 40 = 0.25.
    const Rows swapped = Measure(small, large);
    EXPECT_EQ(Value(swapped, Numbered("ids_sheet4", 1)), "10.00");
    EXPECT_EQ(Value(swapped, Tr("ids_ratio")), "0.25");

    // A zero area below the ratio gives no number, not "inf".
    EXPECT_EQ(Value(Measure(large, Box(30, 0, 30, 4)), Tr("ids_ratio")), Tr("ids_na"));
}

TEST_F(TwoShapeMeasuresTest, PairsWithoutAnEntryAndNumberedDistances)
{
    auto* text = Add(new Text({0, 0, 20, 10}));
    // A pair that is not in the table returns false and adds no rows, whether the text comes first
    // or second.
    EXPECT_TRUE(Measure(text, Box(0, 0, 4, 4), false).empty());
    EXPECT_TRUE(Measure(Line(0, 0, 5, 5), text, false).empty());

    auto* point = Add(new Point(QPoint(5, 3)));
    auto* pair = Add(new Line2(Line2SubKind::Parallel2, {0, 0, 20, 10}));
    // Two horizontal lines at y = 0 and y = 10. The point at y = 3 is 3 and 7 away from them,
    // numbered in the order of the pair's lines, whichever object was selected first.
    pair->pt[0] = {0, 0};
    pair->pt[1] = {20, 0};
    pair->pt[2] = {0, 10};
    pair->pt[3] = {20, 10};
    pair->pointCount = 4;
    const Rows expected{{Numbered("ids_sheet9", 1), "3.00"}, {Numbered("ids_sheet9", 2), "7.00"}};
    EXPECT_EQ(Measure(point, pair), expected);
    EXPECT_EQ(Measure(pair, point), expected);

    // A line against the pair's first line, and a pair missing its second line.
    EXPECT_EQ(Measure(Line(0, 0, 10, 10), pair), (Rows{{Tr("ids_angle"), "45.00"}}));
    // The last two points still hold their old values; the count alone says that they are not
    // valid. The measurement then fails as a whole and does not return the first distance by
    // itself.
    pair->pointCount = 2;
    EXPECT_TRUE(Measure(point, pair, false).empty());

    // A perpendicular pair: the line against each of its lines, numbered.
    auto* perpendicular = Add(new Line2(Line2SubKind::Vertical4, {0, 0, 20, 10}));
    // The first line is horizontal and the second vertical, so a horizontal line makes 0 degrees
    // with one and 90 with the other.
    perpendicular->pt[0] = {0, 0};
    perpendicular->pt[1] = {20, 0};
    perpendicular->pt[2] = {5, 0};
    perpendicular->pt[3] = {5, 10};
    perpendicular->pointCount = 4;
    EXPECT_EQ(Measure(perpendicular, Line(0, 0, 10, 0)),
              (Rows{{Numbered("ids_angle", 1), "0.00"}, {Numbered("ids_angle", 2), "90.00"}}));
}

TEST(TwoShapePercentTest, RatioAndDifference)
{
    struct Case
    {
        double a, b, ratio, difference;
    };
    // The smaller value is taken relative to the larger, whichever comes first: 1 and 4 give 25
    // percent, and their difference is 3 / 4 = 75 percent. The two results add up to 100.
    for (const Case& c : {Case{10, 20, 50, 50}, Case{20, 10, 50, 50}, Case{7, 7, 100, 0}, Case{1, 4, 25, 75}}) {
        EXPECT_DOUBLE_EQ(RatioPercent(c.a, c.b), c.ratio) << c.a << "," << c.b;
        EXPECT_DOUBLE_EQ(DifferencePercent(c.a, c.b), c.difference) << c.a << "," << c.b;
    }
}

} // namespace

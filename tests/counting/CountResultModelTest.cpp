// The count result without widgets: statistics, sorting, the rows of both modes
// with their summary rows, and the stored column widths.

#include "counting/results/CountResultModel.h"

#include "measure/objects/MeasureSettings.h"
#include "ui/Texts.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>
#include <numbers>

namespace {

// Feeds made-up objects to the result model and checks the texts and tags of the rows it returns.
// Load takes the objects, the total area and the category names, drops what has no category,
// computes the statistics and sorts by the column set before; Rows then formats the result with a
// calibration factor. The shape changes the columns, and the per-category mode replaces the object
// rows. The decimal separator comes from the shared measure options. The last test is independent
// of the model and covers the stored column widths.
CountObject Object(int id, int category, double area, float x = 0, float y = 0, double perimeter = 0,
                   double intensity = 0, float a = 0, float b = 0)
{
    // The braces zero the members that are not set below, so the rows do not depend on leftover
    // memory.
    CountObject o{};
    o.id = id;
    o.category = category;
    o.area = area;
    o.labelX = x;
    o.labelY = y;
    o.perimeter = perimeter;
    o.meanIntensity = intensity;
    o.shapeA = a;
    o.shapeB = b;
    return o;
}

// Tags identify rows without comparing texts: an object's id, or one of the two constants for the
// average and total rows.
std::vector<int> Tags(const std::vector<CountResultRow>& rows)
{
    std::vector<int> tags;
    for (const CountResultRow& r : rows)
        tags.push_back(r.tag);
    return tags;
}

class CountResultModelTest : public testing::Test
{
protected:
    // The options outlive the test, so a comma left behind would change the numbers expected by
    // the next one.
    void TearDown() override { MeasureOptions().decimalSeparator = u'.'; }
    CountResultModel model;
    const std::vector<QString> names{QStringLiteral("Red"), QStringLiteral("Blue")};
};

TEST_F(CountResultModelTest, SummaryRowsAndStatistics)
{
    // Per object: area column 5 without a shape (id, category, position, perimeter, area, percent, intensity).
    model.Load({Object(1, 0, 10), Object(2, 0, 30)}, 0, names);
    const auto rows = model.Rows(1.0);
    // Two objects and two summary rows. Average and total appear from two objects on; a single
    // object gets none, as checked below.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(Tags(rows), (std::vector<int>{1, 2, kCountAverageRowTag, kCountTotalRowTag}));
    EXPECT_EQ(rows[2].cells[0], Text(u"ids_avg"));
    EXPECT_EQ(rows[2].cells[4], QStringLiteral("20.00"));
    EXPECT_EQ(rows[3].cells[0], Text(u"ids_total"));
    EXPECT_EQ(rows[3].cells[4], QStringLiteral("40.00"));
    EXPECT_EQ(rows[3].cells[6], QString()) << "no intensity total";
    EXPECT_EQ(rows[0].cells[5], QString()) << "no total area: no percentage";
    const CountCategoryStats& red = model.Stats()[0];
    EXPECT_EQ(red.count, 2);
    EXPECT_DOUBLE_EQ(red.areaMean, 20);
    // Both areas are 10 away from the mean of 20, so dividing by the count gives sqrt((100 + 100)
    // / 2) = 10. Dividing by the count less one would give about 14.14.
    EXPECT_DOUBLE_EQ(red.areaStd, 10) << "population spread";

    model.Load({Object(7, 0, 10)}, 100, names);
    EXPECT_EQ(Tags(model.Rows(1.0)), std::vector<int>{7}) << "one object: no summary rows";
    EXPECT_EQ(model.Stats()[0].areaStd, 0);

    // Per category: a category without objects while another has some.
    model.SetPerObject(false);
    // Changing the mode is followed by RefreshSorted before the rows are read, as the objects are
    // not loaded again.
    model.RefreshSorted();
    const auto categories = model.Rows(1.0);
    ASSERT_EQ(categories.size(), 2u);
    // A category without objects keeps its row with count and area as zeros; the columns after
    // that stay blank, since there is nothing to average.
    EXPECT_EQ(categories[1].cells.mid(0, 3), (QStringList{QStringLiteral("Blue"), QStringLiteral("0"), QStringLiteral("0.00")}));
    for (int c = 3; c < 10; ++c)
        EXPECT_EQ(categories[1].cells[c], QString()) << c;
    EXPECT_EQ(categories[0].cells[7], QStringLiteral("10.00")) << "1 x 10 of 100 pixels";
}

// Two names make 0 and 1 the valid categories, so 5 and -1 are dropped on loading and count in no
// statistic.
TEST_F(CountResultModelTest, ObjectsOfAnUnknownCategoryAreLeftOut)
{
    model.Load({Object(1, 0, 10), Object(2, 5, 30), Object(3, -1, 30)}, 0, names);
    EXPECT_EQ(model.Objects().size(), 1u);
    EXPECT_EQ(model.Stats()[0].count, 1);
    EXPECT_EQ(Tags(model.Rows(1.0)), std::vector<int>{1});
}

TEST_F(CountResultModelTest, Sorting)
{
    // NaN compares false with everything, so a plain less-than would break the strict order that
    // sorting needs. The model puts such an object last.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<CountObject> objects{Object(1, 0, 30, 5, 9), Object(2, 0, 10, 5, 2), Object(3, 0, 20, 1, 7),
                                           Object(4, 0, 5, nan, 0)};
    struct Row
    {
        int column;
        bool ascending;
        std::vector<int> ids;
    };
    // By position, object 3 leads with x = 1, then objects 2 and 1 share x = 5 and are ordered by
    // y, 2 before 9. The categories are equal, so column 1 falls back to the id, reversed too when
    // descending.
    const Row rows[] = {
        {-1, true, {1, 2, 3, 4}},  {0, true, {1, 2, 3, 4}},  {1, true, {1, 2, 3, 4}},
        {0, false, {4, 3, 2, 1}},  {1, false, {4, 3, 2, 1}},
        {2, true, {3, 2, 1, 4}},   // equal x by y; NaN after every number
        {4, true, {4, 2, 3, 1}},   // area
        {4, false, {1, 3, 2, 4}},
        {9, true, {1, 2, 3, 4}},   // outside the table: by id
    };
    for (const Row& r : rows) {
        // The sort is set first because Load applies it.
        model.SetSort(r.column, r.ascending);
        model.Load(objects, 0, names);
        std::vector<int> tags = Tags(model.Rows(1.0));
        tags.resize(4); // without the summary rows
        EXPECT_EQ(tags, r.ids) << r.column << (r.ascending ? " up" : " down");
    }
}

// Shape 2 has two axes and shape 1 a radius, which adds a column at index 3. Calibration
// multiplies lengths once: with factor 0.5 the position (2, 4) shows as (1, 2), and the radii 1 +
// 3 total 2.
TEST_F(CountResultModelTest, ShapesCalibrationAndSeparator)
{
    model.SetShape(2);
    // The stored area and perimeter of 999 are decoys: the perimeter shown has to come from the
    // axes.
    model.Load({Object(1, 0, 999, 2, 4, 999, 0, 3, 3), Object(2, 0, 999, 0, 0, 999, 0, 4, 2)}, 0, names);
    EXPECT_EQ(model.ColumnCount(), 8);
    EXPECT_EQ(model.Headers()[3], Text(u"ids_labelaxis"));
    auto rows = model.Rows(1.0);
    EXPECT_EQ(rows[0].cells[3], QStringLiteral("(3.00, 3.00)"));
    EXPECT_EQ(rows[0].cells[4], QString::number(2 * std::numbers::pi * 3, 'f', 2)) << "a = b = r: 2 pi r";
    EXPECT_EQ(rows[2].cells[3], QString()) << "average row";
    EXPECT_EQ(rows[3].cells[3], QString()) << "total row";

    model.SetShape(1);
    model.Load({Object(1, 0, 0, 2, 4, 0, 0, 1), Object(2, 0, 0, 0, 0, 0, 0, 3)}, 0, names);
    EXPECT_EQ(model.Headers()[3], Text(u"ids_radius"));
    rows = model.Rows(0.5);
    EXPECT_EQ(rows[0].cells[2], QStringLiteral("(1.00, 2.00)")) << "position times f";
    EXPECT_EQ(rows[3].cells[3], QStringLiteral("2.00")) << "sum of the radii times f";

    model.SetShape(0);
    MeasureOptions().decimalSeparator = u',';
    model.Load({Object(1, 0, 5026.548)}, 0, names);
    EXPECT_EQ(model.Rows(1.0)[0].cells[4], QStringLiteral("5026,55"));
    EXPECT_EQ(model.ColumnCount(), 7);
}

// The stored value is an array of little-endian doubles, one share of the total width per column.
// The third-smallest rule is easy to miss: 0.0001 is too small and is replaced by 1/7, so that
// column gets 100 of 700.
TEST(CountColumnWidths, StoredRatiosOrEqualShares)
{
    QByteArray seven(7 * 8, '\0');
    const double ratios[] = {0.1, 0.2, 0.1, 0.2, 0.0001, 0.15, 0.25};
    for (int i = 0; i < 7; ++i)
        qToLittleEndian<double>(ratios[i], seven.data() + i * 8);
    EXPECT_EQ(CountColumnWidths(seven, 7, 700, 8), (std::vector<int>{70, 140, 70, 140, 100, 105, 175}))
        << "a ratio below 0.001 is 1/7";
    // Six ratios for seven columns do not fit, so the stored value is ignored as a whole.
    const QByteArray six = seven.left(6 * 8);
    EXPECT_EQ(CountColumnWidths(six, 7, 700, 8), std::vector<int>(7, 100));
    // Equal shares of 35 would be 5 each, which the minimum raises to 8.
    EXPECT_EQ(CountColumnWidths(std::nullopt, 7, 35, 8), std::vector<int>(7, 8)) << "at least the minimum";
    // Saving divides by the width at that time, 50/200 and 150/200, so the columns keep their
    // proportions in a window twice as wide.
    const QByteArray saved = CountColumnRatios({50, 150}, 200);
    EXPECT_EQ(CountColumnWidths(saved, 2, 400, 8), (std::vector<int>{100, 300}));
}

} // namespace

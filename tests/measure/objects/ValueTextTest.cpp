// The texts of measured values: number forms, calibration and units, angle and
// slope rows, quotients, the property builders and appliers, kind names, the
// pixel statistics' staleness and the script rows of the base details.

#include "measure/objects/MeasureText.h"
#include "measure/objects/ScriptDefinitions.h"
#include "measure/objects/Shape.h"
#include "measure/objects/ShapeIntensity.h"
#include "measure/objects/ShapeRows.h"

#include "core/BrandInfo.h"
#include "imaging/PackedDib.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/units/LengthUnitTable.h"
#include "tests/measure/layers/HubRecorder.h"
#include "tests/measure/objects/TestShapes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <numbers>
#include <optional>

namespace {

using Pair = std::pair<double, double>;

// A test object whose value getters answer what the test sets.
class ValueShape : public TestShape
{
public:
    // The default rectangle is the source of the "10px" and "4px" in the size tests: 10 wide and 4
    // high. The kind stays Rect2 whatever type id is given.
    explicit ValueShape(ShapeRect rect = {0, 0, 10, 4}, int type = ShapeTypeId::Rect)
        : TestShape(ShapeKind::Rect2, rect, type)
    {
    }

    // Like the getters below, this one hands its optional to Take: an empty optional makes the
    // getter return false and leaves the caller's variable as it was.
    bool GetArea(double& out) const override { return Take(area, out); }
    bool GetPartAreas(double& a, double& b) const override { return Take(partAreas, a, b); }
    bool GetLength(double& out) const override { return Take(length, out); }
    bool GetSecondLength(double& out) const override { return Take(secondLength, out); }
    bool GetAngle(double& out) const override { return Take(angle, out); }
    bool GetSecondAngle(double& out) const override { return Take(secondAngle, out); }
    bool GetRadius(double& out) const override { return Take(radius, out); }
    bool GetRadii(double& a, double& b) const override { return Take(radii, a, b); }
    bool GetCenter(double& x, double& y) const override { return Take(center, x, y); }
    bool GetIntensityStats(IntensityStats& out) const override
    {
        // Counted before the answer is known, so a failed measurement counts too. The intensity
        // test compares this number to tell a cached answer from a fresh measurement.
        ++statsCalls;
        return Take(stats, out);
    }

    // An empty optional stands for a value the object does not have, which is not the same as 0.0.
    // Tests assign a value to add it and call reset() to take it away again.
    std::optional<double> area, length, secondLength, angle, secondAngle, radius;
    std::optional<Pair> partAreas, radii, center;
    std::optional<IntensityStats> stats;
    // Mutable because the getter that counts is const.
    mutable int statsCalls = 0;

private:
    template <typename T>
    static bool Take(const std::optional<T>& value, T& out)
    {
        if (value)
            out = *value;
        return value.has_value();
    }
    // The overload for two outputs. The number of arguments picks it, so a pair is spread over two
    // references instead of being copied whole.
    static bool Take(const std::optional<Pair>& value, double& a, double& b)
    {
        if (value)
            std::tie(a, b) = *value;
        return value.has_value();
    }
};

// Expected texts are looked up by key in the same catalogue that SetUp loads, so rewording a text
// in the catalogue does not break a test.
QString ValueTextTr(const char* key)
{
    return parlo_string(QLatin1String(key));
}

class ValueTextTest : public testing::Test
{
protected:
    // The formatters read process-wide settings, so each test starts from default options, pixels
    // as the length unit and degrees as the angle unit. The shape is put in a layer of the set,
    // because a shape outside a set has no resolution to be calibrated by.
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        MeasureOptions() = MeasureSettings();
        // Copied before the load below and before a test can edit the table, so that TearDown can
        // put back what was there.
        m_units = LengthUnitTable;
        // The path names no existing file, so the units do not depend on a unit file of the
        // machine the test runs on.
        LoadLengthUnits(QStringLiteral("/nonexistent/norvane.unit"));
        CurrentLengthUnit = 0;
        AngleUnit = 1;
        LayerSetInit(&m_set, &m_window, nullptr, &m_context);
        m_layer = LayerSetAddLayer(&m_set);
        m_shape = new ValueShape;
        m_layer->AddShape(m_shape);
    }
    void TearDown() override
    {
        // The set goes first, while the options, the unit table and the context it was set up with
        // are still in place.
        LayerSetDestroy(&m_set);
        MeasureOptions().decimalSeparator = u'.';
        // Loading the table again does not bring back a program unit a test changed.
        LengthUnitTable = m_units;
        CurrentLengthUnit = 0;
        AngleUnit = 1;
        MeasureOptions() = MeasureSettings();
        // The script test points this at a list on its own stack, which is gone once the test body
        // has returned.
        m_context.tables.LuaobjTable = nullptr;
    }

    // The value of the first row of a kind, or "absent".
    static QString ValueOf(const ShapeDetails& details, int kind)
    {
        for (const ResultRow& row : details.rows)
            if (row.kind == kind)
                return row.value;
        return QStringLiteral("absent");
    }
    // Width and height come from the shape's rectangle, the area from the getter the test sets.
    // Callers look the rows up by kind, so their order does not matter here.
    ShapeDetails SizeRows() const
    {
        ShapeDetails details;
        AddWidthRow(*m_shape, &details);
        AddHeightRow(*m_shape, &details);
        AddAreaRow(*m_shape, &details);
        return details;
    }
    // The millimetre is slot 3; its factor is 1000 per metre.
    static constexpr int kMillimetre = 3;

    // The settings and tables the set keeps.
    MeasurementContext m_context;
    // Members are destroyed in reverse order, so keeping the context and the window above the set
    // means that the set never outlives the two whose addresses it was given.
    QWidget m_window;
    LayerSet m_set;
    CLayer* m_layer = nullptr;
    // The same object that was added to the layer, kept with its full type so that tests can set
    // its values. The fixture does not delete it.
    ValueShape* m_shape = nullptr;
    LengthUnitSlots m_units;
};

// The four formatters take no format arguments: they read decimals and separator from the options
// at each call, so a changed setting shows in the next text.
TEST_F(ValueTextTest, NumberFormsFollowDecimalsAndTheUsersSeparator)
{
    struct Row
    {
        int decimals;
        char16_t separator;
        QString bracketed, plain, single, leading;
    };
    // With 0 decimals 12.4 gives 12 and 6.6 gives 7, so values are rounded and not truncated. The
    // user's separator replaces only the decimal point; the two numbers stay parted by a comma and
    // a blank, even when the separator is a comma as well.
    const Row rows[] = {
        {0, u'.', "(12, 7)", "12, 7", "12", "12, "},
        {2, u'.', "(12.40, 6.60)", "12.40, 6.60", "12.40", "12.40, "},
        {6, u'.', "(12.400000, 6.600000)", "12.400000, 6.600000", "12.400000", "12.400000, "},
        {2, u',', "(12,40, 6,60)", "12,40, 6,60", "12,40", "12,40, "},
        {9, u'.', "(12.400000, 6.600000)", "12.400000, 6.600000", "12.400000", "12.400000, "}, // kept to 6
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bracketed.toStdString());
        MeasureOptions().decimals = r.decimals;
        MeasureOptions().decimalSeparator = QChar(r.separator);
        EXPECT_EQ(FormatBracketedPair(12.4, 6.6), r.bracketed);
        EXPECT_EQ(FormatPlainPair(12.4, 6.6), r.plain);
        EXPECT_EQ(FormatSingle(12.4), r.single);
        EXPECT_EQ(FormatLeadingItem(12.4), r.leading);
    }
}

// The length limit holds in the formatter itself and again in the finished row, so both are
// checked.
TEST_F(ValueTextTest, AValueTooLongForItsCellIsCut)
{
    MeasureOptions().decimals = 6;
    m_shape->center = Pair{1e200, -1e200};
    EXPECT_EQ(FormatBracketedPair(1e200, -1e200).size(), kRowValueMax);
    ShapeDetails details;
    AddCenterRow(*m_shape, &details, ValueTextTr("ids_sheet2"));
    ASSERT_EQ(details.rows.size(), 1u);
    EXPECT_EQ(details.rows[0].value.size(), kRowValueMax);
    // The cut falls inside the first number: what is left is the opening parenthesis and leading
    // digits, with no second number and no closing parenthesis.
    EXPECT_EQ(details.rows[0].value, (u'(' + FormatNumberAt(1e200, 6)).left(kRowValueMax));
    // AddRow cuts names on its own, with a limit separate from the one for values.
    details.AddRow(QString(80, u'n'), QString(), RowKind::Length);
    EXPECT_EQ(details.rows.back().name.size(), kRowNameMax);
}

// A calibrated width is pixels divided by pixels per unit: 2000 pixels per metre over 1000
// millimetres per metre is 2, so 10 pixels read 5.000mm. Uncalibrated widths and heights are whole
// pixels whatever the decimals. The area row prints the getter's 40 as it is and only adds the
// unit, so it does not scale here.
TEST_F(ValueTextTest, SizeRowsWithAndWithoutCalibration)
{
    m_shape->area = 40.0;
    const QString square = ValueTextTr("ids_square");
    struct Row
    {
        const char* what;
        double resolution;
        int unit;
        int decimals;
        bool showUnit;
        bool space;
        QString width, height, area;
    };
    // Calibration needs both a resolution and a unit other than slot 0. With the pixel current,
    // 2000.0 is ignored, and 2.2e-16, just under the double epsilon of about 2.22e-16, still
    // counts as no resolution. The blank setting does nothing while units are hidden.
    const Row rows[] = {
        {"uncalibrated", 0.0, kMillimetre, 2, true, false, "10px", "4px", "40.00px" + square},
        {"units hidden", 0.0, 0, 2, false, true, "10", "4", "40.00"},
        {"blank before the unit", 0.0, 0, 2, true, true, "10 px", "4 px", "40.00 px" + square},
        {"two pixels per millimetre", 2000.0, kMillimetre, 3, true, false, "5.000mm", "2.000mm", "40.000mm" + square},
        {"the pixel current", 2000.0, 0, 3, true, false, "10px", "4px", "40.000px" + square},
        {"at the smallest resolution", 2.2e-16, kMillimetre, 2, true, false, "10px", "4px", "40.00px" + square},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        m_set.resolution = r.resolution;
        CurrentLengthUnit = r.unit;
        MeasureOptions().decimals = r.decimals;
        MeasureOptions().showUnit = r.showUnit;
        MeasureOptions().unitSpace = r.space;
        // The rows hold finished text, so the settings must be in place before they are built.
        const ShapeDetails details = SizeRows();
        EXPECT_EQ(ValueOf(details, RowKind::Width), r.width);
        EXPECT_EQ(ValueOf(details, RowKind::Height), r.height);
        EXPECT_EQ(ValueOf(details, RowKind::Area), r.area);
    }
    m_set.resolution = 2000.0;
    CurrentLengthUnit = kMillimetre;
    EXPECT_TRUE(m_shape->IsCalibrated());
    EXPECT_DOUBLE_EQ(m_shape->GetPixelsPerUnit(), 2.0);
    // The millimetre is still current here, but this shape is in no layer and so finds no
    // resolution. The factor of 1.0 leaves its values in pixels.
    ValueShape loose;
    EXPECT_DOUBLE_EQ(loose.GetPixelsPerUnit(), 1.0) << "an object outside any set is uncalibrated";
}

TEST_F(ValueTextTest, PointRowsAreWholePixelsOnlyWhileUncalibrated)
{
    ShapeDetails details;
    AddPointRow(*m_shape, &details, ValueTextTr("ids_sheet7"), QPoint(12, 7));
    AddPointRowD(*m_shape, &details, ValueTextTr("ids_sheet8"), QPointF(12.4, 6.6));
    // Calibration changes between the two pairs of rows. The first pair is checked afterwards and
    // still shows pixels, because a row keeps the text it was given when it was added.
    m_set.resolution = 2000.0;
    CurrentLengthUnit = kMillimetre;
    AddPointRow(*m_shape, &details, ValueTextTr("ids_sheet7"), QPoint(12, 7));
    AddPointRowD(*m_shape, &details, ValueTextTr("ids_sheet8"), QPointF(12.4, 6.6));
    ASSERT_EQ(details.rows.size(), 4u);
    EXPECT_EQ(details.rows[0].value, "(12, 7)");
    EXPECT_EQ(details.rows[0].kind, RowKind::PixelPoint);
    EXPECT_EQ(details.rows[1].value, "(12.40, 6.60)");
    EXPECT_EQ(details.rows[1].kind, RowKind::ComputedPoint);
    EXPECT_EQ(details.rows[2].value, "(6.00, 3.50)");
    EXPECT_EQ(details.rows[3].value, "(6.20, 3.30)");
    EXPECT_EQ(details.rows[3].name, ValueTextTr("ids_sheet8"));
}

// The first value decides whether there is a text at all, and the second is only appended to it.
// Where an object answers both a pair and a single value, the pair wins.
TEST_F(ValueTextTest, PairsFollowASecondValueOnlyWhereTheObjectHasOne)
{
    QString out;
    EXPECT_FALSE(m_shape->FormatLength(out));
    EXPECT_TRUE(out.isEmpty());
    m_shape->secondLength = 3.0;
    EXPECT_FALSE(m_shape->FormatLength(out)) << "a second length alone is no length";
    m_shape->length = 5.0;
    EXPECT_TRUE(m_shape->FormatLength(out));
    EXPECT_EQ(out, "5.00, 3.00");
    m_shape->secondLength.reset();
    EXPECT_TRUE(m_shape->FormatLength(out));
    EXPECT_EQ(out, "5.00");

    m_shape->radius = 2.0;
    EXPECT_TRUE(m_shape->FormatDiameter(out));
    EXPECT_EQ(out, "4.00");
    // The single radius of 2.0 is still set, yet the texts now come from the pair. The diameters
    // double each half on its own: 1.0 and 1.5 give 2.00 and 3.00.
    m_shape->radii = Pair{1.0, 1.5};
    EXPECT_TRUE(m_shape->FormatRadius(out));
    EXPECT_EQ(out, "1.00, 1.50");
    EXPECT_TRUE(m_shape->FormatDiameter(out));
    EXPECT_EQ(out, "2.00, 3.00");
    EXPECT_TRUE(m_shape->FormatSecondDiameter(out));
    EXPECT_EQ(out, "3.00");

    m_shape->area = 9.0;
    EXPECT_TRUE(m_shape->FormatArea(out));
    EXPECT_EQ(out, "9.00");
    // A plain area has no second part, so this fails although FormatArea has just succeeded.
    EXPECT_FALSE(m_shape->FormatSecondArea(out));
    m_shape->partAreas = Pair{8.0, 2.0};
    EXPECT_TRUE(m_shape->FormatArea(out));
    EXPECT_EQ(out, "8.00, 2.00");
    // The first of the two parts, 8, and not the plain area of 9, which is still set.
    EXPECT_TRUE(m_shape->FormatFirstArea(out));
    EXPECT_EQ(out, "8.00");
}

// Getters answer in radians and the formatter converts. A quarter of pi reads 0.79 in unit 0,
// 45.00 in degrees and 0.25 in unit 2, which counts multiples of pi. An unknown unit such as 7 is
// treated as radians.
TEST_F(ValueTextTest, AnglesInEachUnit)
{
    m_shape->angle = std::numbers::pi / 4;
    struct Row
    {
        int unit;
        QString text;
    };
    for (const Row& r : {Row{1, "45.00"}, Row{2, "0.25"}, Row{0, "0.79"}, Row{7, "0.79"}}) {
        AngleUnit = r.unit;
        QString out;
        EXPECT_TRUE(m_shape->FormatAngle(out));
        EXPECT_EQ(out, r.text) << r.unit;
    }

    AngleUnit = 1;
    ShapeDetails one;
    // With a single unit the symbol stands behind the value and the name stays bare.
    AddAngleRows(*m_shape, &one);
    ASSERT_EQ(one.rows.size(), 1u);
    EXPECT_EQ(one.rows[0].name, ValueTextTr("ids_angle"));
    EXPECT_EQ(one.rows[0].value, "45.00" + ValueTextTr("ids_anglesym1"));

    // With all units shown there is a row for each in the order 0, 1, 2, whatever unit is current.
    // The unit then moves into the name, in parentheses, and the value carries no symbol.
    MeasureOptions().showAllAngle = true;
    m_shape->secondAngle = std::numbers::pi / 2;
    ShapeDetails all;
    AddAngleRows(*m_shape, &all);
    const char* const units[3] = {"ids_angle0", "ids_angle1", "ids_angle2"};
    const QString values[3] = {"0.79, 1.57", "45.00, 90.00", "0.25, 0.50"};
    ASSERT_EQ(all.rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(all.rows[i].kind, RowKind::Angle);
        EXPECT_EQ(all.rows[i].name, QStringLiteral("%1 (%2)").arg(ValueTextTr("ids_angle"), ValueTextTr(units[i])));
        EXPECT_EQ(all.rows[i].value, values[i]);
    }

    MeasureOptions().showAllAngle = false;
    // An object without an angle still gets its row, with the text for "not available", so the row
    // does not vanish from the list.
    ValueShape without;
    ShapeDetails none;
    AddAngleRows(without, &none);
    ASSERT_EQ(none.rows.size(), 1u);
    EXPECT_EQ(none.rows[0].value, ValueTextTr("ids_na"));
}

// The test is on the rounded text and not on the angle. At two decimals 89.996 reads 90.00 and
// passes, while 89.99 stays 89.99 and fails; at one decimal the same 89.99 reads 90.0 and passes.
TEST_F(ValueTextTest, RightAnglesAreThoseThatReadAsOne)
{
    const double degree = std::numbers::pi / 180;
    EXPECT_TRUE(IsRightAngleText(89.996 * degree));
    EXPECT_FALSE(IsRightAngleText(89.99 * degree));
    MeasureOptions().decimals = 1;
    EXPECT_TRUE(IsRightAngleText(89.99 * degree));
}

// An angle unit out of range, here 5, gets the symbol of unit 0, matching the way its value is
// formatted. With units hidden nothing is appended.
TEST_F(ValueTextTest, UnitSuffixes)
{
    struct Row
    {
        int angleUnit;
        bool showUnit;
        const char* symbol;
    };
    for (const Row& r : {Row{0, true, "ids_anglesym0"}, Row{1, true, "ids_anglesym1"}, Row{2, true, "ids_anglesym2"},
                         Row{5, true, "ids_anglesym0"}, Row{1, false, nullptr}}) {
        AngleUnit = r.angleUnit;
        MeasureOptions().showUnit = r.showUnit;
        MeasureOptions().unitSpace = true; // never a blank before an angle symbol
        QString text = QStringLiteral("1");
        AppendAngleUnit(text);
        EXPECT_EQ(text, "1" + (r.symbol ? ValueTextTr(r.symbol) : QString())) << r.angleUnit;
    }
    // A unit without a symbol shows its key, and one without either its name.
    MeasureOptions().showUnit = true;
    MeasureOptions().unitSpace = false;
    // A reference into the global table, so clearing its fields changes the table itself. TearDown
    // restores it from the saved copy.
    LengthUnit& unit = LengthUnitTable[kMillimetre];
    CurrentLengthUnit = kMillimetre;
    unit.abbreviation.clear();
    QString text;
    AppendLengthUnit(text, true);
    EXPECT_EQ(text, "mm");
    unit.key.clear();
    text.clear();
    AppendLengthUnit(text, true);
    EXPECT_EQ(text, unit.name);
}

// The slope is the negated y over x, because y grows downwards on the screen: (10, -5) rises and
// gives 0.50, (-4, -2) gives -0.50. A vertical vector has no slope, but one of no length reads
// 0.00. The flat case must not show a minus sign, although negating its zero quotient would give
// -0.0.
TEST_F(ValueTextTest, Slopes)
{
    struct Row
    {
        QPointF vector;
        QString text;
    };
    const Row rows[] = {
        {{0, 5}, ValueTextTr("ids_na")}, {{10, 0}, "0.00"}, {{0, 0}, "0.00"}, {{10, -5}, "0.50"}, {{-4, -2}, "-0.50"},
    };
    for (const Row& r : rows) {
        ShapeDetails details;
        AddSlopeRow(&details, r.vector);
        ASSERT_EQ(details.rows.size(), 1u);
        EXPECT_EQ(details.rows[0].value, r.text) << r.vector.x() << ", " << r.vector.y();
        EXPECT_EQ(details.rows[0].kind, RowKind::Slope);
        EXPECT_EQ(details.rows[0].name, ValueTextTr("ids_slope"));
    }
}

// A quotient whose divisor is 0 makes the formatter return false and clear the text, so a caller
// that ignores the result does not show the previous value. The row built from it says "not
// available".
TEST_F(ValueTextTest, QuotientsWithoutAValueGiveNoText)
{
    QString out = QStringLiteral("stale");
    m_shape->partAreas = Pair{6.0, 6.0};
    EXPECT_TRUE(m_shape->FormatHollowness(out));
    EXPECT_EQ(out, "100.00");
    // Hollowness is the first part as a percentage of the second: 2 of 8 is 25.00.
    m_shape->partAreas = Pair{2.0, 8.0};
    EXPECT_TRUE(m_shape->FormatHollowness(out));
    EXPECT_EQ(out, "25.00");
    m_shape->partAreas = Pair{0.0, 0.0};
    EXPECT_FALSE(m_shape->FormatHollowness(out));
    EXPECT_TRUE(out.isEmpty());
    ShapeDetails details;
    AddHollownessRow(*m_shape, &details);
    EXPECT_EQ(ValueOf(details, RowKind::Hollowness), ValueTextTr("ids_na"));

    // The ratio is first over second, 8 / 2 = 4.00. The difference is a percentage of the first,
    // (8 - 2) / 8 = 75.00. So a second length of 0 spoils the ratio, while a first length of 0
    // spoils the difference.
    m_shape->length = 8.0;
    m_shape->secondLength = 2.0;
    EXPECT_TRUE(m_shape->FormatLengthRatio(out));
    EXPECT_EQ(out, "4.00");
    EXPECT_TRUE(m_shape->FormatLengthDifference(out));
    EXPECT_EQ(out, "75.00");
    m_shape->secondLength = 0.0;
    EXPECT_FALSE(m_shape->FormatLengthRatio(out));
    m_shape->length = 0.0;
    EXPECT_FALSE(m_shape->FormatLengthDifference(out));
}

// Each shape gets the same three segments and the same length of 6, so only the type id decides
// which texts exist. Type 16 shows that a curve need not have a segment count, and type 25 that a
// type may count segments without being a curve.
TEST_F(ValueTextTest, CountsAndLengthsByType)
{
    struct Row
    {
        int type;
        bool vertexCount, segmentCount, polyline, perimeter;
    };
    const Row rows[] = {
        {6, true, false, false, true},   {17, false, true, true, false}, {19, false, true, true, false},
        {16, false, false, true, false}, {25, false, true, false, false}, {3, false, false, false, true},
        {2, false, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        ValueShape shape({0, 0, 1, 1}, r.type);
        shape.segments = {1.0, 2.0, 3.0};
        shape.length = 6.0;
        QString out;
        EXPECT_EQ(shape.FormatVertexCount(out), r.vertexCount);
        EXPECT_EQ(shape.FormatSegmentCount(out), r.segmentCount);
        if (r.segmentCount) {
            // Must come before the next formatter, which writes to the same string.
            EXPECT_EQ(out, "3");
        }
        EXPECT_EQ(shape.FormatPolylineLength(out), r.polyline);
        EXPECT_EQ(shape.FormatPerimeter(out), r.perimeter);
        EXPECT_EQ(IsCurveTypeId(r.type), r.polyline);
        EXPECT_EQ(IsClosedTypeId(r.type), r.perimeter);
        ShapeDetails details;
        AddSegmentCountRow(shape, &details, ValueTextTr("ids_segts"));
        // Unlike the angle and hollowness rows, this one is left out altogether where it does not
        // apply.
        EXPECT_EQ(details.rows.size(), r.segmentCount ? 1u : 0u);
    }
}

// Up to four characters are shown whole; a longer text keeps its first character and three dots.
// Untrimmed, "  x  " has five characters and keeps only a leading blank, while trimmed it is just
// "x". A text that is empty, or empty after trimming, becomes the dots alone.
TEST_F(ValueTextTest, ShortenedDisplayTexts)
{
    struct Row
    {
        QString text;
        bool trim;
        QString shown;
    };
    const Row rows[] = {
        {"Alpha", false, "A..."}, {"Ab", false, "Ab"},  {"", false, "..."},   {"  x  ", true, "x"},
        {"  x  ", false, " ..."}, {"   ", true, "..."}, {"Abcd", false, "Abcd"},
    };
    for (const Row& r : rows) {
        // The old content shows that the output is replaced and not appended to.
        QString out = QStringLiteral("old");
        ShortenForDisplay(out, r.text, r.trim);
        EXPECT_EQ(out, r.shown) << '"' << r.text.toStdString() << '"';
    }
}

// Some kinds have a compound name, the base name followed by a variant in parentheses. A kind
// without a name gives an empty string, which FormatKindName reports as false; that holds for gaps
// inside the numbering, such as 26, as well as for -1.
TEST_F(ValueTextTest, KindNamesAndIndexedNames)
{
    QString out;
    m_shape->kind = 8;
    EXPECT_TRUE(m_shape->FormatKindName(out));
    EXPECT_EQ(out, QStringLiteral("%1 (%2)").arg(ValueTextTr("ids_polygon"), ValueTextTr("ids_multicon")));
    m_shape->kind = ShapeKind::Text;
    EXPECT_FALSE(m_shape->FormatKindName(out));
    for (int kind : {0, 1, 26, 39, 41, 42, -1})
        EXPECT_TRUE(GetShapeKindName(kind).isEmpty()) << kind;
    EXPECT_EQ(GetShapeKindName(2), ValueTextTr("ids_point"));
    EXPECT_EQ(GetShapeKindName(24), QStringLiteral("%1 (%2)").arg(ValueTextTr("ids_curve"), ValueTextTr("ids_randomcon")));
    // The first argument is a catalogue key, which is translated before the point and the index
    // are appended.
    EXPECT_EQ(IndexedName(QStringLiteral("ids_sheet9"), 2), ValueTextTr("ids_sheet9") + ".2");
}

// Builders append in the order they are called, and the pen adds three items (ids 1 to 3) and the
// brush two (4 and 5). The checks below go by position, so a builder that added or reordered an
// item would shift those after it.
TEST_F(ValueTextTest, PropertyBuildersInOrder)
{
    m_shape->labelMix = 0x200;
    m_shape->labelpos = 1;
    m_shape->logpen = LogPen{2, QPoint(3, 0), 0x0000FF};
    m_shape->bBrush = 1;
    m_shape->logbrush.color = 0x00FF00;
    ShapeDetails details;
    AddLabelItemsProperty(*m_shape, &details);
    AddLabelPosProperty(*m_shape, &details);
    // The last argument does not change the pen's colour. It travels as the second number of the
    // colour item, behind the current colour; the brush does the same.
    AddPenProperties(*m_shape, &details, 0x111111);
    AddBrushProperties(*m_shape, &details, 0x222222);
    ShapeDetailsAddText(&details, PropertyId::Name, QString(60, u't'));
    std::vector<int> ids;
    for (const PropertyItem& item : details.properties)
        ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<int>{17, 28, 1, 2, 3, 4, 5, 23}));
    const auto& items = details.properties;
    // The label mix is sent together with the shape's type id, not as a bare number.
    EXPECT_EQ(std::get<PropertyLabelItems>(items[0].data), (PropertyLabelItems{ShapeTypeId::Rect, 0x200}));
    EXPECT_EQ(items[1].Value(), 1);
    EXPECT_EQ(items[2].Values(), (PropertyValues{3, 0, 8}));
    EXPECT_EQ(items[3].Values(), (PropertyValues{0x0000FF, 0x111111, 0}));
    EXPECT_EQ(items[4].Values(), (PropertyValues{2, 0, 4}));
    EXPECT_EQ(items[5].Value(), 1);
    EXPECT_EQ(items[6].Values(), (PropertyValues{0x00FF00, 0x222222, 0}));
    EXPECT_EQ(std::get<QString>(items[7].data).size(), kPropertyTextMax);

    details.AddPoint(QString(70, u'p'), QPoint(3, 4));
    ASSERT_EQ(details.points.size(), 1u);
    // AddPoint is given no kind, so the point has kind 0. Its label is cut to its own limit, like
    // names and values.
    EXPECT_EQ(details.points[0].kind, 0);
    EXPECT_EQ(details.points[0].label.size(), kPointLabelMax);
    EXPECT_EQ(details.points[0].point, QPoint(3, 4));
}

// An applier's result says whether it took the item, not whether anything changed. Only a value
// that differs from the current one raises a change, so true with no recorded code is a normal
// outcome.
TEST_F(ValueTextTest, AppliersRaiseAChangeOnlyForANewValue)
{
    m_shape->logpen.width = QPoint(3, 0);
    HubRecorder hub;
    // The appliers are tried in turn and the first that knows the id ends the chain, so an item
    // reaches one of them at most.
    const auto apply = [&](int id, int value) {
        const PropertyItem item{id, PropertyValues{value, 0, 0}};
        return ApplyPenProperty(*m_shape, &item) || ApplyBrushProperty(*m_shape, &item)
               || ApplyLabelPosProperty(*m_shape, &item);
    };
    EXPECT_TRUE(apply(PropertyId::PenWidth, 5));
    EXPECT_EQ(m_shape->logpen.width.x(), 5);
    EXPECT_EQ(hub.Codes(), std::vector<int>{MC_PROPERTY});
    hub.Clear();
    EXPECT_TRUE(apply(PropertyId::PenWidth, 5));
    EXPECT_TRUE(hub.Codes().empty());

    // Any value other than 0 turns the fill on and is stored as 1, not as the 7 that was sent.
    EXPECT_TRUE(apply(PropertyId::Fill, 7));
    EXPECT_EQ(m_shape->bBrush, 1);
    EXPECT_TRUE(apply(PropertyId::Fill, 0));
    EXPECT_EQ(m_shape->bBrush, 0);
    EXPECT_TRUE(apply(PropertyId::PenColor, 0x123456));
    EXPECT_EQ(m_shape->logpen.color, 0x123456u);
    EXPECT_TRUE(apply(PropertyId::PenStyle, 2));
    EXPECT_EQ(m_shape->logpen.style, 2u);
    EXPECT_TRUE(apply(PropertyId::FillColor, 0x654321));
    EXPECT_EQ(m_shape->logbrush.color, 0x654321u);
    EXPECT_TRUE(apply(PropertyId::LabelPos, 1));
    EXPECT_EQ(m_shape->labelpos, 1);
    // One code for each of the six new values applied since the recorder was cleared.
    EXPECT_EQ(hub.Codes().size(), 6u);

    hub.Clear();
    // None of the three appliers owns this id, so each must refuse it and the next one can be
    // asked.
    const PropertyItem other{PropertyId::MarkerSize, PropertyValues{4, 2, 16}};
    EXPECT_FALSE(ApplyPenProperty(*m_shape, &other));
    EXPECT_FALSE(ApplyBrushProperty(*m_shape, &other));
    EXPECT_FALSE(ApplyLabelPosProperty(*m_shape, &other));
    EXPECT_FALSE(ApplyPenProperty(*m_shape, nullptr));
    // The id matches but the payload is a string. The applier has to look at the type of the data
    // before reading numbers from it, and the width stays 5.
    const PropertyItem text{PropertyId::PenWidth, QStringLiteral("9")};
    EXPECT_FALSE(ApplyPenProperty(*m_shape, &text)) << "a text is no width";
    EXPECT_EQ(m_shape->logpen.width.x(), 5);
    EXPECT_TRUE(hub.Codes().empty());
}

// The shape keeps its last statistics, and a count of -1 marks them as stale. With the last
// argument true a valid cache is used and a stale one measured again; with false the shape is
// measured each time.
TEST_F(ValueTextTest, MeanIntensityRecomputesWhenStaleOrUncached)
{
    IntensityStats measured;
    measured.count = 10;
    measured.mean = 12.5;
    measured.min = 3;
    measured.max = 40;
    measured.stdDev = 1.25;
    measured.sampleStdDev = 1.5;
    QString out;

    // Stale and not measurable: it stays stale and shows nothing.
    EXPECT_FALSE(FormatMeanIntensity(*m_shape, out, true));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(m_shape->intensity.count, -1);

    m_shape->stats = measured;
    EXPECT_TRUE(FormatMeanIntensity(*m_shape, out, true));
    EXPECT_EQ(out, "12.50");
    // The successful measurement was stored whole in the shape, not just its mean, which is what
    // lets the next call do without measuring.
    EXPECT_EQ(m_shape->intensity, measured);
    const int calls = m_shape->statsCalls;
    double mean = 0.0;
    EXPECT_TRUE(GetMeanIntensity(*m_shape, mean, true));
    EXPECT_EQ(m_shape->statsCalls, calls) << "a valid cache answers";
    EXPECT_TRUE(GetMeanIntensity(*m_shape, mean, false));
    EXPECT_EQ(m_shape->statsCalls, calls + 1) << "without the cache it always measures";

    // The cache was valid until now. A failed measurement must not leave old numbers behind that
    // would pass for current ones.
    m_shape->stats.reset();
    EXPECT_FALSE(GetMeanIntensity(*m_shape, mean, false));
    EXPECT_EQ(m_shape->intensity.count, -1) << "a failed measurement marks it stale";

    // The cells are collected only where the set has an image to measure on.
    std::vector<QString> cells;
    ShapeDetails details;
    details.stats = &cells;
    m_shape->stats = measured;
    CollectIntensityStats(*m_shape, &details);
    EXPECT_TRUE(cells.empty());
    PackedDib* image = DibCreate(4, 4, 8);
    // The shape could be measured before this too; it is the missing image that kept the cells
    // empty.
    LayerSetSetImage(&m_set, image);
    CollectIntensityStats(*m_shape, &details);
    // The order is count, mean, minimum, maximum and the two deviations. The whole-number values
    // print without decimals, the mean and the deviations with two.
    EXPECT_EQ(cells, (std::vector<QString>{"10", "12.50", "3", "40", "1.25", "1.50"}));
    // Made stale by hand and with nothing to measure, so neither the cache nor a new measurement
    // can fill the cells.
    m_shape->intensity.count = -1;
    m_shape->stats.reset();
    cells.clear();
    CollectIntensityStats(*m_shape, &details);
    EXPECT_TRUE(cells.empty()) << "a stale value that cannot be measured adds nothing";
    details.stats = nullptr;
    // Without a list to fill, the call has to return without touching the pointer.
    CollectIntensityStats(*m_shape, &details);
    // The image is taken out of the set before it is freed, so the set does not hold a pointer to
    // freed memory when TearDown destroys it.
    LayerSetSetImage(&m_set, nullptr);
    DibFree(image);
}

// Of the five definitions only the first two give rows: a definition needs the shape's kind and a
// column, either a numbered one or a user column.
TEST_F(ValueTextTest, BaseDetailsAddScriptRowsForTheObjectsKind)
{
    ShapeDetails details;
    details.flags = kDetailsRows;
    EXPECT_TRUE(m_shape->GetDetails(&details, true));
    EXPECT_TRUE(details.rows.empty()) << "no definitions loaded";

    // The definitions hold only pointers to these two, so both have to stay alive as long as the
    // table is in use.
    Coltype column{"guid", QStringLiteral("Roundness")};
    Meatype group{"g", QStringLiteral("Group"), {5}};
    std::list<Luaobj> definitions(5);
    auto d = definitions.begin();
    d->column = 4;                     // area column, this kind
    d->objectKind = ShapeKind::Rect2;
    ++d;
    d->columnType = &column;           // a user column, this kind
    d->objectKind = ShapeKind::Rect2;
    d->code = "function main(objects, info) return 'round' end";
    ++d;
    d->column = 5;                     // another kind
    d->objectKind = ShapeKind::Line;
    ++d;
    d->column = 5;                     // a group script
    d->objectKind = 42;
    d->measurementType = &group;
    ++d;
    d->objectKind = ShapeKind::Rect2;  // no column
    m_context.tables.LuaobjTable = &definitions;
    // Results are cached under the column number. This entry is there before the first call, yet
    // the unfinished shape below still shows "not available" for it.
    m_shape->resultCache[4] = {QStringLiteral("7.5"), 7.5};

    // Not finished: nothing is evaluated.
    EXPECT_TRUE(m_shape->GetDetails(&details, true));
    ASSERT_EQ(details.rows.size(), 2u);
    EXPECT_EQ(details.rows[0].name, ValueTextTr("ids_sheet4"));
    EXPECT_EQ(details.rows[0].value, ValueTextTr("ids_na"));
    EXPECT_EQ(details.rows[0].kind, RowKind::Script);
    EXPECT_EQ(details.rows[1].name, "Roundness");

    m_shape->finished = true;
    // GetDetails appends, so without clearing the two earlier rows would still be in front.
    details.rows.clear();
    m_shape->GetDetails(&details, true);
    ASSERT_EQ(details.rows.size(), 2u);
    // The first value is the cached text for column 4. The second is what the script's main
    // function returned.
    EXPECT_EQ(details.rows[0].value, "7.5");
    EXPECT_EQ(details.rows[1].value, "round");

    details.rows.clear();
    // Leaving out the row flag skips the script rows, but the call still succeeds; only a missing
    // details object makes it fail.
    details.flags = kDetailsProperties | kDetailsPoints;
    EXPECT_TRUE(m_shape->GetDetails(&details, true));
    EXPECT_TRUE(details.rows.empty());
    EXPECT_FALSE(m_shape->GetDetails(nullptr, true));
}

} // namespace

// A new kind of object needs no layer, view or drawing to have its texts: the
// measures alone answer them, and a value the kind lacks has no text.
TEST_F(ValueTextTest, AKindAnsweringOnlyItsSegmentsGetsTheirTextsAndNoOthers)
{
    // Derives from the measures alone and overrides just its ids and segments. The rest comes from
    // the base class, whose answer for a value not overridden must be "absent".
    class SegmentsOnly : public ShapeMeasures
    {
    public:
        // A polyline's type id, which counts its segments and is a curve.
        int GetTypeId() const override { return 17; }
        int GetKind() const override { return ShapeKind::Poly; }
        unsigned GetSegmentCount() const override { return 3; }
        bool GetSegmentLength(unsigned index, double& out) const override
        {
            // Segments are 1, 2 and 3 long. The output is written even for a bad index, so callers
            // must go by the result and not by the number.
            out = 1.0 + index;
            return index < 3;
        }
    };
    const SegmentsOnly kind;
    QString out;
    EXPECT_TRUE(kind.FormatMeanSegmentLength(out));
    EXPECT_EQ(out, FormatSingle(2.0));
    EXPECT_TRUE(kind.FormatSegmentLengthDeviation(out));
    // The deviation divides by n - 1: the squares 1, 0 and 1 sum to 2, and 2 / 2 gives 1.00.
    // Dividing by all three would give 0.82.
    EXPECT_EQ(out, FormatSingle(1.0));
    EXPECT_TRUE(kind.FormatSegmentLengthAt(out, 2));
    EXPECT_EQ(out, FormatSingle(3.0));
    // Indexes start at 0, so 2 is the last segment and 3 is already out of range.
    EXPECT_FALSE(kind.FormatSegmentLengthAt(out, 3));
    EXPECT_TRUE(kind.FormatSegmentCount(out));
    EXPECT_EQ(out, "3");
    EXPECT_TRUE(kind.FormatKindName(out));
    EXPECT_EQ(out, GetShapeKindName(ShapeKind::Poly));

    using Formatter = bool (ShapeMeasures::*)(QString&) const;
    // The polyline length is in this list although type 17 is a curve: the type allows the text,
    // but it needs GetLength and is not summed up from the segments.
    const Formatter absent[] = {
        &ShapeMeasures::FormatArea,       &ShapeMeasures::FormatLength,      &ShapeMeasures::FormatAngle,
        &ShapeMeasures::FormatEndPointA,  &ShapeMeasures::FormatCenter,      &ShapeMeasures::FormatRadius,
        &ShapeMeasures::FormatDiameter,   &ShapeMeasures::FormatDistance,    &ShapeMeasures::FormatWidth,
        &ShapeMeasures::FormatHeight,     &ShapeMeasures::FormatEccentricity, &ShapeMeasures::FormatHollowness,
        &ShapeMeasures::FormatMeanVertexAngle, &ShapeMeasures::FormatLengthRatio, &ShapeMeasures::FormatPolylineLength,
    };
    for (std::size_t i = 0; i < std::size(absent); ++i) {
        SCOPED_TRACE(i);
        // Filled anew for each formatter, so each one has to clear the text itself and cannot
        // profit from the one before.
        out = QStringLiteral("stale");
        EXPECT_FALSE((kind.*absent[i])(out));
        EXPECT_TRUE(out.isEmpty());
    }
}

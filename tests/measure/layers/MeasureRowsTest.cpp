// The rows of the measurement table: the row sequence with typed groups, the cell
// texts of the list with the statistic rows, the formatted rows of the exports,
// the export column filter, script result texts and the CSV log.

#include "measure/objects/MeasurementContext.h"
#include "measure/objects/MeasureRows.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/Rect.h"
#include "measure/objects/ScriptDefinitions.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/ProfileStore.h"
#include "tests/measure/objects/TestShapes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace {

// Checks how the shapes and typed groups of a layer turn into measurement rows and how those read
// as list cells, export rows and CSV lines. The fixture holds one set with one layer, tied to a
// MeasurementContext whose tables and columns the tests change directly. Measure options and the
// angle unit are global, so SetUp saves them and TearDown puts them back. Changed statistic
// switches take effect through RebuildStatisticRows, which has to follow them. The CSV tests build
// on the same fixture and add a temporary log file.
constexpr int kNameKind = 1;
// These constants are column kinds: Cell takes them to pick a list cell, and the same numbers
// index the cells of an export row and the visible flags of a column table.
constexpr int kAngleKind = 6;
constexpr int kWidthKind = 10;

class MeasureRowsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        // Copies the whole settings object, so a test can change any option without undoing it
        // itself.
        m_options = MeasureOptions();
        m_angleUnit = AngleUnit;
        SetFactoryColumnLayout(m_context.columns);
        LayerSetInit(&m_set, &m_window, nullptr, &m_context);
        m_layer = LayerSetAddLayer(&m_set);
        MakeLayerSetActive(&m_set);
    }
    void TearDown() override
    {
        // Comes first because destroying a set with the log on still appends its shapes to the CSV
        // file, which needs the options and the log path as the test left them.
        LayerSetDestroy(&m_set);
        MakeLayerSetActive(nullptr);
        MeasureOptions() = m_options;
        AngleUnit = m_angleUnit;
        // Runs after the options are restored, so that the statistic rows are built from the saved
        // switches and not from those of the test.
        RebuildStatisticRows(m_context.tables);
        // AddGap allocates this table, and its groups point into the guid stored there, so it is
        // freed only after the set is destroyed.
        delete m_context.tables.MeatypeTable;
        m_context.tables.MeatypeTable = nullptr;
        m_context.csvLog.on = false;
        m_context.csvLog.path.clear();
    }

    void AllStatistics(bool on)
    {
        MeasureSettings& s = MeasureOptions();
        // Setting the switches does not add rows by itself; the rebuild turns them into entries of
        // the context's tables.
        s.staCount = s.staMean = s.staMax = s.staMin = s.staPopulation = s.staSample = on;
        RebuildStatisticRows(m_context.tables);
    }
    Rect* AddRect(ShapeRect r, int subKind = RectSubKind::Rectangle)
    {
        // The layer receives the shape and the tests never delete it; the returned pointer serves
        // to change or compare it. It goes to whatever layer m_layer points to, which one test
        // redirects.
        auto* rect = new Rect(subKind, r);
        m_layer->AddShape(rect);
        return rect;
    }
    TestShape* AddTestShape(int type = ShapeTypeId::LineLike)
    {
        // The kind is Line for every type, so only the type argument can make the rows differ.
        auto* shape = new TestShape(ShapeKind::Line, {0, 0, 10, 10}, type);
        m_layer->AddShape(shape);
        return shape;
    }
    QString Cell(int row, int kind)
    {
        // The items are collected anew for each cell, so changed options or shapes show in the
        // very next call. Row numbers past the object rows address the statistic rows.
        std::vector<MeasureRowItem> items;
        m_layer->CollectRowItems(items);
        return MeasureListCellText(m_layer, items, row, kind);
    }
    // The "Gap" definition and a three-member group of it.
    ShapeGroup& AddGap(bool complete)
    {
        // Created once and then reused, so two calls give two groups of the same type, numbered
        // Gap1 and Gap2.
        if (!m_context.tables.MeatypeTable)
            m_context.tables.MeatypeTable = new std::list<Meatype>{{"6f1c2a9e-0000-4000-8000-000000000001", QStringLiteral("Gap"), {5, 5, 5}}};
        ShapeGroup& group = m_layer->groups.emplace_back();
        // The group keeps only a pointer to the characters of the guid. A std::list does not move
        // its elements, so the pointer holds as long as the entry exists.
        group.meaobjId = m_context.tables.MeatypeTable->front().guid.c_str();
        group.complete = complete;
        for (int i = 0; i < 3; ++i)
            group.members.push_back(AddTestShape());
        return group;
    }
    static QString Text(const char* key) { return parlo_string(QString::fromLatin1(key)); }

    // The settings of the set's objects.
    MeasurementContext m_context;
    QWidget m_window;
    // Declared after the context and the window, so it is destructed before the two objects it was
    // initialised with.
    LayerSet m_set;
    CLayer* m_layer = nullptr;
    MeasureSettings m_options;
    int m_angleUnit = 0;
};

TEST_F(MeasureRowsTest, StatisticRowsFollowTheObjectRowsWithTheirNumbersAndValues)
{
    AllStatistics(true);
    AddRect({0, 0, 10, 5});
    AddRect({0, 0, 20, 5});
    ASSERT_EQ(m_layer->GetMeasureRowCount(), 2);
    // Widths 10 and 20 give the mean 15. Both deviate by 5, so the squares add up to 50: over two
    // values the root is 5.00, over n - 1 = 1 it is 7.07. A null name marks an object row, whose
    // name is not checked.
    const struct
    {
        const char* name;
        const char* width;
    } expected[] = {
        {nullptr, "10.00"},    {nullptr, "20.00"}, {"ids_count", "2"},    {"ids_mean", "15.00"},
        {"ids_max", "20.00"}, {"ids_min", "10.00"}, {"ids_starddev", "5.00"}, {"ids_samstarddev", "7.07"},
    };
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        // Kind 0 is the row number, which counts on through the statistic rows: the count row
        // after two objects shows 3.
        EXPECT_EQ(Cell(row, 0), QString::number(row + 1));
        if (expected[row].name)
            EXPECT_EQ(Cell(row, kNameKind), Text(expected[row].name));
        EXPECT_EQ(Cell(row, kWidthKind), QLatin1String(expected[row].width));
    }
}

TEST_F(MeasureRowsTest, OneValueHasADeviationOfZeroAndNoSampleDeviation)
{
    AllStatistics(true);
    AddRect({0, 0, 10, 5});
    // With one object, row 0 is the object and rows 1 to 6 are the statistics, so 5 is the
    // deviation and 6 the sample deviation. The latter would divide by n - 1 = 0 and stays empty.
    EXPECT_EQ(Cell(5, kWidthKind), QStringLiteral("0.00"));
    EXPECT_EQ(Cell(6, kWidthKind), QString());
    // The name kind has no value: a statistic row keeps its name there.
    EXPECT_EQ(Cell(6, kNameKind), Text("ids_samstarddev"));
}

TEST_F(MeasureRowsTest, AngleStatisticsFollowTheAngleUnit)
{
    AllStatistics(true);
    // The line runs from (0, 10) to (0, 0) and is therefore vertical. Its angle reads 90.00 in
    // unit 1 and 0.50, half of pi, in unit 2.
    AddRect({0, 10, 0, 0}, RectSubKind::Line);
    const struct
    {
        int unit;
        const char* text;
    } cases[] = {{1, "90.00"}, {2, "0.50"}};
    for (const auto& c : cases) {
        // Only the unit changes between the passes, with no rebuild, so the texts have to be made
        // from it at the time of reading. With a single line the mean equals its own angle.
        AngleUnit = c.unit;
        EXPECT_EQ(Cell(0, kAngleKind), QLatin1String(c.text)) << c.unit;
        EXPECT_EQ(Cell(2, kAngleKind), QLatin1String(c.text)) << c.unit; // the mean
    }
}

// An object of two areas: the hollowness column shows its ratio only for the
// two-circle types; any other type shows its script value or nothing.
class TwoAreaShape : public TestShape
{
public:
    explicit TwoAreaShape(int type) : TestShape(ShapeKind::Line, {0, 0, 10, 10}, type) {}
    bool GetPartAreas(double& first, double& second) const override
    {
        // The ratio is the first area over the second in percent: 50 / 200 gives the 25.00
        // expected below.
        first = 50.0;
        second = 200.0;
        return true;
    }
};

TEST_F(MeasureRowsTest, HollownessShowsForTwoCircleTypesElseTheScriptValue)
{
    constexpr int kHollownessKind = 17;
    std::list<Luaobj> definitions(1);
    // A definition applies to a shape by its column and object kind, so both are set to match the
    // shape under test.
    definitions.front().column = kHollownessKind;
    definitions.front().objectKind = ShapeKind::Line;
    // Types 21 and 22 show the ratio, even with a definition present. Type 6 shows the script
    // value only while the definition table is set; without it the cell is empty although the
    // cached result is there.
    const struct
    {
        int type;
        bool scripts;
        QString text;
    } cases[] = {
        {21, false, QStringLiteral("25.00")},
        {22, true, QStringLiteral("25.00")},
        {6, false, QString()},
        {6, true, QStringLiteral("script")},
    };
    for (const auto& c : cases) {
        // Removes the shape of the previous case, so that row 0 is the new one.
        m_layer->Clear();
        auto* shape = new TwoAreaShape(c.type);
        shape->finished = true;
        // The cached result supplies the cell text, so no script source is needed. It is set in
        // every case, which leaves the type and the definition table to decide.
        shape->resultCache[kHollownessKind] = {QStringLiteral("script"), 7.0};
        m_layer->AddShape(shape);
        m_context.tables.LuaobjTable = c.scripts ? &definitions : nullptr;
        EXPECT_EQ(Cell(0, kHollownessKind), c.text) << c.type << c.scripts;
    }
    // The context points to a local list. The pointer has to go before the list does, because
    // TearDown still works with the context.
    m_context.tables.LuaobjTable = nullptr;
}

TEST_F(MeasureRowsTest, TextsScaleBarsAndArrowsHaveNoRowsAndNoStatisticRows)
{
    AllStatistics(true);
    // An arrow is a Rect told apart by its sub kind, the other two by their type. All statistics
    // are on, yet a layer without object rows gets no statistic rows either.
    AddRect({0, 0, 10, 10}, RectSubKind::Arrow);
    AddTestShape(ShapeTypeId::Text);
    AddTestShape(ShapeTypeId::Scalebar);
    EXPECT_EQ(m_layer->GetMeasureRowCount(), 0);
    MeasureRowTable table;
    m_layer->BuildResultRows(table);
    EXPECT_TRUE(table.rows.empty());
}

TEST_F(MeasureRowsTest, TypedGroupsGiveRowsByTheSubobjectSwitch)
{
    Rect* single = AddRect({0, 0, 4, 4});
    ShapeGroup& gap = AddGap(true);
    // The layer holds the single rectangle and three members. With subobjects that makes 1 + 3
    // rows and the group's row at index 4; without them the group follows the rectangle directly
    // at index 1.
    const struct
    {
        bool showSub;
        int rows;
        int groupRow;
    } cases[] = {{true, 5, 4}, {false, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.showSub);
        MeasureOptions().showSubobj = c.showSub;
        ASSERT_EQ(m_layer->GetMeasureRowCount(), c.rows);
        // For a group row GetMeasureRow returns null and fills this copy; for an object row it
        // returns the shape itself.
        ShapeGroup copy;
        EXPECT_EQ(m_layer->GetMeasureRow(0, copy), single);
        EXPECT_EQ(m_layer->GetMeasureRow(c.groupRow, copy), nullptr);
        EXPECT_EQ(copy.members, gap.members);
        EXPECT_EQ(Cell(c.groupRow, kNameKind), QStringLiteral("Gap1"));
        // Every member leads to the group's row.
        for (int member = 0; member < 3; ++member)
            EXPECT_EQ(m_layer->GroupRowOfShape(1 + member), c.groupRow);
        EXPECT_EQ(m_layer->GroupRowOfShape(0), -1);
        // Shape 2 is a group member. Hidden members have no list row of their own, while
        // GroupRowOfShape still leads to the group's row.
        EXPECT_EQ(MeasureListRowOfShape(m_layer, 2), c.showSub ? 2 : -1);
    }
    // Only the last member ends the group.
    EXPECT_TRUE(m_layer->EndsGroup(gap.members.back()));
    EXPECT_FALSE(m_layer->EndsGroup(gap.members.front()));
}

TEST_F(MeasureRowsTest, AnIncompleteGroupShowsOnlyItsMembersAndOnlyWithSubobjects)
{
    // A group that is not complete has no row of its own: three member rows with subobjects, none
    // without. Its shapes still count as grouped, but no group row can be found for them.
    ShapeGroup& gap = AddGap(false);
    MeasureOptions().showSubobj = false;
    EXPECT_EQ(m_layer->GetMeasureRowCount(), 0);
    MeasureOptions().showSubobj = true;
    ASSERT_EQ(m_layer->GetMeasureRowCount(), 3);
    ShapeGroup copy;
    EXPECT_EQ(m_layer->GetMeasureRow(2, copy), gap.members[2]);
    EXPECT_EQ(m_layer->GroupRowOfShape(2), -1);
    EXPECT_TRUE(m_layer->IsInGroup(gap.members[0]));
}

TEST_F(MeasureRowsTest, GroupsWithoutAMeasurementTypeOrWithANameAreNamedAccordingly)
{
    // Only there to take number 1, so that the second group of the type reads Gap2.
    AddGap(true);
    ShapeGroup& second = AddGap(true);
    QString name = QStringLiteral("untouched");
    EXPECT_TRUE(ShapeGroupGetDisplayName(second, name));
    EXPECT_EQ(name, QStringLiteral("Gap2"));
    // A name of its own replaces the type name and number.
    second.name = QStringLiteral("Mine");
    EXPECT_TRUE(ShapeGroupGetDisplayName(second, name));
    EXPECT_EQ(name, QStringLiteral("Mine"));
    // Without a measurement type and a name there is nothing to show: the function returns false
    // and must leave the caller's string as it was.
    ShapeGroup combined;
    combined.members.push_back(AddTestShape());
    name = QStringLiteral("untouched");
    EXPECT_FALSE(ShapeGroupGetDisplayName(combined, name));
    EXPECT_EQ(name, QStringLiteral("untouched"));
}

TEST_F(MeasureRowsTest, ExportRowsNumberEachLayerFromOne)
{
    MeasureOptions().staCount = true;
    RebuildStatisticRows(m_context.tables);
    AddRect({0, 0, 10, 5});
    AddRect({0, 0, 20, 5});
    // AddRect uses m_layer, so pointing it at the new layer puts the third rectangle there.
    m_layer = LayerSetAddLayer(&m_set);
    AddRect({0, 0, 30, 5});
    MeasureRowTable table;
    LayerSetBuildResultRows(&m_set, table);
    // Two rectangles and a count row, then one rectangle and a count row, make 3 + 2 rows. Numbers
    // and counts start afresh in each layer, so the count cells read 2 and 1, not 3.
    ASSERT_EQ(table.rows.size(), 5u);
    const char* numbers[] = {"1", "2", "3", "1", "2"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(MeasureCellText(table.rows[i].cells[0]), QLatin1String(numbers[i])) << i;
    EXPECT_EQ(MeasureCellText(table.rows[2].cells[kWidthKind]), QStringLiteral("2"));
    EXPECT_EQ(MeasureCellText(table.rows[4].cells[kWidthKind]), QStringLiteral("1"));
    EXPECT_EQ(MeasureCellText(table.rows[4].cells[1]), Text("ids_count"));
    EXPECT_FALSE(table.calibrated);
}

TEST_F(MeasureRowsTest, ExportColumnsHideWhatNoRowFillsButKeepSlotZero)
{
    AddRect({0, 0, 10, 5});
    MeasureRowTable table;
    m_layer->BuildResultRows(table);
    // The row number fills slot 0 in every row, so the 0 expected below can only come from the
    // layout. A column such as the width shows when the layout has it and some row fills it.
    m_context.columns.visible[0] = 0;
    MeasureColumnTable columns;
    PrepareExportColumns(columns, m_context.columns, table);
    EXPECT_EQ(columns.visible[0], 0);
    EXPECT_EQ(columns.visible[kWidthKind], 1);
    EXPECT_EQ(columns.visible[kAngleKind], 0); // a rectangle has no angle
    EXPECT_EQ(columns.visible[3], 0);          // nor a diameter
    EXPECT_EQ(columns.visible[20], 0);         // hidden in the layout already
}

TEST_F(MeasureRowsTest, ASegmentValueThatDoesNotFitEndsTheValueList)
{
    TestShape* poly = AddTestShape(ShapeTypeId::Poly);
    // Nine values of 104 units fill 944 units; the tenth does not fit, the short
    // one after it must not take its place.
    poly->segments.assign(10, 1e100);
    poly->segments.push_back(1.0);
    auto row = std::make_unique<MeasureRow>();
    FormatMeasureRow(poly, 0, *row);
    const QString values = QString::fromUtf16(row->values);
    // Eight separators stand between nine values. Each takes 104 units: 101 digits, the point and
    // two decimals, so 9 * 104 + 8 makes 944. A ninth separator would mean that the short last
    // value had slipped in.
    EXPECT_EQ(values.count(QLatin1Char(';')), 8);
    EXPECT_LT(values.size(), kMeasureValueListChars);
    poly->segments = {1.5, 2.25};
    // The same row is used again, so the second call also has to replace the long list completely.
    FormatMeasureRow(poly, 0, *row);
    EXPECT_EQ(QString::fromUtf16(row->values), QStringLiteral("1.50;2.25"));
}

TEST_F(MeasureRowsTest, ScriptResultsReadByTheirType)
{
    Luaobj real;
    Luaobj angle;
    // This value type makes a number an angle in radians, shown in the current unit: pi becomes
    // 180.00. The default definition prints its number as it is.
    angle.valueType = 2;
    AngleUnit = 1;
    // The type held by the result picks the text: bytes are taken over, numbers get two decimals,
    // booleans become words, and an empty result gives the type mismatch text.
    const struct
    {
        const Luaobj* definition;
        ScriptResult result;
        QString text;
    } cases[] = {
        {&real, QByteArray("abc"), QStringLiteral("abc")},
        {&real, 1.5, QStringLiteral("1.50")},
        {&angle, 3.141592653589793, QStringLiteral("180.00")},
        {&real, true, Text("ids_true")},
        {&real, false, Text("ids_false")},
        {&real, std::monostate{}, Text("ids_typemis")},
    };
    for (const auto& c : cases) {
        QString out;
        FormatScriptResult(out, *c.definition, c.result);
        EXPECT_EQ(out, c.text);
    }
    char16_t cell[kMeasureCellChars];
    // 300 characters are more than a cell holds. The text is cut to one less than the cell size,
    // which leaves room for the terminating zero.
    FormatScriptResultCell(cell, real, QByteArray(300, 'x'));
    EXPECT_EQ(MeasureCellText(cell).size(), kMeasureCellChars - 1);
}

TEST(MeasureTables, StatisticRowsComeFirstInTheirOwnOrder)
{
    // This test does not use the fixture, so it saves and restores the global settings itself.
    MeasureSettings saved = MeasureOptions();
    MeasureTableSet tables;
    tables.RowtypeTable = new std::list<Rowtype>{{"a", QStringLiteral("A")}, {"b", QStringLiteral("B")}};
    // Max is switched on before Count, yet Count has to come first: the order is fixed and does
    // not follow the switches. The rows "a" and "b" keep their order behind the statistics.
    MeasureOptions().staMax = true;
    MeasureOptions().staCount = true;
    RebuildStatisticRows(tables);
    ASSERT_NE(tables.RowtypeTable, nullptr);
    std::vector<std::string> guids;
    for (const Rowtype& r : *tables.RowtypeTable)
        guids.push_back(r.guid);
    EXPECT_EQ(guids, (std::vector<std::string>{StatisticRowGuid(StatisticRow::Count),
                                               StatisticRowGuid(StatisticRow::Max), "a", "b"}));
    // Drops "a" and "b", so only statistic rows are left. With all switches off the rebuild
    // removes those too, and the table pointer becomes null rather than pointing to an empty list.
    tables.RowtypeTable->remove_if([](const Rowtype& r) { return !IsStatisticRowGuid(r.guid); });
    MeasureOptions() = MeasureSettings{};
    RebuildStatisticRows(tables);
    EXPECT_EQ(tables.RowtypeTable, nullptr);
    MeasureOptions() = saved;
    EXPECT_FALSE(IsStatisticRowGuid("D03E285C-B110-44B0-B434-D05B24832546"));
    // No presets were added to these tables, so position 3 names none and is answered with an
    // empty preset.
    EXPECT_TRUE(GetColumnPresetAt(tables, 3).items.empty());
}

// --- The CSV log -------------------------------------------------------------------

class CsvLogTest : public MeasureRowsTest
{
protected:
    void SetUp() override
    {
        // The base has to run first, as it prepares the set and the context that the log settings
        // belong to.
        MeasureRowsTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_context.csvLog.path = m_dir.filePath(QStringLiteral("log.csv"));
        // The profile is not part of the fixture and keeps its values between tests, so each one
        // starts with the UTF-8 mark switched off.
        AppProfile().WriteInt(QStringLiteral("Settings"), QStringLiteral("CSVUTF8"), 0);
    }
    // A file that cannot be opened reads as empty, so this cannot tell a missing log from an empty
    // one; the test with the bad path asks for the file itself.
    QByteArray LogBytes() const
    {
        QFile file(m_context.csvLog.path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The line of a rectangle {0, 0, 10, 4}: centre (5, 2), area 10 * 4 = 40, perimeter 2 * (10 +
    // 4) = 28, two corners, width and height. Points contain a comma and are therefore quoted; a
    // column without a value leaves an empty cell.
    static constexpr const char* kRectLine =
        "\"(5.00, 2.00)\",,40.00,28.00,,\"(10.00, 4.00)\",\"(0.00, 0.00)\",,10.00,4.00,\r\n";

    QTemporaryDir m_dir;
};

TEST_F(CsvLogTest, DeletingWithTheLogOnAppendsTheRowWithoutAsking)
{
    // The recorder would answer No, so the removed shape is further proof that no question was
    // put.
    MessageBoxRecorder boxes(IDNO);
    Rect* rect = AddRect({0, 0, 10, 4});
    m_set.selection->selected = {rect};
    m_context.csvLog.on = true;
    m_layer->DeleteSelection(false);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(m_layer->shapes.empty());
    EXPECT_EQ(LogBytes(), QByteArray(kRectLine));
}

TEST_F(CsvLogTest, TheUtf8MarkStartsNewFilesOnlyAndExistingFilesKeepTheirs)
{
    const QByteArray mark("\xEF\xBB\xBF");
    const QByteArray line(kRectLine);
    // The setting matters only when the file is created: 1 puts the mark first, 0 leaves it out.
    // An existing file without a mark does not get one, and an existing mark is neither removed
    // nor doubled.
    const struct
    {
        QByteArray existing;
        int utf8Setting;
        QByteArray expected;
    } cases[] = {
        {QByteArray(), 1, mark + line},
        {QByteArray(), 0, line},
        {QByteArray("x\r\n"), 1, QByteArray("x\r\n") + line},
        {mark, 0, mark + line},
    };
    Rect* rect = AddRect({0, 0, 10, 4});
    for (const auto& c : cases) {
        QFile::remove(m_context.csvLog.path);
        // Empty content stands for no file at all, not for a file of zero length. The inner block
        // closes the file, so its bytes are written before the log function opens it.
        if (!c.existing.isEmpty()) {
            QFile file(m_context.csvLog.path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.existing);
        }
        AppProfile().WriteInt(QStringLiteral("Settings"), QStringLiteral("CSVUTF8"), c.utf8Setting);
        // Called directly with the path and the shapes, without switching the log on.
        AppendShapesToCsvLog(m_context.csvLog.path, {rect});
        EXPECT_EQ(LogBytes(), c.expected) << c.existing.toStdString() << c.utf8Setting;
    }
}

TEST_F(CsvLogTest, CellsWithCommasOrQuotesAreQuotedAndAClosingSetAppendsAll)
{
    // The inner quote is doubled and the whole cell is put in quotes.
    EXPECT_EQ(CsvCell(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(CsvCell(QStringLiteral(" a\nb")), QStringLiteral("\" a\nb\"")) << "line breaks are quoted too";
    AddRect({0, 0, 10, 4});
    AddRect({0, 0, 10, 4});
    m_context.csvLog.on = true;
    // Closing the set with the log on writes both shapes, one line each. TearDown destroys the
    // same set again, so LayerSetDestroy has to cope with a second call.
    LayerSetDestroy(&m_set);
    EXPECT_EQ(LogBytes(), QByteArray(kRectLine) + QByteArray(kRectLine));
}

TEST_F(CsvLogTest, AnUnwritablePathShowsTheErrorBoxAndWritesNothing)
{
    MessageBoxRecorder boxes;
    Rect* rect = AddRect({0, 0, 10, 4});
    // The folder "missing" does not exist and is not created on the way, so opening the log fails
    // and exactly one box reports it.
    m_context.csvLog.path = m_dir.filePath(QStringLiteral("missing/log.csv"));
    AppendShapesToCsvLog(m_context.csvLog.path, {rect});
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_FALSE(QFile::exists(m_context.csvLog.path));
}

} // namespace

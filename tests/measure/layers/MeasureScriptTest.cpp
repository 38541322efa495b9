// Measurement scripts in real LuaJIT: the result types and their texts, the tables
// the objects hand to scripts, the script cells of the measurement list with their
// caches, group scripts and user rows, and the time limit of a run.

#include "measure/objects/MeasurementContext.h"
#include "measure/objects/MeasureRows.h"
#include "measure/objects/MeasureScript.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/Line2.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/Point.h"
#include "measure/objects/Poly.h"
#include "measure/objects/Rect.h"
#include "measure/objects/ScriptDefinitions.h"
#include "measure/objects/ShapeScripts.h"
#include "measure/units/LengthUnitTable.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QWidget>

#include <list>
#include <numbers>
#include <string>

namespace {

using namespace std::string_literals;

constexpr int kRectKind = 6;       // RECT2
constexpr int kScriptColumn = 26;  // a column only scripts fill
constexpr int kMillimetre = 3;

// Expected texts are looked up by key instead of being spelled out, so a reworded string table
// breaks no test. SetUp has to load the table with parlo_init before a lookup means anything.
QString Tr(const char* key)
{
    return parlo_string(QLatin1String(key));
}

// Runs against one active layer set with a single layer. Options, unit indexes and the active set
// are process-wide, so TearDown has to put back what SetUp and the tests change, or the next test
// would start from it.
class MeasureScriptTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        // The dot goes in before the copy is taken, so the options that TearDown restores carry it
        // too. The test itself runs on a default-constructed MeasureSettings, which replaces them
        // right after the copy.
        MeasureOptions().decimalSeparator = u'.';
        m_options = MeasureOptions();
        MeasureOptions() = MeasureSettings();
        // A path that no machine is expected to have keeps an installed unit file from changing
        // the results. The tests still index entries 0 and 3 of LengthUnitTable after this call.
        LoadLengthUnits(QStringLiteral("/nonexistent/norvane.unit"));
        CurrentLengthUnit = 0;
        AngleUnit = 1;
        SetFactoryColumnLayout(m_context.columns);
        LayerSetInit(&m_set, &m_window, nullptr, &m_context);
        LayerSetSetImageRect(&m_set, {0, 0, 200, 150});
        m_layer = LayerSetAddLayer(&m_set);
        MakeLayerSetActive(&m_set);
    }
    void TearDown() override
    {
        // The set goes first, while the context it was initialised with is still complete. After
        // that the table pointers are only cleared, not freed: they refer to lists that belong to
        // the fixture or to a test. The statistic rows are rebuilt last, from the restored
        // options.
        LayerSetDestroy(&m_set);
        MakeLayerSetActive(nullptr);
        MeasureOptions() = m_options;
        CurrentLengthUnit = 0;
        AngleUnit = 1;
        m_context.tables.LuaobjTable = nullptr;
        m_context.tables.MeatypeTable = nullptr;
        m_context.tables.RowtypeTable = nullptr;
        RebuildStatisticRows(m_context.tables);
    }

    // Pixels per unit: the millimetre at `pixels` pixels per millimetre.
    void Calibrate(double pixels)
    {
        // After Calibrate(2.0) a 10 x 4 pixel rectangle measures 5 x 2. Only the unit and the
        // resolution are written here. Cached script values are not dropped, so a test that has
        // already read a cell clears the caches itself.
        CurrentLengthUnit = kMillimetre;
        m_set.resolution = pixels * LengthUnitTable[kMillimetre].factor;
    }

    // Flags the shape as finished by default because the script cell of an unfinished shape shows
    // ids_na instead of a value. A test that needs a shape still being drawn resets the flag
    // afterwards.
    template <typename T>
    T* Add(T* shape, bool finished = true)
    {
        m_layer->AddShape(shape);
        shape->finished = finished;
        return shape;
    }
    // One class covers rectangles, lines and arrows through the sub-kind. For a line the four
    // numbers are its two end points: {0, 0, 30, 40} has length 50. Script definitions tell the
    // sub-kinds apart, so a line needs ShapeKind::Line instead of kRectKind.
    Rect* AddRect(ShapeRect r, int subKind = RectSubKind::Rectangle)
    {
        return Add(new Rect(subKind, r));
    }
    // The vertices are assigned directly instead of being drawn, so the bounds have to be
    // recomputed by hand before the layer receives the polygon.
    Poly* AddPolygon(const std::vector<QPoint>& vertices)
    {
        auto* poly = new Poly(PolyType::Polygon);
        poly->vertices = vertices;
        poly->UpdateBounds();
        return Add(poly);
    }

    // A single-object script definition for the rectangle kind and a column.
    Luaobj& Define(const std::string& code, int column = kScriptColumn, int objectKind = kRectKind)
    {
        // Appends, so the order of Define calls is the order of the table, which matters when two
        // definitions serve the same column. The std::list keeps earlier references valid while
        // more are added; tests go on editing a returned definition through its reference.
        Luaobj& definition = m_definitions.emplace_back();
        definition.code = code;
        definition.column = column;
        definition.objectKind = objectKind;
        m_context.tables.LuaobjTable = &m_definitions;
        return definition;
    }

    // The text of a script run over objects, as a cell shows it.
    QString Run(const std::vector<Shape*>& shapes, const std::string& code, std::uint8_t type = LuaReal)
    {
        // Goes straight from script to text with no cell, column or cache in between. The
        // definition is a throwaway that carries nothing but the value type, which decides whether
        // a number is formatted as a plain value or as an angle.
        Luaobj definition;
        definition.valueType = type;
        QString text;
        FormatScriptResult(text, definition, RunMeasureScript(shapes, code));
        return text;
    }

    QString Cell(int row, int kind)
    {
        // The items are collected anew on each call, so an outdated value in a cell can come only
        // from a script cache. A row index just past the items reaches the rows below them: with
        // two items, row 2 is the first user row.
        std::vector<MeasureRowItem> items;
        m_layer->CollectRowItems(items);
        return MeasureListCellText(m_layer, items, row, kind);
    }

    // The settings of the set's objects.
    MeasurementContext m_context;
    QWidget m_window;
    LayerSet m_set;
    CLayer* m_layer = nullptr;
    MeasureSettings m_options;
    std::list<Luaobj> m_definitions;
};

// Pins down which failures are silent. A chunk that does not compile or raises an error before
// main shows the same ids_typemis as a result of an unusable type, while an error raised inside
// main reaches the cell as Lua's message.
TEST_F(MeasureScriptTest, ResultsAreTypedAndFormattedAsTheirCellsShowThem)
{
    Rect* rect = AddRect({0, 0, 10, 4});
    const QString noValue = Tr("ids_typemis");
    const struct
    {
        const char* what;
        // A std::string instead of a C string, because one case holds a zero byte. The s suffix on
        // that literal keeps the bytes after the zero, and the script's answer of 3 for #'a\0b'
        // shows that the code is passed on by length.
        std::string code;
        std::uint8_t type;
        QString text;
    } cases[] = {
        {"a boolean", "function main(o, i) return true end", LuaReal, Tr("ids_true")},
        {"a numeric string", "function main(o, i) return '12' end", LuaReal, QStringLiteral("12.00")},
        {"a text", "function main(o, i) return 'abc' end", LuaReal, QStringLiteral("abc")},
        {"a syntax error", "function main(o, i) return 1 +", LuaReal, noValue},
        {"a table", "function main(o, i) return {} end", LuaReal, noValue},
        {"nothing", "function main(o, i) end", LuaReal, noValue},
        {"an error before main", "error('early')", LuaReal, noValue},
        {"an angle", "function main(o, i) return math.pi / 2 end", LuaAngle,
         FormatSingle(std::numbers::pi / 2 * AngleFactor(AngleUnit))},
        {"the info table", "function main(o, i) return i.unitabbr .. i.unitratio .. ';' .. i.resolution end",
         LuaReal, LengthUnitTable[0].abbreviation + QString::number(LengthUnitTable[0].factor) + ";0"},
        {"a chunk with a zero byte", "function main(o, i) return #'a\0b' end"s, LuaReal,
         QStringLiteral("3.00")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run({rect}, c.code, c.type), c.text) << c.what;

    // A run-time error keeps Lua's message with its position.
    const QString error = Run({rect}, "function main(o, i)\n error('bad')\nend");
    EXPECT_TRUE(error.contains(QStringLiteral("bad"))) << error.toStdString();
    // The script puts error on its second line, after the \n, so the position in the message has
    // to read 2.
    EXPECT_TRUE(error.contains(QStringLiteral(":2:"))) << error.toStdString();
    // With no objects the run yields nothing although main would return 1. The variant is checked
    // directly because the cell text could not tell this from a result of a wrong type.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(RunMeasureScript({}, "function main() return 1 end")));
}

// A stopped run gives the stop text as its result, also when the loop sits in the chunk outside
// main, where an ordinary error gives no value at all.
TEST_F(MeasureScriptTest, AScriptThatNeverEndsIsStopped)
{
    Rect* rect = AddRect({0, 0, 10, 4});
    const struct
    {
        const char* what;
        // The last two scripts try to outlive the stop. A pcall in a loop catches a stop raised as
        // a Lua error and starts over, so one error is not enough. Code compiled by LuaJIT does
        // not call hooks, so a script must not get the compiler running; its jit.on sits in a
        // pcall so that the loop is reached even if that call fails.
        const char* code;
    } cases[] = {
        {"in main", "function main(o, i) while true do end end"},
        {"in the chunk", "while true do end"},
        {"catching the stop", "function main(o, i) while true do pcall(function() while true do end end) end end"},
        {"switching the compiler on", "function main(o, i) pcall(function() jit.on() end) while true do end end"},
    };
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const ScriptResult result = RunMeasureScript({rect}, c.code);
        EXPECT_LT(clock.elapsed(), 3 * kMeasureScriptTimeLimitMs) << c.what;
        // Has to be an ASSERT: std::get on the next line throws when the variant holds another
        // alternative.
        ASSERT_TRUE(std::holds_alternative<QByteArray>(result)) << c.what;
        EXPECT_EQ(std::get<QByteArray>(result), QByteArray(kScriptStoppedText)) << c.what;
    }
    // The next run starts with a fresh allowance.
    EXPECT_EQ(Run({rect}, "function main(o, i) return 2 end"), "2.00");
}

// Each script either names something that must be absent or uses up time or memory. The end of the
// test checks the other side, that load, math and bit still work: 3 from the loaded chunk plus
// bit.band(5, 3), which is 1, gives 4.00.
TEST_F(MeasureScriptTest, ScriptsRunInASandbox)
{
    Rect* rect = AddRect({0, 0, 10, 4});
    // Each ends with a message and takes nothing from the machine.
    const struct
    {
        const char* what;
        const char* body;
        // Lua names the global in its error when a script indexes or calls a nil one, so the
        // quoted name shows that the library is missing and not that the call failed for another
        // reason. The memory cases need a limit of their own: a string that doubles passes 1 GiB
        // after 30 steps, long before time runs out. Appending n to the 1e5 characters makes each
        // string distinct, since Lua stores equal strings once.
        const char* message;
    } cases[] = {
        {"files", "io.open('/tmp/x', 'w')", "'io'"},
        {"processes", "os.execute('true')", "'os'"},
        {"other modules", "require('socket')", "'require'"},
        {"C functions", "ffi.C.system('true')", "'ffi'"},
        {"the loader of files", "dofile('/etc/passwd')", "'dofile'"},
        {"removing the time limit", "debug.sethook() while true do end", "'debug'"},
        {"an endless loop", "while true do end", kScriptStoppedText},
        {"an endless loop in a coroutine", "coroutine.wrap(function() while true do end end)()", kScriptStoppedText},
        {"memory without end", "local s = 'x' while true do s = s .. s end", kScriptMemoryText},
        {"a table without end", "local t = {} for n = 1, 1e9 do t[n] = string.rep('x', 1e5) .. n end",
         kScriptMemoryText},
        {"a binary chunk", "local f, e = load(string.dump(function() return 1 end)) return e", "binary"},
    };
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const ScriptResult result = RunMeasureScript({rect}, "function main(o, i) "s + c.body + " end");
        EXPECT_LT(clock.elapsed(), 3 * kMeasureScriptTimeLimitMs) << c.what;
        // Error messages and texts returned by a script arrive in the same alternative. The binary
        // chunk case relies on that: load returns nil and a message, and the script hands the
        // message back as its ordinary result.
        ASSERT_TRUE(std::holds_alternative<QByteArray>(result)) << c.what;
        EXPECT_TRUE(std::get<QByteArray>(result).contains(c.message)) << c.what << ": "
                                                                       << std::get<QByteArray>(result).toStdString();
    }

    // A binary chunk as the script itself: refused before it runs, and on the
    // check before it is stored.
    const std::string binary = "\x1bLJ\x02\x00";
    // ESC followed by LJ is how LuaJIT's bytecode dumps begin, which is enough to mark the string
    // as binary. The run itself gives no value and no reason, just as for a syntax error; the
    // reason comes from TestMeasureScript.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(RunMeasureScript({rect}, binary)));
    QByteArray message;
    EXPECT_FALSE(TestMeasureScript(binary, message));
    EXPECT_TRUE(message.contains("binary")) << message.toStdString();
    // Text chunks still load.
    EXPECT_EQ(Run({rect}, "function main(o, i) return load('return 3')() + math.floor(bit.band(5, 3)) end"), "4.00");
}

TEST_F(MeasureScriptTest, NoScriptRunsWhereTheTimeLimitCannotReach)
{
    Rect* rect = AddRect({0, 0, 10, 4});
    // Finalizers run with the hooks off and patterns inside one C call: each of
    // these held the program for good. Each now ends within the limit with a message.
    const std::string subject = "local s = string.rep('a', 60) ";
    // The subject has 60 letters a and no b, so the match must fail, but a backtracking matcher
    // first tries every way to share the letters among 30 stars, more than 10^23 of them. All of
    // that happens inside one C call, where a hook that counts VM instructions never fires.
    const std::string explosive = "local p = string.rep('a*', 30) .. 'b' ";
    const struct
    {
        const char* what;
        std::string body;
        // Not every message here is a failure. LuaJIT ignores __gc on plain tables, so that script
        // reaches its return 'collected'. The plain search has to finish and find nothing;
        // comparing naively would take about 2^44 steps for a 2^24 subject and a 2^20 pattern. Its
        // tostring turns the nil into a text, as a bare nil would give no value.
        const char* message;
    } cases[] = {
        {"a finalizer that loops",
         "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end p = nil collectgarbage()",
         "'newproxy'"},
        {"a table's finalizer, which LuaJIT ignores",
         "setmetatable({}, {__gc = function() while true do end end}) collectgarbage() return 'collected'", "collected"},
        {"stopping the collector", "collectgarbage('stop')", "collectgarbage('stop')"},
        {"a pattern that backtracks without end", subject + explosive + "return string.find(s, p)",
         kScriptStoppedText},
        {"the same as a method", subject + explosive + "return s:match(p)", kScriptStoppedText},
        {"through gsub", subject + explosive + "return (string.gsub(s, p, 'x'))", kScriptStoppedText},
        {"through gmatch", subject + explosive + "for m in s:gmatch(p) do end", kScriptStoppedText},
        {"nested in gsub's function",
         subject + explosive + "return (string.gsub('x y z', '%a', function(c) return s:find(p) end))",
         kScriptStoppedText},
        {"caught and tried again", subject + explosive + "while true do pcall(string.find, s, p) end",
         kScriptStoppedText},
        {"a plain search over a long subject",
         "return tostring(string.find(string.rep('a', 2^24), string.rep('a', 2^20) .. 'b', 1, true))", "nil"},
    };
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const ScriptResult result = RunMeasureScript({rect}, "function main(o, i) " + c.body + " end");
        EXPECT_LT(clock.elapsed(), kMeasureScriptTimeLimitMs + 1500) << c.what;
        ASSERT_TRUE(std::holds_alternative<QByteArray>(result)) << c.what;
        EXPECT_TRUE(std::get<QByteArray>(result).contains(c.message))
            << c.what << ": " << std::get<QByteArray>(result).toStdString();
    }
    // Collecting and counting still work, and so do ordinary patterns.
    EXPECT_EQ(Run({rect}, "function main(o, i) collectgarbage() collectgarbage('step') "
                          "return collectgarbage('count') > 0 and ('w=12'):match('%w+=(%d+)') end"),
              "12.00");

    // The check before a script is stored runs under the same limits: a chunk that
    // makes a finalizer or an endless pattern is refused within the limit.
    for (const std::string& code :
         {"local p = newproxy(true) getmetatable(p).__gc = function() while true do end end"s,
          subject + explosive + "string.find(s, p)"}) {
        QElapsedTimer clock;
        clock.start();
        QByteArray message;
        // Neither chunk is wrapped in main, and both are valid Lua. A check that merely compiled
        // them would accept them, so the refusal shows that the chunk is really executed.
        EXPECT_FALSE(TestMeasureScript(code, message)) << code;
        EXPECT_FALSE(message.isEmpty()) << code;
        EXPECT_LT(clock.elapsed(), kMeasureScriptTimeLimitMs + 1500) << code;
    }
}

TEST_F(MeasureScriptTest, ObjectsDescribeThemselvesToScripts)
{
    MeasureOptions().autoName = true;
    auto* point = Add(new Point(QPoint(10, 20)));
    // The name Pt1 depends on autoName, switched on above. The group field is nil because the
    // point belongs to no group; tostring is needed since Lua cannot concatenate nil.
    EXPECT_EQ(Run({point}, "function main(o, i) local p = o[1] return p.type .. ':' .. p.name .. ':' .. #p.pt .. "
                           "':' .. p.pt[1].x .. ',' .. p.pt[1].y .. ':' .. tostring(p.group) end"),
              "point:Pt1:1:10,20:nil");

    const std::string segments = "function main(o, i) return #o[1].segmentlength end";
    // Taking the length of a missing field would raise an error and show its message. The
    // ids_typemis text therefore means that the two-point polygon stopped the run as a whole. With
    // three vertices the closing edge counts too, hence three segments.
    EXPECT_EQ(Run({AddPolygon({{0, 0}, {40, 0}})}, segments), Tr("ids_typemis")) << "two points";
    EXPECT_EQ(Run({AddPolygon({{0, 0}, {40, 0}, {0, 30}})}, segments), "3.00");

    auto* parallel = Add(new Line2(Line2SubKind::ParallelAny, {10, 10, 10, 10}));
    parallel->pointList = {{10, 10}, {110, 10}, {60, 30}};
    // The points are set by hand, so the count has to be kept in step with the list. The first two
    // lie on y = 10 and the third on y = 30, which gives the distance of 20.
    parallel->pointCount = 3;
    EXPECT_EQ(Run({parallel}, "function main(o, i) local p = o[1] return p.type .. #p.pt .. ':' .. p.distance end"),
              "parallelany3:20");

    // A 10 x 4 rectangle at 2 pixels per unit.
    Calibrate(2.0);
    Rect* rect = AddRect({0, 0, 10, 4});
    // Width, height and area are in the calibrated unit, 5 x 2 = 10, but points stay in pixels:
    // pt[2].x is the right edge at 10, not 5. The numbers have no decimals because Lua's own
    // concatenation formats them, not the cell.
    EXPECT_EQ(Run({rect}, "function main(o, i) local r = o[1] return r.width .. 'x' .. r.height .. ' ' .. r.area "
                          ".. ' ' .. r.pt[2].x end"),
              "5x2 10 10");

    // An arrow cannot be described: a run over it gives nothing.
    Rect* arrow = AddRect({0, 0, 10, 4}, RectSubKind::Arrow);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        RunMeasureScript({rect, arrow}, "function main(o, i) return 1 end")));
}

TEST_F(MeasureScriptTest, ScriptColumnsShowTheirValuesInTheList)
{
    Define("function main(objects, info) return objects[1].width * objects[1].height end");
    AddRect({0, 0, 10, 4});
    EXPECT_EQ(Cell(0, kScriptColumn), "40.00");

    m_definitions.front().code = "function main(objects, info) return objects[1].width end";
    // The cell above has already stored 40.00 for this object, and editing a definition's code in
    // place tells no cache about it.
    ClearScriptCaches();
    Calibrate(2.0);
    EXPECT_EQ(Cell(0, kScriptColumn), "5.00");

    // Still being drawn: no value yet; no definition for the column: the caller's.
    auto* drawn = AddRect({0, 0, 6, 6});
    drawn->finished = false;
    EXPECT_EQ(Cell(1, kScriptColumn), Tr("ids_na"));
    QString untouched = QStringLiteral("kept");
    // False tells the caller that no script serves the column and that its own text stands. The
    // rectangle is still unfinished here, yet the answer is not ids_na, so the missing definition
    // decides before the drawing state does.
    EXPECT_FALSE(FormatObjectScriptCell(*drawn, kScriptColumn + 1, untouched, true));
    EXPECT_EQ(untouched, "kept");
}

TEST_F(MeasureScriptTest, CachedValuesSpareTheScriptUntilTheObjectChanges)
{
    Define("function main(o, i) return o[1].width end");
    Rect* rect = AddRect({0, 0, 10, 4});
    EXPECT_EQ(Cell(0, kScriptColumn), "10.00");
    // The object reshaped without telling its results: a repaint shows the cache.
    rect->DragHandle(5, 20, 4, 0);
    EXPECT_EQ(Cell(0, kScriptColumn), "10.00") << "a repaint";

    // A drag step keeps the cache; the release drops it.
    rect->InvalidateResults(true, true);
    EXPECT_EQ(Cell(0, kScriptColumn), "10.00");
    // The first argument tells a drag step from the end of the drag. With true the old 10.00
    // stays, which spares a script run per mouse move; with false the next read runs the script on
    // the new width of 20.
    rect->InvalidateResults(false, true);
    EXPECT_EQ(Cell(0, kScriptColumn), "20.00");

    // Changed definitions: every cache goes.
    m_definitions.front().code = "function main(o, i) return o[1].height end";
    ClearScriptCaches();
    EXPECT_EQ(Cell(0, kScriptColumn), "4.00");
}

TEST_F(MeasureScriptTest, TheFirstDefinitionThatEvaluatesServesTheNumber)
{
    // A user column and two definitions for it; the first cannot describe a line.
    Coltype column{"col", QStringLiteral("Spread")};
    Luaobj& first = Define("function main(o, i) return 'x' .. o[1].length end", 0, ShapeKind::Line);
    // A definition for a user column is tied to it by this pointer, which is why Define gets 0 as
    // the column number. Lookups then use column.kind.
    first.columnType = &column;
    Luaobj& second = Define("function main(o, i) return o[1].length * 2 end", 0, ShapeKind::Line);
    second.columnType = &column;
    Rect* line = AddRect({0, 0, 30, 40}, RectSubKind::Line);

    QString text;
    EXPECT_TRUE(FormatObjectScriptCell(*line, column.kind, text, false));
    EXPECT_EQ(text, "x50") << "the cell takes the first definition";
    double value = 0.0;
    // A text result ends the search. The second definition would give a number, but it is not
    // tried as long as the first one runs.
    EXPECT_FALSE(EvaluateObjectScriptCell(*line, value, column.kind, false)) << "the first evaluates to text";
    EXPECT_FALSE(ScriptDefMatchesColumn(first, kScriptColumn));
    EXPECT_TRUE(ScriptDefMatchesColumn(first, column.kind));

    // Once the first cannot run at all, the second serves.
    first.objectKind = ShapeKind::Point;
    // The first definition now asks for points, so it no longer applies to the line, and the
    // second gives 50 * 2 = 100.
    EXPECT_TRUE(EvaluateObjectScriptCell(*line, value, column.kind, false));
    EXPECT_DOUBLE_EQ(value, 100.0);
}

TEST_F(MeasureScriptTest, GroupScriptsRunOverTheMembersOfCompleteGroups)
{
    // Without sub-objects the members have no rows of their own, so the two lines and their group
    // make a single row.
    MeasureOptions().showSubobj = false;
    m_context.tables.MeatypeTable = new std::list<Meatype>{{"gap-id", QStringLiteral("Gap"), {5, 5}}};
    Luaobj& script = Define("function main(o, i) return #o + o[1].group end", kScriptColumn, 42);
    script.measurementType = &m_context.tables.MeatypeTable->front();
    Rect* a = AddRect({0, 0, 10, 0}, RectSubKind::Line);
    Rect* b = AddRect({0, 5, 10, 5}, RectSubKind::Line);
    ShapeGroup& group = m_layer->groups.emplace_back();
    group.meaobjId = m_context.tables.MeatypeTable->front().guid.c_str();
    group.members = {a, b};
    group.complete = false;
    QString text;
    // True with ids_na means that a script serves the column but has no value yet, the same answer
    // an unfinished object gives.
    EXPECT_TRUE(FormatGroupScriptCell(kScriptColumn, text, group, true));
    EXPECT_EQ(text, Tr("ids_na")) << "an open group";

    group.complete = true;
    ASSERT_EQ(m_layer->GetMeasureRowCount(), 1);
    // The script adds the member count and the group number, 2 + 0, so group numbers passed to
    // scripts start at zero.
    EXPECT_EQ(Cell(0, kScriptColumn), "2.00") << "two members, the group's row 0";
    double value = 0.0;
    EXPECT_TRUE(EvaluateGroupScriptCell(kScriptColumn, group, true, value));
    EXPECT_DOUBLE_EQ(value, 2.0);

    // A member that cannot be described empties every group script.
    b->subKind = RectSubKind::Arrow;
    // Invalidating a member has to reach the cache of the group that holds it. Otherwise the cell
    // would go on showing the 2.00 computed before the line became an arrow.
    b->InvalidateResults(false, false);
    EXPECT_TRUE(group.cache.empty());
    EXPECT_TRUE(FormatGroupScriptCell(kScriptColumn, text, group, true));
    EXPECT_EQ(text, Tr("ids_typemis"));
    delete m_context.tables.MeatypeTable;
}

TEST_F(MeasureScriptTest, AUserRowRunsOverTheMeasurableObjects)
{
    std::list<Rowtype> rows{{"user-row", QStringLiteral("Objects")}};
    m_context.tables.RowtypeTable = &rows;
    Luaobj& script = Define("function main(o, i) local s = '' for k = 1, #o do s = s .. o[k].type end return s end",
                            kScriptColumn, 0);
    // This pointer makes the definition a script of the user row instead of one for single
    // objects.
    script.rowType = &rows.front();
    AddRect({0, 0, 10, 4});
    AddRect({0, 0, 10, 4}, RectSubKind::Arrow);
    AddRect({0, 0, 10, 10}, RectSubKind::Line);
    ASSERT_EQ(m_layer->GetMeasureRowCount(), 2);
    // The arrow has to be left out of the objects handed over, since one object that cannot be
    // described empties the whole run. The other two arrive in layer order.
    EXPECT_EQ(Cell(2, kScriptColumn), "rectline");
    // The list is local and is gone before TearDown destroys the layer set, so the context must
    // let go of it here.
    m_context.tables.RowtypeTable = nullptr;
}

} // namespace

// The five measurement tables: their files, the rules that drop incomplete
// records, the statistic rows, and the bundle that carries them all.

#include "measure/settings/MeasureTableFiles.h"

#include "core/AppDataPath.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/ScriptDefinitions.h"
#include "measure/settings/ColumnLayout.h"
#include "measure/settings/TableBundle.h"
#include "platform/Dpi.h"
#include "tests/support/TestMeasureTables.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace {

// The length is passed explicitly because an id is raw bytes: a zero byte inside it would
// otherwise end the array early.
QByteArray Id(const MeasureFileId& id)
{
    return QByteArray(reinterpret_cast<const char*>(id.data()), 16);
}

QString TablePath(const char* extension)
{
    QString path;
    GetAppDataFilePath(path, QString::fromLatin1(extension));
    return path;
}

// A missing file and an empty one both give an empty array. Tests that need to know whether a file
// is gone ask QFileInfo::exists instead.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper, not the test that called it, though the test is still
// marked as failed. The file is closed on return, so the bytes can be read back at once.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The scripts go first because they hold plain pointers to records of the row, column and
// measurement type tables. Each global pointer is set to null before its list is deleted, so none
// is left pointing at freed records.
void ClearTables()
{
    DeleteLuaobjList(std::exchange(TestMeasureTables().LuaobjTable, nullptr));
    DeleteRowtypeList(std::exchange(TestMeasureTables().RowtypeTable, nullptr));
    DeleteColtypeList(std::exchange(TestMeasureTables().ColtypeTable, nullptr));
    DeleteMeatypeList(std::exchange(TestMeasureTables().MeatypeTable, nullptr));
    delete std::exchange(TestMeasureTables().ColpresetTable, nullptr);
}

// Loads the tables in the order a start needs. A script names its measurement, column and row type
// by guid and is given pointers to the loaded records, so those three tables must be there before
// LoadLuaobjs; a script whose reference is not found may be dropped.
void LoadAll()
{
    ClearTables();
    LoadMeatypes(TestMeasureTables());
    LoadColtypes(TestMeasureTables());
    LoadRowtypes(TestMeasureTables());
    LoadLuaobjs(TestMeasureTables());
    LoadColumnPresets(TestMeasureTables());
}

// In order: measurement types, column types, row types, scripts and column presets.
constexpr const char* kExtensions[] = {".joj", ".jco", ".jro", ".jlu", ".jct"};

// The tables, the options and the files in the application data folder are shared by the whole
// process, so the fixture resets them before and after each test. Tests fill the tables in memory,
// save them, and then compare either the bytes of the files or the records that LoadAll brings
// back.
class MeasureTableFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        Reset();
    }
    void TearDown() override
    {
        Reset();
    }
    // Tests also call this halfway, to stand where a first start would: no tables, default
    // options, the factory layout and no table files. What they load or import afterwards can then
    // only come from what they wrote outside these files or write next.
    void Reset()
    {
        ClearTables();
        MeasureOptions() = MeasureSettings();
        SetScreenDpi(96, 96);
        SetFactoryColumnLayout(m_columns);
        for (const char* extension : kExtensions)
            QFile::remove(TablePath(extension));
    }

    // One record of each type, the script objects referring to each kind of record.
    static void FillTables()
    {
        // The record types are created before the scripts, which take the addresses of their first
        // records. The tables are std::list, so these addresses stay good when a test appends more
        // records later.
        TestMeasureTables().MeatypeTable = new std::list<Meatype>{{"m-1", QString::fromUtf8("Spalt \u00e4"), {5, 31, 7, 2}}};
        TestMeasureTables().ColtypeTable = new std::list<Coltype>{{"c-1", QStringLiteral("Depth")}};
        TestMeasureTables().RowtypeTable = new std::list<Rowtype>{{"r-1", QStringLiteral("Total")}};
        TestMeasureTables().LuaobjTable = new std::list<Luaobj>;
        // The four scripts cover the kinds of reference: a built-in column by number (5 and 3), a
        // user column by pointer with the number 0, a measurement type, and a row type.
        TestMeasureTables().LuaobjTable->push_back({LuaLength, "l-1", "return 1", 5, nullptr, 2, nullptr, nullptr});
        // The two bytes after "return " are one letter in UTF-8. Script code is kept as bytes, so
        // the same two bytes must come back from the file.
        TestMeasureTables().LuaobjTable->push_back({LuaArea, "l-2", "return \xc3\xa4", 0, &TestMeasureTables().ColtypeTable->front(), 31, nullptr, nullptr});
        TestMeasureTables().LuaobjTable->push_back({LuaString, "l-3", "x", 3, nullptr, 42, &TestMeasureTables().MeatypeTable->front(), nullptr});
        TestMeasureTables().LuaobjTable->push_back({LuaBool, "l-4", "y", 0, &TestMeasureTables().ColtypeTable->front(), 0, nullptr, &TestMeasureTables().RowtypeTable->front()});
        // Item 1 is a built-in column and has no guid. Item 128 is a user column and is tied to
        // its column type by the guid "c-1", not by a pointer.
        TestMeasureTables().ColpresetTable = new std::vector<Colpreset>{
            {QStringLiteral("Narrow"), {{1, 80, 1, ""}, {128, 60, 0, "c-1"}}}};
    }

    // The measurement list's layout, which bundles carry.
    MeasureColumnTable m_columns;
};

TEST_F(MeasureTableFilesTest, AOneRecordTableIsTheIdThenTheIndentedArray)
{
    TestMeasureTables().ColtypeTable = new std::list<Coltype>{{"c-1", QString::fromUtf8("Tiefe \u00fc")}};
    ASSERT_TRUE(SaveColtypes(TestMeasureTables()));
    // The comparison pins the whole file: the raw id with no separator after it, an indent of four
    // spaces, the name as plain UTF-8 and not as an escape, and no line end after the last
    // bracket.
    EXPECT_EQ(ReadBytes(TablePath(".jco")),
              Id(kColtypeFileId) + "[\n    {\n        \"guid\": \"c-1\",\n        \"name\": \"Tiefe \xc3\xbc\"\n    }\n]");
}

TEST_F(MeasureTableFilesTest, EveryRecordTypeComesBackFromItsFile)
{
    FillTables();
    // All five files must be written before LoadAll, because it starts by deleting the tables in
    // memory.
    ASSERT_TRUE(SaveMeatypes(TestMeasureTables()) && SaveColtypes(TestMeasureTables()) && SaveRowtypes(TestMeasureTables()) && SaveLuaobjs(TestMeasureTables()) && SaveColumnPresets(TestMeasureTables()));
    LoadAll();

    // A table that loads no record leaves its pointer null, so this has to hold before front() is
    // used.
    ASSERT_TRUE(TestMeasureTables().MeatypeTable && TestMeasureTables().ColtypeTable && TestMeasureTables().RowtypeTable && TestMeasureTables().LuaobjTable && TestMeasureTables().ColpresetTable);
    const Meatype& type = TestMeasureTables().MeatypeTable->front();
    EXPECT_EQ(type.guid, "m-1");
    EXPECT_EQ(type.name, QString::fromUtf8("Spalt \u00e4"));
    EXPECT_EQ(type.steps, (std::vector<std::int32_t>{5, 31, 7, 2})) << "the two-point ellipse keeps its code";
    EXPECT_EQ(TestMeasureTables().ColtypeTable->front().name, "Depth");
    EXPECT_EQ(TestMeasureTables().RowtypeTable->front().name, "Total");
    ASSERT_EQ(TestMeasureTables().LuaobjTable->size(), 4u);
    // The copy is only there to be indexed. The pointers inside the copied records still lead to
    // the live tables.
    const std::vector<Luaobj> scripts(TestMeasureTables().LuaobjTable->begin(), TestMeasureTables().LuaobjTable->end());
    // The references are compared as addresses of the newly loaded records. The records that
    // FillTables made are deleted by now, so a match shows that each guid was looked up again.
    // Plain void pointers let three record types and null share one table.
    const struct
    {
        std::uint8_t valueType;
        const char* code;
        std::int32_t column, objectKind;
        const void* columnType;
        const void* measurementType;
        const void* rowType;
    } expected[] = {
        {LuaLength, "return 1", 5, 2, nullptr, nullptr, nullptr},
        {LuaArea, "return \xc3\xa4", 0, 31, &TestMeasureTables().ColtypeTable->front(), nullptr, nullptr},
        {LuaString, "x", 3, 42, nullptr, &TestMeasureTables().MeatypeTable->front(), nullptr},
        {LuaBool, "y", 0, 0, &TestMeasureTables().ColtypeTable->front(), nullptr, &TestMeasureTables().RowtypeTable->front()},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(scripts[i].valueType, expected[i].valueType);
        EXPECT_EQ(scripts[i].code, expected[i].code);
        EXPECT_EQ(scripts[i].column, expected[i].column);
        EXPECT_EQ(scripts[i].objectKind, expected[i].objectKind);
        EXPECT_EQ(scripts[i].columnType, expected[i].columnType);
        EXPECT_EQ(scripts[i].measurementType, expected[i].measurementType);
        EXPECT_EQ(scripts[i].rowType, expected[i].rowType);
    }
    const std::vector<ColpresetItem>& items = TestMeasureTables().ColpresetTable->front().items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].mtype, 128);
    EXPECT_EQ(items[1].width, 60);
    EXPECT_EQ(items[1].guid, "c-1");

    const QByteArray scriptsFile = ReadBytes(TablePath(".jlu"));
    EXPECT_TRUE(scriptsFile.contains("\"cguid\": \"null\"")) << "a missing reference is the text null";
    EXPECT_TRUE(scriptsFile.contains("\"draw\": \"ELLIPSE2P\""));
    EXPECT_TRUE(scriptsFile.contains("\"e\": \"length\""));
    // Code 31 has two spellings: ELLIPSE2P as the object of a script, and ELLIPSE2POINT as a step
    // of a measurement type. The two files do not share one list of names.
    EXPECT_TRUE(ReadBytes(TablePath(".joj")).contains("\"ELLIPSE2POINT\""));
}

// Files as other programs or older versions may leave them.
TEST_F(MeasureTableFilesTest, BrokenFilesLoadNothingAndIncompleteRecordsAreDropped)
{
    const QByteArray joj = Id(kMeatypeFileId);
    const QByteArray jco = Id(kColtypeFileId);
    const QByteArray jlu = Id(kLuaobjFileId);
    const QByteArray jct = Id(kColpresetFileId);
    const QByteArray meatype = R"([{"guid":"m","name":"Gap","vec":["LINE"]}])";
    // The four numbers are the table sizes expected after loading. Each case writes one file only,
    // so the counts of the other tables must stay 0.
    struct Case
    {
        const char* name;
        const char* extension;
        QByteArray content;
        std::size_t meatypes, coltypes, luaobjs, presetItems;
    };
    // Two kinds of damage are told apart. A name that is missing or no string, trailing text or a
    // foreign id makes the whole file load nothing, even with a good record before it. An empty
    // name or a reference that is not found drops only that record: of "A" and "", one column type
    // is left, and of the two scripts the one with "draw" LINE.
    const Case cases[] = {
        {"only the id", ".joj", joj, 0, 0, 0, 0},
        {"another table's id", ".joj", jco + meatype, 0, 0, 0, 0},
        {"a good measurement type", ".joj", joj + meatype, 1, 0, 0, 0},
        {"trailing text", ".joj", joj + meatype + " x", 0, 0, 0, 0},
        {"a record without its name", ".jco", jco + R"([{"guid":"a","name":"A"},{"guid":"b"}])", 0, 0, 0, 0},
        {"a record with an empty name", ".jco", jco + R"([{"guid":"a","name":"A"},{"guid":"b","name":""}])", 0, 1,
         0, 0},
        {"a name that is a number", ".jco", jco + R"([{"guid":"a","name":1}])", 0, 0, 0, 0},
        {"a script of an unknown measurement type", ".jlu",
         jlu + R"([{"guid":"l","mtype":5,"draw":"MEAOBJ","mguid":"nobody","code":"x"},
                   {"guid":"k","mtype":5.9,"draw":"LINE","e":"nonsense","code":"x"}])",
         0, 0, 1, 0},
        {"a user-column script whose column type is missing", ".jlu",
         jlu + R"([{"guid":"l","mtype":0,"draw":"LINE","cguid":"nobody","code":"x"}])", 0, 0, 0, 0},
        {"preset items of negative width or unknown user column", ".jct",
         jct + R"([{"name":"P","vec":[{"mtype":1,"width":-1,"guid":"","visible":1},
                                     {"mtype":30,"width":5,"guid":"","visible":true},
                                     {"mtype":129,"width":5,"guid":"","visible":0},
                                     {"mtype":128,"width":5,"guid":"","visible":0}]}])",
         0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This also removes the file of the case before, which LoadAll would otherwise read again.
        Reset();
        WriteBytes(TablePath(c.extension), c.content);
        LoadAll();
        // A null table counts as size 0, so the check does not ask whether a table that loaded
        // nothing is null or empty.
        EXPECT_EQ(TestMeasureTables().MeatypeTable ? TestMeasureTables().MeatypeTable->size() : 0, c.meatypes);
        EXPECT_EQ(TestMeasureTables().ColtypeTable ? TestMeasureTables().ColtypeTable->size() : 0, c.coltypes);
        EXPECT_EQ(TestMeasureTables().LuaobjTable ? TestMeasureTables().LuaobjTable->size() : 0, c.luaobjs);
        EXPECT_EQ(TestMeasureTables().ColpresetTable ? TestMeasureTables().ColpresetTable->front().items.size() : 0, c.presetItems);
    }
    // The script that stayed: a fraction cut toward zero, an unknown value type real.
    Reset();
    WriteBytes(TablePath(".jlu"), jlu + R"([{"guid":"k","mtype":5.9,"draw":"ELLIPSE5P","e":"nonsense","code":"x"}])");
    LoadAll();
    ASSERT_TRUE(TestMeasureTables().LuaobjTable);
    EXPECT_EQ(TestMeasureTables().LuaobjTable->front().column, 5);
    // ELLIPSE5P is accepted when reading and gives the same code 31 as the two-point name.
    EXPECT_EQ(TestMeasureTables().LuaobjTable->front().objectKind, 31);
    EXPECT_EQ(TestMeasureTables().LuaobjTable->front().valueType, LuaReal);
    // Saving knows only one name for code 31, so a file that came in with ELLIPSE5P goes out with
    // ELLIPSE2P.
    ASSERT_TRUE(SaveLuaobjs(TestMeasureTables()));
    EXPECT_TRUE(ReadBytes(TablePath(".jlu")).contains("\"draw\": \"ELLIPSE2P\""));
}

TEST_F(MeasureTableFilesTest, PresetItemsArePrunedToKnownColumns)
{
    // Items 1 and 25 are built-in columns and need no guid. 30 is no built-in column, and a 128
    // stays only if its guid belongs to a known column type, which rules out "" and "gone" in both
    // runs.
    std::vector<ColpresetItem> items = {{1, 80, 1, ""},  {30, 80, 1, ""},   {128, 80, 1, ""},
                                        {128, 80, 1, "c-1"}, {25, 80, 1, ""}, {128, 80, 1, "gone"}};
    {
        SCOPED_TRACE("no column types");
        // Pruning rearranges the items in place, so this run works on a copy and leaves the full
        // list for the run with a column type.
        std::vector<ColpresetItem> copy = items;
        // Like std::remove, the call only moves the kept items to the front and returns their new
        // end. The caller must erase the rest, or stale items stay in the vector.
        copy.erase(PruneColumnEntries(TestMeasureTables(), copy.begin(), copy.end()), copy.end());
        ASSERT_EQ(copy.size(), 2u);
        EXPECT_EQ(copy[0].mtype, 1);
        EXPECT_EQ(copy[1].mtype, 25);
    }
    // With the type known, "c-1" now stays as well: 1, 128 and 25 are left, in the order they had
    // before.
    TestMeasureTables().ColtypeTable = new std::list<Coltype>{{"c-1", QStringLiteral("Depth")}};
    items.erase(PruneColumnEntries(TestMeasureTables(), items.begin(), items.end()), items.end());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].guid, "c-1");
    EXPECT_EQ(items[2].mtype, 25);
}

TEST_F(MeasureTableFilesTest, StatisticRowsLeadTheRowTableButStayOutOfItsFile)
{
    // The flags must be set before LoadAll, as loading the row types is what adds the statistic
    // rows. Max is set first here, yet count comes first in the table: the order is fixed and does
    // not follow the flags.
    MeasureOptions().staMax = true;
    MeasureOptions().staCount = true;
    WriteBytes(TablePath(".jro"), Id(kRowtypeFileId) + R"([{"guid":"a","name":"A"},{"guid":"b","name":"B"}])");
    LoadAll();
    ASSERT_TRUE(TestMeasureTables().RowtypeTable);
    QStringList names;
    for (const Rowtype& row : *TestMeasureTables().RowtypeTable)
        names << row.name;
    EXPECT_EQ(names, QStringList({parlo_string("ids_count"), parlo_string("ids_max"), "A", "B"}));

    ASSERT_TRUE(SaveRowtypes(TestMeasureTables()));
    // The file was written above as compact text, so a match with the formatted table also shows
    // that saving really rewrote it, without the two statistic rows.
    EXPECT_EQ(ReadBytes(TablePath(".jro")),
              FormatRowtypeTable({{"a", QStringLiteral("A")}, {"b", QStringLiteral("B")}}));

    // Only the statistic rows left: the file goes.
    TestMeasureTables().RowtypeTable->remove_if([](const Rowtype& row) { return !IsStatisticRowGuid(row.guid); });
    // The table itself is not empty here. What decides is whether any row is left that would be
    // stored.
    ASSERT_TRUE(SaveRowtypes(TestMeasureTables()));
    EXPECT_FALSE(QFileInfo::exists(TablePath(".jro")));
}

TEST_F(MeasureTableFilesTest, EmptyingATableDeletesItsFile)
{
    FillTables();
    // The files have to exist first, or their absence at the end would prove nothing.
    ASSERT_TRUE(SaveMeatypes(TestMeasureTables()) && SaveColtypes(TestMeasureTables()) && SaveLuaobjs(TestMeasureTables()) && SaveColumnPresets(TestMeasureTables()));
    ClearTables();
    // One table is an empty list and the others are null: both mean that there are no records, and
    // both must delete the file.
    TestMeasureTables().MeatypeTable = new std::list<Meatype>;
    EXPECT_TRUE(SaveMeatypes(TestMeasureTables()) && SaveColtypes(TestMeasureTables()) && SaveLuaobjs(TestMeasureTables()) && SaveColumnPresets(TestMeasureTables()));
    for (const char* extension : {".joj", ".jco", ".jlu", ".jct"})
        EXPECT_FALSE(QFileInfo::exists(TablePath(extension))) << extension;
}

TEST_F(MeasureTableFilesTest, AFailedWriteLeavesThePreviousFile)
{
    FillTables();
    ASSERT_TRUE(SaveColtypes(TestMeasureTables()));
    QTemporaryDir dir;
    // The bundle is the only file in a directory of its own, so the count of 1 at the end shows
    // that a failed write left no temporary file there.
    const QString bundle = dir.filePath("setup.jmt");
    ASSERT_TRUE(ExportTableBundle(TestMeasureTables(), m_columns, bundle));
    const QByteArray tableBefore = ReadBytes(TablePath(".jco"));
    const QByteArray bundleBefore = ReadBytes(bundle);

    // After this change a successful write would give other bytes than before, so equal bytes mean
    // that the old files were kept.
    TestMeasureTables().ColtypeTable->front().name = QStringLiteral("Changed");
    {
        // A disk that is full: neither write gets past its first bytes.
        FileSizeLimit full(16);
        // If the limit could not be set, both writes would succeed and the test would say nothing
        // about a full disk. Sixteen bytes are just the length of the id, which leaves no room for
        // the text after it.
        ASSERT_TRUE(full.Holds());
        EXPECT_FALSE(SaveColtypes(TestMeasureTables()));
        EXPECT_FALSE(ExportTableBundle(TestMeasureTables(), m_columns, bundle));
    }
    // The files are read outside the block, after the limit object is gone.
    EXPECT_EQ(ReadBytes(TablePath(".jco")), tableBefore);
    EXPECT_EQ(ReadBytes(bundle), bundleBefore);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "nothing left beside it";
}

// --- The bundle --------------------------------------------------------------------

class TableBundleTest : public MeasureTableFilesTest
{
protected:
    QTemporaryDir dir;
    QString Bundle() const { return dir.filePath("setup.jmt"); }

    // A bundle is built like a table file: 16 bytes of id, then the JSON. The parser starts behind
    // the id, so the bytes must hold at least those 16. It throws on broken text, which fails the
    // test.
    static nlohmann::json BundleJson(const QByteArray& bytes)
    {
        return nlohmann::json::parse(bytes.constBegin() + 16, bytes.constEnd());
    }
    // The id is taken from the bundle that is already on disk, so a test must export one first.
    // Without it the file would start with the JSON, and an import would refuse it for a reason
    // the test did not mean. The old file is read completely before WriteBytes truncates it.
    void WriteBundle(const nlohmann::json& j)
    {
        const std::string text = j.dump();
        WriteBytes(Bundle(), ReadBytes(Bundle()).left(16) + QByteArray::fromStdString(text));
    }
};

TEST_F(TableBundleTest, WithNoTablesTheExportIsTheLayoutAlone)
{
    ASSERT_TRUE(ExportTableBundle(TestMeasureTables(), m_columns, Bundle()));
    const QByteArray bytes = ReadBytes(Bundle());
    ASSERT_EQ(bytes.left(16), QByteArray::fromHex("80A590162DB6CC439A646F2B5330F766"));
    // Builds the three layout arrays as text. Slots 0 to 25 hold the built-in columns in their own
    // order with width 96, and the first 13 of them are visible. The slots behind them are 0 in
    // all three arrays, so slot 12 gives 12, 1 and 96, slot 13 gives 13, 0 and 96, and slot 26
    // gives only zeros.
    QByteArray order, visible, width;
    for (int slot = 0; slot < kColumnSlots; ++slot) {
        const char* comma = slot ? "," : "";
        order += comma + QByteArray::number(slot < 26 ? slot : 0);
        visible += comma + QByteArray::number(slot < 13 ? 1 : 0);
        width += comma + QByteArray::number(slot < 26 ? 96 : 0);
    }
    // Unlike the table files, the bundle is written without indents. Its keys are in alphabetical
    // order, and an empty table is an empty array, not a missing key.
    EXPECT_EQ(bytes.mid(16), R"({"colpreset":[],"coltype":[],"luaobj":[],"meatype":[],"order":[)" + order
                                 + R"(],"rowtype":[],"visible":[)" + visible + R"(],"width":[)" + width + "]}");

    // Importing it empties every table and deletes every file.
    FillTables();
    // The import has to find both tables in memory and files on disk, otherwise there would be
    // nothing for it to remove.
    ASSERT_TRUE(SaveMeatypes(TestMeasureTables()) && SaveColtypes(TestMeasureTables()) && SaveRowtypes(TestMeasureTables()) && SaveLuaobjs(TestMeasureTables()) && SaveColumnPresets(TestMeasureTables()));
    ASSERT_TRUE(ImportTableBundle(TestMeasureTables(), Bundle(), m_columns));
    EXPECT_FALSE(TestMeasureTables().MeatypeTable || TestMeasureTables().ColtypeTable || TestMeasureTables().RowtypeTable || TestMeasureTables().LuaobjTable || TestMeasureTables().ColpresetTable);
    for (const char* extension : kExtensions)
        EXPECT_FALSE(QFileInfo::exists(TablePath(extension))) << extension;
}

TEST_F(TableBundleTest, TablesAndUserColumnsTravel)
{
    FillTables();
    // The scripts already point at the first column type. Appending to a std::list does not move
    // it, so those pointers stay good.
    TestMeasureTables().ColtypeTable->push_back({"c-2", QStringLiteral("Second")});
    TestMeasureTables().ColtypeTable->push_back({"c-3", QStringLiteral("Third")});
    MeasureColumnTable layout = m_columns;
    // Slot 26 is the first one behind the built-in columns. The types are placed as third, first,
    // second, so that a layout that merely followed the table order would be noticed.
    layout.kind[26] = TestMeasureTables().ColtypeTable->back().kind;
    layout.kind[27] = TestMeasureTables().ColtypeTable->front().kind;
    layout.kind[28] = (++TestMeasureTables().ColtypeTable->begin())->kind;
    layout.visible[26] = 1;
    layout.width[26] = 150;
    layout.width[27] = layout.width[28] = 96;
    ASSERT_TRUE(ExportTableBundle(TestMeasureTables(), layout, Bundle()));
    const nlohmann::json j = BundleJson(ReadBytes(Bundle()));
    // A user column is exported as 2147483648 (0x80000000) plus the position of its type in the
    // table, counted from 0: the third type gives 2147483650 and the first 2147483648. The
    // run-time kind is not written.
    EXPECT_EQ(j["order"][26].get<std::uint32_t>(), 2147483650u) << "the third column type";
    EXPECT_EQ(j["order"][27].get<std::uint32_t>(), 2147483648u);

    // Everything but the bundle is gone after this, so the tables, the files and the layout below
    // can only come from the import.
    Reset();
    ASSERT_TRUE(ImportTableBundle(TestMeasureTables(), Bundle(), m_columns));
    ASSERT_TRUE(TestMeasureTables().ColtypeTable && TestMeasureTables().LuaobjTable && TestMeasureTables().MeatypeTable);
    ASSERT_EQ(TestMeasureTables().ColtypeTable->size(), 3u);
    // The position from the bundle has been turned back into the kind of the imported record, so
    // the comparison goes to that record and not to a number kept from the export.
    EXPECT_EQ(m_columns.kind[26], TestMeasureTables().ColtypeTable->back().kind);
    EXPECT_EQ(m_columns.title[26], "Third");
    EXPECT_EQ(m_columns.width[26], 150);
    // The column type carries its own visible flag, which the import sets from the layout: only
    // slot 26, the third type, was marked visible.
    EXPECT_TRUE(TestMeasureTables().ColtypeTable->back().visible);
    EXPECT_FALSE(TestMeasureTables().ColtypeTable->front().visible);
    // The scripts point at the imported records, and the files were written.
    EXPECT_EQ(std::next(TestMeasureTables().LuaobjTable->begin())->columnType, &TestMeasureTables().ColtypeTable->front());
    EXPECT_EQ(std::next(TestMeasureTables().LuaobjTable->begin(), 2)->measurementType, &TestMeasureTables().MeatypeTable->front());
    for (const char* extension : kExtensions)
        EXPECT_TRUE(QFileInfo::exists(TablePath(extension))) << extension;
}

TEST_F(TableBundleTest, AnIncompleteOrBrokenBundleChangesNothing)
{
    FillTables();
    ASSERT_TRUE(ExportTableBundle(TestMeasureTables(), m_columns, Bundle()));
    // Each bundle below is a copy of this good one with a single fault, so a refusal can be put
    // down to that fault.
    const nlohmann::json good = BundleJson(ReadBytes(Bundle()));
    ASSERT_TRUE(SaveColtypes(TestMeasureTables()));
    const QByteArray columnFile = ReadBytes(TablePath(".jco"));
    // Memory now says "Local", while the file and the bundle still say "Depth". An import that
    // touched either the table or the file would show.
    TestMeasureTables().ColtypeTable->front().name = QStringLiteral("Local");

    nlohmann::json shortOrder = good;
    // The array is one entry short of the number of slots; the layout arrays must be complete.
    shortOrder["order"].erase(shortOrder["order"].size() - 1);
    nlohmann::json noWidth = good;
    noWidth.erase("width");
    nlohmann::json brokenTable = good;
    // A table travels as the bytes of its file. Here sixteen numbers stand where the id belongs,
    // followed by 91, the code of an opening bracket, so the table's text is an array that is
    // never closed.
    brokenTable["meatype"] = nlohmann::json::array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 91});
    // Numbers that are no whole number of their kind (a fuzzed bundle held a width
    // of 6e40): the bundle is damaged, not converted with undefined results.
    nlohmann::json hugeWidth = good;
    hugeWidth["width"][0] = 6e40;
    nlohmann::json fractionVisible = good;
    fractionVisible["visible"][0] = 0.5;
    nlohmann::json byteBeyond = good;
    // The entries of a table are bytes, so 300 lies above the largest allowed value, 255.
    byteBeyond["coltype"][0] = 300;
    nlohmann::json negativeOrder = good;
    // The order entries are unsigned 32-bit numbers, as the user columns need the top bit, so a
    // negative one does not fit.
    negativeOrder["order"][0] = -1;
    for (const nlohmann::json& bundle :
         {shortOrder, noWidth, brokenTable, hugeWidth, fractionVisible, byteBeyond, negativeOrder}) {
        WriteBundle(bundle);
        EXPECT_FALSE(ImportTableBundle(TestMeasureTables(), Bundle(), m_columns));
        // The same tables serve all seven bundles. A refused import must leave them in place,
        // because the next round relies on them too.
        ASSERT_TRUE(TestMeasureTables().ColtypeTable);
        EXPECT_EQ(TestMeasureTables().ColtypeTable->front().name, "Local");
        EXPECT_EQ(ReadBytes(TablePath(".jco")), columnFile);
    }
}

TEST_F(TableBundleTest, TheStatisticRowsOfTheExporterStayUntilTheNextStart)
{
    MeasureOptions().staMean = true;
    // Setting the flag alone does not change the row table; the statistic rows appear only when
    // they are rebuilt or the row types are loaded.
    RebuildStatisticRows(TestMeasureTables());
    ASSERT_TRUE(ExportTableBundle(TestMeasureTables(), m_columns, Bundle()));
    // This clears the flags as well, so the imported mean row stands against what the options now
    // say.
    Reset();
    ASSERT_TRUE(ImportTableBundle(TestMeasureTables(), Bundle(), m_columns));
    ASSERT_TRUE(TestMeasureTables().RowtypeTable);
    ASSERT_EQ(TestMeasureTables().RowtypeTable->size(), 1u);
    EXPECT_EQ(TestMeasureTables().RowtypeTable->front().name, parlo_string("ids_mean"));
    EXPECT_FALSE(QFileInfo::exists(TablePath(".jro"))) << "statistic rows are never stored";
    // Loading replaces the whole table. With no flag set and no file on disk nothing is left to
    // show, and the pointer becomes null.
    LoadRowtypes(TestMeasureTables());
    EXPECT_FALSE(TestMeasureTables().RowtypeTable) << "the next start follows the flags";
}

TEST_F(TableBundleTest, ARefusedLayoutLeavesNoColumnOfAGoneType)
{
    // The live layout shows a column type the bundle does not have.
    TestMeasureTables().ColtypeTable = new std::list<Coltype>{{"old", QStringLiteral("Old")}};
    m_columns.kind[26] = TestMeasureTables().ColtypeTable->front().kind;
    m_columns.visible[26] = 1;
    TableBundle bundle;
    bundle.coltype.clear();
    Coltype fresh{"new", QStringLiteral("New")};
    const QByteArray columns = FormatColtypeTable({fresh});
    // The bundle holds the table as the bytes of its file, id included, which is what
    // FormatColtypeTable returns.
    bundle.coltype.assign(columns.begin(), columns.end());
    // All three arrays get their full 128 entries, so the bundle as a whole is accepted and only
    // the order is refused.
    bundle.width.assign(128, 96);
    bundle.visible.assign(128, 1);
    // A 0 may repeat, since unused slots are 0 in a normal export too. Only the second 1, set
    // below, makes the order invalid.
    bundle.order.assign(128, 0);
    bundle.order[1] = 1;
    bundle.order[2] = 1; // twice: refused
    nlohmann::json j;
    TableBundleToJson(j, bundle);
    // This export is only needed for the id, which WriteBundle takes over from the file.
    ASSERT_TRUE(ExportTableBundle(TestMeasureTables(), m_columns, Bundle()));
    WriteBundle(j);
    // The import still succeeds: a refused order does not reject the tables. The layout is then
    // built anew from the imported column types.
    ASSERT_TRUE(ImportTableBundle(TestMeasureTables(), Bundle(), m_columns));
    ASSERT_TRUE(TestMeasureTables().ColtypeTable);
    EXPECT_EQ(m_columns.kind[26], TestMeasureTables().ColtypeTable->front().kind) << "built as start-up builds it";
    EXPECT_EQ(m_columns.title[26], "New");
    EXPECT_EQ(m_columns.kind[27], 0);
    // The bundle had 1 in this slot. The 2 is the factory order, which shows that nothing of the
    // refused order was taken over.
    EXPECT_EQ(m_columns.kind[2], 2);
}

} // namespace

// The object defaults and the column layout in the settings key: factory values,
// the rules applied on reading, the saver's forms, and the layout's older sizes
// and refusals.

#include "measure/settings/MeasurementModule.h"

#include "core/AppDataPath.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/Text.h"
#include "measure/settings/ColumnLayout.h"
#include "measure/settings/MeasureTableFiles.h"
#include "measure/settings/ObjectDefaultsStore.h"
#include "platform/Dpi.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"
#include "tests/support/TestMeasureTables.h"
#include "tests/support/MeasureDefaultsSamples.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

// Each global pointer is set to null by std::exchange before its list is deleted, so nothing can
// reach a freed list through TestMeasureTables() afterwards. Besides the cleanup between tests,
// the column type test calls this before it builds a new module, so that the types come from the
// table file again.
void MeasureDefaultsStoreClearTables()
{
    DeleteLuaobjList(std::exchange(TestMeasureTables().LuaobjTable, nullptr));
    DeleteRowtypeList(std::exchange(TestMeasureTables().RowtypeTable, nullptr));
    DeleteColtypeList(std::exchange(TestMeasureTables().ColtypeTable, nullptr));
    DeleteMeatypeList(std::exchange(TestMeasureTables().MeatypeTable, nullptr));
    delete std::exchange(TestMeasureTables().ColpresetTable, nullptr);
}

// Builds the path from the extension alone. The tests use it for ".jco", the file the column types
// are read from, both to write it and to remove it in Clean().
QString MeasureDefaultsStoreTablePath(const char* extension)
{
    QString path;
    GetAppDataFilePath(path, QString::fromLatin1(extension));
    return path;
}

class MeasureDefaultsStoreTest : public testing::Test
{
protected:
    // Cleaning before the test as well as after it keeps settings left in the store by an
    // interrupted run from changing the results.
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        Clean();
    }
    void TearDown() override { Clean(); }
    // Resets everything these tests share: the settings key, the global tables, the column type
    // file, the options and the screen DPI. The DPI belongs here because the expected column
    // widths are pixel numbers that hold at 96, while one test raises it to 144.
    static void Clean()
    {
        AppUserStore().DeleteKey(MeasureSettingsKey());
        MeasureDefaultsStoreClearTables();
        QFile::remove(MeasureDefaultsStoreTablePath(".jco"));
        MeasureOptions() = MeasureSettings();
        SetScreenDpi(96, 96);
    }
    static void Store(const QString& name, const RegValue& value)
    {
        AppUserStore().SetValue(MeasureSettingsKey(), name, value);
    }
    // A layout array holds 128 four-byte entries, so 512 bytes is the full block. A smaller count
    // cuts the block from the end, as the sizes in older stores need: 52 bytes keep the first 13
    // entries and 200 bytes the first 50.
    static void StoreLayout(const char* name, const ColumnLayoutArray& values, int bytes = 512)
    {
        Store(QString::fromLatin1(name), RegValue::FromBinary(ColumnLayoutBytes(values).left(bytes)));
    }
    // Slots 0 to 25 hold their own number. The slots from 26 on stay 0 through the value
    // initialisation, and there a 0 stands for an empty slot.
    static ColumnLayoutArray FactoryOrder()
    {
        ColumnLayoutArray order{};
        for (int i = 0; i < 26; ++i)
            order[std::size_t(i)] = i;
        return order;
    }
    // The expected face is asked from Qt at run time, because the menu font differs from one
    // desktop to another.
    static QString MenuFace() { return QApplication::font("QMenu").family(); }
};

TEST_F(MeasureDefaultsStoreTest, AnEmptyKeyGivesEveryFactoryValue)
{
    MeasurementContext context;
    // The colour and the cursor are set to values that are not the factory ones before the module
    // is built. The checks then show that loading from an empty key overwrites old values and
    // doesn't just leave a fresh record alone.
    context.defaults.rectangle.logpen.color = 1;
    MeasureOptions().cursor = 2;
    const MeasurementModule module(context);
    // With a null pointer ExchangeCursorStyle only reports the current style, so the check itself
    // changes nothing.
    EXPECT_EQ(ExchangeCursorStyle(nullptr), 0);

    // The values as the saver writes them, against the factory table.
    QTemporaryDir dir;
    // The record is saved to a file of its own in a temporary folder, which leaves the
    // application's store and its settings key empty.
    RegistryFile saved(dir.filePath("saved.reg"));
    SaveObjectDefaults(saved, QStringLiteral("k"), context.defaults);
    struct Row
    {
        const char* name;
        std::uint64_t value;
    };
    // Each name is the exact value name in the key, so the table pins the stored names as well as
    // the factory values. Renaming one would make existing stores lose that setting.
    const Row rows[] = {
        {"POINT_logpen.lopnColor", 0xFF3E00},        {"POINT_labelMix", 0x2},          {"POINT_len", 8},
        {"ANGLE_logpen.lopnColor", 0x00FFFF},        {"ANGLE_labelMix", 0x100},        {"ANGLE_Marker", 0},
        {"ANGLE4P_logpen.lopnColor", 0x00FFFF},      {"ANGLE4P_labelMix", 0x100},      {"ANGLE4P_arrow", 0},
        {"ARC_logpen.lopnColor", 0x00FFD2},          {"ARC_labelMix", 0x4},
        {"ANNULUS_logpen.lopnColor", 0x00C0C0},      {"ANNULUS_labelMix", 0x80},       {"ANNULUS_logbrush.lbColor", 0xC0C0C0},
        {"TWOCIRCLE_logpen.lopnColor", 0x00C026},    {"TWOCIRCLE_labelMix", 0x10},
        {"PROFILEDEGREE_logpen.lopnColor", 0x605078}, {"PROFILEDEGREE_labelMix", 0x10000},
        {"FLATNESSRATIO_logpen.lopnColor", 0x60C060}, {"FLATNESSRATIO_labelMix", 0x40000},
        {"CIRCLEHOLLOWNESS_logpen.lopnColor", 0x6078FF}, {"CIRCLEHOLLOWNESS_labelMix", 0x20000},
        {"POLYHOLLOWNESS_logpen.lopnColor", 0x5050C0}, {"POLYHOLLOWNESS_labelMix", 0x20000},
        {"PARALLEL_logpen.lopnColor", 0xC000FF},     {"PARALLEL_logpenx.lopnColor", 0xC000FF},
        {"PARALLEL_logpenx.lopnStyle", 2},           {"PARALLEL_blogpenx", 1},         {"PARALLEL_labelMix", 0x10},
        {"PARALLEL4_logpen.lopnColor", 0x800080},    {"PARALLEL4_labelMix", 0x10},
        {"PARALLEL3_logpen.lopnColor", 0x8000FF},    {"PARALLEL3_labelMix", 0x10},
        {"PARALLELANY_logpen.lopnColor", 0x800080},  {"PARALLELANY_labelMix", 0x300000}, {"PARALLELANY_cumulative", 0},
        {"VERTICAL_logpen.lopnColor", 0x008000},     {"VERTICAL_labelMix", 0x4},
        {"VERTICALANY_logpen.lopnColor", 0x008000},  {"VERTICALANY_labelMix", 0x300004},
        {"RECTANGLE_logpen.lopnColor", 0x805000},    {"RECTANGLE_labelMix", 0x200},    {"RECTANGLE_bBrush", 0},
        {"ELLIPSE_logpen.lopnColor", 0x0042FF},      {"ELLIPSE_labelMix", 0x20},
        {"CIRCLE_logpen.lopnColor", 0x00C0C0},       {"CIRCLE_labelMix", 0x80},
        {"CIRCLE_bDiameter", 1},                     {"CIRCLE_bCenter", 0},            {"CIRCLE_labelpos", 0},
        {"LINE_logpen.lopnColor", 0x0000FF},         {"LINE_labelMix", 0x4},           {"LINE_arrow2", 0},
        {"LINE3P_logpen.lopnColor", 0x0000FF},       {"LINE3P_labelMix", 0x4},
        {"ARROW_logpen.lopnColor", 0x0000FF},        {"ARROW_arrow", 0},
        {"POLY_logpen.lopnColor", 0x508000},         {"POLY_labelMix", 0x200},         {"POLY_bConnectionPoint", 0},
        {"POLY2_logpen.lopnColor", 0x508000},        {"POLY2_labelMix", 0x200},
        {"CURVE1_logpen.lopnColor", 0x508000},       {"CURVE1_labelMix", 0x4},         {"CURVE1_bConnectionPoint", 1},
        {"CURVE2_logpen.lopnColor", 0x508000},       {"CURVE2_labelMix", 0x4000},      {"CURVE2_bConnectionPoint", 1},
        {"LINEMULTI_logpen.lopnColor", 0x508000},    {"LINEMULTI_labelMix", 0x2000},
        {"SCALEBAR_logpen.lopnColor", 0x0000FF},     {"SCALEBAR_logpen.lopnWidth.x.Percent", 100},
        {"SCALEBAR_fontsizePercent", 100},           {"SCALEBAR_bkcolor", 0xFFFFFF},   {"SCALEBAR_bkmode", 1},
        {"scalebar_hstyle", 1},                      {"SCALEBAR_rotate", 0},
        {"TEXT_logpen.lopnColor", 0x800000},         {"TEXT_logbrush.lbColor", 0xC0C0C0},
        {"TEXT_logfont.lfWeight", 400},              {"TEXT_color", 0x0000FF},         {"TEXT_format", 1},
    };
    for (const Row& r : rows) {
        // The values come in two widths: the label mixes are 64-bit, the colours and switches
        // 32-bit. The stored type decides which member is compared, and the assert before it stops
        // the test where the value is absent, since the optional is dereferenced next.
        const std::optional<RegValue> v = saved.Value(QStringLiteral("k"), QString::fromLatin1(r.name));
        ASSERT_TRUE(v) << r.name;
        EXPECT_EQ(v->type == RegValue::Type::Qword ? v->qword : v->dword, r.value) << r.name;
    }
    // The face name is checked apart from the table because it is text and depends on the desktop.
    // The weight is read back through the font as well as from its stored value.
    EXPECT_EQ(LogFontFaceName(context.defaults.text.logfont), MenuFace());
    EXPECT_EQ(LogFontWeight(context.defaults.text.logfont), 400);

    // With no layout stored, the columns must equal what SetFactoryColumnLayout puts into an
    // untouched table: kinds, flags and widths, slot by slot.
    MeasureColumnTable factory;
    SetFactoryColumnLayout(factory);
    EXPECT_EQ(context.columns.kind, factory.kind);
    EXPECT_EQ(context.columns.visible, factory.visible);
    EXPECT_EQ(context.columns.width, factory.width);
}

TEST_F(MeasureDefaultsStoreTest, StoredValuesPassTheirRules)
{
    using Get = std::function<long long()>;
    // The lambdas in the table capture this record by reference. They are called after the load in
    // the loop below, so each one sees the values of its own row.
    ObjectDefaultsRecord d;
    // Negative numbers are stored as their 32-bit pattern, so -1 becomes 0xFFFFFFFF. That tests
    // whether a rule reads the value as signed or unsigned: -2 for an arrow gives 0, but -1 for
    // the font percentage gives the upper limit of 400.
    const auto dword = [](std::int64_t v) { return RegValue::FromDword(std::uint32_t(v)); };
    struct Row
    {
        // A list, because some rules look at two values together, such as SCALEBAR_nohstyle, which
        // counts only while SCALEBAR_hstyle is absent.
        std::vector<std::pair<const char*, RegValue>> stored;
        Get actual;
        long long expected;
    };
    // Some rules fall back to the factory value: pen style 5 gives 0, bar width 401 gives 100,
    // font weight 600 gives 400. Others clamp: arrow 9 gives 5, font percentage 3 gives 25, font
    // height -200 gives -144. Label mixes are filtered by type of object, so all bits set for a
    // point leave 0x802, and a mix stored as a DWORD is ignored. The circle rows pack two switches
    // into one number: 11 means both are on, 10 means only bDiameter is.
    const Row rows[] = {
        {{{"RECTANGLE_logpen.lopnStyle", dword(5)}}, [&] { return d.rectangle.logpen.style; }, 0},
        {{{"RECTANGLE_logpen.lopnStyle", dword(4)}}, [&] { return d.rectangle.logpen.style; }, 4},
        {{{"RECTANGLE_logpen.lopnWidth.x", dword(9)}}, [&] { return d.rectangle.logpen.width.x(); }, 0},
        {{{"RECTANGLE_logpen.lopnWidth.x", dword(-1)}}, [&] { return d.rectangle.logpen.width.x(); }, 0},
        {{{"RECTANGLE_logpen.lopnColor", RegValue::FromString("1")}}, [&] { return d.rectangle.logpen.color; }, 0x805000},
        {{{"PARALLEL_logpenx.lopnStyle", dword(7)}}, [&] { return d.parallel.logpenx.style; }, 2},
        {{{"LINE_arrow1", dword(9)}}, [&] { return d.line.arrow1; }, 5},
        {{{"LINE_arrow2", dword(-2)}}, [&] { return d.line.arrow2; }, 0},
        {{{"ARROW_arrow", dword(3)}}, [&] { return d.arrow.arrow; }, 1},
        {{{"LINE3P_arrow", dword(4)}}, [&] { return d.line3p.arrow; }, 2},
        {{{"ANGLE4P_arrow", dword(0x103)}}, [&] { return d.angle4p.arrow; }, 2},
        {{{"PARALLELANY_labelMix", RegValue::FromQword(4)}}, [&] { return d.parallelAny.labelMix; }, 0x200000},
        {{{"PARALLELANY_labelMix", RegValue::FromQword(0x10)}}, [&] { return d.parallelAny.labelMix; }, 0},
        {{{"CURVE2_labelMix", RegValue::FromQword(2)}}, [&] { return d.curve2.labelMix; }, 0x4000},
        {{{"POINT_labelMix", RegValue::FromQword(~0ull)}}, [&] { return d.point.labelMix; }, 0x802},
        {{{"POINT_labelMix", dword(0xFFFFFFFF)}}, [&] { return d.point.labelMix; }, 0x2},
        {{{"TEXT_logfont.lfHeight", dword(2)}}, [&] { return LogFontHeight(d.text.logfont); }, -4},
        {{{"TEXT_logfont.lfHeight", dword(-200)}}, [&] { return LogFontHeight(d.text.logfont); }, -144},
        {{{"TEXT_logfont.lfHeight", dword(30)}}, [&] { return LogFontHeight(d.text.logfont); }, 30},
        {{{"TEXT_logfont.lfWeight", dword(600)}}, [&] { return LogFontWeight(d.text.logfont); }, 400},
        {{{"TEXT_logfont.lfWeight", dword(700)}}, [&] { return LogFontWeight(d.text.logfont); }, 700},
        {{{"SCALEBAR_fontsizePercent", dword(-1)}}, [&] { return d.scalebar.fontsizePercent; }, 400},
        {{{"SCALEBAR_fontsizePercent", dword(3)}}, [&] { return d.scalebar.fontsizePercent; }, 25},
        {{{"SCALEBAR_logpen.lopnWidth.x.Percent", dword(401)}}, [&] { return d.scalebar.logpen.width.x(); }, 100},
        {{{"SCALEBAR_nohstyle", dword(1)}}, [&] { return d.scalebar.hstyle; }, 0},
        {{{"SCALEBAR_nohstyle", dword(1)}, {"SCALEBAR_hstyle", dword(2)}}, [&] { return d.scalebar.hstyle; }, 2},
        // Older stores hold both circle switches in one value.
        {{{"CIRCLE_bDiameter", dword(0)}}, [&] { return d.circle.bDiameter * 10 + d.circle.bCenter; }, 0},
        {{{"CIRCLE_bDiameter", dword(1)}}, [&] { return d.circle.bDiameter * 10 + d.circle.bCenter; }, 11},
        {{{"CIRCLE_bDiameter", dword(1)}, {"CIRCLE_bCenter", dword(0)}},
         [&] { return d.circle.bDiameter * 10 + d.circle.bCenter; }, 10},
        {{{"CIRCLE_labelpos", dword(2)}}, [&] { return d.circle.labelpos; }, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored.front().first);
        // The key is emptied for each row because the absence of a value matters too. A
        // CIRCLE_bCenter left from another row would change what CIRCLE_bDiameter alone gives.
        AppUserStore().DeleteKey(MeasureSettingsKey());
        for (const auto& [name, value] : r.stored)
            Store(QString::fromLatin1(name), value);
        // Starting from a new record keeps a result of the previous row from passing as the result
        // of this one.
        d = ObjectDefaultsRecord();
        LoadObjectDefaults(AppUserStore(), MeasureSettingsKey(), d);
        EXPECT_EQ(r.actual(), r.expected);
    }
}

TEST_F(MeasureDefaultsStoreTest, TheSaverWritesEveryRecordAndTheLoaderReadsItBack)
{
    MeasurementContext context;
    const MeasurementModule module(context);
    ChangeEveryRecord(context.defaults);
    // The copy is taken before saving, so the comparison at the end also holds if something were
    // to alter the context's own record in between.
    const ObjectDefaultsRecord changed = context.defaults;
    MeasureOptions().decimals = 4;
    MeasureOptions().cursor = 3;
    context.columns.width[3] = 200;
    context.columns.visible[20] = 1;
    const MeasureColumnTable columns = context.columns;

    // Counting the writes of the store checks that the many values are gathered and written out
    // once, not once for each value.
    const int writes = AppUserStore().WriteCount();
    module.SaveSettings();
    EXPECT_EQ(AppUserStore().WriteCount(), writes + 1) << "one write of the store";

    const RegistryFile& store = AppUserStore();
    const QString key = MeasureSettingsKey();
    EXPECT_EQ(store.Value(key, "CURVE2_labelMix")->type, RegValue::Type::Qword);
    EXPECT_EQ(store.Value(key, "TEXT_logfont.lfFaceName")->string, "Serif Test");
    // The lower-case spelling is looked up in the list of names, not through Value(), so the check
    // is on the name exactly as written.
    EXPECT_TRUE(store.ValueNames(key).contains("scalebar_hstyle"));
    // One check covers three names: it fails as soon as any of them is present in the key after a
    // save.
    EXPECT_FALSE(store.Value(key, "HideMoving") || store.Value(key, "ShowSubobj") || store.Value(key, "StaCount"));
    for (const char* name : {"MeasureListOrder", "MeasureListVisible", "MeasureListWidth"}) {
        const std::optional<RegValue> v = store.Value(key, QString::fromLatin1(name));
        ASSERT_TRUE(v && v->type == RegValue::Type::Binary) << name;
        // The saver writes the full block of 128 entries of four bytes, whatever number of slots
        // is in use.
        EXPECT_EQ(v->binary.size(), 512) << name;
    }

    // The options are global and still hold the changed values. Without this reset, the checks of
    // decimals and cursor below would pass even if nothing had been read.
    MeasureOptions() = MeasureSettings();
    MeasurementContext next;
    const MeasurementModule reread(next);
    EXPECT_TRUE(next.defaults == changed);
    // Record by record, to name the one that differs.
    EXPECT_TRUE(next.defaults.circle == changed.circle);
    EXPECT_TRUE(next.defaults.text == changed.text);
    EXPECT_TRUE(next.defaults.scalebar == changed.scalebar);
    EXPECT_TRUE(next.defaults.parallelAny == changed.parallelAny);
    EXPECT_EQ(MeasureOptions().decimals, 4);
    EXPECT_EQ(ExchangeCursorStyle(nullptr), 3);
    // The slots up to the first empty one (which takes its width through the rules).
    for (int slot = 0; slot < 26; ++slot) {
        EXPECT_EQ(next.columns.width[slot], columns.width[slot]) << slot;
        EXPECT_EQ(next.columns.visible[slot], columns.visible[slot]) << slot;
    }
    EXPECT_EQ(next.columns.kind, columns.kind);
}

TEST_F(MeasureDefaultsStoreTest, OlderAndOddLayoutValues)
{
    // The order lists kinds 0, 1, 3, 2 and then zeros, so swapping slots 2 and 3 shows whether it
    // was used. The widths cover one rule each: none given, too small, too large and acceptable.
    ColumnLayoutArray order{};
    order[1] = 1;
    order[2] = 3;
    order[3] = 2;
    ColumnLayoutArray visible{};
    visible.fill(1);
    ColumnLayoutArray width{};
    width[1] = 0;
    width[2] = 5;
    width[3] = 2000;
    width[4] = 120;
    struct Case
    {
        const char* name;
        std::function<void()> store;
        bool accepted;
    };
    // The 52-byte order is applied. The 200-byte one is accepted too, but the column order stays
    // the factory one, while the flags and widths are still taken from their own values. Text in
    // place of binary, or no order at all, refuses the whole layout.
    const Case cases[] = {
        {"52 bytes of order", [&] { StoreLayout("MeasureListOrder", order, 52); }, true},
        {"200 bytes of order", [&] { StoreLayout("MeasureListOrder", order, 200); }, true},
        {"order as text", [&] { Store("MeasureListOrder", RegValue::FromString(QString(255, u'x'))); }, false},
        {"order absent", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppUserStore().DeleteKey(MeasureSettingsKey());
        c.store();
        StoreLayout("MeasureListVisible", visible);
        StoreLayout("MeasureListWidth", width);
        MeasureColumnTable table;
        // The table is filled first because the loader doesn't replace every slot: the kinds an
        // old order doesn't give, such as slot 25, must still be the factory ones afterwards.
        SetFactoryColumnLayout(table);
        ASSERT_EQ(LoadColumnLayout(TestMeasureTables(), AppUserStore(), MeasureSettingsKey(), table), c.accepted);
        if (!c.accepted)
            continue;
        const bool swapped = std::string_view(c.name).starts_with("52");
        EXPECT_EQ(table.kind[2], swapped ? 3 : 2);
        EXPECT_EQ(table.kind[3], swapped ? 2 : 3);
        EXPECT_EQ(table.kind[25], 25);
        EXPECT_EQ(table.visible[20], 1) << "the flags come from their own value";
        // At 96 DPI a stored width of 0 becomes the default of 96, 5 is raised to 16, 2000 is cut
        // to 512, and 120 is kept.
        EXPECT_EQ(table.width[1], 96);
        EXPECT_EQ(table.width[2], 16);
        EXPECT_EQ(table.width[3], 512);
        EXPECT_EQ(table.width[4], 120);
    }
    // At 144 DPI, 1.5 times as much, the default width grows from 96 to 144 and the upper limit
    // from 512 to 768, while the lower limit stays 16. The flags and widths are still in the key
    // from the last case, so only an order has to be added.
    SetScreenDpi(144, 144);
    MeasureColumnTable table;
    StoreLayout("MeasureListOrder", FactoryOrder());
    ASSERT_TRUE(LoadColumnLayout(TestMeasureTables(), AppUserStore(), MeasureSettingsKey(), table));
    EXPECT_EQ(table.width[1], 144);
    EXPECT_EQ(table.width[3], 768);
    EXPECT_EQ(table.width[2], 16);
}

TEST_F(MeasureDefaultsStoreTest, UserColumnTypesAndTheStoredLayout)
{
    const QByteArray depth = FormatColtypeTable({{"d", QStringLiteral("Depth")}, {"e", QStringLiteral("Extent")}});
    MeasurementContext context;
    // Plays one program start: it writes the column type file and, if an edit is given, a layout
    // based on the factory order, then builds a module over empty tables and a new context. It
    // returns the kinds of the first and last column type, so the checks don't depend on fixed
    // kind numbers.
    const auto start = [&](const std::function<void(ColumnLayoutArray&, ColumnLayoutArray&, ColumnLayoutArray&)>& edit) {
        AppUserStore().DeleteKey(MeasureSettingsKey());
        QFile file(MeasureDefaultsStoreTablePath(".jco"));
        // EXPECT and not ASSERT, because an ASSERT returns from the function without a value and
        // this lambda returns a pair.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(depth);
        file.close();
        if (edit) {
            ColumnLayoutArray order = FactoryOrder();
            ColumnLayoutArray visible{};
            ColumnLayoutArray width{};
            visible.fill(1);
            edit(order, visible, width);
            StoreLayout("MeasureListOrder", order);
            StoreLayout("MeasureListVisible", visible);
            StoreLayout("MeasureListWidth", width);
        }
        MeasureDefaultsStoreClearTables();
        context = MeasurementContext();
        const MeasurementModule module(context);
        return std::pair(context.tables.ColtypeTable->front().kind, context.tables.ColtypeTable->back().kind);
    };
    {
        SCOPED_TRACE("no stored layout: appended from slot 26");
        const auto [d, e] = start({});
        EXPECT_EQ(context.columns.kind[26], d);
        EXPECT_EQ(context.columns.kind[27], e);
        EXPECT_EQ(context.columns.title[26], "Depth");
        EXPECT_EQ(context.columns.visible[26], 1);
        EXPECT_EQ(context.columns.width[26], 96);
    }
    {
        SCOPED_TRACE("a stored layout that hides one");
        const auto [d, e] = start([](auto& order, auto& visible, auto&) {
            // A stored entry for a user column is kUserColumnBit plus the type's index in the
            // table, not its kind. Here index 1 comes first, so the last type lands in slot 26 and
            // the first in slot 27. Hiding slot 27 must also clear the visible flag of the type
            // itself.
            order[26] = std::int32_t(kUserColumnBit | 1);
            order[27] = std::int32_t(kUserColumnBit | 0);
            visible[27] = 0;
        });
        EXPECT_EQ(context.columns.kind[26], e);
        EXPECT_EQ(context.columns.kind[27], d);
        EXPECT_EQ(context.columns.visible[27], 0);
        EXPECT_FALSE(context.tables.ColtypeTable->front().visible);
        EXPECT_TRUE(context.tables.ColtypeTable->back().visible);
    }
    // Shared check for a refused layout: both types stand where they do without a stored layout,
    // and slot 3 has its factory width of 96, not the stored 300. One bad entry therefore discards
    // the widths as well.
    const auto appendedKept = [&](const char* why, int d, int e) {
        SCOPED_TRACE(why);
        EXPECT_EQ(context.columns.kind[26], d);
        EXPECT_EQ(context.columns.kind[27], e);
        EXPECT_EQ(context.columns.width[3], 96) << "the factory layout stays";
    };
    {
        const auto [d, e] = start([](auto& order, auto&, auto& width) {
            // Two types exist, so only the indexes 0 and 1 are valid and 2 is refused.
            order[26] = std::int32_t(kUserColumnBit | 2);
            order[27] = std::int32_t(kUserColumnBit | 0);
            width[3] = 300;
        });
        appendedKept("an index beyond the column types", d, e);
    }
    {
        const auto [d, e] = start([](auto& order, auto&, auto& width) {
            for (int i = 4; i < 128; ++i)
                order[std::size_t(i)] = i < 26 ? i : 0;
            order[26] = std::int32_t(kUserColumnBit | 0);
            // Slot 27 gets the built-in kind 4, so index 1 appears nowhere in the order although
            // the order reaches past slot 26.
            order[27] = 4;
            order[4] = 0;
            width[3] = 300;
        });
        appendedKept("a column type left without a slot", d, e);
    }
    {
        SCOPED_TRACE("an order shorter than the appended types");
        const auto [d, e] = start([](auto& order, auto& visible, auto& width) {
            // Here the order ends before the user columns, as in a store saved before the types
            // existed. It is accepted, and the types are appended in the slots that follow, where
            // they take the stored width and flag: slot 26 comes out hidden and 200 wide.
            order[26] = 0;
            visible[26] = 0;
            width[26] = 200;
            width[3] = 300;
        });
        EXPECT_EQ(context.columns.width[3], 300) << "accepted";
        EXPECT_EQ(context.columns.kind[26], d);
        EXPECT_EQ(context.columns.width[26], 200);
        EXPECT_EQ(context.columns.visible[26], 0);
        EXPECT_EQ(context.columns.kind[27], e);
        EXPECT_EQ(context.columns.visible[27], 1);
        EXPECT_FALSE(context.tables.ColtypeTable->front().visible);
    }
}

TEST_F(MeasureDefaultsStoreTest, SavingALayoutWithAGoneColumnTypeWritesZero)
{
    MeasurementContext context;
    const MeasurementModule module(context);
    context.tables.ColtypeTable = new std::list<Coltype>{{"a", QStringLiteral("A")}, {"b", QStringLiteral("B")}};
    context.columns.kind[26] = context.tables.ColtypeTable->back().kind;
    context.columns.kind[27] = Coltype::NewColumnKind(); // its type is gone
    module.SaveSettings();
    const QByteArray order = AppUserStore().Value(MeasureSettingsKey(), "MeasureListOrder")->binary;
    // Slot 26 starts at byte 104. The type "b" has index 1, so its entry is 0x80000001, stored low
    // byte first as 01 00 00 80. The next four bytes are slot 27, whose kind no longer belongs to
    // a type and is written as 0, an empty slot.
    EXPECT_EQ(order.mid(26 * 4, 8), QByteArray::fromHex("0100008000000000"));
    EXPECT_EQ(order.mid(4, 4), QByteArray::fromHex("01000000"));
}

TEST_F(MeasureDefaultsStoreTest, ServicesOfTheOptionPages)
{
    const int crosshair = 1;
    // Given a pointer, the call sets the new style and returns the old one: 0 from the reset
    // options here, then 1 from the read that follows.
    EXPECT_EQ(ExchangeCursorStyle(&crosshair), 0);
    EXPECT_EQ(ExchangeCursorStyle(nullptr), 1);
    SetMeasureRegString(QStringLiteral("NamePrefix3"), QStringLiteral("Ln"));
    EXPECT_EQ(AppUserStore().Value(MeasureSettingsKey(), "NamePrefix3")->string, "Ln");
    QString text;
    ReadMeasureRegString(QStringLiteral("NamePrefix3"), text, 10, QStringLiteral("L"));
    EXPECT_EQ(text, "Ln");
    ReadMeasureRegString(QStringLiteral("NamePrefix4"), text, 10, QStringLiteral("R"));
    EXPECT_EQ(text, "R");
    // The start value 9 is neither the stored 5 nor the fallback 2, so the result shows that the
    // fallback was written when the stored style was refused.
    std::uint32_t style = 9;
    Store(QStringLiteral("Pen"), RegValue::FromDword(5));
    ReadMeasureRegPenStyle(QStringLiteral("Pen"), style, 2);
    EXPECT_EQ(style, 2u);
    std::uint64_t mix = 0;
    Store(QStringLiteral("Mix"), RegValue::FromDword(7));
    EXPECT_FALSE(ReadMeasureRegQword(QStringLiteral("Mix"), mix, 5));
    EXPECT_EQ(mix, 5u) << "a DWORD is not a 64-bit value";
    Store(QStringLiteral("Mix"), RegValue::FromQword(1ull << 40));
    EXPECT_TRUE(ReadMeasureRegQword(QStringLiteral("Mix"), mix, 5));
    EXPECT_EQ(mix, 1ull << 40);
    QByteArray block;
    Store(QStringLiteral("Block"), RegValue::FromBinary(QByteArray(52, '\1')));
    // The return value is the stored size, 52, yet the block comes back as 512 zero bytes because
    // the size doesn't match the one asked for. A caller that wants to handle an older size has to
    // look at the return value.
    EXPECT_EQ(ReadMeasureRegBinary(QStringLiteral("Block"), block, 512, {}), 52);
    EXPECT_EQ(block, QByteArray(512, '\0'));

    LayerSet set;
    LayerSetInit(&set, nullptr, nullptr);
    // The flag is cleared first, so that finding it set proves RedrawAllLayerSets reached this
    // set, which has no window.
    set.redraw = false;
    RedrawAllLayerSets();
    EXPECT_TRUE(set.redraw);
    LayerSetDestroy(&set);
}

} // namespace

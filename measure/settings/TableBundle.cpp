/*
 * Packs the measurement tables and a column layout into one file and installs such a file again.
 * Export turns each table into the bytes of its own file, adds the three layout arrays and writes
 * it all as JSON behind the id. Import works in two stages: reading, length checks and trial
 * parsing fill local objects only, and replacing starts once they have passed. The row,
 * measurement and column types then go in before the script objects that refer to them, and the
 * layout comes last.
 */
#include "measure/settings/TableBundle.h"

#include "measure/settings/ColumnLayout.h"
#include "measure/settings/MeasureTableFiles.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <exception>
#include <limits>
#include <stdexcept>
#include <string>

using nlohmann::json;

namespace {

// {1690A580-B62D-43CC-9A64-6F2B5330F766}
constexpr std::uint8_t kBundleId[16] = {0x80, 0xA5, 0x90, 0x16, 0x2D, 0xB6, 0xCC, 0x43,
                                        0x9A, 0x64, 0x6F, 0x2B, 0x53, 0x30, 0xF7, 0x66};

QByteArray BundleIdBytes()
{
    return QByteArray(reinterpret_cast<const char*>(kBundleId), sizeof kBundleId);
}

std::vector<std::uint8_t> Bytes(const QByteArray& content)
{
    return std::vector<std::uint8_t>(content.begin(), content.end());
}

QByteArray Content(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The tables an import would install, parsed before anything changes.
struct ImportedTables
{
    std::list<Rowtype> rowtypes;
    std::list<Meatype> meatypes;
    std::list<Coltype> coltypes;
    std::vector<Colpreset> colpresets;
};

// An empty vector is an empty table; anything else must parse.
template <typename Container, typename Parse>
bool ParseEmbedded(const std::vector<std::uint8_t>& bytes, Container& target, Parse parse)
{
    // The parser is not called for an empty vector, so `target` must come in empty to stand for an
    // empty table. Export leaves the vector empty when a table is null, so a null table comes back
    // as an empty one.
    return bytes.empty() || parse(Content(bytes), target);
}

void ApplyImportedLayout(MeasureTableSet& tables, TableBundle& bundle, MeasureColumnTable& columns)
{
    ColumnLayoutArray order{};
    ColumnLayoutArray width{};
    ColumnLayoutArray visible{};
    for (int i = 0; i < kColumnSlots; ++i) {
        const std::size_t s = std::size_t(i);
        // The casts keep the 32 bits and only change how they are read: a user column at position
        // 2 is stored as 0x80000002 and becomes -2147483646 here, with bit 31 still set.
        order[s] = std::int32_t(bundle.order[s]);
        width[s] = std::int32_t(bundle.width[s]);
        visible[s] = bundle.visible[s];
    }
    // Slot 0 is left out because only there does a 0 count as in use. Slots 1 to 25 with a stored
    // 0 take the kind of their own number, so order[5] == 0 becomes 5; zeros from slot 26 on stay.
    for (int i = 1; i < 26; ++i)
        if (order[std::size_t(i)] == 0)
            order[std::size_t(i)] = i;
    MeasureColumnTable layout{};
    if (ApplyColumnLayout(tables, layout, order, width, visible)) {
        columns = layout;
    } else {
        // The column types may have changed: the live layout must not keep kinds of
        // types that are gone, so it is built as start-up builds it.
        SetFactoryColumnLayout(columns);
        AppendVisibleColumnTypes(tables, columns);
    }
    RefreshColumnTitles(tables, columns);
}

} // namespace

void TableBundleToJson(json& j, const TableBundle& bundle)
{
    j = json{
        {"meatype", bundle.meatype}, {"coltype", bundle.coltype}, {"rowtype", bundle.rowtype},
        {"luaobj", bundle.luaobj},   {"colpreset", bundle.colpreset}, {"width", bundle.width},
        {"visible", bundle.visible}, {"order", bundle.order},
    };
}

namespace {

// An array of whole numbers that each fit T. The library's own conversion casts
// any number, so that a fraction or a value beyond T (6e40 as a column width) would
// be converted with undefined results; such a bundle is damaged.
template <class T>
std::vector<T> NumberArray(const json& j, const char* key)
{
    const json& array = j.at(key);
    // The library also iterates over a single value as if it were an array of one, and over the
    // values of an object. Without this test a bare 5 would pass as [5].
    if (!array.is_array())
        throw std::invalid_argument(std::string(key) + " is not an array");
    std::vector<T> values;
    values.reserve(array.size());
    for (const json& item : array) {
        bool fits = false;
        // Unsigned has to be tested first, because is_number_integer() is true for unsigned
        // numbers too. The parser stores whole numbers from 0 up as unsigned and negative ones as
        // signed. In a byte array 255 passes, 300 fails the first test and -1 the second; 3.0 is
        // neither and leaves `fits` false.
        if (item.is_number_unsigned())
            fits = item.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<T>::max());
        else if (item.is_number_integer())
            fits = item.get<std::int64_t>() >= std::int64_t(std::numeric_limits<T>::min())
                   && item.get<std::int64_t>() <= std::int64_t(std::numeric_limits<T>::max());
        if (!fits)
            throw std::out_of_range(std::string(key) + " holds a value that is no whole number of its kind");
        values.push_back(item.is_number_unsigned() ? T(item.get<std::uint64_t>()) : T(item.get<std::int64_t>()));
    }
    return values;
}

} // namespace

void TableBundleFromJson(const json& j, TableBundle& bundle)
{
    bundle.meatype = NumberArray<std::uint8_t>(j, "meatype");
    bundle.coltype = NumberArray<std::uint8_t>(j, "coltype");
    bundle.rowtype = NumberArray<std::uint8_t>(j, "rowtype");
    bundle.luaobj = NumberArray<std::uint8_t>(j, "luaobj");
    bundle.colpreset = NumberArray<std::uint8_t>(j, "colpreset");
    bundle.width = NumberArray<std::uint32_t>(j, "width");
    bundle.visible = NumberArray<std::int32_t>(j, "visible");
    bundle.order = NumberArray<std::uint32_t>(j, "order");
}

bool ExportTableBundle(const MeasureTableSet& tables, const MeasureColumnTable& layout, const QString& path)
{
    TableBundle bundle;
    if (tables.MeatypeTable)
        bundle.meatype = Bytes(FormatMeatypeTable(*tables.MeatypeTable));
    if (tables.ColtypeTable)
        bundle.coltype = Bytes(FormatColtypeTable(*tables.ColtypeTable));
    if (tables.RowtypeTable)
        bundle.rowtype = Bytes(FormatRowtypeTable(*tables.RowtypeTable));
    if (tables.LuaobjTable)
        bundle.luaobj = Bytes(FormatLuaobjTable(*tables.LuaobjTable));
    if (tables.ColpresetTable)
        bundle.colpreset = Bytes(FormatColpresetTable(*tables.ColpresetTable));
    // Unused slots are written as well, because import refuses an array without exactly
    // kColumnSlots entries.
    for (int slot = 0; slot < kColumnSlots; ++slot) {
        const std::size_t s = std::size_t(slot);
        bundle.width.push_back(std::uint32_t(layout.width[s]));
        bundle.visible.push_back(layout.visible[s]);
        bundle.order.push_back(std::uint32_t(StoredColumnOrder(tables, layout.kind[s])));
    }
    json j;
    TableBundleToJson(j, bundle);
    const std::string text = j.dump(-1, ' ', false, json::error_handler_t::replace);
    return WriteMeasureFile(path, BundleIdBytes() + QByteArray(text.data(), qsizetype(text.size())));
}

bool ImportTableBundle(MeasureTableSet& tables, const QString& path, MeasureColumnTable& columns)
{
    TableBundle bundle;
    {
        QFile file(path);
        // At least one byte must follow the id, so that the JSON parser below gets something to
        // read.
        if (!file.open(QIODevice::ReadOnly) || file.size() <= 16)
            return false;
        const QByteArray content = file.readAll();
        if (!content.startsWith(BundleIdBytes()))
            return false;
        try {
            TableBundleFromJson(json::parse(content.constBegin() + 16, content.constEnd()), bundle);
        } catch (const std::exception&) {
            return false;
        }
    }
    // NumberArray accepts any length, and ApplyImportedLayout indexes kColumnSlots entries without
    // a check, so the lengths must be settled here.
    if (bundle.width.size() != kColumnSlots || bundle.visible.size() != kColumnSlots
        || bundle.order.size() != kColumnSlots)
        return false;

    // Every embedded table is read before any is replaced: a broken one changes
    // nothing. Script objects are only checked here; they are read for good once
    // the tables they refer to are in place.
    ImportedTables imported;
    std::list<Luaobj> scratch;
    if (!ParseEmbedded(bundle.rowtype, imported.rowtypes, ParseRowtypeTable)
        || !ParseEmbedded(bundle.meatype, imported.meatypes, ParseMeatypeTable)
        || !ParseEmbedded(bundle.coltype, imported.coltypes, ParseColtypeTable)
        || !ParseEmbedded(bundle.luaobj, scratch,
                          [&tables](const QByteArray& content, std::list<Luaobj>& target) {
                              return ParseLuaobjTable(tables, content, target);
                          })
        || !ParseEmbedded(bundle.colpreset, imported.colpresets, ParseColpresetTable))
        return false;

    // Script objects point into the tables about to be replaced.
    DeleteLuaobjList(std::exchange(tables.LuaobjTable, nullptr));
    // From here on nothing is rolled back: each table is saved right after it is replaced.
    ReplaceRowtypeTable(tables, imported.rowtypes);
    SaveRowtypes(tables);
    ReplaceMeatypeTable(tables, imported.meatypes);
    SaveMeatypes(tables);
    ReplaceColtypeTable(tables, imported.coltypes);
    SaveColtypes(tables);
    std::list<Luaobj> scripts;
    if (!bundle.luaobj.empty())
        ParseLuaobjTable(tables, Content(bundle.luaobj), scripts);
    ReplaceLuaobjTable(tables, scripts);
    SaveLuaobjs(tables);
    ReplaceColpresetTable(tables, imported.colpresets);
    SaveColumnPresets(tables);

    // This must follow the new column types, because a user column in the layout is a position in
    // their table.
    ApplyImportedLayout(tables, bundle, columns);
    return true;
}

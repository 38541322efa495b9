// Feeds arbitrary bytes to the readers of the measurement tables (".joj", ".jco",
// ".jro", ".jlu", ".jct") and of the table bundle (".jmt"). The records after the
// format id are tried as each table, and as the bundle's JSON. A table that reads is
// written again and must read back as many records. Built with libFuzzer, or linked
// into the corpus replay test.

#include "measure/settings/MeasureTableFiles.h"
#include "measure/settings/TableBundle.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

QByteArray WithId(const MeasureFileId& id, const QByteArray& records)
{
    return QByteArray(reinterpret_cast<const char*>(id.data()), qsizetype(id.size())) + records;
}

template <class Table, class Parse, class Format>
void OneTable(const QByteArray& content, Parse parse, Format format)
{
    Table table;
    if (!parse(content, table))
        return;
    Table again;
    Require(parse(format(table), again), "a written measurement table does not read");
    Require(again.size() == table.size(), "a written measurement table reads back another count");
}

void EveryTable(const QByteArray& records)
{
    OneTable<std::list<Meatype>>(WithId(kMeatypeFileId, records), ParseMeatypeTable, FormatMeatypeTable);
    OneTable<std::list<Coltype>>(WithId(kColtypeFileId, records), ParseColtypeTable, FormatColtypeTable);
    OneTable<std::list<Rowtype>>(WithId(kRowtypeFileId, records), ParseRowtypeTable, FormatRowtypeTable);
    // Scripts name records of the other tables, of which there are none here.
    const MeasureTableSet none;
    const auto parseScripts = [&none](const QByteArray& content, std::list<Luaobj>& table) {
        return ParseLuaobjTable(none, content, table);
    };
    OneTable<std::list<Luaobj>>(WithId(kLuaobjFileId, records), parseScripts, FormatLuaobjTable);
    OneTable<std::vector<Colpreset>>(WithId(kColpresetFileId, records), ParseColpresetTable, FormatColpresetTable);
}

QByteArray Bytes(const std::vector<std::uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

void Bundle(const QByteArray& text)
{
    TableBundle bundle;
    try {
        TableBundleFromJson(nlohmann::json::parse(text.constBegin(), text.constEnd()), bundle);
    } catch (const std::exception&) {
        return;
    }
    std::list<Meatype> meatypes;
    ParseMeatypeTable(Bytes(bundle.meatype), meatypes);
    std::list<Coltype> coltypes;
    ParseColtypeTable(Bytes(bundle.coltype), coltypes);
    std::list<Rowtype> rowtypes;
    ParseRowtypeTable(Bytes(bundle.rowtype), rowtypes);
    std::list<Luaobj> scripts;
    const MeasureTableSet none;
    ParseLuaobjTable(none, Bytes(bundle.luaobj), scripts);
    std::vector<Colpreset> presets;
    ParseColpresetTable(Bytes(bundle.colpreset), presets);
    nlohmann::json written;
    TableBundleToJson(written, bundle);
    TableBundle again;
    TableBundleFromJson(written, again);
    Require(again.width == bundle.width && again.visible == bundle.visible && again.order == bundle.order
                && again.meatype == bundle.meatype && again.luaobj == bundle.luaobj,
            "a written table bundle reads back different");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // As it stands: one of the five ids, or none.
    std::list<Meatype> meatypes;
    ParseMeatypeTable(bytes, meatypes);
    std::vector<Colpreset> presets;
    ParseColpresetTable(bytes, presets);
    // What follows the 16-byte id, as every table and as a bundle.
    const QByteArray records = bytes.mid(16);
    EveryTable(records);
    Bundle(records);
    return 0;
}

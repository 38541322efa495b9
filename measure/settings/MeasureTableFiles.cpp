/*
 * Loads and saves the user's measurement, column and row types, script objects and column presets,
 * each in its own application data file made of a binary id followed by a JSON array. Loading
 * reads the file, parses it into a local container, drops incomplete records and swaps the rest
 * into the table set. Saving formats the table and writes it, or deletes the file when there is
 * nothing to keep. A null table pointer stands for an empty table throughout. Scripts point to
 * records of the type tables, so those tables belong in place before LoadLuaobjs runs.
 */
#include "measure/settings/MeasureTableFiles.h"

#include "core/AppDataPath.h"
#include "measure/settings/MeasureTableJson.h"
#include "platform/WholeFile.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>

using nlohmann::json;

// {C309EB05-8092-477C-A2D5-E7D19479A288}
const MeasureFileId kMeatypeFileId = {0x05, 0xEB, 0x09, 0xC3, 0x92, 0x80, 0x7C, 0x47,
                                      0xA2, 0xD5, 0xE7, 0xD1, 0x94, 0x79, 0xA2, 0x88};
// {072B40DD-5C32-4E7E-9BCB-3A789DAB8BB8}
const MeasureFileId kColtypeFileId = {0xDD, 0x40, 0x2B, 0x07, 0x32, 0x5C, 0x7E, 0x4E,
                                      0x9B, 0xCB, 0x3A, 0x78, 0x9D, 0xAB, 0x8B, 0xB8};
// {D1CB3100-3811-4E9D-88B7-AECFC849A9F0}
const MeasureFileId kRowtypeFileId = {0x00, 0x31, 0xCB, 0xD1, 0x11, 0x38, 0x9D, 0x4E,
                                      0x88, 0xB7, 0xAE, 0xCF, 0xC8, 0x49, 0xA9, 0xF0};
// {97426F71-4DAF-4024-A89F-CE8BFDAECD08}
const MeasureFileId kLuaobjFileId = {0x71, 0x6F, 0x42, 0x97, 0xAF, 0x4D, 0x24, 0x40,
                                     0xA8, 0x9F, 0xCE, 0x8B, 0xFD, 0xAE, 0xCD, 0x08};
// {60E3C9F9-31E3-4618-BF43-8D6562F2F2D6}
const MeasureFileId kColpresetFileId = {0xF9, 0xC9, 0xE3, 0x60, 0xE3, 0x31, 0x18, 0x46,
                                        0xBF, 0x43, 0x8D, 0x65, 0x62, 0xF2, 0xF2, 0xD6};

namespace {

// The ids are kept in memory order, with the first three groups of the written form byte-reversed:
// C309EB05 begins with 05 EB 09 C3. These bytes open the file unchanged.
QByteArray IdBytes(const MeasureFileId& id)
{
    return QByteArray(reinterpret_cast<const char*>(id.data()), qsizetype(id.size()));
}

// The id, then the array with four spaces per level and non-ASCII text as UTF-8.
template <typename Container, typename ToJson>
QByteArray FormatTable(const MeasureFileId& id, const Container& records, ToJson toJson)
{
    json array = json::array();
    for (const auto& record : records) {
        json element;
        toJson(element, record);
        array.push_back(std::move(element));
    }
    // With the replace handler, invalid UTF-8 in a string is written as the replacement character;
    // the default handler would throw and the save would be lost. An empty container gives the id
    // followed by "[]".
    const std::string text = array.dump(4, ' ', false, json::error_handler_t::replace);
    return IdBytes(id) + QByteArray(text.data(), qsizetype(text.size()));
}

// Returns true when the content carries the right id and a JSON array whose records could all be
// converted. The records are collected in a local container and moved to the target only at the
// end, so an error in the tenth record does not leave nine new ones behind.
template <typename Container, typename FromJson>
bool ParseTable(const MeasureFileId& id, const QByteArray& content, Container& target, FromJson fromJson)
{
    // Content that is just the id is refused too, as there is no JSON after it. The id check also
    // keeps one kind of table from being read as another.
    if (content.size() <= qsizetype(id.size()) || !content.startsWith(IdBytes(id)))
        return false;
    // Covers both malformed JSON and the exceptions the library throws when a value has an
    // unexpected type during conversion.
    try {
        const json array = json::parse(content.constBegin() + id.size(), content.constEnd());
        if (!array.is_array())
            return false;
        Container records;
        for (const json& element : array) {
            typename Container::value_type record;
            fromJson(element, record);
            records.push_back(std::move(record));
        }
        target = std::move(records);
        return true;
    } catch (const std::exception&) {
        // A broken file costs the whole table; the target keeps what it held.
        return false;
    }
}

// Puts the records in the table and leaves the argument empty. The former records are destroyed
// here, unlike in InstallRecordList, which hands them back, so pointers to them are invalid
// afterwards.
template <typename Container>
void ReplaceTable(Container*& table, Container& records)
{
    if (records.empty()) {
        delete table;
        table = nullptr;
        return;
    }
    if (!table)
        table = new Container;
    // Swapping lists moves no elements: the new records keep their addresses and the old ones end
    // up in the argument, where clear destroys them.
    table->swap(records);
    records.clear();
}

// A path that cannot be found, a file that does not open and a file of 16 bytes or less all give
// an empty array, which ParseTable refuses. A first start without files thus ends with empty
// tables and no special case.
QByteArray ReadTableFile(const QString& extension)
{
    QString path;
    if (!GetAppDataFilePath(path, extension))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 16)
        return {};
    return file.readAll();
}

// Writes the content, or deletes the file when there is none.
bool SaveTableFile(const QString& extension, bool empty, const std::function<bool(const QString&)>& write)
{
    QString path;
    if (!GetAppDataFilePath(path, extension))
        return false;
    // Deleting the file keeps an emptied table from coming back at the next load. A file that is
    // already absent counts as success.
    if (empty)
        return !QFile::exists(path) || QFile::remove(path);
    return write(path);
}

} // namespace

QByteArray FormatMeatypeTable(const std::list<Meatype>& table)
{
    return FormatTable(kMeatypeFileId, table, MeatypeToJson);
}

QByteArray FormatColtypeTable(const std::list<Coltype>& table)
{
    return FormatTable(kColtypeFileId, table, ColtypeToJson);
}

QByteArray FormatRowtypeTable(const std::list<Rowtype>& table)
{
    return FormatTable(kRowtypeFileId, table, RowtypeToJson);
}

QByteArray FormatLuaobjTable(const std::list<Luaobj>& table)
{
    return FormatTable(kLuaobjFileId, table, LuaobjToJson);
}

QByteArray FormatColpresetTable(const std::vector<Colpreset>& table)
{
    return FormatTable(kColpresetFileId, table, ColpresetToJson);
}

// The result tells whether the content could be read, not whether every record was kept:
// incomplete ones are dropped and it still returns true. The filter also runs after a failed
// parse, over whatever the target held before.
bool ParseMeatypeTable(const QByteArray& content, std::list<Meatype>& target)
{
    const bool read = ParseTable(kMeatypeFileId, content, target, MeatypeFromJson);
    target.remove_if([](const Meatype& type) { return !IsCompleteMeatype(type); });
    return read;
}

bool ParseColtypeTable(const QByteArray& content, std::list<Coltype>& target)
{
    const bool read = ParseTable(kColtypeFileId, content, target, ColtypeFromJson);
    target.remove_if([](const Coltype& type) { return !IsCompleteColtype(type); });
    return read;
}

bool ParseRowtypeTable(const QByteArray& content, std::list<Rowtype>& target)
{
    const bool read = ParseTable(kRowtypeFileId, content, target, RowtypeFromJson);
    target.remove_if([](const Rowtype& type) { return !IsCompleteRowtype(type); });
    return read;
}

// ParseTable calls its converter with an element and a record only, so the lambda adds the table
// set that LuaobjFromJson takes as well.
bool ParseLuaobjTable(const MeasureTableSet& tables, const QByteArray& content, std::list<Luaobj>& target)
{
    const bool read = ParseTable(kLuaobjFileId, content, target,
                                 [&tables](const auto& j, Luaobj& object) { LuaobjFromJson(tables, j, object); });
    RemoveInvalidLuaobjs(target);
    return read;
}

// Invalid items are removed before the presets are checked, because that can empty a preset: one
// with two invalid items loses both and is then dropped, as is a preset without a name.
bool ParseColpresetTable(const QByteArray& content, std::vector<Colpreset>& target)
{
    const bool read = ParseTable(kColpresetFileId, content, target, ColpresetFromJson);
    for (Colpreset& preset : target)
        std::erase_if(preset.items, [](const ColpresetItem& item) { return !IsValidColpresetItem(item); });
    std::erase_if(target, [](const Colpreset& preset) { return preset.name.isEmpty() || preset.items.empty(); });
    return read;
}

void ReplaceMeatypeTable(MeasureTableSet& tables, std::list<Meatype>& records)
{
    ReplaceTable(tables.MeatypeTable, records);
}

void ReplaceColtypeTable(MeasureTableSet& tables, std::list<Coltype>& records)
{
    ReplaceTable(tables.ColtypeTable, records);
}

void ReplaceRowtypeTable(MeasureTableSet& tables, std::list<Rowtype>& records)
{
    ReplaceTable(tables.RowtypeTable, records);
}

void ReplaceLuaobjTable(MeasureTableSet& tables, std::list<Luaobj>& records)
{
    ReplaceTable(tables.LuaobjTable, records);
}

void ReplaceColpresetTable(MeasureTableSet& tables, std::vector<Colpreset>& records)
{
    ReplaceTable(tables.ColpresetTable, records);
}

bool WriteMeasureFile(const QString& path, const QByteArray& bytes)
{
    // The callback reports 0 when all bytes were written and -1 otherwise, and Ok turns the
    // outcome of the whole save into the result.
    return SaveWholeFileWith(path, [&](QIODevice& device) {
               return WriteAll(device, bytes) ? 0 : -1;
           }).Ok();
}

// A null table is written as an empty one, giving a file with the id and "[]". This differs from
// SaveMeatypes, which deletes its file in that case. The column type, script and preset writers
// treat null the same way.
bool WriteMeatypeFile(const MeasureTableSet& tables, const QString& path)
{
    return WriteMeasureFile(path,
                            FormatMeatypeTable(tables.MeatypeTable ? *tables.MeatypeTable : std::list<Meatype>()));
}

bool WriteColtypeFile(const MeasureTableSet& tables, const QString& path)
{
    return WriteMeasureFile(path,
                            FormatColtypeTable(tables.ColtypeTable ? *tables.ColtypeTable : std::list<Coltype>()));
}

bool WriteRowtypeFile(const QString& path, const std::list<Rowtype>& rows)
{
    return WriteMeasureFile(path, FormatRowtypeTable(rows));
}

bool WriteLuaobjFile(const MeasureTableSet& tables, const QString& path)
{
    return WriteMeasureFile(path,
                            FormatLuaobjTable(tables.LuaobjTable ? *tables.LuaobjTable : std::list<Luaobj>()));
}

bool WriteColpresetFile(const MeasureTableSet& tables, const QString& path)
{
    return WriteMeasureFile(path,
                            FormatColpresetTable(tables.ColpresetTable ? *tables.ColpresetTable : std::vector<Colpreset>()));
}

// The parse result is not needed: after a failure the local list is still empty, and the
// replacement then deletes the table and sets its pointer to null. The other load functions work
// alike.
void LoadMeatypes(MeasureTableSet& tables)
{
    std::list<Meatype> records;
    ParseMeatypeTable(ReadTableFile(QStringLiteral(".joj")), records);
    ReplaceMeatypeTable(tables, records);
}

void LoadColtypes(MeasureTableSet& tables)
{
    std::list<Coltype> records;
    ParseColtypeTable(ReadTableFile(QStringLiteral(".jco")), records);
    ReplaceColtypeTable(tables, records);
}

void LoadRowtypes(MeasureTableSet& tables)
{
    std::list<Rowtype> records;
    ParseRowtypeTable(ReadTableFile(QStringLiteral(".jro")), records);
    ReplaceRowtypeTable(tables, records);
    // Statistic rows are left out of the file by SaveRowtypes, so they are rebuilt at each load.
    // This has to follow the replacement, which would discard rows added earlier.
    RebuildStatisticRows(tables);
}

// Load the measurement, column and row types first. Reloading one of them later destroys the
// records that these scripts point to.
void LoadLuaobjs(MeasureTableSet& tables)
{
    std::list<Luaobj> records;
    ParseLuaobjTable(tables, ReadTableFile(QStringLiteral(".jlu")), records);
    ReplaceLuaobjTable(tables, records);
}

void LoadColumnPresets(MeasureTableSet& tables)
{
    std::vector<Colpreset> records;
    ParseColpresetTable(ReadTableFile(QStringLiteral(".jct")), records);
    ReplaceColpresetTable(tables, records);
}

bool SaveMeatypes(const MeasureTableSet& tables)
{
    return SaveTableFile(QStringLiteral(".joj"), !tables.MeatypeTable || tables.MeatypeTable->empty(),
                         [&tables](const QString& path) { return WriteMeatypeFile(tables, path); });
}

bool SaveColtypes(const MeasureTableSet& tables)
{
    return SaveTableFile(QStringLiteral(".jco"), !tables.ColtypeTable || tables.ColtypeTable->empty(),
                         [&tables](const QString& path) { return WriteColtypeFile(tables, path); });
}

// Saves only the rows that are not statistic rows. The decision to delete the file depends on the
// filtered list, so a table holding nothing but statistic rows leaves no file.
bool SaveRowtypes(const MeasureTableSet& tables)
{
    std::list<Rowtype> rows;
    if (tables.RowtypeTable)
        std::ranges::copy_if(*tables.RowtypeTable, std::back_inserter(rows),
                             [](const Rowtype& row) { return !IsStatisticRowGuid(row.guid); });
    return SaveTableFile(QStringLiteral(".jro"), rows.empty(),
                         [&rows](const QString& path) { return WriteRowtypeFile(path, rows); });
}

bool SaveLuaobjs(const MeasureTableSet& tables)
{
    return SaveTableFile(QStringLiteral(".jlu"), !tables.LuaobjTable || tables.LuaobjTable->empty(),
                         [&tables](const QString& path) { return WriteLuaobjFile(tables, path); });
}

bool SaveColumnPresets(const MeasureTableSet& tables)
{
    return SaveTableFile(QStringLiteral(".jct"), !tables.ColpresetTable || tables.ColpresetTable->empty(),
                         [&tables](const QString& path) { return WriteColpresetFile(tables, path); });
}

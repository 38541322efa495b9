#pragma once
// The files of the five measurement tables in the user's application-data folder:
// the table's 16-byte format id, then the records as one JSON array (UTF-8,
// indented by four spaces). Nothing here reports to the user: a file that cannot
// be read gives an empty table, one that cannot be written stays as it was (every
// write replaces the file whole or not at all).

#include "measure/objects/MeasureTables.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

using MeasureFileId = std::array<std::uint8_t, 16>;
// The format ids as stored (the GUID's in-memory order).
extern const MeasureFileId kMeatypeFileId;   // .joj
extern const MeasureFileId kColtypeFileId;   // .jco
extern const MeasureFileId kRowtypeFileId;   // .jro
extern const MeasureFileId kLuaobjFileId;    // .jlu
extern const MeasureFileId kColpresetFileId; // .jct

// A whole file's content: the id, then the records in table order.
QByteArray FormatMeatypeTable(const std::list<Meatype>& table);
QByteArray FormatColtypeTable(const std::list<Coltype>& table);
QByteArray FormatRowtypeTable(const std::list<Rowtype>& table);
QByteArray FormatLuaobjTable(const std::list<Luaobj>& table);
QByteArray FormatColpresetTable(const std::vector<Colpreset>& table);

// Reads a whole file's content into a container: replaced only when the id matches
// and every record reads (one broken record costs the file), then cleared of the
// records that are not complete. Script objects resolve their references against
// the live tables. True when the content was read (before the rules).
bool ParseMeatypeTable(const QByteArray& content, std::list<Meatype>& target);
bool ParseColtypeTable(const QByteArray& content, std::list<Coltype>& target);
bool ParseRowtypeTable(const QByteArray& content, std::list<Rowtype>& target);
bool ParseLuaobjTable(const MeasureTableSet& tables, const QByteArray& content, std::list<Luaobj>& target);
bool ParseColpresetTable(const QByteArray& content, std::vector<Colpreset>& target);

// The table gets the records (made when absent) or, with none, is deleted.
void ReplaceMeatypeTable(MeasureTableSet& tables, std::list<Meatype>& records);
void ReplaceColtypeTable(MeasureTableSet& tables, std::list<Coltype>& records);
void ReplaceRowtypeTable(MeasureTableSet& tables, std::list<Rowtype>& records);
void ReplaceLuaobjTable(MeasureTableSet& tables, std::list<Luaobj>& records);
void ReplaceColpresetTable(MeasureTableSet& tables, std::vector<Colpreset>& records);

// Writes one table's file at a path; false when it could not be written.
bool WriteMeatypeFile(const MeasureTableSet& tables, const QString& path);
bool WriteColtypeFile(const MeasureTableSet& tables, const QString& path);
bool WriteRowtypeFile(const QString& path, const std::list<Rowtype>& rows);
bool WriteLuaobjFile(const MeasureTableSet& tables, const QString& path);
bool WriteColpresetFile(const MeasureTableSet& tables, const QString& path);

// Start-up: each reads its file into its table, in this order (script objects
// refer to the three tables before them). LoadRowtypes ends by adding the
// statistic rows.
void LoadMeatypes(MeasureTableSet& tables);
void LoadColtypes(MeasureTableSet& tables);
void LoadRowtypes(MeasureTableSet& tables);
void LoadLuaobjs(MeasureTableSet& tables);
void LoadColumnPresets(MeasureTableSet& tables);

// Write a table's file, or delete it when the table is absent or empty. The row
// types are saved without the statistic rows.
bool SaveMeatypes(const MeasureTableSet& tables);
bool SaveColtypes(const MeasureTableSet& tables);
bool SaveRowtypes(const MeasureTableSet& tables);
bool SaveLuaobjs(const MeasureTableSet& tables);
bool SaveColumnPresets(const MeasureTableSet& tables);

// Replaces a file whole: the old file stays until the new one is complete.
bool WriteMeasureFile(const QString& path, const QByteArray& bytes);

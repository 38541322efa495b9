#pragma once
// Editing steps on a magnification table: names and units of entries as text,
// finding a name, adding, deleting and reordering entries. The used entries
// always stand together from index 0.

#include "core/Magnifications.h"

#include <QString>

QString MagnificationName(const MagEntry& entry);
QString MagnificationUnit(const MagEntry& entry);
// Stores the texts cut to what the fixed fields hold.
void SetMagnificationName(MagEntry& entry, const QString& name);
void SetMagnificationUnit(MagEntry& entry, const QString& unit);

// The first used entry other than `skip` whose name equals `name` ignoring case;
// -1 when there is none.
int FindMagnificationName(const MagnificationTable& table, const QString& name, int skip = -1);

// Puts a new entry into the first free place; its index, or -1 when the table is
// full.
int AppendMagnification(MagnificationTable& table, const QString& name, const QString& unit, double resolution);

// Removes a used entry; the later ones move up one place.
void DeleteMagnification(MagnificationTable& table, int index);

// Exchanges two used entries; false (and nothing changed) unless both are used.
bool SwapMagnifications(MagnificationTable& table, int first, int second);

#pragma once
// Column presets of the measurement list: a named list of columns (kind, width,
// shown or not, a user column by its type's id) taken from the column table and
// put back into it whole.

#include "measure/objects/MeasureTables.h"

#include <QString>

#include <vector>

// The most presets the header menu lists: their commands are the twenty from the
// first preset command on.
inline constexpr int kMenuPresetCount = 20;

// A preset of the table's slots in order: slot 0 as the row number, built-in kinds
// as they are, a user column by its type's id (left out when its type is gone);
// widths at least 16 and at most 512 pixels at 96 dpi, scaled to the screen.
Colpreset MakeColumnPreset(const MeasureTableSet& tables, const QString& name, const MeasureColumnTable& table);

// Readies a copy of a preset to be applied: entries of unknown columns dropped,
// the column types no entry names appended hidden (96 pixels at 96 dpi), at most
// one entry per slot. False when it cannot be applied: a column named twice, or
// not the row number and the name first.
bool ValidateColumnPreset(const MeasureTableSet& tables, Colpreset& preset);

// Clears every slot and fills one per entry of a validated preset, with titles
// from the kinds and the column types.
void FillColumnsFromPreset(const MeasureTableSet& tables, const Colpreset& preset, MeasureColumnTable& table);

// The slot shown as the list's column `index` (slots counted as the list counts
// them); -1 when no slot shows there.
int SlotShownAt(const MeasureColumnTable& table, int index);

// Whether a preset of the list has exactly this name.
bool HasPresetNamed(const std::vector<Colpreset>* presets, const QString& name);

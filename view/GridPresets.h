#pragma once
// Grid lines and the named grid presets, with the ".grid" file that keeps them.

#include "view/GridLine.h"

#include <QString>

#include <vector>

struct GridPreset
{
    QString name;
    std::vector<GridLine> lines;
};

// The menus offer this many presets (commands ID_GRID_PRESET_NONE onwards).
inline constexpr int kMenuGridPresets = 20;
// A preset name holds at most this many characters.
inline constexpr int kGridPresetNameLength = 255;

// Results of the file functions.
inline constexpr int kGridFileOk = 0;
inline constexpr int kGridFileCannotOpen = -2;
inline constexpr int kGridFileBadFormat = -3;

// The presets of a ".grid" file. On any failure `presets` is left as it was.
int ReadGridFile(const QString& path, std::vector<GridPreset>& presets);
// The earlier form of the file, with 8-byte lines (no calibrated spacing).
int ReadOldGridFile(const QString& path, std::vector<GridPreset>& presets);
// Either form; on failure `presets` is emptied.
int LoadGridFile(const QString& path, std::vector<GridPreset>& presets);
// Writes the file as a whole: 0, or -2 when it cannot be written (the previous
// file stays).
int WriteGridPresets(const QString& path, const std::vector<GridPreset>& presets);
// The file's bytes.
QByteArray GridFileBytes(const std::vector<GridPreset>& presets);

// Loads the presets of the user's ".grid" file into the list; errors are not
// reported.
void LoadGridPresets(std::vector<GridPreset>& presets);
// Writes the list to the user's ".grid" file; errors are not reported.
void SaveGridPresets(const std::vector<GridPreset>& presets);

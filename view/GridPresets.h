#pragma once
// Grid lines and the named grid presets.

#include <QString>

#include <cstdint>
#include <vector>

// One grid line (16 bytes in the profile and the ".grid" file).
struct GridLine
{
    std::uint32_t flags = 0;   // bit 0 vertical, bit 1 divide record, bit 2 calibrated spacing
    std::int32_t position = 0; // line position or spacing in pixels
    double spacing = 0;        // calibrated spacing of a divide record
};
static_assert(sizeof(GridLine) == 16);

struct GridPreset
{
    QString name;
    std::vector<GridLine> lines;
};

// The process-wide preset list; made at start-up.
extern std::vector<GridPreset>* g_gridPresets;

// Loads the presets of the user's ".grid" file into the list; errors are not
// reported.
void LoadGridPresets(std::vector<GridPreset>& presets);

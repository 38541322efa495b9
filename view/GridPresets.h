#pragma once
// Grid lines and the named grid presets.

#include "view/GridLine.h"

#include <QString>

#include <vector>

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

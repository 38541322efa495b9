#include "view/GridPresets.h"

std::vector<GridPreset>* g_gridPresets = nullptr;

// The ".grid" file comes with the grid presets; until then the list starts empty.
void LoadGridPresets(std::vector<GridPreset>&) {}

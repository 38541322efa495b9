#pragma once
// The values of the focus-stacking wizard that need no window: the align page's
// slider mapping (integer arithmetic, as stored positions rely on it), the paths
// of a job over the browser's files, and the sheet's parameter block.

#include "compose/edf/EdfJob.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

// Slider positions 1..101 map to 0.1 to 1.0 degrees, 102..201 to 1.0 to 10.0.
int EdfAngleTenthsOf(int position);
// The first slider position that shows t tenths (1..100).
int EdfAnglePositionOf(int tenths);

// The wizard's nine parameters; the engine takes the first six.
using EdfSheetParams = std::array<std::int32_t, 9>;
EdfParams EdfEngineParams(const EdfSheetParams& values);

// One item of the browser's list as a focus-stacking job of files sees it.
struct EdfBrowseItem
{
    QString path;
    QString shortcutTarget; // empty unless the item is a shortcut
    bool selected = false;
};

// The files to stack: the selected items when more than one is selected,
// otherwise every item when there are at least two; shortcuts give their targets.
QStringList EdfSourcePaths(const std::vector<EdfBrowseItem>& items);

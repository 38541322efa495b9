#pragma once
// Process > Dyeing: an image view's image multiplied by a dye colour (palette images
// through their palette), with its undo step; on the live window the frames are
// tinted until the command is chosen again.

#include "compose/composite/CompositeMath.h"

#include <functional>

class CScopeView;
class QString;
class QWidget;

void AddDyeingCommand(CScopeView* view);

bool DyeingAllowed(CScopeView* view);
void OnDyeing(CScopeView* view);

// The picker the command asks (tests answer in its place): the initial colour and
// name in, the chosen colour (kNoColor: cancelled) and name out.
using DyeColorPicker = std::function<COLORREF(QWidget* owner, COLORREF initial, QString* name)>;
DyeColorPicker SetDyeColorPicker(DyeColorPicker picker);

// Multiplies each entry of a palette by the dye (white keeps it).
void DyePalette(std::uint8_t* entries, int count, COLORREF colour);

#pragma once
// Process > Dyeing: an image view's image multiplied by a dye colour (palette images
// through their palette), with its undo step; on the live window the frames are
// tinted until the command is chosen again.

#include "compose/composite/CompositeMath.h"

#include <functional>

class ColorComposites;
class CScopeView;
class QString;
class QWidget;

// The command of one view; it asks the composites' dye picker, and the live
// composite's window closes it on the live window.
void AddDyeingCommand(CScopeView* view, ColorComposites& composites);

bool DyeingAllowed(CScopeView* view, const ColorComposites& composites);
void OnDyeing(CScopeView* view, ColorComposites& composites);

// A picker in place of the dye colour dialog (tests answer with one): the initial
// colour and name in, the chosen colour (kNoColor: cancelled) and name out.
using DyeColorPicker = std::function<COLORREF(QWidget* owner, COLORREF initial, QString* name)>;

// Multiplies each entry of a palette by the dye (white keeps it).
void DyePalette(std::uint8_t* entries, int count, COLORREF colour);

#pragma once
// The message of a negative preset error code, shared by the camera presets, the
// region presets and the counting presets: -2 empty name, -3 name in use, -4 file
// cannot be opened or created, -5 not a valid file, -6 another product, -7 the
// same model on another USB connection, -8 the same model in another mode; any
// other code is a general failure.

#include <QString>

class QWidget;

// The "ids_" key of the code's text.
QString PresetErrorKey(int code);
// Shows the code's text with the exclamation icon.
void ShowPresetError(int code, QWidget* owner = nullptr);

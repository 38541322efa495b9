#pragma once
// Implemented by code that opens a colour popup itself and wants the result
// directly (the counting dialogs' lists, the property grid's colour items).

#include "platform/WinTypes.h"

// The colour a bar reports for its automatic entry.
constexpr COLORREF kAutomaticColor = COLORREF(-1);

class ColorBarListener
{
public:
    virtual ~ColorBarListener() = default;
    // A colour cell or button was applied: the bar's colour (kAutomaticColor for
    // the automatic entry). Called before the popup closes.
    virtual void OnColorChosen(COLORREF color) = 0;
    // The bar is gone (its popup closed).
    virtual void OnPopupClosed() = 0;
    // true just before the full colour dialog opens, false after it closed.
    virtual void OnColorDialog(bool open) = 0;
};

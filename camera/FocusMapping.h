#pragma once
// The arithmetic of the lens groups: focus positions, focus distances in
// micrometres, zoom factors in tenths, the checks of typed values and the
// repeat buttons' interval. Pure and stateless, so it is tested without a window.

#include <QChar>
#include <QString>

#include "ui/RepeatInterval.h"

// A lens's focus range: positions S..G and the distances at those two ends.
struct FocusScale
{
    int greatest = 0;    // G
    int smallest = 0;    // S
    int distanceAtSmallest = 0; // Dmin, micrometres
    int distanceAtGreatest = 0; // Dmax, micrometres
};

// The distance shown for position v: Dmin + (Dmax - Dmin) x v / (G - S),
// interpolated from position 0 as the lens's own display does; |x| below 5 um
// shows as 0. "%.2fmm". Empty when G <= S (the display then keeps its text).
QString FocusDistanceText(const FocusScale& scale, int value);
QString FocusPositionText(int value);
// "%.2fmm" of a distance in micrometres.
QString DistanceMillimetresText(int micrometres);

// Position to distance and back, clamped to the ends and rounded.
int FocusValueToDistance(const FocusScale& scale, int value);
int FocusDistanceToValue(const FocusScale& scale, int micrometres);

// The focus sliders show G - value; the zoom slider ZG + ZS - zoom. Both are
// their own inverse.
inline int FocusSliderPosition(int greatest, int value) { return greatest - value; }
inline int ZoomSliderPosition(int smallest, int greatest, int zoom) { return greatest + smallest - zoom; }

// "%d.%dX" of the zoom in tenths: 15 -> "1.5X".
QString ZoomText(int tenths);
// "%.1f" of the zoom in tenths, as the zoom entry shows it.
QString ZoomEntryText(int tenths);

// The outcome of a typed value: `error` names the refusal's text ("ids_inputv",
// "ids_outofrange", "ids_integerinvalid") or is empty when the value is taken.
struct FocusEntry
{
    const char16_t* error = nullptr;
    int value = 0;
    QString text; // the distance entry's result text
    bool ok() const { return error == nullptr; }
};

// A distance in millimetres (the user's decimal separator or '.'): micrometres
// are the number x 1000 truncated, within Dmin..Dmax. The range is checked before
// the conversion, so a huge number is refused instead of overflowing.
FocusEntry CheckDistanceEntry(const QString& text, int distanceAtSmallest, int distanceAtGreatest,
                              QChar decimalSeparator);
// A whole position within S..G.
FocusEntry CheckPositionEntry(const QString& text, int smallest, int greatest);
// A zoom factor: tenths are the number x 10 truncated, within ZS..ZG.
FocusEntry CheckZoomEntry(const QString& text, int smallest, int greatest, QChar decimalSeparator);

// The repeat buttons' interval (RepeatIntervalMs) lives with the buttons.

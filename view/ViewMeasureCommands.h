#pragma once
// The measurement commands of a view: the measurement kinds and their toolbar
// groups, the user's measurement objects, the scale bar, the drawing order,
// Combine and Uncombine and the layer dialogs. The view owns one and the
// commands register on it.

#include "view/ViewCollaborator.h"

class ViewMeasureCommands : private ViewCollaborator
{
public:
    explicit ViewMeasureCommands(CScopeView& view);

    // Puts the view into drawing mode with a measurement kind (1: object selection).
    void ChooseMeasurementKind(int kind);
    bool CanChooseMeasurementKind(int kind) const;
    // A scale bar under the centre of the window, then object selection.
    void OnScaleBar();

private:
    void Register();

};

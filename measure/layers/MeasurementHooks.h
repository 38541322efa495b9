#pragma once
// How the measurement layers reach the application without depending on it: a
// table of functions that start-up fills, and the window that draws a measurement
// object right now.

class QWidget;

// Called after every change of layers, objects, selection, pixel size or unit, with
// the change code, the window the change concerns and its detail (both may be
// null; the detail is what the code's table in measure/layers/MeasureChange.h
// says: the set, an index, a MeasureChangeInfo, ...).
using MeasurementChangeHookFn = void (*)(int code, QWidget* window, const void* detail);

struct MeasurementHookTable
{
    MeasurementChangeHookFn changeHook = nullptr; // slot 3
};
MeasurementHookTable& MeasurementHooks();

// The window that holds the mouse while a measurement object is being drawn; null
// otherwise. Set by the drawing tools.
extern QWidget* g_drawingCapture;

// True while a measurement file is being read into a layer set: changes made on the
// way raise nothing until the whole file is in.
extern bool LoadingMsm;

#pragma once
// What a change of the measurements means for the windows outside the measurement
// panes: the application hears every change the measurement notifier announces.

class QWidget;

// Unit and scale changes (codes 17 and 18) reach every window of the main frame and
// the frame itself as WM_USER+206; a new or finished measurement (codes 10 and 15)
// shows the property pane when the user wants it shown.
void MeasurementChangeHook(int code, QWidget* window, const void* detail);
// Connects the hook to the measurement notifier; a later start-up of the same
// process connects nothing again.
void ConnectMeasurementChangeHook();

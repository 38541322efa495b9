#pragma once
// The measurement module's settings store: loaded once at start-up (ordinary
// edition), saved at exit.

// Loads the measurement settings, tables, user length units and tool cursors.
void InitMeasurementModule();
// Writes every measurement default back to the user's store.
void SaveMeasurementSettings();

class QCursor;
// The module's cursors: the label-move cursor 536 and the drawing cursors 555, 273
// and 272; the arrow for other ids. Loaded once by the module's start-up.
void LoadMeasurementCursors();
const QCursor& MeasurementCursor(int id);

#pragma once
// The measurement module's settings store: loaded once at start-up (ordinary
// edition), saved at exit.

// Loads the measurement settings, tables, user length units and tool cursors.
void InitMeasurementModule();
// Writes every measurement default back to the user's store.
void SaveMeasurementSettings();

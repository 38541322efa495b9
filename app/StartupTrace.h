#pragma once
// A timing trace of start-up for finding where its time goes: written only when the
// environment variable NORVANE_STARTUP_TRACE names a file ("-" for standard error).
// Each line is the milliseconds since the program was loaded, the stage and its
// effect; the last start-up line says when the main window was first shown on the
// screen and how much memory the process then held.

// Installs the trace when the environment asks for it; does nothing otherwise.
void InstallStartupTraceIfAsked();

#pragma once
// A timing trace of start-up for finding where its time goes: written only when the
// environment variable NORVANE_STARTUP_TRACE names a file ("-" for standard error).
// Each line is the milliseconds since the program was loaded, the stage and its
// effect; the last start-up line says when the main window was first shown on the
// screen, how much memory the process then held and the processor time it had used. The start-up lines are written
// together at that moment (or at exit, when start-up ends earlier), so that writing
// them takes nothing from the start-up they time; later lines are written at once.

#include "core/StartupRecorder.h"

// The trace's recorder when the environment asks for one; empty otherwise.
StartupRecorder StartupTraceIfAsked();

#pragma once
// The focus-stacking engine: one job thread for the whole run, started at start-up
// and stopped at exit.

// Starts the engine.
void EdfInit();
// Stops it: the current job ends, then the job thread.
void EdfShutdown();

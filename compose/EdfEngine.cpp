#include "compose/EdfEngine.h"

// The job thread comes with the focus-stacking engine; until then there is nothing
// to start or stop.
void EdfInit() {}

void EdfShutdown() {}

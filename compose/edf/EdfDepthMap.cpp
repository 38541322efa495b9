#include "compose/edf/EdfEngine.h"

// The depth-map method is not available yet: the job ends with -1.
bool EdfEngine::FinishDepthMap(int depthLevels, int islands, int lowpass, int highpass, int contrast)
{
    Report(nullptr, 0, 0, EDF_ERR_ALIGN);
    return false;
}

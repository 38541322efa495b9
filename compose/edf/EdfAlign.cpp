#include "compose/edf/EdfAlign.h"
#include "compose/edf/EdfEngine.h"

// The alignment of the loaded stack; until it exists the images stay as loaded.
void EdfEngine::Align(int kind, int maxAngle) {}

// The Fourier method is not available yet: the job ends as when nothing could be
// aligned.
bool EdfAlignAndFilter(const std::uint8_t* const* images, int count, int width, int height,
                       std::uint8_t* output, const EdfParams& params, EdfCallback callback,
                       std::uintptr_t user, int progressShare)
{
    if (callback)
        callback(nullptr, 0, 0, user, EDF_ERR_ALIGN);
    return false;
}

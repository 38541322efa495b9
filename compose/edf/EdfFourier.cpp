#include "compose/edf/EdfAlign.h"

bool EdfAlignAndFilter(const std::uint8_t* const* images, int count, int width, int height,
                       std::uint8_t* output, const EdfParams& params, EdfCallback callback,
                       std::uintptr_t user, int progressShare)
{
    if (callback)
        callback(nullptr, 0, 0, user, EDF_ERR_ALIGN);
    return false;
}

/*
 * Both writers ignore their arguments and return kFitsNotWritten, so a caller gets a failure
 * result for any image and the file at the given path is neither created nor replaced.
 */
#include "browse/FitsWriter.h"

int WriteFitsImage(const QString&, const PackedDib*, bool, std::uint32_t, const char*, float, float, std::int32_t,
                   const char*, const char*, const char*, const char*, const char*, const char*, int, int,
                   std::int64_t, std::uint32_t, bool, double)
{
    return kFitsNotWritten;
}

int WriteFitsMono(const QString&, const PackedDib*, bool, std::uint32_t, const char*, float, float, std::int32_t,
                  const char*, const char*, const char*, const char*, const char*, const char*, int, int,
                  std::int64_t, std::uint32_t, double)
{
    return kFitsNotWritten;
}

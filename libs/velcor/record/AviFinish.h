#pragma once
// Rewrites in place what the headers of an AVI file say of its frames. FFmpeg
// writes the counts and sizes when it finishes the file; a recording that stopped
// at a failed write (a full disk) never gets there, and leaves a RIFF size of
// 0xFFFFFFFF, frame counts of 0 and no index, which players that trust the header
// show as empty. The rewrites take no room; the index is added only when the file
// can still grow, and taken back when it cannot be written whole.

#include <cstdint>

namespace velcor {

struct AviFinish
{
    // The frames the file holds; 0 leaves the counts as they are.
    std::int64_t frames = 0;
    // Frames a second to write into the headers; 0 leaves the rate as it is.
    double framesPerSecond = 0;
    // The file ended without FFmpeg's trailer: its sizes and counts are rewritten
    // and an index of its frames is added.
    bool unfinished = false;
};

// 0, or the errno that stopped it (EINVAL: not an AVI file this can read). A
// failure leaves the file as FFmpeg left it or with part of the rewrites: each is
// a field on its own, and the index is either whole or absent.
int FinishAviFile(const char* path, const AviFinish& finish);

} // namespace velcor

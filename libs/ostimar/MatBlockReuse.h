#pragma once
// Reuse of OpenCV's large matrix blocks for the length of a heavy call.
//
// Some OpenCV calls (exposure fusion above all) make and drop many whole-image
// float matrices one after another. Each block of more than a few megabytes is a
// fresh mapping from the C library, whose pages fault in again on first touch:
// on a 12-megapixel fusion that costs more than the arithmetic. While a
// MatBlockReuse lives, OpenCV's default matrix allocator is one of the library's
// own that maps large blocks in huge pages and keeps those freed to hand them out
// again, already faulted in; small blocks go to OpenCV's usual allocator.
//
// The default allocator is the whole process's: matrices other threads make
// meanwhile come from it too, which is harmless (it is thread-safe and never
// destroyed, so a matrix may outlive every guard). Guards nest and may overlap on
// several threads: the first installs the allocator, the last puts the previous
// default back and frees every kept block; blocks freed after that are unmapped
// at once.

#include <cstddef>

namespace ostimar {

class MatBlockReuse
{
public:
    MatBlockReuse();
    ~MatBlockReuse();
    MatBlockReuse(const MatBlockReuse&) = delete;
    MatBlockReuse& operator=(const MatBlockReuse&) = delete;

    // The bytes of the freed blocks kept for reuse now (none while no guard lives).
    static std::size_t KeptBytes();
};

} // namespace ostimar

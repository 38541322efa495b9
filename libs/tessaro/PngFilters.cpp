/*
 * Scores one row of PNG samples under five filters in a single pass, then returns the filter with
 * the smallest sum. Bytes of the first pixel get a loop of their own, so the main loop can look
 * back a pixel without a test. No filtered bytes are stored and no state lasts between calls.
 */
#include "libs/tessaro/PngFilters.h"

#include <cstdlib>

namespace tessaro {
namespace {

// A filtered byte's distance from zero, the byte read as signed.
inline unsigned Cost(unsigned v)
{
    // Callers subtract in unsigned arithmetic that wraps, so only the low byte counts: 3 - 5 gives
    // 254 here, which costs 2.
    v &= 0xFF;
    return v < 128 ? v : 256 - v;
}

inline int Paeth(int a, int b, int c)
{
    // The estimate is a + b - c, so b - c is its distance from a. For 10, 20, 12 the distances are
    // 8, 2, 6 and b wins.
    const int p = b - c;
    const int q = a - c;
    const int pa = std::abs(p);
    const int pb = std::abs(q);
    const int pc = std::abs(p + q);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc) ? b : c;
}

} // namespace

RowFilter ChooseRowFilter(const std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes,
                          std::size_t pixelBytes)
{
    std::size_t none = 0, sub = 0, up = 0, average = 0, paeth = 0;
    const std::size_t bpp = pixelBytes == 0 ? 1 : pixelBytes;
    std::size_t i = 0;
    // The first pixel has nothing on its left.
    for (; i < bpp && i < bytes; ++i) {
        const unsigned x = row[i], b = previous[i];
        none += Cost(x);
        sub += Cost(x);
        up += Cost(x - b);
        average += Cost(x - b / 2);
        // With a and c zero, Paeth always yields b.
        paeth += Cost(x - b);
    }
    for (; i < bytes; ++i) {
        const unsigned x = row[i], a = row[i - bpp], b = previous[i], c = previous[i - bpp];
        none += Cost(x);
        sub += Cost(x - a);
        up += Cost(x - b);
        average += Cost(x - (a + b) / 2);
        paeth += Cost(x - unsigned(Paeth(int(a), int(b), int(c))));
    }
    RowFilter best = RowFilter::None;
    std::size_t least = none;
    const std::size_t sums[] = {sub, up, average, paeth};
    const RowFilter filters[] = {RowFilter::Sub, RowFilter::Up, RowFilter::Average, RowFilter::Paeth};
    for (int k = 0; k < 4; ++k) {
        if (sums[k] < least) {
            least = sums[k];
            best = filters[k];
        }
    }
    return best;
}

} // namespace tessaro

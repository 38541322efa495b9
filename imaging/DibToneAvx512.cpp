// The vector path of the tone routines' look-ups: 64 bytes of a row at a time, each
// looked up in a 256-entry table held in four registers by two byte permutes (one
// for each half of the table) and a blend on the index's top bit. A pixel's three
// bytes may use three tables; 64 is one more than a multiple of 3, so the lanes of
// each channel shift by one from vector to vector and three sets of lane masks
// cover every vector. Compiled for AVX-512 VBMI and only called on processors that
// have it.

#include "imaging/ToneRows.h"

#include <immintrin.h>

namespace imaging_detail {

namespace {

struct Table
{
    __m512i quarter[4];
};

inline __m512i Lookup(const Table& t, __m512i index)
{
    const __m512i low = _mm512_permutex2var_epi8(t.quarter[0], index, t.quarter[1]);
    const __m512i high = _mm512_permutex2var_epi8(t.quarter[2], index, t.quarter[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

} // namespace

void MapRowsAvx512(std::uint8_t* bits, std::size_t stride, std::size_t bytes, int first, int last,
                   const std::uint8_t* luts, bool oneTable)
{
    Table table[3];
    for (int c = 0; c < 3; ++c)
        for (int q = 0; q < 4; ++q)
            table[c].quarter[q] = _mm512_loadu_si512(luts + 256 * c + 64 * q);
    // Lanes holding green and red in a vector whose first byte is channel `phase`.
    __mmask64 green[3] = {0, 0, 0}, red[3] = {0, 0, 0};
    for (int phase = 0; phase < 3; ++phase) {
        for (int lane = 0; lane < 64; ++lane) {
            const int channel = (phase + lane) % 3;
            if (channel == 1)
                green[phase] |= __mmask64(1) << lane;
            else if (channel == 2)
                red[phase] |= __mmask64(1) << lane;
        }
    }
    std::uint8_t* row = bits + std::size_t(first) * stride;
    for (int y = first; y < last; ++y, row += stride) {
        int phase = 0;
        for (std::size_t i = 0; i < bytes; i += 64) {
            const std::size_t n = bytes - i < 64 ? bytes - i : 64;
            const __mmask64 lanes = n == 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1;
            const __m512i in = _mm512_maskz_loadu_epi8(lanes, row + i);
            __m512i out = Lookup(table[0], in);
            if (!oneTable) {
                out = _mm512_mask_blend_epi8(green[phase], out, Lookup(table[1], in));
                out = _mm512_mask_blend_epi8(red[phase], out, Lookup(table[2], in));
            }
            _mm512_mask_storeu_epi8(row + i, lanes, out);
            phase = phase == 2 ? 0 : phase + 1;
        }
    }
}

} // namespace imaging_detail

// The vector path of DibConvolve: sixteen bytes of a row at a time, each widened to
// its own lane, every cell's weight multiplied in lane by lane. Where the weights
// keep every sum within 16 bits the lanes are 16 bits wide, else 32; the division
// by the weight sum goes through floating point, which for these ranges truncates
// to exactly the integer quotient. Compiled for SSE4.1 and only called on
// processors that have it.

#include "imaging/ConvolveRows.h"

#include <smmintrin.h>

#include <algorithm>
#include <cstdlib>

namespace imaging_detail {

namespace {

// How wide the sums must be for this kernel.
enum class Lanes { Unsigned16, Signed16, Signed32 };

Lanes ChooseLanes(const ConvolveJob& job)
{
    std::int64_t positive = 0, magnitude = 0;
    for (std::int32_t w : job.weights) {
        magnitude += std::llabs(w);
        if (w > 0)
            positive += w;
    }
    if (magnitude == positive && magnitude * 255 <= 65535)
        return Lanes::Unsigned16;
    if (magnitude * 255 <= 32767)
        return Lanes::Signed16;
    return Lanes::Signed32;
}

// Four 32-bit lanes divided by d, truncating toward zero. Every quotient of two
// 32-bit integers comes out exact in double precision after truncation (INT_MIN / -1
// turns into INT_MIN, as the plain path has it).
inline __m128i DivideDouble(__m128i v, __m128d d)
{
    const __m128i lo = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(v), d));
    const __m128i hi = _mm_cvttpd_epi32(_mm_div_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(v, v)), d));
    return _mm_unpacklo_epi64(lo, hi);
}

// The same in single precision, exact while |v| < 2^17 and |d| < 2^17.
inline __m128i DivideFloat(__m128i v, __m128 d)
{
    return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(v), d));
}

struct Finisher
{
    explicit Finisher(const ConvolveJob& job, bool smallSums)
        : divide(job.weightSum != 0), blend(job.strength != 10), small(smallSums),
          sumD(_mm_set1_pd(double(job.weightSum))), sumF(_mm_set1_ps(float(job.weightSum))),
          ten(_mm_set1_pd(10.0)), strength(_mm_set1_epi32(job.strength)), bias(_mm_set1_epi32(job.bias))
    {
    }

    // s: four sums; o: the four original bytes as 32-bit lanes.
    __m128i Lanes4(__m128i s, __m128i o) const
    {
        if (divide)
            s = small ? DivideFloat(s, sumF) : DivideDouble(s, sumD);
        if (blend) {
            const __m128i t = _mm_mullo_epi32(strength, _mm_sub_epi32(s, o));
            s = _mm_add_epi32(o, DivideDouble(t, ten));
        }
        return _mm_add_epi32(s, bias);
    }

    // Sixteen sums to sixteen bytes, clamped to 0..255 by the saturating packs.
    __m128i Bytes16(__m128i s0, __m128i s1, __m128i s2, __m128i s3, __m128i original) const
    {
        const __m128i r0 = Lanes4(s0, _mm_cvtepu8_epi32(original));
        const __m128i r1 = Lanes4(s1, _mm_cvtepu8_epi32(_mm_srli_si128(original, 4)));
        const __m128i r2 = Lanes4(s2, _mm_cvtepu8_epi32(_mm_srli_si128(original, 8)));
        const __m128i r3 = Lanes4(s3, _mm_cvtepu8_epi32(_mm_srli_si128(original, 12)));
        return _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
    }

    bool divide;
    bool blend;
    bool small;
    __m128d sumD;
    __m128 sumF;
    __m128d ten;
    __m128i strength;
    __m128i bias;
};

// A weight in every lane.
struct Weight
{
    __m128i lanes;
};

template <Lanes L>
void Chunk16(const ConvolveJob& job, const Weight* weights, const Finisher& finish, std::size_t at)
{
    const std::uint8_t* here = job.source + at;
    const std::size_t cells = job.offsets.size();
    __m128i s0, s1, s2, s3;
    if constexpr (L == Lanes::Signed32) {
        s0 = s1 = s2 = s3 = _mm_setzero_si128();
        for (std::size_t k = 0; k < cells; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + job.offsets[k]));
            const __m128i w = weights[k].lanes;
            s0 = _mm_add_epi32(s0, _mm_mullo_epi32(_mm_cvtepu8_epi32(v), w));
            s1 = _mm_add_epi32(s1, _mm_mullo_epi32(_mm_cvtepu8_epi32(_mm_srli_si128(v, 4)), w));
            s2 = _mm_add_epi32(s2, _mm_mullo_epi32(_mm_cvtepu8_epi32(_mm_srli_si128(v, 8)), w));
            s3 = _mm_add_epi32(s3, _mm_mullo_epi32(_mm_cvtepu8_epi32(_mm_srli_si128(v, 12)), w));
        }
    } else {
        __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
        const __m128i zero = _mm_setzero_si128();
        for (std::size_t k = 0; k < cells; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + job.offsets[k]));
            const __m128i w = weights[k].lanes;
            lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), w));
            hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), w));
        }
        if constexpr (L == Lanes::Unsigned16) {
            s0 = _mm_cvtepu16_epi32(lo);
            s1 = _mm_cvtepu16_epi32(_mm_srli_si128(lo, 8));
            s2 = _mm_cvtepu16_epi32(hi);
            s3 = _mm_cvtepu16_epi32(_mm_srli_si128(hi, 8));
        } else {
            s0 = _mm_cvtepi16_epi32(lo);
            s1 = _mm_cvtepi16_epi32(_mm_srli_si128(lo, 8));
            s2 = _mm_cvtepi16_epi32(hi);
            s3 = _mm_cvtepi16_epi32(_mm_srli_si128(hi, 8));
        }
    }
    const __m128i original = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(job.target + at), finish.Bytes16(s0, s1, s2, s3, original));
}

template <Lanes L>
void Rows(const ConvolveJob& job, int firstRow, int endRow)
{
    std::vector<Weight> weights;
    weights.reserve(job.weights.size());
    for (std::int32_t w : job.weights)
        weights.push_back({L == Lanes::Signed32 ? _mm_set1_epi32(w) : _mm_set1_epi16(std::int16_t(w))});
    const Finisher finish(job, L != Lanes::Signed32);
    for (int y = firstRow; y < endRow; ++y) {
        const std::size_t row = std::size_t(y) * job.stride;
        std::size_t i = job.firstByte;
        for (; i + 16 <= job.endByte; i += 16)
            Chunk16<L>(job, weights.data(), finish, row + i);
        // The last bytes: one more chunk ending at the row's end, overlapping bytes
        // already written with the same values.
        if (i < job.endByte)
            Chunk16<L>(job, weights.data(), finish, row + job.endByte - 16);
    }
}

} // namespace

void ConvolveRowsSse41(const ConvolveJob& job, int firstRow, int endRow)
{
    // Rows too short for one chunk of sixteen bytes.
    if (job.endByte - job.firstByte < 16) {
        ConvolveRowsPlain(job, firstRow, endRow);
        return;
    }
    switch (ChooseLanes(job)) {
    case Lanes::Unsigned16: Rows<Lanes::Unsigned16>(job, firstRow, endRow); break;
    case Lanes::Signed16: Rows<Lanes::Signed16>(job, firstRow, endRow); break;
    case Lanes::Signed32: Rows<Lanes::Signed32>(job, firstRow, endRow); break;
    }
}

} // namespace imaging_detail

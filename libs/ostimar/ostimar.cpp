#include "libs/ostimar/ostimar.h"

#include "libs/ostimar/ParallelFor.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <immintrin.h>

#include <cstddef>
#include <cstring>

namespace {

// The header fields the library reads, taken from the block by offset so that the
// library does not depend on the program's own definition of the header.
struct ImageView
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 0;
    std::uint32_t colorsUsed = 0;
    // The pixels follow the header and whatever colour table it declares.
    std::size_t PixelOffset() const { return headerSize + std::size_t(colorsUsed & 0xFFFF) * 4; }
};

ImageView ReadHeader(const void* block)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    ImageView v;
    std::memcpy(&v.headerSize, bytes + 0, 4);
    std::memcpy(&v.width, bytes + 4, 4);
    std::memcpy(&v.height, bytes + 8, 4);
    std::memcpy(&v.bitCount, bytes + 14, 2);
    std::memcpy(&v.compression, bytes + 16, 4);
    std::memcpy(&v.colorsUsed, bytes + 32, 4);
    return v;
}

bool IsPlain24Bit(const ImageView& v)
{
    // Top-down images (negative height) do not occur among the program's blocks.
    return v.headerSize >= 40 && v.bitCount == 24 && v.compression == 0 && v.width > 0 && v.height > 0;
}

std::size_t OstimarStride24(std::int32_t width) { return ((std::size_t(width) * 24 + 31) / 32) * 4; }

// The rows as OpenCV sees them. Both images keep their stored (bottom-up) order:
// resampling commutes with flipping, so the result comes out in stored order too.
cv::Mat Pixels(const void* block, const ImageView& v)
{
    auto* bits = const_cast<unsigned char*>(static_cast<const unsigned char*>(block)) + v.PixelOffset();
    return cv::Mat(v.height, v.width, CV_8UC3, bits, OstimarStride24(v.width));
}

// Halving both sides is the common reduction (a half-size copy, a view at 50 %).
// Each result sample is the rounded mean of the 2 x 2 source samples under it,
// (a + b + c + d + 2) / 4, exactly what OpenCV's area average gives for a factor
// of 2, done here a result row at a time from its two source rows, eight pixels a
// step, in bands of rows on OpenCV's threads. It is bound by reading the source;
// OpenCV's area code, one call for any factor, does more work a pixel.
void HalveRowScalar(const unsigned char* r0, const unsigned char* r1, unsigned char* out, int from, int to)
{
    for (int x = from; x < to; ++x) {
        const unsigned char* a = r0 + 6 * std::size_t(x);
        const unsigned char* b = r1 + 6 * std::size_t(x);
        unsigned char* d = out + 3 * std::size_t(x);
        for (int c = 0; c < 3; ++c)
            d[c] = static_cast<unsigned char>((a[c] + a[c + 3] + b[c] + b[c + 3] + 2) >> 2);
    }
}

// Four result pixels from 16-byte loads at `low` and `high` of both source rows,
// as 16-bit samples: pixels 0-1 in the low lane, 2-3 in the high one. Each load
// covers four source pixels and reads 4 bytes past them; their even and odd
// pixels' samples are spread to 16-bit lanes, summed over both rows and rounded.
__attribute__((target("avx2"))) inline __m256i HalveFour(const unsigned char* a, const unsigned char* b,
                                                         std::size_t low, std::size_t high)
{
    const __m256i even = _mm256_setr_epi8(0, -1, 1, -1, 2, -1, 6, -1, 7, -1, 8, -1, -1, -1, -1, -1, //
                                          0, -1, 1, -1, 2, -1, 6, -1, 7, -1, 8, -1, -1, -1, -1, -1);
    const __m256i odd = _mm256_setr_epi8(3, -1, 4, -1, 5, -1, 9, -1, 10, -1, 11, -1, -1, -1, -1, -1, //
                                         3, -1, 4, -1, 5, -1, 9, -1, 10, -1, 11, -1, -1, -1, -1, -1);
    const __m256i p = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(a + high),
                                          reinterpret_cast<const __m128i*>(a + low));
    const __m256i q = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(b + high),
                                          reinterpret_cast<const __m128i*>(b + low));
    const __m256i s = _mm256_add_epi16(_mm256_add_epi16(_mm256_shuffle_epi8(p, even), _mm256_shuffle_epi8(p, odd)),
                                       _mm256_add_epi16(_mm256_shuffle_epi8(q, even), _mm256_shuffle_epi8(q, odd)));
    return _mm256_srli_epi16(_mm256_add_epi16(s, _mm256_set1_epi16(2)), 2);
}

// Eight result pixels (24 bytes) a step from 48 bytes of each source row; returns
// the pixels done, the rest being left for the scalar code.
__attribute__((target("avx2"))) int HalveRowAvx2(const unsigned char* r0, const unsigned char* r1,
                                                 unsigned char* out, int width, std::size_t sourceRowBytes)
{
    const __m256i close = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1, //
                                           0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
    const __m256i order = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    int x = 0;
    // The last load of a step reads source bytes [48x + 36, 48x + 52).
    for (; 6 * std::size_t(x) + 52 <= sourceRowBytes && x + 8 <= width; x += 8) {
        const std::size_t at = 6 * std::size_t(x);
        // Lanes: pixels 0-1 and 4-5, then 2-3 and 6-7 of the eight.
        const __m256i first = HalveFour(r0, r1, at, at + 24);
        const __m256i second = HalveFour(r0, r1, at + 12, at + 36);
        const __m256i packed = _mm256_shuffle_epi8(_mm256_packus_epi16(first, second), close);
        const __m256i bytes = _mm256_permutevar8x32_epi32(packed, order);
        unsigned char* d = out + 3 * std::size_t(x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_extracti128_si256(bytes, 1));
    }
    return x;
}

bool HaveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

void Halve24(const cv::Mat& source, cv::Mat& target)
{
    const bool avx2 = HaveAvx2();
    const std::size_t sourceRowBytes = std::size_t(source.cols) * 3;
    ostimar::ParallelFor(cv::Range(0, target.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const unsigned char* r0 = source.ptr(2 * y);
            const unsigned char* r1 = source.ptr(2 * y + 1);
            unsigned char* out = target.ptr(y);
            const int done = avx2 ? HalveRowAvx2(r0, r1, out, target.cols, sourceRowBytes) : 0;
            HalveRowScalar(r0, r1, out, done, target.cols);
        }
    }, target.rows / 8.0);
}

} // namespace

extern "C" std::int32_t ostimar_resize(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, std::int32_t mode)
{
    if (!source || !target || mode != 0)
        return OSTIMAR_E_ARGUMENT;
    const ImageView from = ReadHeader(source);
    const ImageView to = ReadHeader(target);
    if (!IsPlain24Bit(from) || !IsPlain24Bit(to))
        return OSTIMAR_E_ARGUMENT;

    const bool reducing = to.width <= from.width && to.height <= from.height;
    try {
        cv::Mat dst = Pixels(target, to);
        if (from.width == 2 * to.width && from.height == 2 * to.height) {
            Halve24(Pixels(source, from), dst);
            return 0;
        }
        cv::resize(Pixels(source, from), dst, dst.size(), 0, 0, reducing ? cv::INTER_AREA : cv::INTER_LINEAR);
        // resize writes into the given rows as long as size and type match; a
        // reallocation would mean the result is not where the caller looks.
        if (dst.data != reinterpret_cast<unsigned char*>(target) + to.PixelOffset())
            return OSTIMAR_E_ARGUMENT;
    } catch (const cv::Exception& e) {
        return e.code == cv::Error::StsNoMem ? OSTIMAR_E_MEMORY : OSTIMAR_E_ARGUMENT;
    } catch (const std::bad_alloc&) {
        return OSTIMAR_E_MEMORY;
    }
    return 0;
}

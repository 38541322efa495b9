/*
 * Reverses the order of three-channel pixels in three forms: 8-bit samples, 16-bit samples with an
 * upper limit, and whole six-byte pixels. Each public function picks a vector loop when the
 * processor has SSE4.1 and a plain loop otherwise. The vector loops hand their last pixels to the
 * plain ones, so both paths must give the same bytes, and a change to one belongs in the other.
 */
#include "libs/tessaro/ChannelOrder.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Set for x86 only; on other processors the plain loops are the whole implementation.
#define TESSARO_VECTOR_SWAP 1
#endif

namespace tessaro {
namespace {

void Reverse8Plain(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i, in += 3, out += 3) {
        // Saved before it is overwritten, since out may be in.
        const std::uint8_t first = in[0];
        out[0] = in[2];
        out[1] = in[1];
        out[2] = first;
    }
}

void Reverse16Plain(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels, std::uint16_t maxValue)
{
    for (std::size_t i = 0; i < pixels; ++i, in += 6, out += 6) {
        std::uint16_t s[3];
        // Going through a local array keeps unaligned pointers legal for 16-bit samples.
        std::memcpy(s, in, 6);
        // With a limit of 4095, the samples 100, 200, 5000 come out as 4095, 200, 100.
        const std::uint16_t d[3] = {std::min(s[2], maxValue), std::min(s[1], maxValue), std::min(s[0], maxValue)};
        std::memcpy(out, d, 6);
    }
}

void ReverseBytes6Plain(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i, in += 6, out += 6) {
        std::uint8_t b[6];
        // The six bytes are copied out first; reversing directly would overwrite unread bytes when
        // out is in.
        std::memcpy(b, in, 6);
        for (int k = 0; k < 6; ++k)
            out[k] = b[5 - k];
    }
}

#ifdef TESSARO_VECTOR_SWAP
// Asked once and remembered. The vector functions are compiled for SSE4.1 whatever the build's
// target, so calling one without this test could hit an illegal instruction.
bool ProcessorHasSse41()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse4.1") != 0;
    }();
    return has;
}

// Five pixels (15 bytes) per step from a 16-byte load; the 16th byte is stored as
// it was read (so a row converts in place too), and the loop stops while a whole
// 16 bytes still lie inside both ranges; the rest goes pixel by pixel.
__attribute__((target("sse4.1"))) void Reverse8Vector(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    std::size_t i = 0;
    // Six pixels are 18 bytes and cover the 16-byte load; five would be only 15. For 12 pixels the
    // steps start at 0 and 5, and two pixels remain.
    for (; i + 6 <= pixels; i += 5) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), _mm_shuffle_epi8(v, order));
    }
    Reverse8Plain(in + 3 * i, out + 3 * i, pixels - i);
}

// Two pixels (12 bytes) per step, as above.
__attribute__((target("sse4.1"))) void Reverse16Vector(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                                                       std::uint16_t maxValue)
{
    const __m128i order = _mm_setr_epi8(4, 5, 2, 3, 0, 1, 10, 11, 8, 9, 6, 7, 12, 13, 14, 15);
    // The cast keeps the bit pattern and the minimum is unsigned, so 65535 works as no limit at
    // all.
    const __m128i limit = _mm_set1_epi16(static_cast<short>(maxValue));
    std::size_t i = 0;
    for (; i + 3 <= pixels; i += 2) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 6 * i));
        // The limit also touches the four bytes beyond the two pixels; the next step or the plain
        // loop writes those again from the input.
        const __m128i swapped = _mm_min_epu16(_mm_shuffle_epi8(v, order), limit);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 6 * i), swapped);
    }
    Reverse16Plain(in + 6 * i, out + 6 * i, pixels - i, maxValue);
}

// Two pixels per step, as above. The bytes beyond them are stored unchanged, so
// the same loop converts a row in place.
__attribute__((target("sse4.1"))) void ReverseBytes6Vector(const std::uint8_t* in, std::uint8_t* out,
                                                           std::size_t pixels)
{
    const __m128i order = _mm_setr_epi8(5, 4, 3, 2, 1, 0, 11, 10, 9, 8, 7, 6, 12, 13, 14, 15);
    std::size_t i = 0;
    // Three pixels must remain, since two are 12 bytes and the load takes 16. Five pixels take two
    // steps and leave one.
    for (; i + 3 <= pixels; i += 2) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 6 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 6 * i), _mm_shuffle_epi8(v, order));
    }
    ReverseBytes6Plain(in + 6 * i, out + 6 * i, pixels - i);
}
#endif

} // namespace

void ReversePixelBytes6(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels)
{
#ifdef TESSARO_VECTOR_SWAP
    if (ProcessorHasSse41())
        return ReverseBytes6Vector(in, out, pixels);
#endif
    ReverseBytes6Plain(in, out, pixels);
}

void ReverseChannels8(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels)
{
#ifdef TESSARO_VECTOR_SWAP
    if (ProcessorHasSse41())
        return Reverse8Vector(in, out, pixels);
#endif
    Reverse8Plain(in, out, pixels);
}

void ReverseChannels16(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels, std::uint16_t maxValue)
{
#ifdef TESSARO_VECTOR_SWAP
    if (ProcessorHasSse41())
        return Reverse16Vector(in, out, pixels, maxValue);
#endif
    Reverse16Plain(in, out, pixels, maxValue);
}

} // namespace tessaro

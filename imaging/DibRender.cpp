#include "imaging/DibRender.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NORVANE_VECTOR_RENDER 1
#endif

#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

inline std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return kOpaque | (r << 16) | (g << 8) | b;
}

// What one output row needs: the source row and, per output pixel, the source
// column it samples; the row the next output row samples, when it is another one.
struct RowJob
{
    const std::uint8_t* row;
    const int* columns;
    int count;
    std::uint32_t* out;
    const std::uint8_t* next;
    std::size_t rowBytes; // what may be read from `row` on
};

// A reduced row reads a few bytes of every cache line its source row spans, one
// row after another far apart in memory, so a paint waits on memory more than it
// computes. Touching the next sampled row while this one is fetched keeps a second
// row's reads on their way and starts the processor's own prefetching along it.
// How often, in output pixels, was measured on the fit of a large picture (a tenth
// of its size): every other pixel of a 24-bit row, every eighth of a deep one.
constexpr int kPrefetchEvery24 = 2;
constexpr int kPrefetchEveryDeep = 8;
static_assert(kPrefetchEveryDeep % 4 == 0, "deep pixels are fetched four at a time");

// How many of the row's pixels, from the first, may be read `loadBytes` at a time
// from their first byte without leaving the row (the columns never decrease).
int PixelsReadableWide(const RowJob& j, std::size_t bytesPerPixel, std::size_t loadBytes)
{
    if (j.rowBytes < loadBytes)
        return 0;
    const std::size_t lastColumn = (j.rowBytes - loadBytes) / bytesPerPixel;
    int n = j.count;
    while (n > 0 && std::size_t(j.columns[n - 1]) > lastColumn)
        --n;
    return n;
}

using Palette = std::array<std::uint32_t, 256>;

void Fetch1(const RowJob& j, const Palette& pal)
{
    for (int i = 0; i < j.count; ++i) {
        const int c = j.columns[i];
        j.out[i] = pal[(j.row[c >> 3] >> (7 - (c & 7))) & 1];
    }
}

void Fetch4(const RowJob& j, const Palette& pal)
{
    for (int i = 0; i < j.count; ++i) {
        const int c = j.columns[i];
        j.out[i] = pal[(j.row[c >> 1] >> ((c & 1) ? 0 : 4)) & 0xF];
    }
}

void Fetch8(const RowJob& j, const Palette& pal)
{
    for (int i = 0; i < j.count; ++i)
        j.out[i] = pal[j.row[j.columns[i]]];
}

void Fetch16(const RowJob& j)
{
    for (int i = 0; i < j.count; ++i) {
        const std::uint8_t* p = j.row + 2 * j.columns[i];
        const std::uint32_t v = p[0] | (std::uint32_t(p[1]) << 8);
        const std::uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        j.out[i] = Rgb((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
    }
}

// Byte by byte, from pixel `from` on.
void Fetch24Plain(const RowJob& j, int from)
{
    for (int i = from; i < j.count; ++i) {
        const std::uint8_t* p = j.row + 3 * std::size_t(j.columns[i]);
        j.out[i] = Rgb(p[2], p[1], p[0]);
    }
}

inline std::uint32_t Load32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A pixel is read as one little-endian word, B G R and the next byte, which the
// mask replaces by the opaque byte; the pixels whose word would reach past the
// row are left to the plain loop.
void Fetch24(const RowJob& j)
{
    const int wide = PixelsReadableWide(j, 3, 4);
    const std::uint8_t* const row = j.row;
    const std::uint8_t* const next = j.next;
    const int* const columns = j.columns;
    std::uint32_t* const out = j.out;
    int i = 0;
    for (; i + kPrefetchEvery24 <= wide; i += kPrefetchEvery24) {
        if (next)
            __builtin_prefetch(next + 3 * std::size_t(columns[i]));
        for (int k = i; k < i + kPrefetchEvery24; ++k)
            out[k] = kOpaque | (Load32(row + 3 * std::size_t(columns[k])) & 0xFFFFFF);
    }
    for (; i < wide; ++i)
        out[i] = kOpaque | (Load32(row + 3 * std::size_t(columns[i])) & 0xFFFFFF);
    Fetch24Plain(j, i);
}

// The 1:1 case, the most common paint: consecutive pixels need no column table.
// Four pixels are three little-endian words: B0 G0 R0 B1 | G1 R1 B2 G2 | R2 B3 G3 R3.
void Fetch24RunPlain(const std::uint8_t* p, int count, std::uint32_t* out)
{
    int i = 0;
    for (; i + 4 <= count; i += 4, p += 12) {
        std::uint32_t w[3];
        std::memcpy(w, p, sizeof w);
        out[i] = kOpaque | (w[0] & 0xFFFFFF);
        out[i + 1] = kOpaque | (w[0] >> 24) | ((w[1] & 0xFFFF) << 8);
        out[i + 2] = kOpaque | (w[1] >> 16) | ((w[2] & 0xFF) << 16);
        out[i + 3] = kOpaque | (w[2] >> 8);
    }
    for (; i < count; ++i, p += 3)
        out[i] = Rgb(p[2], p[1], p[0]);
}

#ifdef NORVANE_VECTOR_RENDER
bool ProcessorHasSsse3()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}

// Sixteen pixels per step: each 16-byte load holds four pixels and four bytes of
// the next, spread to four words with the opaque byte set. The loop stops while 16
// bytes still lie inside the run, so nothing past its last pixel is read.
__attribute__((target("ssse3"))) void Fetch24RunVector(const std::uint8_t* p, int count, std::uint32_t* out)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int(kOpaque));
    int i = 0;
    for (; i + 18 <= count; i += 16, p += 48) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 36));
        auto* o = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(o, _mm_or_si128(_mm_shuffle_epi8(a, spread), opaque));
        _mm_storeu_si128(o + 1, _mm_or_si128(_mm_shuffle_epi8(b, spread), opaque));
        _mm_storeu_si128(o + 2, _mm_or_si128(_mm_shuffle_epi8(c, spread), opaque));
        _mm_storeu_si128(o + 3, _mm_or_si128(_mm_shuffle_epi8(d, spread), opaque));
    }
    Fetch24RunPlain(p, count - i, out + i);
}
#endif

void Fetch24Run(const std::uint8_t* p, int count, std::uint32_t* out)
{
#ifdef NORVANE_VECTOR_RENDER
    if (ProcessorHasSsse3())
        return Fetch24RunVector(p, count, out);
#endif
    Fetch24RunPlain(p, count, out);
}

void Fetch32(const RowJob& j)
{
    for (int i = 0; i < j.count; ++i) {
        const std::uint8_t* p = j.row + 4 * j.columns[i];
        j.out[i] = Rgb(p[2], p[1], p[0]);
    }
}

// Sample by sample, from pixel `from` on.
void FetchHighDepthPlain(const RowJob& j, int from, int shift)
{
    for (int i = from; i < j.count; ++i) {
        std::uint16_t s[3];
        std::memcpy(s, j.row + 6 * std::size_t(j.columns[i]), sizeof s);
        j.out[i] = Rgb((s[2] >> shift) & 0xFF, (s[1] >> shift) & 0xFF, (s[0] >> shift) & 0xFF);
    }
}

#ifdef NORVANE_VECTOR_RENDER
inline std::uint64_t Load64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Four pixels: each pixel's three samples (and two bytes of the next pixel) as one
// 64-bit word, two words to a register, shifted down to their upper 8 bits and
// gathered into B G R bytes with the opaque byte set.
__attribute__((target("ssse3"))) inline void FourDeepPixels(const std::uint8_t* row, const int* c,
                                                            std::uint32_t* out, __m128i down)
{
    const __m128i gather = _mm_setr_epi8(0, 2, 4, -1, 8, 10, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    __m128i a = _mm_set_epi64x(std::int64_t(Load64(row + 6 * std::size_t(c[1]))),
                               std::int64_t(Load64(row + 6 * std::size_t(c[0]))));
    __m128i b = _mm_set_epi64x(std::int64_t(Load64(row + 6 * std::size_t(c[3]))),
                               std::int64_t(Load64(row + 6 * std::size_t(c[2]))));
    a = _mm_shuffle_epi8(_mm_srl_epi16(a, down), gather);
    b = _mm_shuffle_epi8(_mm_srl_epi16(b, down), gather);
    const __m128i opaque = _mm_set1_epi32(int(kOpaque));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_unpacklo_epi64(a, b), opaque));
}

// Returns how many pixels it wrote, four at a time; the rest, whose word would
// reach past the row, are left to the plain loop.
__attribute__((target("ssse3"))) int FetchHighDepthVector(const RowJob& j, int shift)
{
    const int wide = PixelsReadableWide(j, 6, 8);
    const __m128i down = _mm_cvtsi32_si128(shift);
    const std::uint8_t* const row = j.row;
    const std::uint8_t* const next = j.next;
    const int* const columns = j.columns;
    std::uint32_t* const out = j.out;
    int i = 0;
    for (; i + kPrefetchEveryDeep <= wide; i += kPrefetchEveryDeep) {
        if (next)
            __builtin_prefetch(next + 6 * std::size_t(columns[i]));
        for (int k = i; k < i + kPrefetchEveryDeep; k += 4)
            FourDeepPixels(row, columns + k, out + k, down);
    }
    for (; i + 4 <= wide; i += 4)
        FourDeepPixels(row, columns + i, out + i, down);
    return i;
}
#endif

void FetchHighDepth(const RowJob& j, int shift)
{
    int done = 0;
#ifdef NORVANE_VECTOR_RENDER
    if (ProcessorHasSsse3())
        done = FetchHighDepthVector(j, shift);
#endif
    FetchHighDepthPlain(j, done, shift);
}

Palette MakePalette(const PackedDib* dib)
{
    Palette pal;
    pal.fill(kOpaque);
    const std::uint32_t entries = DibColorTableSize(dib);
    const RGBQUAD* table = DibColorTable(dib);
    for (std::uint32_t i = 0; i < entries && i < pal.size(); ++i)
        pal[i] = Rgb(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
    return pal;
}

bool CanRender(const PackedDib* dib)
{
    if (!dib || dib->biWidth <= 0 || dib->biHeight <= 0 || dib->biCompression != BI_RGB)
        return false;
    switch (dib->biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32:
        return true;
    default:
        return DibIsHighDepth(dib->biBitCount);
    }
}

// DibStretchSample for `count` consecutive destination coordinates from `first`,
// stepping the quotient and remainder instead of dividing for every one.
void StretchSteps(int first, int srcStart, int srcExtent, int dstExtent, int count, int* out)
{
    const std::int64_t divisor = 2 * std::int64_t(dstExtent);
    const std::int64_t step = 2 * std::int64_t(srcExtent);
    const std::int64_t stepWhole = step / divisor;
    const std::int64_t stepRest = step % divisor;
    const std::int64_t numerator = std::int64_t(2 * std::int64_t(first) + 1) * srcExtent;
    std::int64_t whole = numerator / divisor;
    std::int64_t rest = numerator % divisor;
    for (int i = 0; i < count; ++i) {
        out[i] = srcStart + int(whole);
        whole += stepWhole;
        rest += stepRest;
        if (rest >= divisor) {
            rest -= divisor;
            ++whole;
        }
    }
}

} // namespace

bool DibRenderRgb32(const PackedDib* dib, const RenderStretch& s, int x, int y, int width, int height,
                    std::uint32_t* out, std::size_t outStride)
{
    if (!CanRender(dib) || !out)
        return false;
    if (s.srcWidth <= 0 || s.srcHeight <= 0 || s.dstWidth <= 0 || s.dstHeight <= 0)
        return false;
    if (s.srcX < 0 || s.srcY < 0 || s.srcX + s.srcWidth > dib->biWidth || s.srcY + s.srcHeight > dib->biHeight)
        return false;
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > s.dstWidth || y + height > s.dstHeight)
        return false;

    const int bits = dib->biBitCount;
    const bool identityColumns = s.srcWidth == s.dstWidth && bits == 24;
    std::vector<int> columns;
    if (!identityColumns) {
        columns.resize(std::size_t(width));
        StretchSteps(x, s.srcX, s.srcWidth, s.dstWidth, width, columns.data());
    }
    const Palette palette = bits <= 8 ? MakePalette(dib) : Palette{};
    const int shift = DibIsHighDepth(bits) ? bits / 3 - 8 : 0;

    auto* outBytes = reinterpret_cast<std::uint8_t*>(out);
    const std::size_t stride = DibStride(dib);
    int previousSource = -1;
    for (int r = 0; r < height; ++r) {
        auto* target = reinterpret_cast<std::uint32_t*>(outBytes + std::size_t(r) * outStride);
        const int source = DibStretchSample(y + r, s.srcY, s.srcHeight, s.dstHeight);
        if (source == previousSource) {
            // Enlarged rows repeat: copy the row just made instead of sampling again.
            std::memcpy(target, outBytes + std::size_t(r - 1) * outStride, std::size_t(width) * 4);
            continue;
        }
        previousSource = source;
        const std::uint8_t* row = DibRow(dib, source);
        if (identityColumns) {
            Fetch24Run(row + 3 * std::size_t(s.srcX + x), width, target);
            continue;
        }
        const int nextSource = r + 1 < height ? DibStretchSample(y + r + 1, s.srcY, s.srcHeight, s.dstHeight) : source;
        const RowJob job{row, columns.data(), width, target, nextSource != source ? DibRow(dib, nextSource) : nullptr,
                         stride};
        switch (bits) {
        case 1: Fetch1(job, palette); break;
        case 4: Fetch4(job, palette); break;
        case 8: Fetch8(job, palette); break;
        case 16: Fetch16(job); break;
        case 24: Fetch24(job); break;
        case 32: Fetch32(job); break;
        default: FetchHighDepth(job, shift); break;
        }
    }
    return true;
}

#include "imaging/DibMorphology.h"

#include "imaging/DibConvolve.h"
#include "imaging/DibGeometry.h"
#include "imaging/DibPalette.h"
#include "imaging/FilterSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace imaging_detail;

namespace {

// ---- Erosion and dilation ------------------------------------------------------

struct MorphJob
{
    const std::uint8_t* reference; // the pixels before the pass
    std::uint8_t* target;          // the image
    std::ptrdiff_t stride;
    int width;
    int height;
    int bpp;
    bool dilate;
    const KernelCell* cells;
    int count;
    // Each cell as a distance in bytes, and the columns and rows whose every cell
    // lies inside the image.
    std::vector<std::ptrdiff_t> offsets;
    int innerX0, innerX1, innerY0, innerY1; // inclusive; empty when X0 > X1 or Y0 > Y1
};

// One pixel near the edges: only the cells inside the image take part.
void MorphPixel(const MorphJob& job, int x, int y)
{
    for (int c = 0; c < job.bpp; ++c) {
        int extreme = job.dilate ? 0 : 255;
        for (int k = 0; k < job.count; ++k) {
            const std::int64_t xx = std::int64_t(x) + job.cells[k].dx;
            const std::int64_t yy = std::int64_t(y) + job.cells[k].dy;
            if (xx < 0 || yy < 0 || xx >= job.width || yy >= job.height)
                continue;
            const int v = job.reference[yy * job.stride + xx * job.bpp + c];
            extreme = job.dilate ? std::max(extreme, v) : std::min(extreme, v);
        }
        if (job.dilate ? extreme > 0 : extreme < 255)
            job.target[std::ptrdiff_t(y) * job.stride + std::ptrdiff_t(x) * job.bpp + c] = std::uint8_t(extreme);
    }
}

// The bytes [first, end) of a row whose every cell lies inside the image.
void MorphInner(const MorphJob& job, std::ptrdiff_t rowStart, std::ptrdiff_t first, std::ptrdiff_t end)
{
    const std::uint8_t* here = job.reference + rowStart;
    std::uint8_t* out = job.target + rowStart;
    const std::size_t cells = job.offsets.size();
    std::ptrdiff_t i = first;
#if defined(__SSE2__)
    const __m128i keep = _mm_set1_epi8(job.dilate ? 0 : char(-1));
    for (; i + 16 <= end; i += 16) {
        __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + i + job.offsets[0]));
        for (std::size_t k = 1; k < cells; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + i + job.offsets[k]));
            m = job.dilate ? _mm_max_epu8(m, v) : _mm_min_epu8(m, v);
        }
        // Where the extreme is 0 (dilation) or 255 (erosion) the pixel keeps its value.
        const __m128i stays = _mm_cmpeq_epi8(m, keep);
        const __m128i own = _mm_loadu_si128(reinterpret_cast<const __m128i*>(here + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(_mm_andnot_si128(stays, m), _mm_and_si128(stays, own)));
    }
#endif
    for (; i < end; ++i) {
        int m = here[i + job.offsets[0]];
        for (std::size_t k = 1; k < cells; ++k)
            m = job.dilate ? std::max<int>(m, here[i + job.offsets[k]]) : std::min<int>(m, here[i + job.offsets[k]]);
        if (job.dilate ? m > 0 : m < 255)
            out[i] = std::uint8_t(m);
    }
}

void MorphRows(const MorphJob& job, int firstRow, int endRow)
{
    for (int y = firstRow; y < endRow; ++y) {
        if (y < job.innerY0 || y > job.innerY1 || job.innerX0 > job.innerX1) {
            for (int x = 0; x < job.width; ++x)
                MorphPixel(job, x, y);
            continue;
        }
        for (int x = 0; x < job.innerX0; ++x)
            MorphPixel(job, x, y);
        MorphInner(job, std::ptrdiff_t(y) * job.stride, std::ptrdiff_t(job.innerX0) * job.bpp,
                   std::ptrdiff_t(job.innerX1 + 1) * job.bpp);
        for (int x = job.innerX1 + 1; x < job.width; ++x)
            MorphPixel(job, x, y);
    }
}

int ErodeDilate(PackedDib* dib, int bitCount, const KernelCell* cells, int count, int passes, bool dilate)
{
    if (!dib || !IsAddressable(dib) || dib->biBitCount != bitCount || count < 0 || (count > 0 && !cells))
        return 0;
    if (passes <= 0 || count == 0)
        return 1;
    const std::size_t bytes = PixelArrayBytes(dib);
    ScratchBuffer reference(bytes);
    if (!reference)
        return 0;

    MorphJob job{};
    job.reference = reference.Data();
    job.target = DibBits(dib);
    job.stride = std::ptrdiff_t(DibStride(dib));
    job.width = dib->biWidth;
    job.height = dib->biHeight;
    job.bpp = bitCount / 8;
    job.dilate = dilate;
    job.cells = cells;
    job.count = count;
    std::int64_t x0 = 0, x1 = job.width - 1, y0 = 0, y1 = job.height - 1;
    for (int k = 0; k < count; ++k) {
        job.offsets.push_back(std::ptrdiff_t(cells[k].dy) * job.stride + std::ptrdiff_t(cells[k].dx) * job.bpp);
        x0 = std::max<std::int64_t>(x0, -std::int64_t(cells[k].dx));
        x1 = std::min<std::int64_t>(x1, job.width - 1 - std::int64_t(cells[k].dx));
        y0 = std::max<std::int64_t>(y0, -std::int64_t(cells[k].dy));
        y1 = std::min<std::int64_t>(y1, job.height - 1 - std::int64_t(cells[k].dy));
    }
    // Clamped into the image so that an element larger than it leaves no inner part.
    job.innerX0 = int(std::min<std::int64_t>(x0, job.width));
    job.innerX1 = int(std::max<std::int64_t>(x1, -1));
    job.innerY0 = int(std::min<std::int64_t>(y0, job.height));
    job.innerY1 = int(std::max<std::int64_t>(y1, -1));

    const int minRows = MinRowsPerSlice(RowBytes(dib), std::size_t(count));
    for (int pass = 0; pass < passes; ++pass) {
        std::memcpy(reference.Data(), job.target, bytes);
        ParallelRows(0, job.height, minRows, [&](int first, int end) { MorphRows(job, first, end); });
    }
    return 1;
}

int WithKernel(PackedDib* dib, int bitCount, const KERNAL* kernel, int passes, bool dilate)
{
    if (!kernel)
        return 0;
    return ErodeDilate(dib, bitCount, kernel->cells, kernel->count, passes, dilate);
}

int OpenClose(PackedDib* dib, int bitCount, const KERNAL* kernel, int passes, bool open)
{
    if (!WithKernel(dib, bitCount, kernel, passes, !open))
        return 0;
    return WithKernel(dib, bitCount, kernel, passes, open);
}

// ---- Weighted variants ---------------------------------------------------------

bool IsGrey8(const PackedDib* dib)
{
    return IsAddressable(dib) && dib->biBitCount == 8;
}

// Usable table entries: what the block holds of DibColorTableSize, at most 256.
int DibMorphologyTableEntries(const PackedDib* dib)
{
    const std::uint32_t n = DibColorTableSize(dib);
    return int(std::min<std::uint32_t>(256, std::min(n, ((4 * n) & 0xFFFF) / 4)));
}

int Weighted(PackedDib* dib, const KernelCell* cells, const std::int32_t* weights, int count, bool dilate)
{
    if (!IsGrey8(dib) || count < 0 || (count > 0 && (!cells || !weights)))
        return 0;
    const bool fullTable = DibColorTableSize(dib) == 256;
    std::optional<DibPalette> palette;
    if (!fullTable && !(palette = DibCreatePalette(dib)))
        return 0;
    const int entries = DibMorphologyTableEntries(dib);
    const PixelCopy copy(dib);
    if (!copy)
        return 0;
    std::uint8_t* pixels = DibBits(dib);
    const std::ptrdiff_t stride = std::ptrdiff_t(DibStride(dib));
    const int width = dib->biWidth, height = dib->biHeight;
    const int sign = dilate ? -1 : 1; // dilation reads the reflected cells
    auto level = [&](std::uint8_t index) { return fullTable ? int(index) : int(palette->At(index).red); };

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int extreme = -1;
            for (int k = 0; k < count; ++k) {
                const std::int64_t xx = x + sign * std::int64_t(cells[k].dx);
                const std::int64_t yy = y + sign * std::int64_t(cells[k].dy);
                if (xx < 0 || yy < 0 || xx >= width || yy >= height)
                    continue;
                const int l = level(copy.Data()[yy * stride + xx]);
                const int v = std::uint8_t(dilate ? l + weights[k] : l - weights[k]);
                extreme = extreme < 0 ? v : dilate ? std::max(extreme, v) : std::min(extreme, v);
            }
            if (extreme < 0)
                continue; // no cell inside the image: the pixel keeps its value
            pixels[y * stride + x] =
                fullTable ? std::uint8_t(extreme)
                          : std::uint8_t(palette->NearestIndex(extreme, extreme, extreme, entries));
        }
    return 1;
}

} // namespace

int DibErodeGrey(PackedDib* dib, const KernelCell* cells, int count, int passes)
{
    return ErodeDilate(dib, 8, cells, count, passes, false);
}
int DibDilateGrey(PackedDib* dib, const KernelCell* cells, int count, int passes)
{
    return ErodeDilate(dib, 8, cells, count, passes, true);
}
int DibErodeRgb(PackedDib* dib, const KernelCell* cells, int count, int passes)
{
    return ErodeDilate(dib, 24, cells, count, passes, false);
}
int DibDilateRgb(PackedDib* dib, const KernelCell* cells, int count, int passes)
{
    return ErodeDilate(dib, 24, cells, count, passes, true);
}

int DibErodeGreyKernel(PackedDib* dib, const KERNAL* kernel, int passes) { return WithKernel(dib, 8, kernel, passes, false); }
int DibDilateGreyKernel(PackedDib* dib, const KERNAL* kernel, int passes) { return WithKernel(dib, 8, kernel, passes, true); }
int DibErodeRgbKernel(PackedDib* dib, const KERNAL* kernel, int passes) { return WithKernel(dib, 24, kernel, passes, false); }
int DibDilateRgbKernel(PackedDib* dib, const KERNAL* kernel, int passes) { return WithKernel(dib, 24, kernel, passes, true); }

int DibMorphOpenGrey(PackedDib* dib, const KERNAL* kernel, int passes) { return OpenClose(dib, 8, kernel, passes, true); }
int DibMorphOpenRgb(PackedDib* dib, const KERNAL* kernel, int passes) { return OpenClose(dib, 24, kernel, passes, true); }
int DibMorphCloseGrey(PackedDib* dib, const KERNAL* kernel, int passes) { return OpenClose(dib, 8, kernel, passes, false); }
int DibMorphCloseRgb(PackedDib* dib, const KERNAL* kernel, int passes) { return OpenClose(dib, 24, kernel, passes, false); }

int DibDilateWeighted(PackedDib* dib, const KernelCell* cells, const std::int32_t* weights, int count)
{
    return Weighted(dib, cells, weights, count, true);
}
int DibErodeWeighted(PackedDib* dib, const KernelCell* cells, const std::int32_t* weights, int count)
{
    return Weighted(dib, cells, weights, count, false);
}

int DibMorphGradient(PackedDib* dib, const KERNAL* kernel)
{
    if (!kernel || !IsGrey8(dib))
        return 0;
    DibHandle eroded(DibDuplicate(dib));
    if (!eroded)
        return 0;
    // The erosion of the copy first: should it fail the image is still untouched.
    if (!DibErodeWeighted(eroded.get(), kernel->cells, kernel->values, kernel->count))
        return 0;
    if (!DibDilateWeighted(dib, kernel->cells, kernel->values, kernel->count))
        return 0;
    return DibSubtractClamped(dib, eroded.get());
}

int DibSubtractClamped(PackedDib* dib, const PackedDib* second)
{
    if (!IsAddressable(dib) || !IsAddressable(second) || dib->biWidth != second->biWidth ||
        dib->biHeight != second->biHeight || dib->biBitCount != second->biBitCount)
        return 0;
    const std::size_t stride = DibStride(dib);
    const std::size_t width = std::size_t(dib->biWidth);
    std::uint8_t* a = DibBits(dib);
    const std::uint8_t* b = DibBits(second);
    for (int y = 0; y < dib->biHeight; ++y, a += stride, b += stride)
        for (std::size_t i = 0; i < width; ++i)
            a[i] = std::uint8_t(a[i] > b[i] ? a[i] - b[i] : 0);
    return 1;
}

int DibInvertBytes(PackedDib* dib)
{
    if (!IsAddressable(dib))
        return 0;
    const std::size_t stride = DibStride(dib);
    const std::size_t width = std::size_t(dib->biWidth);
    std::uint8_t* row = DibBits(dib);
    for (int y = 0; y < dib->biHeight; ++y, row += stride)
        for (std::size_t i = 0; i < width; ++i)
            row[i] = std::uint8_t(255 - row[i]);
    return 1;
}

int DibBinarize(PackedDib* dib, int percent)
{
    if (!IsGrey8(dib))
        return 0;
    const std::size_t stride = DibStride(dib);
    const std::size_t width = std::size_t(dib->biWidth);
    std::uint8_t* bits = DibBits(dib);
    if (DibColorTableSize(dib) == 256) {
        const int t = int(std::int64_t(percent) * 255 / 100);
        std::uint8_t* row = bits;
        for (int y = 0; y < dib->biHeight; ++y, row += stride)
            for (std::size_t i = 0; i < width; ++i)
                row[i] = row[i] > t ? 255 : 0;
        return 1;
    }
    const std::optional<DibPalette> palette = DibCreatePalette(dib);
    if (!palette)
        return 0;
    const int entries = std::max(1, DibMorphologyTableEntries(dib));
    int lo = 255, hi = 0;
    for (int i = 0; i < entries; ++i) {
        lo = std::min<int>(lo, palette->At(i).red);
        hi = std::max<int>(hi, palette->At(i).red);
    }
    const int t = int(std::uint8_t(std::int64_t(hi - lo) * percent / 100));
    const std::uint8_t high = std::uint8_t(palette->NearestIndex(hi, hi, hi, entries));
    const std::uint8_t low = std::uint8_t(palette->NearestIndex(lo, lo, lo, entries));
    std::uint8_t* row = bits;
    for (int y = 0; y < dib->biHeight; ++y, row += stride)
        for (std::size_t i = 0; i < width; ++i)
            row[i] = palette->At(row[i]).red > t ? high : low;
    return 1;
}

int DibDistanceMap(PackedDib* dib)
{
    if (!IsGrey8(dib))
        return 0;
    const int width = dib->biWidth, height = dib->biHeight;
    const std::size_t stride = DibStride(dib);
    std::uint8_t* bits = DibBits(dib);
    // The horizontal distances need more than the pixels' 8 bits on long runs.
    const std::size_t cells = std::size_t(width) * std::size_t(height);
    std::unique_ptr<std::int32_t[]> horizontal(new (std::nothrow) std::int32_t[cells]);
    std::unique_ptr<std::int64_t[]> squares(new (std::nothrow) std::int64_t[std::size_t(height)]);
    if (!horizontal || !squares)
        return 0;
    const std::int32_t s = std::int32_t(std::sqrt(double(width)));

    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bits + std::size_t(y) * stride;
        std::int32_t* h = horizontal.get() + std::size_t(y) * std::size_t(width);
        std::int32_t counter = s;
        for (int x = 0; x < width; ++x) {
            counter = row[x] ? counter + 1 : 0;
            h[x] = counter;
        }
        counter = s;
        for (int x = width - 1; x >= 1; --x) {
            counter = row[x] ? counter + 1 : 0;
            h[x] = std::min(h[x], counter);
        }
    }
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const std::int64_t v = horizontal[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            squares[std::size_t(y)] = v * v;
        }
        for (int y = 0; y < height; ++y) {
            const std::int64_t g = squares[std::size_t(y)];
            if (g <= 0)
                continue;
            // i^2 only grows with |i|: once it reaches the best sum no row further
            // away can do better, and the best never exceeds g itself.
            std::int64_t best = g;
            for (std::int64_t i = 1; i * i < best; ++i) {
                if (y - i >= 0)
                    best = std::min(best, i * i + squares[std::size_t(y - i)]);
                if (y + i < height)
                    best = std::min(best, i * i + squares[std::size_t(y + i)]);
            }
            const std::int64_t distance = std::int64_t(std::sqrt(double(best)));
            bits[std::size_t(y) * stride + std::size_t(x)] = std::uint8_t(std::min<std::int64_t>(10 * distance, 255));
        }
    }
    return 1;
}

namespace {

// Thinning reads the reference as 1 for object (0) and 0 for background.
struct ThinView
{
    const std::uint8_t* ref;
    std::ptrdiff_t stride;
    int At(std::ptrdiff_t x, std::ptrdiff_t y) const { return ref[y * stride + x] == 0 ? 1 : 0; }

    // 0-to-1 changes walking once around (x, y): N, NW, W, SW, S, SE, E, NE, back to N.
    int Crossings(std::ptrdiff_t x, std::ptrdiff_t y) const
    {
        static constexpr int ring[8][2] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};
        int changes = 0;
        for (int i = 0; i < 8; ++i) {
            const int a = At(x + ring[i][0], y + ring[i][1]);
            const int b = At(x + ring[(i + 1) % 8][0], y + ring[(i + 1) % 8][1]);
            changes += a == 0 && b == 1;
        }
        return changes;
    }
};

} // namespace

int DibThin(PackedDib* dib, int percent)
{
    if (!IsGrey8(dib))
        return 0;
    const std::size_t bytes = PixelArrayBytes(dib);
    // The reference is had before anything changes, so that failing leaves the image.
    ScratchBuffer reference(bytes);
    if (!reference)
        return 0;
    DibInvertBytes(dib);
    if (!DibBinarize(dib, percent)) {
        DibInvertBytes(dib);
        return 0;
    }
    std::uint8_t* pixels = DibBits(dib);
    std::memcpy(reference.Data(), pixels, bytes);
    const ThinView view{reference.Data(), std::ptrdiff_t(DibStride(dib))};
    const int width = dib->biWidth, height = dib->biHeight;

    bool deleted = true;
    while (deleted) {
        deleted = false;
        for (int y = 2; y <= height - 3; ++y)
            for (int x = 2; x <= width - 3; ++x) {
                if (!view.At(x, y))
                    continue;
                const int n = view.At(x, y + 1), ne = view.At(x + 1, y + 1), e = view.At(x + 1, y);
                const int se = view.At(x + 1, y - 1), s = view.At(x, y - 1), sw = view.At(x - 1, y - 1);
                const int w = view.At(x - 1, y), nw = view.At(x - 1, y + 1);
                const int neighbours = n + ne + e + se + s + sw + w + nw;
                if (neighbours < 2 || neighbours > 6 || view.Crossings(x, y) != 1)
                    continue;
                if (n * w * e != 0 && view.Crossings(x, y + 1) == 1)
                    continue;
                if (n * w * s != 0 && view.Crossings(x - 1, y) == 1)
                    continue;
                pixels[std::ptrdiff_t(y) * view.stride + x] = 255;
                deleted = true;
            }
        if (deleted)
            std::memcpy(reference.Data(), pixels, bytes);
    }
    DibInvertBytes(dib);
    return 1;
}

int DibMorphFilter(PackedDib* dib, int bitCount, int passes, int strength, int elementIndex, int sizeIndex, int kind,
                   int thresholdPercent)
{
    // The elements of the page by element index, as indices of the built-in table.
    static constexpr int elements[] = {28, 24, 4, 5, 1, 2, 3};
    static const char16_t* const tophat[] = {u"tophat 3x3", u"tophat 5x5", u"tophat 7x7"};
    static const char16_t* const well[] = {u"well 3x3", u"well 5x5", u"well 7x7"};
    static const char16_t* const squares[] = {u"Square 3x3", u"Square 5x5", u"Square 7x7"};

    if (!dib || (bitCount != 8 && bitCount != 24) || dib->biBitCount != bitCount || kind < 0 || kind > 9)
        return 0;
    const bool grey = bitCount == 8;
    if (!grey && kind >= 6)
        return 0;
    const bool elementKnown = elementIndex >= 0 && elementIndex < int(std::size(elements));
    const bool sizeKnown = sizeIndex >= 0 && sizeIndex <= 2;
    if ((kind <= 3 && !elementKnown) || (kind >= 4 && kind <= 6 && !sizeKnown))
        return 0;
    const KERNAL* element = elementKnown ? GetBuiltinKernel(elements[elementIndex]) : nullptr;
    switch (kind) {
    case 0: return WithKernel(dib, bitCount, element, passes, false);
    case 1: return WithKernel(dib, bitCount, element, passes, true);
    case 2: return OpenClose(dib, bitCount, element, passes, true);
    case 3: return OpenClose(dib, bitCount, element, passes, false);
    case 4: return DibConvolve(dib, FindBuiltinKernel(tophat[sizeIndex]), passes, strength);
    case 5: return DibConvolve(dib, FindBuiltinKernel(well[sizeIndex]), passes, strength);
    case 6: return DibMorphGradient(dib, FindBuiltinKernel(squares[sizeIndex]));
    case 7: return DibBinarize(dib, thresholdPercent) ? DibDistanceMap(dib) : 0;
    case 8: return DibThin(dib, thresholdPercent);
    default: return 1; // watershed: nothing to do
    }
}

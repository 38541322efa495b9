/*
 * Filters a grey or RGB image by adding up weighted neighbouring bytes. DibConvolve finds the
 * rectangle of pixels the kernel can cover, turns each cell into a byte offset and a weight in a
 * ConvolveJob, and hands bands of rows to the plain or the SSE4.1 loop. Each pass reads one buffer
 * and writes the other, because a pixel already filtered must not feed its neighbours in the same
 * pass.
 */
#include "imaging/DibConvolve.h"

#include "imaging/ConvolveRows.h"
#include "imaging/FilterSupport.h"

#include <algorithm>
#include <atomic>
#include <cstring>

using namespace imaging_detail;

namespace {


bool ProcessorHasSse41()
{
#if defined(__x86_64__) || defined(__i386__)
    // Asked once: the static is set on the first call, and C++ makes that initialisation
    // thread-safe.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse4.1") != 0;
    }();
    return has;
#else
    return false;
#endif
}

// Bytes handled per inner chunk of the plain path; the sums live on the stack.
constexpr std::size_t kDibConvolveChunk = 256;

} // namespace

namespace imaging_detail {

void ConvolveRowsPlain(const ConvolveJob& job, int firstRow, int endRow)
{
    const std::size_t cells = job.offsets.size();
    std::uint32_t sums[kDibConvolveChunk];
    for (int y = firstRow; y < endRow; ++y) {
        const std::size_t rowStart = std::size_t(y) * job.stride;
        for (std::size_t i = job.firstByte; i < job.endByte; i += kDibConvolveChunk) {
            // A range of 600 bytes is handled as chunks of 256, 256 and 88.
            const std::size_t n = std::min(kDibConvolveChunk, job.endByte - i);
            const std::uint8_t* here = job.source + rowStart + i;
            std::fill_n(sums, n, 0u);
            for (std::size_t k = 0; k < cells; ++k) {
                const std::uint8_t* p = here + job.offsets[k];
                // Unsigned, so that sums wrap instead of overflowing. Weight -1 on a byte of 10
                // adds 2^32 - 10, which FinishConvolved reads back as -10.
                const std::uint32_t w = std::uint32_t(job.weights[k]);
                for (std::size_t j = 0; j < n; ++j)
                    sums[j] += w * p[j];
            }
            std::uint8_t* out = job.target + rowStart + i;
            for (std::size_t j = 0; j < n; ++j)
                out[j] = FinishConvolved(sums[j], here[j], job);
        }
    }
}

} // namespace imaging_detail

int DibConvolve(PackedDib* dib, const KERNAL* kernel, int passes, int strength, DibPath path)
{
    if (!dib || !kernel || kernel->count < 0 || (kernel->count > 0 && (!kernel->cells || !kernel->values)))
        return 0;
    if (!IsGreyOrRgb(dib) || passes <= 0)
        return 1;

    const int bpp = dib->biBitCount / 8;
    const std::int64_t width = dib->biWidth;
    const std::int64_t height = dib->biHeight;

    // The positions the kernel's grid fits at, narrowed to those where every listed
    // cell lies inside the image (a record whose cells leave its grid reads nothing
    // outside the image either).
    std::int64_t xFirst = kernel->anchorX;
    std::int64_t xLast = width - kernel->width + kernel->anchorX;
    // Rows count the other way from anchorY: a kernel 5 high with anchorY 1 starts at row 3, and
    // in an image 10 high it ends at row 8.
    std::int64_t yFirst = std::int64_t(kernel->height) - kernel->anchorY - 1;
    std::int64_t yLast = height - kernel->anchorY - 1;
    for (int k = 0; k < kernel->count; ++k) {
        const KernelCell c = kernel->cells[k];
        // A cell with dx -2 pushes xFirst to at least 2; one with dx 2 holds xLast to width - 3.
        xFirst = std::max<std::int64_t>(xFirst, -std::int64_t(c.dx));
        xLast = std::min<std::int64_t>(xLast, width - 1 - c.dx);
        yFirst = std::max<std::int64_t>(yFirst, -std::int64_t(c.dy));
        yLast = std::min<std::int64_t>(yLast, height - 1 - c.dy);
    }
    xFirst = std::max<std::int64_t>(xFirst, 0);
    yFirst = std::max<std::int64_t>(yFirst, 0);
    xLast = std::min(xLast, width - 1);
    yLast = std::min(yLast, height - 1);
    // An image too small for the kernel counts as done and stays as it is.
    if (xFirst > xLast || yFirst > yLast)
        return 1;

    const std::size_t bytes = PixelArrayBytes(dib);
    const PixelCopy copy(dib);
    if (!copy)
        return 0;
    std::uint8_t* pixels = DibBits(dib);

    ConvolveJob job;
    job.stride = DibStride(dib);
    job.firstByte = std::size_t(xFirst) * std::size_t(bpp);
    job.endByte = std::size_t(xLast + 1) * std::size_t(bpp);
    job.strength = strength;
    job.bias = kernel->bias;
    std::uint32_t sum = 0;
    for (int k = 0; k < kernel->count; ++k) {
        const KernelCell c = kernel->cells[k];
        // With a stride of 32 and 3 bytes per pixel, the cell dx -1, dy 1 lies 32 - 3 = 29 bytes
        // on.
        job.offsets.push_back(std::ptrdiff_t(c.dy) * std::ptrdiff_t(job.stride) + std::ptrdiff_t(c.dx) * bpp);
        job.weights.push_back(kernel->values[k]);
        sum += std::uint32_t(kernel->values[k]);
    }
    job.weightSum = std::int32_t(sum);

    const bool vector = kernel->count >= 8 && path == DibPath::Fastest && ProcessorHasSse41();
    const auto rows = vector ? &ConvolveRowsSse41 : &ConvolveRowsPlain;
    const int minRows = MinRowsPerSlice(job.endByte - job.firstByte, std::size_t(kernel->count));

    // The passes alternate between the copy and the image; both keep the margins.
    std::uint8_t* buffers[2] = {copy.Data(), pixels};
    for (int pass = 0; pass < passes; ++pass) {
        // Pass 0 reads the copy and writes the image, pass 1 the reverse.
        job.source = buffers[pass % 2];
        job.target = buffers[1 - pass % 2];
        ParallelRows(int(yFirst), int(yLast + 1), minRows, [&](int first, int end) { rows(job, first, end); });
    }
    // An even number of passes leaves the last result in the copy; after an odd number it is
    // already in the image.
    if (passes % 2 == 0)
        std::memcpy(pixels, copy.Data(), bytes);
    return 1;
}

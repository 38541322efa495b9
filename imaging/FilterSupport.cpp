/*
 * Checks images, owns scratch memory and spreads row work over the cores for the filters. A filter
 * first has its image checked, since the size arithmetic of the pixel copy relies on positive
 * dimensions. MinRowsPerSlice turns the cost of a row into the smallest slice, and ParallelRows
 * combines that with the core count to choose the number of threads. The calling thread takes the
 * last slice and then joins the others, so no work outlives the call.
 */
#include "imaging/FilterSupport.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#if defined(__linux__)
#include <sched.h>
#endif
#include <thread>
#include <vector>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define NORVANE_HAVE_ZEROUPPER 1
#endif

namespace {

#ifdef NORVANE_HAVE_ZEROUPPER
// The target attribute allows AVX code in this function alone, so call it only after a processor
// check.
__attribute__((target("avx"))) void ZeroUpperHalves()
{
    _mm256_zeroupper();
}
#endif

} // namespace

namespace imaging_detail {

int AllowedCores()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    // Also reached when the affinity call fails; hardware_concurrency may return 0, hence the
    // floor of 1.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

void ClearUpperVectorState()
{
#ifdef NORVANE_HAVE_ZEROUPPER
    // Tested once; static initialisation is thread-safe, which matters because slices arrive here
    // concurrently.
    static const bool hasAvx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    if (hasAvx)
        ZeroUpperHalves();
#endif
}

bool ProcessorHasAvx2()
{
#ifdef NORVANE_HAVE_ZEROUPPER
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

bool IsAddressable(const PackedDib* dib)
{
    if (!dib || dib->biSize != sizeof(BITMAPINFOHEADER) || dib->biCompression != BI_RGB)
        return false;
    if (dib->biWidth <= 0 || dib->biHeight <= 0)
        return false;
    return DibComputeSize(dib) <= DibBlockSize(dib);
}

bool IsGreyOrRgb(const PackedDib* dib)
{
    return IsAddressable(dib) && (dib->biBitCount == 8 || dib->biBitCount == 24);
}

// A request for 0 bytes becomes 1, so a null block means only that allocation failed.
ScratchBuffer::ScratchBuffer(std::size_t bytes)
    : m_block(DibAllocate(std::max<std::size_t>(bytes, 1)))
{
}

PixelCopy::PixelCopy(const PackedDib* dib) : ScratchBuffer(PixelArrayBytes(dib))
{
    if (*this)
        std::memcpy(Data(), DibBits(dib), PixelArrayBytes(dib));
}

ScratchBuffer::~ScratchBuffer()
{
    DibFree(m_block);
}

void ParallelRows(int begin, int end, int minPerSlice, const std::function<void(int, int)>& work)
{
    const int items = end - begin;
    if (items <= 0)
        return;
    const int cores = AllowedCores();
    // Rounding down keeps every slice at minPerSlice or more: 1000 rows at 300 give 3 slices, or 2
    // on two cores.
    const int slices = std::clamp(items / std::max(1, minPerSlice), 1, cores);
    // New threads inherit the caller's vector state along with its registers.
    const auto slice = [&work](int first, int last) {
        ClearUpperVectorState();
        work(first, last);
    };
    if (slices == 1) {
        slice(begin, end);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(slices - 1));
    int first = begin;
    for (int s = 0; s < slices - 1; ++s) {
        // The 64-bit product cannot overflow; 10 rows in 3 slices end at 3, 6 and 10.
        const int last = begin + int(std::int64_t(items) * (s + 1) / slices);
        try {
            threads.emplace_back(slice, first, last);
        } catch (const std::system_error&) {
            // No thread to be had: the caller does this slice itself.
            slice(first, last);
        }
        first = last;
    }
    slice(first, end);
    for (std::thread& t : threads)
        t.join();
}

int MinRowsPerSlice(std::size_t bytesPerRow, std::size_t cellsPerByte)
{
    const std::size_t perRow = std::max<std::size_t>(1, bytesPerRow * std::max<std::size_t>(1, cellsPerByte));
    // Rows of 3000 bytes give 262144 / 3000 = 87; the clamp keeps huge rows from yielding 0.
    return int(std::clamp<std::size_t>((std::size_t(1) << 18) / perRow, 1, 1 << 20));
}

} // namespace imaging_detail

#pragma once
// What the neighbourhood filters share: the check that a block really holds the
// rows its header claims, scratch pixel arrays, and splitting rows among the cores.
// Internal to the pixel library.

#include "imaging/PackedDib.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace imaging_detail {

// An uncompressed image with a 40-byte header and positive sizes whose block holds
// all its rows: what a filter may address freely.
bool IsAddressable(const PackedDib* dib);
// IsAddressable at 8 or 24 bits per pixel.
bool IsGreyOrRgb(const PackedDib* dib);

// Bytes of pixels an image's rows hold, padding excluded: width x bytes per pixel.
inline std::size_t RowBytes(const PackedDib* dib)
{
    return std::size_t(dib->biWidth) * std::size_t(dib->biBitCount / 8);
}

inline std::size_t PixelArrayBytes(const PackedDib* dib)
{
    return DibStride(dib) * std::size_t(dib->biHeight);
}

// A scratch array of bytes from the image allocator, so that the test hook that
// fails the next allocation reaches the filters' working copies too.
class ScratchBuffer
{
public:
    explicit ScratchBuffer(std::size_t bytes);
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    ~ScratchBuffer();

    explicit operator bool() const { return m_block != nullptr; }
    std::uint8_t* Data() const { return reinterpret_cast<std::uint8_t*>(m_block); }

private:
    PackedDib* m_block;
};

// A scratch copy of an image's pixel array, for the filters that read the old
// pixels while they write the new ones; empty (false) without the memory.
class PixelCopy : public ScratchBuffer
{
public:
    explicit PixelCopy(const PackedDib* dib);
};

// Clears the upper halves of the AVX registers when the processor has them. Code
// elsewhere in the process (Qt's string routines among it) can return with them
// still in use, and the threads it starts inherit that state; from then on every
// plain SSE instruction of this library waits on the stale upper halves, which
// makes conversions that call the maths library several times slower. A no-op on
// other processors.
void ClearUpperVectorState();

// Whether the processor runs AVX2, for the filters' vector paths (compiled for it
// function by function, and taken only where this says so).
bool ProcessorHasAvx2();

// The cores this process may run on: a process pinned with taskset to two cores
// gets two slices, not one per core of the machine.
int AllowedCores();

// Calls work(first, last) on consecutive slices of [begin, end) that together cover
// it, each on a thread of its own when there are at least `minPerSlice` items for
// every slice; the caller waits for all of them. Slices must not depend on each
// other's results. Without threads (or when one cannot be started) the caller runs
// the whole range itself. Each slice starts with ClearUpperVectorState().
void ParallelRows(int begin, int end, int minPerSlice, const std::function<void(int, int)>& work);

// The number of rows a slice should have at least so that a thread is worth its
// start: about a quarter of a million bytes of work.
int MinRowsPerSlice(std::size_t bytesPerRow, std::size_t cellsPerByte = 1);

} // namespace imaging_detail

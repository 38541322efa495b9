#pragma once
// Kernels and structuring elements of the neighbourhood filters.
//
// A kernel lists the cells it takes part with, as offsets from its anchor: dx to the
// right, dy in block rows, so that a positive dy points up in the picture. Grid cells
// that are not listed take no part (they are not cells of weight 0), and a cell listed
// twice counts twice. Structuring elements carry the weight 0 in every cell; only
// their shape counts.
//
// The built-in kernels are constant records of the program. A record made at run
// time (KernelClone, the kernel files) owns its three arrays, allocated with new[],
// and goes with KernelFree.

#include <cstdint>

struct KernelCell
{
    std::int32_t dx;
    std::int32_t dy;
};

struct KERNAL
{
    std::int32_t width;   // cells
    std::int32_t height;  // cells
    std::int32_t anchorX; // column of the anchor, from the left edge of the grid
    std::int32_t anchorY; // row of the anchor, from the top edge of the grid
    std::int32_t count;   // cells in the list
    std::int32_t bias;    // added to every result after the normalisation
    const KernelCell* cells;
    const char16_t* name; // zero-terminated
    const std::int32_t* values; // the weight of each cell, in the order of the list
};

// A copy owning its cells, name and values; null for no kernel, a negative count or
// when the memory cannot be had.
KERNAL* KernelClone(const KERNAL* kernel);
// Releases a record made at run time with its arrays (null is fine). Never for the
// built-in records.
void KernelFree(KERNAL* kernel);

// The 45 entries of the built-in kernel table, by index 0..44; null for any other
// index.
inline constexpr int kBuiltinKernelCount = 45;
const KERNAL* GetBuiltinKernel(int index);

// Any built-in kernel by its name: the entries of the table and the three Gaussian
// kernels ("gauss 3x3", "gauss 5x5", "gauss 7x7") that only the enhancement filters
// use. Null for a name no built-in kernel has.
const KERNAL* FindBuiltinKernel(const char16_t* name);

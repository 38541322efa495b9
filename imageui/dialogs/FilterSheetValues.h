#pragma once
// The values of the filter sheet's pages in the processing key: what a page loads
// (page defaults, then its clamps), what the preview and the apply read (the use
// defaults, held to the same ranges so that no filter runs with an invalid value),
// and the page's write in its fixed order. The ranges of the edits live here too, so
// that a page refuses an invalid number before anything is written.

#include "imaging/PackedDib.h"

#include <QString>

struct IntRange
{
    int minimum;
    int maximum;
    bool Contains(int value) const { return value >= minimum && value <= maximum; }
    int Clamp(int value) const { return value < minimum ? minimum : (value > maximum ? maximum : value); }
};
inline constexpr IntRange kPassesRange{1, 10};
inline constexpr IntRange kStrengthRange{1, 10};
inline constexpr IntRange kWindowRange{1, 256};
inline constexpr IntRange kPercentRange{1, 100};

enum FilterSheetPageIndex
{
    kEnhancePage = 0,
    kEdgePage = 1,
    kMorphPage = 2,
    kKernelPage = 3,
};

struct EnhanceValues
{
    int filterType = 0;
    int structType = 0;
    int strength = 1;
    int passes = 1;
    int windowSize = 128;
    int localEqualizeSelection = 0;
    int localEqualizeOrNot = 0;
    int medianRank = 50;
};

struct EdgeValues
{
    int filterType = 0;
    int passes = 1;
    int strength = 1;
    int structType = 0;
};

struct MorphValues
{
    int filterType = 0;
    int structTypeOne = 0;
    int structTypeTwo = 0;
    int threshold = 50;
    int passes = 1;
    int strength = 1;
};

struct KernelPageValues
{
    int filterType = 0;    // 0 convolution, 1 morphological
    int kerFilterType = 0; // 0 erode, 1 dilate, 2 open, 3 close
    int convoluteStruct = 0;
    int morphologicalStruct = 0;
    int passes = 1;
    int strength = 1;
};

EnhanceValues LoadEnhancePage();
EnhanceValues ReadEnhanceUse();
void SaveEnhancePage(const EnhanceValues& v);

EdgeValues LoadEdgePage();
EdgeValues ReadEdgeUse();
void SaveEdgePage(const EdgeValues& v);

MorphValues LoadMorphPage();
MorphValues ReadMorphUse();
void SaveMorphPage(const MorphValues& v);

// The kernel page's stored Strength is held to 1..100 when it loads.
KernelPageValues LoadKernelPage();
void SaveKernelPage(const KernelPageValues& v);

// ("Share_Data", "CurrentPage"): -1 when it cannot be read.
int ReadCurrentFilterPage();
void WriteCurrentFilterPage(int page);
// ("Share_Data", "FirstOpen") stored as 0.
bool FirstOpenIsZero();
void ClearFirstOpen();

// The filters of the first three pages on an 8- or 24-bit image with the values
// the preview and the apply read; the filter's result (non-zero on success).
int RunPageFilter(PackedDib* image, int page);

struct KernelLists;
// The kernel page's step with its own values: the selected convolution kernel, or
// the selected structuring element with the operation for the image's depth. 0
// without touching the image when the selection names no kernel.
int RunKernelFilter(PackedDib* image, const KernelPageValues& v, const KernelLists& lists);

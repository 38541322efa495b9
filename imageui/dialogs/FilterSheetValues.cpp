/*
 * Moves the filter sheet's settings between the processing key and plain value structs, and runs
 * the chosen filter with them. The pages keep their own subkeys, but Passes and Strength sit in
 * one shared subkey, so a save from one page changes what the others read next. For the first
 * three pages the filter run takes no values from its caller and reads the stored ones again, so
 * edits must be saved before they take effect. The kernel page's runner is handed its values and
 * the loaded kernels directly. Range limits are applied on reading, not on writing.
 */
#include "imageui/dialogs/FilterSheetValues.h"

#include "imaging/DibConvolve.h"
#include "imaging/DibEdges.h"
#include "imaging/DibEnhance.h"
#include "imaging/DibMorphology.h"
#include "imageui/commands/ProcessingSettings.h"
#include "imageui/dialogs/KernelFiles.h"

namespace {

const QString kShare = QStringLiteral("Share_Data");
const QString kEnhance = QStringLiteral("Enhance_Page");
const QString kEdge = QStringLiteral("Edge_Page");
const QString kMorph = QStringLiteral("Morphological_Page");
const QString kKernel = QStringLiteral("Kernel_Page");

// The number passes through an unsigned DWORD in both directions. A -1 given to Write is stored as
// 4294967295 and comes back here as -1, so a range check after reading has to cover both ends.
int Read(const QString& subkey, const char* name, int defaultValue)
{
    return int(ReadProcessingDword(subkey, QLatin1String(name), DWORD(defaultValue)));
}

void Write(const QString& subkey, const char* name, int value)
{
    WriteProcessingDword(subkey, QLatin1String(name), DWORD(value));
}

constexpr IntRange kChoice3{0, 2};
constexpr IntRange kMapping{0, 3};

// The parameters are the fallbacks for Strength and WindowSize, the two settings whose default
// depends on the caller. Clamping comes after the read, so it also corrects stored numbers: a
// strength of 25 becomes 10, and 0 becomes 1.
EnhanceValues ReadEnhance(int strength, int windowSize)
{
    EnhanceValues v;
    v.filterType = Read(kEnhance, "FilterType", 0);
    v.structType = kChoice3.Clamp(Read(kEnhance, "StructType", 0));
    v.strength = kStrengthRange.Clamp(Read(kShare, "Strength", strength));
    v.passes = kPassesRange.Clamp(Read(kShare, "Passes", 1));
    v.windowSize = kWindowRange.Clamp(Read(kEnhance, "WindowSize", windowSize));
    v.localEqualizeSelection = kMapping.Clamp(Read(kEnhance, "LocalEqualizeSelection", 0));
    v.localEqualizeOrNot = Read(kEnhance, "LocalEqualizeOrNot", 0);
    v.medianRank = kPercentRange.Clamp(Read(kEnhance, "MedianRank", 50));
    return v;
}

EdgeValues ReadEdge(int strength)
{
    EdgeValues v;
    v.filterType = Read(kEdge, "FilterType", 0);
    v.passes = kPassesRange.Clamp(Read(kShare, "Passes", 1));
    v.strength = kStrengthRange.Clamp(Read(kShare, "Strength", strength));
    v.structType = Read(kEdge, "StructType", 0);
    return v;
}

MorphValues ReadMorph(int strength)
{
    MorphValues v;
    v.filterType = Read(kMorph, "FilterType", 0);
    v.structTypeOne = Read(kMorph, "StructTypeOne", 0);
    v.structTypeTwo = Read(kMorph, "StructTypeTwo", 0);
    v.threshold = kPercentRange.Clamp(Read(kMorph, "Threshold", 50));
    v.passes = kPassesRange.Clamp(Read(kShare, "Passes", 1));
    v.strength = kStrengthRange.Clamp(Read(kShare, "Strength", strength));
    return v;
}

} // namespace

// The two sets of defaults matter only while nothing is stored. On an empty key the page shows
// strength 1 and window 128 while the filter runs with 10 and 56; after a save both calls return
// the same values.
EnhanceValues LoadEnhancePage() { return ReadEnhance(1, 128); }
EnhanceValues ReadEnhanceUse() { return ReadEnhance(10, 56); }

// Subkeys and names must match those in ReadEnhance. A name changed on one side alone makes the
// reader fall back to its default.
void SaveEnhancePage(const EnhanceValues& v)
{
    Write(kEnhance, "FilterType", v.filterType);
    Write(kEnhance, "StructType", v.structType);
    Write(kShare, "Strength", v.strength);
    Write(kShare, "Passes", v.passes);
    Write(kEnhance, "WindowSize", v.windowSize);
    Write(kEnhance, "LocalEqualizeSelection", v.localEqualizeSelection);
    Write(kEnhance, "LocalEqualizeOrNot", v.localEqualizeOrNot);
    Write(kEnhance, "MedianRank", v.medianRank);
}

EdgeValues LoadEdgePage() { return ReadEdge(1); }
EdgeValues ReadEdgeUse() { return ReadEdge(10); }

void SaveEdgePage(const EdgeValues& v)
{
    Write(kEdge, "FilterType", v.filterType);
    Write(kShare, "Passes", v.passes);
    Write(kShare, "Strength", v.strength);
    Write(kEdge, "StructType", v.structType);
}

MorphValues LoadMorphPage() { return ReadMorph(1); }
MorphValues ReadMorphUse() { return ReadMorph(10); }

void SaveMorphPage(const MorphValues& v)
{
    Write(kMorph, "FilterType", v.filterType);
    Write(kMorph, "StructTypeOne", v.structTypeOne);
    Write(kMorph, "StructTypeTwo", v.structTypeTwo);
    Write(kMorph, "Threshold", v.threshold);
    Write(kShare, "Passes", v.passes);
    Write(kShare, "Strength", v.strength);
}

KernelPageValues LoadKernelPage()
{
    KernelPageValues v;
    v.filterType = Read(kKernel, "FilterType", 0);
    v.kerFilterType = Read(kKernel, "KerFilterType", 0);
    v.convoluteStruct = Read(kKernel, "ConvoluteStruct", 0);
    v.morphologicalStruct = Read(kKernel, "MorphologicalStruct", 0);
    v.passes = kPassesRange.Clamp(Read(kShare, "Passes", 1));
    // The stored number is shared with pages that have a narrower range. A strength of 60 saved by
    // the kernel page loads as 60 here, but as 10 on the enhance, edge and morph pages.
    v.strength = kPercentRange.Clamp(Read(kShare, "Strength", 1));
    return v;
}

void SaveKernelPage(const KernelPageValues& v)
{
    Write(kKernel, "FilterType", v.filterType);
    Write(kKernel, "KerFilterType", v.kerFilterType);
    Write(kKernel, "ConvoluteStruct", v.convoluteStruct);
    Write(kKernel, "MorphologicalStruct", v.morphologicalStruct);
    Write(kShare, "Passes", v.passes);
    Write(kShare, "Strength", v.strength);
}

int ReadCurrentFilterPage()
{
    // Two defaults that differ tell "not readable" from a stored value.
    const DWORD a = ReadProcessingDword(kShare, QStringLiteral("CurrentPage"), 0);
    const DWORD b = ReadProcessingDword(kShare, QStringLiteral("CurrentPage"), 1);
    // A stored 2 gives a = b = 2 and returns 2. Without a readable value each call returns its own
    // default, 0 and 1, and the result is -1.
    return a == b ? int(a) : -1;
}

void WriteCurrentFilterPage(int page) { Write(kShare, "CurrentPage", page); }

bool FirstOpenIsZero()
{
    // The default of 1 makes a missing value count as not zero, so this turns true only once a 0
    // has been stored, as ClearFirstOpen does.
    return ReadProcessingDword(kShare, QStringLiteral("FirstOpen"), 1) == 0;
}

void ClearFirstOpen() { Write(kShare, "FirstOpen", 0); }

int RunPageFilter(PackedDib* image, int page)
{
    if (!image)
        return 0;
    switch (page) {
    case kEnhancePage: {
        const EnhanceValues v = ReadEnhanceUse();
        // The order follows the filter's parameters, not the struct's fields. The settings are all
        // plain ints, so a swapped pair would still compile.
        return DibEnhanceFilter(image, v.structType, v.passes, v.strength, v.windowSize, v.medianRank, v.filterType,
                                v.localEqualizeOrNot, v.localEqualizeSelection);
    }
    case kEdgePage: {
        const EdgeValues v = ReadEdgeUse();
        return DibEdgeFilter(image, v.structType, v.passes, v.strength, v.filterType);
    }
    case kMorphPage: {
        const MorphValues v = ReadMorphUse();
        return DibMorphFilter(image, image->biBitCount, v.passes, v.strength, v.structTypeOne, v.structTypeTwo,
                              v.filterType, v.threshold);
    }
    // The kernel page ends up here too, because its filter needs the kernel lists; RunKernelFilter
    // serves it.
    default:
        return 0;
    }
}

int RunKernelFilter(PackedDib* image, const KernelPageValues& v, const KernelLists& lists)
{
    if (!image || (image->biBitCount != 8 && image->biBitCount != 24))
        return 0;
    const bool grey = image->biBitCount == 8;
    if (v.filterType == 0) {
        // The negative test must come before the cast to size_t, which would turn -1 into a huge
        // index. With two kernels loaded, 0 and 1 pass and 2 returns 0; an empty list rejects
        // every selection.
        if (v.convoluteStruct < 0 || v.convoluteStruct >= int(lists.convolution.size()))
            return 0;
        return DibConvolve(image, lists.convolution[std::size_t(v.convoluteStruct)].get(), v.passes, v.strength);
    }
    if (v.filterType != 1 || v.morphologicalStruct < 0 || v.morphologicalStruct >= int(lists.morphological.size()))
        return 0;
    // The list keeps ownership of the kernel, so it must outlive the filter call. Strength plays
    // no part in the morphological operations; passes does.
    const KERNAL* kernel = lists.morphological[std::size_t(v.morphologicalStruct)].get();
    switch (v.kerFilterType) {
    case 0: return grey ? DibErodeGreyKernel(image, kernel, v.passes) : DibErodeRgbKernel(image, kernel, v.passes);
    case 1: return grey ? DibDilateGreyKernel(image, kernel, v.passes) : DibDilateRgbKernel(image, kernel, v.passes);
    case 2: return grey ? DibMorphOpenGrey(image, kernel, v.passes) : DibMorphOpenRgb(image, kernel, v.passes);
    case 3: return grey ? DibMorphCloseGrey(image, kernel, v.passes) : DibMorphCloseRgb(image, kernel, v.passes);
    default: return 0;
    }
}

#pragma once
// The two kernel lists of the filter sheet's kernel page and their files.
//
// "morkernel.dat" holds the structuring elements, "conkernel.dat" the convolution
// kernels, each list in the kernel list box's case-insensitive order. A file starts
// with the marker -1 and the kernel count; then per kernel width, height, anchor x,
// anchor y, cell count n and bias (i32 each), n cell pairs (i32 dx, dy), the name
// length L and L UTF-16 units, and n i32 values; little-endian, without gaps. Files
// of the older form have no marker and L bytes of Windows-1252 text as the name.
// Files are always written in the current form.

#include "imaging/Kernels.h"

#include <QString>

#include <memory>
#include <vector>

struct KernelDeleter
{
    void operator()(KERNAL* kernel) const { KernelFree(kernel); }
};
using KernelHandle = std::unique_ptr<KERNAL, KernelDeleter>;
using KernelList = std::vector<KernelHandle>;

inline const QString kMorphKernelFile = QStringLiteral("morkernel.dat");
inline const QString kConvKernelFile = QStringLiteral("conkernel.dat");

// The kernel's name as text (empty for none).
QString KernelName(const KERNAL* kernel);
// The list box's order: case-insensitive, negative when a sorts first.
int CompareKernelNames(const QString& a, const QString& b);
// The index where a sorted list box puts the name: after every name that does not
// sort after it.
int SortedKernelIndex(const KernelList& list, const QString& name);
// Inserts at the sorted index and returns it.
int InsertKernelSorted(KernelList& list, KernelHandle kernel);
// The index of the name (case-insensitive), -1 when absent.
int FindKernelName(const KernelList& list, const QString& name);

// Clones of the built-in structuring elements and convolution kernels that the lists
// offer, appended in their (sorted) order.
void AppendBuiltinMorphKernels(KernelList& list);
void AppendBuiltinConvKernels(KernelList& list);

enum class KernelFileStatus
{
    Read,    // the list holds the file's kernels
    Missing, // the file cannot be opened
    Damaged, // a count, length or cell is out of bounds or the data ends early
};
// Reads a whole file into `list` (replacing it only when the file is sound).
KernelFileStatus ReadKernelFile(const QString& path, KernelList& list);
// Writes the list in the current form through a temporary file; on failure the old
// file stays and `error` says why.
bool WriteKernelFile(const QString& path, const KernelList& list, QString* error = nullptr);

// The file in the user data folder (made when missing), else beside the executable.
QString GetKernelFilePath(const QString& fileName);

struct KernelLists
{
    KernelList morphological;
    KernelList convolution;
};

// What the page does when it starts: with the processing key open, a "FirstOpen"
// stored as 0 reads the files, anything else takes the built-ins and writes both
// files. Without the key, existing files are read and never written; the built-ins
// stand in for missing ones, and both files are written only when neither exists.
// A missing "morkernel.dat" gives both lists the built-ins; a missing or damaged file
// gives its list the built-ins and is left untouched. True when the caller is to
// write both files (and then "FirstOpen" = 0).
bool LoadKernelLists(KernelLists& lists, const QString& folder, bool keyOpen, bool firstOpenIsZero);

// The editor's grid of a kernel: width × height values row-major from the top row,
// 0 where the kernel has no cell. Structuring elements carry 0 in their cells, which
// the grid shows as 1; convolution weights are shown as they are.
std::vector<int> KernelGridValues(const KERNAL* kernel, bool morphological);
// The kernel of a grid: a cell for every non-zero value (an entered 1 is stored as 0
// in a structuring element). Null when the grid does not hold width × height values.
KernelHandle KernelFromGrid(int width, int height, int anchorX, int anchorY, int bias, const QString& name,
                            const std::vector<int>& grid, bool morphological);

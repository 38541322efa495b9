/*
 * Compares the built-in kernels with a hand-written table, using text as the common form. GridOf
 * turns a kernel's list of cells and weights into a grid string, while Runs, Full and Edge spell
 * the expected strings of the regular shapes. The tests fetch kernels by index and by name and
 * expect both ways to lead to the same object. Further tests cover the Gaussian kernels, which are
 * reached by name and are not in the table, and the ownership of cloned kernels.
 */
#include "imaging/Kernels.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Grids row by row from the top of the picture, "/" between rows, "." for a cell
// that is not listed; structuring elements show their cells as 0.

// n centred runs of the given lengths in a square grid, `v` everywhere, `centre` in
// the middle.
std::string Runs(std::vector<int> lengths, int v, int centre)
{
    // The number of runs is also the width of the grid. For {3, 5, 7, 7, 7, 5, 3} that is 7.
    const int n = int(lengths.size());
    std::ostringstream out;
    for (int r = 0; r < n; ++r) {
        if (r)
            out << " / ";
        for (int c = 0; c < n; ++c) {
            if (c)
                out << ' ';
            // Centres the run. A run of 3 in a grid of 7 starts at (7 - 3) / 2 = 2 and fills
            // columns 2 to 4, giving ". . v v v . .". Lengths need the same parity as n to sit
            // exactly in the middle.
            const int first = (n - lengths[std::size_t(r)]) / 2;
            if (c < first || c >= first + lengths[std::size_t(r)])
                out << '.';
            else
                out << (r == n / 2 && c == n / 2 ? centre : v);
        }
    }
    return out.str();
}

// Every run is as long as the grid is wide, so no cell is left as a dot.
std::string Full(int n, int v, int centre)
{
    return Runs(std::vector<int>(std::size_t(n), n), v, centre);
}

// Edge kernels: -1 before the centre line, 1 after, the line empty.
std::string Edge(int n, bool rows)
{
    std::ostringstream out;
    for (int r = 0; r < n; ++r) {
        if (r)
            out << " / ";
        for (int c = 0; c < n; ++c) {
            if (c)
                out << ' ';
            // The distance is taken down the rows for a horizontal edge and along the columns for
            // a vertical one.
            const int t = rows ? r : c;
            // For n = 5 the middle index is 2, so 0 and 1 give -1, 2 gives a dot, and 3 and 4 give
            // 1. That leaves 4 lines of 5 cells, the count of 20 in the table.
            out << (t == n / 2 ? "." : t < n / 2 ? "-1" : "1");
        }
    }
    return out.str();
}

// One expected kernel. The grid must be spelled exactly as GridOf prints it, since the two are
// compared as strings.
struct Entry
{
    int index;
    const char16_t* name;
    // The count covers listed cells only, so it falls below width times height where the grid has
    // dots: "Ring 3x3" has 8, not 9.
    int width, height, anchorX, anchorY, count;
    std::string grid;
};

// Built on the first call and kept for the rest of the run. The position of an entry has no
// meaning to the tests, which look kernels up by the index field.
const std::vector<Entry>& Table()
{
    static const std::vector<Entry> table = {
        {0, u"Circle 3x3", 3, 3, 1, 1, 9, Full(3, 0, 0)},
        {1, u"Circle 5x5", 5, 5, 2, 2, 21, ". 0 0 0 . / 0 0 0 0 0 / 0 0 0 0 0 / 0 0 0 0 0 / . 0 0 0 ."},
        {2, u"Circle 7x7", 7, 7, 3, 3, 37, Runs({3, 5, 7, 7, 7, 5, 3}, 0, 0)},
        {3, u"Circle 11x11", 11, 11, 5, 5, 97, Runs({5, 7, 9, 11, 11, 11, 11, 11, 9, 7, 5}, 0, 0)},
        {4, u"Colomn 1x3", 1, 3, 0, 1, 3, "0 / 0 / 0"},
        {5, u"Cross 3x3", 3, 3, 1, 1, 5, ". 0 . / 0 0 0 / . 0 ."},
        {6, u"hipass 3x3", 3, 3, 1, 1, 9, "-1 -1 -1 / -1 9 -1 / -1 -1 -1"},
        {7, u"hipass 5x5", 5, 5, 2, 2, 21,
         ". -1 -1 -1 . / -1 -1 -1 -1 -1 / -1 -1 21 -1 -1 / -1 -1 -1 -1 -1 / . -1 -1 -1 ."},
        {8, u"hipass 7x7", 7, 7, 3, 3, 37, Runs({3, 5, 7, 7, 7, 5, 3}, -1, 37)},
        {9, u"higauss 5x5", 5, 5, 2, 2, 17,
         ". -1 -1 -1 . / -1 . 2 . -1 / -1 2 5 2 -1 / -1 . 2 . -1 / . -1 -1 -1 ."},
        {10, u"higauss 7x7", 7, 7, 3, 3, 33,
         ". . -1 -1 -1 . . / . -1 -1 . -1 -1 . / -1 -1 2 4 2 -1 -1 / -1 . 4 10 4 . -1 / -1 -1 2 4 2 -1 -1 / "
         ". -1 -1 . -1 -1 . / . . -1 -1 -1 . ."},
        {11, u"higauss 9x9", 9, 9, 4, 4, 73,
         "-1 . -1 -3 -4 -3 -1 . -1 / . -2 -7 -8 -7 -8 -7 -2 . / -1 -7 -5 3 7 3 -5 -7 -1 / "
         "-3 -8 3 19 27 19 3 -8 -3 / -4 -7 7 27 42 27 7 -7 -4 / -3 -8 3 19 27 19 3 -8 -3 / "
         "-1 -7 -5 3 7 3 -5 -7 -1 / . -2 -7 -8 -7 -8 -7 -2 . / -1 . -1 -3 -4 -3 -1 . -1"},
        {12, u"horzedge 3x3", 3, 3, 1, 1, 6, "-1 -2 -1 / . . . / 1 2 1"},
        {13, u"horzedge 5x5", 5, 5, 2, 2, 20, Edge(5, true)},
        {14, u"horzedge 7x7", 7, 7, 3, 3, 42, Edge(7, true)},
        {15, u"laplace 3x3", 3, 3, 1, 1, 9, "-1 -1 -1 / -1 8 -1 / -1 -1 -1"},
        {16, u"laplace 5x5", 5, 5, 2, 2, 17, ". -1 -1 -1 . / -1 . 1 . -1 / -1 1 8 1 -1 / -1 . 1 . -1 / . -1 -1 -1 ."},
        {17, u"laplace 7x7", 7, 7, 3, 3, 49, Full(7, -1, 48)},
        {18, u"lopass 3x3", 3, 3, 1, 1, 8, "1 1 1 / 1 . 1 / 1 1 1"},
        {19, u"lopass 5x5", 5, 5, 2, 2, 25, Full(5, 1, 1)},
        {20, u"lopass 7x7", 7, 7, 3, 3, 49, Full(7, 1, 1)},
        {21, u"Ring 3x3", 3, 3, 1, 1, 8, "0 0 0 / 0 . 0 / 0 0 0"},
        {22, u"Ring 5x5", 5, 5, 2, 2, 16, ". 0 0 0 . / 0 0 . 0 0 / 0 . . . 0 / 0 0 . 0 0 / . 0 0 0 ."},
        {23, u"Ring 7x7", 7, 7, 3, 3, 28,
         ". . 0 0 0 . . / . 0 0 0 0 0 . / 0 0 . . . 0 0 / 0 0 . . . 0 0 / 0 0 . . . 0 0 / . 0 0 0 0 0 . / "
         ". . 0 0 0 . ."},
        {24, u"Row 3x1", 3, 1, 1, 0, 3, "0 0 0"},
        {25, u"Row 5x1", 5, 1, 2, 0, 5, "0 0 0 0 0"},
        {26, u"Row 7x1", 7, 1, 3, 0, 7, "0 0 0 0 0 0 0"},
        {27, u"sculpt ", 3, 3, 1, 1, 2, "-1 . . / . . . / . . 1"},
        {28, u"Square 2x2", 2, 2, 0, 0, 4, "0 0 / 0 0"},
        {29, u"Square 3x3", 3, 3, 1, 1, 9, Full(3, 0, 0)},
        {30, u"Square 5x5", 5, 5, 2, 2, 25, Full(5, 0, 0)},
        {31, u"Square 7x7", 7, 7, 3, 3, 49, Full(7, 0, 0)},
        {32, u"tophat 3x3", 3, 3, 1, 1, 9, "-1 -1 -1 / -1 8 -1 / -1 -1 -1"},
        {33, u"tophat 5x5", 5, 5, 2, 2, 21, ". -1 -1 -1 . / -1 -1 3 -1 -1 / -1 3 4 3 -1 / -1 -1 3 -1 -1 / . -1 -1 -1 ."},
        {34, u"tophat 7x7", 7, 7, 3, 3, 37,
         ". . -1 -1 -1 . . / . -1 -1 -1 -1 -1 . / -1 -1 3 3 3 -1 -1 / -1 -1 3 4 3 -1 -1 / -1 -1 3 3 3 -1 -1 / "
         ". -1 -1 -1 -1 -1 . / . . -1 -1 -1 . ."},
        {35, u"unsharp 3x3", 3, 3, 1, 1, 9, Full(3, -1, 17)},
        {36, u"unsharp 5x5", 5, 5, 2, 2, 25, Full(5, -1, 49)},
        {37, u"unsharp 7x7", 7, 7, 3, 3, 49, Full(7, -1, 97)},
        {38, u"variance 3x3", 3, 3, 1, 1, 8, "1 1 1 / 1 . 1 / 1 1 1"},
        {39, u"vertedge 3x3", 3, 3, 1, 1, 6, "-1 . 1 / -2 . 2 / -1 . 1"},
        {40, u"vertedge 5x5", 5, 5, 2, 2, 20, Edge(5, false)},
        {41, u"vertedge 7x7", 7, 7, 3, 3, 42, Edge(7, false)},
        {42, u"well 3x3", 3, 3, 1, 1, 9, "1 1 1 / 1 -8 1 / 1 1 1"},
        {43, u"well 5x5", 5, 5, 2, 2, 21, ". 1 1 1 . / 1 1 -3 1 1 / 1 -3 -4 -3 1 / 1 1 -3 1 1 / . 1 1 1 ."},
        {44, u"well 7x7", 7, 7, 3, 3, 37,
         ". . 1 1 1 . . / . 1 1 1 1 1 . / 1 1 -3 -3 -3 1 1 / 1 1 -3 -4 -3 1 1 / 1 1 -3 -3 -3 1 1 / "
         ". 1 1 1 1 1 . / . . 1 1 1 . ."},
    };
    return table;
}

// The kernel's cells laid out on its grid, in the notation above.
std::string GridOf(const KERNAL& k)
{
    // Keyed by position because the kernel may list its cells in any order.
    std::map<std::pair<int, int>, int> cells; // (row from the top, column) -> weight
    for (int i = 0; i < k.count; ++i) {
        // dy counts upwards and rows count downwards, so dy is subtracted from the anchor row. In
        // "Square 2x2", anchored at (0, 0), the cell with dx 1 and dy -1 lands in row 0 - (-1) =
        // 1, column 1.
        const auto key = std::make_pair(k.anchorY - k.cells[i].dy, k.anchorX + k.cells[i].dx);
        // Must come before the store below, which would silently replace the first weight and hide
        // the duplicate.
        EXPECT_EQ(cells.count(key), 0u) << "a cell listed twice";
        cells[key] = k.values[i];
    }
    std::ostringstream out;
    for (int r = 0; r < k.height; ++r) {
        if (r)
            out << " / ";
        for (int c = 0; c < k.width; ++c) {
            if (c)
                out << ' ';
            const auto it = cells.find({r, c});
            // A missing cell prints as a dot and a listed cell of weight 0 as "0". The difference
            // matters for structuring elements, whose weights are all 0.
            if (it == cells.end())
                out << '.';
            else
                out << it->second;
        }
    }
    return out.str();
}

// Narrows each unit to one byte, which is right for ASCII names such as those used here. A null
// pointer gives an empty string, so a missing name shows up as a mismatch.
std::string Utf8(const char16_t* s)
{
    std::string out;
    for (; s && *s; ++s)
        out += char(*s);
    return out;
}

TEST(BuiltinKernels, TableGivesEveryEntryItsNameShapeAndWeights)
{
    // Fixes the number of entries first, so a kernel added to or dropped from the built-in table
    // cannot go unnoticed by the loop.
    ASSERT_EQ(Table().size(), std::size_t(kBuiltinKernelCount));
    for (const Entry& e : Table()) {
        SCOPED_TRACE(e.index);
        const KERNAL* k = GetBuiltinKernel(e.index);
        // Fatal, because the lines below read through the pointer.
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(Utf8(k->name), Utf8(e.name));
        EXPECT_EQ(k->width, e.width);
        EXPECT_EQ(k->height, e.height);
        EXPECT_EQ(k->anchorX, e.anchorX);
        EXPECT_EQ(k->anchorY, e.anchorY);
        EXPECT_EQ(k->count, e.count);
        // Only "sculpt " is expected to carry a bias; the other entries must have 0.
        EXPECT_EQ(k->bias, e.index == 27 ? 128 : 0);
        EXPECT_EQ(GridOf(*k), e.grid);
        // Compares pointers, so the lookup must return the very same kernel. Two entries sharing a
        // name would fail here for one of them.
        EXPECT_EQ(FindBuiltinKernel(e.name), k);
    }
    // The valid indices run from 0 to 44, so these are the nearest ones outside at either end.
    EXPECT_EQ(GetBuiltinKernel(-1), nullptr);
    EXPECT_EQ(GetBuiltinKernel(45), nullptr);
}

TEST(BuiltinKernels, EdgeCasesOfTheTable)
{
    // An even-sized square has no middle cell. Its anchor is the top left one, so the others lie
    // to the right (dx 1) and below (dy -1).
    const KERNAL* square = GetBuiltinKernel(28);
    for (int i = 0; i < square->count; ++i) {
        EXPECT_TRUE(square->cells[i].dx == 0 || square->cells[i].dx == 1);
        EXPECT_TRUE(square->cells[i].dy == 0 || square->cells[i].dy == -1);
    }
    const KERNAL* sculpt = GetBuiltinKernel(27);
    EXPECT_EQ(sculpt->count, 2);
    EXPECT_EQ(sculpt->bias, 128);
    // The trailing space belongs to the name, and a lookup has to include it.
    EXPECT_EQ(std::u16string(sculpt->name).back(), u' ');
}

// These kernels are not in the table above and do not count towards kBuiltinKernelCount, yet a
// lookup by name must find them.
TEST(BuiltinKernels, GaussianKernelsOfTheEnhancementFilters)
{
    const struct
    {
        const char16_t* name;
        std::string grid;
    } rows[] = {
        {u"gauss 3x3", "1 2 1 / 2 4 2 / 1 2 1"},
        {u"gauss 5x5", "1 1 2 1 1 / 1 2 4 2 1 / 2 4 8 4 2 / 1 2 4 2 1 / 1 1 2 1 1"},
        {u"gauss 7x7", "1 1 2 2 2 1 1 / 1 2 2 4 2 2 1 / 2 2 4 8 4 2 2 / 2 4 8 16 8 4 2 / 2 2 4 8 4 2 2 / "
                       "1 2 2 4 2 2 1 / 1 1 2 2 2 1 1"},
    };
    for (const auto& row : rows) {
        const KERNAL* k = FindBuiltinKernel(row.name);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(GridOf(*k), row.grid);
    }
    // Without its trailing space the name matches nothing, so the lookup neither trims nor accepts
    // a prefix.
    EXPECT_EQ(FindBuiltinKernel(u"sculpt"), nullptr);
}

TEST(KernelClone, CopyOwnsItsArrays)
{
    KERNAL* copy = KernelClone(GetBuiltinKernel(1));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->count, 21);
    for (int i = 0; i < copy->count; ++i)
        EXPECT_EQ(copy->values[i], 0);
    // Different addresses show that the arrays were copied and not shared with the built-in
    // kernel, so freeing the clone leaves that kernel alone.
    EXPECT_NE(copy->cells, GetBuiltinKernel(1)->cells);
    EXPECT_NE(copy->name, GetBuiltinKernel(1)->name);
    EXPECT_EQ(Utf8(copy->name), "Circle 5x5");
    EXPECT_EQ(GridOf(*copy), GridOf(*GetBuiltinKernel(1)));
    KernelFree(copy);
    // Null is accepted by both functions: freeing it does nothing and cloning it gives null.
    KernelFree(nullptr);
    EXPECT_EQ(KernelClone(nullptr), nullptr);
}

} // namespace

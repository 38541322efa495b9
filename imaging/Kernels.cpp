/*
 * Builds a constant table of neighbourhood kernels from small text grids and generator functions,
 * and copies and frees kernel records for callers. Definitions lists each kernel as a grid with an
 * anchor; the BuiltinKernels constructor flattens every grid into parallel lists of cell offsets
 * and weights and adds a KERNAL that points into them. Both lookups go through Builtins, which
 * constructs the table on first use and hands out pointers into it. KernelClone gives a record
 * arrays of its own from new[], which is the form KernelFree expects.
 */
#include "imaging/Kernels.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A kernel's grid as the filters' documentation writes it: rows from the top of the
// picture, a weight or no cell in each column.
using GridRow = std::vector<std::optional<std::int32_t>>;
using Grid = std::vector<GridRow>;

// Rows separated by "/", cells by blanks, "." for a cell that is not listed.
Grid ParseGrid(std::string_view text)
{
    // One row exists from the start, so "/" only has to open the next one; a trailing "/" would
    // leave an empty row at the end.
    Grid grid(1);
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ') {
            ++i;
        } else if (c == '/') {
            grid.emplace_back();
            ++i;
        } else if (c == '.') {
            // The empty optional still takes up a column, so the cells after it keep their
            // offsets.
            grid.back().emplace_back();
            ++i;
        } else {
            char* end = nullptr;
            // strtol does not know the view's length, so the text has to be zero-terminated, as
            // the literals passed here are. It also has to find a number at this place, because i
            // moves on only to where the parse ended.
            const long v = std::strtol(text.data() + i, &end, 10);
            grid.back().emplace_back(std::int32_t(v));
            i = std::size_t(end - text.data());
        }
    }
    return grid;
}

// n x n cells of `value`, the centre `centre`.
Grid Square(int n, std::int32_t value, std::int32_t centre)
{
    const std::size_t size = std::size_t(n);
    Grid grid(size, GridRow(size, value));
    grid[std::size_t(n / 2)][std::size_t(n / 2)] = centre;
    return grid;
}

// Rows of the given numbers of cells, centred in a square grid as wide as the
// longest row; `centre` at the centre cell.
Grid CentredRows(std::initializer_list<int> counts, std::int32_t value, std::int32_t centre)
{
    // The number of rows serves as the width too, so no count may exceed it, and each count has to
    // be odd or even as n is to sit in the middle.
    const int n = int(counts.size());
    Grid grid;
    for (int count : counts) {
        GridRow row(static_cast<std::size_t>(n));
        // With n = 7, a count of 3 fills x = 2 to 4 and leaves two empty cells on either side.
        for (int x = (n - count) / 2; x < (n + count) / 2; ++x)
            row[std::size_t(x)] = value;
        grid.push_back(std::move(row));
    }
    // Overwrites the value the middle row put there: hipass 7x7 ends up with 36 cells of -1 and
    // one of 37, which sum to 1.
    grid[std::size_t(n / 2)][std::size_t(n / 2)] = centre;
    return grid;
}

// Edge kernels: -1 on one side of the centre line, 1 on the other, the line absent.
Grid HalfPlanes(int n, bool horizontal)
{
    const std::size_t size = std::size_t(n);
    Grid grid(size, GridRow(size));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const int t = horizontal ? r : c;
            if (t != n / 2)
                grid[std::size_t(r)][std::size_t(c)] = t < n / 2 ? -1 : 1;
        }
    return grid;
}

// Works on its own copy and flips listed cells only, so the shape is kept: -1 around 8 becomes 1
// around -8.
Grid Negated(Grid grid)
{
    for (auto& row : grid)
        for (auto& cell : row)
            if (cell)
                *cell = -*cell;
    return grid;
}

// "Square 2x2": the anchor in the top-left cell, its cells in the anchor's row and
// the row below.
Grid Square2x2()
{
    // With the anchor at (0, 0) the offsets come out as (0, 0), (1, 0), (0, -1) and (1, -1).
    return ParseGrid("0 0 / 0 0");
}

constexpr const char* kHipass5 = ". -1 -1 -1 . / -1 -1 -1 -1 -1 / -1 -1 21 -1 -1 / -1 -1 -1 -1 -1 / . -1 -1 -1 .";
constexpr const char* kHigauss5 = ". -1 -1 -1 . / -1 . 2 . -1 / -1 2 5 2 -1 / -1 . 2 . -1 / . -1 -1 -1 .";
constexpr const char* kHigauss7 =
    ". . -1 -1 -1 . . / . -1 -1 . -1 -1 . / -1 -1 2 4 2 -1 -1 / -1 . 4 10 4 . -1 / "
    "-1 -1 2 4 2 -1 -1 / . -1 -1 . -1 -1 . / . . -1 -1 -1 . .";
constexpr const char* kHigauss9 =
    "-1 . -1 -3 -4 -3 -1 . -1 / . -2 -7 -8 -7 -8 -7 -2 . / -1 -7 -5 3 7 3 -5 -7 -1 / "
    "-3 -8 3 19 27 19 3 -8 -3 / -4 -7 7 27 42 27 7 -7 -4 / -3 -8 3 19 27 19 3 -8 -3 / "
    "-1 -7 -5 3 7 3 -5 -7 -1 / . -2 -7 -8 -7 -8 -7 -2 . / -1 . -1 -3 -4 -3 -1 . -1";
// The weights sum to 0, as those of kTophat5 and kTophat7 do, so an evenly coloured area gives a
// weighted sum of 0.
constexpr const char* kLaplace5 = ". -1 -1 -1 . / -1 . 1 . -1 / -1 1 8 1 -1 / -1 . 1 . -1 / . -1 -1 -1 .";
constexpr const char* kTophat5 = ". -1 -1 -1 . / -1 -1 3 -1 -1 / -1 3 4 3 -1 / -1 -1 3 -1 -1 / . -1 -1 -1 .";
constexpr const char* kTophat7 =
    ". . -1 -1 -1 . . / . -1 -1 -1 -1 -1 . / -1 -1 3 3 3 -1 -1 / -1 -1 3 4 3 -1 -1 / "
    "-1 -1 3 3 3 -1 -1 / . -1 -1 -1 -1 -1 . / . . -1 -1 -1 . .";
constexpr const char* kGauss5 = "1 1 2 1 1 / 1 2 4 2 1 / 2 4 8 4 2 / 1 2 4 2 1 / 1 1 2 1 1";
constexpr const char* kGauss7 =
    "1 1 2 2 2 1 1 / 1 2 2 4 2 2 1 / 2 2 4 8 4 2 2 / 2 4 8 16 8 4 2 / 2 2 4 8 4 2 2 / "
    "1 2 2 4 2 2 1 / 1 1 2 2 2 1 1";

// A kernel before its grid is flattened. The finished record keeps the name pointer itself, so the
// name has to outlive the table, as a string literal does.
struct Definition
{
    const char16_t* name;
    Grid grid;
    int anchorX;
    int anchorY;
    std::int32_t bias = 0;
};

// The anchor at the centre cell.
Definition Centred(const char16_t* name, Grid grid, std::int32_t bias = 0)
{
    // Both sizes are read before the grid is moved away. A row of five cells gets the anchor (2,
    // 0), a column of three (0, 1).
    const int h = int(grid.size());
    const int w = int(grid.front().size());
    return {name, std::move(grid), w / 2, h / 2, bias};
}

// The built-in table in index order, then the Gaussian kernels.
std::vector<Definition> Definitions()
{
    // The position in this list is the index callers pass to GetBuiltinKernel, so inserting or
    // moving an entry shifts the indices behind it.
    std::vector<Definition> d;
    d.push_back(Centred(u"Circle 3x3", Square(3, 0, 0)));
    d.push_back(Centred(u"Circle 5x5", CentredRows({3, 5, 5, 5, 3}, 0, 0)));
    d.push_back(Centred(u"Circle 7x7", CentredRows({3, 5, 7, 7, 7, 5, 3}, 0, 0)));
    d.push_back(Centred(u"Circle 11x11", CentredRows({5, 7, 9, 11, 11, 11, 11, 11, 9, 7, 5}, 0, 0)));
    d.push_back(Centred(u"Colomn 1x3", ParseGrid("0 / 0 / 0")));
    d.push_back(Centred(u"Cross 3x3", ParseGrid(". 0 . / 0 0 0 / . 0 .")));
    d.push_back(Centred(u"hipass 3x3", Square(3, -1, 9)));
    d.push_back(Centred(u"hipass 5x5", ParseGrid(kHipass5)));
    d.push_back(Centred(u"hipass 7x7", CentredRows({3, 5, 7, 7, 7, 5, 3}, -1, 37)));
    d.push_back(Centred(u"higauss 5x5", ParseGrid(kHigauss5)));
    d.push_back(Centred(u"higauss 7x7", ParseGrid(kHigauss7)));
    d.push_back(Centred(u"higauss 9x9", ParseGrid(kHigauss9)));
    d.push_back(Centred(u"horzedge 3x3", ParseGrid("-1 -2 -1 / . . . / 1 2 1")));
    d.push_back(Centred(u"horzedge 5x5", HalfPlanes(5, true)));
    d.push_back(Centred(u"horzedge 7x7", HalfPlanes(7, true)));
    d.push_back(Centred(u"laplace 3x3", Square(3, -1, 8)));
    d.push_back(Centred(u"laplace 5x5", ParseGrid(kLaplace5)));
    d.push_back(Centred(u"laplace 7x7", Square(7, -1, 48)));
    d.push_back(Centred(u"lopass 3x3", ParseGrid("1 1 1 / 1 . 1 / 1 1 1")));
    d.push_back(Centred(u"lopass 5x5", Square(5, 1, 1)));
    d.push_back(Centred(u"lopass 7x7", Square(7, 1, 1)));
    d.push_back(Centred(u"Ring 3x3", ParseGrid("0 0 0 / 0 . 0 / 0 0 0")));
    d.push_back(Centred(u"Ring 5x5", ParseGrid(". 0 0 0 . / 0 0 . 0 0 / 0 . . . 0 / 0 0 . 0 0 / . 0 0 0 .")));
    d.push_back(Centred(u"Ring 7x7", ParseGrid(". . 0 0 0 . . / . 0 0 0 0 0 . / 0 0 . . . 0 0 / 0 0 . . . 0 0 / "
                                               "0 0 . . . 0 0 / . 0 0 0 0 0 . / . . 0 0 0 . .")));
    d.push_back(Centred(u"Row 3x1", ParseGrid("0 0 0")));
    d.push_back(Centred(u"Row 5x1", ParseGrid("0 0 0 0 0")));
    d.push_back(Centred(u"Row 7x1", ParseGrid("0 0 0 0 0 0 0")));
    // Two cells are listed: (-1, 1) with weight -1 and (1, -1) with weight 1. The blank at the end
    // of the name counts in a lookup.
    d.push_back(Centred(u"sculpt ", ParseGrid("-1 . . / . . . / . . 1"), 128));
    d.push_back({u"Square 2x2", Square2x2(), 0, 0});
    d.push_back(Centred(u"Square 3x3", Square(3, 0, 0)));
    d.push_back(Centred(u"Square 5x5", Square(5, 0, 0)));
    d.push_back(Centred(u"Square 7x7", Square(7, 0, 0)));
    d.push_back(Centred(u"tophat 3x3", Square(3, -1, 8)));
    d.push_back(Centred(u"tophat 5x5", ParseGrid(kTophat5)));
    d.push_back(Centred(u"tophat 7x7", ParseGrid(kTophat7)));
    d.push_back(Centred(u"unsharp 3x3", Square(3, -1, 17)));
    d.push_back(Centred(u"unsharp 5x5", Square(5, -1, 49)));
    d.push_back(Centred(u"unsharp 7x7", Square(7, -1, 97)));
    d.push_back(Centred(u"variance 3x3", ParseGrid("1 1 1 / 1 . 1 / 1 1 1")));
    d.push_back(Centred(u"vertedge 3x3", ParseGrid("-1 . 1 / -2 . 2 / -1 . 1")));
    d.push_back(Centred(u"vertedge 5x5", HalfPlanes(5, false)));
    d.push_back(Centred(u"vertedge 7x7", HalfPlanes(7, false)));
    d.push_back(Centred(u"well 3x3", Negated(Square(3, -1, 8))));
    d.push_back(Centred(u"well 5x5", Negated(ParseGrid(kTophat5))));
    d.push_back(Centred(u"well 7x7", Negated(ParseGrid(kTophat7))));
    // The Gaussian kernels take positions 45 to 47, past kBuiltinKernelCount, and so are reached
    // by name only. A new indexed entry goes before them, with the constant raised to match.
    d.push_back(Centred(u"gauss 3x3", ParseGrid("1 2 1 / 2 4 2 / 1 2 1")));
    d.push_back(Centred(u"gauss 5x5", ParseGrid(kGauss5)));
    d.push_back(Centred(u"gauss 7x7", ParseGrid(kGauss7)));
    return d;
}

// The records with the arrays they point into; built once, never changed after.
class BuiltinKernels
{
public:
    BuiltinKernels()
    {
        const std::vector<Definition> definitions = Definitions();
        // One list per kernel is set up first, so that k means the same kernel in m_cells,
        // m_values and m_records.
        m_cells.resize(definitions.size());
        m_values.resize(definitions.size());
        for (std::size_t k = 0; k < definitions.size(); ++k) {
            const Definition& d = definitions[k];
            const int height = int(d.grid.size());
            // Every row is read up to the width of the first, so the rows of a grid have to be
            // equally long.
            const int width = int(d.grid.front().size());
            // Cells row by row from the top of the picture (largest dy), left to right.
            for (int r = 0; r < height; ++r)
                for (int c = 0; c < width; ++c)
                    if (const auto& cell = d.grid[std::size_t(r)][std::size_t(c)]) {
                        // Rows count downwards but dy upwards: in a 3x3 grid row 0 gives dy = 1
                        // and row 2 gives dy = -1. The two pushes go together, so that a weight
                        // and its cell share an index.
                        m_cells[k].push_back({c - d.anchorX, d.anchorY - r});
                        m_values[k].push_back(*cell);
                    }
            // The pointers are taken once this kernel's lists are full, since a further push_back
            // could move their elements.
            m_records.push_back({width, height, d.anchorX, d.anchorY, std::int32_t(m_cells[k].size()), d.bias,
                                 m_cells[k].data(), d.name, m_values[k].data()});
        }
    }

    int Size() const { return int(m_records.size()); }
    const KERNAL* At(int i) const { return &m_records[std::size_t(i)]; }

private:
    // These two own the memory the records point to; the records of a copied table would still
    // point into the source.
    std::vector<std::vector<KernelCell>> m_cells;
    std::vector<std::vector<std::int32_t>> m_values;
    std::vector<KERNAL> m_records;
};

const BuiltinKernels& Builtins()
{
    // The language runs this initialisation once, even when several threads arrive together.
    static const BuiltinKernels table;
    return table;
}

} // namespace

KERNAL* KernelClone(const KERNAL* kernel)
{
    if (!kernel || kernel->count < 0)
        return nullptr;
    const std::size_t count = std::size_t(kernel->count);
    // A null name is copied as an empty string, so the copy has a terminated name either way.
    const std::u16string_view name = kernel->name ? std::u16string_view(kernel->name) : std::u16string_view();
    // The record still holds the source's array pointers here; they are replaced below before it
    // is returned. The allocations yield null instead of throwing, so one check covers all four.
    auto* record = new (std::nothrow) KERNAL(*kernel);
    auto* cells = new (std::nothrow) KernelCell[count + 1];
    auto* values = new (std::nothrow) std::int32_t[count + 1];
    auto* text = new (std::nothrow) char16_t[name.size() + 1];
    if (!record || !cells || !values || !text) {
        // Deleting null does nothing, so this frees whichever allocations succeeded. KERNAL has no
        // destructor, so the source's arrays are left alone.
        delete record;
        delete[] cells;
        delete[] values;
        delete[] text;
        return nullptr;
    }
    std::copy_n(kernel->cells, count, cells);
    std::copy_n(kernel->values, count, values);
    std::copy(name.begin(), name.end(), text);
    text[name.size()] = u'\0';
    record->cells = cells;
    record->values = values;
    record->name = text;
    return record;
}

void KernelFree(KERNAL* kernel)
{
    if (!kernel)
        return;
    delete[] kernel->cells;
    delete[] kernel->name;
    delete[] kernel->values;
    delete kernel;
}

const KERNAL* GetBuiltinKernel(int index)
{
    // The limit is the constant, not Size(), which is larger by the three Gaussian kernels.
    if (index < 0 || index >= kBuiltinKernelCount)
        return nullptr;
    return Builtins().At(index);
}

const KERNAL* FindBuiltinKernel(const char16_t* name)
{
    if (!name)
        return nullptr;
    const BuiltinKernels& table = Builtins();
    // Compares characters, not pointers, and exactly: case, blanks and the spelling in the table
    // all count.
    for (int i = 0; i < table.Size(); ++i)
        if (std::u16string_view(table.At(i)->name) == name)
            return table.At(i);
    return nullptr;
}

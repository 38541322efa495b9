// Every filter on every depth its callers allow, and on input it must refuse:
// results, headers, padding, full scales and the image left untouched on failure.

#include "FilterImages.h"
#include "libs/ostimar/olvo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <vector>

using namespace ostimartest;

namespace {

struct FilterRow
{
    const char* name;
    std::function<std::int32_t(PackedDib*)> call;
    std::vector<int> depths; // bit counts the callers pass
    std::vector<int> refused; // bit counts of real images it must refuse
};

// Names the case in test listings, rather than dumping its bytes (addresses that
// change from build to build).
void PrintTo(const FilterRow& row, std::ostream* os)
{
    *os << row.name;
}

const std::vector<int> kEvery = {8, 16, 24, 32, 30, 36, 42, 48};
const std::vector<int> kDeep = {30, 36, 42, 48};

const FilterRow kFilters[] = {
    {"Nlm", [](PackedDib* d) { return olvo_nlm(d, 10, 10, 3, 7); }, {8, 24}, {16, 32, 48}},
    {"Bm3d", [](PackedDib* d) { return olvo_bm3d(d, 2, 4, 9); }, {8}, {24, 32, 48}},
    {"Bilateral", [](PackedDib* d) { return olvo_bilateral(d, 5, 20); }, kEvery, {}},
    {"Clahe", [](PackedDib* d) { return olvo_clahe(d, 10); }, {8, 24}, {16, 32, 36}},
    {"UnsharpMask", [](PackedDib* d) { return olvo_unsharp_mask(d, 2, 5, 1); }, kEvery, {}},
    {"Llc", [](PackedDib* d) { return olvo_llc(d, 50); }, {8, 24}, {32, 42}},
    {"DetailEnhance", [](PackedDib* d) { return olvo_detailenhance(d, 60, 40); }, {24, 30, 36, 42, 48}, {8, 32}},
    {"EdgePreservingRecursive", [](PackedDib* d) { return olvo_edgepreservingsmooth(d, 1, 60, 40); },
     {24, 30, 36, 42, 48}, {8, 16}},
    {"EdgePreservingNormalised", [](PackedDib* d) { return olvo_edgepreservingsmooth(d, 2, 60, 40); },
     {24, 36}, {8}},
    {"Wiener", olvo_awf, kEvery, {}},
    {"LaplacianSharpen", olvo_laplaciansharp, kEvery, {}},
    {"Retinex", olvo_amsr, kEvery, {}},
    {"Deinterlace", olvo_deinterlace, kEvery, {}},
};

std::vector<std::uint8_t> Bytes(const PackedDib* dib)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(dib);
    return {p, p + DibBlockSize(dib)};
}

// The bytes of each row past its pixels.
std::vector<std::uint8_t> Padding(const PackedDib* dib)
{
    std::vector<std::uint8_t> out;
    const std::size_t used = (std::size_t(dib->biWidth) * DibStorageBits(dib->biBitCount) + 7) / 8;
    for (int y = 0; y < dib->biHeight; ++y)
        out.insert(out.end(), DibRow(dib, y) + used, DibRow(dib, y) + DibStride(dib));
    return out;
}

class OstimarFilterDepths : public ::testing::TestWithParam<FilterRow>
{
};

TEST_P(OstimarFilterDepths, FiltersEveryDepthItsCallersAllow)
{
    for (int bits : GetParam().depths) {
        SCOPED_TRACE(bits);
        DibHandle dib = RandomImage(37, 23, bits);
        const BITMAPINFOHEADER header = *dib;
        const std::size_t length = DibBlockSize(dib.get());
        const std::vector<std::uint8_t> before = Bytes(dib.get());
        const std::vector<std::uint8_t> padding = Padding(dib.get());
        ASSERT_GE(GetParam().call(dib.get()), 0);
        EXPECT_EQ(std::memcmp(&header, dib.get(), sizeof header), 0);
        EXPECT_EQ(DibBlockSize(dib.get()), length);
        EXPECT_EQ(Padding(dib.get()), padding);
        if (DibIsHighDepth(bits)) {
            const int full = (1 << (bits / 3)) - 1;
            for (int y = 0; y < 23; ++y)
                for (int i = 0; i < 37 * 3; ++i) {
                    std::uint16_t v;
                    std::memcpy(&v, DibRow(dib.get(), y) + 2 * i, 2);
                    ASSERT_LE(v, full);
                }
        }
        if (bits == 32) {
            const std::vector<std::uint8_t> after = Bytes(dib.get());
            for (std::size_t i = DibBits(dib.get()) - reinterpret_cast<std::uint8_t*>(dib.get()) + 3; i < after.size();
                 i += 4)
                ASSERT_EQ(after[i], before[i]) << "fourth byte at " << i;
        }
    }
}

TEST_P(OstimarFilterDepths, RefusesBadInputAndLeavesTheImageAsItWas)
{
    auto expectRefused = [&](PackedDib* dib, std::int32_t expected, const char* what) {
        const std::vector<std::uint8_t> before = dib ? Bytes(dib) : std::vector<std::uint8_t>{};
        const std::int32_t result = GetParam().call(dib);
        if (expected == OSTIMAR_E_MEMORY) {
            EXPECT_EQ(result, OSTIMAR_E_MEMORY) << what;
        } else {
            EXPECT_TRUE(result < 0 && result != OSTIMAR_E_MEMORY) << what << " gave " << result;
        }
        if (dib) {
            EXPECT_EQ(Bytes(dib), before) << what;
        }
    };
    expectRefused(nullptr, OSTIMAR_E_ARGUMENT, "null image");
    DibHandle oneBit = RandomImage(16, 8, 1);
    expectRefused(oneBit.get(), OSTIMAR_E_ARGUMENT, "1-bit image");
    DibHandle twoPlanes = RandomImage(16, 8, GetParam().depths.front());
    twoPlanes->biPlanes = 2;
    expectRefused(twoPlanes.get(), OSTIMAR_E_ARGUMENT, "two planes");
    DibHandle shortHeader = RandomImage(16, 8, GetParam().depths.front());
    shortHeader->biSize = 12;
    expectRefused(shortHeader.get(), OSTIMAR_E_ARGUMENT, "short header");
    DibHandle noRows = RandomImage(16, 8, GetParam().depths.front());
    noRows->biHeight = 0;
    expectRefused(noRows.get(), OSTIMAR_E_ARGUMENT, "no rows");
    for (int bits : GetParam().refused) {
        DibHandle other = RandomImage(16, 8, bits);
        expectRefused(other.get(), OSTIMAR_E_ARGUMENT, "depth not offered");
    }
    DibHandle good = RandomImage(16, 8, GetParam().depths.front());
    olvo_test_fail_next_allocation();
    expectRefused(good.get(), OSTIMAR_E_MEMORY, "allocation hook");
}

INSTANTIATE_TEST_SUITE_P(Filters, OstimarFilterDepths, ::testing::ValuesIn(kFilters),
                         [](const auto& info) { return std::string(info.param.name); });

// Arguments outside what the dialogs pass are refused before any work.
TEST(OstimarFilterArguments, RefusesValuesTheDialogsNeverPass)
{
    DibHandle grey = RandomImage(16, 16, 8);
    DibHandle colour = RandomImage(16, 16, 24);
    const std::vector<std::uint8_t> greyBefore = Bytes(grey.get());
    const std::vector<std::uint8_t> colourBefore = Bytes(colour.get());
    const std::int32_t results[] = {
        olvo_nlm(grey.get(), 10, 10, 8, 21),         // even template
        olvo_nlm(grey.get(), 10, 10, 7, 20),         // even search
        olvo_nlm(grey.get(), 0, 0, 7, 21),           // no strength
        olvo_bm3d(grey.get(), 2, 3, 17),             // block not a power of two
        olvo_bm3d(grey.get(), 2, 64, 65),            // block too large
        olvo_bm3d(grey.get(), 2, 8, 8),              // search not larger than the block
        olvo_bilateral(colour.get(), 0, 20),         // value domain below 1
        olvo_bilateral(colour.get(), 5, 101),        // space domain above 100
        olvo_clahe(colour.get(), 201),
        olvo_unsharp_mask(colour.get(), 6, 5, 1),
        olvo_llc(colour.get(), 0),
        olvo_edgepreservingsmooth(colour.get(), 3, 60, 40), // no such kind
        olvo_detailenhance(colour.get(), 201, 40),
    };
    for (std::size_t i = 0; i < std::size(results); ++i)
        EXPECT_EQ(results[i], OSTIMAR_E_ARGUMENT) << "row " << i;
    EXPECT_EQ(Bytes(grey.get()), greyBefore);
    EXPECT_EQ(Bytes(colour.get()), colourBefore);
}

// The sizes the denoising dialogs make of their sliders: odd windows for
// non-local means, power-of-two blocks with a larger search for BM3D; blocks
// larger than the image shrink to fit.
TEST(OstimarFilterArguments, AcceptsEverySizeTheDialogsPass)
{
    const std::pair<int, int> bm3d[] = {{2, 3}, {4, 5}, {4, 16}, {8, 9}, {16, 17}, {32, 33}, {32, 64}};
    for (const auto& [block, search] : bm3d) {
        DibHandle grey = RandomImage(24, 20, 8);
        EXPECT_EQ(olvo_bm3d(grey.get(), 2, block, search), 0) << block << " " << search;
    }
    const std::pair<int, int> nlm[] = {{1, 1}, {1, 3}, {3, 21}, {9, 21}, {21, 65}};
    for (const auto& [templateSize, searchSize] : nlm) {
        DibHandle colour = RandomImage(24, 20, 24);
        EXPECT_EQ(olvo_nlm(colour.get(), 4, 4, templateSize, searchSize), 0) << templateSize << " " << searchSize;
    }
}

// 8-bit images with a table other than the grey ramp hold indices, not levels.
TEST(OstimarFilterArguments, RefusesPalettedEightBitImages)
{
    DibHandle paletted = RandomImage(16, 16, 8);
    DibColorTable(paletted.get())[5] = RGBQUAD{0, 0, 255, 0};
    EXPECT_EQ(olvo_awf(paletted.get()), OSTIMAR_E_ARGUMENT);
    EXPECT_EQ(olvo_bm3d(paletted.get(), 2, 8, 17), OSTIMAR_E_ARGUMENT);
}

} // namespace

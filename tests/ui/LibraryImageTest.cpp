#include "ui/LibraryImage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(AdoptLibraryImage, PaletteImagesGetTheirFullTable)
{
    struct Row { int bits; std::uint32_t clrUsed; std::uint32_t given; };
    // biClrUsed 0 means the full table; a shorter count is padded with black.
    const Row rows[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {8, 3, 3}, {4, 300, 16}};
    for (const Row& r : rows) {
        DibHandle full(DibCreate(5, 2, r.bits));
        full->biClrUsed = r.clrUsed;
        // A library block: header, the table the header declares, the rows.
        const std::size_t table = std::min<std::uint32_t>(DibColorTableSize(full.get()), 1u << r.bits) * 4;
        const std::size_t declared = (DibColorTableSize(full.get()) * 4) & 0xFFFF;
        const std::size_t rows = DibStride(full.get()) * 2;
        PackedDib* library = DibAllocate(40 + declared + rows);
        std::memcpy(library, full.get(), 40);
        auto* bytes = reinterpret_cast<std::uint8_t*>(library);
        for (std::size_t i = 0; i < table; ++i)
            bytes[40 + i] = std::uint8_t(i + 1);
        for (std::size_t i = 0; i < rows; ++i)
            bytes[40 + declared + i] = std::uint8_t(0xA0 + i);

        DibHandle own(AdoptLibraryImage(library));
        ASSERT_TRUE(own) << r.bits << "/" << r.clrUsed;
        EXPECT_EQ(own->biClrUsed, 1u << r.bits);
        EXPECT_EQ(DibBlockSize(own.get()), 40 + (4u << r.bits) + rows);
        const auto* out = reinterpret_cast<const std::uint8_t*>(own.get());
        EXPECT_EQ(out[40], 1);
        EXPECT_EQ(out[40 + r.given * 4 - 1], std::uint8_t(r.given * 4)) << "the given entries stay";
        if (r.given < (1u << r.bits)) {
            EXPECT_EQ(out[40 + r.given * 4], 0) << "entries past the given ones are black";
        }
        EXPECT_EQ(DibBits(own.get())[0], 0xA0);
        EXPECT_EQ(DibBits(own.get())[rows - 1], std::uint8_t(0xA0 + rows - 1));
    }
}

TEST(AdoptLibraryImage, HighDepthRowsAreCopiedWhole)
{
    PackedDib* library = DibCreate(3, 2, 36);
    std::memset(DibBits(library), 0x5A, DibStride(library) * 2);
    DibHandle own(AdoptLibraryImage(library));
    ASSERT_TRUE(own);
    EXPECT_EQ(DibBlockSize(own.get()), 40u + 20 * 2);
    EXPECT_EQ(DibBits(own.get())[39], 0x5A);
}

TEST(AdoptLibraryImage, RefusesABlockShorterThanItsHeaderSays)
{
    PackedDib* library = DibAllocate(40 + 10);
    library->biSize = 40;
    library->biWidth = 100;
    library->biHeight = 100;
    library->biPlanes = 1;
    library->biBitCount = 24;
    EXPECT_FALSE(AdoptLibraryImage(library));   // and the library block is released
    EXPECT_FALSE(AdoptLibraryImage(nullptr));
}

} // namespace

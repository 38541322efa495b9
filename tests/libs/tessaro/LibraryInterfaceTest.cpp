// The library's tables, what each format can save, the grey test and conversion,
// and the option store.

#include "TestImages.h"

#include "libs/tessaro/Tessaro.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include <cstring>

namespace {

// The test walks the extension table itself, then looks up formats by extension and by number, so
// a mistake in the table and one in the lookups show up separately.
TEST(FormatTable, ExtensionsNameKnownFormats)
{
    QSet<QString> seen;
    // The table has no stored length: an entry whose ext is null ends it, and a table without that
    // entry would send this loop past its end.
    for (const TessaroExtFmt* e = Tessaro_ExtFmt(); e->ext; ++e) {
        EXPECT_FALSE(seen.contains(e->ext)) << e->ext;
        seen.insert(e->ext);
        ASSERT_NE(Tessaro_GetFmtInfo(e->format), nullptr) << e->ext;
        EXPECT_GT(e->format, 0);
        EXPECT_LT(e->format, TESSARO_FORMAT_COUNT);
    }
    struct Row { const char* extension; int format; };
    // The rows fix the lookup rules: case does not matter and one leading dot is dropped, so
    // ".JPEG" gives 2 as "jpg" does. The whole extension must match: "tiff2" gives 0 although it
    // begins with "tif". An empty string and a lone dot also give 0.
    const Row rows[] = {{"jpg", 2}, {".JPEG", 2}, {"Tif", 4}, {".png", 3}, {"tft", 16}, {"nef", 17},
                        {"", 0}, {".", 0}, {"xyz", 0}, {"tiff2", 0}};
    for (const Row& r : rows)
        EXPECT_EQ(Tessaro_GetExtFmt(r.extension), r.format) << r.extension;
    // Numbers that stand for no format, negative ones included, must answer null instead of an
    // entry, which is why callers test the pointer before they use it.
    EXPECT_EQ(Tessaro_GetFmtInfo(0), nullptr);
    EXPECT_EQ(Tessaro_GetFmtInfo(20), nullptr);
    EXPECT_EQ(Tessaro_GetFmtInfo(-1), nullptr);
}

TEST(FormatTable, OnlyJpegPngTiffAndTftCarryMeasurements)
{
    // Numbers without an entry are skipped, so the table may have gaps, as it does at 0.
    for (int id = 0; id < TESSARO_FORMAT_COUNT; ++id) {
        const TessaroFmtInfo* info = Tessaro_GetFmtInfo(id);
        if (!info)
            continue;
        const bool carries = info->flags & TESSARO_CARRIES_MEASUREMENTS;
        // The comparison works both ways: it fails when one of the four formats loses the flag and
        // also when another format gains it.
        EXPECT_EQ(carries, id == TESSARO_FMT_JPEG || id == TESSARO_FMT_PNG || id == TESSARO_FMT_TIFF ||
                               id == TESSARO_FMT_TFT)
            << info->name;
        EXPECT_NE(info->description, nullptr);
    }
}

TEST(CanSave, EachFormatTakesWhatItHoldsWithoutLoss)
{
    struct Row { int format; Fixture fixture; bool can; };
    // The rows pair a format with a pixel layout. JPEG takes 24 bits but refuses 48, where samples
    // would lose precision, while PNG and JPEG 2000 take 36. GIF refuses even an 8-bit palette
    // image, and format 0 refuses a plain 24-bit one.
    const Row rows[] = {
        {TESSARO_FMT_JPEG, Fixture::Rgb24, true},   {TESSARO_FMT_JPEG, Fixture::Palette8, true},
        {TESSARO_FMT_JPEG, Fixture::Rgb48, false},  {TESSARO_FMT_BMP, Fixture::Rgb36, false},
        {TESSARO_FMT_BMP, Fixture::Rgb32, true},    {TESSARO_FMT_PNG, Fixture::Rgb36, true},
        {TESSARO_FMT_TIFF, Fixture::Bilevel, true}, {TESSARO_FMT_TFT, Fixture::Rgb48, false},
        {TESSARO_FMT_TFT, Fixture::Palette4, true}, {TESSARO_FMT_WEBP, Fixture::Rgb48, false},
        {TESSARO_FMT_GIF, Fixture::Palette8, false}, {TESSARO_FMT_CAMERA_RAW, Fixture::Rgb48, false},
        {TESSARO_FMT_JPEG2000, Fixture::Rgb36, true}, {0, Fixture::Rgb24, false},
    };
    for (const Row& r : rows) {
        ImageFileInfo record{};
        record.format = r.format;
        // 70000 is more than the 65000 bytes a JPEG file accepts as a block, yet the 24-bit JPEG
        // row still expects true.
        record.ExtraSize = 70000;   // the block size does not decide whether the image fits
        DibHandle image = MakeFixture(r.fixture);
        EXPECT_EQ(Tessaro_CanSave(&record, image.get()) != 0, r.can) << r.format << "/" << FixtureName(r.fixture);
    }
}

TEST(Greyscale, TestAndOnePlaneCopy)
{
    DibHandle colour = MakeFixture(Fixture::Rgb24);
    EXPECT_FALSE(tessaro_checkgreyscale(colour.get()));
    // A colour image gives a null result, so the conversion does not quietly pick one of three
    // differing channels.
    EXPECT_FALSE(tessaro_convertgreyscale(colour.get(), 0));
    DibHandle grey8 = MakeFixture(Fixture::Grey8);
    EXPECT_FALSE(tessaro_checkgreyscale(grey8.get())) << "only RGB images are tested";

    DibHandle grey = MakeFixture(Fixture::Grey16, 5, 3);
    grey->biBitCount = 36;   // the same samples read as 12-bit ones
    ASSERT_TRUE(tessaro_checkgreyscale(grey.get()));
    PackedDib* plane = tessaro_convertgreyscale(grey.get(), 0);
    ASSERT_NE(plane, nullptr);
    // One plane out of three keeps a third of the depth: 36 bits become 12 here, and 24 become 8
    // further down.
    EXPECT_EQ(plane->biBitCount, 12);
    EXPECT_EQ(plane->biCompression, 0x59595959u);
    // A 12-bit sample still takes two bytes, so the block is the 40-byte header plus 5 * 3 * 2 =
    // 30 bytes, 70 in all.
    EXPECT_EQ(DibBlockSize(plane), 40u + 5 * 3 * 2);
    // Rows stay bottom-up and lose their padding.
    const auto* samples = reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(plane) + 40);
    // The source index 3 * x takes the first of each pixel's three equal samples and steps by the
    // padded stride; the plane index row * 5 + x has no gap between rows. For row 2, x 4 it is
    // sample 14, the last one.
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(samples[row * 5 + x], reinterpret_cast<const std::uint16_t*>(DibBits(grey.get()) + row * DibStride(grey.get()))[3 * x]);
    // The converted plane is a separate block that the caller owns and releases with Tessaro_Free;
    // the source stays with its handle.
    Tessaro_Free(plane);

    DibHandle grey24(DibCreate(3, 2, 24));
    // Filling whole strides gives every channel the value 0x42, which makes the image grey. A row
    // is 9 pixel bytes padded to 12.
    std::memset(DibBits(grey24.get()), 0x42, DibStride(grey24.get()) * 2);
    PackedDib* bytes = tessaro_convertgreyscale(grey24.get(), 0);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->biBitCount, 8);
    // Three pixels by two rows give 6 bytes; rows padded to four bytes would have given 8.
    EXPECT_EQ(DibBlockSize(bytes), 40u + 6);
    // Byte 45 is 40 + 5, the last pixel of the second row, so both rows must have been copied.
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(bytes)[45], 0x42);
    Tessaro_Free(bytes);
}

TEST(OptionStore, DefaultsAreStoredPerFormat)
{
    // Closing the store first drops values that an earlier test in this process may have loaded,
    // so the checks below see the built-in defaults.
    tesopt_fini();
    EXPECT_EQ(tesopt_get_default(TESSARO_FMT_JPEG).option, 90);
    EXPECT_EQ(tesopt_get_default(TESSARO_FMT_PNG).option, 6);
    EXPECT_EQ(tesopt_get_default(TESSARO_FMT_TIFF).option, 0);
    for (int id : {int(TESSARO_FMT_JPEG), int(TESSARO_FMT_PNG), int(TESSARO_FMT_TIFF), int(TESSARO_FMT_WEBP), int(TESSARO_FMT_JPEG2000)})
        EXPECT_EQ(tesopt_bDlg(id), 1) << id;
    for (int id : {int(TESSARO_FMT_NONE), int(TESSARO_FMT_BMP), int(TESSARO_FMT_GIF), int(TESSARO_FMT_DNG), int(TESSARO_FMT_TFT), 19})
        EXPECT_EQ(tesopt_bDlg(id), 0) << id;

    // The second name differs from the one the dialog tests store their JPEG value of 75 under, so
    // 90 is still expected with the store open.
    ASSERT_TRUE(tesopt_init(QStringLiteral("Drovetta"), QStringLiteral("Norvane")));
    EXPECT_EQ(tesopt_get_default(TESSARO_FMT_JPEG).option, 90);
    tesopt_fini();
}

TEST(OptionStore, OpenFillsTheFormatsOptions)
{
    // An opened file's record carries options that save it again as it was.
    DibHandle image = MakeFixture(Fixture::Rgb24);
    QTemporaryDir dir;
    // The record names no format, so the extension in the path has to choose the writer.
    ImageFileInfo save{};
    save.options.option = 1;   // LZW
    ASSERT_EQ(Tessaro_Save(dir.filePath("lzw.tif"), image.get(), &save), 1);
    ImageFileInfo open{};
    DibHandle back(Tessaro_Open(dir.filePath("lzw.tif"), &open));
    ASSERT_TRUE(back);
    EXPECT_EQ(open.format, TESSARO_FMT_TIFF);
    EXPECT_EQ(open.options.option, 1);
    DibHandle jpeg(Tessaro_Open(dir.filePath("lzw.tif"), &open));
    ImageFileInfo jpegOpen{};
    ASSERT_EQ(Tessaro_Save(dir.filePath("a.jpg"), image.get(), &save), 1);
    DibHandle j(Tessaro_Open(dir.filePath("a.jpg"), &jpegOpen));
    // The record that saved this file still held option 1 from the TIFF save, yet the opened JPEG
    // reports 90, the format's default.
    EXPECT_EQ(jpegOpen.options.option, 90);
}

} // namespace

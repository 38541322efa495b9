// Saving and opening again gives the same picture, in every format and depth that
// can hold it losslessly, and close to it in JPEG.

#include "TestImages.h"

#include "libs/tessaro/Tessaro.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

namespace {

// Saves synthetic pictures through Tessaro_Save into a temporary directory, opens them again and
// compares the samples. A table of rows drives one parameterised test that demands a difference of
// zero, while the JPEG tests use smooth pictures and a limit on the mean difference. The remaining
// tests pin down how the format is chosen, that a refused save leaves an existing file alone, and
// that opening from memory yields the same block and record as opening the file. The ImageFileInfo
// records start zeroed, carry the options in and bring the error text back.
struct RoundTrip
{
    // Names the temporary file and also selects the format, through Tessaro_GetExtFmt.
    const char* extension;
    Fixture fixture;
    int option;        // the format option of the save
    // Goes into TftCompress. The table uses 0 and 1, which must be lossless; 2 is the JPEG variant
    // and is tested further down with a tolerance.
    int tftVariant;
    // Differs from the fixture's own depth where the format stores something else: a 32-bit bmp
    // and a palette picture saved as pnm both come back with 24 bits.
    int reopenedBits;
    // False for the pbm, pgm, ppm, pnm, jp2 and j2k rows, whose resolution is then not checked.
    bool keepsResolution;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RoundTrip. Without it a failing row would be printed as raw bytes.
std::ostream& operator<<(std::ostream& os, const RoundTrip& c)
{
    return os << c.extension << '/' << FixtureName(c.fixture) << "/option " << c.option << "/variant " << c.tftVariant;
}

class LosslessRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

// Saves the fixture, reopens it and compares by RGB value instead of by raw bytes, so a row passes
// even when the depth or the palette layout changed on the way.
TEST_P(LosslessRoundTrip, GivesIdenticalPixels)
{
    const RoundTrip& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.") + c.extension);
    DibHandle image = MakeFixture(c.fixture);

    ImageFileInfo save{};
    save.format = Tessaro_GetExtFmt(c.extension);
    save.options.option = c.option;
    save.options.byte3 = 1;   // WebP: lossless
    save.TftCompress = c.tftVariant;
    // Asks for a single grey plane. The fixture itself has 48 bits with three equal channels, and
    // the reopened picture has 48 bits again.
    save.monoSwitch = c.fixture == Fixture::Grey16 ? 1 : 0;
    ASSERT_EQ(Tessaro_Save(path, image.get(), &save), 1) << save.Error().toStdString();
    EXPECT_TRUE(save.Error().isEmpty());

    ImageFileInfo open{};
    DibHandle back(Tessaro_Open(path, &open));
    // Has to be fatal, because the checks below dereference the image.
    ASSERT_TRUE(back) << open.Error().toStdString();
    EXPECT_TRUE(open.Error().isEmpty());
    EXPECT_EQ(back->biBitCount, c.reopenedBits);
    const SampleDifference d = CompareSamples(image.get(), back.get());
    // CompareSamples reports -1 when the sizes differ, so comparing with 0 catches a wrong width
    // or height as well as a changed sample.
    EXPECT_EQ(d.largest, 0) << "mean " << d.mean;
    // The two axes have different values, so a format that swapped them or stored only one would
    // be noticed.
    if (c.keepsResolution) {
        EXPECT_EQ(back->biXPelsPerMeter, 3780);
        EXPECT_EQ(back->biYPelsPerMeter, 2835);
    }
    if (c.fixture == Fixture::Grey16) {
        EXPECT_EQ(open.monoSwitch, 1) << "a grey file is saved as one plane again";
    }
}

// Short names keep the table below readable. P8, C24 and C48 are also used by later tests.
constexpr Fixture B = Fixture::Bilevel, P4 = Fixture::Palette4, G8 = Fixture::Grey8, P8 = Fixture::Palette8,
                  C24 = Fixture::Rgb24, C32 = Fixture::Rgb32, C48 = Fixture::Rgb48, C36 = Fixture::Rgb36,
                  G16 = Fixture::Grey16;

// Columns are extension, fixture, option, tft variant, reopened bits and whether the resolution
// survives. For example {"pnm", P8, 0, 0, 24, false} saves an 8-bit palette picture and expects 24
// bits back; the samples still match because the comparison reads the original through its colour
// table. The webp row passes 90 as its option, yet must be exact because the test sets byte3.
INSTANTIATE_TEST_SUITE_P(Formats, LosslessRoundTrip, testing::Values(
    RoundTrip{"bmp", B, 0, 0, 1, true}, RoundTrip{"bmp", P4, 0, 0, 4, true}, RoundTrip{"bmp", G8, 0, 0, 8, true},
    RoundTrip{"bmp", P8, 0, 0, 8, true}, RoundTrip{"bmp", C24, 0, 0, 24, true}, RoundTrip{"bmp", C32, 0, 0, 24, true},

    RoundTrip{"png", B, 0, 0, 1, true}, RoundTrip{"png", P4, 0, 0, 4, true}, RoundTrip{"png", G8, 0, 0, 8, true},
    RoundTrip{"png", P8, 0, 0, 8, true}, RoundTrip{"png", C24, 9, 0, 24, true}, RoundTrip{"png", C48, 0, 0, 48, true},
    RoundTrip{"png", C36, 0, 0, 36, true}, RoundTrip{"png", G16, 0, 0, 48, true},

    RoundTrip{"tif", B, 0, 0, 1, true}, RoundTrip{"tif", P4, 0, 0, 4, true}, RoundTrip{"tif", G8, 0, 0, 8, true},
    RoundTrip{"tif", P8, 0, 0, 8, true}, RoundTrip{"tif", C24, 0, 0, 24, true}, RoundTrip{"tif", C48, 0, 0, 48, true},
    RoundTrip{"tif", C36, 0, 0, 36, true}, RoundTrip{"tif", G16, 0, 0, 48, true},
    RoundTrip{"tiff", B, 1, 0, 1, true}, RoundTrip{"tiff", G8, 1, 0, 8, true}, RoundTrip{"tiff", P8, 1, 0, 8, true},
    RoundTrip{"tiff", C24, 1, 0, 24, true}, RoundTrip{"tiff", C48, 1, 0, 48, true},
    RoundTrip{"tif", P4, 2, 0, 4, true}, RoundTrip{"tif", C24, 2, 0, 24, true}, RoundTrip{"tif", C36, 2, 0, 36, true},
    RoundTrip{"tif", G16, 2, 0, 48, true},
    // JPEG compression is asked for, but images it cannot hold stay lossless.
    RoundTrip{"tif", C48, 3, 0, 48, true},

    RoundTrip{"pbm", B, 0, 0, 1, false}, RoundTrip{"pgm", G8, 0, 0, 8, false}, RoundTrip{"ppm", C24, 0, 0, 24, false},
    RoundTrip{"ppm", C48, 0, 0, 48, false}, RoundTrip{"ppm", C36, 0, 0, 36, false},
    RoundTrip{"pgm", G16, 0, 0, 48, false}, RoundTrip{"pnm", P8, 0, 0, 24, false},

    RoundTrip{"webp", C24, 90, 0, 24, true},

    RoundTrip{"jp2", G8, 0, 0, 8, false}, RoundTrip{"jp2", C24, 0, 0, 24, false},
    RoundTrip{"jp2", C48, 0, 0, 48, false}, RoundTrip{"jp2", C36, 0, 0, 36, false},
    RoundTrip{"j2k", C24, 0, 0, 24, false}, RoundTrip{"jp2", G16, 0, 0, 48, false},

    RoundTrip{"tft", B, 0, 0, 1, true}, RoundTrip{"tft", P4, 0, 0, 4, true}, RoundTrip{"tft", G8, 0, 0, 8, true},
    RoundTrip{"tft", C24, 0, 0, 24, true}, RoundTrip{"tft", P8, 0, 1, 8, true}, RoundTrip{"tft", C24, 0, 1, 24, true},
    RoundTrip{"tft", B, 0, 1, 1, true}));

// Smooth pictures, so that the loss measured is the compression's and not the
// texture's.
DibHandle SmoothImage(int bits)
{
    // Only 8 and 24 bits are drawn here; other depths would need their own sample layout.
    DibHandle image(DibCreate(64, 48, bits));
    image->biXPelsPerMeter = 3780;
    image->biYPelsPerMeter = 2835;
    // The index x * 4 stands for that grey level only with a grey colour table. Without one the
    // picture is returned as DibCreate left it.
    if (bits == 8 && !DibIsGrayPalette(image.get()))
        return image;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = DibRow(image.get(), y) + x * (bits / 8);
            // None of the three ramps wraps round, which would put a hard edge into the picture: x
            // * 4 ends at 252, y * 5 at 235, and 128 + (x - y) stays between 81 and 191.
            p[0] = std::uint8_t(x * 4);
            if (bits == 24) {
                p[1] = std::uint8_t(y * 5);
                p[2] = std::uint8_t(128 + (x - y));
            }
        }
    return image;
}

// The record's format stays zero here, so the extension jpg alone selects JPEG. The limits are
// mean differences in steps of an 8-bit sample.
TEST(JpegRoundTrip, StaysWithinTheCompressionLossAndKeepsTheResolution)
{
    QTemporaryDir dir;
    struct Row { int bits; int quality; double mean; };
    // Quality 0 has to meet the same limit as 90, so a zeroed record must not lead to the coarsest
    // compression.
    const Row rows[] = {{24, 90, 1.5}, {24, 0, 1.5}, {8, 95, 1.0}};
    for (const Row& r : rows) {
        DibHandle image = SmoothImage(r.bits);
        ImageFileInfo save{};
        save.options.option = r.quality;
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        ASSERT_EQ(Tessaro_Save(path, image.get(), &save), 1) << r.bits;
        ImageFileInfo open{};
        DibHandle back(Tessaro_Open(path, &open));
        ASSERT_TRUE(back) << open.Error().toStdString();
        EXPECT_EQ(open.format, TESSARO_FMT_JPEG);
        // A grey picture has to stay at 8 bits and must not be widened to colour.
        EXPECT_EQ(back->biBitCount, r.bits);
        EXPECT_LT(CompareSamples(image.get(), back.get()).mean, r.mean) << r.bits << "/" << r.quality;
        EXPECT_EQ(back->biXPelsPerMeter, 3780);
        EXPECT_EQ(back->biYPelsPerMeter, 2835);
    }
}

// Saves the same picture at ratio 100 and at ratio 20. If the ratio were ignored, both files would
// have the same size and the last check would fail.
TEST(JpegRoundTrip, TftJpegVariantUsesTheRecordsQuality)
{
    QTemporaryDir dir;
    DibHandle image = SmoothImage(24);
    QByteArray sizes[2];
    for (int i = 0; i < 2; ++i) {
        ImageFileInfo save{};
        save.TftCompress = 2;
        save.TftCompressRatio = i == 0 ? 100 : 20;
        const QString path = dir.filePath(QStringLiteral("q%1.tft").arg(i));
        ASSERT_EQ(Tessaro_Save(path, image.get(), &save), 1);
        sizes[i] = ReadFileBytes(path);
        // The file has to begin with this marker, which shows that the tft container was written
        // and not a bare JPEG.
        ASSERT_TRUE(sizes[i].startsWith("pjpjpjpjpj"));
        ImageFileInfo open{};
        DibHandle back(Tessaro_Open(path, &open));
        ASSERT_TRUE(back) << open.Error().toStdString();
        EXPECT_EQ(open.format, TESSARO_FMT_TFT);
        // The tolerance follows the ratio: 1.0 for the file saved at 100, 6.0 for the one saved at
        // 20.
        EXPECT_LT(CompareSamples(image.get(), back.get()).mean, i == 0 ? 1.0 : 6.0);
    }
    EXPECT_GT(sizes[0].size(), sizes[1].size());
}

// An 8-bit palette index has no meaning to a lossy codec, since a slightly wrong index is a quite
// different colour. The picture therefore comes back with 24 bits; only depth and width are
// checked.
TEST(JpegRoundTrip, PaletteImagesAreStoredInColour)
{
    QTemporaryDir dir;
    DibHandle image = MakeFixture(P8);
    ImageFileInfo save{};
    save.options.option = 100;
    ASSERT_EQ(Tessaro_Save(dir.filePath("p.jpg"), image.get(), &save), 1);
    ImageFileInfo open{};
    DibHandle back(Tessaro_Open(dir.filePath("p.jpg"), &open));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->biBitCount, 24);
    EXPECT_EQ(back->biWidth, image->biWidth);
}

TEST(SaveFormat, FollowsTheNameAndFallsBackToTheRecord)
{
    QTemporaryDir dir;
    DibHandle image = MakeFixture(C24);
    ImageFileInfo save{};
    // Deliberately disagrees with the first file name, so that the test can tell which of the two
    // wins.
    save.format = TESSARO_FMT_PNG;
    // The extension names the format ...
    ASSERT_EQ(Tessaro_Save(dir.filePath("a.bmp"), image.get(), &save), 1);
    EXPECT_TRUE(ReadFileBytes(dir.filePath("a.bmp")).startsWith("BM"));
    // ... and a name without a known one takes the record's.
    ASSERT_EQ(Tessaro_Save(dir.filePath("a.data"), image.get(), &save), 1);
    // The hex escape ends at the P, which is no hex digit, so the literal is the byte 0x89
    // followed by PNG.
    EXPECT_TRUE(ReadFileBytes(dir.filePath("a.data")).startsWith("\x89PNG"));
    // Now neither the name nor the record gives a format, so the save must fail, set an error text
    // and create no file.
    save.format = TESSARO_FMT_NONE;
    EXPECT_EQ(Tessaro_Save(dir.filePath("b.data"), image.get(), &save), 0);
    EXPECT_FALSE(save.Error().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("b.data")));
}

TEST(SaveFormat, AFailedSaveLeavesTheOldFileInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.jpg");
    // The contents are no JPEG at all, so even a partial overwrite would show in the final
    // comparison.
    ASSERT_TRUE(WriteFileBytes(path, "old contents"));
    DibHandle deep = MakeFixture(C48);
    ImageFileInfo save{};
    EXPECT_EQ(Tessaro_Save(path, deep.get(), &save), 0) << "JPEG holds no 16-bit samples";
    EXPECT_FALSE(save.Error().isEmpty());
    EXPECT_EQ(ReadFileBytes(path), QByteArray("old contents"));
}

TEST(OpenMemory, GivesTheSameAsOpeningTheFile)
{
    QTemporaryDir dir;
    for (const char* ext : {"png", "jpg", "tif", "bmp", "webp", "jp2", "ppm"}) {
        DibHandle image = MakeFixture(C24);
        const QString path = dir.filePath(QStringLiteral("same.") + ext);
        ImageFileInfo save{};
        SetFixedText(save.cameraModel, "Model X");
        ASSERT_EQ(Tessaro_Save(path, image.get(), &save), 1) << ext;
        ImageFileInfo fromFile{};
        ImageFileInfo fromMemory{};
        // Both records must start with equal contents, because their bytes are compared below.
        fromFile.ExtraSize = fromMemory.ExtraSize = 1;
        DibHandle a(Tessaro_Open(path, &fromFile));
        const QByteArray bytes = ReadFileBytes(path);
        DibHandle b(Tessaro_OpenMemory(bytes.constData(), std::size_t(bytes.size()), &fromMemory));
        ASSERT_TRUE(a && b) << ext;
        // The sizes have to agree first, since memcmp reads this many bytes from both blocks.
        ASSERT_EQ(DibBlockSize(a.get()), DibBlockSize(b.get())) << ext;
        // Covers the whole block and not just the samples. It can be exact even for the lossy
        // formats, because both images are decoded from the same file bytes.
        EXPECT_EQ(std::memcmp(a.get(), b.get(), DibBlockSize(a.get())), 0) << ext;
        // Only the first kOpenRecordSize bytes of the records are compared.
        EXPECT_EQ(std::memcmp(&fromFile, &fromMemory, kOpenRecordSize), 0) << ext;
    }
}

} // namespace

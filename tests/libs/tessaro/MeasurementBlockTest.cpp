// The measurement block travels through the record: attached for a save, returned
// byte for byte by the open that asks for it.

#include "TestImages.h"

#include "libs/tessaro/Tessaro.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>

namespace {

// A program-owned block as the savers attach it (std::malloc).
void AttachBlock(ImageFileInfo& info, std::size_t size)
{
    // The memory must come from std::malloc to match how the record releases it in FreeExtra.
    auto* block = static_cast<std::uint8_t*>(std::malloc(size));
    // The shift term changes the pattern every 256 bytes: byte 0 is 7 but byte 256 is 6. Parts of
    // the block that come back swapped or repeated therefore do not compare equal.
    for (std::size_t i = 0; i < size; ++i)
        block[i] = std::uint8_t((i * 31 + 7) ^ (i >> 8));
    // From here the record holds the only pointer to the block, so each test calls FreeExtra once
    // the save is done.
    info.ExtraData = block;
    info.ExtraSize = std::uint32_t(size);
}

// The block is held as a copy, so a test can compare it after the library's own memory has been
// released.
struct Opened
{
    DibHandle image;
    QByteArray block;
    // Kept apart from the bytes so that a test can tell a missing block from an empty one.
    bool blockReturned = false;
};

Opened OpenAskingForBlock(const QString& path)
{
    Opened result;
    ImageFileInfo info{};
    // A size of 1 with a null pointer is the request for the block. The open replaces it with the
    // real size, or with 0 when the file has none, which the else branch checks.
    info.ExtraSize = 1;
    result.image.reset(Tessaro_Open(path, &info));
    if (info.ExtraData) {
        result.blockReturned = true;
        // QByteArray copies the bytes here, so this has to come before the block is freed on the
        // next line.
        result.block = QByteArray(static_cast<const char*>(info.ExtraData), qsizetype(info.ExtraSize));
        Tessaro_Free(info.ExtraData);
    } else {
        EXPECT_EQ(info.ExtraSize, 0u);
    }
    return result;
}

struct Carrier
{
    const char* extension;
    // Goes into TftCompress; the carriers of other formats leave it at 0.
    int tftVariant;
};

class EmbeddedBlock : public testing::TestWithParam<Carrier>
{
};

TEST_P(EmbeddedBlock, ComesBackByteForByte)
{
    const Carrier c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("measured.") + c.extension);
    DibHandle image = MakeFixture(Fixture::Rgb24);
    ImageFileInfo save{};
    save.TftCompress = c.tftVariant;
    save.TftCompressRatio = 90;
    AttachBlock(save, 20000);
    // The copy is taken before the save because FreeExtra below releases the original bytes.
    const QByteArray sent(static_cast<const char*>(save.ExtraData), 20000);
    ASSERT_EQ(Tessaro_Save(path, image.get(), &save), 1) << save.Error().toStdString();
    // FreeExtra leaves a null pointer beside a size of 20000, which looks much like an open's
    // request for the block. The opens below therefore start from new records.
    save.FreeExtra();
    EXPECT_EQ(save.ExtraData, nullptr);
    EXPECT_EQ(save.ExtraSize, 20000u) << "the size stays after the block is freed";

    Opened opened = OpenAskingForBlock(path);
    ASSERT_TRUE(opened.image);
    ASSERT_TRUE(opened.blockReturned);
    EXPECT_EQ(opened.block, sent);

    // Without the request the block stays in the file.
    ImageFileInfo plain{};
    DibHandle again(Tessaro_Open(path, &plain));
    ASSERT_TRUE(again);
    EXPECT_EQ(plain.ExtraData, nullptr);
    EXPECT_EQ(plain.ExtraSize, 0u);
}

// The tft format appears once for each of three compression variants, since the block has to
// survive whichever way the pixels are packed.
INSTANTIATE_TEST_SUITE_P(Formats, EmbeddedBlock,
                         testing::Values(Carrier{"jpg", 0}, Carrier{"png", 0}, Carrier{"tif", 0}, Carrier{"tft", 0},
                                         Carrier{"tft", 1}, Carrier{"tft", 2}));

TEST(EmbeddedBlock, FormatsWithoutTheFlagDropItAndStillSave)
{
    QTemporaryDir dir;
    // The save must still return 1 with a block attached, and the helper also checks that the open
    // sets the requested size back to 0.
    for (const char* ext : {"bmp", "webp", "ppm"}) {
        const QString path = dir.filePath(QStringLiteral("plain.") + ext);
        DibHandle image = MakeFixture(Fixture::Rgb24);
        ImageFileInfo save{};
        AttachBlock(save, 100);
        ASSERT_EQ(Tessaro_Save(path, image.get(), &save), 1) << ext;
        save.FreeExtra();
        Opened opened = OpenAskingForBlock(path);
        ASSERT_TRUE(opened.image) << ext;
        EXPECT_FALSE(opened.blockReturned) << ext;
    }
}

TEST(EmbeddedBlock, JpegHoldsAtMost65000Bytes)
{
    QTemporaryDir dir;
    DibHandle image = MakeFixture(Fixture::Rgb24);
    struct Row { const char* name; std::size_t size; bool kept; };
    // 65000 and 65001 sit on either side of the JPEG limit. The same 65001 bytes survive in a TIFF
    // and 300000 in a PNG, so the limit belongs to JPEG and not to the record.
    const Row rows[] = {{"fits.jpg", 65000, true}, {"large.jpg", 65001, false}, {"large.tif", 65001, true},
                        {"large.png", 300000, true}};
    for (const Row& r : rows) {
        const QString path = dir.filePath(r.name);
        ImageFileInfo save{};
        AttachBlock(save, r.size);
        const QByteArray sent(static_cast<const char*>(save.ExtraData), qsizetype(r.size));
        // The image is written either way; a block too large for the format is left out.
        ASSERT_EQ(Tessaro_Save(path, image.get(), &save), 1) << r.name;
        save.FreeExtra();
        Opened opened = OpenAskingForBlock(path);
        ASSERT_TRUE(opened.image) << r.name;
        EXPECT_EQ(opened.blockReturned, r.kept) << r.name;
        // For the block that was left out there is nothing to compare; the check above has already
        // required that none came back.
        if (r.kept) {
            EXPECT_EQ(opened.block, sent) << r.name;
        }
    }
}

TEST(EmbeddedBlock, OpenFromMemoryReturnsItToo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("m.png");
    DibHandle image = MakeFixture(Fixture::Grey8);
    ImageFileInfo save{};
    AttachBlock(save, 5000);
    const QByteArray sent(static_cast<const char*>(save.ExtraData), 5000);
    ASSERT_EQ(Tessaro_Save(path, image.get(), &save), 1);
    save.FreeExtra();
    const QByteArray bytes = ReadFileBytes(path);
    ImageFileInfo open{};
    // The request works as it does for a file: a nonzero size goes in, and the block and its real
    // size come out.
    open.ExtraSize = 1;
    DibHandle back(Tessaro_OpenMemory(bytes.constData(), std::size_t(bytes.size()), &open));
    ASSERT_TRUE(back);
    ASSERT_NE(open.ExtraData, nullptr);
    EXPECT_EQ(QByteArray(static_cast<const char*>(open.ExtraData), qsizetype(open.ExtraSize)), sent);
    // The block is separate from the returned image, so the caller frees it as well.
    Tessaro_Free(open.ExtraData);
}

} // namespace

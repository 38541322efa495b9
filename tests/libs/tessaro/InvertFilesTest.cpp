// Inverting an image the image-file library opened gives the very pixels of
// ImageMagick's own negative of the same file, at 8 and at 16 bits per sample.

#include "TestImages.h"
#include "tests/support/SkipOrFail.h"

#include "imaging/DibTone.h"
#include "libs/tessaro/Tessaro.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>

namespace {

// ImageMagick writes its rose as a PNG and a negated copy of it, both at the depth given by the
// parameter. The test opens both, inverts the first in place with DibInvert and requires the pixel
// bytes to be identical.
class InvertedFile : public testing::TestWithParam<const char*>
{
};

TEST_P(InvertedFile, EqualsImageMagicksNegative)
{
    if (!HaveTool("convert"))
        SkipOrFailWithoutTool("ImageMagick is not installed");
    QTemporaryDir dir;
    const QString source = dir.filePath("rose.png");
    const QString negative = dir.filePath("negative.png");
    const QStringList depth = QString::fromLatin1(GetParam()).split(' ', Qt::SkipEmptyParts);
    ASSERT_TRUE(RunTool("convert", QStringList{"rose:"} + depth + QStringList{source}));
    // The depth options are repeated so that the negative is written with the same sample size as
    // its source.
    ASSERT_TRUE(RunTool("convert", QStringList{source, "-negate"} + depth + QStringList{negative}));

    ImageFileInfo info{};
    DibHandle ours(Tessaro_Open(source, &info));
    ASSERT_TRUE(ours) << info.Error().toStdString();
    DibHandle theirs(Tessaro_Open(negative, &info));
    ASSERT_TRUE(theirs) << info.Error().toStdString();
    ASSERT_EQ(ours->biBitCount, theirs->biBitCount);
    ASSERT_EQ(ours->biBitCount, depth.isEmpty() ? 24 : 48);

    ASSERT_EQ(DibInvert(ours.get()), 1);
    const std::size_t bytes = DibComputeSize(ours.get());
    ASSERT_EQ(bytes, DibComputeSize(theirs.get()));
    // Only the bytes from the pixel offset onwards are compared, so differing header fields such
    // as the resolution cannot fail the test.
    EXPECT_EQ(std::memcmp(DibBits(ours.get()), DibBits(theirs.get()), bytes - DibPixelOffset(ours.get())), 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, InvertedFile, testing::Values("", "-depth 16 -define png:bit-depth=16"));

} // namespace

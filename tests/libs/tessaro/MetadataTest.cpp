// The record's metadata is stored in the file and read back from it.

#include "TestImages.h"

#include "libs/tessaro/Tessaro.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Each call builds the same values afresh, so the round trip can compare the opened record with a
// new copy instead of the one that went through the save.
ImageFileInfo CaptureRecord()
{
    ImageFileInfo info{};
    // The fraction equals 1/80 but is deliberately not in lowest terms: numerator and denominator
    // are compared separately, so a writer that reduced it would fail.
    info.exposureNumerator = 12500;
    info.exposureDenominator = 1000000;
    // One coordinate is negative and one positive, and both use their last digits, so a lost sign
    // or a rounded value shows.
    info.latitude = -33856789;
    info.longitude = 151215123;
    info.imageIdSwitch = 1;
    SetFixedText(info.dateTimeOriginal, "2024-01-02T03:04:05");
    SetFixedText(info.dateTimeDigitized, "2024-01-02T03:04:06");
    SetFixedText(info.cameraModel, "Scope Cam 20");
    SetFixedText(info.serialNumber, "0012ABCD");
    SetFixedText(info.copyright, QStringLiteral("© Lab Zürich"));
    SetFixedText(info.observer, "A. Observer");
    SetFixedText(info.comment, QStringLiteral("Färbung nach 5 min"));
    SetFixedText(info.description, "Section 4, stained");
    return info;
}

class MetadataRoundTrip : public testing::TestWithParam<const char*>
{
};

TEST_P(MetadataRoundTrip, KeepsEveryField)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("meta.") + GetParam());
    DibHandle image = MakeFixture(Fixture::Rgb24);
    ImageFileInfo save = CaptureRecord();
    ASSERT_EQ(Tessaro_Save(path, image.get(), &save), 1) << save.Error().toStdString();

    ImageFileInfo open{};
    DibHandle back(Tessaro_Open(path, &open));
    ASSERT_TRUE(back) << open.Error().toStdString();
    const ImageFileInfo want = CaptureRecord();
    EXPECT_EQ(open.exposureNumerator, want.exposureNumerator);
    EXPECT_EQ(open.exposureDenominator, want.exposureDenominator);
    EXPECT_EQ(open.latitude, want.latitude);
    EXPECT_EQ(open.longitude, want.longitude);
    EXPECT_EQ(open.imageIdSwitch, 1);
    // The fields are checked in three loops because a braced list needs a single element type, and
    // pointers to char arrays of different lengths are different types.
    for (auto field : {&ImageFileInfo::dateTimeOriginal, &ImageFileInfo::dateTimeDigitized})
        EXPECT_EQ(FixedText(open.*field), FixedText(want.*field));
    for (auto field : {&ImageFileInfo::cameraModel, &ImageFileInfo::serialNumber})
        EXPECT_EQ(FixedText(open.*field), FixedText(want.*field));
    for (auto field : {&ImageFileInfo::copyright, &ImageFileInfo::observer, &ImageFileInfo::comment,
                       &ImageFileInfo::description})
        EXPECT_EQ(FixedText(open.*field), FixedText(want.*field));
}

INSTANTIATE_TEST_SUITE_P(Formats, MetadataRoundTrip, testing::Values("jpg", "tif", "png", "webp"));

TEST(Metadata, TheOpenFlagSkipsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("meta.jpg");
    DibHandle image = MakeFixture(Fixture::Rgb24);
    ImageFileInfo save = CaptureRecord();
    ASSERT_EQ(Tessaro_Save(path, image.get(), &save), 1);
    ImageFileInfo preview{};
    // The flag is an input: the picture still opens, and the flag itself must be unchanged
    // afterwards.
    preview.options.openFlag = 1;
    DibHandle back(Tessaro_Open(path, &preview));
    ASSERT_TRUE(back);
    // The round trip shows that a JPEG keeps this field, so an empty text here comes from the flag
    // and not from the save.
    EXPECT_EQ(preview.cameraModel[0], 0);
    EXPECT_EQ(preview.options.openFlag, 1);
}

TEST(Metadata, TextFieldsAreCutAtACharacterBoundary)
{
    ImageFileInfo info{};
    // 15 two-byte characters do not fit the 24-byte field with its terminator.
    SetFixedText(info.dateTimeOriginal, QString(15, QChar(0x00E9)));
    // The field has 23 bytes before its terminator. Eleven characters take 22, and a twelfth would
    // need 24, so it is dropped whole instead of being split.
    EXPECT_EQ(FixedText(info.dateTimeOriginal), QString(11, QChar(0x00E9)));
    SetFixedText(info.cameraModel, "short");
    EXPECT_EQ(FixedText(info.cameraModel), QStringLiteral("short"));
    // A text shorter than the field must leave a zero at byte 31 as well, not just one right after
    // the text.
    EXPECT_EQ(info.cameraModel[31], 0);
}

TEST(Metadata, ErrorTextHoldsAtMost255Units)
{
    ImageFileInfo info{};
    info.SetError(QString(300, QLatin1Char('x')));
    // 300 units go in and 255 stay; the rest is cut without a failure.
    EXPECT_EQ(info.Error().size(), 255);
    // Setting a null string is the way to clear an earlier error.
    info.SetError(QString());
    EXPECT_TRUE(info.Error().isEmpty());
}

} // namespace

/*
 * Checks how a capture record (ImageMetadata) and a file record (ImageFileInfo) are copied into
 * each other. A filled capture record goes into a zeroed file record and from there into a cleared
 * capture record, so a field that is not carried shows as zero or empty. The plain pair of
 * functions leaves gain and object name alone; the pair with FITS carries them too. The last test
 * checks that cleared values overwrite older ones and that a null source changes nothing.
 */
#include "ui/MetadataConversion.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The record is cleared first so that what is not set here is defined. Related fields get
// different values, such as 11 and 22 for the time stamp halves, so that a mix-up between them
// shows.
ImageMetadata FilledMetadata()
{
    ImageMetadata m;
    ClearImageMetadata(m);
    m.exposureNumerator = 2500;
    m.exposureDenominator = 1000000;
    m.gain = 120;
    m.binning = 2;
    m.pixelWidth = 3.75f;
    m.pixelHeight = 3.8f;
    m.latitude = -1000;
    m.longitude = 2000;
    m.timeStampLow = 11;
    m.timeStampHigh = 22;
    m.sequenceNumber = 33;
    m.imageIdSwitch = 1;
    std::strcpy(m.dateTimeOriginal, "2024-01-02T03:04:05");
    std::strcpy(m.dateTimeDigitized, "2024-01-02T03:04:06");
    std::strcpy(m.cameraModel, "Cam");
    std::strcpy(m.serialNumber, "0000ABCD");
    std::strcpy(m.copyright, "c");
    std::strcpy(m.observer, "o");
    std::strcpy(m.comment, "m");
    std::strcpy(m.description, "d");
    std::strcpy(m.sensorTemperature, "-10.5");
    std::strcpy(m.setTemperature, "-15.0");
    std::strcpy(m.objectName, "M31");
    std::strcpy(m.imageType, "Light Frame");
    m.monoSwitch = 1;
    return m;
}

TEST(MetadataConversion, PlainPairCopiesTheSharedFieldsOnly)
{
    const ImageMetadata m = FilledMetadata();
    ImageFileInfo info{};
    EXPECT_EQ(MetadataToFileInfo(&info, &m), 1) << "the mono switch is returned";
    EXPECT_EQ(info.exposureNumerator, 2500u);
    EXPECT_EQ(info.exposureDenominator, 1000000u);
    EXPECT_EQ(info.latitude, -1000);
    EXPECT_EQ(info.timeStamp1, 11u);
    EXPECT_EQ(info.timeStamp2, 22u);
    // Some fields change their name on the way: the sequence number travels as the frame value,
    // and the low and high time stamp as 1 and 2.
    EXPECT_EQ(info.frameValue, 33u);
    EXPECT_EQ(info.imageIdSwitch, 1);
    EXPECT_STREQ(info.dateTimeDigitized, "2024-01-02T03:04:06");
    EXPECT_STREQ(info.serialNumber, "0000ABCD");
    EXPECT_STREQ(info.description, "d");
    EXPECT_EQ(info.monoSwitch, 1);
    EXPECT_EQ(info.gain, 0u) << "FITS fields belong to the other pair";
    EXPECT_EQ(info.objectName[0], 0);

    ImageMetadata back;
    ClearImageMetadata(back);
    FileInfoToMetadata(&back, &info);
    EXPECT_EQ(back.sequenceNumber, 33u);
    EXPECT_STREQ(back.cameraModel, "Cam");
    EXPECT_EQ(back.gain, 0);
}

TEST(MetadataConversion, FitsPairAlsoCopiesTheCaptureFields)
{
    const ImageMetadata m = FilledMetadata();
    ImageFileInfo info{};
    MetadataToFileInfoWithFits(&info, &m);
    EXPECT_EQ(info.gain, 120u);
    EXPECT_EQ(info.binning, 2u);
    EXPECT_FLOAT_EQ(info.pixelWidth, 3.75f);
    EXPECT_STREQ(info.sensorTemperature, "-10.5");
    EXPECT_STREQ(info.objectName, "M31");
    EXPECT_STREQ(info.imageType, "Light Frame");

    ImageMetadata back;
    ClearImageMetadata(back);
    FileInfoToMetadataWithFits(&back, &info);
    EXPECT_EQ(back.gain, 120);
    EXPECT_FLOAT_EQ(back.pixelHeight, 3.8f);
    EXPECT_STREQ(back.imageType, "Light Frame");
    EXPECT_EQ(back.setTemperature[0], 0) << "the set temperature is not carried";
}

TEST(MetadataConversion, ClearedFieldsTravelCleared)
{
    // The save path clears the time stamp and the mono switch in the file record;
    // the capture record made from it has them cleared too.
    ImageMetadata m = FilledMetadata();
    ImageFileInfo info{};
    MetadataToFileInfo(&info, &m);
    info.timeStamp1 = info.timeStamp2 = 0;
    info.monoSwitch = 0;
    // The target still holds 11, 22 and a set mono switch from the start, so the zeros below can
    // only come from this copy.
    FileInfoToMetadata(&m, &info);
    EXPECT_EQ(m.timeStampLow, 0u);
    EXPECT_EQ(m.timeStampHigh, 0u);
    EXPECT_EQ(m.monoSwitch, 0);

    ImageFileInfo untouched{};
    untouched.gain = 7;
    // Without a source the result is 0 and the target keeps its contents, here the gain of 7.
    EXPECT_EQ(MetadataToFileInfoWithFits(&untouched, nullptr), 0);
    EXPECT_EQ(untouched.gain, 7u);
}

} // namespace

#pragma once
// The capture metadata record: what the capture path knows about a frame (exposure,
// gain, binning, pixel size, position, frame time stamp, texts). Whoever creates one
// clears it; the savers, the image window, the FITS writer and the save queue take it
// by pointer, and the save queue copies it whole. Texts are zero-terminated, UTF-8
// where they come from a setting.

#include <cstdint>
#include <cstring>

struct ImageMetadata
{
    std::int32_t exposureNumerator;      // "exptime"
    std::int32_t exposureDenominator;    // 1000 (ms), 1000000 (us) or 1 (whole seconds)
    std::int32_t gain;                   // "gain"
    std::int32_t binning;                // "xbinning", "ybinning"
    float pixelWidth;                    // "xpixsz", microns
    float pixelHeight;                   // "ypixsz", microns
    std::int32_t reserved1;
    std::int32_t latitude;               // degrees x 10^6
    std::int32_t longitude;              // degrees x 10^6
    std::int32_t reserved2;
    std::uint32_t timeStampLow;          // frame time stamp, low word
    std::uint32_t timeStampHigh;         // frame time stamp, high word
    std::uint32_t sequenceNumber;        // frame sequence number
    std::uint8_t imageIdSwitch;          // "imageid"
    char dateTimeOriginal[24];           // "datetimeorg", "%Y-%m-%dT%H:%M:%S"
    char dateTimeDigitized[24];          // "datetimedig"
    char cameraModel[32];                // "model"
    char serialNumber[32];               // "sn"
    char copyright[256];
    char observer[256];
    char comment[256];
    char description[256];
    char sensorTemperature[32];          // "ccdtemp", "%.1f"
    char setTemperature[32];             // "settemp"
    char objectName[256];                // "object"
    char imageType[128];                 // "imagetype"
    std::uint8_t monoSwitch;             // 1 when the image is monochrome
};

inline void ClearImageMetadata(ImageMetadata& meta)
{
    std::memset(static_cast<void*>(&meta), 0, sizeof meta);
}

// The record is copied whole and handed across the savers as bytes: its layout is
// fixed.
#include <cstddef>
static_assert(sizeof(ImageMetadata) == 1640);
static_assert(offsetof(ImageMetadata, exposureDenominator) == 4);
static_assert(offsetof(ImageMetadata, gain) == 8);
static_assert(offsetof(ImageMetadata, binning) == 12);
static_assert(offsetof(ImageMetadata, pixelWidth) == 16);
static_assert(offsetof(ImageMetadata, pixelHeight) == 20);
static_assert(offsetof(ImageMetadata, latitude) == 28);
static_assert(offsetof(ImageMetadata, longitude) == 32);
static_assert(offsetof(ImageMetadata, timeStampLow) == 40);
static_assert(offsetof(ImageMetadata, timeStampHigh) == 44);
static_assert(offsetof(ImageMetadata, sequenceNumber) == 48);
static_assert(offsetof(ImageMetadata, imageIdSwitch) == 52);
static_assert(offsetof(ImageMetadata, dateTimeOriginal) == 53);
static_assert(offsetof(ImageMetadata, dateTimeDigitized) == 77);
static_assert(offsetof(ImageMetadata, cameraModel) == 101);
static_assert(offsetof(ImageMetadata, serialNumber) == 133);
static_assert(offsetof(ImageMetadata, copyright) == 165);
static_assert(offsetof(ImageMetadata, observer) == 421);
static_assert(offsetof(ImageMetadata, comment) == 677);
static_assert(offsetof(ImageMetadata, description) == 933);
static_assert(offsetof(ImageMetadata, sensorTemperature) == 1189);
static_assert(offsetof(ImageMetadata, setTemperature) == 1221);
static_assert(offsetof(ImageMetadata, objectName) == 1253);
static_assert(offsetof(ImageMetadata, imageType) == 1509);
static_assert(offsetof(ImageMetadata, monoSwitch) == 1637);

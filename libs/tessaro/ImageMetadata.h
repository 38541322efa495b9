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

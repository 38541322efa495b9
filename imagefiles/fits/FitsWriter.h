#pragma once
// The FITS writers: any displayable image (WriteFitsImage) and one-plane raw frames
// (WriteFitsMono), with the capture metadata as header keywords. Both return 0 on
// success; every other value is a failure (CFITSIO's status, kFitsNotWritten for an
// image they do not write, -1 when memory runs out). The top row of the picture is
// FITS row 1. A file replaces the target only once it is wholly written.

#include "imaging/PackedDib.h"

#include <QString>

#include <cstdint>

// The result of a writer that cannot write the image (E_NOTIMPL).
inline constexpr int kFitsNotWritten = int(0x80004001u);

struct ImageMetadata;

// How a file is written and the capture metadata it carries. The metadata goes in
// only with writeMetadata, and then only the fields switched on for saving; texts
// are narrow and may be null, a zero number is "not known".
struct FitsWriteOptions
{
    bool writeMetadata = false;
    std::uint32_t gain = 0;
    const char* cameraModel = nullptr;
    float pixelWidth = 0;   // microns
    float pixelHeight = 0;
    std::int32_t binning = 0;
    const char* observationDate = nullptr;
    const char* fileDate = nullptr;
    const char* objectName = nullptr;
    const char* sensorTemperature = nullptr;
    const char* sensorSetPoint = nullptr;
    const char* imageType = nullptr;
    std::int64_t timestamp = 0;   // microseconds
    std::uint32_t sequence = 0;
    double exposure = 0;          // seconds
    int compression = 0;          // 0 none, else CFITSIO's tile compression
    int scaleTo16 = 0;            // samples of 9 to 15 bits scaled up to 16
    bool onePlaneIfGrey = false;  // WriteFitsImage: a grey picture as one plane
};

// The options of a save with the capture's metadata: every field of `meta`, the
// metadata on, `exposure` as the caller reckons it.
FitsWriteOptions CaptureFitsOptions(const ImageMetadata& meta, int compression, int scaleTo16, double exposure);

int WriteFitsImage(const QString& path, const PackedDib* image, const FitsWriteOptions& options);
int WriteFitsMono(const QString& path, const PackedDib* image, const FitsWriteOptions& options);

// The two writers as a caller that lets a test watch them takes them; an empty
// entry writes nothing.
struct FitsWriters
{
    int (*image)(const QString& path, const PackedDib* image, const FitsWriteOptions& options) = &WriteFitsImage;
    int (*mono)(const QString& path, const PackedDib* image, const FitsWriteOptions& options) = &WriteFitsMono;
};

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

int WriteFitsImage(const QString& path, const PackedDib* image, bool writeMetadata, std::uint32_t gain,
                   const char* cameraModel, float pixelWidth, float pixelHeight, std::int32_t binning,
                   const char* observationDate, const char* fileDate, const char* objectName,
                   const char* sensorTemperature, const char* sensorSetPoint, const char* imageType, int compression,
                   int scaleTo16, std::int64_t timestamp, std::uint32_t sequence, bool onePlaneIfGrey,
                   double exposure);

int WriteFitsMono(const QString& path, const PackedDib* image, bool writeMetadata, std::uint32_t gain,
                  const char* cameraModel, float pixelWidth, float pixelHeight, std::int32_t binning,
                  const char* observationDate, const char* fileDate, const char* objectName,
                  const char* sensorTemperature, const char* sensorSetPoint, const char* imageType, int compression,
                  int scaleTo16, std::int64_t timestamp, std::uint32_t sequence, double exposure);

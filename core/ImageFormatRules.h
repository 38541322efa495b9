#pragma once
// Which image-file format a name stands for, and whether that format can carry an
// image's measurement block.

#include <QString>

#include <cstdint>

// The image-file library's format id of an extension (with or without its dot,
// any letter case): the first match in the library's extension table; 0 for an
// empty or unknown extension.
int ImageFormatFromExtension(const QString& extension);

// True when the file name's format carries measurement blocks and the block fits:
// JPEG (format id 2) holds at most 65000 bytes.
bool FormatCanEmbedMeasurements(const QString& fileName, std::uint32_t blockSize);

// FormatCanEmbedMeasurements, or else a ".tft" name (the program's own image file).
bool CanEmbedMeasurements(const QString& fileName, std::uint32_t blockSize);

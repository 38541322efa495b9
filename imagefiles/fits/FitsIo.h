#pragma once
// Pieces shared by the FITS reader and writers over CFITSIO.

#include "imagefiles/fits/FitsLibrary.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

struct FitsWriteOptions;
struct MetadataSnapshot;

// A path as the file system spells it, for CFITSIO's disk-file routines (which take
// a name as it stands: no "!", "[...]" or URL syntax).
inline QByteArray FitsFileName(const QString& path) { return QFile::encodeName(path); }

// Writes the capture metadata of the switched-on fields into an open file. CFITSIO
// errors are kept in a status word of its own and dropped: a refused keyword skips
// the metadata keywords after it, nothing else.
void WriteFitsMetadata(fitsfile* file, const MetadataSnapshot& defs, const FitsWriteOptions& options);

// Writes a packed bottom-up sample buffer (width samples a row, 1 byte for TBYTE,
// 2 for TUSHORT) as the image's pixels, top row first. CFITSIO's status.
int WriteFitsRows(fitsfile* file, int dataType, int width, int height, const void* samples);

// The text of "CREATOR", "PROGRAM" and "SWCREATE": the product's display name and
// the program's version.
QString FitsSoftwareText();

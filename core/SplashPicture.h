#pragma once
// The splash picture file ".dis", installed beside the program. Its layout is the
// program's own: a 28-byte header, then the picture's pixel rows compressed with
// zlib (little-endian fields):
//
//   offset size
//    0     4    "NDIS"
//    4     2    layout version, 1
//    6     2    bits per pixel: 24 (B, G, R) or 32 (B, G, R, unused)
//    8     4    width in pixels, 1 to 4096
//   12     4    height in pixels, 1 to 4096
//   16     4    bytes of the pixel rows: bottom row first, each padded to 4 bytes
//   20     4    bytes of the compressed rows that follow the header
//   24     4    0 (reserved)
//
// The reader gives a packed image with a 40-byte header followed at once by the
// pixel rows (no colour table, no compression), or null for anything else.

#include "imaging/PackedDib.h"

#include <QByteArray>
#include <QImage>
#include <QString>

constexpr int kSplashHeaderSize = 28;

// The picture of a splash file's bytes; null when they are not one.
DibHandle ParseSplashPicture(const QByteArray& bytes);

// The splash file of a 24- or 32-bit packed image; empty for any other image.
QByteArray MakeSplashPicture(const PackedDib* picture);

// The picture of a splash file; null when it cannot be read or is not one.
DibHandle ReadSplashFile(const QString& path);

// The path of the program's splash file (".dis" beside the program); false when the
// program's own path is not known. Needs the application object.
bool FindSplashFile(QString& path);
// The same for a program file given.
QString SplashFilePathOf(const QString& programFile);


// A splash picture and its image as the screen draws it: top row first, in the
// screen's own pixel format, so that painting it is a plain copy.
struct PreparedSplash
{
    DibHandle picture; // null: there is no picture
    QImage image;
    // The splash file's bytes, when the picture was read from one: a few kilobytes
    // from which the image can be made again, where the image itself is hundreds.
    QByteArray stored;
};

// Takes the picture; null stays null. Made on any thread.
PreparedSplash PrepareSplash(DibHandle picture);
// The picture of a splash file, prepared, with the file's bytes kept; no picture
// when the file cannot be read or is not a splash file. Made on any thread.
PreparedSplash PrepareSplashFile(const QString& path);
// The image of a splash file's bytes, as PrepareSplash makes it; null when they
// are not a splash picture.
QImage SplashImageOf(const QByteArray& stored);
// The program's splash file, prepared; no picture when there is none or it is not a
// splash picture. Needs the application object.
PreparedSplash PrepareProgramSplash();

#pragma once
// Packed images on the clipboard and in drag and drop. A packed image travels as a
// BMP file ("image/bmp"): its bytes after the 14-byte file header are the packed
// image. Programs that offer only other picture formats (PNG, JPEG, ...) are read
// through Qt's image readers and rendered to 24 bits.

#include "imaging/PackedDib.h"

#include <QByteArray>
#include <QString>

class QImage;
class QMimeData;

inline const QString kDibMimeType = QStringLiteral("image/bmp");

// True when the data carries a packed image.
bool HasDibMimeData(const QMimeData* data);
// The packed image's bytes as the data carries them (not yet checked); empty when
// there is none.
QByteArray DibBytesFromMimeData(const QMimeData* data);

// Puts a packed image into the data as a BMP file: a 14-byte file header before
// the image's header, colour table and rows. False for an image that fails the
// validity check, which leaves the data unchanged.
bool SetDibMimeData(QMimeData* data, const PackedDib* image);

// True when the data carries a picture in another format.
bool HasPictureMimeData(const QMimeData* data);
// That picture as a new 24-bit packed image; null when there is none.
PackedDib* RenderPictureFromMimeData(const QMimeData* data);

// A 24-bit packed image of a picture; null for a null picture or no memory.
PackedDib* DibFromImage(const QImage& image);

#include "ui/DibMimeData.h"

#include <QImage>
#include <QMimeData>

#include <cstring>

namespace {

constexpr qsizetype kBmpFileHeaderSize = 14;

} // namespace

bool HasDibMimeData(const QMimeData* data)
{
    return data && data->hasFormat(kDibMimeType) && !data->data(kDibMimeType).isEmpty();
}

QByteArray DibBytesFromMimeData(const QMimeData* data)
{
    if (!data || !data->hasFormat(kDibMimeType))
        return {};
    QByteArray bytes = data->data(kDibMimeType);
    // A BMP file; some programs leave out the file header.
    if (bytes.size() >= kBmpFileHeaderSize && bytes.startsWith("BM"))
        bytes.remove(0, kBmpFileHeaderSize);
    return bytes;
}

bool HasPictureMimeData(const QMimeData* data)
{
    return data && data->hasImage();
}

PackedDib* RenderPictureFromMimeData(const QMimeData* data)
{
    if (!HasPictureMimeData(data))
        return nullptr;
    return DibFromImage(qvariant_cast<QImage>(data->imageData()));
}

PackedDib* DibFromImage(const QImage& picture)
{
    if (picture.isNull())
        return nullptr;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    PackedDib* dib = DibCreate(rgb.width(), rgb.height(), 24);
    if (!dib)
        return nullptr;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* in = rgb.constScanLine(y);
        std::uint8_t* out = DibRow(dib, y);
        for (int x = 0; x < rgb.width(); ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    return dib;
}

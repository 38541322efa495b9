/*
 * Converts between packed images and QMimeData in both directions. Writing puts a 14-byte BMP file
 * header before the image, and reading takes that header off again when it is there. A picture
 * that Qt decodes goes through DibFromImage instead, which copies it into a new 24-bit image that
 * the caller must release.
 */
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

bool SetDibMimeData(QMimeData* data, const PackedDib* image)
{
    if (!data || !image)
        return false;
    // The size the header implies must fit the block, or the append below would read past its end.
    const std::size_t size = DibComputeSize(image);
    if (size > DibBlockSize(image) || !DibIsValidBlock(image, size))
        return false;
    const std::uint32_t fileSize = std::uint32_t(kBmpFileHeaderSize + size);
    const std::uint32_t bitsOffset = std::uint32_t(kBmpFileHeaderSize + DibPixelOffset(image));
    QByteArray bytes;
    bytes.reserve(qsizetype(fileSize));
    bytes.append("BM", 2);
    // Each value goes out low byte first, as BMP requires. With a 40-byte header and no colour
    // table the pixels start at 14 + 40 = 54, written as 36 00 00 00 in hex.
    for (std::uint32_t v : {fileSize, 0u, bitsOffset})
        for (int i = 0; i < 4; ++i)
            bytes.append(char((v >> (8 * i)) & 0xFF));
    bytes.append(reinterpret_cast<const char*>(image), qsizetype(size));
    data->setData(kDibMimeType, bytes);
    return true;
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
    // Qt's blue-green-red rows are a packed image's rows byte for byte.
    const QImage bgr = picture.convertToFormat(QImage::Format_BGR888);
    PackedDib* dib = DibCreate(bgr.width(), bgr.height(), 24);
    if (!dib)
        return nullptr;
    // Rows are copied singly because QImage pads its scan lines; only pixel bytes move, 15 for a
    // width of 5.
    for (int y = 0; y < bgr.height(); ++y)
        std::memcpy(DibRow(dib, y), bgr.constScanLine(y), std::size_t(bgr.width()) * 3);
    return dib;
}

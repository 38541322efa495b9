// Feeds arbitrary bytes to the road a pasted or dropped picture takes: as a bitmap
// (the bytes of a BMP file, or the packed image alone) taken out of the mime data,
// checked and turned into the image a window shows, then drawn as the display draws
// it; and as a picture of another format, as Qt hands it over, made a packed image.
// What comes out must be a block that holds what its header says. Built with libFuzzer,
// or linked into the corpus replay test.

#include "imaging/DibConvert.h"
#include "ui/DibMimeData.h"

#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A window's image that breaks its own header is a fault, not a refusal.
void RequireSoundImage(const PackedDib* image, const char* road)
{
    if (!DibIsValidBlock(image, DibBlockSize(image))) {
        std::fprintf(stderr, "%s: the image does not hold what its header says\n", road);
        std::abort();
    }
    // Touch the whole block, so that a wrong length shows.
    volatile std::uint8_t sum = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image);
    for (std::size_t i = 0; i < DibBlockSize(image); i += 61)
        sum = std::uint8_t(sum + bytes[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));

    QMimeData bitmap;
    bitmap.setData(kDibMimeType, bytes);
    if (HasDibMimeData(&bitmap)) {
        const QByteArray block = DibBytesFromMimeData(&bitmap);
        if (DibHandle image{ClipboardDibToImage(block.constData(), std::size_t(block.size()))}) {
            RequireSoundImage(image.get(), "pasted bitmap");
            if (IsHighDepthRgb(image.get())) {
                // The display draws a deep image through its 24-bit copy.
                DibHandle drawn(HighDepthTo24Bit(image.get()));
                if (!drawn) {
                    std::fprintf(stderr, "pasted bitmap: a deep image has no 24-bit copy\n");
                    std::abort();
                }
                RequireSoundImage(drawn.get(), "24-bit copy");
            }
        }
    }

    // Other programs' pictures reach us as the picture the platform read from their
    // bytes; Qt's decoders are not ours, so the picture is made straight from the
    // input: width, height and format from the first three bytes, then the pixels
    // and for indexed formats the colour table.
    if (size >= 3) {
        const int width = 1 + data[0] % 64;
        const int height = 1 + data[1] % 64;
        const auto format = QImage::Format(1 + data[2] % (QImage::NImageFormats - 1));
        QImage made(width, height, format);
        if (!made.isNull()) {
            const std::size_t given = std::min<std::size_t>(size - 3, std::size_t(made.sizeInBytes()));
            std::memcpy(made.bits(), data + 3, given);
            const bool indexed = format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
                                 format == QImage::Format_Indexed8;
            if (indexed) {
                QList<QRgb> table(1 << made.depth());
                for (qsizetype i = 0; i < table.size(); ++i)
                    table[i] = qRgba(int(i), int(i * 3), int(i * 7), int(255 - i));
                made.setColorTable(table);
            }
        }
        QMimeData picture;
        picture.setImageData(made);
        if (DibHandle image{RenderPictureFromMimeData(&picture)})
            RequireSoundImage(image.get(), "dropped picture");
    }
    return 0;
}

/*
 * Reads and writes splash files and turns their pixels into an image ready to draw. Reading runs
 * from the file's bytes through ParseSplashPicture to a bottom-up packed picture, and
 * PrepareSplash then copies that into a QImage. Failures travel down this chain as empty bytes, a
 * null picture and an empty PreparedSplash, so callers need to test only the last result.
 * MakeSplashPicture is the inverse of the parser and must keep to the same limits and field order.
 */
#include "core/SplashPicture.h"

#include "core/SideFile.h"
#include "platform/BinaryIo.h"

#include <QFile>
#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace {

const QString kSplashSuffix = QStringLiteral(".dis");

constexpr char kMagic[4] = {'N', 'D', 'I', 'S'};
constexpr std::uint16_t kVersion = 1;
constexpr std::int32_t kMaxSide = 4096;
// A splash file is a few hundred kilobytes; a larger one is not ours.
constexpr qint64 kMaxFileSize = 64 << 20;

bool IsSplashBitCount(int bits)
{
    return bits == 24 || bits == 32;
}

} // namespace

DibHandle ParseSplashPicture(const QByteArray& bytes)
{
    // The size is tested first, so the comparison and the header reads below stay within the
    // bytes.
    if (bytes.size() < kSplashHeaderSize || std::memcmp(bytes.constData(), kMagic, 4) != 0)
        return nullptr;
    BinaryReader in(bytes);
    in.Skip(4);
    const auto version = in.Get<std::uint16_t>();
    const auto bits = in.Get<std::uint16_t>();
    const auto width = in.Get<std::int32_t>();
    const auto height = in.Get<std::int32_t>();
    const auto pixelBytes = in.Get<std::uint32_t>();
    const auto storedBytes = in.Get<std::uint32_t>();
    in.Skip(4);
    // The limits on the sides also keep the size computed next small: 4096 x 4096 at 32 bits is
    // 67108864 bytes, well within 32 bits.
    if (!in.Ok() || version != kVersion || !IsSplashBitCount(bits) || width < 1 || width > kMaxSide ||
        height < 1 || height > kMaxSide)
        return nullptr;
    const std::size_t stride = DibStride(width, bits);
    // Both sizes must match exactly. A 24-bit picture 5 wide and 3 high has rows of 15 bytes
    // padded to 16, so pixelBytes must be 48; bytes left over after the compressed rows are
    // refused too.
    if (pixelBytes != stride * std::size_t(height) || storedBytes != std::uint32_t(in.Remaining()))
        return nullptr;
    // The stream begins with the expected length (big-endian), which must agree
    // with the header before anything is expanded. It expands straight into the
    // picture's rows.
    const auto* stored = reinterpret_cast<const Bytef*>(bytes.constData()) + kSplashHeaderSize;
    if (storedBytes < 4 || qFromBigEndian<quint32>(stored) != pixelBytes)
        return nullptr;
    DibHandle picture(DibCreate(width, height, bits));
    if (!picture)
        return nullptr;
    // zlib reads this as the room available and overwrites it with the bytes produced. A longer
    // stream therefore fails inside uncompress, while a shorter one can still return Z_OK and is
    // caught by the comparison after it.
    uLongf expanded = pixelBytes;
    if (uncompress(reinterpret_cast<Bytef*>(DibBits(picture.get())), &expanded, stored + 4, storedBytes - 4) != Z_OK ||
        expanded != pixelBytes)
        return nullptr;
    return picture;
}

QByteArray MakeSplashPicture(const PackedDib* picture)
{
    // Accepts just what ParseSplashPicture accepts, so a written file can be read back. Requiring
    // a positive height leaves out top-down images, whose rows would be in the wrong order for the
    // layout.
    if (!picture || picture->biSize != sizeof(BITMAPINFOHEADER) || picture->biCompression != BI_RGB ||
        !IsSplashBitCount(picture->biBitCount) || picture->biWidth < 1 || picture->biWidth > kMaxSide ||
        picture->biHeight < 1 || picture->biHeight > kMaxSide)
        return {};
    const std::size_t pixelBytes = DibStride(picture) * std::size_t(picture->biHeight);
    // qCompress puts the uncompressed length, four bytes big-endian, before the zlib stream. The
    // parser checks that prefix and steps over it before calling uncompress, so plain compress
    // output would not do here.
    const QByteArray stored =
        qCompress(reinterpret_cast<const uchar*>(DibBits(picture)), qsizetype(pixelBytes), 9);

    BinaryWriter out;
    out.WriteBytes(kMagic, 4);
    out.Write<std::uint16_t>(kVersion);
    out.Write<std::uint16_t>(picture->biBitCount);
    out.Write<std::int32_t>(picture->biWidth);
    out.Write<std::int32_t>(picture->biHeight);
    out.Write<std::uint32_t>(std::uint32_t(pixelBytes));
    out.Write<std::uint32_t>(std::uint32_t(stored.size()));
    out.Write<std::uint32_t>(0);
    out.WriteBytes(stored);
    return out.Data();
}

bool FindSplashFile(QString& path)
{
    return FindSideFile(path, kSplashSuffix);
}

QString SplashFilePathOf(const QString& programFile)
{
    return SideFilePath(programFile, kSplashSuffix);
}

PreparedSplash PrepareProgramSplash()
{
    QString path;
    if (!FindSplashFile(path))
        return {};
    return PrepareSplashFile(path);
}

namespace {

// An unreadable or oversized file gives empty bytes, which the parser refuses as shorter than the
// header. The size is tested before readAll so that a huge file is not loaded.
QByteArray ReadSplashBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return {};
    return file.readAll();
}

} // namespace

DibHandle ReadSplashFile(const QString& path)
{
    return ParseSplashPicture(ReadSplashBytes(path));
}

PreparedSplash PrepareSplashFile(const QString& path)
{
    QByteArray stored = ReadSplashBytes(path);
    PreparedSplash splash = PrepareSplash(ParseSplashPicture(stored));
    // The bytes are kept only once they have proved to be a picture, and moved only after parsing,
    // which reads from them.
    if (splash.picture)
        splash.stored = std::move(stored);
    return splash;
}

QImage SplashImageOf(const QByteArray& stored)
{
    return PrepareSplash(ParseSplashPicture(stored)).image;
}

PreparedSplash PrepareSplash(DibHandle picture)
{
    PreparedSplash splash;
    if (!picture)
        return splash;
    const int width = picture->biWidth;
    // The copy reads three colour bytes a pixel, so the picture must have 24 or 32 bits. At 32
    // bits the step of 4 passes over the unused byte, and qRgb makes each pixel opaque.
    const int bytesPerPixel = picture->biBitCount / 8;
    QImage image(width, picture->biHeight, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* from = DibRow(picture.get(), y);
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, from += bytesPerPixel)
            to[x] = qRgb(from[2], from[1], from[0]);
    }
    splash.image = std::move(image);
    // Ownership passes on only here, after the loop has finished reading rows through `picture`.
    splash.picture = std::move(picture);
    return splash;
}

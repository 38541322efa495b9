#include "view/TftFileReader.h"

#include "imaging/TftBitmap.h"
#include "ui/LibraryImage.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr std::uint16_t kBitmapType = 0x4D42;
constexpr std::uint16_t kJpegTag16 = 0x6A70;
constexpr std::uint32_t kJpegTag32 = 0x6A706A70;

// The causes a file error reports, as the program has always numbered them.
constexpr int kGenericCause = 1;
constexpr int kFileNotFoundCause = 2;
constexpr int kAccessDeniedCause = 5;

std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

QString TextOf(TftBitmapError error)
{
    return QString::fromLatin1(TftBitmapErrorText(error));
}

QString FileErrorText(int cause)
{
    return QStringLiteral("Error code: %1").arg(cause);
}

int OpenFailureCause(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return kFileNotFoundCause;
    if (!info.isReadable())
        return kAccessDeniedCause;
    return kGenericCause;
}

std::FILE* OpenStream(const QString& path)
{
    return std::fopen(QFile::encodeName(path).constData(), "rb");
}

// A stored measurement block opens with a 36-byte head whose last four bytes give
// the block's whole size, head included. The head is checked against the bytes
// the file still holds before anything is allocated for the block.
constexpr std::size_t kBlockHeadSize = 36;

// The largest measurement block a bzip2 ".tft" file may carry. A block of 64 MB
// holds far more objects than any image can show; a length beyond it is a damaged
// or hostile stream, and inflating it would cost gigabytes.
constexpr std::uint32_t kMaxBzip2BlockSize = 64u << 20;

bool BlockFitsInFile(const std::uint8_t* head, std::uint64_t bytesAfterHead, std::uint32_t* size)
{
    *size = Le32(head + 32);
    return *size >= kBlockHeadSize && *size - kBlockHeadSize <= bytesAfterHead;
}

MeasurementBlockState ReadBlockAt(QIODevice& file, QByteArray* block)
{
    std::uint8_t head[kBlockHeadSize];
    const qint64 got = file.read(reinterpret_cast<char*>(head), qint64(sizeof head));
    if (got < 0)
        return MeasurementBlockState::Absent;
    const qint64 rest = file.size() - file.pos();
    std::uint32_t size = 0;
    if (got != qint64(sizeof head) || rest < 0 || !BlockFitsInFile(head, std::uint64_t(rest), &size))
        return MeasurementBlockState::Damaged;
    QByteArray read(qsizetype(size), Qt::Uninitialized);
    std::memcpy(read.data(), head, sizeof head);
    const qint64 body = qint64(size - kBlockHeadSize);
    const qint64 bodyRead = body > 0 ? file.read(read.data() + kBlockHeadSize, body) : 0;
    if (bodyRead < 0)
        return MeasurementBlockState::Absent;
    if (bodyRead != body)
        return MeasurementBlockState::Damaged;
    *block = std::move(read);
    return MeasurementBlockState::Read;
}

MeasurementBlockState ReadBlockAt(std::FILE* stream, QByteArray* block)
{
    std::uint8_t head[kBlockHeadSize];
    if (std::fread(head, 1, sizeof head, stream) != sizeof head)
        return MeasurementBlockState::Damaged;
    const long position = std::ftell(stream);
    long length = -1;
    if (position >= 0 && std::fseek(stream, 0, SEEK_END) == 0) {
        length = std::ftell(stream);
        std::fseek(stream, position, SEEK_SET);
    }
    std::uint32_t size = 0;
    if (position < 0 || length < position || !BlockFitsInFile(head, std::uint64_t(length - position), &size))
        return MeasurementBlockState::Damaged;
    QByteArray read(qsizetype(size), Qt::Uninitialized);
    std::memcpy(read.data(), head, sizeof head);
    const std::size_t body = size - kBlockHeadSize;
    if (std::fread(read.data() + kBlockHeadSize, 1, body, stream) != body)
        return MeasurementBlockState::Damaged;
    *block = std::move(read);
    return MeasurementBlockState::Read;
}

} // namespace

TftFileReader::TftFileReader(QString path) : m_path(std::move(path)), m_file(m_path) {}

TftFileReader::~TftFileReader()
{
    m_bzip2.reset();
    if (m_stream)
        std::fclose(m_stream);
}

DibHandle TftFileReader::ReadImage()
{
    m_error.clear();
    if (!m_file.open(QIODevice::ReadOnly)) {
        Fail(FileErrorText(OpenFailureCause(m_path)));
        return nullptr;
    }
    std::uint8_t head[14];
    const qint64 got = m_file.read(reinterpret_cast<char*>(head), sizeof head);
    if (got < 0) {
        Fail(FileErrorText(kGenericCause));
        return nullptr;
    }
    if (got != qint64(sizeof head)) {
        Fail(TextOf(TftBitmapError::Short));
        return nullptr;
    }
    if (Le16(head) == kBitmapType && Le16(head + 6) == 0 && Le16(head + 8) == 0) {
        m_variant = 0;
        return ReadPlain();
    }
    m_file.close();
    if (Le16(head) == kJpegTag16 && Le32(head + 2) == kJpegTag32 && Le16(head + 6) == kJpegTag16 &&
        Le16(head + 8) == kJpegTag16) {
        m_variant = 2;
        return ReadJpeg();
    }
    m_variant = 1;
    return ReadBzip2();
}

DibHandle TftFileReader::ReadPlain()
{
    std::uint8_t headers[kTftHeadersSize];
    m_file.seek(0);
    const qint64 got = m_file.read(reinterpret_cast<char*>(headers), sizeof headers);
    if (got < 0) {
        Fail(FileErrorText(kGenericCause));
        return nullptr;
    }
    if (got != qint64(sizeof headers)) {
        Fail(TextOf(TftBitmapError::Short));
        return nullptr;
    }
    TftBitmapLayout layout;
    const TftBitmapError error = ParseTftBitmapHeaders(headers, true, &layout);
    if (error != TftBitmapError::None) {
        Fail(TextOf(error));
        return nullptr;
    }
    // The size field agrees with the header; the file itself must hold that much
    // before anything is allocated for it.
    if (std::uint64_t(m_file.size()) < kTftHeadersSize + std::uint64_t(layout.BodyBytes())) {
        Fail(TextOf(TftBitmapError::Short));
        return nullptr;
    }
    DibHandle image(AllocateTftBitmap(layout));
    if (!image) {
        Fail(TextOf(TftBitmapError::NoMemory));
        return nullptr;
    }
    auto* body = reinterpret_cast<char*>(image.get()) + sizeof(BITMAPINFOHEADER);
    const qint64 read = m_file.read(body, qint64(layout.BodyBytes()));
    if (read < 0) {
        Fail(FileErrorText(kGenericCause));
        return nullptr;
    }
    if (read != qint64(layout.BodyBytes())) {
        Fail(TextOf(TftBitmapError::Short));
        return nullptr;
    }
    return image;
}

DibHandle TftFileReader::ReadBzip2()
{
    m_stream = OpenStream(m_path);
    if (!m_stream) {
        Fail(QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    m_bzip2 = std::make_unique<TftBzip2Reader>(m_stream);
    if (std::ferror(m_stream) || !m_bzip2->IsOpen())
        return nullptr;
    DibHandle image;
    const TftBitmapError error = m_bzip2->ReadBitmap(true, &image);
    if (error != TftBitmapError::None)
        Fail(TextOf(error));
    return image;
}

DibHandle TftFileReader::ReadJpeg()
{
    m_stream = OpenStream(m_path);
    std::uint8_t head[14];
    if (!m_stream || std::fread(head, 1, sizeof head, m_stream) != sizeof head)
        return nullptr;
    // The library reads the JPEG from memory; the stream then stands at the block.
    return DibHandle(LoadImageViaTempFile(m_stream, Le32(head + 10), 0));
}

MeasurementBlockState TftFileReader::ReadMeasurements(QByteArray* block)
{
    block->clear();
    switch (m_variant) {
    case 0:
        return ReadBlockAt(m_file, block);
    case 1: {
        // A block length that does not arrive, or a block shorter than it, is no
        // block: the image was all the file held. The stream is compressed, so its
        // length claims nothing about what it holds: a length beyond the largest
        // block is not followed, and the block's own head must agree with it before
        // the rest is inflated.
        std::vector<std::uint8_t> length;
        if (!m_bzip2 || !m_bzip2->ReadBytes(4, &length))
            return MeasurementBlockState::Absent;
        const std::uint32_t size = Le32(length.data());
        if (size == 0 || size > kMaxBzip2BlockSize)
            return MeasurementBlockState::Absent;
        std::vector<std::uint8_t> read;
        if (!m_bzip2->ReadBytes(std::min<std::uint32_t>(size, kBlockHeadSize), &read))
            return MeasurementBlockState::Absent;
        if (size >= kBlockHeadSize && Le32(read.data() + 32) > size)
            return MeasurementBlockState::Damaged;
        // The rest arrives in pieces, so memory follows what the stream holds.
        block->append(reinterpret_cast<const char*>(read.data()), qsizetype(read.size()));
        std::vector<std::uint8_t> piece;
        while (std::uint32_t(block->size()) < size) {
            const std::uint32_t count = std::min<std::uint32_t>(size - std::uint32_t(block->size()), 1u << 20);
            if (!m_bzip2->ReadBytes(count, &piece)) {
                block->clear();
                return MeasurementBlockState::Absent;
            }
            block->append(reinterpret_cast<const char*>(piece.data()), qsizetype(piece.size()));
        }
        return MeasurementBlockState::Read;
    }
    case 2:
        return m_stream ? ReadBlockAt(m_stream, block) : MeasurementBlockState::Absent;
    default:
        return MeasurementBlockState::Absent;
    }
}

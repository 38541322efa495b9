#include "imagefiles/fits/FitsReader.h"

#include "platform/PositionalIo.h"
#include "imagefiles/fits/FitsBands.h"
#include "imagefiles/fits/FitsIo.h"
#include "imagefiles/fits/FitsSamples.h"
#include "libs/tessaro/RawFrame.h"

#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<WrenloxDeBayerV2Fn> g_demosaic{nullptr};

// The pattern codes of the four "COLORTYP" names (compared exactly).
std::uint32_t PatternCode(const char* colorType)
{
    struct Pattern
    {
        const char* name;
        std::uint32_t code;
    };
    static constexpr Pattern kPatterns[] = {
        {"RGGB", kRawRggb}, {"GRBG", kRawGrbg}, {"GBRG", kRawGbrg}, {"BGGR", kRawBggr}};
    for (const Pattern& p : kPatterns)
        if (std::strcmp(colorType, p.name) == 0)
            return p.code;
    return 0;
}

// The open file, closed on every way out.
struct FitsCloser
{
    void operator()(fitsfile* file) const
    {
        int status = 0;
        Cfitsio().close_file(file, &status);
    }
};
using FitsHandle = std::unique_ptr<fitsfile, FitsCloser>;

// The sample buffer, freed on every way out.
struct HeldBuffer
{
    void* block = nullptr;
    ~HeldBuffer() { FreeHeldBuffer(block); }
};

// The bit count of the result for samples of `depth` significant bits per channel,
// and the shift that brings samples of a depth PackedDib has no form for (9, 11,
// 13, 15) to 16 bits.
struct ResultDepth
{
    int bitCount = 48;
    int shift = 0;
};

ResultDepth DepthOfChannel(int depth)
{
    if (depth < 9 || depth >= 16)
        return {};
    if (DibIsHighDepth(3 * depth))
        return {3 * depth, 0};
    return {48, 16 - depth};
}

// Brings the samples to the image's depth: odd depths are shifted up to 16 bits,
// and samples above the full scale of a 30-, 36- or 42-bit image (a file whose
// "BITDEPTH" understates its data) are clipped, so that no reader of the image
// meets a value beyond its scale.
void SettleSamples(PackedDib* image, int shift)
{
    const int bits = image->biBitCount;
    if (shift == 0 && (bits == 24 || bits == 48))
        return;
    const std::uint16_t fullScale = bits == 48 ? 0xFFFF : std::uint16_t((1u << (bits / 3)) - 1);
    const int width = image->biWidth;
    for (int y = 0; y < image->biHeight; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(DibRow(image, y));
        for (int i = 0; i < 3 * width; ++i)
            row[i] = std::min(std::uint16_t(row[i] << shift), fullScale);
    }
}

// A file descriptor of our own, closed on every way out.
struct OwnFd
{
    int fd = -1;
    ~OwnFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The samples of the primary image, a band of rows of one plane at a time, in their
// stored form (big-endian; unsigned 16-bit samples with the sign bit flipped).
// Files that store the samples as the reader takes them (BITPIX 8 with no scaling,
// BITPIX 16 with BZERO 32768) are read straight from the file; any other scaling
// goes through CFITSIO, which applies it and reports values out of range.
class DataUnit
{
public:
    DataUnit(fitsfile* file, int width, int height, int sampleBytes)
        : m_file(file), m_width(width), m_height(height), m_sampleBytes(sampleBytes)
    {
    }

    // Looks at the header and opens the file for the direct road where it applies.
    void ChooseRoad(const QByteArray& name)
    {
        int status = 0;
        double zero = 0;
        double scale = 1;
        Cfitsio().read_key_dbl(m_file, "BZERO", &zero, nullptr, &status);
        status = 0;
        Cfitsio().read_key_dbl(m_file, "BSCALE", &scale, nullptr, &status);
        status = 0;
        if (scale != 1 || zero != (m_sampleBytes == 1 ? 0.0 : 32768.0))
            return;
        LONGLONG headStart = 0;
        LONGLONG dataStart = 0;
        LONGLONG dataEnd = 0;
        if (Cfitsio().get_hduaddrll(m_file, &headStart, &dataStart, &dataEnd, &status) || headStart != 0)
            return;
        // CFITSIO also opens compressed files (gzip and the like) as FITS: the
        // direct road needs the header as it lies on disk.
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        char magic[9] = {};
        if (!ReadFullyAt(fd, magic, sizeof magic, 0) || std::memcmp(magic, "SIMPLE  =", 9) != 0) {
            ::close(fd);
            return;
        }
        m_fd.fd = fd;
        m_dataStart = std::uint64_t(dataStart);
    }

    // Whether the samples come straight from the file (reads of several threads
    // may then run at once).
    bool Direct() const { return m_fd.fd >= 0; }

    // Rows top .. top + rows - 1 (FITS rows, 0 = row 1) of plane `plane`.
    bool ReadRows(int plane, int top, int rows, std::uint8_t* out) const
    {
        const std::size_t rowBytes = std::size_t(m_width) * std::size_t(m_sampleBytes);
        if (m_fd.fd >= 0) {
            const std::uint64_t row = std::uint64_t(plane) * std::uint64_t(m_height) + std::uint64_t(top);
            return ReadFullyAt(m_fd.fd, out, rowBytes * std::size_t(rows), m_dataStart + row * rowBytes);
        }
        int status = 0;
        int anyNull = 0;
        LONGLONG first[3] = {1, top + 1, plane + 1};
        const LONGLONG count = LONGLONG(rows) * m_width;
        if (m_sampleBytes == 1)
            return Cfitsio().read_pixll(m_file, TBYTE, first, count, nullptr, out, &anyNull, &status) == 0;
        std::vector<std::uint16_t> values(static_cast<std::size_t>(count));
        if (Cfitsio().read_pixll(m_file, TUSHORT, first, count, nullptr, values.data(), &anyNull, &status))
            return false;
        fits::EncodeU16(values.data(), out, int(count), 0);
        return true;
    }

private:
    fitsfile* m_file;
    int m_width;
    int m_height;
    int m_sampleBytes;
    OwnFd m_fd;
    std::uint64_t m_dataStart = 0;
};

// Rows of the image in a band at a time: about 256 KiB of each plane, small enough
// to stay in the cache between the read and the conversion. Bands of a large image
// read straight from the file are worked on by a few threads; CFITSIO's road takes
// one band after the other.
int BandRows(int width, int sampleBytes)
{
    return std::max(1, int((256 * 1024) / (std::size_t(width) * std::size_t(sampleBytes))));
}

constexpr int kMinRowsPerThread = 256;

template <class Work>
bool ForEachBandOf(const DataUnit& data, int width, int height, int sampleBytes, int planes, Work work)
{
    const int band = std::min(height, BandRows(width, sampleBytes));
    const std::size_t scratch = std::size_t(planes) * std::size_t(band) * std::size_t(width) * std::size_t(sampleBytes);
    return fits::ForEachBand(height, band, scratch, data.Direct() ? fits::BandThreads() : 1, kMinRowsPerThread,
                             work);
}

// The three planes into B, G, R pixels: FITS row 1 is the top row.
bool ReadPlanes(DataUnit& data, PackedDib* image, int sampleBytes)
{
    const int width = image->biWidth;
    const std::size_t rowBytes = std::size_t(width) * std::size_t(sampleBytes);
    return ForEachBandOf(data, width, image->biHeight, sampleBytes, 3, [&](int top, int rows, std::uint8_t* scratch) {
        const std::size_t planeBytes = std::size_t(rows) * rowBytes;
        std::uint8_t* planes[3] = {scratch, scratch + planeBytes, scratch + 2 * planeBytes};
        for (int p = 0; p < 3; ++p)
            if (!data.ReadRows(p, top, rows, planes[p]))
                return false;
        for (int i = 0; i < rows; ++i) {
            const std::size_t at = std::size_t(i) * rowBytes;
            if (sampleBytes == 1)
                fits::MergePlanes8(planes[0] + at, planes[1] + at, planes[2] + at, DibRow(image, top + i), width);
            else
                fits::MergePlanes16(planes[0] + at, planes[1] + at, planes[2] + at,
                                    reinterpret_cast<std::uint16_t*>(DibRow(image, top + i)), width);
        }
        return true;
    });
}

// One grey plane into B, G, R pixels with equal channels: FITS row 1 is the top row.
bool ReadGrey(DataUnit& data, PackedDib* image, int sampleBytes)
{
    const int width = image->biWidth;
    const std::size_t rowBytes = std::size_t(width) * std::size_t(sampleBytes);
    return ForEachBandOf(data, width, image->biHeight, sampleBytes, 1, [&](int top, int rows, std::uint8_t* scratch) {
        if (!data.ReadRows(0, top, rows, scratch))
            return false;
        for (int i = 0; i < rows; ++i) {
            const std::uint8_t* in = scratch + std::size_t(i) * rowBytes;
            if (sampleBytes == 1)
                fits::ExpandGrey8(in, DibRow(image, top + i), width);
            else
                fits::ExpandGrey16(in, reinterpret_cast<std::uint16_t*>(DibRow(image, top + i)), width);
        }
        return true;
    });
}


// --- gzip-compressed files ---------------------------------------------------------
// CFITSIO opens a gzip-compressed file by inflating all of it into memory, whatever
// it inflates to. Such a file is inflated here instead, and only as far as its
// primary header declares: the header, then data no larger than the file on disk
// (the rule every FITS file meets below), then nothing. CFITSIO reads the result
// from memory.

constexpr std::size_t kFitsBlock = 2880;
constexpr std::size_t kFitsCard = 80;
// Headers of a few thousand keywords are the largest in use.
constexpr std::size_t kMaxHeaderBlocks = 1000;

bool IsGzip(const QByteArray& name)
{
    std::FILE* f = std::fopen(name.constData(), "rb");
    if (!f)
        return false;
    unsigned char magic[2] = {};
    const bool gzip = std::fread(magic, 1, 2, f) == 2 && magic[0] == 0x1F && magic[1] == 0x8B;
    std::fclose(f);
    return gzip;
}

// The integer value of a header card, when the card holds `key`.
bool CardInteger(const char* card, const char* key, long long* value)
{
    const std::size_t length = std::strlen(key);
    if (std::memcmp(card, key, length) != 0)
        return false;
    for (std::size_t i = length; i < 8; ++i)
        if (card[i] != ' ')
            return false;
    if (card[8] != '=' || card[9] != ' ')
        return false;
    char text[kFitsCard - 9] = {};
    std::memcpy(text, card + 10, kFitsCard - 10);
    char* end = nullptr;
    errno = 0;
    *value = std::strtoll(text, &end, 10);
    return end != text && errno == 0;
}

// The header and the declared data of a gzip-compressed FITS file, or empty when
// the header is damaged or declares more data than the file on disk holds.
QByteArray InflateDeclaredFits(const QByteArray& name, qint64 fileSize)
{
    gzFile gz = gzopen(name.constData(), "rb");
    if (!gz)
        return {};
    struct Closer
    {
        gzFile gz;
        ~Closer() { gzclose(gz); }
    } closer{gz};

    QByteArray bytes;
    long long bitpix = 0;
    long long naxis = -1;
    long long axes[3] = {0, 0, 0};
    bool ended = false;
    for (std::size_t block = 0; block < kMaxHeaderBlocks && !ended; ++block) {
        const qsizetype at = bytes.size();
        bytes.resize(at + qsizetype(kFitsBlock));
        if (gzread(gz, bytes.data() + at, unsigned(kFitsBlock)) != int(kFitsBlock))
            return {};
        for (std::size_t card = 0; card < kFitsBlock / kFitsCard && !ended; ++card) {
            const char* c = bytes.constData() + at + qsizetype(card * kFitsCard);
            long long value = 0;
            if (std::memcmp(c, "END     ", 8) == 0)
                ended = true;
            else if (CardInteger(c, "BITPIX", &value))
                bitpix = value;
            else if (CardInteger(c, "NAXIS", &value))
                naxis = value;
            else if (CardInteger(c, "NAXIS1", &value))
                axes[0] = value;
            else if (CardInteger(c, "NAXIS2", &value))
                axes[1] = value;
            else if (CardInteger(c, "NAXIS3", &value))
                axes[2] = value;
        }
    }
    if (!ended || (bitpix != 8 && bitpix != 16) || (naxis != 2 && naxis != 3))
        return {};
    std::uint64_t data = std::uint64_t(bitpix / 8);
    for (long long i = 0; i < naxis; ++i) {
        if (axes[i] <= 0 || axes[i] > 0x7FFFFFF)
            return {};
        data *= std::uint64_t(axes[i]);
        if (data > std::uint64_t(fileSize))
            return {};
    }
    const std::uint64_t padded = (data + kFitsBlock - 1) / kFitsBlock * kFitsBlock;
    // The data arrive in pieces, so memory follows what the stream holds.
    std::vector<char> piece(1 << 20);
    for (std::uint64_t left = padded; left > 0;) {
        const unsigned want = unsigned(std::min<std::uint64_t>(left, piece.size()));
        const int got = gzread(gz, piece.data(), want);
        if (got <= 0)
            break;
        bytes.append(piece.data(), got);
        left -= std::uint64_t(got);
    }
    return bytes;
}

} // namespace

void SetFitsDemosaic(WrenloxDeBayerV2Fn demosaic) { g_demosaic = demosaic; }

WrenloxDeBayerV2Fn FitsDemosaic() { return g_demosaic; }

void FlipRows(void* samples, int width, int height, int bytesPerSample)
{
    const std::size_t rowBytes = std::size_t(width) * std::size_t(bytesPerSample);
    std::vector<std::uint8_t> temp(rowBytes);
    auto* base = static_cast<std::uint8_t*>(samples);
    for (int i = 0; i < height / 2; ++i) {
        std::uint8_t* a = base + std::size_t(i) * rowBytes;
        std::uint8_t* b = base + std::size_t(height - 1 - i) * rowBytes;
        std::memcpy(temp.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, temp.data(), rowBytes);
    }
}

void FreeHeldBuffer(void*& holder)
{
    std::free(holder);
    holder = nullptr;
}

PackedDib* ReadFitsImage(const QString& path)
{
    // Without CFITSIO no FITS file opens: the caller says so as for a damaged one.
    if (!LoadCfitsio())
        return nullptr;
    const QByteArray name = FitsFileName(path);
    const qint64 fileSize = QFileInfo(path).size();
    int status = 0;
    fitsfile* raw = nullptr;
    // The inflated bytes of a compressed file outlive CFITSIO's handle on them.
    QByteArray inflated;
    void* memory = nullptr;
    std::size_t memorySize = 0;
    if (IsGzip(name)) {
        inflated = InflateDeclaredFits(name, fileSize);
        if (inflated.isEmpty())
            return nullptr;
        memory = inflated.data();
        memorySize = std::size_t(inflated.size());
        if (Cfitsio().open_memfile(&raw, name.constData(), READONLY, &memory, &memorySize, 0, nullptr, &status) ||
            !raw)
            return nullptr;
    } else if (Cfitsio().open_diskfile(&raw, name.constData(), READONLY, &status) || !raw) {
        return nullptr;
    }
    FitsHandle file(raw);

    int hduType = 0;
    if (Cfitsio().get_hdu_type(file.get(), &hduType, &status) || hduType != IMAGE_HDU)
        return nullptr;
    int naxis = 0;
    if (Cfitsio().get_img_dim(file.get(), &naxis, &status) || (naxis != 2 && naxis != 3))
        return nullptr;
    LONGLONG axes[3] = {0, 0, 0};
    if (Cfitsio().get_img_sizell(file.get(), naxis, axes, &status))
        return nullptr;
    const int planes = naxis == 3 ? 3 : 1;
    if (naxis == 3 && axes[2] != 3)
        return nullptr;
    int bitpix = 8;
    if (Cfitsio().get_img_type(file.get(), &bitpix, &status) || (bitpix != BYTE_IMG && bitpix != SHORT_IMG))
        return nullptr;
    const int sampleBytes = bitpix == BYTE_IMG ? 1 : 2;

    // Sizes a PackedDib can hold, and no more samples than the file has bytes (a
    // damaged header must not make us take memory for data that is not there).
    if (axes[0] <= 0 || axes[1] <= 0 || axes[0] > 0x7FFFFFF || axes[1] > 0x7FFFFFF)
        return nullptr;
    const int width = int(axes[0]);
    const int height = int(axes[1]);
    const std::uint64_t count = std::uint64_t(width) * std::uint64_t(height) * std::uint64_t(planes);
    if (count * std::uint64_t(sampleBytes) > std::uint64_t(fileSize))
        return nullptr;

    // Values up to the FITS limit of 68 characters fit the buffer.
    char colorType[FLEN_VALUE] = {};
    Cfitsio().read_key_str(file.get(), "COLORTYP", colorType, nullptr, &status);
    status = 0;
    long bitDepth = 0;
    if (sampleBytes == 2) {
        Cfitsio().read_key_lng(file.get(), "BITDEPTH", &bitDepth, nullptr, &status);
        status = 0;
    }

    const std::uint32_t pattern = planes == 1 ? PatternCode(colorType) : 0;
    const WrenloxDeBayerV2Fn demosaic = g_demosaic;
    const int channelDepth = bitDepth >= 9 && bitDepth <= 16 ? int(bitDepth) : 16;
    // "BITDEPTH" sets the depth of colour and mosaic images. A grey file's samples
    // are shown as they stand, at the full scale of a 48-bit image, whatever depth
    // it states; a mosaic shown grey for want of a demosaicing entry keeps the
    // depth of its raw samples.
    ResultDepth depth;
    if (sampleBytes == 2) {
        if (planes == 3 && DibIsHighDepth(int(bitDepth)))
            depth = {int(bitDepth), 0};
        else if (planes == 3 || pattern != 0)
            depth = DepthOfChannel(channelDepth);
    }

    DataUnit data(file.get(), width, height, sampleBytes);
    data.ChooseRoad(name);

    // The high-depth forms share the 48-bit layout; the bit count is settled below.
    DibHandle image(DibCreate(width, height, sampleBytes == 1 ? 24 : 48));
    if (!image)
        return nullptr;
    if (planes == 3) {
        if (!ReadPlanes(data, image.get(), sampleBytes))
            return nullptr;
    } else if (pattern != 0 && demosaic) {
        // The mosaic goes to the demosaicing entry whole, bottom row first.
        HeldBuffer samples;
        samples.block = std::malloc(std::size_t(count) * std::size_t(sampleBytes));
        auto* block = static_cast<std::uint8_t*>(samples.block);
        if (!block || !data.ReadRows(0, 0, height, block))
            return nullptr;
        if (sampleBytes == 2)
            fits::DecodeU16(block, std::size_t(count));
        FlipRows(block, width, height, sampleBytes);
        demosaic(pattern, width, height, block, DibBits(image.get()),
                 std::uint8_t(sampleBytes == 1 ? 8 : channelDepth), std::uint8_t(sampleBytes == 1 ? 24 : 48));
    } else if (!ReadGrey(data, image.get(), sampleBytes)) {
        return nullptr;
    }
    file.reset();

    image->biBitCount = std::uint16_t(sampleBytes == 1 ? 24 : depth.bitCount);
    SettleSamples(image.get(), depth.shift);
    return image.release();
}

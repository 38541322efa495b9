#include "imagefiles/fits/FitsWriter.h"

#include "core/BrandInfo.h"
#include "core/ProgramVersion.h"
#include "imagefiles/MetadataDefs.h"
#include "platform/PositionalIo.h"
#include "imagefiles/fits/FitsBands.h"
#include "imagefiles/fits/FitsIo.h"
#include "imagefiles/fits/FitsSamples.h"
#include "libs/tessaro/ImageMetadata.h"
#include "libs/tessaro/RawFrame.h"
#include "libs/tessaro/Tessaro.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool HasText(const char* text) { return text && *text; }

// The mosaic keywords of a one-plane frame's code.
struct MosaicKeywords
{
    std::uint32_t code;
    const char* name;
    unsigned offsetX;
    unsigned offsetY;
};

constexpr MosaicKeywords kMosaics[] = {
    {kRawRggb, "RGGB", 0, 0},
    {kRawGrbg, "GRBG", 1, 0},
    {kRawGbrg, "GBRG", 0, 1},
    {kRawBggr, "BGGR", 1, 1},
};

int CompressionType(int compression)
{
    switch (compression) {
    case 2:
        return RICE_1;
    case 3:
        return HCOMPRESS_1;
    default:
        return GZIP_1;
    }
}

// The header of an uncompressed image as CFITSIO formats it, taken from the
// memory file it was written to: every card in order, the END card, and blanks up
// to a whole FITS block.
QByteArray HeaderBytes(fitsfile* file, int* status)
{
    int cards = 0;
    if (Cfitsio().get_hdrspace(file, &cards, nullptr, status))
        return {};
    QByteArray header;
    header.reserve((cards + 1) * 80 + 2880);
    char card[FLEN_CARD] = {};
    for (int i = 1; i <= cards; ++i) {
        if (Cfitsio().read_record(file, i, card, status))
            return {};
        header += QByteArray(card).leftJustified(80, ' ', true);
    }
    header += QByteArray("END").leftJustified(80, ' ');
    header += QByteArray(int((2880 - header.size() % 2880) % 2880), ' ');
    return header;
}

// Writes a new FITS file of one image: its header, then the data unit, the planes
// one after the other, each top row first, padded with zeros to a whole FITS
// block. A band of rows of every plane is converted at a time, in one pass over the
// image rows, and each plane's part goes out in one large write at its place in
// the file. The writes into the page cache of one file take turns, so more threads
// only pay where converting costs as much as writing: a grey plane taken from RGB
// pixels reads three times the bytes it writes.
class FitsDataWriter
{
public:
    FitsDataWriter() = default;
    ~FitsDataWriter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FitsDataWriter(const FitsDataWriter&) = delete;
    FitsDataWriter& operator=(const FitsDataWriter&) = delete;

    bool Create(const QByteArray& name)
    {
        m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return m_fd >= 0;
    }

    // `fill(top, rows, out)` stores rows top .. top + rows - 1 (FITS rows, 0 = row
    // 1) of every plane p at out[p] in their stored form; when it returns false the
    // write stops there and fails. Bands are filled and written on up to `threads`
    // threads, so `fill` may run on several at once.
    template <class Fill>
    bool Write(const QByteArray& header, int planes, int width, int height, int sampleBytes, int threads, Fill fill)
    {
        if (!WriteFullyAt(m_fd, header.constData(), std::size_t(header.size()), 0))
            return false;
        const std::uint64_t dataStart = std::uint64_t(header.size());
        const std::size_t rowBytes = std::size_t(width) * std::size_t(sampleBytes);
        const int band = std::max(1, std::min(height, int((256 * 1024) / rowBytes)));
        const std::size_t bandBytes = std::size_t(band) * rowBytes;
        const std::uint64_t planeBytes = std::uint64_t(rowBytes) * std::uint64_t(height);
        const bool written = fits::ForEachBand(
            height, band, std::size_t(planes) * bandBytes, threads, kMinRowsPerThread,
            [&](int top, int rows, std::uint8_t* buffer) {
                std::uint8_t* out[3] = {buffer, buffer + bandBytes, buffer + 2 * bandBytes};
                if (!fill(top, rows, static_cast<std::uint8_t* const*>(out)))
                    return false;
                for (int p = 0; p < planes; ++p)
                    if (!WriteFullyAt(m_fd, out[p], std::size_t(rows) * rowBytes,
                                      dataStart + std::uint64_t(p) * planeBytes + std::uint64_t(top) * rowBytes))
                        return false;
                return true;
            });
        if (!written)
            return false;
        const std::uint64_t end = dataStart + std::uint64_t(planes) * planeBytes;
        static constexpr std::uint8_t kZeros[2880] = {};
        return WriteFullyAt(m_fd, kZeros, std::size_t((2880 - end % 2880) % 2880), end);
    }

    bool Close()
    {
        const int fd = std::exchange(m_fd, -1);
        return ::close(fd) == 0;
    }

private:
    static constexpr int kMinRowsPerThread = 256;

    int m_fd = -1;
};

// One file being written. The image goes to a new file beside the target, which
// replaces the target only once it is complete and closed: a failed write leaves
// the target as it was and removes its own file.
//
// A compressed image is written by CFITSIO to that file. For an uncompressed one
// CFITSIO only formats the header, in a memory file; the header and the pixels
// then go to the file in large writes of our own (CFITSIO would write the whole
// data unit twice, zeros first, in small pieces).
class FitsTarget
{
public:
    explicit FitsTarget(const QString& path) : m_path(path)
    {
        const QFileInfo info(path);
        m_temp = info.dir().filePath(QStringLiteral(".%1.%2.part")
                                         .arg(info.fileName(), QUuid::createUuid().toString(QUuid::WithoutBraces)));
    }
    ~FitsTarget()
    {
        if (m_file && m_memory)
            CloseHeaderFile();
        if (m_file) {
            int ignored = 0;
            Cfitsio().close_file(m_file, &ignored);
        }
        std::free(m_memory);
        if (!m_done)
            std::remove(FitsFileName(m_temp).constData());
    }
    FitsTarget(const FitsTarget&) = delete;
    FitsTarget& operator=(const FitsTarget&) = delete;

    int Create(int compression)
    {
        // Without CFITSIO no FITS file is written: the save fails as for a file that
        // cannot be made, and leaves nothing behind.
        if (!LoadCfitsio())
            return FILE_NOT_CREATED;
        int status = 0;
        if (compression == 0) {
            // Zeroed, and room for the headers of even long metadata lists: CFITSIO
            // looks at the bytes after the header when it closes the file.
            m_memorySize = kHeaderRoom;
            m_memory = std::calloc(1, m_memorySize);
            if (!m_memory ||
                Cfitsio().create_memfile(&m_file, &m_memory, &m_memorySize, kHeaderRoom, std::realloc, &status)) {
                m_file = nullptr;
                return status ? status : MEMORY_ALLOCATION;
            }
            return 0;
        }
        if (Cfitsio().create_diskfile(&m_file, FitsFileName(m_temp).constData(), &status)) {
            m_file = nullptr;
            return status;
        }
        Cfitsio().set_compression_type(m_file, CompressionType(compression), &status);
        return status;
    }

    // Creates the file and its primary image: `planes` planes (1 or 3) of width x
    // height samples, 16-bit unsigned when `wide`, else bytes.
    int CreateImage(int compression, bool wide, int width, int height, int planes = 1)
    {
        if (const int status = Create(compression))
            return status;
        int status = 0;
        long axes[3] = {width, height, planes};
        Cfitsio().create_img(m_file, wide ? USHORT_IMG : BYTE_IMG, planes > 1 ? 3 : 2, axes, &status);
        return status;
    }

    fitsfile* File() const { return m_file; }

    // Closes the compressed file and puts it in place of the target; the result of
    // the write.
    int Finish()
    {
        int status = 0;
        Cfitsio().close_file(m_file, &status);
        m_file = nullptr;
        if (status != 0)
            return status;
        return Rename();
    }

    // Writes the uncompressed file: the header CFITSIO formatted, then the data unit
    // that `fill` converts on up to `threads` threads (see FitsDataWriter::Write),
    // and puts the file in place of the target; the result of the write.
    template <class Fill>
    int FinishWithData(int planes, int width, int height, int sampleBytes, Fill fill, int threads = 1)
    {
        int status = 0;
        const QByteArray header = HeaderBytes(m_file, &status);
        if (status)
            return status;
        CloseHeaderFile();
        FitsDataWriter data;
        if (!data.Create(FitsFileName(m_temp)))
            return FILE_NOT_CREATED;
        if (!data.Write(header, planes, width, height, sampleBytes, threads, fill) || !data.Close())
            return WRITE_ERROR;
        return Rename();
    }

private:
    static constexpr std::size_t kHeaderRoom = 64 * 2880;

    // The memory file only holds the header: an empty image lets CFITSIO close it
    // without filling in a data unit.
    void CloseHeaderFile()
    {
        int ignored = 0;
        Cfitsio().update_key_lng(m_file, "NAXIS1", 0, nullptr, &ignored);
        ignored = 0;
        Cfitsio().close_file(m_file, &ignored);
        m_file = nullptr;
    }

    int Rename()
    {
        if (std::rename(FitsFileName(m_temp).constData(), FitsFileName(m_path).constData()) != 0)
            return FILE_NOT_CREATED;
        m_done = true;
        return 0;
    }

    QString m_path;
    QString m_temp;
    fitsfile* m_file = nullptr;
    void* m_memory = nullptr;
    std::size_t m_memorySize = 0;
    bool m_done = false;
};

void UpdateString(fitsfile* file, const char* keyword, const char* value, const char* comment, int* status)
{
    Cfitsio().update_key(file, TSTRING, keyword, const_cast<char*>(value), const_cast<char*>(comment), status);
}

void UpdateString(fitsfile* file, const QByteArray& keyword, const QByteArray& value, int* status)
{
    // COMMENT is a commentary keyword: it takes no value indicator.
    if (keyword == "COMMENT")
        Cfitsio().write_comment(file, value.constData(), status);
    else
        Cfitsio().update_key(file, TSTRING, keyword.constData(), const_cast<char*>(value.constData()), nullptr, status);
}

void UpdateUnsigned(fitsfile* file, const char* keyword, unsigned value, const char* comment, int* status)
{
    Cfitsio().update_key(file, TUINT, keyword, &value, const_cast<char*>(comment), status);
}

void UpdateDouble(fitsfile* file, const char* keyword, double value, const char* comment, int* status)
{
    Cfitsio().update_key(file, TDOUBLE, keyword, &value, const_cast<char*>(comment), status);
}

void UpdateFloat(fitsfile* file, const char* keyword, float value, const char* comment, int* status)
{
    Cfitsio().update_key(file, TFLOAT, keyword, &value, const_cast<char*>(comment), status);
}

// One channel of a row of B, G, R pixels.
template <class Sample>
void ChannelOfRow(const Sample* __restrict pixels, int channel, Sample* __restrict out, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = pixels[3 * x + channel];
}

// Writes the picture's rows top row first: one plane of grey bytes, or the R, G and
// B planes of an RGB image, each plane whole before the next, so the file grows in
// order. Bands of rows go through one reused buffer: CFITSIO writes large requests
// straight to the file. CFITSIO's status, or -1 without memory for the buffer.
template <class Sample>
int WritePlanes(fitsfile* file, int dataType, const PackedDib* image, int planes)
{
    const int width = image->biWidth;
    const int height = image->biHeight;
    const int band = std::max(1, std::min(height, int((1 << 20) / (std::size_t(width) * sizeof(Sample)))));
    std::unique_ptr<Sample[]> buffer(new (std::nothrow) Sample[std::size_t(width) * std::size_t(band)]);
    if (!buffer)
        return -1;
    int status = 0;
    for (int p = 0; p < planes && status == 0; ++p) {
        const int channel = 2 - p; // R, G, B from B, G, R pixels
        for (int top = 0; top < height && status == 0; top += band) {
            const int rows = std::min(band, height - top);
            for (int i = 0; i < rows; ++i) {
                const auto* pixels = reinterpret_cast<const Sample*>(DibRow(image, top + i));
                Sample* out = buffer.get() + std::size_t(i) * std::size_t(width);
                if (planes == 1)
                    std::memcpy(out, pixels, std::size_t(width) * sizeof(Sample));
                else
                    ChannelOfRow(pixels, channel, out, width);
            }
            LONGLONG first[3] = {1, top + 1, p + 1};
            Cfitsio().write_pixll(file, dataType, first, LONGLONG(rows) * width, buffer.get(), &status);
        }
    }
    return status;
}

// The samples of a one-plane raw frame, after its header.
const std::uint8_t* RawSamples(const PackedDib* frame)
{
    return reinterpret_cast<const std::uint8_t*>(frame) + frame->biSize;
}

bool IsWritableRawFrame(const PackedDib* frame)
{
    if (!frame || frame->biSize < sizeof(BITMAPINFOHEADER) || frame->biWidth <= 0 || frame->biHeight <= 0 ||
        frame->biBitCount < 1 || frame->biBitCount > 16)
        return false;
    const std::size_t bytes = std::size_t(frame->biSize) + std::size_t(frame->biWidth) *
                                                              std::size_t(frame->biHeight) *
                                                              RawSampleBytes(frame->biBitCount);
    return bytes <= DibBlockSize(frame);
}

void WriteMetadataOf(fitsfile* file, const FitsWriteOptions& a)
{
    if (!a.writeMetadata)
        return;
    const MetadataSnapshot defs = g_metadataDefs ? g_metadataDefs->SnapshotForSave() : MetadataSnapshot{};
    WriteFitsMetadata(file, defs, a);
}

// A one-plane image's keywords after the image's own: the metadata, the mosaic of
// a raw frame of `code`, and the depth of samples of 9 to 15 bits kept as they are.
int WriteMonoKeywords(fitsfile* file, std::uint32_t code, int bits, const FitsWriteOptions& a)
{
    WriteMetadataOf(file, a);
    int status = 0;
    for (const MosaicKeywords& mosaic : kMosaics) {
        if (mosaic.code != code)
            continue;
        UpdateString(file, "COLORTYP", mosaic.name, "Bayer mosaic", &status);
        UpdateString(file, "BAYERPAT", mosaic.name, "Bayer pattern", &status);
        UpdateUnsigned(file, "BAYOFFX", mosaic.offsetX, "Bayer offset X", &status);
        UpdateUnsigned(file, "BAYOFFY", mosaic.offsetY, "Bayer offset Y", &status);
    }
    if (bits >= 9 && bits <= 15 && !a.scaleTo16)
        UpdateUnsigned(file, "BITDEPTH", unsigned(bits), "Bit Depth", &status);
    return status;
}

// The shift that stretches samples of `bits` bits to 16 when asked to.
int StretchShift(int bits, const FitsWriteOptions& a)
{
    return bits >= 9 && bits <= 15 && a.scaleTo16 ? 16 - bits : 0;
}

int WriteMono(const QString& path, const PackedDib* frame, const FitsWriteOptions& a)
{
    if (!IsWritableRawFrame(frame))
        return kFitsNotWritten;
    const int bits = frame->biBitCount;
    const int width = frame->biWidth;
    const int height = frame->biHeight;
    const bool wide = bits > 8;

    FitsTarget target(path);
    if (const int status = target.CreateImage(a.compression, wide, width, height))
        return status;
    fitsfile* file = target.File();
    int status = 0;

    // A compressed image goes through CFITSIO's tiles, pixels first; otherwise the
    // header is written first and the data unit straight after it.
    const int shift = StretchShift(bits, a);
    const bool direct = a.compression == 0;
    if (!direct) {
        if (shift) {
            const std::size_t count = std::size_t(width) * std::size_t(height);
            std::unique_ptr<std::uint16_t[]> scaled(new (std::nothrow) std::uint16_t[count]);
            if (!scaled)
                return -1;
            const auto* in = reinterpret_cast<const std::uint16_t*>(RawSamples(frame));
            for (std::size_t i = 0; i < count; ++i)
                scaled[i] = std::uint16_t(in[i] << shift);
            status = WriteFitsRows(file, TUSHORT, width, height, scaled.get());
        } else {
            status = WriteFitsRows(file, wide ? TUSHORT : TBYTE, width, height, RawSamples(frame));
        }
        if (status)
            return status;
    }

    if (const int keywords = WriteMonoKeywords(file, frame->biCompression, bits, a))
        return keywords;
    if (!direct)
        return target.Finish();

    // The frame's rows are bottom-up: FITS row 1 is its last row.
    const std::size_t rowBytes = std::size_t(width) * (wide ? 2 : 1);
    const std::uint8_t* samples = RawSamples(frame);
    return target.FinishWithData(1, width, height, wide ? 2 : 1, [&](int top, int rows, std::uint8_t* const* out) {
        for (int i = 0; i < rows; ++i) {
            const std::uint8_t* in = samples + std::size_t(height - 1 - (top + i)) * rowBytes;
            std::uint8_t* to = out[0] + std::size_t(i) * rowBytes;
            if (wide)
                fits::EncodeU16(reinterpret_cast<const std::uint16_t*>(in), to, width, shift);
            else
                std::memcpy(to, in, rowBytes);
        }
        return true;
    });
}

// WriteGreyImage's result when the image is to be written in colour: its channels
// differ somewhere, or there was no memory for the one-plane copy.
constexpr int kWriteAsColour = -2;

// Writes an RGB image whose three channels are equal in every pixel as one plane of
// grey samples (8 bits, or the bits per channel of a high-depth image), the file a
// raw frame of those samples gives. An uncompressed image is tested and written in
// one pass, band by band: the first row holding a pixel whose channels differ ends
// the write, leaves no file and gives kWriteAsColour. A compressed image is tested
// first and handed to CFITSIO whole.
int WriteGreyImage(const QString& path, const PackedDib* image, const FitsWriteOptions& a)
{
    const int bits = image->biBitCount;
    if (image->biCompression != BI_RGB || image->biSize < sizeof(BITMAPINFOHEADER) ||
        (bits != 24 && !DibIsHighDepth(bits)))
        return kWriteAsColour;
    if (a.compression != 0) {
        if (!tessaro_checkgreyscale(image))
            return kWriteAsColour;
        PackedDib* grey = tessaro_convertgreyscale(image, 0);
        if (!grey)
            return kWriteAsColour;
        const int result = WriteMono(path, grey, a);
        Tessaro_Free(grey);
        return result;
    }

    const bool deep = bits != 24;
    const int greyBits = deep ? bits / 3 : 8;
    const int width = image->biWidth;
    const int height = image->biHeight;
    FitsTarget target(path);
    if (const int status = target.CreateImage(0, deep, width, height))
        return status;
    fitsfile* file = target.File();
    int status = 0;
    if (const int keywords = WriteMonoKeywords(file, kRawMono, greyBits, a))
        return keywords;

    // Taking the plane reads three times the bytes written: bands are worked on by a
    // few threads.
    const int shift = StretchShift(greyBits, a);
    const std::size_t rowBytes = std::size_t(width) * (deep ? 2 : 1);
    std::atomic<bool> differ{false};
    status = target.FinishWithData(
        1, width, height, deep ? 2 : 1,
        [&](int top, int rows, std::uint8_t* const* out) {
            for (int i = 0; i < rows; ++i) {
                const std::uint8_t* pixels = DibRow(image, top + i);
                std::uint8_t* to = out[0] + std::size_t(i) * rowBytes;
                const bool grey =
                    deep ? fits::GreyOfPixels16(reinterpret_cast<const std::uint16_t*>(pixels), to, width, shift)
                         : fits::GreyOfPixels8(pixels, to, width);
                if (!grey) {
                    differ = true;
                    return false;
                }
            }
            return true;
        },
        fits::BandThreads());
    return differ ? kWriteAsColour : status;
}

int WriteImage(const QString& path, const PackedDib* image, const FitsWriteOptions& a, bool onePlaneIfGrey)
{
    if (!image || image->biWidth <= 0 || image->biHeight <= 0 || DibComputeSize(image) > DibBlockSize(image))
        return kFitsNotWritten;
    const int bits = image->biBitCount;

    if (onePlaneIfGrey) {
        const int result = WriteGreyImage(path, image, a);
        if (result != kWriteAsColour)
            return result;
    }

    const bool deep = DibIsHighDepth(bits);
    const bool rgb = deep || bits == 24;
    if (!rgb && !(bits == 8 && DibIsGrayPalette(image)))
        return kFitsNotWritten;

    const int width = image->biWidth;
    const int height = image->biHeight;
    const int planes = rgb ? 3 : 1;

    FitsTarget target(path);
    if (const int status = target.CreateImage(a.compression, deep, width, height, planes))
        return status;
    fitsfile* file = target.File();
    int status = 0;

    // Planes R, G, B; row 1 of the file is the top row of the picture. A compressed
    // image goes through CFITSIO's tiles, pixels first; otherwise the header is
    // written first and the data unit straight after it.
    const bool direct = a.compression == 0;
    if (!direct) {
        if (deep)
            status = WritePlanes<std::uint16_t>(file, TUSHORT, image, planes);
        else
            status = WritePlanes<std::uint8_t>(file, TBYTE, image, planes);
        if (status)
            return status;
    }

    if (bits > 8)
        UpdateString(file, "COLORTYP", "RGB", "Color type", &status);
    if (deep)
        UpdateUnsigned(file, "BITDEPTH", unsigned(bits), "Bit Depth", &status);
    if (status)
        return status;
    WriteMetadataOf(file, a);
    if (!direct)
        return target.Finish();

    const int sampleBytes = deep ? 2 : 1;
    const std::size_t rowBytes = std::size_t(width) * std::size_t(sampleBytes);
    return target.FinishWithData(planes, width, height, sampleBytes, [&](int top, int rows, std::uint8_t* const* out) {
        for (int i = 0; i < rows; ++i) {
            const std::uint8_t* pixels = DibRow(image, top + i);
            const std::size_t at = std::size_t(i) * rowBytes;
            if (planes == 1)
                std::memcpy(out[0] + at, pixels, rowBytes);
            else if (deep)
                fits::SplitPlanes16(reinterpret_cast<const std::uint16_t*>(pixels), out[0] + at, out[1] + at,
                                    out[2] + at, width);
            else
                fits::SplitPlanes8(pixels, out[0] + at, out[1] + at, out[2] + at, width);
        }
        return true;
    });
}

} // namespace

QString FitsSoftwareText()
{
    const BrandInfo& brand = Brand();
    const QString name = brand.productDisplayName.isEmpty() ? brand.productName : brand.productDisplayName;
    if (!brand.versionPrefix.isEmpty())
        return QStringLiteral("%1 V%2.%3").arg(name, brand.versionPrefix, ProgramBuildPart());
    return QStringLiteral("%1 V%2").arg(name, ProgramVersionText());
}

int WriteFitsRows(fitsfile* file, int dataType, int width, int height, const void* samples)
{
    // Last row of the buffer first; CFITSIO gathers the rows in its own buffers.
    const std::size_t rowBytes = std::size_t(width) * (dataType == TUSHORT ? 2 : 1);
    const auto* in = static_cast<const std::uint8_t*>(samples);
    int status = 0;
    for (int y = 0; y < height && status == 0; ++y) {
        LONGLONG first[2] = {1, y + 1};
        Cfitsio().write_pixll(file, dataType, first, width,
                         const_cast<std::uint8_t*>(in + std::size_t(height - 1 - y) * rowBytes), &status);
    }
    return status;
}

void WriteFitsMetadata(fitsfile* file, const MetadataSnapshot& defs, const FitsWriteOptions& options)
{
    int status = 0;
    auto on = [&](const char* key) { return defs.IsEnabled(QString::fromLatin1(key)); };

    if (HasText(options.observationDate) && on("datetimeorg"))
        UpdateString(file, "DATE-OBS", options.observationDate, "date of the observation", &status);
    if (HasText(options.fileDate) && on("datetimedig"))
        UpdateString(file, "DATE", options.fileDate, "date of file creation", &status);
    if (options.exposure > 0 && on("exptime"))
        UpdateDouble(file, "EXPTIME", options.exposure, "Exposure time in seconds", &status);
    if (options.exposure > 0 && on("exposure"))
        UpdateDouble(file, "EXPOSURE", options.exposure, "Exposure time in seconds", &status);
    if (options.gain > 0 && on("gain"))
        UpdateUnsigned(file, "GAIN", options.gain, "Analog Gain", &status);
    if (options.pixelWidth > 0 && on("xpixsz"))
        UpdateFloat(file, "XPIXSZ", options.pixelWidth, "Pixel Width in microns", &status);
    if (options.pixelHeight > 0 && on("ypixsz"))
        UpdateFloat(file, "YPIXSZ", options.pixelHeight, "Pixel Height in microns", &status);
    if (options.binning > 0 && on("xbinning"))
        UpdateUnsigned(file, "XBINNING", unsigned(options.binning), "Binning level along the X-axis", &status);
    if (options.binning > 0 && on("ybinning"))
        UpdateUnsigned(file, "YBINNING", unsigned(options.binning), "Binning level along the Y-axis", &status);
    if (HasText(options.cameraModel) && on("model"))
        UpdateString(file, "INSTRUME", options.cameraModel, "Camera Model", &status);
    if (HasText(options.objectName) && on("object"))
        UpdateString(file, "OBJECT", options.objectName, "name of observed object", &status);
    if (HasText(options.sensorTemperature) && on("ccdtemp"))
        UpdateDouble(file, "CCD-TEMP", LeadingDouble(QString::fromUtf8(options.sensorTemperature)),
                     "actual measured sensor temperature in degrees C", &status);
    if (HasText(options.sensorSetPoint) && on("settemp"))
        UpdateDouble(file, "SET-TEMP", LeadingDouble(QString::fromUtf8(options.sensorSetPoint)),
                     "sensor temperature setpoint in degrees C", &status);
    if (HasText(options.imageType) && on("imagetype"))
        UpdateString(file, "IMAGETYP", options.imageType, "type of image", &status);

    const bool creator = on("creator");
    const bool program = on("program");
    const bool swcreate = on("swcreate");
    if (creator || program || swcreate) {
        const QByteArray software = FitsSoftwareText().toUtf8();
        const char* taskComment = "the name of the software task that created the file";
        if (creator)
            UpdateString(file, "CREATOR", software.constData(), taskComment, &status);
        if (program)
            UpdateString(file, "PROGRAM", software.constData(), taskComment, &status);
        if (swcreate)
            UpdateString(file, "SWCREATE", software.constData(),
                         "string indicating the software used to create the file", &status);
    }
    if (options.timestamp != 0 && on("timestamp")) {
        LONGLONG stamp = options.timestamp;
        Cfitsio().update_key(file, TLONGLONG, "TIMESTAM", &stamp, const_cast<char*>("timestamp in microseconds"),
                        &status);
        UpdateUnsigned(file, "SEQUENCE", options.sequence, "sequence number", &status);
    }

    // The values the user typed for the other fields.
    for (const MetadataField& field : defs.fields) {
        if (!field.enabled || field.fitsKeyword.isEmpty() || field.value.isEmpty() || field.IsAuto())
            continue;
        const QByteArray keyword = field.fitsKeyword.toLatin1();
        if (field.kind == QLatin1String("real")) {
            double value = LeadingDouble(field.value);
            Cfitsio().update_key(file, TDOUBLE, keyword.constData(), &value, nullptr, &status);
        } else if (field.kind == QLatin1String("latitude") || field.kind == QLatin1String("longitude")) {
            double value = 0;
            if (ParseMetadataNumber(field.value, value, field.kind == QLatin1String("latitude")))
                Cfitsio().update_key(file, TDOUBLE, keyword.constData(), &value, nullptr, &status);
        } else {
            UpdateString(file, keyword, field.value.toUtf8(), &status);
        }
    }

    for (const UserFitsField& field : defs.userFields) {
        if (!field.enabled || field.value.isEmpty())
            continue;
        const QByteArray keyword = field.name.toLatin1();
        if (field.type == QLatin1String("int")) {
            int value = int(LeadingInteger(field.value));
            Cfitsio().update_key(file, TINT, keyword.constData(), &value, nullptr, &status);
        } else if (field.type == QLatin1String("real")) {
            double value = LeadingDouble(field.value);
            Cfitsio().update_key(file, TDOUBLE, keyword.constData(), &value, nullptr, &status);
        } else {
            UpdateString(file, keyword, field.value.toUtf8(), &status);
        }
    }
}

FitsWriteOptions CaptureFitsOptions(const ImageMetadata& meta, int compression, int scaleTo16, double exposure)
{
    FitsWriteOptions options;
    options.writeMetadata = true;
    options.gain = std::uint32_t(meta.gain);
    options.cameraModel = meta.cameraModel;
    options.pixelWidth = meta.pixelWidth;
    options.pixelHeight = meta.pixelHeight;
    options.binning = meta.binning;
    options.observationDate = meta.dateTimeOriginal;
    options.fileDate = meta.dateTimeDigitized;
    options.objectName = meta.objectName;
    options.sensorTemperature = meta.sensorTemperature;
    options.sensorSetPoint = meta.setTemperature;
    options.imageType = meta.imageType;
    options.timestamp = std::int64_t((std::uint64_t(meta.timeStampHigh) << 32) | meta.timeStampLow);
    options.sequence = meta.sequenceNumber;
    options.exposure = exposure;
    options.compression = compression;
    options.scaleTo16 = scaleTo16;
    options.onePlaneIfGrey = meta.monoSwitch != 0;
    return options;
}

int WriteFitsImage(const QString& path, const PackedDib* image, const FitsWriteOptions& options)
{
    return WriteImage(path, image, options, options.onePlaneIfGrey);
}

int WriteFitsMono(const QString& path, const PackedDib* image, const FitsWriteOptions& options)
{
    return WriteMono(path, image, options);
}

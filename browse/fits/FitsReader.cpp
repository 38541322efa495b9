#include "browse/fits/FitsReader.h"

#include "browse/fits/FitsIo.h"
#include "libs/tessaro/RawFrame.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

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
        fits_close_file(file, &status);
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

// One row of the R, G and B planes into B, G, R pixels (the planes never overlap
// the image).
template <class Sample>
void MergeRow(const Sample* r, const Sample* g, const Sample* b, Sample* __restrict out, int width)
{
    for (int x = 0; x < width; ++x) {
        out[3 * x] = b[x];
        out[3 * x + 1] = g[x];
        out[3 * x + 2] = r[x];
    }
}

template <class Sample>
void FillGrey(PackedDib* image, const Sample* samples)
{
    const int width = image->biWidth;
    for (int y = 0; y < image->biHeight; ++y) {
        const Sample* in = samples + std::size_t(y) * std::size_t(width);
        MergeRow(in, in, in, reinterpret_cast<Sample*>(DibRow(image, y)), width);
    }
}

// Reads the three planes row by row into the image: FITS row 1 is the top row.
template <class Sample>
bool ReadPlaneRows(fitsfile* file, int dataType, PackedDib* image, Sample* row)
{
    const int width = image->biWidth;
    int status = 0;
    int anyNull = 0;
    for (int y = 0; y < image->biHeight; ++y) {
        for (int p = 0; p < 3; ++p) {
            LONGLONG first[3] = {1, y + 1, p + 1};
            if (fits_read_pixll(file, dataType, first, width, nullptr, row + std::size_t(p) * std::size_t(width),
                                &anyNull, &status))
                return false;
        }
        MergeRow(row, row + width, row + 2 * std::size_t(width), reinterpret_cast<Sample*>(DibRow(image, y)), width);
    }
    return true;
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
    const qint64 fileSize = QFileInfo(path).size();
    int status = 0;
    fitsfile* raw = nullptr;
    if (fits_open_diskfile(&raw, FitsFileName(path).constData(), READONLY, &status) || !raw)
        return nullptr;
    FitsHandle file(raw);

    int hduType = 0;
    if (fits_get_hdu_type(file.get(), &hduType, &status) || hduType != IMAGE_HDU)
        return nullptr;
    int naxis = 0;
    if (fits_get_img_dim(file.get(), &naxis, &status) || (naxis != 2 && naxis != 3))
        return nullptr;
    LONGLONG axes[3] = {0, 0, 0};
    if (fits_get_img_sizell(file.get(), naxis, axes, &status))
        return nullptr;
    const int planes = naxis == 3 ? 3 : 1;
    if (naxis == 3 && axes[2] != 3)
        return nullptr;
    int bitpix = 8;
    if (fits_get_img_type(file.get(), &bitpix, &status) || (bitpix != BYTE_IMG && bitpix != SHORT_IMG))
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

    // A one-plane image is read whole: it may be a mosaic for the demosaicing
    // entry. Three planes go row by row straight into the image (the high-depth
    // forms share the 48-bit layout; the bit count is settled below).
    HeldBuffer samples;
    DibHandle image;
    int anyNull = 0;
    if (planes == 1) {
        samples.block = std::malloc(std::size_t(count) * std::size_t(sampleBytes));
        LONGLONG first[2] = {1, 1};
        if (!samples.block || fits_read_pixll(file.get(), sampleBytes == 1 ? TBYTE : TUSHORT, first,
                                              LONGLONG(count), nullptr, samples.block, &anyNull, &status))
            return nullptr;
    } else {
        image.reset(DibCreate(width, height, sampleBytes == 1 ? 24 : 48));
        samples.block = std::malloc(std::size_t(width) * 3 * std::size_t(sampleBytes));
        if (!image || !samples.block)
            return nullptr;
        const bool ok = sampleBytes == 1
                            ? ReadPlaneRows(file.get(), TBYTE, image.get(), static_cast<std::uint8_t*>(samples.block))
                            : ReadPlaneRows(file.get(), TUSHORT, image.get(),
                                            static_cast<std::uint16_t*>(samples.block));
        if (!ok)
            return nullptr;
    }

    // Values up to the FITS limit of 68 characters fit the buffer.
    char colorType[FLEN_VALUE] = {};
    fits_read_key_str(file.get(), "COLORTYP", colorType, nullptr, &status);
    status = 0;
    long bitDepth = 0;
    if (sampleBytes == 2) {
        fits_read_key_lng(file.get(), "BITDEPTH", &bitDepth, nullptr, &status);
        status = 0;
    }
    file.reset();

    const std::uint32_t pattern = planes == 1 ? PatternCode(colorType) : 0;
    const WrenloxDeBayerV2Fn demosaic = g_demosaic;
    const int channelDepth = bitDepth >= 9 && bitDepth <= 16 ? int(bitDepth) : 16;
    ResultDepth depth;
    if (sampleBytes == 2) {
        if (planes == 3 && DibIsHighDepth(int(bitDepth)))
            depth = {int(bitDepth), 0};
        else
            depth = DepthOfChannel(channelDepth);
    }
    if (planes == 3) {
        image->biBitCount = std::uint16_t(sampleBytes == 1 ? 24 : depth.bitCount);
    } else {
        image.reset(DibCreate(width, height, sampleBytes == 1 ? 24 : depth.bitCount));
        if (!image)
            return nullptr;
        if (pattern != 0 && demosaic) {
            FlipRows(samples.block, width, height, sampleBytes);
            demosaic(pattern, width, height, samples.block, DibBits(image.get()),
                     std::uint8_t(sampleBytes == 1 ? 8 : channelDepth), std::uint8_t(sampleBytes == 1 ? 24 : 48));
        } else if (sampleBytes == 1) {
            FillGrey(image.get(), static_cast<const std::uint8_t*>(samples.block));
        } else {
            FillGrey(image.get(), static_cast<const std::uint16_t*>(samples.block));
        }
    }
    SettleSamples(image.get(), depth.shift);
    return image.release();
}

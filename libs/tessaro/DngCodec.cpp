// DNG: raw frames of the capture path are written as one-plane raw images with
// their colour filter mosaic (or as linear grey for a mono frame) through libtiff.
// Such files are read back here and developed with a plain demosaic; DNG files of
// other cameras go to LibRaw. Either way the result is a developed colour image,
// reported as a camera raw read (which is never written back in place).

#include "libs/tessaro/Codecs.h"

#include "libs/tessaro/FileMetadata.h"
#include "libs/tessaro/RawFrame.h"
#include "libs/tessaro/Tessaro.h"
#include "libs/tessaro/TiffIo.h"
#include "libs/tessaro/TiffMetadata.h"

#include <opencv2/imgproc.hpp>

#include <cstring>

namespace tessaro {
namespace {

// Writes raw frames as one-plane DNG files and reads DNG files into developed colour images.
// Decode first picks the full-size directory and tries DecodeOwnDng; if that declines without
// setting an error, the same input goes to DecodeWithLibRaw. Encode sets the tags, then writes
// strips, directory and Exif data in that order. The two sides are tied together: DecodeOwnDng
// accepts the layout, mosaic, zero black level and white level that Encode stores, so a change in
// one needs a look at the other.
constexpr std::uint16_t kLinearRaw = 34892;

// XYZ (D65) to linear sRGB: what the sensor's colours are taken to be, since the
// camera gives no calibration of its own.
constexpr double kColorMatrix[9] = {3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                                    0.0415560, 0.0556434,  -0.2040259, 1.0572252};

// Sets a float-valued array tag, whichever float width libtiff takes for it.
void SetFloats(TIFF* tif, ttag_t tag, const double* values, int count)
{
    // An unknown tag has no field entry and is skipped silently.
    const TIFFField* field = TIFFFieldWithTag(tif, tag);
    if (!field)
        return;
    const bool passCount = TIFFFieldPassCount(field);
    // TIFFSetField is variadic and cannot convert its arguments, so the array has to have exactly
    // the element width that libtiff expects for the tag.
    if (TIFFFieldSetGetSize(field) == 8) {
        if (passCount)
            TIFFSetField(tif, tag, std::uint16_t(count), values);
        else
            TIFFSetField(tif, tag, values);
    } else {
        // Room for the largest array passed here, the 3 x 3 matrix; count must not exceed 9.
        float f[9];
        for (int i = 0; i < count && i < 9; ++i)
            f[i] = float(values[i]);
        if (passCount)
            TIFFSetField(tif, tag, std::uint16_t(count), f);
        else
            TIFFSetField(tif, tag, f);
    }
}

// True when the bytes are a TIFF file whose first directory has a DNG version tag.
bool HasDngVersion(Bytes h)
{
    if (!LooksLikeTiff(h))
        return false;
    // TIFF files start with "II" for little-endian or "MM" for big-endian order. The two readers
    // below follow it and do no bounds checks of their own.
    const bool le = h[0] == 'I';
    auto u16 = [&](std::size_t at) -> std::uint32_t { return le ? (h[at] | (h[at + 1] << 8)) : ((h[at] << 8) | h[at + 1]); };
    auto u32 = [&](std::size_t at) -> std::uint64_t { return le ? (u16(at) | (std::uint64_t(u16(at + 2)) << 16)) : ((std::uint64_t(u16(at)) << 16) | u16(at + 2)); };
    // Version 43 is BigTIFF, with 64-bit offsets and counts in place of 32-bit offsets and a
    // 16-bit count.
    const bool big = (le ? h[2] : h[3]) == 43;
    std::uint64_t ifd;
    std::uint64_t count;
    std::size_t entry;
    if (big) {
        if (h.size() < 16)
            return false;
        ifd = le ? (u32(8) | (u32(12) << 32)) : ((u32(8) << 32) | u32(12));
        // Leaves room for the 8-byte entry count that is read next.
        if (ifd > h.size() - 8)
            return false;
        count = le ? (u32(ifd) | (u32(ifd + 4) << 32)) : ((u32(ifd) << 32) | u32(ifd + 4));
        ifd += 8;
        // Bytes per directory entry: 20 in BigTIFF, 12 in classic TIFF.
        entry = 20;
    } else {
        ifd = u32(4);
        if (ifd > h.size() - 2)
            return false;
        count = u16(ifd);
        ifd += 2;
        entry = 12;
    }
    // Stops at the last entry that lies wholly inside the bytes, so a large count or a cut-off
    // directory cannot lead past the end.
    for (std::uint64_t i = 0; i < count && ifd + (i + 1) * entry <= h.size(); ++i)
        if (u16(std::size_t(ifd + i * entry)) == TIFFTAG_DNGVERSION)
            return true;
    return false;
}

int OpenCvBayerCode(const std::array<std::uint8_t, 4>& cell)
{
    // OpenCV names a mosaic by the second row's second and third pixels.
    switch (RawCodeOfMosaic(cell)) {
    // In an RGGB mosaic the second row runs G, B, G, B, so its second and third pixels are B and
    // G, which gives OpenCV's BG.
    case kRawRggb: return cv::COLOR_BayerBG2BGR;
    case kRawBggr: return cv::COLOR_BayerRG2BGR;
    case kRawGrbg: return cv::COLOR_BayerGB2BGR;
    case kRawGbrg: return cv::COLOR_BayerGR2BGR;
    default: return -1;
    }
}

// 16-bit samples whose white level is a high-depth form's full scale keep it;
// any other level is spread over 16 bits.
int BitsForWhiteLevel(std::uint32_t white)
{
    switch (white) {
    // 1023 is the full scale of 10 bits, and three such channels make 30; 12 and 14 bits give 36
    // and 42 in the same way.
    case 1023: return 30;
    case 4095: return 36;
    case 16383: return 42;
    default: return 48;
    }
}

// Reads a directory of our own layout: uncompressed strips of one 8- or 16-bit
// plane, a 2 x 2 mosaic or linear grey, no black level. False (with nothing
// decoded) for anything else.
bool DecodeOwnDng(TIFF* tif, DecodeJob& job)
{
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, samples = 1, compression = 0, photometric = 0, planar = PLANARCONFIG_CONTIG;
    // These three tags have no usable default, so a directory lacking one is declined. The plain
    // returns from here to the black level test leave job.error untouched, which Decode takes as
    // leave to try LibRaw.
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) ||
        !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
        return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (compression != COMPRESSION_NONE || samples != 1 || (bits != 8 && bits != 16) || TIFFIsTiled(tif))
        return false;
    std::optional<std::array<std::uint8_t, 4>> cell;
    if (photometric == PHOTOMETRIC_CFA) {
        std::uint16_t* dim = nullptr;
        std::uint16_t patternCount = 0;
        std::uint8_t* pattern = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, &dim) || !dim || dim[0] != 2 || dim[1] != 2 ||
            !TIFFGetField(tif, TIFFTAG_CFAPATTERN, &patternCount, &pattern) || patternCount != 4 || !pattern)
            return false;
        // Copied by value, because the pattern pointer refers to memory that libtiff owns.
        cell = std::array<std::uint8_t, 4>{pattern[0], pattern[1], pattern[2], pattern[3]};
        if (!RawCodeOfMosaic(*cell))
            return false;
    } else if (photometric != kLinearRaw) {
        return false;
    }
    std::uint16_t blackCount = 0;
    void* black = nullptr;
    // Nothing below subtracts a black level, so a file whose first value is not zero is declined.
    // The pointer's element type depends on the width libtiff uses for this tag.
    if (TIFFGetField(tif, TIFFTAG_BLACKLEVEL, &blackCount, &black) && black && blackCount) {
        const TIFFField* field = TIFFFieldWithTag(tif, TIFFTAG_BLACKLEVEL);
        const double b0 = TIFFFieldSetGetSize(field) == 8 ? static_cast<double*>(black)[0] : static_cast<float*>(black)[0];
        if (b0 != 0)
            return false;
    }
    std::uint32_t white = bits == 8 ? 255 : 65535;
    std::uint16_t whiteCount = 0;
    std::uint32_t* whiteLevels = nullptr;
    // The lower bound of 1 keeps the scaling below from dividing by zero; the upper one is the
    // largest value a sample can hold.
    if (TIFFGetField(tif, TIFFTAG_WHITELEVEL, &whiteCount, &whiteLevels) && whiteLevels && whiteCount)
        white = std::clamp<std::uint32_t>(whiteLevels[0], 1, bits == 8 ? 255 : 65535);

    const int outBits = bits == 8 ? 24 : BitsForWhiteLevel(white);
    if (!job.CheckImageSize(width, height, 48))
        return false;
    const std::size_t sampleBytes = bits / 8;
    const std::size_t rowBytes = std::size_t(width) * sampleBytes;
    // A freshly created matrix has no gaps between rows, so a strip of several rows can be read
    // straight into it.
    cv::Mat plane(int(height), int(width), bits == 8 ? CV_8UC1 : CV_16UC1);
    std::uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // A missing tag defaults to a huge number that means one strip for the whole image; the clamp
    // turns that into the height and keeps the loop's step above zero.
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, height);
    for (std::uint32_t first = 0; first < height; first += rowsPerStrip) {
        // The last strip may be shorter: 1000 rows in strips of 300 are read as 300, 300, 300 and
        // 100.
        const std::uint32_t count = std::min(rowsPerStrip, height - first);
        const tmsize_t want = tmsize_t(rowBytes * count);
        if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, first, 0), plane.ptr(int(first)), want) < want)
            return job.Fail(TruncatedText());
    }
    cv::Mat colour;
    if (cell) {
        // OpenCV delivers B, G, R, the order of the image rows, so no channel swap is needed
        // later.
        cv::cvtColor(plane, colour, OpenCvBayerCode(*cell));
    } else {
        cv::cvtColor(plane, colour, cv::COLOR_GRAY2BGR);
        job.info->monoSwitch = 1;
    }
    PackedDib* dib = job.CreateImage(width, height, outBits);
    if (!dib)
        return false;
    job.image.reset(dib);
    // The highest value of one channel: 30 bits give (1 << 10) - 1 = 1023.
    const int fullScale = outBits == 24 ? 255 : outBits == 48 ? 65535 : (1 << (outBits / 3)) - 1;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* out = DibRow(dib, int(y));
        if (bits == 8) {
            std::memcpy(out, colour.ptr(int(y)), std::size_t(width) * 3);
            continue;
        }
        const auto* in = colour.ptr<std::uint16_t>(int(y));
        auto* o = reinterpret_cast<std::uint16_t*>(out);
        for (std::size_t i = 0; i < std::size_t(width) * 3; ++i) {
            const std::uint32_t v = std::min<std::uint32_t>(in[i], white);
            // Adding half the white level rounds to nearest. With white 2047 and full scale 65535,
            // a sample of 1000 becomes 32015 and one of 2047 becomes 65535.
            o[i] = std::uint16_t(white == std::uint32_t(fullScale) ? v : (std::uint64_t(v) * fullScale + white / 2) / white);
        }
    }
    return true;
}

// The codec object holds no state; whatever a read or write needs travels in the job.
class Dng final : public ImageCodec
{
public:
    int Format() const override { return TESSARO_FMT_DNG; }
    bool Recognizes(Bytes head) const override { return HasDngVersion(head); }

    bool Decode(DecodeJob& job) const override
    {
        // Set before anything can fail, so a failed read carries this format too.
        job.info->format = TESSARO_FMT_CAMERA_RAW;
        bool own = false;
        {
            // The block ends the life of the TIFF handle before LibRaw opens the same input.
            TiffFile file = TiffFile::OpenRead(job.input, job.MemoryBudget());
            if (!file)
                return job.Fail(file.Error());
            TIFF* tif = file.Handle();
            if (SelectRawDirectory(tif))
                own = DecodeOwnDng(tif, job);
            // An error text means that DecodeOwnDng took the file on and failed, so LibRaw is not
            // tried.
            if (!own && !job.error.isEmpty())
                return false;
        }
        if (!own && !DecodeWithLibRaw(job))
            return false;
        job.info->format = TESSARO_FMT_CAMERA_RAW;
        FileMetadata meta;
        // Only for files decoded here: DecodeWithLibRaw has already filled the record from its own
        // parser.
        if (own && !job.imageOnly && ReadExifBlock(job.input, &meta))
            ApplyMetadataToRecord(meta, *job.info);
        return true;
    }

    bool CanEncode(const PackedDib& image) const override { return IsRawFrame(&image); }

    bool Encode(EncodeJob& job) const override
    {
        const PackedDib* frame = job.image;
        if (!IsRawFrame(frame))
            return job.Fail(QStringLiteral("DNG stores raw camera frames only"));
        const std::uint32_t width = std::uint32_t(frame->biWidth);
        const std::uint32_t height = std::uint32_t(frame->biHeight);
        const int bits = frame->biBitCount;
        const std::uint16_t storedBits = bits <= 8 ? 8 : 16;
        const std::size_t rowBytes = std::size_t(width) * RawSampleBytes(bits);
        // Empty for a mono frame, which is then stored as linear grey without mosaic or colour
        // tags.
        const auto cell = RawMosaic(frame->biCompression);
        FileMetadata meta = MetadataOfRecord(*job.info);
        const QByteArray model = meta.model.isEmpty() ? QByteArrayLiteral("Camera") : meta.model;
        // The extra 64 KiB leave room for tags and directories, so the buffer seldom has to grow.
        job.output.reserve(rowBytes * height + 65536);

        // Classic TIFF offsets are 32 bits wide. The flag turns on at 256 MiB below that limit,
        // which leaves space for what is stored besides the pixels.
        TiffFile file = TiffFile::OpenWrite(&job.output, rowBytes * height > 0xF0000000ull);
        if (!file)
            return job.Fail(NoMemoryText());
        TIFF* tif = file.Handle();
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, storedBits);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(1));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        // Strips of about 256 KiB: rows of 8000 bytes give 32 rows per strip. A row longer than
        // that still gets a strip of its own.
        const std::uint32_t stripRows = std::max<std::uint32_t>(1, std::uint32_t((256 * 1024) / rowBytes));
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, stripRows);
        if (cell) {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
            const std::uint16_t dim[2] = {2, 2};
            TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, dim);
            TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, cell->data());
            // The values 0, 1 and 2 stand for red, green and blue, and layout 1 below is a
            // rectangular grid.
            const std::uint8_t planeColours[3] = {0, 1, 2};
            TIFFSetField(tif, TIFFTAG_CFAPLANECOLOR, 3, planeColours);
            TIFFSetField(tif, TIFFTAG_CFALAYOUT, std::uint16_t(1));
        } else {
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, kLinearRaw);
        }
        // The file follows DNG 1.4 and can be read by software that knows 1.1. HasDngVersion later
        // finds the file by the first of these tags.
        const std::uint8_t version[4] = {1, 4, 0, 0};
        const std::uint8_t backward[4] = {1, 1, 0, 0};
        TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
        TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, backward);
        TIFFSetField(tif, TIFFTAG_MAKE, "Camera");
        TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, model.constData());
        if (cell) {
            SetFloats(tif, TIFFTAG_COLORMATRIX1, kColorMatrix, 9);
            // Light source 21 is D65, matching the white point of kColorMatrix. The neutral of 1,
            // 1, 1 below asks readers for no white balance gain.
            TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, std::uint16_t(21));
            const double neutral[3] = {1.0, 1.0, 1.0};
            SetFloats(tif, TIFFTAG_ASSHOTNEUTRAL, neutral, 3);
        }
        const double black[1] = {0.0};
        SetFloats(tif, TIFFTAG_BLACKLEVEL, black, 1);
        // A 12-bit frame stores 4095, from which BitsForWhiteLevel picks a 36-bit image when the
        // file is read back.
        const std::uint32_t white = (1u << bits) - 1;
        TIFFSetField(tif, TIFFTAG_WHITELEVEL, std::uint16_t(1), &white);
        SetTiffTextTags(tif, meta);
        const bool exif = NeedsExifDirectories(meta);
        // The Exif entries have to be in the main directory before it is written; their contents
        // follow after it through WriteExifDirectories.
        if (exif)
            ReserveExifDirectories(tif, meta);

        std::vector<std::uint8_t> strip(rowBytes * stripRows);
        for (std::uint32_t first = 0, index = 0; first < height; first += stripRows, ++index) {
            const std::uint32_t count = std::min(stripRows, height - first);
            // Rows are gathered one by one through RawRow, so the frame's own row order and
            // spacing do not reach the file.
            for (std::uint32_t r = 0; r < count; ++r)
                std::memcpy(strip.data() + r * rowBytes, RawRow(frame, int(first + r)), rowBytes);
            if (TIFFWriteEncodedStrip(tif, index, strip.data(), tmsize_t(rowBytes * count)) < 0)
                return job.Fail(file.Error().isEmpty() ? QStringLiteral("DNG writing failed") : file.Error());
        }
        // The order matters: main directory, then the Exif directories it refers to, then closing.
        // The first failure skips the rest.
        if (!TIFFWriteDirectory(tif) || (exif && !WriteExifDirectories(tif, meta)) || !file.Close())
            return job.Fail(file.Error().isEmpty() ? QStringLiteral("DNG writing failed") : file.Error());
        return true;
    }

private:
    // The full-size raw image: the first directory, or the sub-directory that holds
    // it when the first is a preview.
    static bool SelectRawDirectory(TIFF* tif)
    {
        // TIFFGetField leaves the variable alone when the tag is missing, so a directory without
        // it counts as full size.
        std::uint32_t type = 0;
        TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &type);
        if ((type & FILETYPE_REDUCEDIMAGE) == 0)
            return true;
        std::uint16_t count = 0;
        toff_t* offsets = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_SUBIFD, &count, &offsets) || !offsets)
            return false;
        // The offsets belong to the directory that the first switch replaces.
        std::vector<toff_t> subs;
        for (std::uint16_t i = 0; i < count; ++i)
            subs.push_back(offsets[i]);
        for (toff_t offset : subs) {
            // An unreadable sub-directory is passed over. On success the chosen one stays current,
            // and DecodeOwnDng reads its tags from there.
            if (!TIFFSetSubDirectory(tif, offset))
                continue;
            // Reset for each directory; otherwise one without the tag would inherit the previous
            // directory's value.
            type = 0;
            TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &type);
            if ((type & FILETYPE_REDUCEDIMAGE) == 0)
                return true;
        }
        return false;
    }
};

} // namespace

const ImageCodec& DngCodec()
{
    static const Dng codec;
    return codec;
}

} // namespace tessaro

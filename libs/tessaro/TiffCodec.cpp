// TIFF through libtiff: grey, palette and RGB images of 1 to 16 bits in strips or
// tiles, any compression libtiff decodes; other colour spaces through libtiff's
// RGBA reader. Multi-page files give their first page. The measurement block
// travels in a private tag.

#include "libs/tessaro/Codecs.h"

#include "libs/tessaro/ChannelOrder.h"
#include "libs/tessaro/FileMetadata.h"
#include "libs/tessaro/RowBands.h"
#include "libs/tessaro/SaveSource.h"
#include "libs/tessaro/Tessaro.h"
#include "libs/tessaro/TiffIo.h"
#include "libs/tessaro/TiffMetadata.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

namespace tessaro {
namespace {

// The compressions behind the option values 0 to 3.
constexpr std::uint16_t kCompressions[] = {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE,
                                           COMPRESSION_JPEG};

int OptionOfCompression(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_LZW: return 1;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 2;
    case COMPRESSION_JPEG: return 3;
    default: return 0;
    }
}

enum class Target
{
    Bilevel,     // 1-bit, black and white
    Index,       // palette indices of 1, 4 or 8 bits kept as they are
    Index2,      // 2-bit palette indices spread to 8 bits
    GreySmall,   // 2- or 4-bit grey scaled to 8 bits
    Grey8,
    Grey16,
    Rgb8,
    Rgb16,
};

struct Layout
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 1;
    std::uint16_t samples = 1;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    Target target = Target::Grey8;
    int outBits = 8;
    int fullScale = 0;    // 16-bit targets: 1023, 4095, 16383 or 65535
    bool invert = false;  // white is zero

    std::size_t PixelBits() const { return std::size_t(bits) * (planar == PLANARCONFIG_CONTIG ? samples : 1); }
    std::size_t RowBytes() const { return (std::size_t(width) * std::size_t(bits) * samples + 7) / 8; }
};

// Gives back the file's bytes of the strips or tiles, of every plane, that hold
// rows [first, first + count) once those rows are done with; the rows start a
// strip or a row of tiles.
void ReleaseStriles(TIFF* tif, const Layout& layout, const DecodeJob& job, std::uint32_t first, std::uint32_t count)
{
    if (!job.inputMapped)
        return;
    const bool tiled = TIFFIsTiled(tif);
    std::uint32_t unit = 0, tileWidth = 1;
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit);
    } else {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
    }
    unit = std::max<std::uint32_t>(unit, 1);
    tileWidth = std::max<std::uint32_t>(tileWidth, 1);
    const int planes = layout.planar == PLANARCONFIG_SEPARATE ? layout.samples : 1;
    for (int plane = 0; plane < planes; ++plane) {
        for (std::uint64_t row = first; row < std::uint64_t(first) + count; row += unit) {
            for (std::uint32_t x = 0; x < (tiled ? layout.width : 1); x += tileWidth) {
                const std::uint32_t strile = tiled ? TIFFComputeTile(tif, x, std::uint32_t(row), 0, tsample_t(plane))
                                                   : TIFFComputeStrip(tif, std::uint32_t(row), tsample_t(plane));
                job.ReleaseInput(std::size_t(TIFFGetStrileOffset(tif, strile)),
                                 std::size_t(TIFFGetStrileByteCount(tif, strile)));
            }
        }
    }
}

// Decoded strips larger than this are read a band of rows at a time.
constexpr std::uint64_t kLargeStripBytes = std::uint64_t(4) << 20;
constexpr std::size_t kScanlineBandBytes = std::size_t(1) << 20;

// Reads the image in bands of rows, top to bottom, with the samples of a pixel
// side by side whatever the file's strips, tiles and planes.
class BandReader
{
public:
    BandReader(TIFF* tif, const Layout& layout, Bytes file) : m_tif(tif), m_layout(layout), m_file(file)
    {
        m_tiled = TIFFIsTiled(tif);
        if (m_tiled) {
            TIFFGetField(tif, TIFFTAG_TILEWIDTH, &m_tileWidth);
            TIFFGetField(tif, TIFFTAG_TILELENGTH, &m_bandRows);
        } else {
            TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &m_bandRows);
        }
        m_bandRows = std::min(std::max<std::uint32_t>(m_bandRows, 1), layout.height);
        // Uncompressed strips of whole bytes in the machine's order are used where
        // they lie in the file, without a copy.
        std::uint16_t compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
        m_inPlace = !m_tiled && compression == COMPRESSION_NONE &&
                    (layout.planar == PLANARCONFIG_CONTIG || layout.samples == 1) &&
                    (layout.bits == 8 || (layout.bits == 16 && !TIFFIsByteSwapped(tif)));
        // A compressed strip of many megabytes (some programs store the whole
        // picture as one) is decoded a band of rows at a time rather than whole.
        const bool contiguous = layout.planar == PLANARCONFIG_CONTIG || layout.samples == 1;
        m_scanlines = !m_tiled && !m_inPlace && contiguous &&
                      std::uint64_t(layout.RowBytes()) * m_bandRows > kLargeStripBytes &&
                      std::uint64_t(TIFFScanlineSize64(tif)) == layout.RowBytes();
        m_readRows = m_scanlines ? std::uint32_t(std::max<std::size_t>(1, kScanlineBandBytes / layout.RowBytes()))
                                 : m_bandRows;
    }

    std::uint32_t BandRows() const { return m_bandRows; }

    // Where every row lies in the file when all strips can be used in place (empty
    // otherwise): rows then need no reading and can be converted in any order.
    std::vector<const std::uint8_t*> RowsInPlace() const
    {
        std::vector<const std::uint8_t*> rows;
        if (!m_inPlace)
            return rows;
        const std::size_t rowBytes = m_layout.RowBytes();
        rows.reserve(m_layout.height);
        for (std::uint32_t first = 0; first < m_layout.height; first += m_bandRows) {
            const std::uint32_t count = std::min(m_bandRows, m_layout.height - first);
            const tstrip_t strip = TIFFComputeStrip(m_tif, first, 0);
            const std::uint64_t offset = TIFFGetStrileOffset(m_tif, strip);
            const std::uint64_t stored = TIFFGetStrileByteCount(m_tif, strip);
            const std::uint64_t need = std::uint64_t(rowBytes) * count;
            if (!(stored >= need && offset <= m_file.size() && need <= m_file.size() - offset))
                return {};
            for (std::uint32_t r = 0; r < count; ++r)
                rows.push_back(m_file.data() + offset + std::size_t(r) * rowBytes);
        }
        return rows;
    }
    bool Valid() const { return !m_tiled || (m_tileWidth > 0 && m_tileWidth % 16 == 0 && m_bandRows > 0); }

    // Rows [first, first + *count) with the samples of a pixel side by side; null on
    // error.
    const std::uint8_t* Read(std::uint32_t first, std::uint32_t* count)
    {
        *count = std::min(m_readRows, m_layout.height - first);
        const std::size_t rowBytes = m_layout.RowBytes();
        if (m_scanlines) {
            m_band.resize(rowBytes * *count);
            for (std::uint32_t r = 0; r < *count; ++r)
                if (TIFFReadScanline(m_tif, m_band.data() + r * rowBytes, first + r, 0) < 0)
                    return nullptr;
            return m_band.data();
        }
        if (m_inPlace) {
            const tstrip_t strip = TIFFComputeStrip(m_tif, first, 0);
            const std::uint64_t offset = TIFFGetStrileOffset(m_tif, strip);
            const std::uint64_t stored = TIFFGetStrileByteCount(m_tif, strip);
            const std::uint64_t need = std::uint64_t(rowBytes) * *count;
            if (stored >= need && offset <= m_file.size() && need <= m_file.size() - offset)
                return m_file.data() + offset;
        }
        m_band.resize(rowBytes * *count);
        const bool separate = m_layout.planar == PLANARCONFIG_SEPARATE && m_layout.samples > 1;
        const int planes = separate ? m_layout.samples : 1;
        for (int plane = 0; plane < planes; ++plane) {
            std::uint8_t* target = separate ? PlaneBuffer(rowBytes / m_layout.samples * *count) : m_band.data();
            const std::size_t planeRowBytes = separate ? (std::size_t(m_layout.width) * m_layout.bits + 7) / 8 : rowBytes;
            if (!(m_tiled ? ReadTiles(first, *count, plane, target, planeRowBytes)
                          : ReadStrip(first, *count, plane, target, planeRowBytes)))
                return nullptr;
            if (separate)
                Interleave(plane, *count, m_band.data());
        }
        return m_band.data();
    }

    // Gives back the file's bytes of the strips or tiles that hold rows
    // [first, first + count), once those rows are converted.
    void Release(const DecodeJob& job, std::uint32_t first, std::uint32_t count) const
    {
        if (m_scanlines) {
            ReleaseDecoded(job, first, first + count);
            return;
        }
        ReleaseStriles(m_tif, m_layout, job, first, count);
    }

private:
    // Strips decoded a band at a time: those whose rows are all done go back whole;
    // of the strip under way, the part well behind the rows done. The decoder reads
    // a strip front to back, at a pace that follows the rows only roughly: a page
    // it reads again is fetched from the file anew, so the slack costs only time.
    void ReleaseDecoded(const DecodeJob& job, std::uint32_t first, std::uint32_t rowsDone) const
    {
        const tstrip_t strip = TIFFComputeStrip(m_tif, rowsDone - 1, 0);
        for (tstrip_t done = TIFFComputeStrip(m_tif, first, 0); done < strip; ++done)
            job.ReleaseInput(std::size_t(TIFFGetStrileOffset(m_tif, done)), std::size_t(TIFFGetStrileByteCount(m_tif, done)));
        const std::uint32_t stripFirst = std::uint32_t(strip) * m_bandRows;
        const std::uint32_t stripRows = std::min(m_bandRows, m_layout.height - stripFirst);
        const std::uint64_t offset = TIFFGetStrileOffset(m_tif, strip);
        const std::uint64_t bytes = TIFFGetStrileByteCount(m_tif, strip);
        if (rowsDone - stripFirst >= stripRows) {
            job.ReleaseInput(std::size_t(offset), std::size_t(bytes));
            return;
        }
        const std::uint64_t passed = bytes * (rowsDone - stripFirst) / stripRows;
        const std::uint64_t slack = (std::uint64_t(1) << 20) + bytes / 16;
        if (passed > slack)
            job.ReleaseInput(std::size_t(offset), std::size_t(passed - slack));
    }

    std::uint8_t* PlaneBuffer(std::size_t bytes)
    {
        m_plane.resize(bytes);
        return m_plane.data();
    }

    bool ReadStrip(std::uint32_t first, std::uint32_t count, int plane, std::uint8_t* out, std::size_t rowBytes)
    {
        const tstrip_t strip = TIFFComputeStrip(m_tif, first, tsample_t(plane));
        const tmsize_t want = tmsize_t(rowBytes * count);
        return TIFFReadEncodedStrip(m_tif, strip, out, want) >= want;
    }

    bool ReadTiles(std::uint32_t first, std::uint32_t count, int plane, std::uint8_t* out, std::size_t rowBytes)
    {
        const bool separate = m_layout.planar == PLANARCONFIG_SEPARATE;
        const std::size_t pixelBits = separate ? m_layout.bits : std::size_t(m_layout.bits) * m_layout.samples;
        const std::size_t tileRowBytes = (std::size_t(m_tileWidth) * pixelBits + 7) / 8;
        const tmsize_t tileBytes = tmsize_t(tileRowBytes * m_bandRows);
        m_tile.resize(std::size_t(tileBytes));
        for (std::uint32_t x = 0; x < m_layout.width; x += m_tileWidth) {
            const ttile_t tile = TIFFComputeTile(m_tif, x, first, 0, tsample_t(plane));
            if (TIFFReadEncodedTile(m_tif, tile, m_tile.data(), tileBytes) < tileBytes)
                return false;
            const std::size_t offset = std::size_t(x) * pixelBits / 8;
            const std::size_t bytes = std::min(tileRowBytes, rowBytes - offset);
            for (std::uint32_t r = 0; r < count; ++r)
                std::memcpy(out + r * rowBytes + offset, m_tile.data() + r * tileRowBytes, bytes);
        }
        return true;
    }

    void Interleave(int plane, std::uint32_t count, std::uint8_t* band)
    {
        const std::size_t bytes = m_layout.bits / 8;
        const std::size_t n = std::size_t(m_layout.width) * count;
        const std::size_t step = bytes * m_layout.samples;
        for (std::size_t i = 0; i < n; ++i)
            std::memcpy(band + i * step + std::size_t(plane) * bytes, m_plane.data() + i * bytes, bytes);
    }

    TIFF* m_tif;
    const Layout& m_layout;
    Bytes m_file;
    bool m_tiled = false;
    bool m_inPlace = false;
    bool m_scanlines = false;     // rows read one by one out of large strips
    std::uint32_t m_readRows = 0; // rows a Read gives at most
    std::vector<std::uint8_t> m_band;
    std::uint32_t m_tileWidth = 0;
    std::uint32_t m_bandRows = 0;
    std::vector<std::uint8_t> m_plane;
    std::vector<std::uint8_t> m_tile;
};

// Gives back the file's rows that one slice of the bands has converted straight
// from the file, a megabyte at a time: rows lying one after the other in the file
// go back together.
class InPlaceTrail
{
public:
    InPlaceTrail(const DecodeJob& job, std::size_t rowBytes) : m_job(job), m_rowBytes(rowBytes) {}
    ~InPlaceTrail() { Flush(); }

    void Converted(const std::uint8_t* row)
    {
        if (row != m_end) {
            Flush();
            m_start = row;
        }
        m_end = row + m_rowBytes;
        if (std::size_t(m_end - m_start) >= (std::size_t(1) << 20)) {
            Flush();
            // The page the run ends in goes back with the next stretch.
            m_start = m_end - reinterpret_cast<std::uintptr_t>(m_end) % 4096;
        }
    }

private:
    void Flush()
    {
        if (m_start)
            m_job.ReleaseInput(m_start, m_end);
        m_start = nullptr;
    }

    const DecodeJob& m_job;
    const std::size_t m_rowBytes;
    const std::uint8_t* m_start = nullptr;
    const std::uint8_t* m_end = nullptr;
};

// A 16-bit sample in the machine's order, wherever it lies (rows read in place in
// the file need not be aligned).
inline std::uint16_t Load16(const std::uint8_t* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// One row of the band into the image's row.
void TiffCodecConvertRow(const Layout& l, const std::uint8_t* in, std::uint8_t* out)
{
    const std::uint32_t w = l.width;
    const std::size_t spp = l.samples;
    switch (l.target) {
    case Target::Bilevel:
    case Target::Index:
        std::memcpy(out, in, (std::size_t(w) * l.bits + 7) / 8);
        break;
    case Target::Index2:
        for (std::uint32_t x = 0; x < w; ++x)
            out[x] = (in[x >> 2] >> (6 - 2 * (x & 3))) & 3;
        break;
    case Target::GreySmall: {
        const int max = (1 << l.bits) - 1;
        const int perByte = 8 / l.bits;
        for (std::uint32_t x = 0; x < w; ++x) {
            const int shift = 8 - l.bits * (int(x % perByte) + 1);
            int v = (in[x / perByte] >> shift) & max;
            if (l.invert)
                v = max - v;
            out[x] = std::uint8_t(v * 255 / max);
        }
        break;
    }
    case Target::Grey8:
        for (std::uint32_t x = 0; x < w; ++x)
            out[x] = l.invert ? std::uint8_t(255 - in[x * spp]) : in[x * spp];
        break;
    case Target::Grey16: {
        auto* q = reinterpret_cast<std::uint16_t*>(out);
        for (std::uint32_t x = 0; x < w; ++x, q += 3) {
            int v = std::min<int>(Load16(in + 2 * x * spp), l.fullScale);
            if (l.invert)
                v = l.fullScale - v;
            q[0] = q[1] = q[2] = std::uint16_t(v);
        }
        break;
    }
    case Target::Rgb8:
        if (spp == 3) {
            ReverseChannels8(in, out, w);
            break;
        }
        for (std::uint32_t x = 0; x < w; ++x, in += spp, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        break;
    case Target::Rgb16: {
        auto* q = reinterpret_cast<std::uint16_t*>(out);
        const std::uint16_t full = std::uint16_t(l.fullScale);
        if (spp == 3) {
            ReverseChannels16(in, out, w, full);
            break;
        }
        for (std::uint32_t x = 0; x < w; ++x, in += 2 * spp, q += 3) {
            q[0] = std::min(Load16(in + 4), full);
            q[1] = std::min(Load16(in + 2), full);
            q[2] = std::min(Load16(in), full);
        }
        break;
    }
    }
}

// 16-bit samples whose files declare 10, 12 or 14 significant bits keep that scale.
void ApplyFullScale(TIFF* tif, Layout& l)
{
    l.fullScale = 65535;
    l.outBits = 48;
    std::uint16_t max = 0;
    if (TIFFGetField(tif, TIFFTAG_MAXSAMPLEVALUE, &max) && (max == 1023 || max == 4095 || max == 16383)) {
        l.fullScale = max;
        l.outBits = 3 * (std::bit_width(unsigned(max)));
    }
}

bool ChooseTarget(TIFF* tif, Layout& l)
{
    std::uint16_t extra = 0;
    std::uint16_t* extraTypes = nullptr;
    TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    const int colour = int(l.samples) - int(extra);
    switch (l.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
        if (colour != 1)
            return false;
        l.invert = l.photometric == PHOTOMETRIC_MINISWHITE;
        if (l.bits == 1 && l.samples == 1) {
            l.target = Target::Bilevel;
            l.outBits = 1;
        } else if ((l.bits == 2 || l.bits == 4) && l.samples == 1) {
            l.target = Target::GreySmall;
        } else if (l.bits == 8) {
            l.target = Target::Grey8;
        } else if (l.bits == 16) {
            l.target = Target::Grey16;
            ApplyFullScale(tif, l);
        } else {
            return false;
        }
        return true;
    case PHOTOMETRIC_PALETTE:
        if (l.samples != 1)
            return false;
        if (l.bits == 1 || l.bits == 4 || l.bits == 8) {
            l.target = Target::Index;
            l.outBits = l.bits;
        } else if (l.bits == 2) {
            l.target = Target::Index2;
        } else {
            return false;
        }
        return true;
    case PHOTOMETRIC_RGB:
        if (colour != 3)
            return false;
        if (l.bits == 8) {
            l.target = Target::Rgb8;
            l.outBits = 24;
        } else if (l.bits == 16) {
            l.target = Target::Rgb16;
            ApplyFullScale(tif, l);
        } else {
            return false;
        }
        return true;
    default:
        return false;
    }
}

void SetColorMap(TIFF* tif, const Layout& l, PackedDib* dib)
{
    if (l.outBits > 8)
        return;
    RGBQUAD* table = DibColorTable(dib);
    const int entries = 1 << l.outBits;
    dib->biClrUsed = std::uint32_t(entries);
    if (l.target == Target::Bilevel) {
        const std::uint8_t zero = l.invert ? 255 : 0;
        table[0] = {zero, zero, zero, 0};
        table[1] = {std::uint8_t(255 - zero), std::uint8_t(255 - zero), std::uint8_t(255 - zero), 0};
        return;
    }
    if (l.target != Target::Index && l.target != Target::Index2)
        return;
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    std::memset(table, 0, sizeof(RGBQUAD) * std::size_t(entries));
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b))
        return;
    const int given = 1 << l.bits;
    // Some writers store 8-bit maps; a map without any value above 255 is one.
    bool eightBit = true;
    for (int i = 0; i < given; ++i)
        if (r[i] > 255 || g[i] > 255 || b[i] > 255)
            eightBit = false;
    auto to8 = [eightBit](std::uint16_t v) { return std::uint8_t(eightBit ? v : (v * 255u + 32767u) / 65535u); };
    for (int i = 0; i < std::min(given, entries); ++i)
        table[i] = {to8(b[i]), to8(g[i]), to8(r[i]), 0};
}

void ReadResolution(TIFF* tif, PackedDib* dib)
{
    float x = 0, y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y))
        return;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit == RESUNIT_CENTIMETER) {
        dib->biXPelsPerMeter = PpmFromDpcm(x);
        dib->biYPelsPerMeter = PpmFromDpcm(y);
    } else if (unit == RESUNIT_INCH) {
        dib->biXPelsPerMeter = PpmFromDpi(x);
        dib->biYPelsPerMeter = PpmFromDpi(y);
    }
}

// Colour spaces the direct path does not know (CMYK, Lab, odd depths) through
// libtiff's own RGBA rendering, 8 bits per channel, a band of whole strips or
// tiles at a time into a raster of that band. libtiff turns a band bottom up when
// the file's rows run top down, as it turns the whole picture, so each band lands
// on its own rows of the image. A strip or tile that cannot be read fails the open,
// as on the direct path.
bool DecodeThroughRgba(TIFF* tif, const Layout& l, DecodeJob& job)
{
    char message[1024] = {0};
    if (!TIFFRGBAImageOK(tif, message))
        return job.Fail(l.bits > 16 ? UnsupportedDepthText() : QStringLiteral("unsupported TIFF image: %1").arg(QLatin1StringView(message)));
    if (!job.CheckImageSize(l.width, l.height, 32))
        return false;
    std::uint32_t unit = 0;
    if (TIFFIsTiled(tif))
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
    unit = std::min(std::max<std::uint32_t>(unit, 1), l.height);
    const std::size_t rasterRowBytes = std::size_t(l.width) * 4;
    const std::uint32_t bandRows = std::uint32_t(std::min<std::uint64_t>(
        l.height, std::uint64_t(unit) * std::max<std::size_t>(1, (std::size_t(1) << 20) / (rasterRowBytes * unit))));
    std::vector<std::uint32_t> raster;
    try {
        raster.resize(std::size_t(l.width) * bandRows);
    } catch (...) {
        return job.Fail(NoMemoryText());
    }
    TIFFRGBAImage rgba;
    if (!TIFFRGBAImageBegin(&rgba, tif, 1, message))
        return job.Fail(TruncatedText());
    rgba.req_orientation = ORIENTATION_BOTLEFT;
    // libtiff turns rows over for these orientations when asked for bottom-left.
    const bool turned = rgba.orientation == ORIENTATION_TOPLEFT || rgba.orientation == ORIENTATION_LEFTTOP ||
                        rgba.orientation == ORIENTATION_TOPRIGHT || rgba.orientation == ORIENTATION_RIGHTTOP;
    PackedDib* dib = job.CreateImage(l.width, l.height, 24);
    if (!dib) {
        TIFFRGBAImageEnd(&rgba);
        return false;
    }
    job.image.reset(dib);
    for (std::uint32_t first = 0; first < l.height; first += bandRows) {
        const std::uint32_t count = std::min(bandRows, l.height - first);
        rgba.row_offset = int(first);
        rgba.col_offset = 0;
        if (!TIFFRGBAImageGet(&rgba, raster.data(), l.width, count)) {
            TIFFRGBAImageEnd(&rgba);
            job.image.reset();
            return job.Fail(TruncatedText());
        }
        ReleaseStriles(tif, l, job, first, count);
        // Raster row 0 is the band's bottom row when turned, its top row otherwise;
        // the image's rows run bottom up.
        const std::uint32_t imageRow = turned ? l.height - first - count : first;
        for (std::uint32_t r = 0; r < count; ++r) {
            std::uint8_t* out = DibBits(dib) + std::size_t(imageRow + r) * DibStride(dib);
            const std::uint32_t* in = raster.data() + std::size_t(r) * l.width;
            for (std::uint32_t x = 0; x < l.width; ++x, out += 3) {
                out[0] = std::uint8_t(TIFFGetB(in[x]));
                out[1] = std::uint8_t(TIFFGetG(in[x]));
                out[2] = std::uint8_t(TIFFGetR(in[x]));
            }
        }
    }
    TIFFRGBAImageEnd(&rgba);
    return true;
}

// Rows per strip of about a quarter megabyte; JPEG wants whole MCU rows.
std::uint32_t StripRows(std::size_t rowBytes, bool jpeg)
{
    std::uint32_t rows = std::uint32_t(std::max<std::size_t>(1, (256 * 1024) / std::max<std::size_t>(rowBytes, 1)));
    if (jpeg)
        rows = std::max<std::uint32_t>(16, rows / 16 * 16);
    return rows;
}

// The image's rows in the file's form, strip by strip. A large image's strips are
// made on this thread while another encodes and writes the ones made before, a
// few strips at a time; the file is the same either way. False when a strip
// could not be written.
bool WriteStrips(TIFF* tif, const SaveSource& source, std::uint32_t stripRows)
{
    const std::size_t rowBytes = source.RowBytes();
    const std::uint32_t height = std::uint32_t(source.Height());
    const std::size_t stripBytes = rowBytes * stripRows;
    const std::uint32_t strips = (height + stripRows - 1) / stripRows;
    const auto makeStrip = [&](std::uint32_t index, std::uint8_t* out) {
        const std::uint32_t first = index * stripRows;
        const std::uint32_t count = std::min(stripRows, height - first);
        for (std::uint32_t r = 0; r < count; ++r)
            source.Row(int(first + r), out + r * rowBytes);
        return tmsize_t(rowBytes * count);
    };
    const std::uint32_t perBand = std::uint32_t(std::max<std::size_t>(1, (std::size_t(1) << 20) / stripBytes));
    const std::uint32_t bands = (strips + perBand - 1) / perBand;
    std::unique_ptr<BandRing> ring;
    std::thread writer;
    std::atomic<bool> failed{false};
    if (BandThreads() > 1 && bands >= 8) {
        try {
            ring = std::make_unique<BandRing>(stripBytes * perBand, 4);
            writer = std::thread([&] {
                for (std::uint32_t band = 0; band < bands; ++band) {
                    std::uint8_t* data = ring->Take(int(band));
                    if (!data)
                        return;
                    for (std::uint32_t index = band * perBand; index < std::min(strips, (band + 1) * perBand); ++index) {
                        const std::uint32_t count = std::min(stripRows, height - index * stripRows);
                        // The writer may change the strip (predictors work in place); it is ours.
                        if (TIFFWriteEncodedStrip(tif, index, data + std::size_t(index % perBand) * stripBytes,
                                                  tmsize_t(rowBytes * count)) < 0) {
                            failed = true;
                            ring->Stop();
                            return;
                        }
                    }
                    ring->Taken(int(band));
                }
            });
        } catch (const std::exception&) {
            ring.reset();
        }
    }
    if (!writer.joinable()) {
        std::vector<std::uint8_t> strip(stripBytes);
        for (std::uint32_t index = 0; index < strips; ++index)
            if (TIFFWriteEncodedStrip(tif, index, strip.data(), makeStrip(index, strip.data())) < 0)
                return false;
        return true;
    }
    for (std::uint32_t band = 0; band < bands; ++band) {
        std::uint8_t* out = ring->Fill(int(band));
        if (!out)
            break;
        for (std::uint32_t index = band * perBand; index < std::min(strips, (band + 1) * perBand); ++index)
            makeStrip(index, out + std::size_t(index % perBand) * stripBytes);
        ring->Filled(int(band));
    }
    writer.join();
    return !failed;
}

class Tiff final : public ImageCodec
{
public:
    int Format() const override { return TESSARO_FMT_TIFF; }
    bool Recognizes(Bytes head) const override { return LooksLikeTiff(head); }

    bool Decode(DecodeJob& job) const override
    {
        TiffFile file = TiffFile::OpenRead(job.input, job.MemoryBudget());
        if (!file)
            return job.Fail(file.Error());
        TIFF* tif = file.Handle();
        if (!DecodeImage(tif, job))
            return job.Fail(file.Error().isEmpty() ? TruncatedText() : file.Error());
        std::uint16_t compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
        job.info->options.option = OptionOfCompression(compression);
        std::uint32_t count = 0;
        void* data = nullptr;
        if (job.wantMeasurements && TIFFGetField(tif, kMeasurementTag, &count, &data) && data && count)
            job.SetMeasurements(static_cast<const std::uint8_t*>(data), count);
        FileMetadata meta;
        if (!job.imageOnly && ReadExifBlock(job.input, &meta))
            ApplyMetadataToRecord(meta, *job.info);
        return true;
    }

    static bool DecodeImage(TIFF* tif, DecodeJob& job)
    {
        Layout l;
        std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
        std::uint16_t compression = COMPRESSION_NONE;
        if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height))
            return job.Fail(QStringLiteral("not a TIFF image"));
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
        TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
        if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
            l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
        if (!job.CheckImageSize(l.width, l.height, 1))
            return false;
        if (!TIFFIsCODECConfigured(compression))
            return job.Fail(QStringLiteral("unsupported TIFF compression"));
        if (compression == COMPRESSION_JPEG && l.photometric == PHOTOMETRIC_YCBCR) {
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            l.photometric = PHOTOMETRIC_RGB;
        }
        const bool integer = sampleFormat == SAMPLEFORMAT_UINT || sampleFormat == SAMPLEFORMAT_VOID;
        const bool separateOk = l.planar == PLANARCONFIG_CONTIG || l.bits == 8 || l.bits == 16 || l.samples == 1;
        if (!integer)
            return job.Fail(UnsupportedDepthText());
        if (l.samples == 0 || l.bits == 0)
            return job.Fail(QStringLiteral("not a TIFF image"));
        if (!ChooseTarget(tif, l) || !separateOk)
            return DecodeThroughRgba(tif, l, job);

        BandReader reader(tif, l, job.input);
        if (!reader.Valid())
            return job.Fail(QStringLiteral("invalid TIFF tiles"));
        if (std::uint64_t(l.RowBytes()) * reader.BandRows() > job.MemoryBudget())
            return job.Fail(TruncatedText());
        PackedDib* dib = job.CreateImage(l.width, l.height, l.outBits);
        if (!dib)
            return false;
        job.image.reset(dib);
        SetColorMap(tif, l, dib);
        ReadResolution(tif, dib);
        const std::size_t rowBytes = l.RowBytes();
        // Uncompressed files are converted straight from the file in bands of rows
        // on all cores, which also shares out the first touch of the new image's
        // pages; the others are read strip by strip.
        const std::vector<const std::uint8_t*> inPlace = reader.RowsInPlace();
        if (!inPlace.empty()) {
            ForEachBand(int(l.height), std::max(1, int((std::size_t(1) << 18) / std::max<std::size_t>(rowBytes, 1))),
                        [&](int first, int last) {
                            InPlaceTrail trail(job, rowBytes);
                            for (int y = first; y < last; ++y) {
                                TiffCodecConvertRow(l, inPlace[std::size_t(y)], DibRow(dib, y));
                                trail.Converted(inPlace[std::size_t(y)]);
                            }
                        });
        } else {
            PageFaulter faulter;
            faulter.Start(DibBits(dib), DibStride(dib) * std::size_t(l.height));
            for (std::uint32_t first = 0; first < l.height;) {
                std::uint32_t count = 0;
                const std::uint8_t* band = reader.Read(first, &count);
                if (!band) {
                    faulter.Wait();
                    job.image.reset();
                    return false;
                }
                for (std::uint32_t r = 0; r < count; ++r)
                    TiffCodecConvertRow(l, band + r * rowBytes, DibRow(dib, int(first + r)));
                reader.Release(job, first, count);
                first += count;
            }
        }
        if (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE)
            job.info->monoSwitch = 1;
        return true;
    }

    bool CanEncode(const PackedDib& image) const override { return SaveSource::From(&image, false).has_value(); }
    bool StreamsToFile() const override { return true; }

    bool Encode(EncodeJob& job) const override
    {
        const auto source = SaveSource::From(job.image, job.OnePlaneWanted());
        if (!source)
            return job.Fail(QStringLiteral("TIFF cannot store this image"));
        const PackedDib* image = job.image;
        const SampleLayout layout = source->Layout();
        const int option = job.info->options.option;
        std::uint16_t compression = kCompressions[option >= 0 && option <= 3 ? option : 0];
        // JPEG takes only 8-bit grey and colour; the others stay lossless.
        if (compression == COMPRESSION_JPEG &&
            !(layout == SampleLayout::Grey8 || layout == SampleLayout::Rgb8))
            compression = COMPRESSION_ADOBE_DEFLATE;
        FileMetadata meta = MetadataOfRecord(*job.info);
        const std::size_t rowBytes = source->RowBytes();
        const std::uint64_t estimate = std::uint64_t(rowBytes) * std::uint64_t(source->Height()) + job.measurements.size();
        const bool big = estimate > 0xF0000000ull;
        const bool exif = NeedsExifDirectories(meta);
        // The EXIF and GPS directories are linked in by reading the main directory
        // back, which the file (open for writing only) cannot give: such files are
        // made in memory.
        const bool stream = job.outputFile >= 0 && !exif;
        if (!stream)
            job.output.reserve(std::size_t(compression == COMPRESSION_NONE ? estimate + 65536 : estimate / 2 + 65536));

        TiffFile file = stream ? TiffFile::OpenWriteFile(job.outputFile, big) : TiffFile::OpenWrite(&job.output, big);
        if (!file)
            return job.Fail(file.Error().isEmpty() ? NoMemoryText() : file.Error());
        TIFF* tif = file.Handle();
        std::uint16_t bits = 8, samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
        switch (layout) {
        case SampleLayout::Bilevel:
            bits = 1;
            photometric = source->WhiteIsZero() ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
            break;
        case SampleLayout::Indexed:
            bits = std::uint16_t(source->IndexBits());
            photometric = PHOTOMETRIC_PALETTE;
            break;
        case SampleLayout::Grey8: break;
        case SampleLayout::Rgb8:
            samples = 3;
            photometric = PHOTOMETRIC_RGB;
            break;
        case SampleLayout::Grey16: bits = 16; break;
        case SampleLayout::Rgb16:
            bits = 16;
            samples = 3;
            photometric = PHOTOMETRIC_RGB;
            break;
        }
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(source->Width()));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(source->Height()));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
        if (compression == COMPRESSION_JPEG) {
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
            if (samples == 3) {
                photometric = PHOTOMETRIC_YCBCR;
                TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
                TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            }
        } else if ((compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE) && bits >= 8 &&
                   layout != SampleLayout::Indexed) {
            TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        }
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, StripRows(rowBytes, compression == COMPRESSION_JPEG));
        if (bits == 16 && source->SampleBits() < 16)
            TIFFSetField(tif, TIFFTAG_MAXSAMPLEVALUE, std::uint16_t((1 << source->SampleBits()) - 1));
        std::vector<std::uint16_t> map;
        if (layout == SampleLayout::Indexed) {
            const int n = source->PaletteSize();
            map.resize(std::size_t(n) * 3);
            for (int i = 0; i < n; ++i) {
                const RGBQUAD& c = source->Palette()[std::size_t(i)];
                map[std::size_t(i)] = std::uint16_t(c.rgbRed * 257);
                map[std::size_t(n + i)] = std::uint16_t(c.rgbGreen * 257);
                map[std::size_t(2 * n + i)] = std::uint16_t(c.rgbBlue * 257);
            }
            TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
        }
        if (image->biXPelsPerMeter > 0 && image->biYPelsPerMeter > 0) {
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(DpcmFromPpm(image->biXPelsPerMeter)));
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(DpcmFromPpm(image->biYPelsPerMeter)));
        }
        SetTiffTextTags(tif, meta);
        if (exif)
            ReserveExifDirectories(tif, meta);
        if (!job.measurements.empty())
            TIFFSetField(tif, kMeasurementTag, std::uint32_t(job.measurements.size()), job.measurements.data());

        const std::uint32_t stripRows = StripRows(rowBytes, compression == COMPRESSION_JPEG);
        if (!WriteStrips(tif, *source, stripRows))
            return job.Fail(file.Error().isEmpty() ? QStringLiteral("TIFF writing failed") : file.Error());
        if (!TIFFWriteDirectory(tif))
            return job.Fail(file.Error().isEmpty() ? QStringLiteral("TIFF writing failed") : file.Error());
        if (exif && !WriteExifDirectories(tif, meta))
            return job.Fail(file.Error().isEmpty() ? QStringLiteral("TIFF metadata failed") : file.Error());
        if (!file.Close())
            return job.Fail(file.Error());
        return true;
    }
};

} // namespace

const ImageCodec& TiffCodec()
{
    static const Tiff codec;
    return codec;
}

} // namespace tessaro

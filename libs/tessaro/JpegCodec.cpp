// JPEG through libjpeg-turbo. The measurement block travels in one APP9 segment
// behind a four-byte tag, so a block of at most 65000 bytes fits.
//
// libjpeg reports errors by longjmp: the functions that call it create every C++
// object before setjmp, so that the jump skips no destructor.

#include "libs/tessaro/Codecs.h"

#include "libs/tessaro/FileMetadata.h"
#include "libs/tessaro/RowBands.h"
#include "libs/tessaro/SaveSource.h"
#include "libs/tessaro/Tessaro.h"
#include "libs/tessaro/YccPlanes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

namespace tessaro {
namespace {

constexpr int kMeasurementMarker = JPEG_APP0 + 9;
constexpr std::uint8_t kMeasurementSegmentTag[4] = {'M', 'S', 'M', 'B'};
constexpr std::uint8_t kExifTag[6] = {'E', 'x', 'i', 'f', 0, 0};
// A progressive file with more scans than this is a trap, not a picture.
constexpr int kMaxScans = 1000;
// Below this many pixels starting threads costs more than it saves: the decoding
// thread converts its rows itself.
constexpr std::uint64_t kThreadedPixels = std::uint64_t(1) << 18;

struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

[[noreturn]] void OnError(j_common_ptr cinfo)
{
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level)
{
    // Warnings are tolerated, but a file that ends early is not a complete picture.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<ErrorManager*>(cinfo->err)->truncated = true;
}

void OnProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(e->message, sizeof e->message, "too many scans");
        std::longjmp(e->jump, 1);
    }
}

// A strip counts its warnings: a damaged strip is decoded again with the rest of
// the file, as one decoder would, rather than on its own.
void OnStripMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
        ++cinfo->err->num_warnings;
    OnMessage(cinfo, level);
}

void InitErrors(ErrorManager& err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.emit_message = OnMessage;
    err.message[0] = 0;
    err.truncated = false;
}

void Append(ByteBuffer& out, const std::uint8_t* data, std::size_t size)
{
    const std::size_t at = out.size();
    out.resize(at + size);
    std::memcpy(out.data() + at, data, size);
}

// Compressed output straight into the job's byte vector.
struct VectorDestination
{
    jpeg_destination_mgr pub;
    ByteBuffer* out;
};

void InitDestination(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    bool failed = false;
    try {
        d->out->resize(std::max<std::size_t>(d->out->capacity(), 1 << 16));
    } catch (...) {
        failed = true;
    }
    if (failed)
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    d->pub.next_output_byte = d->out->data();
    d->pub.free_in_buffer = d->out->size();
}

boolean EmptyOutput(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    const std::size_t used = d->out->size();
    bool failed = false;
    try {
        d->out->resize(used * 2);
    } catch (...) {
        failed = true;
    }
    if (failed)
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    d->pub.next_output_byte = d->out->data() + used;
    d->pub.free_in_buffer = d->out->size() - used;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    d->out->resize(d->out->size() - d->pub.free_in_buffer);
}

int QualityOf(const TessaroOptions& options)
{
    return options.option >= 1 && options.option <= 100 ? options.option : 90;
}

void ReadMarkers(j_decompress_ptr cinfo, DecodeJob& job, FileMetadata* meta, bool* haveMeta)
{
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next) {
        if (m->marker == kMeasurementMarker && m->data_length >= 4 && std::memcmp(m->data, kMeasurementSegmentTag, 4) == 0) {
            if (!job.hasMeasurements)
                job.SetMeasurements(m->data + 4, m->data_length - 4);
        } else if (m->marker == JPEG_APP0 + 1 && !job.imageOnly && m->data_length > 6 &&
                   std::memcmp(m->data, kExifTag, 6) == 0) {
            *haveMeta = ReadExifBlock(Bytes(m->data + 6, m->data_length - 6), meta) || *haveMeta;
        }
    }
}

// CMYK (as Adobe writes it, inverted, or plain) to B, G, R.
void CmykRowToBgr(const std::uint8_t* in, std::uint8_t* out, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
        const int c = inverted ? in[0] : 255 - in[0];
        const int m = inverted ? in[1] : 255 - in[1];
        const int y = inverted ? in[2] : 255 - in[2];
        const int k = inverted ? in[3] : 255 - in[3];
        out[2] = std::uint8_t(c * k / 255);
        out[1] = std::uint8_t(m * k / 255);
        out[0] = std::uint8_t(y * k / 255);
    }
}

// Colour pictures in the two common layouts (4:2:0 and 4:4:4 YCbCr, full size)
// whose restart markers cut them into strips are read as raw planes, strip by
// strip side by side, and converted in bands; the result is byte for byte what
// libjpeg-turbo's own conversion gives.
bool PlanesWanted(const jpeg_decompress_struct& cinfo)
{
    if (cinfo.num_components != 3 || cinfo.jpeg_color_space != JCS_YCbCr || cinfo.data_precision != 8
        || cinfo.CCIR601_sampling || cinfo.scale_num != cinfo.scale_denom)
        return false;
    const jpeg_component_info* c = cinfo.comp_info;
    const bool chromaFull = c[1].h_samp_factor == 1 && c[1].v_samp_factor == 1 && c[2].h_samp_factor == 1
                            && c[2].v_samp_factor == 1;
    if (!chromaFull)
        return false;
    if (c[0].h_samp_factor == 1 && c[0].v_samp_factor == 1)
        return true;
    // Chroma two samples wide or less is replicated, not smoothed, by the library.
    return c[0].h_samp_factor == 2 && c[0].v_samp_factor == 2 && cinfo.image_width > 4;
}

// The last iMCU rows of a picture's planes, in one block: rings of kRingImcuRows
// rows of MCUs, each component's rows as the decoder's raw output gives them
// (padded to whole blocks). Small enough to stay in the cache between the decoder
// writing a row and the converter reading it.
constexpr int kRingImcuRows = 8;

struct RawPlanes
{
    int imcuRows = 0;
    ByteBuffer block;
    std::uint8_t* data[3] = {};
    std::size_t stride[3] = {};
    int rows[3] = {};

    bool Allocate(const jpeg_decompress_struct& cinfo)
    {
        std::size_t offset[3] = {};
        std::size_t total = 0;
        for (int ci = 0; ci < 3; ++ci) {
            const jpeg_component_info& c = cinfo.comp_info[ci];
            // Whole MCUs wide: the decoder writes no block beyond them.
            const std::size_t blocks = (std::size_t(c.width_in_blocks) + std::size_t(c.h_samp_factor) - 1)
                                       / std::size_t(c.h_samp_factor) * std::size_t(c.h_samp_factor);
            stride[ci] = blocks * DCTSIZE;
            imcuRows = std::min(int(cinfo.total_iMCU_rows), kRingImcuRows);
            rows[ci] = imcuRows * c.v_samp_factor * DCTSIZE;
            offset[ci] = total;
            total += stride[ci] * std::size_t(rows[ci]);
        }
        try {
            block.resize(total);
        } catch (...) {
            return false;
        }
        for (int ci = 0; ci < 3; ++ci)
            data[ci] = block.data() + offset[ci];
        return true;
    }

    // The rings as the converter reads them, for the picture at its full size
    // (planes are used only unscaled).
    YccPlanes Describe(const jpeg_decompress_struct& cinfo) const
    {
        YccPlanes ycc;
        ycc.y = data[0];
        ycc.yStride = stride[0];
        ycc.cb = data[1];
        ycc.cr = data[2];
        ycc.chromaStride = stride[1];
        ycc.width = int(cinfo.image_width);
        ycc.height = int(cinfo.image_height);
        ycc.halfChroma = cinfo.max_v_samp_factor == 2;
        ycc.chromaWidth = int(cinfo.comp_info[1].downsampled_width);
        ycc.chromaHeight = int(cinfo.comp_info[1].downsampled_height);
        ycc.yRows = rows[0];
        ycc.chromaRows = rows[1];
        return ycc;
    }
};

// How far the decoder has read into the file: its end once the source ran dry and
// the library went on with a made-up end marker of its own.
std::size_t ReadUpTo(const jpeg_decompress_struct& cinfo, Bytes input)
{
    const auto at = reinterpret_cast<std::uintptr_t>(cinfo.src->next_input_byte);
    const auto begin = reinterpret_cast<std::uintptr_t>(input.data());
    return at >= begin && at - begin <= input.size() ? std::size_t(at - begin) : input.size();
}

// A file with a restart interval of whole rows of MCUs (our own large saves, and
// many cameras') is cut at its restart markers into strips of rows that decode
// side by side, each strip a JPEG of its own made from the file's tables and its
// share of the entropy data. Every block's coefficients are what one decoder
// reads, as a restart only starts the DC prediction anew; the rows on either side
// of a strip's edge, whose chroma smoothing needs the next strip's chroma, are
// converted last from rows the strips keep. The pixels are one decoder's to the
// byte.
struct RestartLayout
{
    std::size_t scanHeader = 0;             // the scan header's marker
    std::size_t dataStart = 0;              // the entropy data after it
    std::vector<std::size_t> segmentStart;  // each interval's first byte
    std::vector<std::size_t> segmentEnd;    // and its end (its restart marker or the scan's end)
    std::vector<std::pair<std::size_t, std::size_t>> keptHeader; // segments before the scan, less DRI and APPn
    std::size_t frameHeight = 0;            // the frame header's height field
    int segmentRows = 0;                    // picture rows in one interval
};

bool FindRestartLayout(const jpeg_decompress_struct& cinfo, Bytes file, RestartLayout& layout)
{
    if (cinfo.restart_interval == 0 || cinfo.progressive_mode || cinfo.arith_code || cinfo.comps_in_scan != 3
        || cinfo.num_components != 3)
        return false;
    const unsigned mcuWidth = unsigned(cinfo.max_h_samp_factor) * DCTSIZE;
    const unsigned mcuHeight = unsigned(cinfo.max_v_samp_factor) * DCTSIZE;
    const unsigned mcusPerRow = (cinfo.image_width + mcuWidth - 1) / mcuWidth;
    const unsigned mcuRows = (cinfo.image_height + mcuHeight - 1) / mcuHeight;
    if (cinfo.restart_interval % mcusPerRow != 0)
        return false;
    const unsigned rowsPerSegment = cinfo.restart_interval / mcusPerRow;
    const std::size_t segments = (mcuRows + rowsPerSegment - 1) / rowsPerSegment;
    if (segments < 2)
        return false;
    layout.segmentRows = int(rowsPerSegment * mcuHeight);

    const std::size_t size = file.size();
    std::size_t p = 2;
    for (;;) {
        if (p + 4 > size || file[p] != 0xFF)
            return false;
        const int marker = file[p + 1];
        const std::size_t length = std::size_t(file[p + 2]) << 8 | file[p + 3];
        if (length < 2 || p + 2 + length > size)
            return false;
        if (marker == 0xDA) {
            layout.scanHeader = p;
            layout.dataStart = p + 2 + length;
            break;
        }
        if (marker == 0xC0 || marker == 0xC1) {
            if (length < 8 || layout.frameHeight != 0)
                return false;
            layout.frameHeight = p + 5;
        } else if (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC) {
            return false; // another kind of frame
        }
        // The JFIF and Adobe segments say what the colours are; other
        // application segments and comments mean nothing to the decoder.
        const bool application = marker >= 0xE1 && marker <= 0xEF && marker != 0xEE;
        if (marker != 0xDD && !application && marker != 0xFE)
            layout.keptHeader.emplace_back(p, 2 + length);
        p += 2 + length;
    }
    if (layout.frameHeight == 0)
        return false;

    // The entropy data: 0xFF is followed by 0 where it is data, by a restart
    // marker between intervals, by another 0xFF as fill; anything else ends it.
    layout.segmentStart.push_back(layout.dataStart);
    const std::uint8_t* const bytes = file.data();
    for (p = layout.dataStart;;) {
        const void* found = std::memchr(bytes + p, 0xFF, size - p);
        if (!found)
            return false; // no end of the scan: a cut file, which one decoder reports
        p = std::size_t(static_cast<const std::uint8_t*>(found) - bytes);
        if (p + 1 >= size)
            return false;
        const std::uint8_t next = bytes[p + 1];
        if (next == 0x00 || next == 0xFF) {
            p += next == 0x00 ? 2 : 1;
            continue;
        }
        if (next >= 0xD0 && next <= 0xD7) {
            const std::size_t expected = (layout.segmentStart.size() - 1) % 8;
            if (next != 0xD0 + expected)
                return false;
            layout.segmentEnd.push_back(p);
            layout.segmentStart.push_back(p + 2);
            p += 2;
            continue;
        }
        layout.segmentEnd.push_back(p);
        break;
    }
    return layout.segmentStart.size() == segments;
}

// The rows of one strip, as the strip's decoder keeps them for the edge rows.
struct StripEdges
{
    std::vector<std::uint8_t> firstLuma, lastLuma;
    std::vector<std::uint8_t> firstCb, firstCr, lastCb, lastCr;
};

struct StripJob
{
    int firstSegment = 0;
    int segments = 0;
    int firstRow = 0;
    int rows = 0;
    bool convertFirst = true; // its top row is the picture's top
    bool convertLast = true;  // its bottom row is the picture's bottom
};

// The strip as a JPEG of its own: the file's tables, a frame of the strip's height,
// its intervals with their restart markers counted from 0 again.
ByteBuffer StripFile(Bytes file, const RestartLayout& layout, const StripJob& job, unsigned interval)
{
    const std::size_t dataBegin = layout.segmentStart[std::size_t(job.firstSegment)];
    const std::size_t dataEnd = layout.segmentEnd[std::size_t(job.firstSegment + job.segments - 1)];
    ByteBuffer out;
    out.reserve(dataEnd - dataBegin + 4096);
    const std::uint8_t start[2] = {0xFF, 0xD8};
    Append(out, start, sizeof start);
    for (const auto& [at, bytes] : layout.keptHeader) {
        const std::size_t position = out.size();
        Append(out, file.data() + at, bytes);
        if (at + 5 == layout.frameHeight) {
            out[position + 5] = std::uint8_t(job.rows >> 8);
            out[position + 6] = std::uint8_t(job.rows);
        }
    }
    if (job.segments > 1) {
        const std::uint8_t restart[6] = {0xFF, 0xDD, 0x00, 0x04, std::uint8_t(interval >> 8), std::uint8_t(interval)};
        Append(out, restart, sizeof restart);
    }
    Append(out, file.data() + layout.scanHeader, layout.dataStart - layout.scanHeader);
    const std::size_t base = out.size();
    Append(out, file.data() + dataBegin, dataEnd - dataBegin);
    for (int k = 1; k < job.segments; ++k) {
        const std::size_t marker = layout.segmentEnd[std::size_t(job.firstSegment + k - 1)] - dataBegin + base;
        out[marker + 1] = std::uint8_t(0xD0 + (k - 1) % 8);
    }
    const std::uint8_t end[2] = {0xFF, 0xD9};
    Append(out, end, sizeof end);
    return out;
}

// Decodes one strip into its rows of the picture, all but the rows at an edge to
// another strip, and keeps the rows the edge rows need.
bool DecodeStrip(const ByteBuffer& strip, const StripJob& job, PackedDib* dib, StripEdges& edges)
{
    RawPlanes planes;
    YccPlanes ycc;
    JSAMPROW rows[3][2 * DCTSIZE];
    JSAMPARRAY arrays[3] = {rows[0], rows[1], rows[2]};
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = &err.pub;
    InitErrors(err);
    err.pub.emit_message = OnStripMessage;
    jpeg_create_decompress(&cinfo);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_mem_src(&cinfo, strip.data(), static_cast<unsigned long>(strip.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (!PlanesWanted(cinfo) || int(cinfo.image_height) != job.rows || !planes.Allocate(cinfo)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool half = cinfo.max_v_samp_factor == 2;
    ycc = planes.Describe(cinfo);
    std::uint8_t* const out = DibRow(dib, job.firstRow);
    const std::ptrdiff_t step = DibRow(dib, 1) - DibRow(dib, 0);
    const auto keep = [](std::vector<std::uint8_t>& to, const std::uint8_t* plane, std::size_t stride, int ringRows,
                         int row, int width) {
        const std::uint8_t* from = plane + std::size_t(row % ringRows) * stride;
        to.assign(from, from + width);
    };

    cinfo.raw_data_out = TRUE;
    jpeg_start_decompress(&cinfo);
    const int linesPerCall = cinfo.max_v_samp_factor * DCTSIZE;
    // With half chroma the rows at an edge to another strip wait for its chroma.
    int converted = half && !job.convertFirst ? 1 : 0;
    const int end = half && !job.convertLast ? job.rows - 1 : job.rows;
    for (int imcu = 0; cinfo.output_scanline < cinfo.output_height; ++imcu) {
        const int slot = imcu % planes.imcuRows;
        for (int ci = 0; ci < 3; ++ci) {
            const int count = cinfo.comp_info[ci].v_samp_factor * DCTSIZE;
            for (int r = 0; r < count; ++r)
                rows[ci][r] = planes.data[ci] + std::size_t(slot * count + r) * planes.stride[ci];
        }
        if (jpeg_read_raw_data(&cinfo, arrays, JDIMENSION(linesPerCall)) == 0)
            break;
        if (imcu == 0 && half) {
            keep(edges.firstLuma, ycc.y, ycc.yStride, ycc.yRows, 0, ycc.width);
            keep(edges.firstCb, ycc.cb, ycc.chromaStride, ycc.chromaRows, 0, ycc.chromaWidth);
            keep(edges.firstCr, ycc.cr, ycc.chromaStride, ycc.chromaRows, 0, ycc.chromaWidth);
        }
        const int made = (imcu + 1) * linesPerCall;
        const int ready = std::min(made >= job.rows ? job.rows : half ? made - 1 : made, end);
        if (ready > converted) {
            YccRowsToBgr(ycc, converted, ready, out, step);
            converted = ready;
        }
    }
    const bool complete = cinfo.output_scanline >= cinfo.output_height && converted == end;
    if (complete && half) {
        keep(edges.lastLuma, ycc.y, ycc.yStride, ycc.yRows, job.rows - 1, ycc.width);
        keep(edges.lastCb, ycc.cb, ycc.chromaStride, ycc.chromaRows, ycc.chromaHeight - 1, ycc.chromaWidth);
        keep(edges.lastCr, ycc.cr, ycc.chromaStride, ycc.chromaRows, ycc.chromaHeight - 1, ycc.chromaWidth);
    }
    if (complete)
        jpeg_finish_decompress(&cinfo);
    const bool whole = complete && !err.truncated && err.pub.num_warnings == 0;
    jpeg_destroy_decompress(&cinfo);
    return whole;
}

bool DecodeRestartStrips(const jpeg_decompress_struct& cinfo, const DecodeJob& decode, PackedDib* dib)
{
    const Bytes file = decode.input;
    const int threads = BandThreads();
    if (threads < 2 || std::uint64_t(cinfo.image_width) * cinfo.image_height < kThreadedPixels)
        return false;
    RestartLayout layout;
    if (!FindRestartLayout(cinfo, file, layout))
        return false;
    const int segments = int(layout.segmentStart.size());
    const int strips = std::min(threads, segments);
    const int height = int(cinfo.image_height);
    std::vector<StripJob> jobs(static_cast<std::size_t>(strips));
    for (int k = 0; k < strips; ++k) {
        StripJob& job = jobs[std::size_t(k)];
        job.firstSegment = int(std::int64_t(segments) * k / strips);
        job.segments = int(std::int64_t(segments) * (k + 1) / strips) - job.firstSegment;
        job.firstRow = job.firstSegment * layout.segmentRows;
        job.rows = std::min(height, (job.firstSegment + job.segments) * layout.segmentRows) - job.firstRow;
        job.convertFirst = k == 0;
        job.convertLast = k == strips - 1;
    }
    std::vector<StripEdges> edges(jobs.size());
    std::vector<char> done(jobs.size(), 0);
    ForEachBand(strips, 1, [&](int first, int last) {
        for (int k = first; k < last; ++k) {
            try {
                const StripJob& job = jobs[std::size_t(k)];
                const ByteBuffer strip = StripFile(file, layout, job, cinfo.restart_interval);
                // The strip holds its share of the file now.
                decode.ReleaseInput(layout.segmentStart[std::size_t(job.firstSegment)],
                                    layout.segmentEnd[std::size_t(job.firstSegment + job.segments - 1)] -
                                        layout.segmentStart[std::size_t(job.firstSegment)]);
                done[std::size_t(k)] = DecodeStrip(strip, job, dib, edges[std::size_t(k)]) ? 1 : 0;
            } catch (const std::bad_alloc&) {
            }
        }
    });
    if (std::find(done.begin(), done.end(), 0) != done.end())
        return false;

    // The two rows at each edge between strips: the lower one's luma with its own
    // chroma row and the upper strip's last, and the other way round.
    if (cinfo.max_v_samp_factor == 2) {
        const int chromaWidth = int(cinfo.comp_info[1].downsampled_width);
        const int chromaHeight = int(cinfo.comp_info[1].downsampled_height);
        std::uint8_t* const top = DibRow(dib, 0);
        const std::ptrdiff_t step = DibRow(dib, 1) - top;
        for (int k = 1; k < strips; ++k) {
            const StripEdges& above = edges[std::size_t(k - 1)];
            const StripEdges& below = edges[std::size_t(k)];
            const int edge = jobs[std::size_t(k)].firstRow;
            const std::size_t lumaBytes = above.lastLuma.size();
            const std::size_t chromaBytes = above.lastCb.size();
            std::vector<std::uint8_t> luma(2 * lumaBytes), cb(2 * chromaBytes), cr(2 * chromaBytes);
            // Row y of either plane lies at y % 2.
            const auto put = [](std::vector<std::uint8_t>& to, int row, const std::vector<std::uint8_t>& from) {
                std::memcpy(to.data() + std::size_t(row % 2) * from.size(), from.data(), from.size());
            };
            put(luma, edge - 1, above.lastLuma);
            put(luma, edge, below.firstLuma);
            put(cb, edge / 2 - 1, above.lastCb);
            put(cb, edge / 2, below.firstCb);
            put(cr, edge / 2 - 1, above.lastCr);
            put(cr, edge / 2, below.firstCr);
            YccPlanes pair;
            pair.y = luma.data();
            pair.yStride = lumaBytes;
            pair.cb = cb.data();
            pair.cr = cr.data();
            pair.chromaStride = chromaBytes;
            pair.width = int(cinfo.image_width);
            pair.height = height;
            pair.halfChroma = true;
            pair.chromaWidth = chromaWidth;
            pair.chromaHeight = chromaHeight;
            pair.yRows = 2;
            pair.chromaRows = 2;
            YccRowsToBgr(pair, edge - 1, edge + 1, top, step);
        }
    }
    return true;
}

class Jpeg final : public ImageCodec
{
public:
    int Format() const override { return TESSARO_FMT_JPEG; }

    bool Recognizes(Bytes head) const override
    {
        return head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
    }

    bool Decode(DecodeJob& job) const override
    {
        if (!Recognizes(job.input))
            return job.Fail(job.input.size() < 3 ? TruncatedText() : QStringLiteral("not a JPEG file"));
        FileMetadata meta;
        bool haveMeta = false;
        std::vector<std::uint8_t> cmykRow;
        jpeg_decompress_struct cinfo;
        ErrorManager err;
        jpeg_progress_mgr progress{};
        PageFaulter faulter;
        InputTrail trail(job);
        PackedDib* volatile dib = nullptr;

        cinfo.err = &err.pub;
        InitErrors(err);
        jpeg_create_decompress(&cinfo);
        if (setjmp(err.jump)) {
            jpeg_destroy_decompress(&cinfo);
            faulter.Wait();
            DibFree(dib);
            return job.Fail(QString::fromLatin1(err.message));
        }
        progress.progress_monitor = OnProgress;
        cinfo.progress = &progress;
        cinfo.mem->max_memory_to_use = long(std::min<std::uint64_t>(job.MemoryBudget() * 2, 0x7FFFFFFF));
        jpeg_mem_src(&cinfo, job.input.data(), static_cast<unsigned long>(job.input.size()));
        jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
        jpeg_save_markers(&cinfo, kMeasurementMarker, 0xFFFF);
        jpeg_read_header(&cinfo, TRUE);

        const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
        const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
        cinfo.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
        if (!job.CheckImageSize(cinfo.image_width, cinfo.image_height, grey ? 8 : 24)) {
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
        ReadMarkers(&cinfo, job, &meta, &haveMeta);
        job.info->fullWidth = std::int32_t(cinfo.image_width);
        job.info->fullHeight = std::int32_t(cinfo.image_height);
        // A preview or thumbnail needs far fewer pixels: the DCT scaling gives the
        // strongest reduction whose result still covers the asked box.
        if (job.reduceBoxWidth > 0 && job.reduceBoxHeight > 0) {
            for (unsigned denom : {8u, 4u, 2u}) {
                if ((cinfo.image_width + denom - 1) / denom >= unsigned(job.reduceBoxWidth)
                    && (cinfo.image_height + denom - 1) / denom >= unsigned(job.reduceBoxHeight)) {
                    cinfo.scale_num = 1;
                    cinfo.scale_denom = denom;
                    break;
                }
            }
        }
        jpeg_calc_output_dimensions(&cinfo);
        if (cmyk)
            cmykRow.resize(std::size_t(cinfo.output_width) * 4);
        dib = DibCreate(int(cinfo.output_width), int(cinfo.output_height), grey ? 8 : 24);
        if (!dib) {
            jpeg_destroy_decompress(&cinfo);
            return job.Fail(NoMemoryText());
        }
        if (cinfo.saw_JFIF_marker && cinfo.X_density && cinfo.Y_density) {
            if (cinfo.density_unit == 1) {
                dib->biXPelsPerMeter = PpmFromDpi(cinfo.X_density);
                dib->biYPelsPerMeter = PpmFromDpi(cinfo.Y_density);
            } else if (cinfo.density_unit == 2) {
                dib->biXPelsPerMeter = PpmFromDpcm(cinfo.X_density);
                dib->biYPelsPerMeter = PpmFromDpcm(cinfo.Y_density);
            }
        }
        // A file with restart markers in the common colour layouts decodes in strips
        // side by side. Any other goes through the library's own output, straight
        // into the picture's rows: its vector colour conversion on the decoding
        // thread is faster than handing raw planes to other threads to convert.
        const bool inStrips = PlanesWanted(cinfo) && DecodeRestartStrips(cinfo, job, dib);
        if (!inStrips) {
            // The decoder fills the image from one thread; the new pages are
            // faulted in on the other cores meanwhile.
            faulter.Start(DibBits(dib), DibStride(dib) * std::size_t(cinfo.output_height));
            jpeg_start_decompress(&cinfo);
            while (cinfo.output_scanline < cinfo.output_height) {
                const int y = int(cinfo.output_scanline);
                JSAMPROW row = cmyk ? cmykRow.data() : DibRow(dib, y);
                jpeg_read_scanlines(&cinfo, &row, 1);
                if (cmyk)
                    CmykRowToBgr(cmykRow.data(), DibRow(dib, y), int(cinfo.output_width), cinfo.saw_Adobe_marker);
                trail.Passed(ReadUpTo(cinfo, job.input));
            }
            jpeg_finish_decompress(&cinfo);
            faulter.Wait();
        }
        const bool truncated = err.truncated;
        jpeg_destroy_decompress(&cinfo);
        if (truncated) {
            DibFree(dib);
            return job.Fail(TruncatedText());
        }
        // EXIF's exact resolution wins over the whole numbers of the JFIF header.
        if (haveMeta) {
            ApplyMetadataToRecord(meta, *job.info);
            if (meta.xPpm > 0 && meta.yPpm > 0) {
                dib->biXPelsPerMeter = meta.xPpm;
                dib->biYPelsPerMeter = meta.yPpm;
            }
        }
        job.image.reset(dib);
        return true;
    }

    bool CanEncode(const PackedDib& image) const override
    {
        const auto source = SaveSource::From(&image, false);
        return source && source->IsEightBit();
    }

    bool Encode(EncodeJob& job) const override
    {
        return EncodeJpeg(job, QualityOf(job.info->options));
    }
};

} // namespace

namespace {

// What one compressor writes: the job's image rows [first, first + rows) as a
// whole JPEG file of that height, with the given marker segments.
struct RowsToCompress
{
    const EncodeJob* job = nullptr;
    const SaveSource* source = nullptr;
    int quality = 90;
    bool grey = false;
    bool direct = false; // 24-bit rows go in as they stand (B, G, R)
    int first = 0;
    int rows = 0;
    const std::vector<std::uint8_t>* app1 = nullptr;
    const std::vector<std::uint8_t>* app9 = nullptr;
};

// False with the library's message when it failed.
bool CompressRows(const RowsToCompress& what, ByteBuffer& out, QString& error)
{
    const EncodeJob& job = *what.job;
    const SaveSource& source = *what.source;
    std::vector<std::uint8_t> row(std::size_t(source.Width()) * 3);
    jpeg_compress_struct cinfo;
    ErrorManager err;
    VectorDestination dest{};
    cinfo.err = &err.pub;
    InitErrors(err);
    jpeg_create_compress(&cinfo);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        error = QString::fromLatin1(err.message);
        return false;
    }
    dest.pub.init_destination = InitDestination;
    dest.pub.empty_output_buffer = EmptyOutput;
    dest.pub.term_destination = TermDestination;
    dest.out = &out;
    cinfo.dest = &dest.pub;
    cinfo.image_width = JDIMENSION(source.Width());
    cinfo.image_height = JDIMENSION(what.rows);
    cinfo.input_components = what.grey ? 1 : 3;
    cinfo.in_color_space = what.grey ? JCS_GRAYSCALE : what.direct ? JCS_EXT_BGR : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(what.quality, 1, 100), TRUE);
    const std::int32_t ppm = job.image->biXPelsPerMeter;
    if (ppm > 0 && job.image->biYPelsPerMeter > 0) {
        cinfo.density_unit = 1;
        cinfo.X_density = UINT16(std::clamp<long>(std::lround(ppm * 0.0254), 1, 65535));
        cinfo.Y_density = UINT16(std::clamp<long>(std::lround(job.image->biYPelsPerMeter * 0.0254), 1, 65535));
    }
    jpeg_start_compress(&cinfo, TRUE);
    if (what.app1 && !what.app1->empty())
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, what.app1->data(), unsigned(what.app1->size()));
    if (what.app9 && !what.app9->empty())
        jpeg_write_marker(&cinfo, kMeasurementMarker, what.app9->data(), unsigned(what.app9->size()));
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = what.first + int(cinfo.next_scanline);
        JSAMPROW in;
        if (what.direct) {
            in = const_cast<std::uint8_t*>(DibRow(job.image, y));
        } else {
            if (what.grey)
                source.RowGrey8(y, row.data());
            else
                source.RowRgb8(y, row.data());
            in = row.data();
        }
        jpeg_write_scanlines(&cinfo, &in, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Where the parts of a file written by one compressor are: the height field of
// its frame header, its scan header, and its entropy-coded data up to the end
// marker.
struct FileParts
{
    std::size_t height = 0;
    std::size_t scanHeader = 0;
    std::size_t dataStart = 0;
    std::size_t dataEnd = 0;
};

bool FindParts(const ByteBuffer& file, FileParts& parts)
{
    const std::size_t size = file.size();
    if (size < 4 || file[0] != 0xFF || file[1] != 0xD8 || file[size - 2] != 0xFF || file[size - 1] != 0xD9)
        return false;
    for (std::size_t p = 2; p + 4 <= size;) {
        if (file[p] != 0xFF)
            return false;
        const int marker = file[p + 1];
        const std::size_t length = std::size_t(file[p + 2]) << 8 | file[p + 3];
        if ((marker == 0xC0 || marker == 0xC1) && p + 7 <= size)
            parts.height = p + 5;
        if (marker == 0xDA) {
            parts.scanHeader = p;
            parts.dataStart = p + 2 + length;
            parts.dataEnd = size - 2;
            return parts.height > 0 && parts.dataStart <= parts.dataEnd;
        }
        p += 2 + length;
    }
    return false;
}

// Rows of a strip that is a whole number of 16-row MCU rows; 0 when the picture
// is saved by one compressor. A large colour picture is cut into strips, one
// compressor each on its own core, and the strips' data are joined with restart
// markers between them: the file is the one compressor's file with a restart
// interval of one strip, and decodes to the same pixels (each block's
// coefficients are the same; a restart only starts the DC prediction anew).
int StripRows(int width, int height)
{
    constexpr int kMcu = 16;
    const int threads = BandThreads();
    if (threads < 2 || std::uint64_t(width) * std::uint64_t(height) < kThreadedPixels)
        return 0;
    const int mcuRows = (height + kMcu - 1) / kMcu;
    const int mcusPerRow = (width + kMcu - 1) / kMcu;
    // The restart interval, in MCUs, is a 16-bit field.
    const int most = 65535 / mcusPerRow;
    const int perStrip = std::min((mcuRows + threads - 1) / threads, most);
    return perStrip < 1 || perStrip >= mcuRows ? 0 : perStrip * kMcu;
}

bool EncodeStrips(EncodeJob& job, const RowsToCompress& whole, int stripRows)
{
    const int height = whole.rows;
    const int strips = (height + stripRows - 1) / stripRows;
    const auto count = static_cast<std::size_t>(strips);
    std::vector<ByteBuffer> parts(count);
    std::vector<QString> errors(count);
    std::vector<char> done(count, 0);
    ForEachBand(strips, 1, [&](int first, int last) {
        for (int k = first; k < last; ++k) {
            RowsToCompress strip = whole;
            strip.first = k * stripRows;
            strip.rows = std::min(stripRows, height - strip.first);
            // Only the first strip's header is kept, with the markers.
            if (k > 0)
                strip.app1 = strip.app9 = nullptr;
            try {
                parts[std::size_t(k)].reserve(std::size_t(whole.source->Width()) * std::size_t(strip.rows) / 4 + 4096);
                done[std::size_t(k)] = CompressRows(strip, parts[std::size_t(k)], errors[std::size_t(k)]) ? 1 : 0;
            } catch (const std::bad_alloc&) {
                errors[std::size_t(k)] = NoMemoryText();
            }
        }
    });
    for (int k = 0; k < strips; ++k)
        if (!done[std::size_t(k)])
            return job.Fail(errors[std::size_t(k)]);
    std::vector<FileParts> found(count);
    std::size_t total = 16;
    for (int k = 0; k < strips; ++k) {
        if (!FindParts(parts[std::size_t(k)], found[std::size_t(k)]))
            return job.Fail(QStringLiteral("the JPEG strips could not be joined"));
        total += parts[std::size_t(k)].size();
    }
    const ByteBuffer& head = parts[0];
    const FileParts& h = found[0];
    const unsigned interval = unsigned((whole.source->Width() + 15) / 16) * unsigned(stripRows / 16);
    ByteBuffer& out = job.output;
    out.clear();
    out.reserve(total);
    // The first strip's headers, its frame header given the whole height, a
    // restart interval before its scan header, then every strip's data.
    Append(out, head.data(), h.scanHeader);
    out[h.height] = std::uint8_t(height >> 8);
    out[h.height + 1] = std::uint8_t(height);
    const std::uint8_t restart[6] = {0xFF, 0xDD, 0x00, 0x04, std::uint8_t(interval >> 8), std::uint8_t(interval)};
    Append(out, restart, sizeof restart);
    Append(out, head.data() + h.scanHeader, h.dataEnd - h.scanHeader);
    for (int k = 1; k < strips; ++k) {
        const std::uint8_t marker[2] = {0xFF, std::uint8_t(0xD0 + (k - 1) % 8)};
        Append(out, marker, sizeof marker);
        const FileParts& f = found[std::size_t(k)];
        const ByteBuffer& part = parts[std::size_t(k)];
        Append(out, part.data() + f.dataStart, f.dataEnd - f.dataStart);
    }
    const std::uint8_t end[2] = {0xFF, 0xD9};
    Append(out, end, sizeof end);
    return true;
}

} // namespace

bool EncodeJpeg(EncodeJob& job, int quality)
{
    const auto source = SaveSource::From(job.image, job.OnePlaneWanted());
    if (!source || !source->IsEightBit())
        return job.Fail(QStringLiteral("JPEG cannot store this image"));

    FileMetadata meta = MetadataOfRecord(*job.info);
    meta.xPpm = job.image->biXPelsPerMeter;
    meta.yPpm = job.image->biYPelsPerMeter;
    const std::vector<std::uint8_t> exif = BuildExifBlock(meta);
    // A tag, then the block.
    const auto segment = [](const std::uint8_t* tag, std::size_t tagSize, const std::uint8_t* data,
                            std::size_t size) {
        std::vector<std::uint8_t> bytes(tagSize + size);
        std::memcpy(bytes.data(), tag, tagSize);
        if (size > 0)
            std::memcpy(bytes.data() + tagSize, data, size);
        return bytes;
    };
    std::vector<std::uint8_t> app1;
    if (!exif.empty() && exif.size() + 6 <= 65533)
        app1 = segment(kExifTag, sizeof kExifTag, exif.data(), exif.size());
    std::vector<std::uint8_t> app9;
    if (!job.measurements.empty() && job.measurements.size() <= TESSARO_JPEG_MEASUREMENT_LIMIT)
        app9 = segment(kMeasurementSegmentTag, sizeof kMeasurementSegmentTag, job.measurements.data(), job.measurements.size());

    RowsToCompress whole;
    whole.job = &job;
    whole.source = &*source;
    whole.quality = quality;
    whole.grey = source->IsGrey();
    whole.direct = source->Layout() == SampleLayout::Rgb8 && job.image->biBitCount == 24;
    whole.rows = source->Height();
    whole.app1 = &app1;
    whole.app9 = &app9;
    if (whole.direct) {
        if (const int stripRows = StripRows(source->Width(), source->Height()))
            return EncodeStrips(job, whole, stripRows);
    }
    job.output.reserve(std::size_t(source->Width()) * std::size_t(source->Height()) / 4 + 4096);
    QString error;
    if (!CompressRows(whole, job.output, error))
        return job.Fail(error);
    return true;
}

const ImageCodec& JpegCodec()
{
    static const Jpeg codec;
    return codec;
}

} // namespace tessaro

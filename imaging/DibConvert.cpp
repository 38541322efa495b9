#include "imaging/DibConvert.h"

#include "imaging/DibDecode.h"
#include "imaging/FilterSupport.h"

#include <cstring>
#include <limits>
#include <vector>

namespace {

// The header's own rows must lie inside the block before anything touches them.
bool RowsInsideBlock(const PackedDib* dib)
{
    const std::size_t block = DibBlockSize(dib);
    return DibPixelOffset(dib) <= block && DibComputeSize(dib) <= block;
}

// A 24-bit block of the same size whose header is `like`'s, but for the depth,
// the image size and the colour table.
PackedDib* Create24WithHeaderOf(const PackedDib* like)
{
    const int height = like->biHeight < 0 ? -like->biHeight : like->biHeight;
    PackedDib* out = DibCreate(like->biWidth, height, 24);
    if (!out)
        return nullptr;
    const std::uint32_t sizeImage = out->biSizeImage;
    std::memcpy(out, like, sizeof(BITMAPINFOHEADER));
    out->biSize = sizeof(BITMAPINFOHEADER);
    out->biBitCount = 24;
    // The rows follow the header directly: a bit-field source's masks are not copied,
    // so the copy must not say it has them.
    out->biCompression = BI_RGB;
    out->biSizeImage = sizeImage;
    out->biClrUsed = 0;
    return out;
}

// The header of a run-length block: what the renderer needs before it reads the
// runs, which it bounds itself. Runs exist only at 4 and 8 bits and bottom-up.
bool IsRunLengthHeaderSound(const BITMAPINFOHEADER& h, std::size_t size)
{
    if (h.biCompression != BI_RLE8 && h.biCompression != BI_RLE4)
        return false;
    const int bits = h.biCompression == BI_RLE8 ? 8 : 4;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size || h.biPlanes != 1 || h.biBitCount != bits ||
        h.biWidth <= 0 || h.biHeight <= 0)
        return false;
    const std::uint32_t entries = DibColorTableSize(&h);
    return entries <= (1u << bits) && DibPixelOffset(&h) <= size;
}

} // namespace

void FlipDibRows(PackedDib* dib)
{
    if (!dib || dib->biWidth <= 0 || dib->biHeight == 0)
        return;
    PackedDib h = *dib;
    h.biHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const std::size_t block = DibBlockSize(dib);
    if (DibComputeSize(&h) > block)
        return;
    const std::size_t stride = DibStride(&h);
    std::uint8_t* bits = reinterpret_cast<std::uint8_t*>(dib) + DibPixelOffset(&h);
    std::vector<std::uint8_t> line(stride);
    for (int i = 0, j = h.biHeight - 1; i < j; ++i, --j) {
        std::uint8_t* a = bits + std::size_t(i) * stride;
        std::uint8_t* b = bits + std::size_t(j) * stride;
        std::memcpy(line.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, line.data(), stride);
    }
}

bool IsHighDepthRgb(const PackedDib* dib)
{
    return dib && DibIsHighDepth(dib->biBitCount);
}

PackedDib* HighDepthTo24Bit(const PackedDib* dib)
{
    // High-depth rows are never run-length encoded; a bit-field header only puts its
    // masks in front of them.
    if (!IsHighDepthRgb(dib) || (dib->biCompression != BI_RGB && dib->biCompression != BI_BITFIELDS) ||
        dib->biWidth <= 0 || dib->biHeight <= 0 || !RowsInsideBlock(dib))
        return nullptr;
    PackedDib* out = Create24WithHeaderOf(dib);
    if (!out)
        return nullptr;
    const int shift = dib->biBitCount / 3 - 8;
    const std::size_t samples = std::size_t(dib->biWidth) * 3;
    // Memory-bound: a large picture's rows are shared among the allowed cores.
    imaging_detail::ParallelRows(0, dib->biHeight, imaging_detail::MinRowsPerSlice(samples * 2), [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            // A header of odd length leaves the samples at odd addresses.
            const std::uint8_t* in = DibRow(dib, y);
            std::uint8_t* o = DibRow(out, y);
            for (std::size_t i = 0; i < samples; ++i, in += 2) {
                std::uint16_t sample;
                std::memcpy(&sample, in, sizeof sample);
                o[i] = std::uint8_t(sample >> shift);
            }
        }
    });
    return out;
}

PackedDib* Dib32To24Bit(const PackedDib* dib)
{
    if (!dib || dib->biBitCount != 32 || dib->biCompression != BI_RGB || dib->biWidth <= 0 ||
        dib->biHeight <= 0 || !RowsInsideBlock(dib))
        return nullptr;
    PackedDib* out = Create24WithHeaderOf(dib);
    if (!out)
        return nullptr;
    for (int y = 0; y < dib->biHeight; ++y) {
        const std::uint8_t* in = DibRow(dib, y);
        std::uint8_t* o = DibRow(out, y);
        for (int x = 0; x < dib->biWidth; ++x, in += 4, o += 3) {
            o[0] = in[0];
            o[1] = in[1];
            o[2] = in[2];
        }
    }
    return out;
}

PackedDib* RenderDibTo24Bit(const PackedDib* dib)
{
    if (!dib)
        return nullptr;
    const std::size_t block = DibBlockSize(dib);
    if (block < sizeof(BITMAPINFOHEADER) || dib->biSize < sizeof(BITMAPINFOHEADER) || dib->biSize > block)
        return nullptr;
    if (IsHighDepthRgb(dib)) {
        PackedDib* out = HighDepthTo24Bit(dib);
        if (out)
            out->biXPelsPerMeter = out->biYPelsPerMeter = 0;
        return out;
    }

    DibPixelSource source;
    source.width = dib->biWidth;
    source.height = dib->biHeight;
    source.bitCount = dib->biBitCount;
    source.compression = dib->biCompression;
    const auto* base = reinterpret_cast<const std::uint8_t*>(dib);
    std::size_t offset = dib->biSize;
    const bool fields = dib->biCompression == BI_BITFIELDS || dib->biCompression == BI_ALPHABITFIELDS;
    if (fields) {
        // A 40-byte header is followed by the masks; longer headers hold them.
        if (dib->biSize == sizeof(BITMAPINFOHEADER)) {
            const std::size_t maskBytes = dib->biCompression == BI_ALPHABITFIELDS ? 16 : 12;
            if (offset + maskBytes > block)
                return nullptr;
            std::memcpy(source.masks, base + offset, 12);
            offset += maskBytes;
        } else if (dib->biSize >= 52) {
            std::memcpy(source.masks, base + sizeof(BITMAPINFOHEADER), 12);
        } else {
            return nullptr;
        }
    }
    if (dib->biBitCount <= 8) {
        const std::size_t entries = std::min<std::uint32_t>(DibColorTableSize(dib), 1u << dib->biBitCount);
        const std::size_t declared = DibColorTableSize(dib);
        if (offset + declared * 4 > block)
            return nullptr;
        source.palette.resize(entries);
        if (entries)
            std::memcpy(source.palette.data(), base + offset, entries * 4);
        offset += declared * 4;
    } else if (dib->biClrUsed) {
        // Colour tables of direct-colour images only hint at a palette; skip them.
        const std::size_t declared = dib->biClrUsed & 0xFFFF;
        if (offset + declared * 4 > block)
            return nullptr;
        offset += declared * 4;
    }
    source.bits = base + offset;
    source.bitsSize = block - offset;

    PackedDib* decoded = DecodeDibPixels(source, std::numeric_limits<std::uint32_t>::max(), nullptr);
    if (!decoded)
        return nullptr;
    if (decoded->biBitCount == 24) {
        decoded->biXPelsPerMeter = decoded->biYPelsPerMeter = 0;
        return decoded;
    }
    PackedDib* out = DibCreate(decoded->biWidth, decoded->biHeight, 24);
    if (out) {
        const RGBQUAD* table = DibColorTable(decoded);
        const int bits = decoded->biBitCount;
        for (int y = 0; y < decoded->biHeight; ++y) {
            const std::uint8_t* in = DibRow(decoded, y);
            std::uint8_t* o = DibRow(out, y);
            for (int x = 0; x < decoded->biWidth; ++x, o += 3) {
                const int index = bits == 8 ? in[x]
                                : bits == 4 ? (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F
                                            : (in[x >> 3] >> (7 - (x & 7))) & 1;
                o[0] = table[index].rgbBlue;
                o[1] = table[index].rgbGreen;
                o[2] = table[index].rgbRed;
            }
        }
    }
    DibFree(decoded);
    return out;
}

PackedDib* ClipboardDibToImage(const void* data, std::size_t size)
{
    if (!data || size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER h;
    std::memcpy(&h, data, sizeof h);
    if (h.biWidth <= 0 || h.biHeight == 0)
        return nullptr;
    DibHandle copy(DibAllocate(size));
    if (!copy)
        return nullptr;
    std::memcpy(copy.get(), data, size);
    // Run-length images have no rows to check; the renderer bounds the runs.
    if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4)
        return IsRunLengthHeaderSound(h, size) ? RenderDibTo24Bit(copy.get()) : nullptr;
    if (!DibIsValidBlock(copy.get(), size, true))
        return nullptr;
    if (copy->biHeight < 0) {
        copy->biHeight = -copy->biHeight;
        FlipDibRows(copy.get());
    }
    if (copy->biCompression != BI_RGB)
        return RenderDibTo24Bit(copy.get());
    if (copy->biBitCount == 32)
        return Dib32To24Bit(copy.get());
    return copy.release();
}

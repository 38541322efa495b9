/*
 * Classifies a packed image once, in SaveSource::From, and then converts its rows on request into
 * the bytes of the chosen layout. From settles the layout, sample depth and palette; RowBytes,
 * Row, RowRgb8 and RowGrey8 branch on those stored values and check neither y nor the room in the
 * output buffer. The object holds a pointer to the image, not a copy, so the image must outlive it
 * and keep its pixels unchanged.
 */
#include "libs/tessaro/SaveSource.h"

#include "libs/tessaro/ChannelOrder.h"

#include <cstring>

namespace tessaro {

namespace {

// Needs at least 2 entries, since the step divides by entries - 1. With 256 entries the step is 1,
// so entry 7 must be 7, 7, 7.
bool IsGreyRamp(const std::array<RGBQUAD, 256>& table, int entries)
{
    const int step = 255 / (entries - 1);
    for (int i = 0; i < entries; ++i) {
        const RGBQUAD& c = table[std::size_t(i)];
        if (c.rgbRed != i * step || c.rgbGreen != i * step || c.rgbBlue != i * step)
            return false;
    }
    return true;
}

bool Same(const RGBQUAD& c, int r, int g, int b)
{
    return c.rgbRed == r && c.rgbGreen == g && c.rgbBlue == b;
}

// Whatever is neither 32-bit nor high-depth counts as 3 bytes, so Row handles 8-bit grey before
// asking.
int PixelBytes(int bits)
{
    return bits == 32 ? 4 : DibIsHighDepth(bits) ? 6 : 3;
}

} // namespace

// Stops at the first coloured pixel, so a grey image costs a full scan. The fourth byte of 32-bit
// pixels is not compared.
bool RgbImageIsGrey(const PackedDib* image)
{
    const int bits = image->biBitCount;
    if (bits != 24 && bits != 32 && !DibIsHighDepth(bits))
        return false;
    const int width = image->biWidth;
    const int height = image->biHeight;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = DibRow(image, y);
        if (DibIsHighDepth(bits)) {
            const auto* p = reinterpret_cast<const std::uint16_t*>(row);
            for (int x = 0; x < width; ++x, p += 3)
                if (p[0] != p[1] || p[1] != p[2])
                    return false;
        } else {
            const int step = bits / 8;
            for (int x = 0; x < width; ++x, row += step)
                if (row[0] != row[1] || row[1] != row[2])
                    return false;
        }
    }
    return true;
}

std::optional<SaveSource> SaveSource::From(const PackedDib* image, bool onePlane)
{
    if (!image || image->biCompression != BI_RGB || image->biWidth <= 0 || image->biHeight <= 0 ||
        image->biSize < sizeof(BITMAPINFOHEADER))
        return std::nullopt;
    SaveSource s;
    s.m_image = image;
    s.m_width = image->biWidth;
    s.m_height = image->biHeight;
    const int bits = image->biBitCount;
    switch (bits) {
    case 1:
    case 4:
    case 8: {
        // The table is read as full; entries the header does not give are black.
        const std::uint32_t given = std::min<std::uint32_t>(DibColorTableSize(image), 1u << bits);
        // The cap keeps the copy inside the palette: a 4-bit image giving 5 colours copies 20
        // bytes and leaves entries 5 to 15 zero.
        std::memcpy(s.m_palette.data(), DibColorTable(image), given * sizeof(RGBQUAD));
        // Counts the full table, not the given entries, so an index of this depth stays below it.
        s.m_paletteSize = 1 << bits;
        if (bits == 1 && Same(s.m_palette[0], 0, 0, 0) && Same(s.m_palette[1], 255, 255, 255)) {
            s.m_layout = SampleLayout::Bilevel;
        } else if (bits == 1 && Same(s.m_palette[0], 255, 255, 255) && Same(s.m_palette[1], 0, 0, 0)) {
            s.m_layout = SampleLayout::Bilevel;
            // Row copies the bits unchanged for both orders, so a writer has to read this flag to
            // get the polarity right.
            s.m_whiteIsZero = true;
        } else if (bits == 8 && IsGreyRamp(s.m_palette, 256)) {
            s.m_layout = SampleLayout::Grey8;
        } else {
            s.m_layout = SampleLayout::Indexed;
            s.m_indexBits = bits;
        }
        break;
    }
    case 24:
    case 32:
        // onePlane is tested first to spare the pixel scan when grey output was not asked for.
        s.m_layout = onePlane && RgbImageIsGrey(image) ? SampleLayout::Grey8 : SampleLayout::Rgb8;
        break;
    case 30:
    case 36:
    case 42:
    case 48:
        s.m_sampleBits = bits / 3;
        s.m_layout = onePlane && RgbImageIsGrey(image) ? SampleLayout::Grey16 : SampleLayout::Rgb16;
        break;
    default:
        return std::nullopt;
    }
    // The palette cases set the index width only for Indexed; Bilevel gets it here.
    if (s.m_layout == SampleLayout::Bilevel)
        s.m_indexBits = 1;
    return s;
}

std::size_t SaveSource::RowBytes() const
{
    const std::size_t w = std::size_t(m_width);
    switch (m_layout) {
    case SampleLayout::Bilevel: return (w + 7) / 8;
    // Rounds up to whole bytes without padding the row to 4: five 4-bit pixels are 20 bits, so 3
    // bytes.
    case SampleLayout::Indexed: return (w * std::size_t(m_indexBits) + 7) / 8;
    case SampleLayout::Grey8: return w;
    case SampleLayout::Rgb8: return w * 3;
    case SampleLayout::Grey16: return w * 2;
    case SampleLayout::Rgb16: return w * 6;
    }
    return 0;
}

bool SaveSource::IsGrey() const
{
    switch (m_layout) {
    case SampleLayout::Bilevel:
    case SampleLayout::Grey8:
    case SampleLayout::Grey16:
        return true;
    case SampleLayout::Indexed:
        // Checks the whole table, used or not, so one coloured entry that no pixel refers to still
        // makes the image count as coloured.
        for (int i = 0; i < m_paletteSize; ++i) {
            const RGBQUAD& c = m_palette[std::size_t(i)];
            if (c.rgbRed != c.rgbGreen || c.rgbGreen != c.rgbBlue)
                return false;
        }
        return true;
    default:
        return false;
    }
}

void SaveSource::Row(int y, std::uint8_t* out) const
{
    const std::uint8_t* in = DibRow(m_image, y);
    const int bits = m_image->biBitCount;
    switch (m_layout) {
    case SampleLayout::Bilevel:
    case SampleLayout::Indexed:
        // Copies RowBytes() bytes, which leaves out the padding at the end of the image's row.
        std::memcpy(out, in, RowBytes());
        break;
    case SampleLayout::Grey8:
        if (bits == 8) {
            std::memcpy(out, in, std::size_t(m_width));
        } else {
            const int step = PixelBytes(bits);
            // One channel is enough, because From chose Grey8 here only after finding all three
            // equal.
            for (int x = 0; x < m_width; ++x, in += step)
                out[x] = in[0];
        }
        break;
    case SampleLayout::Rgb8: {
        const int step = PixelBytes(bits);
        if (step == 3) {
            ReverseChannels8(in, out, std::size_t(m_width));
            break;
        }
        for (int x = 0; x < m_width; ++x, in += step, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        break;
    }
    case SampleLayout::Grey16: {
        const auto* p = reinterpret_cast<const std::uint16_t*>(in);
        auto* q = reinterpret_cast<std::uint16_t*>(out);
        for (int x = 0; x < m_width; ++x, p += 3)
            q[x] = p[0];
        break;
    }
    case SampleLayout::Rgb16:
        ReverseChannels16(in, out, std::size_t(m_width), 0xFFFF);
        break;
    }
}

void SaveSource::RowRgb8(int y, std::uint8_t* out) const
{
    const std::uint8_t* in = DibRow(m_image, y);
    switch (m_layout) {
    case SampleLayout::Bilevel:
    case SampleLayout::Indexed: {
        const int bits = m_image->biBitCount;
        for (int x = 0; x < m_width; ++x, out += 3) {
            int index;
            // Leftmost pixels sit in the high bits: byte 0xA3 gives 4-bit indices 10 and then 3,
            // and a 1-bit pixel at x = 2 comes from bit 5.
            if (bits == 8)
                index = in[x];
            else if (bits == 4)
                index = (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
            else
                index = (in[x >> 3] >> (7 - (x & 7))) & 1;
            const RGBQUAD& c = m_palette[std::size_t(index)];
            out[0] = c.rgbRed;
            out[1] = c.rgbGreen;
            out[2] = c.rgbBlue;
        }
        break;
    }
    case SampleLayout::Grey8: {
        if (m_image->biBitCount == 8) {
            for (int x = 0; x < m_width; ++x, out += 3)
                out[0] = out[1] = out[2] = in[x];
        } else {
            Row(y, out);  // grey written once per pixel, then spread below
            // Runs right to left because both forms share the buffer: starting at x = 0 would
            // overwrite out[1] and out[2] before they were read.
            for (int x = m_width - 1; x >= 0; --x)
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = out[x];
        }
        break;
    }
    case SampleLayout::Rgb8:
        Row(y, out);
        break;
    // The 16-bit layouts leave the output untouched.
    default:
        break;
    }
}

// Other layouts than Grey8 are read as palette indices, so RGB and Grey16 sources must not come
// here.
void SaveSource::RowGrey8(int y, std::uint8_t* out) const
{
    if (m_layout == SampleLayout::Grey8) {
        Row(y, out);
        return;
    }
    const std::uint8_t* in = DibRow(m_image, y);
    const int bits = m_image->biBitCount;
    for (int x = 0; x < m_width; ++x) {
        int index;
        if (bits == 8)
            index = in[x];
        else if (bits == 4)
            index = (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
        else
            index = (in[x >> 3] >> (7 - (x & 7))) & 1;
        // Green stands for all three channels, which holds only when IsGrey() is true. Going
        // through the palette also settles polarity: with white as zero, a 0 bit gives 255.
        out[x] = m_palette[std::size_t(index)].rgbGreen;
    }
}

} // namespace tessaro

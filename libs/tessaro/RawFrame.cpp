/*
 * Maps the four colour filter codes to and from their 2 x 2 cells through one table, and checks
 * raw frames and finds their rows. RawRow checks nothing itself, so the frame must have passed
 * IsRawFrame first.
 */
#include "libs/tessaro/RawFrame.h"

namespace {
struct MosaicCode
{
    std::uint32_t code;
    std::array<std::uint8_t, 4> cell;
};
constexpr MosaicCode kMosaics[] = {
    {kRawRggb, {0, 1, 1, 2}},
    {kRawGrbg, {1, 0, 2, 1}},
    {kRawGbrg, {1, 2, 0, 1}},
    {kRawBggr, {2, 1, 1, 0}},
};
} // namespace

std::optional<std::array<std::uint8_t, 4>> RawMosaic(std::uint32_t code)
{
    for (const MosaicCode& m : kMosaics)
        if (m.code == code)
            return m.cell;
    return std::nullopt;
}

std::uint32_t RawCodeOfMosaic(const std::array<std::uint8_t, 4>& cell)
{
    for (const MosaicCode& m : kMosaics)
        if (m.cell == cell)
            return m.code;
    return 0;
}

bool IsRawFrame(const PackedDib* f)
{
    if (!f || f->biSize < sizeof(BITMAPINFOHEADER) || f->biWidth <= 0 || f->biHeight <= 0 || f->biBitCount < 1 ||
        f->biBitCount > 16)
        return false;
    if (f->biCompression != kRawMono && !RawMosaic(f->biCompression))
        return false;
    // Worked out in 64 bits because width times height can overflow an int.
    const std::uint64_t need = f->biSize + std::uint64_t(f->biWidth) * std::uint64_t(f->biHeight) *
                                               RawSampleBytes(f->biBitCount);
    return need <= DibBlockSize(f);
}

const std::uint8_t* RawRow(const PackedDib* f, int y)
{
    const std::size_t rowBytes = std::size_t(f->biWidth) * RawSampleBytes(f->biBitCount);
    // Rows lie bottom-up: with height 3, y = 0 skips two rows and y = 2 skips none.
    return reinterpret_cast<const std::uint8_t*>(f) + f->biSize + std::size_t(f->biHeight - 1 - y) * rowBytes;
}

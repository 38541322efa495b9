/*
 * Copies an image's colour table into a fixed 256-entry array, finds the nearest entry by linear
 * search, and tests a table for colour.
 */
#include "imaging/DibPalette.h"

#include <algorithm>

// The clamp keeps indices from 0 to size - 1 inside the array, as Set and At check no bounds.
DibPalette::DibPalette(int size)
    : m_size(std::clamp(size, 0, 256))
{
}

int DibPalette::NearestIndex(int red, int green, int blue, int among) const
{
    const int count = std::min(m_size, among);
    int best = 0;
    // -1 means no entry measured yet; with nothing to search the result is index 0.
    int bestDistance = -1;
    for (int i = 0; i < count; ++i) {
        const Entry& e = m_entries[std::size_t(i)];
        const int dr = red - e.red;
        const int dg = green - e.green;
        const int db = blue - e.blue;
        const int distance = dr * dr + dg * dg + db * db;
        // Strictly smaller, so that the first of equally near entries stays.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
            if (distance == 0)
                break;
        }
    }
    return best;
}

std::optional<DibPalette> DibCreatePalette(const PackedDib* dib)
{
    if (!dib)
        return std::nullopt;
    int size;
    switch (dib->biBitCount) {
    case 1: size = 2; break;
    case 4: size = 16; break;
    case 8: size = 256; break;
    default: return std::nullopt;
    }
    DibPalette palette(size);
    const RGBQUAD* table = DibColorTable(dib);
    // An 8-bit image with 20 table entries fills 0 to 19; 20 to 255 stay black.
    const int present = int(std::min<std::uint32_t>(DibColorTableSize(dib), std::uint32_t(size)));
    for (int i = 0; i < present; ++i)
        palette.Set(i, {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue});
    return palette;
}

int DibIsColor(const PackedDib* dib)
{
    if (!dib)
        return 0;
    const std::uint32_t entries = DibColorTableSize(dib);
    if (entries == 0)
        return 1;
    const RGBQUAD* table = DibColorTable(dib);
    // Pixels are not consulted: one coloured entry gives 1 even if no pixel uses it.
    for (std::uint32_t i = 0; i < entries; ++i) {
        if (table[i].rgbBlue != table[i].rgbGreen || table[i].rgbGreen != table[i].rgbRed)
            return 1;
    }
    return 0;
}

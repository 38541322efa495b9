#pragma once
// The palette of an indexed image (1, 4 or 8 bits per pixel) and the one way the
// pixel library maps a computed colour back to an index of the image's table: the
// entry nearest to it. Automatic contrast, resampling, rotation and morphology of
// indexed images all pick indices through it, so they agree with each other.

#include "imaging/PackedDib.h"

#include <array>
#include <cstdint>
#include <optional>

class DibPalette
{
public:
    struct Entry
    {
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
    };

    // 2, 16 or 256 entries, all black until set.
    explicit DibPalette(int size);

    int Size() const { return m_size; }
    const Entry& At(int index) const { return m_entries[std::size_t(index)]; }
    void Set(int index, Entry entry) { m_entries[std::size_t(index)] = entry; }

    // The index of the entry with the smallest squared RGB distance to the colour,
    // the first such entry on ties. Only the first `among` entries take part (all
    // when it is larger than the palette), so a caller can keep to the entries its
    // image's table really holds.
    int NearestIndex(int red, int green, int blue, int among = 256) const;

private:
    int m_size;
    std::array<Entry, 256> m_entries{};
};

// The palette of a 1-, 4- or 8-bit image: 2, 16 or 256 entries whatever biClrUsed
// says, taken from the colour table. A shorter table gives its entries and black for
// the rest, so no byte outside the table is read as a colour. Other depths have none.
std::optional<DibPalette> DibCreatePalette(const PackedDib* dib);

// 0 for no image and for an image whose colour table holds only grey entries
// (blue = green = red); 1 otherwise, also for images without a table.
int DibIsColor(const PackedDib* dib);

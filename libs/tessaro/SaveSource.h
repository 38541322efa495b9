#pragma once
// A packed image as the writers see it: which sample layout it is saved in, and its
// rows top-down in that layout's own byte form, so that every writer stores the
// same thing for the same image.

#include "imaging/PackedDib.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tessaro {

enum class SampleLayout
{
    Bilevel,   // 1 bit per pixel, black and white; `whiteIsZero` tells which is 0
    Indexed,   // 1, 4 or 8 bits of colour-table index, packed as in the image
    Grey8,     // one byte of grey
    Rgb8,      // three bytes R, G, B
    Grey16,    // one 16-bit grey sample with full scale 2^fullScaleBits - 1
    Rgb16,     // three 16-bit samples R, G, B with that full scale
};

class SaveSource
{
public:
    // Null for images no writer takes (raw frames, 16-bit and compressed bitmaps).
    // With onePlane set, an RGB image whose channels are all equal is saved as grey.
    static std::optional<SaveSource> From(const PackedDib* image, bool onePlane);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    SampleLayout Layout() const { return m_layout; }
    int IndexBits() const { return m_indexBits; }
    bool WhiteIsZero() const { return m_whiteIsZero; }
    // 8 for the 8-bit layouts, 10, 12, 14 or 16 for the 16-bit ones.
    int SampleBits() const { return m_sampleBits; }
    int Channels() const { return m_layout == SampleLayout::Rgb8 || m_layout == SampleLayout::Rgb16 ? 3 : 1; }
    const std::array<RGBQUAD, 256>& Palette() const { return m_palette; }
    int PaletteSize() const { return m_paletteSize; }
    const PackedDib* Image() const { return m_image; }
    int SourceBits() const { return m_image->biBitCount; }

    // Bytes of one row in the layout's own form.
    std::size_t RowBytes() const;
    // Row y (0 = top) in the layout's own form (16-bit samples in host order).
    void Row(int y, std::uint8_t* out) const;
    // Row y as 8-bit R, G, B for writers that store only colour (any 8-bit layout).
    void RowRgb8(int y, std::uint8_t* out) const;
    // Row y as 8-bit grey; only for Bilevel, Grey8 and grey palettes (IsGrey()).
    void RowGrey8(int y, std::uint8_t* out) const;
    // True when every colour the image can show is grey.
    bool IsGrey() const;
    bool IsEightBit() const { return m_layout != SampleLayout::Grey16 && m_layout != SampleLayout::Rgb16; }

private:
    SaveSource() = default;

    const PackedDib* m_image = nullptr;
    int m_width = 0;
    int m_height = 0;
    SampleLayout m_layout = SampleLayout::Rgb8;
    int m_indexBits = 0;
    bool m_whiteIsZero = false;
    int m_sampleBits = 8;
    std::array<RGBQUAD, 256> m_palette{};
    int m_paletteSize = 0;
};

// True when all three channels of every pixel of a 24-, 32-bit or high-depth image
// are equal.
bool RgbImageIsGrey(const PackedDib* image);

} // namespace tessaro

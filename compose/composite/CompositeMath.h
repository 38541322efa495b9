#pragma once
// The arithmetic of the colour composite: channels coloured by their dye, shifted by
// whole pixels and adjusted in brightness, contrast and gamma, added into one RGB
// image; and the best fit of the levels to an image. Plain C++ over raw rows; the
// composite dialog calls it with its lock held while the live worker runs.

#include "imaging/PackedDib.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using COLORREF = std::uint32_t; // 0x00BBGGRR

constexpr COLORREF kWhiteColor = 0xFFFFFF;
constexpr COLORREF kNoColor = 0xFFFFFFFF; // -1: no pending colour

// A live channel waiting for its frame holds this value instead of an image.
inline PackedDib* PendingImage() { return reinterpret_cast<PackedDib*>(std::uintptr_t(1)); }

struct CompositeChannel
{
    std::u16string name;         // files mode: the source's file name; live: empty
    PackedDib* image = nullptr;  // the source (files), the captured frame or PendingImage() (live)
    std::int32_t brightness = 50;
    std::int32_t contrast = 50;
    std::int32_t gamma = 50;
    std::int32_t listed = 0;     // files mode: in the channel list, else in the source combo box
    COLORREF colour = kWhiteColor;
    std::int32_t x = 0;          // offsets; y counts rows of the bottom-up image
    std::int32_t y = 0;
    std::int32_t background = 0;
    std::int32_t enabled = 1;
    double pixelSize = 0.0;
    std::int32_t autoExposure = 0;
    std::uint32_t exposureTime = 0; // microseconds
    std::uint32_t gain = 0;
    std::u16string dyeName;      // at most 200 units

    bool IsPending() const { return image == PendingImage(); }
    bool HasFrame() const { return image && !IsPending(); }
    bool NeutralLevels() const { return brightness == 50 && contrast == 50 && gamma == 50; }
    // The exposure record can be applied: automatic with time and gain 0, or manual
    // with both set.
    bool HasExposureRecord() const
    {
        return autoExposure ? exposureTime == 0 && gain == 0 : exposureTime != 0 && gain != 0;
    }
};

// Everything the computation reads and writes; the composite dialog owns it.
struct CompositeState
{
    std::vector<CompositeChannel> channels;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerChannel = 8; // 8, 10, 12, 14 or 16
    std::int32_t outputBits = 24;    // 24 or 48
    std::int32_t brightness = 50;    // the whole composite's levels and offsets
    std::int32_t contrast = 50;
    std::int32_t gamma = 50;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool bestFitPending = false;
    bool live = false;
    const PackedDib* frameBuffer = nullptr; // live: the latest frame, 24-bit
    PackedDib* result = nullptr;
    double resultPixelSize = 0.0; // of the first enabled listed channel
};

// Row bytes of the result: 48-bit rows for the high-depth forms.
std::size_t CompositeRowBytes(int width, int bitCount);
// A zeroed result image of 3 x bitsPerChannel bits (24, 30, 36, 42 or 48); null
// without memory or for a size that is not positive.
PackedDib* CreateCompositeResult(int width, int height, int bitsPerChannel);

// Clears the result and adds every listed, enabled channel; then applies the global
// levels unless they are neutral or a best fit is pending.
void ComputeComposite(CompositeState& state);
// Adds one channel; `liveFrameAvailable` lets only the first pending channel show the
// live frame. False when the channel is left out.
bool AddChannelToComposite(CompositeState& state, const CompositeChannel& channel, bool& liveFrameAvailable);

// The folded level table of brightness b, contrast c and gamma g (0..100, 50 each
// neutral) over `maximum` + 1 values (255, or 2^n - 1 for n-bit samples).
std::vector<std::uint16_t> LevelTable(int b, int c, int g, int maximum);
// The gamma exponent of a gamma setting: 5 at 0, 1 at 50, 0.1 at 100.
double GammaExponent(int g);
// Adjusts an 8-bit, 24-bit or high-depth image in place; false for any other depth.
bool ApplyBrightnessContrastGamma(PackedDib* image, int b, int c, int g);

// 256 bins of the luminance 0.587 G + 0.299 R + 0.114 B (high-depth images by the
// top 8 bits of their samples).
std::array<std::uint32_t, 256> LuminanceHistogram(const PackedDib* image);
struct CompositeLevels
{
    int brightness = 50;
    int contrast = 50;
    int gamma = 50;
};
// The levels that stretch the image's range without its 1 % tails to the full range.
CompositeLevels CompositeBestFit(const PackedDib* image);

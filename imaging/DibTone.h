#pragma once
// Point operations that change the tone or the colours of an image without moving
// any pixel: brightness, contrast, gamma, automatic levels and contrast, highlights
// and shadows, colour adjustment, grey, inversion and colour channels.
//
// Indexed images (1, 4 and 8 bits) change through their colour table, exactly the
// entries DibColorTableSize counts, and keep their pixel indices; only automatic
// contrast keeps the table and re-picks the pixels. 24-bit images change pixel by
// pixel (3 x width bytes a row; the padding is never touched). Inversion and channel
// removal also know 32-bit and high-depth images.
//
// In-place routines change pixels or table entries only. The two routines that
// make an 8-bit image take the image slot and leave the very same block in it when
// they fail. Results: 1 done, 0 nothing done; no routine shows a message.

#include "imaging/DibPath.h"
#include "imaging/PackedDib.h"

#include <cstdint>

// Colour channels as the Extract Color and Filter Color commands number them.
enum DibChannel : int { DibChannelRed = 1, DibChannelGreen = 2, DibChannelBlue = 3 };

// Colour models of DibAdjustColor.
enum DibColorModel : int { DibModelRgb = 0, DibModelCmy = 1, DibModelHsi = 2, DibModelHls = 3 };

// The table look-ups of brightness, contrast, gamma and the automatic levels and
// contrast run on AVX-512 for 24-bit images where the processor has it and the path
// is the fastest, with the very same results as the plain path.

// Amounts from -150 to 150 in the dialog; brightness amounts above 254 act as 254.
void DibAdjustBrightness(PackedDib* dib, int amount, DibPath path = DibPath::Fastest);
void DibAdjustContrast(PackedDib* dib, int amount, DibPath path = DibPath::Fastest);
// 0 when gamma is 1 (within 1e-8) or not a finite number, or for a depth other
// than 1, 4, 8 and 24.
int DibAdjustGamma(PackedDib* dib, double gamma, DibPath path = DibPath::Fastest);

// The fractions are cumulative: `lower` of the values are clipped below the range,
// and the range ends where `upper` of them lie below it.
// Automatic levels stretch each channel over its own range; 0 for a depth other
// than 1, 4, 8 and 24.
int DibAutoLevel(PackedDib* dib, double lower, double upper, DibPath path = DibPath::Fastest);
// Automatic contrast stretches all three channels over one common range; 0 when
// that range is a single level or for a depth other than 1, 4, 8 and 24.
int DibAutoContrast(PackedDib* dib, double lower, double upper, DibPath path = DibPath::Fastest);

// Adds the amount to every colour whose channels sum to more than 510 (highlights)
// or to less than 255 (shadows).
void DibAdjustHighlights(PackedDib* dib, int amount);
void DibAdjustShadows(PackedDib* dib, int amount);
// The highlight step, then the shadow step with the midtone amount, then with the
// shadow amount. 0 when all three are 0 or for a depth other than 1, 4, 8 and 24.
int DibAdjustHms(PackedDib* dib, int highlight, int midtone, int shadow);

// Shifts every colour in one model by the three slider values (top, middle,
// bottom): RGB adds to red, green, blue (clamped); CMY adds to cyan, magenta,
// yellow, wrapping modulo 256; HSI shifts hue, saturation and intensity; HLS hue,
// lightness and saturation (hue in degrees, the others in percent). 1 also when all
// three are 0; 0 for a model outside 0..3, a value that is no finite number, or a
// depth other than 1, 4, 8 and 24.
int DibAdjustColor(PackedDib* dib, int model, double x, double y, double z);

// Grey level (30 R + 59 G + 11 B) / 100. A 24-bit image becomes an 8-bit grey image
// in the slot; an indexed one gets grey table entries.
int DibToGray(PackedDib** slot);
// 255 - value for tables and 8-bit samples (the fourth byte of 32-bit pixels
// stays), full scale - value for the high-depth forms.
int DibInvert(PackedDib* dib);
// Sets one channel to 0: in the table, or in every pixel of 24-, 32-bit and
// high-depth images.
int DibRemoveChannel(PackedDib* dib, int channel);
// Keeps one channel: indexed images lose the two others in their table; a 24-bit
// image becomes, in the slot, an 8-bit image of that channel whose table is a ramp
// from black to that colour.
int DibExtractChannel(PackedDib** slot, int channel);

// A colour in both RGB and HLS form. Each conversion runs only while its own
// "already known" flag is clear and then sets it, so a colour converted once keeps
// the values it was given.
struct RgbHls
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    float hue = 0;        // degrees; pure red is 360
    float saturation = 0; // 0 to 1
    float lightness = 0;  // 0 to 1
    bool rgbKnown = false; // set by HlsToRgb
    bool hlsKnown = false; // set by RgbToHls
};

void RgbToHls(RgbHls* color);
void HlsToRgb(RgbHls* color);


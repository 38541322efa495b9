#pragma once
// Per-colour building blocks of the tone and colour operations: conversions between
// 8-bit red, green and blue and the CMYK, HLS and HSI models, and the two tone
// offsets of the highlight/shadow adjustment. They work on one colour at a time and
// keep no state; the image-wide loops are in DibTone.h.
//
// Hue is in degrees (0 to 360, -1 for a grey colour); lightness, saturation and
// intensity run from 0 to 1. The arithmetic follows the established results of the
// program bit for bit, so the constants and truncations below are deliberate.

#include <cstdint>

// K = 255 - max(R, G, B); each of cyan, magenta, yellow = 255 - its channel - K.
void RgbToCmyk(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
               std::uint8_t& cyan, std::uint8_t& magenta, std::uint8_t& yellow, std::uint8_t& black);

void ConvertRgbToHls(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     double& hue, double& lightness, double& saturation);
// Saturation 0 gives the grey trunc(lightness x 255 + 0.5) whatever the hue.
void ConvertHlsToRgb(double hue, double lightness, double saturation,
                     std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);
// One channel of the HLS-to-RGB conversion: trunc(v x 255 + 0.5), which can lie a
// little outside 0..255; ConvertHlsToRgb clamps it.
double HlsChannel(double m1, double m2, double hue);

void RgbToHsi(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
              double& hue, double& saturation, double& intensity);
// Saturation 0 with a hue other than -1 names no colour: nothing is written then,
// and the caller's variables keep what they held.
void HsiToRgb(double hue, double saturation, double intensity,
              std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);

// Adds the offset to each channel (clamped to 0..255) of a bright colour, one whose
// channels sum to more than 510; other colours stay.
void OffsetBrightRgb(int offset, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);
// The same for a dark colour, one whose channels sum to less than 255.
void OffsetDarkRgb(int offset, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);

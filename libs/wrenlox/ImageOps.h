#pragma once
// The SDK's image routines that work without a camera: demosaicing of raw mosaics
// and one-push white balance of a finished image.

#include <cstdint>

namespace wrenlox {

// See WrenloxExports.h ("deBayerV2") for the layouts. Returns 0 or -1.
int DeBayer(std::uint32_t pattern, int width, int height, const void* raw, void* out, int rawBits, int outBits);
// See WrenloxExports.h ("DllAwbOnce"). Returns 0 or -1.
int AwbOnce(int bitsPerPixel, void* pixels, int width, int height, int left, int top, int right, int bottom,
            int bitsPerChannel);

} // namespace wrenlox

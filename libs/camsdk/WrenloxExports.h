#pragma once
// Entry points of the camera SDK (libwrenlox.so), looked up by name with dlsym.
//
//   "DllPrefix"              -> the prefix of the prefixed names ("Wrenlox")
//   "<prefix>_deBayerV2"     demosaic a raw mosaic into 24- or 48-bit pixels
//   "<prefix>_write_UART"    send bytes through a camera's serial port
//   "<prefix>_read_UART"     receive bytes from it
//   "DllputPrivateFlag", "DllgetPrivateFlag"   the SDK's private flags
//   "DllGetDefAE"            default automatic-exposure limits
//   "DllAwbOnce"             one-push white balance of an image in place
//   "Wrenlox_EnumV2"         the cameras present (id, display name, model)
//   "Wrenlox_Open"           open one of them as an ICameraDevice
//
// Which simulated models are present is chosen by the environment: WRENLOX_MODELS
// (a comma-separated list of model names, "all" for the whole catalogue) and
// WRENLOX_CATALOGUE (a JSON catalogue file used instead of the built-in one).
// WRENLOX_SCENE=still holds the simulated scene still (tests compare frames).

#include "libs/camsdk/CameraDevice.h"

extern "C" {

struct WrenloxDeviceEntry
{
    char16_t displayName[64];          // NUL-terminated UTF-16
    char id[64];                       // NUL-terminated; pass to Wrenlox_Open
    const camsdk::CameraModel* model;  // owned by the SDK
};

constexpr int kWrenloxMaxDevices = 16;

using WrenloxDllPrefixFn = const char* (*)();
// pattern: a mosaic code of CameraModel.h (or kFourCcMono); raw: width x height
// samples, rows packed, bottom row first, 1 byte each up to 8 bits, else 2
// (little-endian, significant bits at the bottom); out: the pixel area of a
// bottom-up 24- or 48-bit image (rows padded to 4 bytes; 48-bit samples keep the
// raw bit depth). Returns 0, or a negative code for a bad argument.
using WrenloxDeBayerV2Fn = int (*)(unsigned pattern, int width, int height, const void* raw,
                                   void* out, unsigned char rawBits, unsigned char outBits);
using WrenloxWriteUartFn = int (*)(camsdk::ICameraDevice* camera, const unsigned char* data, int length);
// Returns the number of bytes read (0 when none are waiting) or a negative code.
using WrenloxReadUartFn = int (*)(camsdk::ICameraDevice* camera, unsigned char* buffer, int length);
using WrenloxPutPrivateFlagFn = void (*)(unsigned value, unsigned mask);
using WrenloxGetPrivateFlagFn = unsigned (*)();
// Default maximum exposure (microseconds) and maximum gain of automatic exposure.
using WrenloxGetDefAEFn = HRESULT (*)(unsigned* maxExposureUs, unsigned short* maxGain);
// White balance of a packed image in place: the averages of the pixels inside the
// rectangle (inclusive corners, top-down image coordinates) become grey, and the
// gains apply to the whole image. bitsPerPixel 24 or 48 (B, G, R); rows bottom row
// first, padded to 4 bytes; bitsPerChannel gives the full scale of 48-bit pixels.
// Returns 0 on success.
using WrenloxAwbOnceFn = int (*)(int bitsPerPixel, void* pixels, int width, int height, int left,
                                 int top, int right, int bottom, int bitsPerChannel);
// Fills up to kWrenloxMaxDevices entries and returns their count.
using WrenloxEnumV2Fn = unsigned (*)(WrenloxDeviceEntry* list);
// Opens the camera with that id (null or "" for the first one present); null when
// there is none. The object carries one reference.
using WrenloxOpenFn = camsdk::ICameraDevice* (*)(const char* id);

} // extern "C"

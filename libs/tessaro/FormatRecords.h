#pragma once
// The image-file library's records of its formats as the capture pages list them:
// which formats can be written, which suit automatic capture and which carry EXIF.
// Declared apart from Tessaro.h; the records are the library's own.

#include "libs/tessaro/Tessaro.h"

#include <cstdint>

// One writable-format record of Tessaro_FmtInfo.
struct TessaroFmtRecord
{
    std::int32_t format;       // format id; 0 ends the array
    const char* ext;           // first extension, without the dot
    const char* name;          // short name, such as "TIFF"
    std::uint8_t capability;   // 0x80 or more: the format can be written
    std::uint8_t flags;        // TESSARO_FMT_AUTOCAPTURE
};
// The format suits automatic capture: writing it is quick and it keeps every
// captured pixel format. JPEG, PNG, TIFF, WebP and JPEG 2000 do; BMP does not (it has
// a switch of its own in the program), nor DNG (raw frames only), the program's own
// image file, or read-only formats.
inline constexpr std::uint8_t TESSARO_FMT_AUTOCAPTURE = 0x10;
// Every format record in format-id order, ended by a record whose format is 0.
const TessaroFmtRecord* Tessaro_FmtInfo();
// Non-zero when files of the format carry EXIF metadata (JPEG, PNG, TIFF, WebP).
int Tessaro_SupportExif(int format);


#pragma once
// The image-file library: opens and saves every image format the program does not
// read itself, answers which formats exist and what they can carry, and keeps the
// per-format save options.
//
// Images are packed images (imaging/PackedDib.h) in the library's memory: bottom-up
// rows, B G R order, palette images with their full colour table, 16-bit grey and
// 48-bit colour files as the 48-bit form (or 30/36/42 bits when the file says its
// samples use 10, 12 or 14 bits), the resolution in biXPelsPerMeter and
// biYPelsPerMeter. Blocks the library returns are released with Tessaro_Free.
//
// All functions may be called from any thread; the option store and its dialogs
// belong to the UI thread.

#include "imaging/PackedDib.h"
#include "libs/tessaro/ImageFileInfo.h"

#include <QString>

#include <cstddef>
#include <cstdint>

class QWidget;

// Format ids (0 means "no format"). Ids 0 to 19 exist; unused ids have no record.
enum TessaroFormat : int
{
    TESSARO_FMT_NONE = 0,
    TESSARO_FMT_BMP = 1,
    TESSARO_FMT_JPEG = 2,
    TESSARO_FMT_PNG = 3,
    TESSARO_FMT_TIFF = 4,
    TESSARO_FMT_GIF = 5,
    TESSARO_FMT_PNM = 6,
    TESSARO_FMT_WEBP = 7,
    TESSARO_FMT_JPEG2000 = 8,
    TESSARO_FMT_DNG = 9,
    TESSARO_FMT_TFT = 16,          // the program's own image file with measurements
    TESSARO_FMT_CAMERA_RAW = 17,   // read only; also the format of every decoded raw file
};
inline constexpr int TESSARO_FORMAT_COUNT = 20;

// Format flags.
inline constexpr std::uint32_t TESSARO_CAN_READ = 0x1;
inline constexpr std::uint32_t TESSARO_CAN_WRITE = 0x2;
inline constexpr std::uint32_t TESSARO_CARRIES_MEASUREMENTS = 0x200;
// JPEG carries the measurement block in one application segment, so at most this much.
inline constexpr std::uint32_t TESSARO_JPEG_MEASUREMENT_LIMIT = 65000;

struct TessaroExtFmt
{
    const char* ext;   // without the dot; null ends the table
    int format;
};

struct TessaroFmtInfo
{
    const char* name;          // short name, such as "JPEG"
    const char* description;   // longer text, such as "JPEG image"
    std::uint32_t flags;
};

// The (extension, format id) table in its fixed order, ended by a null extension.
// Several extensions share one id.
const TessaroExtFmt* Tessaro_ExtFmt();
// The format id of an extension (with or without its dot, any letter case); 0 when
// the library does not know it.
int Tessaro_GetExtFmt(const QString& extension);
// The record of a format id 0-19, or null.
const TessaroFmtInfo* Tessaro_GetFmtInfo(int format);

// Opens a file. The record is cleared but for ExtraSize and the open flag, then
// filled: format, options, metadata and, when ExtraSize was non-zero on entry, an
// embedded measurement block in ExtraData/ExtraSize (a library block; both cleared
// when there is none). On failure: null, with ErrorText saying why.
PackedDib* Tessaro_Open(const QString& path, ImageFileInfo* info);
// The same from memory.
PackedDib* Tessaro_OpenMemory(const void* data, std::size_t size, ImageFileInfo* info);
// Releases an image or block that the library returned (null is fine).
void Tessaro_Free(void* block);

// Non-zero when the record's format can store the image.
int Tessaro_CanSave(const ImageFileInfo* info, const PackedDib* image);
// Writes the image in the format named by the path's extension (the record's format
// when the extension names none), with the record's options and metadata. Formats
// with TESSARO_CARRIES_MEASUREMENTS store the record's ExtraData/ExtraSize block
// (JPEG only up to TESSARO_JPEG_MEASUREMENT_LIMIT; a larger block is left out and the
// image still written). The file is replaced only when complete. Non-zero on
// success; on failure ErrorText says why.
int Tessaro_Save(const QString& path, const PackedDib* image, ImageFileInfo* info);

// True when the image is 24-bit or high-depth RGB and all three channels are equal
// in every pixel.
bool tessaro_checkgreyscale(const PackedDib* image);
// A one-plane copy of a grey RGB image: the 40-byte header (bit count 8, or the bits
// per channel of a high-depth image, compression field 0x59595959) followed by height
// bottom-up rows of width samples (1 byte, else 2 little-endian), no colour table, no
// row padding. Null for other images. Released with Tessaro_Free.
PackedDib* tessaro_convertgreyscale(const PackedDib* image, int flags);

// The option store: opened at start-up with the maker and product (the user's store
// of that product), closed at exit.
bool tesopt_init(const QString& maker, const QString& product);
void tesopt_fini();
// The format's default options: the stored ones, else the built-in ones.
TessaroOptions tesopt_get_default(int format);
// Non-zero when the format has an options dialog.
int tesopt_bDlg(int format);
// Runs the format's options dialog on its stored defaults and returns the chosen
// options (the starting ones when cancelled). Mode 1 edits the stored defaults; mode
// 0 chooses options for one save and stores them only when the user asks.
TessaroOptions tesopt_Dlg(int format, QWidget* parent, int mode);

#pragma once
// The per-image file record that travels with an image between the image view,
// the image-file library, the FITS reader and writer and the capture path.
//
// The library fills it when it opens a file (format, options, metadata, an embedded
// measurement block, an error text) and reads it when it saves (format, options,
// metadata, the measurement block to embed, the ".tft" variant). The record lives in
// memory only; a cleared record (all zero) is the starting state of every open.
//
// Ownership of ExtraData: the block belongs to whoever filled it. A block returned by
// an open belongs to the library and is released with Tessaro_Free; a block attached
// for a save is a std::malloc block of the program, released with FreeExtra.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The options of one format as the save dialog chooses them and the option store
// keeps them: a 12-byte record whose bytes each format gives its own meaning.
struct TessaroOptions
{
    std::int32_t option = 0;      // the format's main option (quality, compression ...)
    std::uint8_t byte1 = 0;
    std::uint8_t byte2 = 0;
    std::uint8_t openFlag = 0;    // an open's request: 1 asks for the image only (previews)
    std::uint8_t byte3 = 0;
    std::uint8_t byte4 = 0;
    std::uint8_t byte5 = 0;
    std::uint8_t byte6 = 0;
    std::uint8_t reserved = 0;

    bool operator==(const TessaroOptions&) const = default;
};
static_assert(sizeof(TessaroOptions) == 12);

struct ImageFileInfo
{
    std::int32_t format;                 // library format id; set on open and by the save dialog
    TessaroOptions options;              // format option, option bytes 1 and 2, open flag, bytes 3 to 6
    // An open's request: a reader that can decode at a reduced scale (JPEG) may return
    // the image at the smallest scale that still covers this box on both sides; 0 asks
    // for the full size.
    std::int32_t reduceBoxWidth;
    std::int32_t reduceBoxHeight;
    // Set by an open: the file's own size, also when the image came back reduced.
    std::int32_t fullWidth;
    std::int32_t fullHeight;

    std::uint32_t exposureNumerator;     // exposure time as a fraction
    std::uint32_t exposureDenominator;   // 1000000 when set
    std::int32_t latitude;               // degrees x 10^6
    std::int32_t longitude;              // degrees x 10^6
    void* ExtraData;                     // measurement block, see the ownership rule above
    std::uint32_t ExtraSize;             // its size; on open, non-zero asks for an embedded block
    std::uint32_t timeStamp1;            // the capture library's frame time stamp
    std::uint32_t timeStamp2;
    std::uint32_t frameValue;            // third value of the capture library's frame record
    std::uint8_t imageIdSwitch;          // 1: the file gets a unique image id
    char dateTimeOriginal[24];           // "%Y-%m-%dT%H:%M:%S"
    char dateTimeDigitized[24];          // same form
    char cameraModel[32];
    char serialNumber[32];               // "%08X"
    char copyright[256];                 // the four long texts are UTF-8
    char observer[256];
    char comment[256];
    char description[256];
    std::uint8_t reserved2;

    char16_t ErrorText[256];             // why an open or save failed

    std::uint8_t monoSwitch;             // non-zero: a colour image that looks grey is saved as one plane
    std::uint8_t reserved3;

    // Fields after this point are not part of an open record (see kOpenRecordSize).
    std::int32_t TftCompress;            // ".tft" variant written: 0 plain bitmap, 1 bzip2, 2 JPEG
    std::int32_t TftCompressRatio;       // 0..100, JPEG quality of variant 2
    std::int32_t saveFlag;               // 1 from the save dialog and File > Save
    std::int32_t fitsCompression;        // FITS writer's compression index, 0 none
    std::int32_t fitsStretch;            // 0 or 1
    float pixelWidth;                    // microns
    float pixelHeight;
    std::uint32_t reserved4;
    double resolution;                   // the view's calibration; below DBL_EPSILON: uncalibrated
    std::uint32_t gain;
    std::uint32_t binning;
    char sensorTemperature[32];          // "%.1f"
    char objectName[256];
    char imageType[128];

    // Frees a program-owned ExtraData (std::malloc) and clears the pointer;
    // ExtraSize keeps its value.
    void FreeExtra();

    QString Error() const;
    void SetError(const QString& text);
};

// The leading part of the record that an open needs: callers that only open files
// may clear this much and pass the record.
inline constexpr std::size_t kOpenRecordSize = offsetof(ImageFileInfo, TftCompress);

// Clears the whole record (the starting state of every open and every view).
inline void ClearImageFileInfo(ImageFileInfo& info)
{
    std::memset(static_cast<void*>(&info), 0, sizeof info);
}

// Reads a zero-terminated text field (UTF-8) of the record.
template <std::size_t N>
QString FixedText(const char (&field)[N])
{
    return QString::fromUtf8(field, qsizetype(::strnlen(field, N)));
}

// Writes a text field: the UTF-8 text cut at a character boundary so that it and its
// terminating zero fit, the rest of the field zeroed.
void SetFixedText(char* field, std::size_t size, std::string_view utf8);
template <std::size_t N>
void SetFixedText(char (&field)[N], std::string_view utf8)
{
    SetFixedText(field, N, utf8);
}
template <std::size_t N>
void SetFixedText(char (&field)[N], const char* utf8)
{
    SetFixedText(field, N, utf8 ? std::string_view(utf8) : std::string_view());
}
template <std::size_t N>
void SetFixedText(char (&field)[N], const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    SetFixedText(field, N, std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

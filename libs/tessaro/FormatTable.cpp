// The library's formats and the extensions that name them. The order of the
// extension table is the order in which the folder browser sorts by type.

#include "libs/tessaro/FormatRecords.h"

#include <QString>

#include <vector>

namespace {

// Flags common to the formats that are both read and written; GIF and camera raw carry the read
// flag alone.
constexpr std::uint32_t kReadWrite = TESSARO_CAN_READ | TESSARO_CAN_WRITE;

// Row order matters beyond sorting: Tessaro_FmtInfo reports the first row of a format as its
// extension, so TIFF is listed as "tif" and JPEG as "jpg". Extensions are stored without the dot,
// and the row with a null extension ends every walk, so it must stay last.
const TessaroExtFmt kExtensions[] = {
    {"bmp", TESSARO_FMT_BMP},
    {"dib", TESSARO_FMT_BMP},
    {"jpg", TESSARO_FMT_JPEG},
    {"jpeg", TESSARO_FMT_JPEG},
    {"jpe", TESSARO_FMT_JPEG},
    {"jfif", TESSARO_FMT_JPEG},
    {"png", TESSARO_FMT_PNG},
    {"tif", TESSARO_FMT_TIFF},
    {"tiff", TESSARO_FMT_TIFF},
    {"gif", TESSARO_FMT_GIF},
    {"pnm", TESSARO_FMT_PNM},
    {"pbm", TESSARO_FMT_PNM},
    {"pgm", TESSARO_FMT_PNM},
    {"ppm", TESSARO_FMT_PNM},
    {"webp", TESSARO_FMT_WEBP},
    {"jp2", TESSARO_FMT_JPEG2000},
    {"j2k", TESSARO_FMT_JPEG2000},
    {"j2c", TESSARO_FMT_JPEG2000},
    {"jpc", TESSARO_FMT_JPEG2000},
    {"dng", TESSARO_FMT_DNG},
    {"tft", TESSARO_FMT_TFT},
    {"cr2", TESSARO_FMT_CAMERA_RAW},
    {"cr3", TESSARO_FMT_CAMERA_RAW},
    {"crw", TESSARO_FMT_CAMERA_RAW},
    {"nef", TESSARO_FMT_CAMERA_RAW},
    {"nrw", TESSARO_FMT_CAMERA_RAW},
    {"arw", TESSARO_FMT_CAMERA_RAW},
    {"srf", TESSARO_FMT_CAMERA_RAW},
    {"sr2", TESSARO_FMT_CAMERA_RAW},
    {"orf", TESSARO_FMT_CAMERA_RAW},
    {"rw2", TESSARO_FMT_CAMERA_RAW},
    {"raf", TESSARO_FMT_CAMERA_RAW},
    {"pef", TESSARO_FMT_CAMERA_RAW},
    {"srw", TESSARO_FMT_CAMERA_RAW},
    {"rwl", TESSARO_FMT_CAMERA_RAW},
    {"3fr", TESSARO_FMT_CAMERA_RAW},
    {"erf", TESSARO_FMT_CAMERA_RAW},
    {"kdc", TESSARO_FMT_CAMERA_RAW},
    {"dcr", TESSARO_FMT_CAMERA_RAW},
    {"mrw", TESSARO_FMT_CAMERA_RAW},
    {"iiq", TESSARO_FMT_CAMERA_RAW},
    {nullptr, TESSARO_FMT_NONE},
};

// Indexed by format id; null names mark unused ids.
const TessaroFmtInfo kFormats[TESSARO_FORMAT_COUNT] = {
    {nullptr, nullptr, 0},
    {"BMP", "Windows Bitmap", kReadWrite},
    {"JPEG", "JPEG Image", kReadWrite | TESSARO_CARRIES_MEASUREMENTS},
    {"PNG", "Portable Network Graphics", kReadWrite | TESSARO_CARRIES_MEASUREMENTS},
    {"TIFF", "Tagged Image File Format", kReadWrite | TESSARO_CARRIES_MEASUREMENTS},
    {"GIF", "Graphics Interchange Format", TESSARO_CAN_READ},
    {"PNM", "Portable Anymap", kReadWrite},
    {"WebP", "WebP Image", kReadWrite},
    {"JPEG 2000", "JPEG 2000 Image", kReadWrite},
    {"DNG", "Digital Negative", kReadWrite},
    {nullptr, nullptr, 0},
    {nullptr, nullptr, 0},
    {nullptr, nullptr, 0},
    {nullptr, nullptr, 0},
    {nullptr, nullptr, 0},
    {nullptr, nullptr, 0},
    {"TFT", "Image with Measurements", kReadWrite | TESSARO_CARRIES_MEASUREMENTS},
    {"RAW", "Camera Raw Image", TESSARO_CAN_READ},
    {nullptr, nullptr, 0},
    {nullptr, nullptr, 0},
};

} // namespace

// Hands out the static table itself, so the caller frees nothing and walks it until an entry's
// extension is null.
const TessaroExtFmt* Tessaro_ExtFmt()
{
    return kExtensions;
}

// One leading dot is optional and case is ignored: ".JPG" becomes "JPG", which matches "jpg" and
// gives the JPEG id. Only one dot is removed, so "..jpg" matches nothing and gives
// TESSARO_FMT_NONE, as an empty text does.
int Tessaro_GetExtFmt(const QString& extension)
{
    QStringView ext(extension);
    if (ext.startsWith(u'.'))
        ext = ext.mid(1);
    if (ext.isEmpty())
        return TESSARO_FMT_NONE;
    for (const TessaroExtFmt* e = kExtensions; e->ext; ++e)
        if (ext.compare(QLatin1StringView(e->ext), Qt::CaseInsensitive) == 0)
            return e->format;
    return TESSARO_FMT_NONE;
}

// The range test comes before the table access, so an id from outside may be passed as it is. The
// result is null both for ids out of range and for unused ids inside it, such as 10 to 15.
const TessaroFmtInfo* Tessaro_GetFmtInfo(int format)
{
    if (format < 0 || format >= TESSARO_FORMAT_COUNT || !kFormats[format].name)
        return nullptr;
    return &kFormats[format];
}

const TessaroFmtRecord* Tessaro_FmtInfo()
{
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid. C++ guarantees that concurrent first calls build the list only once. The texts in the
    // records point to string literals and need no copies.
    static const std::vector<TessaroFmtRecord> records = [] {
        std::vector<TessaroFmtRecord> list;
        for (int format = 1; format < TESSARO_FORMAT_COUNT; ++format) {
            const TessaroFmtInfo* info = Tessaro_GetFmtInfo(format);
            if (!info)
                continue;
            const char* ext = nullptr;
            // The test of ext in the loop condition stops the walk at the format's first
            // extension.
            for (const TessaroExtFmt* e = kExtensions; e->ext && !ext; ++e)
                if (e->format == format)
                    ext = e->ext;
            const bool writes = (info->flags & TESSARO_CAN_WRITE) != 0;
            // This choice of formats is kept by hand, apart from the flags in kFormats; a new
            // format gets no automatic capture until it is added here.
            const bool automatic = format == TESSARO_FMT_JPEG || format == TESSARO_FMT_PNG ||
                                   format == TESSARO_FMT_TIFF || format == TESSARO_FMT_WEBP ||
                                   format == TESSARO_FMT_JPEG2000;
            // Readers of capability compare with 0x80, so a read-only format such as GIF gets 0x01
            // and falls below that limit.
            list.push_back({format, ext ? ext : "", info->name, std::uint8_t(writes ? 0x80 : 0x01),
                            std::uint8_t(automatic ? TESSARO_FMT_AUTOCAPTURE : 0)});
        }
        // The end record has null texts, so a caller must test its format before using ext or
        // name.
        list.push_back({0, nullptr, nullptr, 0, 0});
        return list;
    }();
    return records.data();
}

int Tessaro_SupportExif(int format)
{
    // Unknown and unused ids take the default branch and count as carrying no EXIF.
    switch (format) {
    case TESSARO_FMT_JPEG:
    case TESSARO_FMT_PNG:
    case TESSARO_FMT_TIFF:
    case TESSARO_FMT_WEBP:
        return 1;
    default:
        return 0;
    }
}

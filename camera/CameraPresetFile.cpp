#include "camera/CameraPresetFile.h"

#include "core/DigestFile.h"
#include "platform/BinaryIo.h"

#include <zlib.h>

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

// The header of the current layout: format id and a 128-byte model name.
constexpr qsizetype kCurrentHeader = 16 + 128;
// Older layouts: format id and a 64-byte model name.
constexpr qsizetype kOldHeader = 16 + 64;
constexpr qsizetype kCrcSize = 4;

// One step of widening an older record: copy `length` old bytes from `from` to
// `to`, or store a byte or u32 value at `to`.
struct Step
{
    enum Kind { Copy, Byte, U32 } kind;
    int to;
    std::uint32_t from; // the source offset of a copy, else the value
    int length = 0;
};

struct Layout
{
    const char16_t* id;
    int recordLength;
    std::vector<Step> steps;
};

// The value block that layouts before the seventh leave out.
const std::vector<Step> kCameraPresetFileDefaults{
    {Step::Byte, 421, 1}, {Step::Byte, 400, 1}, {Step::U32, 408, 5}, {Step::U32, 436, 350000}, {Step::U32, 440, 500}};

std::vector<Step> With(std::vector<Step> steps, const std::vector<Step>& more)
{
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Every layout a file may have, oldest first: a file's id is compared in this
// order, and the last one is the layout written.
const std::vector<Layout>& Layouts()
{
    static const std::vector<Step> fourth{
        {Step::Copy, 0, 0, 376}, {Step::Copy, 416, 376, 5}, {Step::Copy, 424, 384, 12}};
    static const std::vector<Step> ninth{{Step::Copy, 0, 0, 444}, {Step::Byte, 400, 1}, {Step::U32, 408, 5}};
    static const std::vector<Layout> layouts{
        {u"{46DF005E-5A10-496D-A8DB-3D6EDC00742D}", 376,
         With({{Step::Copy, 0, 0, 368}, {Step::Copy, 416, 368, 3}}, kCameraPresetFileDefaults)},
        {u"{B510FC6A-D235-45E2-85E4-E5E5EB397F15}", 384,
         With({{Step::Copy, 0, 0, 376}, {Step::Copy, 416, 376, 3}}, kCameraPresetFileDefaults)},
        {u"{F3EA2626-2CA5-4100-88B4-05339ACA7D57}", 392,
         With({{Step::Copy, 0, 0, 376}, {Step::Copy, 416, 376, 5}, {Step::Copy, 424, 384, 4}}, kCameraPresetFileDefaults)},
        {u"{DAA4FF31-F63F-4BD8-803F-0ADDB3091416}", 400, With(fourth, kCameraPresetFileDefaults)},
        {u"{33A78603-4F01-4753-8CFF-7982B793B1AF}", 400,
         With(With(fourth, {{Step::Copy, 422, 382, 2}}), kCameraPresetFileDefaults)},
        {u"{7B7DF5C5-D0F3-4E55-BB74-B8AD97EEB288}", 416,
         With({{Step::Copy, 0, 0, 392}, {Step::Copy, 416, 392, 5}, {Step::Copy, 422, 398, 2},
               {Step::Copy, 424, 400, 12}},
              kCameraPresetFileDefaults)},
        {u"{AE84A8CD-517A-4012-8512-80E7CAA43225}", 432,
         {{Step::Copy, 0, 0, 400}, {Step::Byte, 400, 1}, {Step::U32, 408, 5}, {Step::Copy, 416, 400, 6},
          {Step::Copy, 422, 406, 2}, {Step::Copy, 424, 408, 20}}},
        {u"{958DEC2A-2D7C-4D85-B4B5-B701CBC1455D}", 440,
         {{Step::Copy, 0, 0, 408}, {Step::Byte, 400, 1}, {Step::U32, 408, 5}, {Step::Copy, 416, 408, 6},
          {Step::Copy, 422, 414, 2}, {Step::Copy, 424, 416, 20}}},
        {u"{FFADEB38-63A4-4D38-8914-1DBD469D32CB}", 448, ninth},
        {u"{E921124D-DB59-4BF4-8073-3B8345AF0156}", 456, With(ninth, {{Step::Copy, 449, 449, 1}})},
        {u"{475E4FBF-291B-451C-8AF3-BC4F26ADAFA8}", 456, {{Step::Copy, 0, 0, 456}}},
        {u"{C64206B8-1DE1-4B4E-9A24-28D5F735C04B}", 464, {{Step::Copy, 0, 0, 464}}},
        {u"{E62EB917-504C-4A6F-B923-C1226CCD0658}", 464, {{Step::Copy, 0, 0, 464}}},
        {u"{261CEAF3-0D57-4E15-ABA1-838B13719CD1}", CameraPreset::kSize, {{Step::Copy, 0, 0, CameraPreset::kSize}}},
    };
    return layouts;
}

// The usual CRC-32; zlib's works on several bytes a step, where a table walk
// takes one and was most of the time of reading a large file.
std::uint32_t Crc32(const char* data, qsizetype size)
{
    return std::uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(data), z_size_t(size)));
}

std::uint32_t CameraPresetFileReadU32(const char* p)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(std::uint8_t(p[i])) << (8 * i);
    return value;
}

void StoreU32(std::uint8_t* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(value >> (8 * i));
}

// UTF-16LE units up to the first NUL or `units`.
QString Utf16Field(const std::uint8_t* p, int units)
{
    QString text;
    for (int i = 0; i < units; ++i) {
        const char16_t c = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
        if (!c)
            break;
        text.append(QChar(c));
    }
    return text;
}

// Widens a record into `preset`, which is all zeros.
void Widen(const Layout& layout, const char* record, CameraPreset& preset)
{
    std::uint8_t* out = preset.bytes.data();
    for (const Step& s : layout.steps) {
        switch (s.kind) {
        case Step::Copy:
            std::memcpy(out + s.to, record + s.from, std::size_t(s.length));
            break;
        case Step::Byte:
            out[s.to] = std::uint8_t(s.from);
            break;
        case Step::U32:
            StoreU32(out + s.to, s.from);
            break;
        }
    }
}

} // namespace

QString CameraPreset::Name() const
{
    return Utf16Field(bytes.data(), kMaxNameLength);
}

void CameraPreset::SetName(const QString& name)
{
    std::fill_n(bytes.begin(), kNameBytes, std::uint8_t(0));
    const QString cut = name.left(kMaxNameLength);
    for (qsizetype i = 0; i < cut.size(); ++i) {
        bytes[std::size_t(2 * i)] = std::uint8_t(cut[i].unicode() & 0xFF);
        bytes[std::size_t(2 * i + 1)] = std::uint8_t(cut[i].unicode() >> 8);
    }
}

QString ModelNameText(const CameraModelNameBuffer& buffer)
{
    return Utf16Field(buffer.data(), int(buffer.size() / 2));
}

CameraModelNameBuffer ModelNameBuffer(const QString& name)
{
    CameraModelNameBuffer buffer{};
    const QString cut = name.left(int(buffer.size() / 2) - 1);
    for (qsizetype i = 0; i < cut.size(); ++i) {
        buffer[std::size_t(2 * i)] = std::uint8_t(cut[i].unicode() & 0xFF);
        buffer[std::size_t(2 * i + 1)] = std::uint8_t(cut[i].unicode() >> 8);
    }
    return buffer;
}

void StripModelSuffix(QString& name, QStringView suffix)
{
    if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseSensitive))
        name.chop(suffix.size());
}

int CompareModelNames(const QString& fileModel, const QString& cameraModel)
{
    if (fileModel == cameraModel)
        return 0;
    // The names as the 64-unit buffers hold them.
    QString file = fileModel.left(63), camera = cameraModel.left(63);
    StripModelSuffix(file, u"@WBRGB");
    StripModelSuffix(camera, u"@WBRGB");
    if (file == camera)
        return kPresetOtherMode;
    for (QStringView usb : {QStringView(u"(USB2.0)"), QStringView(u"(USB3.0)")}) {
        StripModelSuffix(file, usb);
        StripModelSuffix(camera, usb);
    }
    return file == camera ? kPresetOtherUsb : kPresetOtherProduct;
}

int ReadCameraPresets(QByteArrayView data, const CameraModelNameBuffer& cameraModel, CameraPresetList& presets)
{
    if (data.size() < kOldHeader + kCrcSize)
        return kPresetBadFormat;
    const std::vector<Layout>& layouts = Layouts();
    const Layout* layout = nullptr;
    for (const Layout& l : layouts) {
        const Guid id = GuidFromString(l.id);
        if (std::memcmp(data.data(), id.data(), id.size()) == 0) {
            layout = &l;
            break;
        }
    }
    if (!layout)
        return kPresetBadFormat;
    const bool current = layout == &layouts.back();
    const qsizetype header = current ? kCurrentHeader : kOldHeader;
    // The name is compared before the size: a file of another model says so even
    // when it is damaged. An old-layout file of 84 bytes has a whole name field, a
    // short current-layout one only what it holds.
    const int nameUnits = int(std::min<qsizetype>(header, data.size()) - 16) / 2;
    const QString fileModel = Utf16Field(reinterpret_cast<const std::uint8_t*>(data.data()) + 16, nameUnits);
    if (const int compared = CompareModelNames(fileModel, ModelNameText(cameraModel)))
        return compared;
    if (data.size() < header + kCrcSize || (data.size() - header - kCrcSize) % layout->recordLength != 0)
        return kPresetBadFormat;
    const qsizetype count = (data.size() - header - kCrcSize) / layout->recordLength;
    const qsizetype covered = data.size() - kCrcSize;
    if (CameraPresetFileReadU32(data.data() + covered) != Crc32(data.data(), covered))
        return kPresetBadFormat;
    // Widened in place: a preset is large, and a file holds thousands.
    CameraPresetList read(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        Widen(*layout, data.data() + header + i * layout->recordLength, read[std::size_t(i)]);
    presets = std::move(read);
    return 0;
}

QByteArray CameraPresetFileImage(const CameraPresetList& presets, const CameraModelNameBuffer& cameraModel)
{
    BinaryWriter out;
    out.WriteGuid(GuidFromString(Layouts().back().id));
    out.WriteBytes(cameraModel.data(), qsizetype(cameraModel.size()));
    for (const CameraPreset& p : presets)
        out.WriteBytes(p.bytes.data(), qsizetype(p.bytes.size()));
    out.Write(Crc32(out.Data().constData(), out.Size()));
    return out.Take();
}

int WriteCameraPresets(const CameraPresetList& presets, const QString& path, const CameraModelNameBuffer& cameraModel)
{
    return WriteSideFile(path, CameraPresetFileImage(presets, cameraModel)) ? 0 : kPresetFileError;
}

int ReadCameraPresetFile(const QString& path, CameraPresetList& presets, const CameraModelNameBuffer& cameraModel)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kPresetFileError;
    const qint64 size = file.size();
    if (size <= 0 || size > kMaxCameraPresetFileSize)
        return kPresetBadFormat;
    const QByteArray data = file.read(size);
    if (data.size() != size)
        return kPresetBadFormat;
    return ReadCameraPresets(data, cameraModel, presets);
}

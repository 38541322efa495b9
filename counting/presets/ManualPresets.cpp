#include "counting/presets/ManualPresets.h"

#include "app/Md5.h"
#include "platform/ProfileStore.h"

#include <algorithm>
#include <cstring>

const std::uint8_t kManualPresetsV1Id[16] = {0x0e, 0xbe, 0xd7, 0xcb, 0x99, 0x96, 0x1e, 0x4a,
                                             0x9f, 0x58, 0xf5, 0xa1, 0x9c, 0x05, 0x98, 0x66};
const std::uint8_t kManualPresetsV2Id[16] = {0x64, 0x42, 0x41, 0xbf, 0x90, 0xbb, 0xba, 0x43,
                                             0xbc, 0x33, 0xa1, 0x9a, 0x2b, 0x4b, 0x3d, 0x8f};

namespace {

void Digest(const char* data, std::size_t size, char digest[16])
{
    Md5Context md5;
    Md5Init(&md5);
    Md5Update(&md5, data, std::uint32_t(size));
    Md5Final(reinterpret_cast<std::uint8_t*>(digest), &md5);
}

void AppendU32(QByteArray& out, std::uint32_t value)
{
    const char bytes[4] = {char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    out.append(bytes, 4);
}

void AppendText(QByteArray& out, const QString& text)
{
    AppendU32(out, std::uint32_t(text.size()));
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
}

// Reads fields in order from a bounded block; every read says whether the field
// lay wholly inside.
class BlobReader
{
public:
    BlobReader(const char* data, std::size_t size, std::size_t offset) : m_data(data), m_size(size), m_pos(offset) {}

    std::size_t Left() const { return m_size - m_pos; }

    bool U32(std::uint32_t& value)
    {
        if (Left() < 4)
            return false;
        const auto* p = reinterpret_cast<const std::uint8_t*>(m_data + m_pos);
        value = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
        m_pos += 4;
        return true;
    }

    bool U8(std::uint8_t& value)
    {
        if (Left() < 1)
            return false;
        value = std::uint8_t(m_data[m_pos++]);
        return true;
    }

    // A string of `units` code units: sized first to what the bytes can hold,
    // then filled; false when the units do not fit.
    bool Text(std::uint32_t units, QString& text)
    {
        const std::size_t fit = std::min<std::size_t>(units, Left() / 2);
        text = QString(qsizetype(fit), QChar(0));
        if (fit < units)
            return false;
        for (std::size_t i = 0; i < fit; ++i) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(m_data + m_pos + 2 * i);
            text[qsizetype(i)] = QChar(char16_t(p[0] | p[1] << 8));
        }
        m_pos += 2 * fit;
        return true;
    }

private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_pos;
};

// Fills the list in place; stops at the first field that does not fit.
void ReadPresets(BlobReader& in, bool version2, std::vector<CountManualSaveV2>& list)
{
    // A type is at least 10 bytes in version 2 and 8 in version 1.
    const std::size_t typeSize = version2 ? 10 : 8;
    for (CountManualSaveV2& preset : list) {
        std::uint32_t length = 0;
        if (!in.U32(length) || !in.Text(length, preset.name))
            return;
        std::uint32_t count = 0;
        if (!in.U32(count))
            return;
        preset.types.resize(std::min<std::size_t>(count, in.Left() / typeSize));
        for (CountManualTypeSave& type : preset.types) {
            if (!in.U32(type.color))
                return;
            if (version2) {
                if (!in.U8(type.size) || !in.U8(type.shape))
                    return;
            } else {
                type.size = 3;
                type.shape = 0;
            }
            std::uint32_t labelLength = 0;
            if (!in.U32(labelLength))
                return;
            if (labelLength > 0 && !in.Text(labelLength, type.label))
                return;
        }
        if (preset.types.size() < count)
            return; // the bytes ran out before the announced types
    }
}

} // namespace

QByteArray ManualPresetsToBlob(const std::vector<CountManualSaveV2>& list)
{
    QByteArray blob(reinterpret_cast<const char*>(kManualPresetsV2Id), 16);
    blob.append(16, '\0');
    AppendU32(blob, std::uint32_t(list.size()));
    for (const CountManualSaveV2& preset : list) {
        AppendText(blob, preset.name);
        AppendU32(blob, std::uint32_t(preset.types.size()));
        for (const CountManualTypeSave& type : preset.types) {
            AppendU32(blob, type.color);
            blob.append(char(type.size));
            blob.append(char(type.shape));
            AppendText(blob, type.label);
        }
    }
    Digest(blob.constData() + 32, std::size_t(blob.size() - 32), blob.data() + 16);
    return blob;
}

std::vector<CountManualSaveV2> ManualPresetsFromBlob(const char* data, std::size_t size)
{
    if (!data || size < 32)
        return {};
    bool version2 = false;
    if (std::memcmp(data, kManualPresetsV2Id, 16) == 0)
        version2 = true;
    else if (std::memcmp(data, kManualPresetsV1Id, 16) != 0)
        return {};
    char digest[16];
    Digest(data + 32, size - 32, digest);
    if (std::memcmp(digest, data + 16, 16) != 0 || size < 36)
        return {};
    BlobReader in(data, size, 32);
    std::uint32_t count = 0;
    in.U32(count);
    // A preset is at least 8 bytes: no count may ask for more than the bytes hold.
    std::vector<CountManualSaveV2> list(std::min<std::size_t>(count, in.Left() / 8));
    ReadPresets(in, version2, list);
    return list;
}

void LoadManualPresets(const ProfileStore& profile, std::vector<CountManualSaveV2>& list)
{
    const std::optional<QByteArray> value = profile.GetBinary(QStringLiteral("CountManual"), QStringLiteral("save"));
    if (!value || value->size() <= 32)
        return;
    list = ManualPresetsFromBlob(value->constData(), std::size_t(value->size()));
}

#include "compose/composite/CompositePresets.h"

#include "app/Md5.h"
#include "platform/ProfileStore.h"

#include <algorithm>
#include <cstring>

const std::uint8_t kCompositePresetsV1Id[16] = {0x24, 0x88, 0x2E, 0x52, 0x42, 0x28, 0x63, 0x4A,
                                                0xB2, 0x19, 0x95, 0x16, 0x07, 0x88, 0x5D, 0xF9};
const std::uint8_t kCompositePresetsV2Id[16] = {0x50, 0xAD, 0xDB, 0x63, 0xA3, 0xE8, 0xBB, 0x47,
                                                0x9C, 0x49, 0xC7, 0xE1, 0xAC, 0x68, 0x87, 0x70};
const std::uint8_t kCompositePresetsV3Id[16] = {0x9C, 0xAF, 0x1A, 0xB6, 0x7D, 0xEE, 0x46, 0x4C,
                                                0xAB, 0x56, 0x85, 0x88, 0x79, 0x57, 0x90, 0xB2};

namespace {

void Digest(const char* data, std::size_t size, char digest[16])
{
    Md5Context md5;
    Md5Init(&md5);
    Md5Update(&md5, data, std::uint32_t(size));
    Md5Final(reinterpret_cast<std::uint8_t*>(digest), &md5);
}

void Append(QByteArray& out, std::int32_t value)
{
    const auto v = std::uint32_t(value);
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(bytes, 4);
}

void AppendText(QByteArray& out, const QString& text)
{
    Append(out, std::int32_t(text.size()));
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
}

class BlockReader
{
public:
    BlockReader(const char* data, std::size_t size, std::size_t offset) : m_data(data), m_size(size), m_pos(offset) {}

    std::size_t Left() const { return m_size - m_pos; }

    bool Int(std::int32_t& value)
    {
        if (Left() < 4)
            return false;
        const auto* p = reinterpret_cast<const std::uint8_t*>(m_data + m_pos);
        value = std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                             std::uint32_t(p[3]) << 24);
        m_pos += 4;
        return true;
    }

    bool Int(std::uint32_t& value)
    {
        std::int32_t v = 0;
        if (!Int(v))
            return false;
        value = std::uint32_t(v);
        return true;
    }

    // A length, then that many UTF-16 units; a negative length reads as empty.
    bool Text(QString& text)
    {
        std::int32_t length = 0;
        if (!Int(length))
            return false;
        const std::size_t units = length > 0 ? std::size_t(length) : 0;
        if (units > Left() / 2)
            return false;
        text.resize(qsizetype(units));
        for (std::size_t i = 0; i < units; ++i) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(m_data + m_pos + 2 * i);
            text[qsizetype(i)] = QChar(char16_t(p[0] | p[1] << 8));
        }
        m_pos += 2 * units;
        return true;
    }

private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_pos;
};

bool ReadChannel(BlockReader& in, int version, CompositePresetChannel& c)
{
    if (!in.Int(c.colour) || !in.Int(c.brightness) || !in.Int(c.contrast) || !in.Int(c.gamma) || !in.Int(c.x) ||
        !in.Int(c.y) || !in.Int(c.background))
        return false;
    if (version >= 2 && (!in.Int(c.autoExposure) || !in.Int(c.exposureTime) || !in.Int(c.gain)))
        return false;
    return version < 3 || in.Text(c.dyeName);
}

void ReadPresets(BlockReader& in, int version, std::vector<CompositePreset>& list)
{
    // The smallest channel of each version: 7, 10 or 10 values and a length.
    const std::size_t channelSize = version == 1 ? 28 : version == 2 ? 40 : 44;
    for (CompositePreset& p : list) {
        if (!in.Text(p.name) || !in.Int(p.brightness) || !in.Int(p.contrast) || !in.Int(p.gamma) || !in.Int(p.x) ||
            !in.Int(p.y))
            return;
        std::int32_t count = 0;
        if (!in.Int(count))
            return;
        const std::size_t announced = count > 0 ? std::size_t(count) : 0;
        p.channels.resize(std::min(announced, in.Left() / channelSize));
        for (CompositePresetChannel& c : p.channels)
            if (!ReadChannel(in, version, c))
                return;
        if (p.channels.size() < announced)
            return;
    }
}

} // namespace

QByteArray WriteCompositePresets(const std::vector<CompositePreset>& list)
{
    QByteArray block(reinterpret_cast<const char*>(kCompositePresetsV3Id), 16);
    block.append("0123456789abcdef", 16);
    Append(block, std::int32_t(list.size()));
    for (const CompositePreset& p : list) {
        AppendText(block, p.name);
        for (std::int32_t v : {p.brightness, p.contrast, p.gamma, p.x, p.y})
            Append(block, v);
        Append(block, std::int32_t(p.channels.size()));
        for (const CompositePresetChannel& c : p.channels) {
            for (std::int32_t v : {std::int32_t(c.colour), c.brightness, c.contrast, c.gamma, c.x, c.y, c.background,
                                   c.autoExposure, c.exposureTime, c.gain})
                Append(block, v);
            AppendText(block, c.dyeName);
        }
    }
    Digest(block.constData() + 32, std::size_t(block.size() - 32), block.data() + 16);
    return block;
}

std::vector<CompositePreset> ReadCompositePresets(const char* data, std::size_t size)
{
    if (!data || size < 32)
        return {};
    int version = 0;
    if (std::memcmp(data, kCompositePresetsV3Id, 16) == 0)
        version = 3;
    else if (std::memcmp(data, kCompositePresetsV2Id, 16) == 0)
        version = 2;
    else if (std::memcmp(data, kCompositePresetsV1Id, 16) == 0)
        version = 1;
    else
        return {};
    char digest[16];
    Digest(data + 32, size - 32, digest);
    if (std::memcmp(digest, data + 16, 16) != 0 || size < 36)
        return {};
    BlockReader in(data, size, 32);
    std::uint32_t count = 0;
    in.Int(count);
    // A preset is at least 28 bytes: a name length, five values and a count.
    std::vector<CompositePreset> list(std::min<std::size_t>(count, in.Left() / 28));
    ReadPresets(in, version, list);
    return list;
}

void LoadCompositePresets(const ProfileStore& profile, std::vector<CompositePreset>& list)
{
    const std::optional<QByteArray> value = profile.GetBinary(QStringLiteral("ColorComposite"), QStringLiteral("save"));
    if (!value || value->size() <= 32)
        return;
    list = ReadCompositePresets(value->constData(), std::size_t(value->size()));
}

/*
 * Converts presets to and from one binary block, used both for the profile and for preset files. A
 * block is a 16-byte format id, a 16-byte MD5 digest of everything after byte 32, a preset count
 * and the presets. Writing produces the third format; reading accepts all three and picks the
 * channel fields by the id. The reading code limits the counts it finds by the bytes that are
 * left.
 */
#include "compose/composite/CompositePresets.h"

#include "core/Md5.h"
#include "platform/BinaryIo.h"
#include "platform/ProfileStore.h"

#include <algorithm>
#include <cstring>

// An id tells which fields a channel has, so changing its bytes would make blocks already stored
// under it unreadable.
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

// A length, then that many UTF-16 units; a negative length reads as empty.
bool ReadText(BinaryReader& in, QString& text)
{
    std::int32_t length = 0;
    return in.Read(length) && in.ReadUtf16(std::max(length, 0), text);
}

// The order of the reads is the file format. Version 1 has seven 4-byte values, version 2 adds the
// three exposure values and version 3 the dye name; fields an older version lacks keep the values
// the channel was made with.
bool ReadChannel(BinaryReader& in, int version, CompositePresetChannel& c)
{
    if (!in.Read(c.colour) || !in.Read(c.brightness) || !in.Read(c.contrast) || !in.Read(c.gamma) || !in.Read(c.x) ||
        !in.Read(c.y) || !in.Read(c.background))
        return false;
    if (version >= 2 && (!in.Read(c.autoExposure) || !in.Read(c.exposureTime) || !in.Read(c.gain)))
        return false;
    return version < 3 || ReadText(in, c.dyeName);
}

// The list already has its final length and is filled in place. A failed read ends the whole
// reading, and what was read until then stays.
void ReadPresets(BinaryReader& in, int version, std::vector<CompositePreset>& list)
{
    // The smallest channel of each version: 7, 10 or 10 values and a length.
    const std::size_t channelSize = version == 1 ? 28 : version == 2 ? 40 : 44;
    for (CompositePreset& p : list) {
        if (!ReadText(in, p.name) || !in.Read(p.brightness) || !in.Read(p.contrast) || !in.Read(p.gamma) || !in.Read(p.x) ||
            !in.Read(p.y))
            return;
        std::int32_t count = 0;
        if (!in.Read(count))
            return;
        const std::size_t announced = count > 0 ? std::size_t(count) : 0;
        // The list is never made longer than the remaining bytes could fill: 88 bytes of version 3
        // allow two channels, whatever count was announced. A negative count gives none.
        p.channels.resize(std::min(announced, std::size_t(in.Remaining()) / channelSize));
        for (CompositePresetChannel& c : p.channels)
            if (!ReadChannel(in, version, c))
                return;
        // Fewer channels than announced means that the data ends too early, so no further preset
        // can follow.
        if (p.channels.size() < announced)
            return;
    }
}

} // namespace

QByteArray WriteCompositePresets(const std::vector<CompositePreset>& list)
{
    BinaryWriter out;
    out.WriteBytes(kCompositePresetsV3Id, 16);
    // Keeps room for the digest, which can be computed only when everything after it has been
    // written; it is put here at the end.
    out.WriteBytes(QByteArrayView("0123456789abcdef", 16));
    out.Write(std::int32_t(list.size()));
    for (const CompositePreset& p : list) {
        out.WriteCountedUtf16(p.name);
        for (std::int32_t v : {p.brightness, p.contrast, p.gamma, p.x, p.y})
            out.Write(v);
        out.Write(std::int32_t(p.channels.size()));
        for (const CompositePresetChannel& c : p.channels) {
            // Must keep the order in which ReadChannel reads, all as 4-byte values.
            for (std::int32_t v : {std::int32_t(c.colour), c.brightness, c.contrast, c.gamma, c.x, c.y, c.background,
                                   c.autoExposure, c.exposureTime, c.gain})
                out.Write(v);
            out.WriteCountedUtf16(c.dyeName);
        }
    }
    QByteArray block = out.Take();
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
    // The digest is compared before any count is read. At least 36 bytes are needed: the 32 of id
    // and digest and the 4 of the preset count.
    if (std::memcmp(digest, data + 16, 16) != 0 || size < 36)
        return {};
    BinaryReader in(QByteArrayView(data, qsizetype(size)));
    in.Seek(32);
    std::uint32_t count = 0;
    in.Read(count);
    // A preset is at least 28 bytes: a name length, five values and a count.
    std::vector<CompositePreset> list(std::min<std::size_t>(count, std::size_t(in.Remaining()) / 28));
    ReadPresets(in, version, list);
    return list;
}

void LoadCompositePresets(const ProfileStore& profile, std::vector<CompositePreset>& list)
{
    // Without a stored value, or with one too short to hold presets, the caller's list stays as it
    // is; otherwise it is replaced, by an empty list if the block is refused.
    const std::optional<QByteArray> value = profile.GetBinary(QStringLiteral("ColorComposite"), QStringLiteral("save"));
    if (!value || value->size() <= 32)
        return;
    list = ReadCompositePresets(value->constData(), std::size_t(value->size()));
}

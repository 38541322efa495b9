/*
 * Turns the list of manual count presets into a packed binary blob and back, and loads it from the
 * profile. The blob is a 16 byte format id, a 16 byte digest of what follows, then a preset count
 * and the presets. Reading checks the id, then the digest, and then fills a list sized beforehand
 * from the count. Both the sizing and the field reads are bounded by the bytes left, so a false
 * count or length cannot drive a large allocation.
 */
#include "counting/presets/ManualPresets.h"

#include "core/Md5.h"
#include "platform/BinaryIo.h"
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

// A string of `units` code units. When the bytes cannot hold them, the string is
// what they can hold, filled with NULs, and the read fails.
bool ReadText(BinaryReader& in, std::uint32_t units, QString& text)
{
    // Two bytes make a code unit, so an odd last byte is not counted. With 7 bytes left and 10
    // units announced, the text becomes three NULs and the caller stops reading.
    const qsizetype fit = std::min<qsizetype>(units, in.Remaining() / 2);
    if (fit < qsizetype(units)) {
        text = QString(fit, QChar(0));
        return false;
    }
    return in.ReadUtf16(fit, text);
}

// Fills the list in place; stops at the first field that does not fit.
void ReadPresets(BinaryReader& in, bool version2, std::vector<CountManualSaveV2>& list)
{
    // A type is at least 10 bytes in version 2 and 8 in version 1.
    const std::size_t typeSize = version2 ? 10 : 8;
    for (CountManualSaveV2& preset : list) {
        std::uint32_t length = 0;
        if (!in.Read(length) || !ReadText(in, length, preset.name))
            return;
        std::uint32_t count = 0;
        if (!in.Read(count))
            return;
        // The division gives the most types the remaining bytes could hold: 25 bytes in version 2
        // allow two, even if 1000 are announced.
        preset.types.resize(std::min<std::size_t>(count, std::size_t(in.Remaining()) / typeSize));
        for (CountManualTypeSave& type : preset.types) {
            if (!in.Read(type.color))
                return;
            if (version2) {
                if (!in.Read(type.size) || !in.Read(type.shape))
                    return;
            } else {
                // Version 1 bytes go from the colour straight to the label length, so these values
                // are set here without moving the reader.
                type.size = 3;
                type.shape = 0;
            }
            std::uint32_t labelLength = 0;
            if (!in.Read(labelLength))
                return;
            if (labelLength > 0 && !ReadText(in, labelLength, type.label))
                return;
        }
        // After a cut list the reader no longer stands at the start of a preset, so going on would
        // read leftover bytes as the next name.
        if (preset.types.size() < count)
            return; // the bytes ran out before the announced types
    }
}

} // namespace

QByteArray ManualPresetsToBlob(const std::vector<CountManualSaveV2>& list)
{
    BinaryWriter out;
    out.WriteBytes(kManualPresetsV2Id, 16);
    // Holds the place of the digest, which can be computed once the body behind it is complete.
    out.WriteZeros(16);
    out.Write(std::uint32_t(list.size()));
    for (const CountManualSaveV2& preset : list) {
        out.WriteCountedUtf16(preset.name);
        out.Write(std::uint32_t(preset.types.size()));
        for (const CountManualTypeSave& type : preset.types) {
            out.Write(type.color);
            out.Write(type.size);
            out.Write(type.shape);
            out.WriteCountedUtf16(type.label);
        }
    }
    QByteArray blob = out.Take();
    // The digest covers the bytes from offset 32 on, so neither the id nor the digest itself is
    // part of it. An empty list still has its 4 count bytes there.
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
    // A matching digest is not enough: with 32 to 35 bytes the 4 byte count would not fit. Past
    // this test the read of the count needs no check.
    if (std::memcmp(digest, data + 16, 16) != 0 || size < 36)
        return {};
    BinaryReader in(QByteArrayView(data, qsizetype(size)));
    in.Seek(32);
    std::uint32_t count = 0;
    in.Read(count);
    // A preset is at least 8 bytes: no count may ask for more than the bytes hold.
    std::vector<CountManualSaveV2> list(std::min<std::size_t>(count, std::size_t(in.Remaining()) / 8));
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

/*
 * Seals and verifies preset blocks by hashing what follows the 32-byte head, which keeps the id
 * and the digest itself out of the hash.
 */
#include "ui/PresetBlock.h"

#include "app/Md5.h"

#include <cstring>

void PresetDigest(const char* data, std::size_t size, std::uint8_t digest[16])
{
    Md5Context md5;
    Md5Init(&md5);
    Md5Update(&md5, data, std::uint32_t(size));
    Md5Final(digest, &md5);
}

// The block must already hold its whole head and final contents; any later change to the contents
// makes the digest stale.
QByteArray SealPresetBlock(QByteArray block)
{
    PresetDigest(block.constData() + kPresetBlockHead, std::size_t(block.size() - kPresetBlockHead),
                 reinterpret_cast<std::uint8_t*>(block.data()) + 16);
    return block;
}

int CheckPresetBlock(const char* data, std::size_t size, std::initializer_list<const std::uint8_t*> ids)
{
    if (!data || size < std::size_t(kPresetBlockHead))
        return -1;
    const auto id = std::find_if(ids.begin(), ids.end(),
                                 [data](const std::uint8_t* format) { return std::memcmp(data, format, 16) == 0; });
    // The format is settled before the digest is computed, so a foreign block costs no hashing.
    if (id == ids.end())
        return -1;
    std::uint8_t digest[16];
    PresetDigest(data + kPresetBlockHead, size - std::size_t(kPresetBlockHead), digest);
    // A block matching the second of two ids returns 1.
    return std::memcmp(digest, data + 16, 16) == 0 ? int(id - ids.begin()) : -1;
}

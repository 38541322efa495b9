#pragma once
// Preset lists kept whole in the profile and in files, guarded by an MD5 digest.
// The colour composite's and the manual count's presets are stored in blocks of a
// 16-byte format id, the digest of everything after these 32 bytes, then a 32-bit
// count and the records.

#include "platform/BinaryIo.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// The MD5 digest of `size` bytes.
void PresetDigest(const char* data, std::size_t size, std::uint8_t digest[16]);

inline constexpr qsizetype kPresetBlockHead = 32;

// The block with the digest of what follows the head written into the head's
// second 16 bytes; it starts with its format id and room for the digest.
QByteArray SealPresetBlock(QByteArray block);

// The position among `ids` (16-byte format ids) of the id the block starts with,
// when the digest matches what follows the head; -1 for a block too short, of
// another format or damaged.
int CheckPresetBlock(const char* data, std::size_t size, std::initializer_list<const std::uint8_t*> ids);

// The records of a block of one of `ids`, which `read(in, format, list)` reads
// into a list made as long as the count asks, but no longer than the bytes after
// the count can hold at `leastRecordBytes` a record. `format` is the id's
// position among `ids`. Empty for a block that CheckPresetBlock refuses or that
// ends before the count.
template <class Record, class ReadRecords>
std::vector<Record> ReadPresetBlock(const char* data, std::size_t size, std::initializer_list<const std::uint8_t*> ids,
                                    std::size_t leastRecordBytes, ReadRecords read)
{
    const int format = CheckPresetBlock(data, size, ids);
    if (format < 0)
        return {};
    BinaryReader in(QByteArrayView(data, qsizetype(size)));
    in.Seek(kPresetBlockHead);
    std::uint32_t count = 0;
    if (!in.Read(count))
        return {};
    std::vector<Record> list(std::min<std::size_t>(count, std::size_t(in.Remaining()) / leastRecordBytes));
    read(in, format, list);
    return list;
}

/*
 * Holds the magnification table and its current index, and stores them and the target names in
 * files that end in a digest. A table read picks the layout by file size and verifies the digest
 * before it touches the table; then it converts older entries, terminates the texts and clamps the
 * index. The used entries are the unbroken run before the first empty name, which the count and
 * the clamping rely on. The table and index are global and have no lock here.
 */
#include "core/Magnifications.h"

#include "core/DigestFile.h"

#include <algorithm>
#include <cstring>

int CurrentMagIndex = -1;

namespace {

// The layouts of ".magn" by file size: the table, then the index and the digest of
// every byte before it.
constexpr qsizetype kTrailerSize = 4 + kDigestSize;
// The size alone identifies a layout, so the four sizes must stay distinct. Here 1024 entries of
// 104 bytes plus 4 for the index and 16 for the digest make 106,516.
constexpr qsizetype kCurrentFileSize = kMagEntryCount * qsizetype(sizeof(MagEntry)) + kTrailerSize; // 106,516
// An entry of 72 bytes is a 64-byte name and a double; one of 68 has a 32-bit integer instead of
// the double.
constexpr qsizetype kDoubleFileSize = kMagEntryCount * 72 + kTrailerSize;                            // 73,748
constexpr qsizetype kIntegerFileSize = kMagEntryCount * 68 + kTrailerSize;                           // 69,652
constexpr int kOldestEntryCount = 20;
constexpr qsizetype kOldestEntrySize = 36;
constexpr qsizetype kOldestFileSize = kOldestEntryCount * kOldestEntrySize + kTrailerSize;           // 740
// Files already on disk have these sizes, so a change of MagEntry or the digest size that would
// lock them out stops the build here.
static_assert(kCurrentFileSize == 106516 && kOldestFileSize == 740);

constexpr qsizetype kNameBytes = 64;
constexpr qsizetype kOldestNameBytes = 32;

// {C89614E2-6CDA-4EC2-A0FE-DC3E9A86C4EA} in memory order.
const QByteArrayView kTargetFileId("\xE2\x14\x96\xC8\xDA\x6C\xC2\x4E\xA0\xFE\xDC\x3E\x9A\x86\xC4\xEA", 16);
// Target lists are a few names; anything far larger is not one.
constexpr qint64 kMaxTargetFileSize = 16 * 1024 * 1024;

bool IsUsed(const MagEntry& entry)
{
    return entry.name[0] != 0;
}

// Every name and abbreviation ends within its field, also when the file held no
// terminator.
void TerminateTexts(MagnificationTable& table)
{
    // Without a final NUL, code that reads a text up to its terminator would run on into the next
    // field.
    for (MagEntry& entry : table) {
        entry.name[std::size(entry.name) - 1] = 0;
        entry.unit[std::size(entry.unit) - 1] = 0;
    }
}

// The oldest files hold 8-bit names in the Windows code page of Western Europe,
// which differs from Latin-1 only in 0x80-0x9F. Its five unassigned bytes map to
// the same code points, as Windows converts them.
char16_t FromWindows1252(unsigned char c)
{
    static constexpr char16_t k80To9F[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return c >= 0x80 && c <= 0x9F ? k80To9F[c - 0x80] : char16_t(c);
}

void CopyName(char16_t (&to)[32], const unsigned char* from, qsizetype bytes)
{
    // Clearing first leaves nothing of a longer earlier name behind the new one. A 64-byte name is
    // copied as 16-bit units, a shorter one is converted byte by byte. An old name that fills all
    // 32 bytes loses its last character to the terminator.
    std::memset(to, 0, sizeof to);
    if (bytes == kNameBytes) {
        std::memcpy(to, from, sizeof to);
    } else {
        for (qsizetype i = 0; i < bytes && from[i] != 0; ++i)
            to[i] = FromWindows1252(from[i]);
    }
    to[std::size(to) - 1] = 0;
}

// Converts the entries of an older layout, chosen by the file size.
void ConvertOlderLayout(MagnificationTable& table, const QByteArray& entries, qsizetype fileSize)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(entries.constData());
    if (fileSize == kDoubleFileSize) {
        // This layout fills the whole table, and as it stores no unit, the units end up empty.
        std::memset(static_cast<void*>(table.data()), 0, sizeof(MagnificationTable));
        for (int i = 0; i < kMagEntryCount; ++i) {
            const unsigned char* entry = bytes + i * 72;
            CopyName(table[std::size_t(i)].name, entry, kNameBytes);
            // Copied bytewise, because a byte buffer does not promise the alignment of a double.
            std::memcpy(&table[std::size_t(i)].resolution, entry + kNameBytes, sizeof(double));
        }
        return;
    }
    // The integer layouts replace only the entries they hold.
    const bool oldest = fileSize == kOldestFileSize;
    const int count = oldest ? kOldestEntryCount : kMagEntryCount;
    const qsizetype entrySize = oldest ? kOldestEntrySize : 68;
    const qsizetype nameBytes = oldest ? kOldestNameBytes : kNameBytes;
    for (int i = 0; i < count; ++i) {
        const unsigned char* entry = bytes + i * entrySize;
        // The list ends at the first empty name. An 8-bit name is empty when its first byte is
        // zero, but a 16-bit one needs two zero bytes: U+0100 has a zero low byte and is still a
        // character.
        if (entry[0] == 0 && (oldest || entry[1] == 0))
            break;
        std::int32_t resolution = 0;
        std::memcpy(&resolution, entry + nameBytes, sizeof resolution);
        CopyName(table[std::size_t(i)].name, entry, nameBytes);
        table[std::size_t(i)].resolution = double(resolution);
    }
}

bool ReadMagnificationBytes(MagnificationTable& table, int& index, const QByteArray& file)
{
    const qsizetype size = file.size();
    // Refusing unknown sizes first also keeps the entry size below from going negative.
    if (size != kCurrentFileSize && size != kDoubleFileSize && size != kIntegerFileSize && size != kOldestFileSize)
        return false;
    DigestReader reader(file);
    QByteArray entries(size - kTrailerSize, Qt::Uninitialized);
    std::int32_t storedIndex = 0;
    // The reads follow the file's order, and the digest comes last because it covers the bytes
    // before it. Until it matches, table and index stay untouched.
    if (!reader.ReadBytes(entries.data(), entries.size()) || !reader.Read(storedIndex) || !reader.VerifyDigest())
        return false;
    if (size == kCurrentFileSize)
        std::memcpy(static_cast<void*>(table.data()), entries.constData(), sizeof(MagnificationTable));
    else
        ConvertOlderLayout(table, entries, size);
    TerminateTexts(table);
    index = storedIndex;
    return true;
}

} // namespace

MagnificationTable& Magnifications()
{
    static MagnificationTable table{};
    return table;
}

void ClearMagnifications()
{
    std::memset(static_cast<void*>(Magnifications().data()), 0, sizeof(MagnificationTable));
    // Reset along with the table, so the index does not point at an emptied entry.
    CurrentMagIndex = -1;
}

int UsedMagnificationCount(const MagnificationTable& table)
{
    // Names "4x", "10x", "", "40x" count as 2, for an entry behind a gap is not used. A full table
    // gives 1024.
    return int(std::find_if(table.begin(), table.end(), [](const MagEntry& e) { return !IsUsed(e); }) - table.begin());
}

int ClampMagnificationIndex(int index, int count)
{
    if (count <= 0)
        return index;
    if (index < 0)
        return -1;
    // With 5 used entries, index 7 becomes 4.
    return std::min(index, count - 1);
}

bool ReadMagnificationFile(MagnificationTable& table, int& index, const QString& path)
{
    QByteArray file;
    // One byte more than the largest layout tells a larger file from it.
    if (ReadSideFile(path, kCurrentFileSize + 1, file) && ReadMagnificationBytes(table, index, file)) {
        index = ClampMagnificationIndex(index, UsedMagnificationCount(table));
        return true;
    }
    // A failed read also discards what the table held before, so a caller that wants to keep it
    // must read into another table.
    std::memset(static_cast<void*>(table.data()), 0, sizeof(MagnificationTable));
    index = -1;
    return false;
}

bool WriteMagnificationFile(const MagnificationTable& table, int index, const QString& path)
{
    DigestWriter writer;
    // Free entries are written too, so the file has the size by which the reader knows the current
    // layout.
    writer.WriteBytes(table.data(), sizeof(MagnificationTable));
    writer.Write(std::int32_t(index));
    return WriteSideFile(path, writer.Finish(), SaveMode::OwnerOnly);
}

double CurrentMagnificationResolution(int a, int b)
{
    double resolution = 0.0;
    if (!GetCurrentMagnificationResolution(resolution))
        return 0.0;
    // For a = 2 and b = 1 the resolution is halved. The product is a double, so no fraction is
    // lost.
    if (a != 0 && b != 0)
        resolution = resolution * b / a;
    return resolution;
}

bool GetCurrentMagnificationResolution(double& resolution)
{
    resolution = 0.0;
    // As unsigned, -1 becomes a huge number, so one comparison covers both ends. The name test is
    // still needed, since clamping against an empty table leaves the index alone.
    if (unsigned(CurrentMagIndex) >= unsigned(kMagEntryCount) || !IsUsed(Magnifications()[std::size_t(CurrentMagIndex)]))
        return false;
    resolution = Magnifications()[std::size_t(CurrentMagIndex)].resolution;
    return true;
}

QStringList BuiltInTargets()
{
    return {QStringLiteral("Sun"),     QStringLiteral("Moon"),   QStringLiteral("Mercury"),
            QStringLiteral("Venus"),   QStringLiteral("Mars"),   QStringLiteral("Jupiter"),
            QStringLiteral("Saturn"),  QStringLiteral("Uranus"), QStringLiteral("Neptune"),
            QStringLiteral("Pluto")};
}

bool WriteTargetFile(const QString& path, const QStringList& names)
{
    DigestWriter writer;
    // ReadTargetFile expects this order: id, count, then a length and the text for each name.
    writer.WritePlain(kTargetFileId);
    writer.Write(std::uint32_t(names.size()));
    for (const QString& name : names) {
        // The length counts 16-bit units, not bytes: "Mars" is stored as 4, followed by 8 bytes.
        writer.Write(std::uint32_t(name.size()));
        writer.WriteBytes(name.utf16(), name.size() * 2);
    }
    return WriteSideFile(path, writer.Finish(), SaveMode::OwnerOnly);
}

bool ReadTargetFile(const QString& path, QStringList& names)
{
    QByteArray file;
    if (!ReadSideFile(path, kMaxTargetFileSize, file))
        return false;
    DigestReader reader(file);
    std::uint32_t count = 0;
    if (!reader.ExpectPlain(kTargetFileId) || !reader.Read(count))
        return false;
    // Every name takes at least its length field: a larger count cannot be true, and
    // nothing is sized by it before that is known.
    if (count > std::uint64_t(reader.Remaining()) / 4)
        return false;
    // Names gather in a list of their own, so a failure halfway leaves the caller's list as it
    // was.
    QStringList read;
    read.reserve(qsizetype(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        // Doubled in 64 bits, because a length of 0x80000000 would wrap to 0 in 32 bits and pass
        // the test.
        if (!reader.Read(length) || std::uint64_t(length) * 2 > std::uint64_t(reader.Remaining()))
            return false;
        QString name(qsizetype(length), Qt::Uninitialized);
        if (!reader.ReadBytes(name.data(), qsizetype(length) * 2))
            return false;
        read << name;
    }
    // The digest follows the last name, so it can be checked only after all names are read.
    if (!reader.VerifyDigest())
        return false;
    names = read;
    return true;
}

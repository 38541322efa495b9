// The ".magn" file in its four layouts, the current magnification's resolution, and
// the astronomy targets' ".tgt" file. Fixtures are made field by field here, with
// Qt's own MD5, so that the readers are checked against the layouts themselves.

#include "core/Magnifications.h"

#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/SkipOrFail.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

#include <sys/stat.h>

namespace {

// Copies the value's own bytes, so the argument's type sets the width of the field in the file: an
// std::int32_t takes 4 bytes, a double 8.
template <class T>
void Append(QByteArray& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Writes a field of fixed width, filled up with zeros. A text of `units` characters or more fills
// it completely and leaves no terminator, which the tests use to check that the readers supply
// one.
void AppendUtf16(QByteArray& out, const QString& text, int units)
{
    QByteArray field(units * 2, '\0');
    std::memcpy(field.data(), text.utf16(), std::size_t(std::min<qsizetype>(text.size(), units)) * 2);
    out += field;
}

// Entries, then the index and the MD5 of everything before the digest.
QByteArray WithTrailer(QByteArray entries, std::int32_t index)
{
    Append(entries, index);
    return entries + QCryptographicHash::hash(entries, QCryptographicHash::Md5);
}

struct Entry
{
    QString name;
    double resolution;
    QString unit;
};

// An entry takes 64 + 8 + 32 = 104 bytes. The 1024 entries make 106,496, and the index and the
// digest bring the file to 106,516.
QByteArray CurrentLayout(const std::vector<Entry>& entries, std::int32_t index)
{
    QByteArray bytes;
    for (int i = 0; i < kMagEntryCount; ++i) {
        // The braces make the resolution of an unused entry 0; its bytes go into the file and
        // under the digest.
        const Entry e = i < int(entries.size()) ? entries[std::size_t(i)] : Entry{};
        AppendUtf16(bytes, e.name, 32);
        Append(bytes, e.resolution);
        AppendUtf16(bytes, e.unit, 16);
    }
    return WithTrailer(bytes, index);
}

QString Name(const MagEntry& entry)
{
    // Reads up to the terminator, so it relies on the reader having ended the field inside the
    // array.
    return QString::fromUtf16(entry.name);
}
QString Unit(const MagEntry& entry)
{
    return QString::fromUtf16(entry.unit);
}

// googletest makes a new fixture for each test, so the folder, the table and the index start fresh
// every time.
class MagnificationFileTest : public testing::Test
{
protected:
    QString Write(const QByteArray& bytes, const QString& name = "norvane.magn") const
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        // The QFile closes as the function returns, so the bytes are on disk before a caller opens
        // the path.
        return path;
    }
    // Reads into a table that holds three entries already, with index 0.
    void Read(const QByteArray& bytes)
    {
        std::memset(static_cast<void*>(table.data()), 0, sizeof table);
        // The old entries have names, resolutions 1, 2 and 3 and the unit "m", so a test can tell
        // what a file replaced from what it left alone.
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("old%1").arg(i);
            std::memcpy(table[std::size_t(i)].name, name.utf16(), std::size_t(name.size()) * 2);
            table[std::size_t(i)].resolution = 1.0 + i;
            table[std::size_t(i)].unit[0] = u'm';
        }
        index = 0;
        ReadMagnificationFile(table, index, Write(bytes));
    }

    QTemporaryDir m_dir;
    MagnificationTable table{};
    int index = 0;
};

TEST_F(MagnificationFileTest, WrittenAndReadBack)
{
    const QByteArray fixture = CurrentLayout({{"10x", 2.5e6, "um"}, {"40x", 1e7, "mm"}}, 1);
    Read(fixture);
    ASSERT_EQ(UsedMagnificationCount(table), 2);
    EXPECT_EQ(Name(table[1]), "40x");
    EXPECT_EQ(table[1].resolution, 1e7);
    EXPECT_EQ(Unit(table[0]), "um");
    EXPECT_EQ(index, 1);

    const QString path = m_dir.filePath("again.magn");
    ASSERT_TRUE(WriteMagnificationFile(table, index, path));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Equality with the fixture also requires the writer to zero the rest of each text field and
    // all the unused entries.
    EXPECT_EQ(written.readAll(), fixture) << "106,516 bytes, byte for byte";
}

TEST_F(MagnificationFileTest, OneChangedByteOrAnotherSizeEmptiesTheTable)
{
    const QByteArray good = CurrentLayout({{"10x", 2.5e6, "um"}, {"40x", 1e7, "mm"}}, 1);
    ASSERT_EQ(good.size(), 106516);
    std::vector<std::pair<QString, QByteArray>> rows;
    // The offsets touch each part of the file: name, resolution and abbreviation of the first
    // entry, the last entry's name and final byte, both ends of the index (106496 to 106499) and
    // both ends of the digest (106500 to 106515).
    for (qsizetype at : {0, 64, 72, 104 * 1023 + 5, 106495, 106496, 106499, 106500, 106515}) {
        QByteArray bytes = good;
        bytes[at] = char(bytes[at] ^ 0x40);
        rows.push_back({QStringLiteral("byte %1").arg(at), bytes});
    }
    rows.push_back({"one byte short", good.left(106515)});
    rows.push_back({"one byte more", good + 'x'});
    rows.push_back({"empty", {}});
    for (const auto& [what, bytes] : rows) {
        SCOPED_TRACE(qPrintable(what));
        // Read puts the three old entries back first, so the empty table shows that a refused file
        // clears what was there.
        Read(bytes);
        EXPECT_EQ(UsedMagnificationCount(table), 0);
        EXPECT_EQ(table[0].resolution, 0.0);
        EXPECT_EQ(index, -1);
    }
    // The rows above leave the index at -1; another value is needed to see that a missing file
    // resets it.
    index = 4;
    ReadMagnificationFile(table, index, m_dir.filePath("missing.magn"));
    EXPECT_EQ(index, -1);
}

// With n used entries the index is kept between -1 and n - 1: of three entries, 7 and 3 become 2,
// and -5 becomes -1. With no used entry the stored index is taken as it is.
TEST_F(MagnificationFileTest, TheIndexIsClampedToTheUsedEntries)
{
    const std::vector<Entry> three = {{"a", 1, ""}, {"b", 2, ""}, {"c", 3, ""}};
    const struct
    {
        std::vector<Entry> entries;
        int stored, expected;
    } rows[] = {{three, 7, 2}, {three, -5, -1}, {three, 3, 2}, {three, 0, 0}, {{}, 7, 7}, {{}, -5, -5}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.entries.size() << " entries, index " << row.stored);
        Read(CurrentLayout(row.entries, row.stored));
        EXPECT_EQ(index, row.expected);
    }
}

TEST_F(MagnificationFileTest, NamesAndAbbreviationsEndWithinTheirFields)
{
    // Both texts fill their fields without a terminator, so the reader gives up the last character
    // to make room for one: 31 and 15 remain.
    Read(CurrentLayout({{QString(32, u'n'), 5.0, QString(16, u'u')}}, 0));
    EXPECT_EQ(Name(table[0]), QString(31, u'n'));
    EXPECT_EQ(Unit(table[0]), QString(15, u'u'));
}

// The 740-byte layout: 20 entries of an 8-bit name (32 bytes) and an integer
// resolution. It changes only the entries it holds.
TEST_F(MagnificationFileTest, TheOldestLayoutReadsWindowsNamesAndIntegerResolutions)
{
    QByteArray entries;
    // 0xB5 is the micro sign in the Windows code page; the second name fills all 32 bytes and has
    // no terminator.
    const QByteArray names[] = {QByteArray("5\xB5m step"), QByteArray(32, 'z')};
    const std::int32_t resolutions[] = {123456, -7};
    for (int i = 0; i < 20; ++i) {
        QByteArray name = i < 2 ? names[i] : QByteArray();
        name.resize(32, '\0');
        entries += name;
        Append(entries, i < 2 ? resolutions[i] : 0);
    }
    const QByteArray file = WithTrailer(entries, 1);
    // 20 entries of 36 bytes, plus 4 for the index and 16 for the digest.
    ASSERT_EQ(file.size(), 740);
    Read(file);
    EXPECT_EQ(Name(table[0]), QStringLiteral("5µm step"));
    EXPECT_EQ(table[0].resolution, 123456.0);
    EXPECT_EQ(Name(table[1]), QString(31, u'z')) << "a name without its terminator ends at 31";
    EXPECT_EQ(table[1].resolution, -7.0);
    EXPECT_EQ(Unit(table[0]), "m") << "only the name and the resolution are the file's";
    EXPECT_EQ(Name(table[2]), "old2") << "an entry the file does not hold stays";
    EXPECT_EQ(index, 1);

    // The table is cleared by hand and the file read directly, because Read would put the old
    // entries with their "m" back.
    std::memset(static_cast<void*>(table.data()), 0, sizeof table);
    ReadMagnificationFile(table, index, Write(file));
    EXPECT_EQ(UsedMagnificationCount(table), 2);
    EXPECT_EQ(Unit(table[0]), "") << "read into an empty table the abbreviations are empty";

    QByteArray damaged = file;
    // With 36 bytes to an entry, byte 40 lies in the second name. The digest no longer fits, and
    // the whole table is emptied, although a good file of this layout changes just its own
    // entries.
    damaged[40] = 'x';
    Read(damaged);
    EXPECT_EQ(UsedMagnificationCount(table), 0);
}

TEST_F(MagnificationFileTest, TheTwoMiddleLayoutsConvert)
{
    SCOPED_TRACE("73,748 bytes: name and double; the whole table is replaced");
    QByteArray doubles;
    for (int i = 0; i < kMagEntryCount; ++i) {
        AppendUtf16(doubles, i == 0 ? "4x" : (i == 5 ? "after a gap" : ""), 32);
        Append(doubles, i == 0 ? 0.5 : double(i));
    }
    QByteArray file = WithTrailer(doubles, 0);
    // 1024 entries of 72 bytes and the 20 bytes of index and digest. The next layout has 4 bytes
    // less in each entry, which gives 69,652.
    ASSERT_EQ(file.size(), 73748);
    Read(file);
    EXPECT_EQ(Name(table[0]), "4x");
    EXPECT_EQ(table[0].resolution, 0.5);
    EXPECT_EQ(Unit(table[0]), "");
    EXPECT_EQ(Name(table[1]), "") << "the old entries are gone";
    // The file's 1.0 differs from the old entry's 2.0, so this shows that an entry without a name
    // is replaced too.
    EXPECT_EQ(table[1].resolution, 1.0);
    EXPECT_EQ(Name(table[5]), "after a gap");

    SCOPED_TRACE("69,652 bytes: name and integer; entries up to the first empty name");
    QByteArray integers;
    for (int i = 0; i < kMagEntryCount; ++i) {
        AppendUtf16(integers, i == 0 ? "100x" : (i == 2 ? "unreached" : ""), 32);
        Append(integers, std::int32_t(1000 + i));
    }
    file = WithTrailer(integers, 0);
    ASSERT_EQ(file.size(), 69652);
    Read(file);
    EXPECT_EQ(Name(table[0]), "100x");
    EXPECT_EQ(table[0].resolution, 1000.0);
    // Entry 1 has no name in the file, so reading stops there: its 1001 is not taken, and
    // "unreached" in entry 2 is not either.
    EXPECT_EQ(Name(table[1]), "old1") << "the rest of the table stays";
    EXPECT_EQ(table[1].resolution, 2.0);
    EXPECT_EQ(Name(table[2]), "old2");
}

TEST_F(MagnificationFileTest, TheCurrentResolution)
{
    // The magnifications and their index are global, so they are cleared at both ends to keep
    // other tests independent of this one.
    ClearMagnifications();
    double resolution = -1;
    EXPECT_FALSE(GetCurrentMagnificationResolution(resolution));
    EXPECT_EQ(resolution, 0.0);
    EXPECT_EQ(CurrentMagnificationResolution(2, 3), 0.0);

    MagnificationTable& mags = Magnifications();
    mags[0].name[0] = u'A';
    mags[0].resolution = 4000.0;
    CurrentMagIndex = 0;
    // The resolution is scaled by second over first: 4000 * 3 / 2. If either number is 0 it is
    // returned unscaled.
    EXPECT_EQ(CurrentMagnificationResolution(2, 3), 6000.0);
    EXPECT_EQ(CurrentMagnificationResolution(0, 3), 4000.0);
    EXPECT_EQ(CurrentMagnificationResolution(2, 0), 4000.0);
    EXPECT_TRUE(GetCurrentMagnificationResolution(resolution));
    EXPECT_EQ(resolution, 4000.0);

    // Index 1 lies within the table but points at an unused entry; the others lie outside it. Each
    // gives 0.
    for (int invalid : {1, -1, 1024, 5000}) {
        CurrentMagIndex = invalid;
        EXPECT_EQ(CurrentMagnificationResolution(1, 1), 0.0) << invalid;
    }
    ClearMagnifications();
}

TEST_F(MagnificationFileTest, AFileThatCannotBeWrittenKeepsTheOldOne)
{
    const QByteArray old = CurrentLayout({{"10x", 2.5e6, "um"}}, 0);
    // The old file has to be written before the folder becomes read-only.
    const QString path = Write(old);
    ReadOnlyFolder folder(m_dir.path());
    if (!folder.Holds())
        SkipOrFailWithoutTool("the folder cannot be made read-only here");
    EXPECT_FALSE(WriteMagnificationFile(table, 0, path));
    EXPECT_FALSE(WriteTargetFile(m_dir.filePath("t.tgt"), {"Sun"}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A failed write must not have truncated or partly replaced the old file.
    EXPECT_EQ(file.readAll(), old);
}

// ---------------------------------------------------------------------------
// Targets

QByteArray TargetFile(std::uint32_t count, const std::vector<std::pair<std::uint32_t, QString>>& names)
{
    QByteArray body;
    Append(body, count);
    for (const auto& [length, name] : names) {
        // The length is passed separately from the name, so that a test can write one that does
        // not match the text.
        Append(body, length);
        body.append(reinterpret_cast<const char*>(name.utf16()), name.size() * 2);
    }
    // The digest covers the body without the format id. It is computed for false counts and
    // lengths as well, so such files pass the digest and are refused for the number itself.
    return QByteArray::fromHex("E21496C8DA6CC24EA0FEDC3E9A86C4EA") + body +
           QCryptographicHash::hash(body, QCryptographicHash::Md5);
}

TEST_F(MagnificationFileTest, TargetsAreWrittenAndReadBack)
{
    const QStringList names = {"M31", QStringLiteral("Ωmega Centauri"), ""};
    const QString path = m_dir.filePath("calpenor.tgt");
    ASSERT_TRUE(WriteTargetFile(path, names));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Lengths count UTF-16 units, not bytes: the second name has 14 units in 28 bytes. An empty
    // name is kept as an entry of length 0.
    EXPECT_EQ(bytes, TargetFile(3, {{3, "M31"}, {14, QStringLiteral("Ωmega Centauri")}, {0, ""}}));
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("E21496C8")));

    // The stale entry shows that a successful read replaces the list and does not add to it.
    QStringList read = {"stale"};
    ASSERT_TRUE(ReadTargetFile(path, read));
    EXPECT_EQ(read, names);

    read = {"stale"};
    EXPECT_TRUE(ReadTargetFile(Write(TargetFile(0, {}), "empty.tgt"), read));
    EXPECT_TRUE(read.isEmpty()) << "no names is a valid list";
}

// Magnifications and targets are the user's own: written for the user alone,
// whatever the umask, whether the file is new or was there before (and readable
// by everyone); each reads back.
TEST_F(MagnificationFileTest, TheFilesAreTheUsersAlone)
{
    // With this umask an ordinary new file would be readable by everyone, so 0600 has to come from
    // the writer.
    const mode_t umaskBefore = ::umask(022);
    const auto modeOf = [](const QString& path) {
        struct stat status {};
        // A file that cannot be examined gives -1, which matches no mode.
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
    };
    table[0].resolution = 2.5;
    const struct
    {
        const char* what;
        const char* name;
        std::function<bool(const QString&)> write;
        std::function<bool(const QString&)> readBack;
    } files[] = {
        {"magnifications", "norvane.magn", [&](const QString& path) { return WriteMagnificationFile(table, 0, path); },
         [&](const QString& path) {
             int readIndex = -1;
             return ReadMagnificationFile(table, readIndex, path) && table[0].resolution == 2.5;
         }},
        {"targets", "calpenor.tgt", [](const QString& path) { return WriteTargetFile(path, {"M31"}); },
         [](const QString& path) {
             QStringList names;
             return ReadTargetFile(path, names) && names == QStringList{"M31"};
         }},
    };
    for (const auto& f : files) {
        const QString path = m_dir.filePath(QString::fromLatin1(f.name));
        // In the first pass the file does not exist yet. In the second, the one just written is
        // opened up to 0644, and writing must bring it back to 0600.
        for (const char* when : {"new", "over a file readable by everyone"}) {
            if (QFile::exists(path))
                ::chmod(QFile::encodeName(path).constData(), 0644);
            ASSERT_TRUE(f.write(path)) << f.what << ", " << when;
            EXPECT_EQ(modeOf(path), 0600) << f.what << ", " << when;
            EXPECT_TRUE(f.readBack(path)) << f.what << ", " << when;
        }
    }
    ::umask(umaskBefore);
}

// A file that fails any check leaves the list as it was; counts and lengths beyond
// the file are refused before anything is sized by them.
TEST_F(MagnificationFileTest, ABadTargetFileIsIgnored)
{
    const QByteArray good = TargetFile(2, {{3, "Sun"}, {4, "Moon"}});
    QByteArray otherId = good;
    // The id lies outside the digest, which still fits here, so the id itself has to be compared.
    otherId[0] = 'x';
    QByteArray changed = good;
    // Byte 22 lies behind the 16-byte id, in the part the digest covers.
    changed[22] = 'x';
    // The largest values test the arithmetic as well: 0xFFFFFFFF units doubled to bytes in 32 bits
    // would wrap to 0xFFFFFFFE. A count of 3 over two names would make the reader look for a third
    // length where the body has already ended.
    const std::pair<const char*, QByteArray> rows[] = {
        {"a changed name", changed},
        {"another format id", otherId},
        {"cut short", good.left(good.size() - 1)},
        {"only the id", good.left(16)},
        {"a count beyond the file", TargetFile(0x7FFFFFFF, {{3, "Sun"}})},
        {"the largest count", TargetFile(0xFFFFFFFF, {})},
        {"a length beyond the file", TargetFile(1, {{0x7FFFFFFF, "Sun"}})},
        {"the largest length", TargetFile(1, {{0xFFFFFFFF, "Sun"}})},
        {"a count larger than the names", TargetFile(3, {{3, "Sun"}, {4, "Moon"}})},
    };
    for (const auto& [what, bytes] : rows) {
        SCOPED_TRACE(what);
        // The list starts with the built-in targets, so a refused file that had cleared or partly
        // filled it would show.
        QStringList names = BuiltInTargets();
        EXPECT_FALSE(ReadTargetFile(Write(bytes, "bad.tgt"), names));
        EXPECT_EQ(names, BuiltInTargets());
    }
    QStringList names = BuiltInTargets();
    EXPECT_FALSE(ReadTargetFile(m_dir.filePath("missing.tgt"), names));
    EXPECT_EQ(names.size(), 10);
    EXPECT_EQ(names.front(), "Sun");
    EXPECT_EQ(names.back(), "Pluto");
}

} // namespace

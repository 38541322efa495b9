// The thumbnail cache files: their place, their layout, when they are believed and
// how damaged or stale ones are dropped.

#include "browse/ThumbnailCache.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Sets a file's modification time `secondsAgo` seconds into the past (negative:
// into the future).
void AgeFile(const QString& path, int secondsAgo)
{
    timespec times[2] {};
    clock_gettime(CLOCK_REALTIME, &times[0]);
    // A negative argument moves the time forward: 60 gives a minute ago, -30 gives half a minute
    // ahead.
    times[0].tv_sec -= secondsAgo;
    // utimensat takes the access time first and the modification time second, so the second entry
    // is the one that the cache's age checks depend on.
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Opening with WriteOnly truncates, so a shorter text leaves no tail of the old one, which the cut
// cases rely on. The file is closed on return, so a following AgeFile has the last word on its
// time. The function returns void because ASSERT_TRUE needs that; a failure leaves only this
// helper, not the calling test.
void WriteText(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A thumbnail block with a pattern that tells its bytes apart.
ThumbBlock Pattern(int width, int height, int seed)
{
    // The block size includes the row padding, and the loop fills that too, so whole blocks can be
    // compared with memcmp.
    const std::size_t n = ThumbBlockSize(width, height);
    ThumbBlock block = new std::uint8_t[n];
    // The values wrap at 256: with seed 1, byte 0 is 1, byte 1 is 8 and byte 37 is 260 - 256 = 4.
    // Blocks made with seeds 1 and 2 differ at every byte.
    for (std::size_t i = 0; i < n; ++i)
        block[i] = std::uint8_t(i * 7 + seed);
    // The block comes from new[]. A caller that keeps it must delete[] it, as the load test does
    // through unique_ptr; WriteCache passes its blocks on to Write and does not free them.
    return block;
}

// FakeType reads this at each call, so one installed probe can report a new type whenever a test
// changes the value.
long g_fakeType = 0;
long FakeType(const QString&) { return g_fakeType; }

class ThumbnailCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(cache.Root().isEmpty());
        // The fixture is built anew for each test, but the cache folder on disk outlives it, so
        // files left by an earlier test have to go first.
        cache.Clear();
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath("picture.png");
        WriteText(source, "not decoded here");
        // A cache file older than its source is refused. With the source a minute back, a file
        // written now is clearly newer.
        AgeFile(source, 60);
    }

    // Writes a cache file for `source` with a 96 x 64 and a 32 x 21 thumbnail.
    QString WriteCache()
    {
        BrowseItem item(source);
        item.SourceWidth = 300;
        item.SourceHeight = 200;
        item.SourceBits = 24;
        // The last argument is the flags value that Load later returns in SourceFlags. The item
        // ends with this function, so whatever a test loads afterwards comes from the file.
        EXPECT_TRUE(cache.Write(item, Pattern(96, 64, 1), 96, 64, Pattern(32, 21, 2), 32, 21, 2));
        return cache.PathOf(source);
    }

    // The 96 and 32 are the boxes for the large and the small thumbnail; the damage cases go one
    // past each, with 97 and 33.
    ThumbnailCache cache{ThumbnailCache::MakeRoot(), 96, 32};
    QTemporaryDir dir;
    QString source;
};

TEST_F(ThumbnailCacheTest, PathIsTheMd5OfTheUtf16PathUnderItsFirstByte)
{
    // size() counts 16-bit units, hence the doubling. The terminating zero is not hashed.
    QByteArray utf16(reinterpret_cast<const char*>(source.utf16()), source.size() * 2);
    const QByteArray hex = QCryptographicHash::hash(utf16, QCryptographicHash::Md5).toHex();
    // The digest has 32 hex digits: two name the subfolder and the remaining 30 name the file.
    EXPECT_EQ(cache.PathOf(source), cache.Root() + hex.left(2) + "/" + hex.mid(2));
    EXPECT_TRUE(cache.Root().startsWith(TestHome()));
    EXPECT_TRUE(cache.Root().endsWith("/Drovetta/cache/"));

    // The hash takes the path as spelled, so another case means another cache file, even though
    // Load ignores case when it compares the stored path.
    const QString upper = dir.filePath("PICTURE.png");
    EXPECT_NE(cache.PathOf(upper), cache.PathOf(source));
    EXPECT_FALSE(cache.PathOf(upper).isEmpty());
}

TEST_F(ThumbnailCacheTest, SourcesOffLocalFixedFileSystemsGetNoCacheFile)
{
    EXPECT_EQ(cache.PathOf("/media/usb/a.jpg"), QString());
    EXPECT_EQ(cache.PathOf("/run/media/me/usb/a.jpg"), QString());
    EXPECT_EQ(cache.PathOf("relative/a.jpg"), QString());
    // The prefix has 5 units, so this path has 300. The limit lies between the next two: 5 + 254 =
    // 259 is accepted and 5 + 255 = 260 is refused.
    EXPECT_EQ(cache.PathOf("/tmp/" + QString(295, 'x')), QString());
    EXPECT_NE(cache.PathOf("/tmp/" + QString(254, 'x')), QString());   // 259 units fit
    EXPECT_EQ(cache.PathOf("/tmp/" + QString(255, 'x')), QString());

    cache.SetFileSystemTypeProbe(FakeType);
    // The source is the same local file throughout, so each refusal here comes from the reported
    // type alone.
    for (long type : {0x6969L, 0xFF534D42L, 0x517BL, 0xFE534D42L, 0x5346414FL, 0x01021997L, 0x65735546L}) {
        g_fakeType = type;
        EXPECT_EQ(cache.PathOf(source), QString()) << std::hex << type;
    }
    // Thumbnails of such a source are still kept in memory; only the file is left out.
    g_fakeType = 0x6969;
    BrowseItem item(source);
    EXPECT_TRUE(cache.Write(item, Pattern(4, 4, 0), 4, 4, Pattern(4, 4, 0), 4, 4, 0));
    EXPECT_NE(item.LargeThumb.load(), nullptr);
    EXPECT_EQ(item.Loaded.load(), 1);
    g_fakeType = 0xEF53;   // ext4
    // The same cache object now gives a path again, so an earlier refusal is not remembered. That
    // the path leads to no file shows that the Write above left none behind.
    EXPECT_NE(cache.PathOf(source), QString());
    EXPECT_FALSE(QFileInfo::exists(cache.PathOf(source)));
}

TEST_F(ThumbnailCacheTest, WriteThenLoadRestoresBothThumbnailsAndTheSourceFields)
{
    const QString file = WriteCache();
    ASSERT_TRUE(QFileInfo::exists(file));
    const qint64 large = qint64(ThumbBlockSize(96, 64));
    const qint64 small = qint64(ThumbBlockSize(32, 21));
    // The layout is a 520-byte path field, then a 40-byte header and the rows for each thumbnail:
    // 520 + 40 + 18432 + 40 + 2016 = 21048 bytes.
    EXPECT_EQ(QFileInfo(file).size(), 520 + 40 + large + 40 + small);

    BrowseItem item(source);
    ASSERT_TRUE(cache.Load(item));
    EXPECT_EQ(item.Loaded.load(), 1);
    EXPECT_EQ(item.LargeWidth, 96);
    EXPECT_EQ(item.LargeHeight, 64);
    EXPECT_EQ(item.SmallWidth, 32);
    EXPECT_EQ(item.SmallHeight, 21);
    EXPECT_EQ(item.SourceWidth, 300);
    EXPECT_EQ(item.SourceHeight, 200);
    EXPECT_EQ(item.SourceBits, 24);
    EXPECT_EQ(item.SourceFlags, 2);
    std::unique_ptr<std::uint8_t[]> expectLarge(Pattern(96, 64, 1));
    std::unique_ptr<std::uint8_t[]> expectSmall(Pattern(32, 21, 2));
    EXPECT_EQ(std::memcmp(item.LargeThumb.load(), expectLarge.get(), std::size_t(large)), 0);
    EXPECT_EQ(std::memcmp(item.SmallThumb.load(), expectSmall.get(), std::size_t(small)), 0);

    // The stored path is compared without regard to case.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The path is stored in two-byte units and "picture.png" is its last 11, so this index is the
    // low byte of the "p".
    bytes[int(2 * (source.size() - 11))] = 'P';   // "picture.png" -> "Picture.png"
    // readAll leaves the position at the end; without the seek the changed copy would be appended.
    f.seek(0);
    f.write(bytes);
    f.close();
    AgeFile(source, 120);
    BrowseItem again(source);
    EXPECT_TRUE(cache.Load(again));
}

// Every way a cache file can be wrong ends the same: no thumbnails, the file gone.
TEST_F(ThumbnailCacheTest, DamagedStaleOrForeignFilesAreDeleted)
{
    struct Case
    {
        const char* name;
        std::function<void(QByteArray&)> damage;
        int ageSource = 60;   // seconds the source lies in the past
        int ageCache = 0;     // and the cache file
    };
    // Offsets count from the start of the file. The large header begins at 520 and its rows at
    // 560; the small header begins at 560 + large and its rows at 600 + large.
    auto putInt = [](QByteArray& b, int at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    auto putShort = [](QByteArray& b, int at, std::uint16_t v) { std::memcpy(b.data() + at, &v, 2); };
    const int large = int(ThumbBlockSize(96, 64));
    // A case without ages keeps the defaults, a source 60 seconds old and a fresh cache file, so
    // only its damage can make Load refuse. The first case picks between two characters so that
    // the byte is sure to change.
    std::vector<Case> cases = {
        {"other path", [](QByteArray& b) { b[10] = b[10] == '#' ? '%' : '#'; }},
        {"older than source", [](QByteArray&) {}, 60, 120},
        {"source in the future", [](QByteArray&) {}, -30},
        {"biSize 41", [&](QByteArray& b) { putInt(b, 520, 41); }},
        {"32 bits", [&](QByteArray& b) { putShort(b, 520 + 14, 32); }},
        {"width 0", [&](QByteArray& b) { putInt(b, 520 + 4, 0); }},
        {"height -5", [&](QByteArray& b) { putInt(b, 520 + 8, -5); }},
        {"width above the box", [&](QByteArray& b) { putInt(b, 520 + 4, 97); }},
        {"small height above its box", [&](QByteArray& b) { putInt(b, 560 + large + 8, 33); }},
        {"small 8 bits", [&](QByteArray& b) { putShort(b, 560 + large + 14, 8); }},
    };
    // Cut inside the path field, at each offset of both headers, and across the rows.
    std::vector<int> cuts = {0, 1, 519};
    // Both ends count: 0 leaves no byte of the header, 40 leaves the whole header but no row.
    for (int i = 0; i <= 40; ++i) {
        cuts.push_back(520 + i);
        cuts.push_back(560 + large + i);
    }
    for (int at : {561, 560 + large / 2, 560 + large - 1, 600 + large + 1, 600 + large + 1000})
        cuts.push_back(at);
    // One byte short of a complete file, 21047 of 21048.
    cuts.push_back(600 + large + int(ThumbBlockSize(32, 21)) - 1);
    for (int at : cuts)
        cases.push_back({"cut", [at](QByteArray& b) { b.truncate(at); }});

    for (const Case& c : cases) {
        // Load deletes the file in each round, so every case starts from a newly written, intact
        // one.
        const QString file = WriteCache();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        c.damage(bytes);
        WriteText(file, bytes);
        // Ages are set after the damaged bytes are written, because writing renews the
        // modification time.
        AgeFile(source, c.ageSource);
        AgeFile(file, c.ageCache);

        BrowseItem item(source);
        // All cuts share one name, so the size in the message tells which one failed.
        EXPECT_FALSE(cache.Load(item)) << c.name << " " << bytes.size();
        EXPECT_FALSE(QFileInfo::exists(file)) << c.name << " " << bytes.size();
        EXPECT_EQ(item.Loaded.load(), 0) << c.name;
        EXPECT_EQ(item.LargeThumb.load(), nullptr) << c.name;
        // The next round writes its cache file before it sets its own ages, so the source goes
        // back to its usual age here.
        AgeFile(source, 60);
    }
}

TEST_F(ThumbnailCacheTest, CleanUpKeepsFilesOfExistingSourcesAndClearEmptiesEveryFolder)
{
    const QString kept = WriteCache();
    const QString goneSource = dir.filePath("gone.png");
    WriteText(goneSource, "x");
    BrowseItem gone(goneSource);
    cache.Write(gone, Pattern(2, 2, 0), 2, 2, Pattern(2, 2, 0), 2, 2, 0);
    const QString goneCache = cache.PathOf(goneSource);
    QFile::remove(goneSource);
    // A short file beside them, and a folder that clean-up leaves alone.
    const QString folder = QFileInfo(kept).path();
    // The name has 30 characters like a real cache file's, and the 519 bytes are one too few for
    // the path field.
    const QString shortFile = folder + "/0123456789abcdef0123456789abcd";
    WriteText(shortFile, QByteArray(519, 'a'));
    QDir().mkpath(folder + "/sub");
    const QString goneFolder = QFileInfo(goneCache).path();

    // The subfolder's name is its number in hex: "1f" gives 31.
    cache.CleanSubfolder(QFileInfo(folder).fileName().toInt(nullptr, 16));
    cache.CleanSubfolder(QFileInfo(goneFolder).fileName().toInt(nullptr, 16));
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_FALSE(QFileInfo::exists(goneCache));
    EXPECT_FALSE(QFileInfo::exists(shortFile));
    EXPECT_TRUE(QFileInfo(folder + "/sub").isDir());
    for (int i = 0; i < 5; ++i)
        cache.CleanRandomSubfolder();   // any one folder: never throws, never touches valid files
    EXPECT_TRUE(QFileInfo::exists(kept));

    // Creating all 256 folders, "00" to "ff", lets the last loop prove that Clear removes the
    // files but leaves the folders.
    for (int i = 0; i < 256; ++i)
        QDir().mkpath(cache.Root() + QString("%1").arg(i, 2, 16, QChar('0')));
    WriteText(cache.Root() + "ff/aa", "x");
    cache.Clear();
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_FALSE(QFileInfo::exists(cache.Root() + "ff/aa"));
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(QFileInfo(cache.Root() + QString("%1").arg(i, 2, 16, QChar('0'))).isDir());
}

TEST_F(ThumbnailCacheTest, ReadingCreatesAMissingSubfolderAndWritingNeedsBothBlocks)
{
    const QString file = cache.PathOf(source);
    QDir(QFileInfo(file).path()).removeRecursively();
    BrowseItem item(source);
    // Load fails for want of a file, yet it leaves the subfolder in place for a later write.
    EXPECT_FALSE(cache.Load(item));
    EXPECT_TRUE(QFileInfo(QFileInfo(file).path()).isDir());

    EXPECT_FALSE(cache.Write(item, nullptr, 0, 0, nullptr, 0, 0, 0));
    // Even with nothing to store the item counts as loaded, which keeps the worker from trying
    // such a file again.
    EXPECT_EQ(item.Loaded.load(), 1);
    BrowseItem one(source);
    // One block is enough for the item in memory and for a true result, but not for a cache file.
    EXPECT_TRUE(cache.Write(one, Pattern(3, 3, 0), 3, 3, nullptr, 0, 0, 0));
    EXPECT_EQ(one.LargeWidth, 3);
    EXPECT_FALSE(QFileInfo::exists(file));
}

} // namespace

// The browser's file lists, drop rules, copies, moves, shortcuts and deletes, on
// real files in a temporary folder.

#include "browse/BrowseFileOps.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Creates or truncates the file; the destructor closes it, so a later Read sees the bytes. A
// failed ASSERT_TRUE leaves this helper alone, and the calling test runs on.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives an empty array, the same as an empty file, so the tests
// compare with non-empty text.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the 20-byte header by hand, so that the expected bytes do not come from
// BuildDropFilesBlock itself. Bytes 0 to 3 hold the offset of the list and bytes 16 to 19 the wide
// flag, both little-endian; the rest stay zero. With offset 4000, or 0x0FA0, it starts A0 0F 00
// 00.
QByteArray Header(std::uint32_t offset, std::uint32_t wide)
{
    QByteArray h(20, '\0');
    for (int i = 0; i < 4; ++i) {
        h[i] = char((offset >> (8 * i)) & 0xFF);
        h[16 + i] = char((wide >> (8 * i)) & 0xFF);
    }
    return h;
}

class BrowseFileOpsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        a = dir.path() + "/a/";
        b = dir.path() + "/b/";
        ASSERT_TRUE(QDir().mkpath(a));
        ASSERT_TRUE(QDir().mkpath(b));
    }
    QTemporaryDir dir;
    QString a;
    QString b;
};

} // namespace

TEST(BrowseDropFiles, BlockSizeFollowsThePathsAndReadsBack)
{
    const QStringList paths{"/tmp/x.jpg", "/data/\u00e9t\u00e9/photo 1.tif", "/r"};
    const QByteArray block = BuildDropFilesBlock(paths);
    qsizetype units = 0;
    for (const QString& p : paths)
        units += p.size();
    // 10 + 21 + 2 = 33 UTF-16 units, plus a NUL for each of the three names, is 36 units or 72
    // bytes. With the 20-byte header and the 2-byte empty name that closes the list the block has
    // 94 bytes.
    EXPECT_EQ(block.size(), 20 + 2 * (units + paths.size()) + 2);
    EXPECT_EQ(block.left(20), Header(20, 1));
    QStringList read;
    ASSERT_TRUE(ParseDropFilesBlock(block, read));
    EXPECT_EQ(read, paths);
}

// The list starts at 24, behind 4 filler bytes, so a parser that assumed 20 would put the filler
// into the first name. The literal's length is given because a QByteArray made from a plain C
// string ends at the first NUL; 23 characters are written out and the literal's own NUL makes 24.
TEST(BrowseDropFiles, AnsiListsAndForeignOffsetsAreRead)
{
    // An ANSI list at an offset past a larger header, as other programs write it.
    QByteArray block = Header(24, 0) + QByteArray(4, '\x7f') + QByteArray("/a/one.jpg\0/b/two.png\0\0", 24);
    QStringList read;
    ASSERT_TRUE(ParseDropFilesBlock(block, read));
    EXPECT_EQ(read, (QStringList{"/a/one.jpg", "/b/two.png"}));
}

TEST(BrowseDropFiles, DamagedBlocksAreRefusedWithoutReadingOutside)
{
    const QByteArray good = BuildDropFilesBlock({"/a/b.jpg"});
    // The good block has 20 + 2 * (8 + 1) + 2 = 40 bytes. Cutting 2 removes the closing empty
    // name, cutting 4 the NUL of the name as well, and cutting 3 leaves half a wide character.
    // Offset 8 would read header bytes as names. The ANSI case has no NUL after its name.
    const struct
    {
        const char* what;
        QByteArray block;
    } cases[] = {
        {"shorter than the header", good.left(12)},
        {"offset past the end", Header(4000, 1) + good.mid(20)},
        {"offset inside the header", Header(8, 1) + good.mid(20)},
        {"no closing empty name", good.left(good.size() - 2)},
        {"name without its NUL", good.left(good.size() - 4)},
        {"odd wide tail", good.left(good.size() - 3)},
        {"ANSI without its end", Header(20, 0) + QByteArray("/a/b.jpg")},
    };
    for (const auto& c : cases) {
        // The list starts with an old entry, to show that a refused block also clears what the
        // caller passed in.
        QStringList read{"stale"};
        EXPECT_FALSE(ParseDropFilesBlock(c.block, read)) << c.what;
        EXPECT_TRUE(read.isEmpty()) << c.what;
    }
}

TEST(BrowseDropFiles, FileManagersListsAndEffects)
{
    // What the browser puts on the clipboard, and what file managers put there.
    QMimeData ours;
    PutBrowseFileList(ours, {"/p/a.jpg", "/p/b c.jpg"}, kDropEffectMove);
    QStringList read;
    ASSERT_TRUE(ReadBrowseFileList(ours, read));
    EXPECT_EQ(read, (QStringList{"/p/a.jpg", "/p/b c.jpg"}));
    EXPECT_EQ(PreferredDropEffect(ours), kDropEffectMove);
    EXPECT_EQ(ours.urls().value(1).toLocalFile(), "/p/b c.jpg");
    EXPECT_TRUE(ours.data("x-special/gnome-copied-files").startsWith("cut\nfile:///p/a.jpg\n"));

    const struct
    {
        const char* what;
        const char* type;
        QByteArray data;
        // No value means that the source states no preference, which is not the same as an effect
        // of none.
        std::optional<std::uint32_t> effect;
    } cases[] = {
        {"gnome cut", "x-special/gnome-copied-files", "cut\nfile:///q/x.png", kDropEffectMove},
        {"gnome copy", "x-special/gnome-copied-files", "copy\nfile:///q/x.png", kDropEffectCopy | kDropEffectLink},
        {"kde cut", "application/x-kde-cutselection", "1", kDropEffectMove},
        {"plain uri list", "text/plain", "", std::nullopt},
    };
    for (const auto& c : cases) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile("/q/x.png")});
        if (!c.data.isEmpty())
            mime.setData(c.type, c.data);
        EXPECT_EQ(PreferredDropEffect(mime), c.effect) << c.what;
        ASSERT_TRUE(ReadBrowseFileList(mime, read)) << c.what;
        EXPECT_EQ(read, QStringList{"/q/x.png"}) << c.what;
    }
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/x.png")});
    EXPECT_FALSE(ReadBrowseFileList(remote, read));
}

TEST(BrowseDropFiles, DropRules)
{
    // haveFolder, haveFiles, fromSelf, ctrl, shift, alt -> effect
    const struct
    {
        bool folder, files, self, ctrl, shift, alt;
        std::uint32_t effect;
    } cases[] = {
        {false, true, false, false, false, false, kDropEffectNone},
        {true, false, false, false, false, false, kDropEffectNone},
        {true, true, true, false, false, false, kDropEffectNone},
        {true, true, true, true, false, false, kDropEffectNone},
        {true, true, true, false, false, true, kDropEffectLink},
        {true, true, true, true, true, false, kDropEffectLink},
        {true, true, false, false, false, false, kDropEffectMove},
        {true, true, false, true, false, false, kDropEffectCopy},
        {true, true, false, true, true, false, kDropEffectLink},
        {true, true, false, false, false, true, kDropEffectLink},
    };
    // Without a folder or without files there is no effect. For the browser's own files a plain or
    // Ctrl drop does nothing, but Alt or Ctrl+Shift still links. From outside, no key moves, Ctrl
    // copies, and the same two key choices link.
    for (const auto& c : cases)
        EXPECT_EQ(BrowseDropEffect(c.folder, c.files, c.self, c.ctrl, c.shift, c.alt), c.effect)
            << c.folder << c.files << c.self << c.ctrl << c.shift << c.alt;
}

TEST(BrowseDropFiles, DropBlockKeepsALongFolder)
{
    const QString folder = "/" + QString(300, u'd') + "/";
    const QByteArray files = BuildDropFilesBlock({"/x/y.jpg"});
    QString readFolder;
    QByteArray readFiles;
    ASSERT_TRUE(ParseBrowseDropBlock(BuildBrowseDropBlock(folder, files), readFolder, readFiles));
    EXPECT_EQ(readFolder, folder);
    EXPECT_EQ(readFiles, files);
    EXPECT_FALSE(ParseBrowseDropBlock(QByteArray("a\0b", 3), readFolder, readFiles));
}

TEST_F(BrowseFileOpsTest, CopiesNeverReplaceAndMovesLeaveTheSource)
{
    Write(a + "photo.jpg", "one");
    Write(a + "plain", "two");
    Write(b + "photo.jpg", "taken");
    // The third argument chooses between copy (false) and move (true). photo.jpg is taken in b, so
    // its copy gets a number before the extension and the file already there keeps its bytes;
    // plain is free in b and keeps its name.
    ASSERT_TRUE(TransferBrowseFiles({a + "photo.jpg", a + "plain"}, b, false, {}, nullptr));
    EXPECT_EQ(Read(b + "photo.jpg"), "taken");
    EXPECT_EQ(Read(b + "photo (2).jpg"), "one");
    EXPECT_EQ(Read(b + "plain"), "two");
    // Into its own folder a copy takes the next free name.
    ASSERT_TRUE(TransferBrowseFiles({a + "photo.jpg"}, a, false, {}, nullptr));
    ASSERT_TRUE(TransferBrowseFiles({a + "photo.jpg", a + "plain"}, a, false, {}, nullptr));
    EXPECT_EQ(Read(a + "photo (2).jpg"), "one");
    EXPECT_EQ(Read(a + "photo (3).jpg"), "one");
    EXPECT_EQ(Read(a + "plain (2)"), "two");
    // A move into its own folder leaves the file; into another it goes.
    ASSERT_TRUE(TransferBrowseFiles({a + "plain"}, a, true, {}, nullptr));
    EXPECT_TRUE(QFile::exists(a + "plain"));
    ASSERT_TRUE(TransferBrowseFiles({a + "photo.jpg"}, b, true, {}, nullptr));
    EXPECT_FALSE(QFile::exists(a + "photo.jpg"));
    EXPECT_EQ(Read(b + "photo (3).jpg"), "one");
}

TEST_F(BrowseFileOpsTest, TransferStopsAtAMissingFileAndWhenCancelled)
{
    Write(a + "1.jpg", "1");
    Write(a + "3.jpg", "3");
    QString failed;
    // The files go in list order: 1.jpg is moved, 2.jpg does not exist and stops the run, 3.jpg is
    // not reached. The move already made is not undone.
    EXPECT_FALSE(TransferBrowseFiles({a + "1.jpg", a + "2.jpg", a + "3.jpg"}, b, true, {}, &failed));
    EXPECT_EQ(failed, a + "2.jpg");
    EXPECT_TRUE(QFile::exists(b + "1.jpg"));
    EXPECT_TRUE(QFile::exists(a + "3.jpg")) << "nothing after the failure moves";
    int asked = 0;
    // The callback is asked before the file is written: its first call computes 1 < 1 and returns
    // false, so the run ends with nothing in b.
    EXPECT_FALSE(TransferBrowseFiles({a + "3.jpg"}, b, false, [&](int, int) { return ++asked < 1; }, nullptr));
    EXPECT_FALSE(QFile::exists(b + "3.jpg"));
}

// CreateShortcutInFolder returns 1 for a shortcut made, -1 for a file skipped and 0 when the
// question was answered with Cancel.
TEST_F(BrowseFileOpsTest, ShortcutsAreLinksNamedDotLnk)
{
    Write(a + "photo.jpg", "p");
    ASSERT_TRUE(QFile::link(a + "photo.jpg", a + "b.lnk"));
    int asked = 0;
    const ShortcutQuestion never = [&](const QString&) {
        ++asked;
        return ShortcutAnswer::Cancel;
    };
    EXPECT_EQ(CreateShortcutInFolder(b, a + "photo.jpg", never), 1);
    EXPECT_EQ(QFileInfo(b + "photo.jpg.lnk").symLinkTarget(), a + "photo.jpg");
    // A source that is a shortcut already keeps its name and does not become b.lnk.lnk.
    EXPECT_EQ(CreateShortcutInFolder(b, a + "b.lnk", never), 1);
    EXPECT_TRUE(QFileInfo(b + "b.lnk").isSymLink());
    EXPECT_EQ(CreateShortcutInFolder(b, "nofolder.jpg", never), -1);
    EXPECT_EQ(asked, 0);

    // An existing shortcut: No skips it, Cancel stops, Yes replaces it.
    Write(a + "other.jpg", "o");
    const struct
    {
        ShortcutAnswer answer;
        int result;
        QString target;
    } cases[] = {
        {ShortcutAnswer::No, -1, a + "photo.jpg"},
        {ShortcutAnswer::Cancel, 0, a + "photo.jpg"},
    };
    // The source lies in a folder x that was not made; its file name is what clashes with
    // photo.jpg.lnk. A replaced link would point into x, so the unchanged target proves that No
    // and Cancel left it alone.
    for (const auto& c : cases) {
        QString askedName;
        EXPECT_EQ(CreateShortcutInFolder(b, dir.path() + "/x/photo.jpg",
                                         [&](const QString& name) {
                                             askedName = name;
                                             return c.answer;
                                         }),
                  c.result);
        EXPECT_EQ(askedName, "photo.jpg.lnk");
        EXPECT_EQ(QFileInfo(b + "photo.jpg.lnk").symLinkTarget(), c.target);
    }
    EXPECT_EQ(CreateShortcutInFolder(b, a + "other.jpg", [](const QString&) { return ShortcutAnswer::Yes; }), 1);
    EXPECT_EQ(CreateShortcutInFolder(b, a + "other.jpg", [](const QString&) { return ShortcutAnswer::Yes; }), 1);
    EXPECT_EQ(QFileInfo(b + "other.jpg.lnk").symLinkTarget(), a + "other.jpg");
    // QDir::System makes the count include links whose target is gone. The three are
    // photo.jpg.lnk, b.lnk and other.jpg.lnk.
    EXPECT_EQ(QDir(b).entryList(QDir::Files | QDir::System).size(), 3) << "no leftover of the replacement";
}

TEST_F(BrowseFileOpsTest, DeleteToTheTrashOrForGood)
{
    Write(a + "t.jpg", "t");
    Write(a + "g.jpg", "g");
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/info/t.jpg.trashinfo";
    // An entry left by an earlier run would make the check below pass without a newly trashed
    // file.
    QFile::remove(trash);
    ASSERT_TRUE(DeleteBrowseFiles({a + "t.jpg"}, false, nullptr));
    EXPECT_FALSE(QFile::exists(a + "t.jpg"));
    EXPECT_TRUE(QFile::exists(trash)) << trash.toStdString();
    ASSERT_TRUE(DeleteBrowseFiles({a + "g.jpg"}, true, nullptr));
    EXPECT_FALSE(QFile::exists(a + "g.jpg"));
    QString failed;
    EXPECT_FALSE(DeleteBrowseFiles({a + "gone.jpg"}, true, &failed));
    EXPECT_EQ(failed, a + "gone.jpg");
}

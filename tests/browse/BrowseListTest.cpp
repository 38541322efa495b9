// The browse list: which files are listed, how a rescan notices changes, and the
// sort orders.

#include "core/FileFormatTable.h"
#include "browse/BrowseList.h"
#include "browse/BrowseStore.h"
#include "browse/ThumbnailCache.h"
#include "platform/ProfileStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

namespace {

// Sets the file's times back, by a minute unless told otherwise, so that a later Touch with
// another age gives a different modification time without the test having to wait.
void Touch(const QString& path, const QByteArray& bytes = "x", int secondsAgo = 60)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closed before the times are set: buffered bytes flushed later would move the modification
    // time to now.
    f.close();
    timespec times[2] {};
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= secondsAgo;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

class BrowseListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(cache.Root().isEmpty());
        FileFormats().Build(AppProfile(), false);
        // x.tif must be refused because its format is disabled, not because its extension is
        // unknown, so the row stays in the table.
        for (FileFormatEntry& row : FileFormats().Rows())
            if (row.extension == "tif")
                row.enabled = 0;
        folder = dir.path() + "/";
    }
    void TearDown() override
    {
        FreeBrowseItems(list);
        // The format table is shared by the whole program; rebuilding it keeps the disabled tif
        // out of later tests.
        FileFormats().Build(AppProfile(), false);
    }
    QString Path(const char* name) const { return folder + name; }

    QTemporaryDir dir;
    QString folder;
    // Owned by the fixture through raw pointers. FreeBrowseItems deletes the items and leaves the
    // list empty, so a test may call it before TearDown does.
    std::vector<BrowseItem*> list;
    ThumbnailCache cache{ThumbnailCache::MakeRoot(), 96, 32};
};

TEST_F(BrowseListTest, ClassificationListsEnabledImagesAndLinksToThem)
{
    Touch(Path("a.JPG"));
    Touch(Path("b.jpg"));
    Touch(Path("x.tif"));
    Touch(Path("noext"));
    Touch(Path("x.xyz"));
    Touch(Path("notes.txt"));
    Touch(Path("r.lnk"));
    // A relative link, which has to be resolved against the link's folder and not the working
    // directory.
    ASSERT_TRUE(QFile::link("b.jpg", Path("c.lnk")));
    ASSERT_TRUE(QFile::link(Path("notes.txt"), Path("t.lnk")));
    ASSERT_TRUE(QFile::link(Path("missing.jpg"), Path("d.lnk")));
    QDir().mkdir(Path("folder.jpg"));
    ASSERT_TRUE(QFile::link(Path("folder.jpg"), Path("f.lnk")));

    struct Case
    {
        const char* name;
        // 1 for an enabled image, -1 for a shortcut to one, 0 for a file that is not listed.
        int kind;
        const char* target;
    };
    const Case cases[] = {
        {"a.JPG", 1, ""},  {"x.tif", 0, ""}, {"noext", 0, ""}, {"x.xyz", 0, ""}, {"c.lnk", -1, "b.jpg"},
        {"t.lnk", 0, ""},  {"d.lnk", 0, ""}, {"r.lnk", 0, ""}, {"f.lnk", 0, ""},
    };
    for (const Case& c : cases) {
        QString target;
        EXPECT_EQ(ClassifyBrowseFile(Path(c.name), &target), c.kind) << c.name;
        EXPECT_EQ(target, *c.target ? Path(c.target) : QString()) << c.name;
    }
    // A bare name is taken in the browsed folder.
    EXPECT_EQ(ClassifyBrowseFile("c.lnk", nullptr, folder), -1);

    ScanBrowseFolder(list, folder);
    QStringList listed;
    for (const BrowseItem* item : list)
        listed << QFileInfo(item->FilePath).fileName() + ">" + QFileInfo(item->TargetPath).fileName();
    // Sorted here so that the check does not depend on the order in which the folder is read.
    listed.sort();
    EXPECT_EQ(listed, QStringList({"a.JPG>", "b.jpg>", "c.lnk>b.jpg"}));
}

// CheckBrowseItemChanged returns 0 for an unchanged item, 1 when the file or a shortcut's target
// is gone, and 2 when it changed. It compares with what loading stored in the item, which is why
// Load is called again after a change.
TEST_F(BrowseListTest, NewFilesAreAppendedAndChangesNoticed)
{
    Touch(Path("a.jpg"));
    Touch(Path("b.jpg"));
    // The item differs from a.jpg in case alone and still counts as the same file, so b.jpg is the
    // one name added.
    list.push_back(new BrowseItem(Path("A.JPG")));
    EXPECT_TRUE(AddNewBrowseFiles(list, folder));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]->FilePath, Path("b.jpg"));
    EXPECT_FALSE(AddNewBrowseFiles(list, folder));
    EXPECT_FALSE(AddNewBrowseFiles(list, QString()));
    FreeBrowseItems(list);

    // Never loaded: unchanged, whatever happens to the file.
    BrowseItem fresh(Path("a.jpg"));
    Touch(Path("a.jpg"), "y", 30);
    EXPECT_EQ(CheckBrowseItemChanged(&fresh, cache), 0);

    // Loaded with a cache file, then unchanged, rewritten, deleted.
    BrowseItem item(Path("a.jpg"));
    cache.Write(item, new std::uint8_t[12], 1, 1, new std::uint8_t[12], 1, 1, 0);
    BrowseItem loaded(Path("a.jpg"));
    ASSERT_TRUE(cache.Load(loaded));
    EXPECT_EQ(CheckBrowseItemChanged(&loaded, cache), 0);
    // The age goes from 30 seconds to 10. Result 2 also unloads the item and removes its cache
    // file, so the old thumbnail cannot be picked up again.
    Touch(Path("a.jpg"), "z", 10);
    EXPECT_EQ(CheckBrowseItemChanged(&loaded, cache), 2);
    EXPECT_EQ(loaded.Loaded.load(), 0);
    EXPECT_EQ(loaded.LargeThumb.load(), nullptr);
    EXPECT_EQ(loaded.SourceBits, 0);
    EXPECT_FALSE(QFileInfo::exists(cache.PathOf(Path("a.jpg"))));
    cache.Load(loaded);   // reads the new time
    QFile::remove(Path("a.jpg"));
    EXPECT_EQ(CheckBrowseItemChanged(&loaded, cache), 1);

    // A shortcut pointed at another image, then at nothing.
    Touch(Path("a.jpg"));
    ASSERT_TRUE(QFile::link("b.jpg", Path("c.lnk")));
    BrowseItem link(Path("c.lnk"), Path("b.jpg"));
    cache.Load(link);
    ASSERT_NE(link.LastWrite, 0);
    EXPECT_EQ(CheckBrowseItemChanged(&link, cache), 0);   // same target
    // QFile::link does not overwrite, so the old link has to go first.
    QFile::remove(Path("c.lnk"));
    ASSERT_TRUE(QFile::link("a.jpg", Path("c.lnk")));
    EXPECT_EQ(CheckBrowseItemChanged(&link, cache), 2);
    EXPECT_EQ(link.TargetPath, Path("a.jpg"));
    cache.Load(link);
    QFile::remove(Path("a.jpg"));
    EXPECT_EQ(CheckBrowseItemChanged(&link, cache), 1);
    QFile::remove(Path("c.lnk"));
    EXPECT_EQ(CheckBrowseItemChanged(&link, cache), 1);
}

TEST_F(BrowseListTest, SortOrders)
{
    struct Entry
    {
        const char* path;
        int width;
        int height;
    };
    struct Case
    {
        int sortBy;
        int sortMode;
        std::vector<Entry> items;
        std::vector<const char*> expect;
    };
    // sortBy 0 is the name, with capitals ahead of small letters, 1 the type, 2 the pixel count, 3
    // the width and 4 the height; 7 gives name order. Equal widths are settled by height and equal
    // heights by width. 50000 x 50000 is 2,500,000,000 pixels, more than a signed 32-bit number
    // holds, and must still sort after 1,600,000,000.
    const std::vector<Case> cases = {
        {0, 0, {{"/d/a.jpg", 0, 0}, {"/d/B.jpg", 0, 0}}, {"/d/B.jpg", "/d/a.jpg"}},
        {0, 1, {{"/d/B.jpg", 0, 0}, {"/d/a.jpg", 0, 0}}, {"/d/a.jpg", "/d/B.jpg"}},
        {0, 0, {{"/d/ab.jpg", 0, 0}, {"/d/a", 0, 0}}, {"/d/a", "/d/ab.jpg"}},
        {1, 0, {{"/d/x.png", 0, 0}, {"/d/y.jpg", 0, 0}, {"/d/z.ser", 0, 0}, {"/d/w.bmp", 0, 0}},
         {"/d/z.ser", "/d/w.bmp", "/d/y.jpg", "/d/x.png"}},
        {1, 1, {{"/d/a.jpg", 0, 0}, {"/d/b.jpg", 0, 0}, {"/d/z.ser", 0, 0}}, {"/d/b.jpg", "/d/a.jpg", "/d/z.ser"}},
        {2, 0, {{"/d/b", 10, 10}, {"/d/a", 0, 0}, {"/d/c", 5, 20}}, {"/d/a", "/d/c", "/d/b"}},
        {2, 0, {{"/d/big", 50000, 50000}, {"/d/small", 40000, 40000}}, {"/d/small", "/d/big"}},
        {3, 0, {{"/d/a", 10, 5}, {"/d/b", 10, 3}, {"/d/c", 2, 100}}, {"/d/c", "/d/b", "/d/a"}},
        {4, 0, {{"/d/a", 1, 10}, {"/d/b", 2, 10}, {"/d/c", 5, 1}}, {"/d/c", "/d/a", "/d/b"}},
        {4, 1, {{"/d/a", 1, 10}, {"/d/b", 2, 10}, {"/d/c", 5, 1}}, {"/d/b", "/d/a", "/d/c"}},
        {7, 0, {{"/d/b", 9, 9}, {"/d/a", 1, 1}, {"/d/C", 5, 5}}, {"/d/C", "/d/a", "/d/b"}},
    };
    for (const Case& c : cases) {
        FreeBrowseItems(list);
        for (const Entry& e : c.items) {
            auto* item = new BrowseItem(e.path);
            item->SourceWidth = e.width;
            item->SourceHeight = e.height;
            list.push_back(item);
        }
        const BrowseSettings settings{.SortBy = c.sortBy, .SortMode = c.sortMode};
        const bool changed = SortBrowseItems(list, settings);
        std::vector<QString> order;
        for (const BrowseItem* item : list)
            order.push_back(item->FilePath);
        std::vector<QString> expect(c.expect.begin(), c.expect.end());
        EXPECT_EQ(order, expect) << "sortBy " << c.sortBy << " mode " << c.sortMode;
        // In each row the sorted order begins with a different item than the input, so comparing
        // the first one is enough to tell that something moved.
        EXPECT_EQ(changed, order[0] != c.items[0].path) << "sortBy " << c.sortBy;
        // Sorting a sorted list must report no change.
        EXPECT_FALSE(SortBrowseItems(list, settings));
    }
}

} // namespace

// Values start-up derives from the machine, the locale, the profile and the command
// line.

#include "app/AutoSaveNaming.h"
#include "app/CommandLineFiles.h"
#include "core/FileFormatTable.h"
#include "app/RecentFileList.h"
#include "core/StartupValues.h"
#include "core/TextFormat.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>

namespace {

// The product stays in unsigned 32-bit arithmetic, so the largest budget below, 1024 * MiB = 2^30,
// fits, while 4096 * MiB would wrap to 0.
constexpr std::uint32_t MiB = 1u << 20;

// A profile of its own in a temporary folder.
class TestProfile
{
public:
    TestProfile()
        : m_file(std::make_shared<RegistryFile>(m_dir.filePath("profile.reg"))), m_profile(m_file, "Norvane")
    {
    }
    ProfileStore& operator*() { return m_profile; }
    ProfileStore* operator->() { return &m_profile; }

private:
    // Members are built in declaration order: the folder must exist before m_file asks it for a
    // path, and m_file before m_profile shares it. Destruction runs the other way, so the folder
    // is deleted last.
    QTemporaryDir m_dir;
    std::shared_ptr<RegistryFile> m_file;
    ProfileStore m_profile;
};

// The rows sit on both sides of each step (511/512, 1023/1024, 2047/2048). 1536 still gives 512
// MiB, so the budget moves in steps and not in proportion; 0 takes the lowest step and 65536 stays
// at the top one.
TEST(StartupValuesTest, DisplayCopyBudgetFollowsPhysicalMemory)
{
    const struct
    {
        std::uint64_t physicalMiB;
        std::uint32_t budget;
    } rows[] = {
        {0, 128 * MiB},    {511, 128 * MiB},  {512, 256 * MiB},   {1023, 256 * MiB},   {1024, 512 * MiB},
        {1536, 512 * MiB}, {2047, 512 * MiB}, {2048, 1024 * MiB}, {65536, 1024 * MiB},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DisplayCopyBudget(row.physicalMiB), row.budget) << row.physicalMiB << " MiB";
    // The same total /proc/meminfo shows.
    std::ifstream meminfo("/proc/meminfo");
    std::string label;
    std::uint64_t kib = 0;
    meminfo >> label >> kib;
    // Extraction stops at blanks, so the label keeps its colon. This is an ASSERT because with an
    // unreadable file kib would stay 0 and the comparison below would mean nothing.
    ASSERT_EQ(label, "MemTotal:");
    // The shift rounds down, so PhysicalMemoryMiB() has to drop a partial MiB as well: 2047 KiB
    // counts as 1.
    EXPECT_EQ(PhysicalMemoryMiB(), kib >> 10);
}

TEST(StartupValuesTest, DecimalSeparatorOfTheLocale)
{
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::German, QLocale::Germany)), u',');
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::English, QLocale::UnitedStates)), u'.');
    EXPECT_EQ(DecimalSeparatorOf(QLocale::c()), u'.');
    // Digits of another script do not put a '2' third: the separator stays '.'.
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::Arabic, QLocale::Egypt)), u'.');
}

TEST(StartupValuesTest, AutoSaveNamingIsCleanedAndClamped)
{
    struct Row
    {
        const char* what;
        bool astronomy;
        const char* title; // not stored when null
        const char* ext;
        // The marker is -100 because -1 is itself a stored value under test in the last row.
        int style, subdir; // not stored when -100
        AutoSaveNaming expected;
    };
    // The expected values are title, extension, name style and subfolder. " JPG (JPEG Image)" is
    // cut to its first word and lower-cased to "jpg". Style 7 comes down to 6 and subfolder 3 to
    // 2, but the negative ends differ: style -1 becomes 0, while subfolder -1 becomes 2.
    const Row rows[] = {
        {"defaults, ordinary", false, nullptr, nullptr, -100, -100, {"", "tif", 4, 0}},
        {"defaults, astronomy", true, nullptr, nullptr, -100, -100, {"", "png", 0, 0}},
        {"file-name characters and blanks go", false, " a<b>c ", " JPG (JPEG Image)", 6, 2, {"abc", "jpg", 6, 2}},
        {"an empty extension takes the default", true, "x:y", "   ", 7, 3, {"xy", "png", 6, 2}},
        {"negative values", false, "", "Tiff", -1, -1, {"", "tiff", 0, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row needs a fresh profile, otherwise a value stored by an earlier row would hide
        // the default that this one expects.
        TestProfile profile;
        // Null leaves the value absent, whereas "" is written as an empty value, as the last row
        // does.
        if (row.title)
            profile->WriteString("titleext", "title", row.title);
        if (row.ext)
            profile->WriteString("titleext", "ext", row.ext);
        if (row.style != -100)
            profile->WriteInt("Auto", "filenameFormat", row.style);
        if (row.subdir != -100)
            profile->WriteInt("Auto", "Subdir", row.subdir);
        const AutoSaveNaming n = ReadAutoSaveNaming(*profile, row.astronomy);
        EXPECT_EQ(n.title, row.expected.title);
        EXPECT_EQ(n.extension, row.expected.extension);
        EXPECT_EQ(n.nameStyle, row.expected.nameStyle);
        EXPECT_EQ(n.subfolder, row.expected.subfolder);
    }
}

TEST(StartupValuesTest, AutoSaveNamingWritesTheExtensionOnlyWhenThereIsOne)
{
    TestProfile profile;
    profile->WriteString("titleext", "ext", "bmp");
    // The empty extension must leave the stored "bmp" alone, while the title and the style are
    // still written.
    WriteAutoSaveNaming(*profile, {"run", "", 3, 1});
    EXPECT_EQ(profile->GetString("titleext", "title"), "run");
    EXPECT_EQ(profile->GetString("titleext", "ext"), "bmp");
    EXPECT_EQ(profile->GetInt("Auto", "filenameFormat", 0), 3);
}

TEST(StartupValuesTest, RecentFileListKeepsTheChosenNumberOfEntries)
{
    EXPECT_EQ(ClampRecentFileCount(20), 16);
    EXPECT_EQ(ClampRecentFileCount(-1), 0);
    EXPECT_EQ(ClampRecentFileCount(4), 4);

    TestProfile profile;
    for (int i = 1; i <= 5; ++i)
        profile->WriteString("Recent File List", QStringLiteral("File%1").arg(i), QStringLiteral("/img/%1.png").arg(i));
    // 8 is the capacity, the number of slots written to the profile; 30 is the length to which
    // menu paths are shortened.
    CRecentFileListEx list(*profile, "Recent File List", "File%d", 8, 30);
    list.ReadList();
    // Of the five entries read, File3 to File5 are dropped here, and the profile is rewritten
    // without a call to WriteList().
    list.SetVisibleCount(2);
    EXPECT_EQ(list.Entries().mid(0, 3), QStringList({"/img/1.png", "/img/2.png", ""}));
    // The file holds the shortened list at once (a crash must not lose it): the
    // kept entries, then empty values.
    ProfileStore onDisk(std::make_shared<RegistryFile>(profile->Store().FilePath()), "Norvane");
    // onDisk has a RegistryFile of its own on the same path, so it sees what reached the disk and
    // not what the first one holds in memory. The default "absent" tells a missing value from one
    // stored as empty.
    EXPECT_EQ(onDisk.GetString("Recent File List", "File1", "absent"), "/img/1.png");
    EXPECT_EQ(onDisk.GetString("Recent File List", "File2", "absent"), "/img/2.png");
    // File6 to File8 were never seeded, yet they must be present and empty: the whole capacity is
    // written, not just the slots that changed.
    for (int i = 3; i <= 8; ++i)
        EXPECT_EQ(onDisk.GetString("Recent File List", QStringLiteral("File%1").arg(i), "absent"), "");

    // Clearing at exit leaves the next start an empty list.
    list.SetVisibleCount(0);
    list.WriteList();
    CRecentFileListEx next(*profile, "Recent File List", "File%d", 8, 30);
    next.ReadList();
    EXPECT_EQ(next.Entries().join(""), "");

    // A count above the capacity keeps every entry.
    list.SetVisibleCount(16);
    // The count is reported as set, 16, although the list has only 8 slots.
    EXPECT_EQ(list.GetVisibleCount(), 16);
}

// Each loaded image goes to the top of the list; a path already in it moves up.
TEST(StartupValuesTest, RecentFilesTakeEachOpenedPathOnTop)
{
    TestProfile profile;
    CRecentFileListEx list(*profile, "Recent File List", "File%d", 8, 30);
    list.SetVisibleCount(3);
    // With three places, adding "/d.png" pushes out "/a.png" and leaves d, c, b. "/B.PNG" then
    // matches "/b.png" regardless of case, so it moves to the top in its new spelling and nothing
    // else is lost.
    for (const char* path : {"/a.png", "/b.png", "/c.png", "/d.png", "/B.PNG"})
        list.Add(path);
    EXPECT_EQ(list.Entries().mid(0, 4), QStringList({"/B.PNG", "/d.png", "/c.png", ""}));
    // The index counts from 0, so this takes out "/d.png" and "/c.png" moves up.
    list.Remove(1);
    EXPECT_EQ(list.Entries().mid(0, 3), QStringList({"/B.PNG", "/c.png", ""}));

    list.SetVisibleCount(0);
    list.Add("/e.png");
    EXPECT_EQ(list.Entries().join(""), "") << "a list that keeps nothing takes nothing";
}

// Each change of the list is in the file at once, without a write at exit.
TEST(StartupValuesTest, RecentFileChangesAreWrittenAsTheyHappen)
{
    TestProfile profile;
    // Opens the file anew on each call, so it returns what the latest change wrote and nothing
    // kept in memory.
    const auto onDisk = [&] {
        ProfileStore stored(std::make_shared<RegistryFile>(profile->Store().FilePath()), "Norvane");
        CRecentFileListEx read(stored, "Recent File List", "File%d", 8, 30);
        read.ReadList();
        return read.Entries().mid(0, 4);
    };
    CRecentFileListEx list(*profile, "Recent File List", "File%d", 8, 30);
    list.SetVisibleCount(3);
    for (const char* path : {"/a.png", "/b.png", "/c.png", "/d.png"})
        list.Add(path);
    EXPECT_EQ(onDisk(), QStringList({"/d.png", "/c.png", "/b.png", ""}));
    // The entries move up one place, so the third slot, which held "/b.png", has to be overwritten
    // with an empty value; otherwise the next read would find that path twice.
    list.Remove(0);
    EXPECT_EQ(onDisk(), QStringList({"/c.png", "/b.png", "", ""})) << "a removed entry does not come back";
    list.Add("/B.PNG");
    EXPECT_EQ(onDisk(), QStringList({"/B.PNG", "/c.png", "", ""}));
}

// The File menu's texts: numbered entries up to the first empty one, names below
// the current folder relative to it, long paths shortened, '&' shown as itself.
TEST(StartupValuesTest, RecentFileMenuTexts)
{
    TestProfile profile;
    CRecentFileListEx list(*profile, "Recent File List", "File%d", 8, 30);
    for (const char* path : {"/data/pictures/sample/very/deep/folder/stars.png", "/work/sub/b&w.tif", "/work/a.png"})
        list.Add(path);
    // The latest path comes first, so the order is the reverse of the adds.
    // "/.../very/deep/folder/stars.png" would be 31 characters, one over the limit of 30, so
    // "very" goes too and 26 remain. The '&' is doubled because a menu takes a single one as the
    // mark of a shortcut key.
    EXPECT_EQ(list.MenuTexts("/work"),
              QStringList({"&1 a.png", "&2 sub/b&&w.tif", "&3 /.../deep/folder/stars.png"}));
    EXPECT_EQ(list.MenuTexts("/elsewhere/"),
              QStringList({"&1 /work/a.png", "&2 /work/sub/b&&w.tif", "&3 /.../deep/folder/stars.png"}));
    EXPECT_TRUE(CRecentFileListEx(*profile, "Other", "File%d", 8, 30).MenuTexts("/").isEmpty());

    // Eight more paths fill every slot and push out the three from before; "/f7", added last, gets
    // number 1.
    for (int i = 0; i < 8; ++i)
        list.Add(QStringLiteral("/f%1").arg(i));
    const QStringList eight = list.MenuTexts("/x");
    ASSERT_EQ(eight.size(), 8);
    EXPECT_EQ(eight.first(), "&1 /f7");
    EXPECT_EQ(eight.last(), "&8 /f0");

    struct Row
    {
        const char* path;
        int max;
        const char* shown;
    } rows[] = {
        {"/a/b/c.png", 30, "/a/b/c.png"},                          // fits as it is
        {"/home/user/pictures/sample/file.png", 30, "/.../pictures/sample/file.png"},
        {"/home/user/pictures/sample/file.png", 18, "/.../file.png"},   // every folder goes
        {"/home/user/a-very-long-file-name.png", 20, "a-very-long-file-name.png"},  // the name alone
        {"sub/deeper/folder/name.png", 16, ".../name.png"},        // relative: no root
    };
    // Leading folders go one at a time until the text fits. For 30,
    // "/.../pictures/sample/file.png" has 29 characters and stays; for 18, "/.../sample/file.png"
    // still has 20, so "sample" goes as well. A file name is never cut, so the result can exceed
    // the limit: 25 characters for a limit of 20.
    for (const Row& r : rows)
        EXPECT_EQ(AbbreviatePath(r.path, r.max), r.shown) << r.path << " in " << r.max;
}

TEST(StartupValuesTest, CommandLineFilesEachEditionOpens)
{
    struct Row
    {
        const char* path;
        bool ordinary, astronomy, forwarded;
    };
    const Row rows[] = {
        {"/data/cells.tft", true, true, true}, // the image-file library knows ".tft" too
        {"cells.TFT", true, true, true},
        {"/data/stars.png", true, true, true},
        {"/data/moon.ser", false, true, true},
        {"/data/m31.fit", false, true, true},
        {"/data/m31.Fits", false, true, true},
        {"/data/notes.xyz", false, false, false},
        {"/data/noextension", false, false, false},
        // An address is tried whatever its name ends in.
        {"http://example.org/picture?id=3", true, true, true},
        {"https://example.org/images/", true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(IsOpenableFromCommandLine(row.path, false), row.ordinary);
        EXPECT_EQ(IsOpenableFromCommandLine(row.path, true), row.astronomy);
        // This check takes no edition, so a ".ser" path is forwarded even though the ordinary
        // edition would not open it.
        EXPECT_EQ(IsForwardedToFirstInstance(row.path), row.forwarded);
    }
    // The first argument is the program's own name and is left out.
    EXPECT_EQ(CommandLineFiles({"norvane", "a.png", "b.tft"}), QStringList({"a.png", "b.tft"}));
}

TEST(StartupValuesTest, FileFormatTableTakesTheLibraryFormatsAndTheUsersChoice)
{
    TestProfile profile;
    // The choice has to be stored before Build(), which reads it into the rows.
    profile->WriteInt("filefmt", "png", 0);
    FileFormatTable table;
    table.Build(*profile, true);
    // Stops the test before the indexing below could run past the end of the rows.
    ASSERT_GE(table.Rows().size(), 4u);
    EXPECT_EQ(table.Rows()[0].extension, "ser");
    EXPECT_EQ(table.Rows()[1].extension, "fits");
    EXPECT_EQ(table.Rows()[2].extension, "fit");
    EXPECT_EQ(table.Rows()[2].name, "FITS");

    // FileFormats() returns a reference to the shared table that IsFileFormatEnabled() looks in,
    // so the assignment must come before the lookups. "PNG" finds the "png" row regardless of
    // case.
    FileFormats() = table;
    EXPECT_EQ(IsFileFormatEnabled("PNG"), 0) << "the user switched it off";
    EXPECT_EQ(IsFileFormatEnabled("jpg"), 1);
    EXPECT_EQ(IsFileFormatEnabled("xyz"), 0) << "not in the table";

    FileFormats().Rows()[0].enabled = 0;
    FileFormats().Write(*profile);
    // Each default is the opposite of the expected value, so a format that Write() left out would
    // fail here.
    EXPECT_EQ(profile->GetInt("filefmt", "ser", 1), 0);
    EXPECT_EQ(profile->GetInt("filefmt", "jpg", 0), 1);

    // A second Build() replaces the rows; if it appended to them, "ser" would still be first.
    table.Build(*profile, false);
    EXPECT_NE(table.Rows()[0].extension, "ser") << "the ordinary edition has no SER row";
}

TEST(StartupValuesTest, TranslatedFormatsAreFilledFieldByField)
{
    EXPECT_EQ(FillTextFields("The image %s is too large.", {"/a/b.png"}), "The image /a/b.png is too large.");
    EXPECT_EQ(FillTextFields("At most %d images (%u%%).", {"512", "90"}), "At most 512 images (90%).");
    // Values arrive as finished text, so width, precision and flags are read past and not applied:
    // "%-8.3f" adds no padding to "1.5".
    EXPECT_EQ(FillTextFields("%ls: %-8.3f", {"x", "1.5"}), "x: 1.5");
    // A translation with more fields than values cannot read beyond them.
    EXPECT_EQ(FillTextFields("%s %s %n %p", {"one"}), "one  %n ");
    // A value that looks like a format is taken as it stands.
    EXPECT_EQ(FillTextFields("open %s", {"%s%d"}), "open %s%d");
    EXPECT_EQ(FillTextFields("File%d", {"3"}), "File3");
    // Every part of a field, and a '%' that starts none, which stays as written.
    EXPECT_EQ(FillTextFields("%+08.2lf|%*.*s|%I64d|%hhx|%zu", {"a", "b", "c", "d", "e"}), "a|b|c|d|e");
    // None of these is a complete field, so the value "x" goes unused and the text comes back
    // unchanged.
    EXPECT_EQ(FillTextFields("%.f %hq 100% %", {"x"}), "%.f %hq 100% %");
    // Read from left to right: "%%" gives '%', "%s" gives "x", and the last "%%" gives '%'.
    EXPECT_EQ(FillTextFields("%%%s%%", {"x"}), "%x%");
}

} // namespace

TEST(StartupValuesTest, SetAutoSaveNamingKeepsWhatItIsNotGiven)
{
    // The rows hold pointers to these two strings, so they must outlive the table.
    const QString text = QStringLiteral("M42"), ext = QStringLiteral("JPG");
    struct Row
    {
        const char* what;
        bool astronomy;
        int formatId, style;
        // Null means not given, and the value already held is kept.
        const QString* extension;
        const QString* text;
        AutoSaveNaming expected;
    };
    const AutoSaveNaming before{"old", "tif", 2, 1};
    // The subfolder stays 1 throughout, as the call has no argument for it. Style 7 is taken as
    // given, whereas ReadAutoSaveNaming() limits it to 6. A given extension is lower-cased, but
    // whether it is used depends on the format: 3 takes it, 0 only in the astronomy edition, 17 in
    // neither.
    const Row rows[] = {
        {"both given", false, 3, 6, &ext, &text, {"M42", "jpg", 6, 1}},
        {"no text keeps the prefix", false, 3, 0, &ext, nullptr, {"old", "jpg", 0, 1}},
        {"no extension keeps it", true, 3, 7, nullptr, &text, {"M42", "tif", 7, 1}},
        {"format 0 keeps it in the ordinary edition", false, 0, 2, &ext, &text, {"M42", "tif", 2, 1}},
        {"format 0 replaces it in the astronomy edition", true, 0, 2, &ext, &text, {"M42", "jpg", 2, 1}},
        {"format 17 keeps it in the ordinary edition", false, 17, 2, &ext, &text, {"M42", "tif", 2, 1}},
        {"format 17 keeps it in the astronomy edition", true, 17, 2, &ext, &text, {"M42", "tif", 2, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from a new copy, so what one call changes does not carry over to the
        // next.
        AutoSaveNaming n = before;
        SetAutoSaveNaming(n, row.formatId, row.style, row.extension, row.text, row.astronomy);
        EXPECT_EQ(n.title, row.expected.title);
        EXPECT_EQ(n.extension, row.expected.extension);
        EXPECT_EQ(n.nameStyle, row.expected.nameStyle);
        EXPECT_EQ(n.subfolder, row.expected.subfolder);
    }
}

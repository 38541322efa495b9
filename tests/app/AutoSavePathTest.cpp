// Automatic file names: time stamps, folders, extensions, option records and the
// numbering that keeps names apart.

#include "core/AutoSavePath.h"
#include "core/BrandInfo.h"
#include "core/Edition.h"
#include "core/FileNaming.h"
#include "core/SaveFolders.h"
#include "libs/tessaro/ImageFileInfo.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/KnownFolders.h"
#include "platform/ProfileStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <thread>
#include <vector>

namespace {

const QDateTime kStamp(QDate(2024, 1, 2), QTime(3, 4, 5, 67));

QDateTime FixedClock()
{
    return kStamp;
}

// The application object's naming members, owned by the test.
struct NamingMembers
{
    QString extension = QStringLiteral("tif");
    QString title;
    int nameStyle = 0;
    int subfolder = 0;
    int astroSubfolder = 0;
    QString target = QStringLiteral("NA");
    std::mutex mutex;
    int counter = 0;
    QString lastPath;
    int nextNumber = 1;
    CaptureOffers offers;

    // The state refers to these members instead of copying them. Build makes a new state for each
    // call, yet the counter and the last path carry on from one call to the next because they live
    // here.
    AutoSaveState State()
    {
        return {extension, title,   nameStyle, subfolder,  astroSubfolder,
                target,    mutex,   counter,   lastPath,   nextNumber,     offers};
    }
};

// Starts each test from the fixed clock, empty naming sections of the profile, a new folder and
// default members. The clock and the profile are shared by the whole program, which is why they
// are set here and the clock is put back at the end.
struct AutoSavePathTest : testing::Test
{
    AutoSavePathTest()
    {
        SetLocalClock(FixedClock);
        for (const char* section : {"Auto", "Autoastro", "titleext"})
            AppProfile().DeleteSection(QString::fromLatin1(section));
    }
    ~AutoSavePathTest() override
    {
        SetLocalClock(nullptr);
    }

    QString Build(const AutoSaveRequest& request, ImageFileInfo* options = nullptr)
    {
        AutoSaveState state = naming.State();
        return BuildAutoSavePath(state, request, options);
    }
    // A request with its own folder, which takes the place of the profile's folder and its date
    // subfolders.
    AutoSaveRequest InFolder() const
    {
        AutoSaveRequest r;
        r.folder = dir.path();
        return r;
    }
    // Makes an empty file, standing for one saved earlier. A failed ASSERT returns from this
    // function alone, and the calling test goes on.
    static void Touch(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
    NamingMembers naming;
};

TEST_F(AutoSavePathTest, TimeStampStyles)
{
    // Indexed by style. Styles 5 and 6 give the same text here, although style 6 means running
    // numbers when a whole path is built.
    const char* expected[] = {"240102030405",        "20240102030405",          "24-01-02-03-04-05",
                              "2024-01-02-03-04-05", "20240102030405067",       "2024-01-02-03-04-05-067",
                              "2024-01-02-03-04-05-067"};
    for (int style = 0; style < 7; ++style) {
        EXPECT_EQ(FormatTimestampName(style, &kStamp), expected[style]) << style;
        // Without a time given, the name comes from the clock that the fixture replaced.
        EXPECT_EQ(FormatTimestampName(style), expected[style]) << "clock " << style;
    }
}

TEST_F(AutoSavePathTest, RunningNumbers)
{
    naming.nameStyle = 6;
    // No file is made between the two calls, so 0002 comes from the counter and not from a look at
    // the folder.
    EXPECT_EQ(QFileInfo(Build(InFolder())).fileName(), "0001.tif");
    EXPECT_EQ(QFileInfo(Build(InFolder())).fileName(), "0002.tif");
    AutoSaveRequest given = InFolder();
    // A number given in the request is used as it is and leaves the counter alone: after 37 the
    // counter is still 2.
    given.runningNumber = 37;
    EXPECT_EQ(QFileInfo(Build(given)).fileName(), "0037.tif");
    EXPECT_EQ(naming.counter, 2);
}

TEST_F(AutoSavePathTest, ProfileFolderWithDateSubfolders)
{
    // The blanks around the stored path must be trimmed, since the expected folders have none.
    AppProfile().WriteString("Auto", "Path", "  " + dir.path() + "/auto/  ");
    const struct { int mode; QString folder; } rows[] = {
        {0, dir.path() + "/auto"}, {1, dir.path() + "/auto/20240102"}, {2, dir.path() + "/auto/2024/01/02"}};
    for (const auto& r : rows) {
        naming.subfolder = r.mode;
        const QString path = Build({});
        EXPECT_EQ(path, r.folder + "/240102030405.tif") << r.mode;
        // Building a path also creates its folder, here up to three levels deep, before anything
        // is saved there.
        EXPECT_TRUE(QFileInfo(r.folder).isDir()) << r.mode;
    }

    // An empty stored path falls back to a folder named after the product in the user's documents,
    // which is created too.
    AppProfile().WriteString("Auto", "Path", "");
    naming.subfolder = 0;
    const QString product = DocumentsFolder() + "/" + Brand().productName;
    EXPECT_EQ(Build({}), product + "/240102030405.tif");
    EXPECT_TRUE(QFileInfo(product).isDir());
}

TEST_F(AutoSavePathTest, AstronomyTargetSubfolders)
{
    // With the astronomy edition's offers, the folder comes from the section "Autoastro" and the
    // subfolder from astroSubfolder instead of subfolder.
    naming.offers = CaptureOffersOf(Edition::Astronomy);
    naming.extension = "png";
    AppProfile().WriteString("Autoastro", "Path", dir.path());
    naming.astroSubfolder = 5;
    naming.target = "M42";
    EXPECT_EQ(Build({}), dir.path() + "/M42/2024/01/02/240102030405.png");
    // The target "NA" stands for no target, so mode 1, which appends the target alone, adds
    // nothing.
    naming.astroSubfolder = 1;
    naming.target = "NA";
    EXPECT_EQ(Build({}), dir.path() + "/240102030405.png");

    // Modes 6 and 7 put the date before the target. With "NA", modes 4 and 7 keep just their date
    // part. Mode 0 and the unknown mode 8 leave the folder as it is.
    const struct { int mode; const char* target; const char* appended; } rows[] = {
        {0, "M42", ""}, {1, "M42", "/M42"}, {2, "M42", "/20240102"}, {3, "M42", "/2024/01/02"},
        {4, "NA", "/20240102"}, {6, "M42", "/20240102/M42"}, {7, "NA", "/2024/01/02"}, {8, "M42", ""}};
    for (const auto& r : rows)
        EXPECT_EQ(AppendSaveSubfolder("/f", r.mode, r.target), QString("/f") + r.appended) << r.mode;
}

TEST_F(AutoSavePathTest, TitleAndExtensionRules)
{
    // The title goes in front of the time stamp as it stands, with no separator added.
    naming.title = "slide_";
    EXPECT_EQ(QFileInfo(Build(InFolder())).fileName(), "slide_240102030405.tif");
    naming.title.clear();

    struct Row { bool astronomy; const char* extension; bool raw; bool deep; const char* result; };
    // Raw data decides first, whatever extension is set: .dng, or .fit in the astronomy edition.
    // Deep images that are not raw keep an extension that can hold them, png in the ordinary
    // edition and fit or fits in the astronomy edition, and otherwise become .tif. An image that
    // is neither raw nor deep keeps jpg.
    const Row rows[] = {
        {false, "jpg", false, true, ".tif"}, {false, "png", false, true, ".png"}, {false, "fit", false, true, ".tif"},
        {true, "fit", false, true, ".fit"},  {true, "fits", false, true, ".fits"}, {true, "jpg", false, true, ".tif"},
        {false, "jpg", true, false, ".dng"}, {true, "png", true, true, ".fit"},  {false, "jpg", false, false, ".jpg"},
    };
    for (const Row& r : rows) {
        naming.offers = CaptureOffersOf(r.astronomy ? Edition::Astronomy : Edition::Ordinary);
        naming.extension = r.extension;
        AutoSaveRequest request = InFolder();
        request.raw = r.raw;
        request.deep = r.deep;
        EXPECT_EQ(Build(request), dir.path() + "/240102030405" + r.result) << r.extension << r.raw << r.deep;
    }
}

TEST_F(AutoSavePathTest, MeasurementBlockChoosesAnExtensionThatCarriesIt)
{
    struct Row { const char* extension; std::uint32_t size; int allowBmp; const char* result; };
    // A jpg carries a block of 65000 bytes but not one of 70000, which moves the name to png;
    // without a block it stays jpg. A bmp stays when the profile allows it, and the comparison is
    // case-sensitive, so "BMP" becomes png even then.
    const Row rows[] = {
        {"jpg", 65000, 0, ".jpg"}, {"jpg", 70000, 0, ".png"}, {"jpg", 0, 0, ".jpg"},
        {"bmp", 10, 1, ".bmp"},    {"bmp", 10, 0, ".png"},    {"BMP", 10, 1, ".png"},
    };
    // The last Save As type stays out of automatic names; ("titleext", "ext") is one.
    AppProfile().WriteString("titleext", "save", "tft");
    // This is the type the replaced extensions fall back to, hence .png in the rows.
    AppProfile().WriteString("titleext", "ext", "png");
    for (const Row& r : rows) {
        AppProfile().WriteInt("Auto", "BMP", r.allowBmp);
        naming.extension = r.extension;
        AutoSaveRequest request = InFolder();
        request.blockSize = r.size;
        EXPECT_EQ(QFileInfo(Build(request)).fileName(), QString("240102030405") + r.result) << r.extension << r.size;
        // The same rule asked directly, to show that the path builder and this function agree.
        EXPECT_EQ(SaveExtensionForMeasurements(SaveTypes{}, r.extension, r.size), r.result);
    }
}

TEST_F(AutoSavePathTest, DefaultSaveExtension)
{
    // The telescope program's types, and types whose automatic type and fallback
    // differ from both programs', so that each shows where it is used.
    const SaveTypes ordinary;
    const SaveTypes telescope{true, "png", ".png"};
    const SaveTypes other{false, "png", ".bmp"};
    // A null stored entry is none stored; a null automatic extension is the stored one.
    struct Row { const SaveTypes& types; const char* save; const char* ext; const char* app; bool forSaving; const char* result; };
    // A block of 70000 bytes rules out jpg, so the choice moves on from the "save" entry to the
    // "ext" entry and then to the program's extension. With all three jpg nothing is left, and the
    // ordinary types end on their fallback .jpg. When forSaving is false the "save" entry is
    // passed over: the first two rows differ in that alone, giving .tft and .png.
    const Row rows[] = {
        {ordinary, "tft", "png", "tif", true, ".tft"},    {ordinary, "tft", "png", "tif", false, ".png"},
        {ordinary, "jpg", "", "tif", true, ".tif"},       {ordinary, "", "", "", true, ".jpg"},
        {telescope, "", "", "bmp", true, ".png"},         {ordinary, "jpg", "jpg", "jpg", true, ".jpg"},
        {ordinary, "jpg", "png", nullptr, true, ".png"},  {ordinary, nullptr, nullptr, nullptr, true, ".tif"},
        {other, nullptr, nullptr, nullptr, false, ".png"}, {other, "", "", "", true, ".bmp"},
    };
    for (const Row& r : rows) {
        // A missing entry and an empty one give different results, .tif and .jpg for the ordinary
        // types, so entries of the row before must be gone and a null is left unwritten.
        AppProfile().DeleteSection("titleext");
        if (r.save)
            AppProfile().WriteString("titleext", "save", r.save);
        if (r.ext)
            AppProfile().WriteString("titleext", "ext", r.ext);
        // Keeps null apart from empty: a null QString stands for no automatic extension, an empty
        // one for an extension that is blank.
        const QString app = r.app ? QString::fromLatin1(r.app) : QString();
        EXPECT_EQ(GetDefaultSaveExtension(r.types, 70000, r.forSaving, app), r.result)
            << (r.save ? r.save : "-") << " " << (r.ext ? r.ext : "-") << " " << (r.app ? r.app : "-");
    }
}

TEST_F(AutoSavePathTest, FixAutoSaveFormatTurnsOnlyBmpIntoTif)
{
    struct Row { const char* extension; int allowBmp; const char* result; };
    // The match is exact and in lower case: "BMP" and "bmpx" are left alone even with bmp switched
    // off.
    const Row rows[] = {{"bmp", 0, "tif"}, {"bmp", 1, "bmp"}, {"BMP", 0, "BMP"}, {"bmpx", 0, "bmpx"}};
    for (const Row& r : rows) {
        AppProfile().WriteInt("Auto", "BMP", r.allowBmp);
        QString extension = r.extension;
        FixAutoSaveFormat(extension);
        EXPECT_EQ(extension, r.result);
    }
}

TEST_F(AutoSavePathTest, OptionRecordTakesTheFormatAndItsDefaults)
{
    ImageFileInfo info;
    ClearImageFileInfo(info);
    naming.extension = "jpg";
    // Called for what it does to the record; the path it returns is not needed here.
    Build(InFolder(), &info);
    EXPECT_EQ(info.format, TESSARO_FMT_JPEG);
    EXPECT_EQ(info.options.option, tesopt_get_default(TESSARO_FMT_JPEG).option);

    // An extension without a format must set the field to 0, not leave the JPEG of the call
    // before.
    naming.extension = "xyz";
    Build(InFolder(), &info);
    EXPECT_EQ(info.format, 0);
}

TEST_F(AutoSavePathTest, UniqueNamesWithinOneSecond)
{
    AutoSaveRequest request = InFolder();
    // No file exists at the second call, so the (1) comes from the remembered last path. Then (2)
    // is found on disk and skipped, which gives (3).
    request.unique = true;
    EXPECT_EQ(Build(request), dir.path() + "/240102030405.tif");
    EXPECT_EQ(Build(request), dir.path() + "/240102030405(1).tif");
    Touch(dir.path() + "/240102030405(2).tif");
    EXPECT_EQ(Build(request), dir.path() + "/240102030405(3).tif");
}

TEST_F(AutoSavePathTest, ExistingFilesAreNumbered)
{
    const QString base = dir.path() + "/240102030405.tif";
    EXPECT_EQ(Build(InFolder()), base);
    // Each round creates the name the last one returned: the base file exists and (1) is expected,
    // then (1) exists and (2) is expected, and so on to (3).
    for (int n = 1; n <= 3; ++n) {
        Touch(n == 1 ? base : MakeNumberedName(base, n - 1));
        EXPECT_EQ(Build(InFolder()), MakeNumberedName(base, n));
    }
}

TEST_F(AutoSavePathTest, ConcurrentCallsGiveDistinctNames)
{
    constexpr int kThreads = 8;
    constexpr int kCalls = 100;
    // Two ways to keep names apart, time stamps with the unique flag and running numbers. No files
    // are written, so all 800 names of a pass depend on the shared members and their mutex.
    for (const int style : {0, 6}) {
        naming.nameStyle = style;
        // The members last through both passes, so each one starts from a counter of 0 and no last
        // path.
        naming.counter = 0;
        naming.lastPath.clear();
        // Sized before the threads start: each thread appends to its own list, and the vector
        // itself does not change while they run.
        std::vector<QStringList> names(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The index is captured by value because the loop goes on changing it; everything else
            // is used by reference and outlives the threads, which are joined below.
            threads.emplace_back([&, t] {
                AutoSaveRequest request = InFolder();
                request.unique = style == 0;
                for (int i = 0; i < kCalls; ++i)
                    names[t] << Build(request);
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // Equal names fall together in the set, so a size below 800 means that a name was given
        // twice.
        QSet<QString> all;
        for (const QStringList& list : names)
            for (const QString& name : list)
                all.insert(name);
        EXPECT_EQ(all.size(), kThreads * kCalls) << style;
        if (style == 6) {
            // Running numbers may leave no gap either: each of 0001 to 0800 must be there.
            for (int n = 1; n <= kThreads * kCalls; ++n)
                EXPECT_TRUE(all.contains(dir.path() + QStringLiteral("/%1.tif").arg(n, 4, 10, QLatin1Char('0')))) << n;
        }
    }
}

TEST(FileNaming, NumberedNames)
{
    // The number goes before the last dot of the file's own name: a dot in a folder name does not
    // count, and of "a.tar.gz" only ".gz" is taken as the extension.
    const struct { const char* base; const char* result; } rows[] = {
        {"/d/a/b.tif", "/d/a/b(3).tif"}, {"/d/a/b", "/d/a/b(3)"}, {"/d/a.b/c", "/d/a.b/c(3)"},
        {"x.abcdefghij", "x(3).abcdefghij"}, {"/d/a.tar.gz", "/d/a.tar(3).gz"}};
    for (const auto& r : rows)
        EXPECT_EQ(MakeNumberedName(r.base, 3), r.result) << r.base;
}

TEST(FileNaming, EnsureExtension)
{
    // The extension may be given with or without its dot. Case is ignored in the comparison and
    // the path's own spelling is kept, so "a.TIF" stays. A trailing dot is used rather than
    // doubled, another extension is kept and added to, and an empty one changes nothing.
    const struct { const char* path; const char* extension; const char* result; } rows[] = {
        {"a.", ".tif", "a.tif"},     {"a", "tif", "a.tif"},     {"a.TIF", "tif", "a.TIF"},
        {"a.tif", ".TIF", "a.tif"},  {"a.", "tif", "a.tif"},    {"a.jpg", "tif", "a.jpg.tif"},
        {"/d.tif/a", "tif", "/d.tif/a.tif"}, {"a", "", "a"}};
    for (const auto& r : rows) {
        QString path = r.path;
        EnsureExtension(path, r.extension);
        EXPECT_EQ(path, r.result) << r.path << " " << r.extension;
    }
}

} // namespace

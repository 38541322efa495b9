/*
 * Checks small helpers: powers, video file names, font variants and the per-user data folder. The
 * folder tests work on real directories below XDG_DATA_HOME and delete or fill them, so that
 * variable has to point to a scratch place before they run. They also share the product name in
 * Brand(), which forms part of the folder's path.
 */
#include "core/AppDataPath.h"
#include "core/BrandInfo.h"
#include "core/SharedHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

TEST(SharedHelpers, Powers)
{
    EXPECT_EQ(PowerOfTwo(0), 1);
    // A negative exponent gives 1, like exponent 0, and no fraction.
    EXPECT_EQ(PowerOfTwo(-3), 1);
    EXPECT_EQ(PowerOfTwo(10), 1024);
    EXPECT_EQ(std::uint32_t(PowerOfTwo(31)), 0x80000000u);
    EXPECT_EQ(PowerOfTen64(0), 1u);
    EXPECT_EQ(PowerOfTen64(-2), 1u);
    EXPECT_EQ(PowerOfTen64(19), 10000000000000000000ull);
    EXPECT_EQ(PowerOfTen64(20), 10000000000000000000ull * 10ull); // wraps modulo 2^64
}

TEST(SharedHelpers, VideoFileNames)
{
    EXPECT_EQ(VideoFilePatterns().size(), 18);
    EXPECT_TRUE(IsVideoFileName("/x/clip.MP4"));
    EXPECT_TRUE(IsVideoFileName("a.h265"));
    EXPECT_FALSE(IsVideoFileName("a.ser"));
    // The extension needs its dot; a file merely called mp4 is no video.
    EXPECT_FALSE(IsVideoFileName("mp4"));
}

TEST(SharedHelpers, UiFontVariant)
{
    auto same = CreateUiFontVariant(0, 0);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->font, QApplication::font());
    // A negative height means pixels, so -14 becomes pixel size 14.
    auto rotated = CreateUiFontVariant(-14, 900);
    ASSERT_TRUE(rotated);
    EXPECT_EQ(rotated->font.pixelSize(), 14);
    EXPECT_EQ(rotated->escapement, 900);
}

TEST(SharedHelpers, AppDataPathNamesTheFileAfterTheProgram)
{
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/Drovetta/Norvane";
    // Removed first, so that finding the folder below proves the call created it. The file itself
    // must not be created.
    QDir(folder).removeRecursively();
    QString path;
    ASSERT_TRUE(GetAppDataFilePath(path, ".magn"));
    EXPECT_EQ(path, folder + "/" + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".magn");
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_FALSE(QFile::exists(path));
}

TEST(SharedHelpers, ListUserDataFilesSkipsFoldersAndHiddenFiles)
{
    // A separate product name gives this test its own folder. It is set back at the end because
    // the path test expects the usual one.
    Brand().productName = "ListTest";
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/Drovetta/ListTest";
    QStringList names;
    ListUserDataFiles(names, "*.docx");
    EXPECT_TRUE(names.isEmpty());
    EXPECT_TRUE(QDir(folder).exists());

    for (const char* name : {"a.docx", "B.DOCX", ".hidden.docx", "c.xlsx"}) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(folder).mkdir("d.docx");
    // An entry already in the list must survive, since matches are appended.
    names = QStringList{"kept"};
    ListUserDataFiles(names, "*.docx");
    // Sorted so that the comparison does not depend on the order of the directory listing.
    names.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, (QStringList{"a.docx", "B.DOCX", "kept"}));
    Brand().productName = "Norvane";
}

} // namespace

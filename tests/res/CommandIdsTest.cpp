// The build names every command id from the menu and toolbar tables
// (cmake/GenerateCommandIds.cmake): one name per id, one id per name, no row
// without a name, and a refused table leaves the last good header alone. The
// code names each command by its constant, never by its number.

#include "tests/support/TestEnvironment.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Runs the id generator as a CMake script on small tables in a temporary folder, and scans the
// source tree for command numbers written as digits. Generate() writes the three inputs, starts
// the script and hands back its exit code and text. The first test checks the header made from the
// good inputs below; the second changes one of them per case and compares the header with that of
// a good run. The last test stands apart: LongCommandIds() collects ids from the real tables,
// InBuildFolder() keeps build output out, and the remaining files are searched line by line.
const char* const kMenu = "# A menu\n"
                          "  | &File\n"
                          "40601 ID_FILE_OPEN | &File > &Open | Ctrl+O; Ctrl+[\n"
                          "-                  | &File\n"
                          "40201 ID_CAPTURE_BROADCAST | &Capture > &Broadcast\n"
                          "9     ID_ZOOM_KEY_100 | | Ctrl+1\n";
// 40601 comes back under the same name, which is allowed. 40597 is lower than that id though it
// stands in the later table, so output in reading order would fail the ordering check.
const char* const kToolbar = "40601 ID_FILE_OPEN | open\n"
                             "-\n"
                             "40597 ID_VIDEO_PAUSE | pause\n";
const char* const kOther = "#pragma once\n"
                           "inline constexpr UINT ID_FILE_CLOSE = 40602;\n";

class CommandIdHeader : public ::testing::Test
{
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    static bool Write(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        // Comparing with the full size turns a short write into a failure as well as an error.
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, just like a file with nothing in it.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs the generator over the two tables and the hand-written header; its exit
    // code, with what it said in `output`.
    int Generate(const QByteArray& menu, const QByteArray& toolbar, const QByteArray& other, QString* output)
    {
        // Non-fatal checks, since the fatal ASSERT_ forms need a function that returns void.
        EXPECT_TRUE(Write(Path("menu.txt"), menu));
        EXPECT_TRUE(Write(Path("toolbar.txt"), toolbar));
        EXPECT_TRUE(Write(Path("OtherIds.h"), other));
        QProcess cmake;
        // CMake prints errors on stderr; merging the channels lets the one readAll() below pick
        // them up.
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        // The -D definitions have to stand ahead of -P for the script to see them. The two tables
        // follow the script as plain arguments.
        cmake.start(QStringLiteral(NORVANE_CMAKE_COMMAND),
                    {"-DOUTPUT=" + Path("CommandIds.h"), "-DOTHER_IDS=" + Path("OtherIds.h"), "-P",
                     SourceDir() + "/cmake/GenerateCommandIds.cmake", Path("menu.txt"), Path("toolbar.txt")});
        // Also false when the program did not start. -1 then stands for "no exit code", and
        // `output` keeps what it held before. The limit is 60 s, or 600 s with the thread
        // sanitizer.
        if (!cmake.waitForFinished(60000 * kSlowBuildFactor))
            return -1;
        *output = QString::fromUtf8(cmake.readAll());
        return cmake.exitStatus() == QProcess::NormalExit ? cmake.exitCode() : -1;
    }

    QTemporaryDir dir;
};

TEST_F(CommandIdHeader, NamesEachIdOnceInTheOrderOfTheIds)
{
    QString output;
    ASSERT_EQ(Generate(kMenu, kToolbar, kOther, &output), 0) << qPrintable(output);
    const QString header = QString::fromUtf8(Read(Path("CommandIds.h")));
    // Counts the bare text, so a mention in a comment of the header would count as well.
    EXPECT_EQ(header.count("ID_FILE_OPEN"), 1) << "a command of both tables is defined once";
    const qsizetype zoom = header.indexOf("inline constexpr UINT ID_ZOOM_KEY_100 = 9;\n");
    const qsizetype broadcast = header.indexOf("inline constexpr UINT ID_CAPTURE_BROADCAST = 40201;\n");
    const qsizetype open = header.indexOf("inline constexpr UINT ID_FILE_OPEN = 40601;\n");
    const qsizetype pause = header.indexOf("inline constexpr UINT ID_VIDEO_PAUSE = 40597;\n");
    // indexOf() gives -1 for a missing line, which would pass as an early position in the ordering
    // check below, so presence is settled first.
    ASSERT_TRUE(zoom >= 0 && broadcast >= 0 && open >= 0 && pause >= 0) << qPrintable(header);
    // The values run 9, 40201, 40597, 40601. Sorted as text, 9 would come last.
    EXPECT_TRUE(zoom < broadcast && broadcast < pause && pause < open) << "by value, not as text";
    EXPECT_FALSE(header.contains("40602")) << "the hand-written ids stay in their header";
    EXPECT_TRUE(header.contains("#include \"res/OtherIds.h\"")) << "one include names every command";

    // Regenerating the same text keeps the file's time stamp, so nothing rebuilds.
    const QDateTime written = QFileInfo(Path("CommandIds.h")).lastModified();
    {
        QFile file(Path("CommandIds.h"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // A rewrite would stamp the file with the present time. Set back a minute, the old stamp
        // differs clearly from that, however soon the second run follows.
        ASSERT_TRUE(file.setFileTime(written.addSecs(-60), QFileDevice::FileModificationTime));
    }
    // The added comment changes the table but none of its rows, so the generated text must come
    // out the same.
    ASSERT_EQ(Generate(QByteArray(kMenu) + "# a new comment\n", kToolbar, kOther, &output), 0) << qPrintable(output);
    EXPECT_EQ(QFileInfo(Path("CommandIds.h")).lastModified(), written.addSecs(-60));
}

TEST_F(CommandIdHeader, RefusesAnIdWithoutOneNameAndKeepsTheLastGoodHeader)
{
    struct Case
    {
        const char* why;
        QByteArray menu;
        QByteArray toolbar;
        QByteArray other;
        const char* said; // what the refusal says, with the file and line it names
    } cases[] = {
        {"a row without a name", QByteArray(kMenu) + "40603 | &File > &Save\n", kToolbar, kOther,
         "menu.txt:7: command 40603 has no name"},
        {"a toolbar row without a name", kMenu, QByteArray(kToolbar) + "40596 | resume\n", kOther,
         "toolbar.txt:4: command 40596 has no name"},
        {"one id, two names in two tables", kMenu, "40601 ID_OPEN | open\n", kOther,
         "toolbar.txt:1: 40601 is named ID_OPEN here but ID_FILE_OPEN at"},
        {"one id, two names in one table", QByteArray(kMenu) + "40601 ID_OPEN_IMAGE | | Ctrl+I\n", kToolbar, kOther,
         "menu.txt:7: 40601 is named ID_OPEN_IMAGE here but ID_FILE_OPEN at"},
        {"one name, two ids", QByteArray(kMenu) + "40604 ID_FILE_OPEN | &File > Save &As\n", kToolbar, kOther,
         "menu.txt:7: ID_FILE_OPEN is 40604 here but 40601 at"},
        {"a table names a hand-written id again", QByteArray(kMenu) + "40602 ID_FILE_CLOSE | &File > &Close\n",
         kToolbar, kOther, "menu.txt:7: 40602 is named again, already at"},
        {"a hand-written id named differently in a table", kMenu, kToolbar,
         "inline constexpr UINT ID_OPEN = 40601;\n", "menu.txt:3: 40601 is named ID_FILE_OPEN here but ID_OPEN at"},
        {"a hand-written name given to a table's id", kMenu, kToolbar,
         "inline constexpr UINT ID_VIDEO_PAUSE = 40000;\n", "toolbar.txt:3: ID_VIDEO_PAUSE is 40597 here but 40000 at"},
        {"a hand-written id the build cannot read", kMenu, kToolbar,
         "inline constexpr UINT ID_FILE_CLOSE = ID_FILE_OPEN + 1;\n", "OtherIds.h:1: not \"inline constexpr UINT"},
        {"a name that is not a constant's", QByteArray(kMenu) + "40603 save | &File > &Save\n", kToolbar, kOther,
         "menu.txt:7: save is not a command name"},
        {"two names", QByteArray(kMenu) + "40603 ID_SAVE ID_STORE | &File > &Save\n", kToolbar, kOther,
         "menu.txt:7: \"40603 ID_SAVE ID_STORE\" is not \"<command id> <name>\""},
        {"a leading zero, octal in C++", QByteArray(kMenu) + "040603 ID_FILE_SAVE | &File > &Save\n", kToolbar,
         kOther, "menu.txt:7: 040603 is not a command id"},
        {"beyond a menu id", QByteArray(kMenu) + "65536 ID_FILE_SAVE | &File > &Save\n", kToolbar, kOther,
         "menu.txt:7: 65536 is not a command id"},
    };
    QString output;
    ASSERT_EQ(Generate(kMenu, kToolbar, kOther, &output), 0) << qPrintable(output);
    // All cases share this folder and are compared with these bytes, so the header is made once
    // and has to outlast every refusal.
    const QByteArray good = Read(Path("CommandIds.h"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_NE(Generate(c.menu, c.toolbar, c.other, &output), 0);
        // CMake wraps long error text, so line breaks and runs of spaces are brought down to
        // single spaces on both sides before the search.
        EXPECT_TRUE(output.simplified().contains(QString::fromUtf8(c.said).simplified())) << qPrintable(output);
        EXPECT_EQ(Read(Path("CommandIds.h")), good) << "a refused table changes nothing";
        // The trailing * also finds a leftover named after the header, such as CommandIds.h.tmp.
        EXPECT_EQ(QDir(dir.path()).entryList({"CommandIds.h*"}, QDir::Files), QStringList{"CommandIds.h"})
            << "no half-written file is left";
    }
}

// The ids of five digits that the tables and the hand-written header name. The few
// shorter ones are too common as other numbers (colour parts, points) to look for.
QSet<QString> LongCommandIds(const QString& root)
{
    // Five digits and then white space: "40601 ID_FILE_OPEN" gives 40601, while a row for id 9, a
    // separator or a comment row gives nothing.
    static const QRegularExpression tableRow(QStringLiteral("^\\s*(\\d{5})\\s"));
    static const QRegularExpression definition(QStringLiteral("constexpr UINT ID_\\w+ = (\\d{5});"));
    QSet<QString> ids;
    QDirIterator tables(root + "/res", {"*.txt"}, QDir::Files, QDirIterator::Subdirectories);
    while (tables.hasNext()) {
        const QString path = tables.next();
        if (!path.contains("/res/menus/") && !path.contains("/res/toolbars/"))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
            if (const QRegularExpressionMatch m = tableRow.match(line); m.hasMatch())
                ids.insert(m.captured(1));
    }
    QFile other(root + "/res/OtherCommandIds.h");
    if (other.open(QIODevice::ReadOnly))
        for (const QRegularExpressionMatch& m : definition.globalMatch(QString::fromUtf8(other.readAll())))
            ids.insert(m.captured(1));
    return ids;
}

// True when a folder on the way from the root to the file is a build folder.
bool InBuildFolder(const QString& root, const QString& relative)
{
    // Kept across calls, so the disk is asked for CMakeCache.txt once per folder, however many
    // files lie below it.
    static QHash<QString, bool> builds;
    QString folder = root;
    const QStringList parts = relative.split(u'/');
    // Stops before the last part, the file's own name. For "out/gen/a.h" it looks at out and then
    // out/gen; the root itself is not looked at, so a CMakeCache.txt there excludes nothing.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        folder += u'/' + parts[i];
        auto it = builds.find(folder);
        if (it == builds.end())
            it = builds.insert(folder, QFile::exists(folder + "/CMakeCache.txt"));
        if (*it)
            return true;
    }
    return false;
}

TEST(CommandIds, TheCodeNamesCommandsByTheirConstants)
{
    const QString root = SourceDir();
    const QSet<QString> ids = LongCommandIds(root);
    // With no ids the scan below would find nothing and pass, so a wrong root has to stop the test
    // here.
    ASSERT_GT(ids.size(), 100) << "the tables were not found under " << qPrintable(root);

    // The word boundaries leave out parts of longer numbers: 40601 is found in "= 40601;" but not
    // in 140601.
    static const QRegularExpression number(QStringLiteral("\\b\\d{5}\\b"));
    // Where the digits may stand, matched as prefixes of the path relative to the root. The
    // closing slash keeps a folder with a longer name, such as res/menus2, from matching too.
    const QStringList homes = {"res/menus/", "res/toolbars/", "res/parlo/", "res/OtherCommandIds.h"};
    QStringList spelt;
    QDirIterator it(root, {"*.cpp", "*.h", "*.in", "*.cmake", "CMakeLists.txt"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (relative.startsWith(u'.') || InBuildFolder(root, relative))
            continue; // version control, and the generated header itself
        if (std::any_of(homes.begin(), homes.end(), [&](const QString& home) { return relative.startsWith(home); }))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Split by line for the line number in the report. The text is searched as it stands, so
        // digits in a comment or a string count too.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i)
            for (const QRegularExpressionMatch& m : number.globalMatch(lines[i]))
                if (ids.contains(m.captured()))
                    spelt << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(m.captured());
    }
    EXPECT_TRUE(spelt.isEmpty()) << "command ids spelt out instead of named:\n" << qPrintable(spelt.join(u'\n'));
}

} // namespace

// Every "ids_" key that the program's code names has an English text, and the
// English file reads without a problem.

#include "libs/parlo/TextCatalog.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSet>

namespace {

const QString kEnglishFile = QStringLiteral("/res/parlo/en.txt");

// Keys quoted in the program's sources (tests and build folders left out), with
// the first file that names each.
QMap<QString, QString> KeysUsedInCode(const QString& sourceRoot)
{
    // The closing quote must follow the key directly, so a format such as "ids_%d" does not match.
    static const QRegularExpression quotedKey(QStringLiteral("\"(ids_[A-Za-z0-9_]+)\""));
    const QDir root(sourceRoot);
    QMap<QString, QString> keys;
    QDirIterator it(root.path(), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        const QString top = relative.section('/', 0, 0);
        // Only the first path part is judged: "build/gen/Moc.cpp" gives "build", which is skipped
        // if it holds a CMakeCache.txt. A file directly in the root gives its own name and is kept
        // unless it starts with a dot.
        if (top == "tests" || top.startsWith('.') || QFile::exists(root.filePath(top + "/CMakeCache.txt")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& m : quotedKey.globalMatch(text))
            if (!keys.contains(m.captured(1)))
                keys.insert(m.captured(1), relative);
    }
    return keys;
}

TEST(EnglishTextsTest, ScanFindsQuotedKeysOutsideTestsAndBuilds)
{
    QTemporaryDir tree;
    const auto write = [&](const QString& relative, const QByteArray& text) {
        // QFile does not create folders, so the parents are made first. The file is closed when
        // the lambda ends, before the scan reads it.
        QDir().mkpath(QFileInfo(tree.filePath(relative)).absolutePath());
        QFile file(tree.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("app/Box.cpp", "AfxMessageBox(parlo_string(\"ids_errgeneric\"));\n"
                         "auto key = u\"ids_newkey\"; // \"ids_%d\" is no key\n");
    write("ui/Dialog.h", "#define KEY \"ids_fromheader\"\n");
    write("tests/app/BoxTest.cpp", "parlo_string(\"ids_madeup\");\n");
    write("build/CMakeCache.txt", "");
    write("build/gen/Moc.cpp", "\"ids_generated\"\n");
    const QMap<QString, QString> keys = KeysUsedInCode(tree.path());
    // QMap returns its keys sorted, so the order in which the folders are walked does not matter.
    EXPECT_EQ(keys.keys(), QStringList({"ids_errgeneric", "ids_fromheader", "ids_newkey"}));
    EXPECT_EQ(keys.value("ids_newkey"), "app/Box.cpp");
}

TEST(EnglishTextsTest, FileReadsWithoutProblems)
{
    TextCatalog english;
    // Asserted, since the checks below mean nothing for a catalogue that did not load.
    ASSERT_TRUE(english.Load(SourceDir() + kEnglishFile));
    EXPECT_EQ(english.Header().code, "en");
    EXPECT_TRUE(english.Problems().isEmpty()) << qPrintable(english.Problems().join('\n'));
}

TEST(EnglishTextsTest, EveryKeyUsedInCodeHasAnEnglishText)
{
    TextCatalog english;
    ASSERT_TRUE(english.Load(SourceDir() + kEnglishFile));
    const QMap<QString, QString> used = KeysUsedInCode(SourceDir());
    QStringList missing;
    // Gathers all gaps before failing, each with a file that uses the key. A key whose English
    // text is empty counts as missing too.
    for (auto it = used.cbegin(); it != used.cend(); ++it)
        if (english.String(it.key()).isEmpty())
            missing << it.key() + " (" + it.value() + ")";
    EXPECT_TRUE(missing.isEmpty()) << "no English text for:\n" << qPrintable(missing.join('\n'));
}

} // namespace

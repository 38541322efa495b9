/*
 * Checks how a start finds a brand file, reads it and applies its names, at two levels. One test
 * runs a copied probe program as a separate process and judges it by exit code and output; the
 * others call the reading and naming steps inside the test process. There InitNamesAndLanguage has
 * to run before the profile or the language is looked at, since it sets the application name and
 * loads the texts. Profile and locale are shared by the process, so the language test sets the
 * values it depends on.
 */
#include "core/BrandFile.h"
#include "core/BrandStartup.h"
#include "core/ProgramVersion.h"
#include "libs/parlo/parlo.h"
#include "platform/KnownFolders.h"
#include "platform/ProfileStore.h"
#include "tests/app/BrandFixtures.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Both arguments are put in by one arg call, so a percent sign in the attributes is not taken for
// a second placeholder.
QByteArray BrandXml(const char* rootAttributes, const char* app)
{
    return QStringLiteral("<norvane version=\"2\" %1><oem app=\"%2\"/></norvane>")
        .arg(rootAttributes, app)
        .toUtf8();
}

// A start of the probe program from a folder of the test's own, with brand files
// placed in that folder or its parent.
TEST(BrandStartupTest, StartEndsWithBoxStandardErrorAndExitZeroOrGoesOn)
{
    // The name serves twice: the copied program is called this, and the brand file it looks for is
    // the same name with ".exml" added.
    const QString probeName = QStringLiteral("brand_startup_probe");
    const QByteArray ordinary = DevelopmentKey().Encipher(BrandXml("", "Lumen"));
    const QByteArray astronomy = DevelopmentKey().Encipher(BrandXml("ascom=\"true\"", "Stella"));
    struct Row
    {
        const char* what;
        // A default QByteArray is null, which is how a row says that no file is to be written.
        QByteArray inProgramFolder; // none when null
        QByteArray inParent;
        int exitCode;
        const char* output;
    };
    // Two stray bytes after a good file are enough for the corrupted text. The last row puts a
    // file in both places, and Stella in the output shows that the parent folder wins.
    const Row rows[] = {
        {"no brand file", {}, {}, 0, "The exml file is missing."},
        {"corrupted brand file", ordinary + "xx", {}, 0, "The exml file is corrupted."},
        {"wrong version", DevelopmentKey().Encipher("<norvane version=\"3\"/>"), {}, 0,
         "Bad version of the exml file."},
        {"ordinary brand file", ordinary, {}, 3, "product: Lumen\nastronomy: 0\nlanguage: en\n"},
        {"parent folder first", ordinary, astronomy, 3, "product: Stella\nastronomy: 1\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        const QString program = dir.filePath("bin/" + probeName);
        ASSERT_TRUE(QDir().mkpath(dir.filePath("bin")));
        // The program runs as a copy, so that its own folder and the parent hold nothing but what
        // the row puts there.
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + '/' + probeName, program));
        if (!row.inProgramFolder.isNull()) {
            ASSERT_TRUE(WriteFileBytes(dir.filePath("bin/" + probeName + ".exml"), row.inProgramFolder));
        }
        if (!row.inParent.isNull()) {
            ASSERT_TRUE(WriteFileBytes(dir.filePath(probeName + ".exml"), row.inParent));
        }

        QProcess probe;
        probe.start(program, {});
        ASSERT_TRUE(probe.waitForFinished(30000 * kSlowBuildFactor));
        ASSERT_EQ(probe.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(probe.exitCode(), row.exitCode);
        const QString out = QString::fromUtf8(probe.readAllStandardOutput());
        const QString err = QString::fromUtf8(probe.readAllStandardError());
        // A failed start must print the box and nothing else, hence the exact comparison. A start
        // that goes on is compared by its beginning, so a row may leave out the later lines, as
        // the last one does with the language.
        if (row.exitCode == 0) {
            EXPECT_EQ(out, QStringLiteral("box: %1\n").arg(row.output));
            EXPECT_TRUE(err.contains(QStringLiteral("%1: %2\n").arg(probeName, row.output))) << qPrintable(err);
        } else {
            EXPECT_TRUE(out.startsWith(QString::fromLatin1(row.output))) << qPrintable(out);
        }
    }
}

TEST(BrandStartupTest, NamesStepGivesBuiltInNamesToWhatTheBrandLeftOut)
{
    // A root element without content is a valid brand file; each name is then left for the names
    // step to fill in.
    BrandOutcome ordinary = ReadBrandXml("<norvane version=\"2\"/>");
    ASSERT_EQ(ordinary.message, QString());
    InitNamesAndLanguage(ordinary.info, Edition::Ordinary);
    EXPECT_EQ(ordinary.info.productName, "Norvane");
    EXPECT_EQ(ordinary.info.makerName, "Drovetta");
    EXPECT_EQ(ordinary.info.webAddress, "https://www.norvane.org");
    EXPECT_EQ(ordinary.info.webDisplayText, "https://www.norvane.org");
    EXPECT_EQ(ordinary.info.wrenloxSdk, "libwrenlox.so");
    EXPECT_EQ(ordinary.info.quorbelSdk, "libquorbel.so");
    // These two have no built-in value and stay null.
    EXPECT_TRUE(ordinary.info.productDisplayName.isNull());
    EXPECT_TRUE(ordinary.info.updateAddress.isNull());
    EXPECT_EQ(ordinary.info.versionLine, ProgramVersionText());
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.20\\d{6}$").match(ProgramVersionText()).hasMatch())
        << qPrintable(ProgramVersionText());
    EXPECT_TRUE(ProgramVersionText().endsWith('.' + ProgramBuildPart()));

    BrandOutcome astronomy = ReadBrandXml(R"(<norvane version="2" ascom="1"><oem url="https://x.example"/></norvane>)");
    // The reader only reports the flag; turning it into an edition is left to the caller. The
    // attribute is "1" here and "true" in the probe test.
    InitNamesAndLanguage(astronomy.info, astronomy.astronomy ? Edition::Astronomy : Edition::Ordinary);
    EXPECT_EQ(astronomy.info.productName, "Calpenor");
    EXPECT_EQ(astronomy.info.webDisplayText, "https://x.example") << "the link text defaults to the address";
}

TEST(BrandStartupTest, ProfileLiesUnderMakerProductProductSection)
{
    BrandInfo info;
    info.makerName = "Optika Labs";
    info.productName = "Lumen";
    InitNamesAndLanguage(info, Edition::Ordinary);
    EXPECT_EQ(QCoreApplication::applicationName(), "Lumen");

    // Written only after the names are set, because maker and product decide the file's path, and
    // the product name also heads the section inside it.
    ASSERT_TRUE(AppProfile().WriteInt("Settings", "UIStyle", 3));
    const QString path = ConfigHomeFolder() + "/Optika Labs/Lumen.reg";
    EXPECT_EQ(AppUserStore().FilePath(), path);
    RegistryFile stored(path);
    EXPECT_EQ(stored.Value("Lumen\\Settings", "UIStyle").value_or(RegValue()).dword, 3u);
}

TEST(BrandStartupTest, LanguageComesFromTheProfile)
{
    QTemporaryDir texts;
    ASSERT_TRUE(WriteFileBytes(texts.filePath("en.txt"), "[strings]\nids_errgeneric = An error occurred\n"));
    ASSERT_TRUE(WriteFileBytes(texts.filePath("de.txt"),
                               "[language]\ncode = de\n[strings]\nids_errgeneric = Ein Fehler ist aufgetreten\n"));
    // Fixes the locale, so that the language of the machine running the test does not decide the
    // first result.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    BrandInfo info;

    InitNamesAndLanguage(info, Edition::Ordinary, texts.path());
    EXPECT_EQ(parlo_current()->code, "en") << "\"auto\" under an English locale";

    // The new entry takes effect with the next InitNamesAndLanguage, not at once.
    AppProfile().WriteString("Settings", "LanguageName", "de");
    InitNamesAndLanguage(info, Edition::Ordinary, texts.path());
    EXPECT_EQ(parlo_current()->code, "de");
    EXPECT_EQ(parlo_string("ids_errgeneric"), "Ein Fehler ist aufgetreten");

    // The program's own folder of texts, "../parlo" from the programs.
    AppProfile().DeleteEntry("Settings", "LanguageName");
    InitNamesAndLanguage(info, Edition::Ordinary);
    EXPECT_EQ(parlo_current()->code, "en");
    EXPECT_FALSE(parlo_string("ids_errgeneric").isEmpty());
}

TEST(BrandStartupTest, DevelopmentBrandFilesOpen)
{
    // The names step is not run here, so the product names below must come from the files
    // themselves and not from the built-in defaults.
    const BrandOutcome ordinary = ReadBrandPath(BinDir() + "/norvane.exml");
    ASSERT_EQ(ordinary.message, QString());
    EXPECT_FALSE(ordinary.astronomy);
    EXPECT_EQ(ordinary.info.productName, "Norvane");

    const BrandOutcome astronomy = ReadBrandPath(BinDir() + "/calpenor.exml");
    ASSERT_EQ(astronomy.message, QString());
    EXPECT_TRUE(astronomy.astronomy);
    EXPECT_EQ(astronomy.info.productName, "Calpenor");
    EXPECT_TRUE(QFile::exists(BinDir() + "/calpenor")) << "the astronomy edition's program";
}

} // namespace

/*
 * Tests the parser of the text files, the choice of a language, and the parlo_ calls that hand out
 * strings and translate dialogs and menus. TextFolder writes a fuller English file and a shorter
 * German one into a temporary folder, which its tests load with parlo_init before they ask for
 * texts. The loaded language outlives a test, so each one that uses the parlo_ calls starts with
 * its own parlo_init.
 */
#include "libs/parlo/TextCatalog.h"
#include "libs/parlo/TranslationStore.h"
#include "libs/parlo/parlo.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <vector>

namespace {

// Returns void because ASSERT_TRUE needs that. The file is closed on return, so the text is
// complete before parlo_init reads it.
void WriteText(const QString& path, const char* text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// English and German texts of a small program: strings, one dialog, one menu.
struct TextFolder : testing::Test
{
    QTemporaryDir dir;

    void SetUp() override
    {
        WriteText(dir.filePath("en.txt"), R"(# English
[language]
code = en
name = English
native = English
[strings]
ids_errgeneric = An error occurred
ids_onlyenglish = Only in English
[IDD_RENAME]
caption = Rename
1169 = &Name:
1 = OK
1200 = Options
[menu]
menu_file = &File
40001 = &Open...
)");
        // Leaves out ids_onlyenglish and the controls 1 and 1200, so that looking them up in
        // German has to fall back to English.
        WriteText(dir.filePath("de.txt"), R"([language]
code = de
name = German
native = Deutsch
[strings]
ids_errgeneric = Ein Fehler ist aufgetreten
[IDD_RENAME]
caption = Umbenennen
1169 = &Name:
[menu]
menu_file = &Datei
40001 = &Öffnen...
)");
        // Fixes what "auto" resolves to, whatever the machine's locale, and undoes the German
        // locale that one of the tests sets.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

TEST(TextCatalogTest, ReadsSectionsEscapesAndReportsBadLines)
{
    TextCatalog catalog;
    // The raw string hands the backslashes to the parser as they are typed, so it is the catalogue
    // and not the compiler that resolves the escapes.
    catalog.Parse(QStringLiteral(R"(stray = before any section
[strings]
  ids_a   =   Two\nlines\tand \\ a backslash, \x kept  
ids_b = first
ids_b = second
ids_tail = ends in \\ and \
# ids_c = a comment
no equals sign
ids_empty =
[IDD_X]
caption = A = B
caption = again
[unknown]
key = value
)"));
    // Spaces around the text are trimmed, known escapes are resolved, and the unknown \x keeps its
    // backslash.
    EXPECT_EQ(catalog.String("ids_a"), QStringLiteral("Two\nlines\tand \\ a backslash, \\x kept"));
    // The first of two equal keys wins; the same holds for caption below.
    EXPECT_EQ(catalog.String("ids_b"), "first");
    EXPECT_EQ(catalog.String("ids_tail"), QStringLiteral("ends in \\ and \\"));
    EXPECT_TRUE(catalog.String("ids_c").isEmpty());
    // A key with nothing after the equals sign is still stored, which String alone could not tell
    // from a missing one.
    EXPECT_TRUE(catalog.Strings().contains("ids_empty"));
    ASSERT_NE(catalog.Dialog("IDD_X"), nullptr);
    // Only the first equals sign splits the line; later ones belong to the text.
    EXPECT_EQ(catalog.Dialog("IDD_X")->value("caption"), "A = B");
    EXPECT_EQ(catalog.Dialog("IDD_Y"), nullptr);
    EXPECT_EQ(catalog.Dialog("IDD_X")->size(), 1);
    // The five are the stray key, the second ids_b, the line without an equals sign, the second
    // caption and the unknown section, which counts once together with its key.
    EXPECT_EQ(catalog.Problems().size(), 5) << qPrintable(catalog.Problems().join('\n'));
}

TEST(ChooseLanguageTest, ResolvesAutoAndFallsBackToEnglish)
{
    const QStringList files{"de", "en", "zh-CN", "zh-TW"};
    struct Row
    {
        const char* requested;
        QStringList uiLanguages;
        const char* expected;
    };
    // With "auto" the user's languages are tried in order, and "de-CH" or "de_DE" settles for
    // "de". A named language ignores them: "fr" has no file and gives "en" although "de" is
    // listed. "auto" matches in any case, but a code does not, so "DE" gives "en".
    const std::vector<Row> rows = {
        {"auto", {"en-US"}, "en"},
        {"auto", {"de-CH", "en-US"}, "de"},
        {"AUTO", {"de_DE"}, "de"},
        {"auto", {"zh-TW"}, "zh-TW"},
        {"auto", {"pt-BR", "fr"}, "en"},
        {"auto", {"pt-BR", "de"}, "de"},
        {"auto", {}, "en"},
        {"de", {"zh-CN"}, "de"},
        {"fr", {"de"}, "en"},
        {"DE", {}, "en"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ChooseLanguage(row.requested, row.uiLanguages, files), row.expected)
            << row.requested << " " << qPrintable(row.uiLanguages.join(','));
}

TEST_F(TextFolder, StringsInTheCurrentLanguageWithEnglishBeneath)
{
    EXPECT_TRUE(parlo_init(dir.path(), "auto"));
    EXPECT_EQ(parlo_current()->code, "en");
    EXPECT_EQ(parlo_string("ids_errgeneric"), "An error occurred");
    const QString missing = parlo_string("ids_nosuchkey");
    EXPECT_TRUE(missing.isEmpty());
    // A missing key gives an empty string that is not null, so callers can tell neither failure
    // nor absence from isNull.
    EXPECT_FALSE(missing.isNull());

    EXPECT_TRUE(parlo_init(dir.path(), "de"));
    EXPECT_EQ(parlo_current()->code, "de");
    EXPECT_EQ(parlo_current()->nativeName, "Deutsch");
    EXPECT_EQ(parlo_string("ids_errgeneric"), "Ein Fehler ist aufgetreten");
    EXPECT_EQ(parlo_string("ids_onlyenglish"), "Only in English");

    // The new locale counts from the next parlo_init; Austrian German finds the plain "de" file.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Austria));
    EXPECT_TRUE(parlo_init(dir.path(), "auto"));
    EXPECT_EQ(parlo_current()->code, "de");

    // No file exists for "ja", so English becomes current and must replace the German texts loaded
    // before.
    parlo_init(dir.path(), "ja");
    EXPECT_EQ(parlo_current()->code, "en");
    EXPECT_EQ(parlo_string("ids_errgeneric"), "An error occurred");
}

TEST_F(TextFolder, ListsTheLanguagesWithFilesInCodeOrder)
{
    // Has no [language] section, so its code has to come from the file name.
    WriteText(dir.filePath("fr.txt"), "[strings]\nids_errgeneric = Une erreur\n");
    // The suffix in any case counts; other files and folders do not.
    WriteText(dir.filePath("IT.TXT"), "[language]\ncode = it\nname = Italian\n");
    WriteText(dir.filePath("es.txt.bak"), "[language]\ncode = es\n");
    // A folder with a fitting name must not be taken for a text file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("pt.txt"));
    parlo_init(dir.path(), "en");
    QStringList codes;
    const ParloLanguage* entry = parlo_list();
    // The list has no count; an entry with an empty code ends it.
    for (; !entry->code.isEmpty(); ++entry) {
        EXPECT_TRUE(entry->available);
        codes << entry->code;
    }
    EXPECT_EQ(codes, QStringList({"de", "en", "fr", "it"}));
    EXPECT_EQ(parlo_list()[0].name, "German");
    EXPECT_EQ(parlo_list()[2].name, "fr") << "a file without a header is named by its code";
}

TEST(ParloTest, NoTextsAtAllStillGiveEnglishAndEmptyStrings)
{
    QTemporaryDir empty;
    // Reports failure, yet leaves a usable state: English is current, the list holds only its end
    // entry, and lookups still return strings.
    EXPECT_FALSE(parlo_init(empty.path(), "auto"));
    EXPECT_EQ(parlo_current()->code, "en");
    EXPECT_TRUE(parlo_list()->code.isEmpty());
    EXPECT_FALSE(parlo_string("ids_errgeneric").isNull());
}

TEST(ParloTest, FolderIsTakenFromTheProgramsFolder)
{
    // The tests run from build/tests; the program's texts lie in build/parlo.
    EXPECT_TRUE(parlo_init("../parlo", "en"));
    EXPECT_EQ(parlo_string("ids_errgeneric"), "An error occurred");
}

TEST_F(TextFolder, DialogGetsCaptionAndControlTexts)
{
    parlo_init(dir.path(), "de");
    QDialog dialog;
    dialog.setWindowTitle("caption");
    auto* label = new QLabel("label", &dialog);
    // The object name carries the control's number, which is the key looked up in the dialog's
    // section.
    label->setObjectName("1169");
    auto* box = new QGroupBox("box", &dialog);
    box->setObjectName("1200");
    auto* ok = new QPushButton("button", box);
    ok->setObjectName("1");
    auto* untouched = new QPushButton("other", &dialog);
    // Neither file has a text for 2, so this button must keep its own.
    untouched->setObjectName("2");

    parlo_dialog(&dialog, "IDD_RENAME");
    EXPECT_EQ(dialog.windowTitle(), "Umbenennen");
    EXPECT_EQ(label->text(), "&Name:");
    EXPECT_EQ(box->title(), "Options") << "English where the translation lacks the control";
    EXPECT_EQ(ok->text(), "OK") << "controls inside a group are found too";
    EXPECT_EQ(untouched->text(), "other");

    // An unknown dialog name must leave the earlier translation in place, and the null dialog
    // after it must be tolerated.
    parlo_dialog(&dialog, "IDD_UNKNOWN");
    EXPECT_EQ(dialog.windowTitle(), "Umbenennen");
    parlo_dialog(nullptr, "IDD_RENAME");
}

TEST_F(TextFolder, MenuItemsByCommandIdAndSubmenusByName)
{
    parlo_init(dir.path(), "de");
    QMenuBar bar;
    QMenu* file = bar.addMenu("File");
    file->setObjectName("menu_file");
    QAction* open = file->addAction("Open");
    // An item is found by the command number in its data, while a menu is found by its object
    // name.
    open->setData(40001u);
    QAction* plain = file->addAction("No id");
    // Gets no object name, so its title stays, but its items are still visited.
    QMenu* recent = file->addMenu("Recent");
    QAction* nested = recent->addAction("Open again");
    nested->setData(40001u);

    parlo_menu(&bar);
    EXPECT_EQ(file->title(), "&Datei");
    EXPECT_EQ(open->text(), QString::fromUtf8("&Öffnen..."));
    EXPECT_EQ(plain->text(), "No id");
    EXPECT_EQ(recent->title(), "Recent");
    EXPECT_EQ(nested->text(), QString::fromUtf8("&Öffnen...")) << "submenus are translated too";
}

} // namespace

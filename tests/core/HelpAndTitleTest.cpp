// Where the help file is found, and the main window's title.

#include "core/HelpFile.h"
#include "core/MainWindowTitle.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// HelpFilePath looks in "help" below the given folder for the language's PDF, then for en.pdf. A
// file in some other language is not offered: with just de.pdf present, asking for "en" finds
// nothing.
TEST(HelpFileTest, TheLanguagesFileElseEnglishElseNone)
{
    struct Case
    {
        QStringList files;
        QString language;
        QString found; // empty: none
    } cases[] = {
        {{"de.pdf", "en.pdf"}, "de", "de.pdf"},
        {{"en.pdf"}, "de", "en.pdf"},
        {{"de.pdf"}, "en", ""},
        {{"de.pdf", "en.pdf"}, "en", "en.pdf"},
        {{}, "de", ""},
        {{"en.pdf"}, "../help/en", "en.pdf"},
    };
    // In the last row "../help/en" would lead to the existing en.pdf if it were joined into the
    // path. The result is compared as text, so a path containing "/help/../help/" would fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.language + ": " + c.files.join(',')));
        // Each row gets a new folder, so no file of an earlier row can be found.
        QTemporaryDir parent;
        QDir().mkpath(parent.path() + "/help");
        for (const QString& name : c.files) {
            QFile file(parent.path() + "/help/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const QString found = HelpFilePath(parent.path(), c.language);
        EXPECT_EQ(found, c.found.isEmpty() ? QString() : parent.path() + "/help/" + c.found);
    }
}

TEST(MainWindowTitleTest, TheBrandsChoiceInItsOrder)
{
    struct Case
    {
        TextsByLanguage titles;
        bool showDisplayName, showMaker;
        QString displayName, maker, product;
        // No value means that there is no title to set, which differs from an empty title.
        std::optional<QString> title;
        const char* what;
    } cases[] = {
        {{{"de", "Mikroskop"}, {"en", "Scope"}}, true, true, "Display", "Maker", "Product", "Mikroskop",
         "the language's title first"},
        {{{"en", "Scope"}}, true, true, "Display", "Maker", "Product", "Display", "then the display name"},
        {{}, true, true, "", "Maker", "Product", "Maker Product", "an empty display name is passed over"},
        {{}, false, true, "Display", "Maker", "Product", "Maker Product", "maker and product"},
        {{}, false, true, "", "", "Product", "Product", "no maker name"},
        {{}, false, false, "Display", "Maker", "Product", "Product", "the product name"},
        {{}, false, true, "", "Maker", "", std::nullopt, "no product name: no title"},
    };
    // The language asked for is "de" in each row. The second row has just an English title, and
    // the display name wins there: titles do not fall back to English.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrandInfo brand;
        brand.showDisplayNameOnMainWindow = c.showDisplayName;
        brand.showMakerOnMainWindow = c.showMaker;
        brand.productDisplayName = c.displayName;
        brand.makerName = c.maker;
        brand.productName = c.product;
        EXPECT_EQ(MainWindowTitle(brand, c.titles, "de"), c.title);
    }
}

} // namespace

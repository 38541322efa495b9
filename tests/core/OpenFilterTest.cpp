// The open dialog's filter list in the two editions.

#include "core/OpenFilter.h"
#include "libs/tessaro/Tessaro.h"

#include <gtest/gtest.h>

namespace {

QStringList Texts(const OpenFilter& filter)
{
    QStringList texts;
    for (const FileFilterEntry& e : filter.entries)
        texts << e.text;
    return texts;
}

TEST(OpenFilter, LibraryFormatsThenTheEditionsFilesThenEverySupportedFile)
{
    // The flag selects the edition: the two tft entries are expected without astronomy, the ser
    // and fits entries with it.
    for (bool astronomy : {false, true}) {
        const OpenFilter filter = BuildOpenFilter(astronomy, "All Supported", "All Files (*.*)");
        const QStringList texts = Texts(filter);
        // Each library format as "description (patterns)", in format order.
        EXPECT_EQ(texts.first(), "Windows Bitmap (*.bmp;*.dib)");
        EXPECT_TRUE(texts.contains("JPEG Image (*.jpg;*.jpeg;*.jpe;*.jfif)"));
        EXPECT_EQ(texts.contains("Image with Measurements (*.tft)"), !astronomy);
        EXPECT_EQ(texts.contains("TFT (*.tft)"), !astronomy);
        EXPECT_EQ(texts.contains("SER (*.ser)"), astronomy);
        EXPECT_EQ(texts.contains("FITS (*.fit;*.fits)"), astronomy);

        // The last two entries have fixed places: the one for every supported file, preselected,
        // then the one for all files. This is an ASSERT because the index is used as a subscript
        // on the next line.
        ASSERT_EQ(filter.initialIndex, texts.size() - 2);
        const FileFilterEntry& all = filter.entries[filter.initialIndex];
        EXPECT_EQ(all.text, "All Supported");
        QStringList joined;
        // The preselected entry must carry the patterns of every entry before it, in list order,
        // so a format that is listed but not merged fails here.
        for (int i = 0; i < filter.initialIndex; ++i)
            joined << filter.entries[i].patterns;
        EXPECT_EQ(all.patterns, joined.join(';'));
        EXPECT_EQ(filter.entries.last().text, "All Files (*.*)");
    }
}

TEST(OpenFilter, DialogFiltersShowTheTextAndCarryThePatternsForTheDialog)
{
    const OpenFilter filter = BuildOpenFilter(false, "All Supported", "All Files (*.*)");
    const QStringList names = DialogNameFilters(filter);
    // The text keeps its own parentheses; the added last group, separated by blanks, is the one Qt
    // reads as patterns. For all files it is * and not *.*, which also matches names without a
    // dot.
    EXPECT_EQ(names.first(), "Windows Bitmap (*.bmp;*.dib) (*.bmp *.dib)");
    EXPECT_EQ(names.last(), "All Files (*.*) (*)");
}

TEST(OpenFilter, EditionLibraryFiles)
{
    // The extension is compared without regard to case, and a name without one is refused.
    EXPECT_TRUE(IsEditionLibraryFile("/x/a.PNG", true));
    EXPECT_TRUE(IsEditionLibraryFile("/x/a.tft", false));
    EXPECT_FALSE(IsEditionLibraryFile("/x/a.tft", true));
    EXPECT_FALSE(IsEditionLibraryFile("/x/a.ser", false));
    EXPECT_FALSE(IsEditionLibraryFile("/x/noextension", false));
}

} // namespace

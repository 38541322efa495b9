/*
 * Checks wildcard matching and extension comparison, both blind to case, and how an extension is
 * cut from a path.
 */
#include "platform/FileNames.h"

#include <gtest/gtest.h>

namespace {

TEST(FileNames, PatternsMatchWithoutRegardToCase)
{
    struct Row { const char* path; const char* pattern; bool match; };
    // A semicolon separates alternatives, a pattern must cover the path to its end, and *.* also
    // takes a name without a dot.
    const Row rows[] = {
        {"/data/IMAGE.TFT", "*.tft", true},
        {"/data/image.tft.bak", "*.tft", false},
        {"a.ser", "*.fit;*.SER", true},
        {"dir.tft/file.png", "*.tft", false},
        {"x.fits", "*.fit", false},
        {"noext", "*.*", true},
        {"abc", "a?c", true},
        {"abbbc", "a*b*c", true},
        {"ab", "a*b*c", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(PathMatchSpecNoCase(r.path, r.pattern), r.match) << r.path << " " << r.pattern;
}

TEST(FileNames, Extensions)
{
    EXPECT_EQ(FileExtension("/a.b/c.TIF"), "TIF");
    // A dot in a directory name starts no extension.
    EXPECT_EQ(FileExtension("/a.b/c"), "");
    EXPECT_TRUE(ExtensionEqualsNoCase(".Png", "pNG"));
    EXPECT_FALSE(ExtensionEqualsNoCase("jpg", "jpeg"));
}

} // namespace

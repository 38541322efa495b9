/*
 * Checks the rules that derive an image format from an extension and decide whether a file may
 * carry measurements. Both work on names and sizes passed in, so no image file is needed.
 */
#include "core/ImageFormatRules.h"

#include <gtest/gtest.h>

namespace {

// The leading dot is optional and case is ignored; an unknown or empty extension gives 0.
TEST(ImageFormatRules, FormatFromExtension)
{
    struct Row { const char* extension; int format; };
    const Row rows[] = {{"", 0}, {".", 0}, {"xyz", 0}, {".jpg", 2}, {"JPEG", 2}, {"tif", 4}, {".TIFF", 4},
                        {"png", 3}, {"tft", 16}};
    for (const Row& r : rows)
        EXPECT_EQ(ImageFormatFromExtension(QString::fromLatin1(r.extension)), r.format) << r.extension;
}

// For ".jpg" the size limit is inclusive: 65000 passes and 65001 does not. The tif, png and tft
// rows pass above that limit.
TEST(ImageFormatRules, WhichNamesCarryAMeasurementBlock)
{
    struct Row { const char* name; std::uint32_t size; bool format; bool any; };
    const Row rows[] = {
        {"/data/a.jpg", 65000, true, true},   {"/data/a.JPG", 65001, false, false},
        {"/data/a.jpeg", 70000, false, false}, {"/data/a.tif", 70000, true, true},
        {"/data/a.png", 1 << 24, true, true}, {"/data/a.bmp", 10, false, false},
        {"/data/a.TFT", 1 << 24, true, true}, {"/data/a", 10, false, false},
        {"/data/a.jpg", 0, true, true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(FormatCanEmbedMeasurements(QString::fromLatin1(r.name), r.size), r.format) << r.name << " " << r.size;
        EXPECT_EQ(CanEmbedMeasurements(QString::fromLatin1(r.name), r.size), r.any) << r.name << " " << r.size;
    }
}

} // namespace

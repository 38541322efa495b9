// The values the line profile dialog writes: brightness, the text export and the
// workbook read back by our own reader.

#include "imageui/profile/ProfileExport.h"
#include "platform/ooxml/XlsxReader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <string>

namespace {

// Red, green and blue of three samples, shared by the text and workbook tests. The middle one has
// unequal channels, so swapped columns show up.
const std::vector<COLORREF16> kColour = {{255, 255, 255}, {10, 20, 30}, {0, 0, 0}};

TEST(ProfileExport, BrightnessIsCutTowardZeroAndCappedAtTheFullScale)
{
    // 255 x (0.587 + 0.299 + 0.114) comes out a hair above 255 in doubles, which
    // the cap takes back; 65535 and 4 come out a hair below and are cut.
    EXPECT_EQ(ProfileBrightness({255, 255, 255}, 255), 255);
    EXPECT_EQ(ProfileBrightness({65535, 65535, 65535}, 65535), 65534);
    EXPECT_EQ(ProfileBrightness({4, 4, 4}, 255), 3);
    EXPECT_EQ(ProfileBrightness({10, 20, 30}, 255), 18); // 11.74 + 2.99 + 3.42
}

TEST(ProfileExport, TextHoldsTheTickedColumnsTabSeparatedWithCrLf)
{
    struct Case
    {
        const char* name;
        std::vector<COLORREF16> samples;
        bool grey;
        ProfileColumns columns;
        QByteArray expected;
    };
    // The flags stand for red, green, blue and brightness in that order. A grey profile ignores
    // them and writes one value a line. With no flag set, a sample still leaves an empty line, so
    // lines and samples stay in step.
    const std::vector<Case> cases = {
        {"grey", {{7, 7, 7}, {255, 255, 255}}, true, {true, true, true, true}, "7\r\n255\r\n"},
        {"every column", kColour, false, {true, true, true, true},
         "255\t255\t255\t255\r\n10\t20\t30\t18\r\n0\t0\t0\t0\r\n"},
        {"brightness only", kColour, false, {false, false, false, true}, "255\r\n18\r\n0\r\n"},
        {"nothing ticked", kColour, false, {false, false, false, false}, "\r\n\r\n\r\n"},
        {"deep", {{65535, 65535, 65535}, {1000, 2000, 3000}}, false, {true, false, true, true},
         "65535\t65535\t65534\r\n1000\t3000\t1815\r\n"},
    };
    // The full scale hangs on the case's name: "deep" runs at 65535, the others at 255. The
    // std::string makes == compare the text and not two pointers.
    for (const Case& c : cases)
        EXPECT_EQ(ProfileText(c.samples, c.name == std::string("deep") ? 65535 : 255, c.grey, c.columns), c.expected)
            << c.name;
    EXPECT_TRUE(IsGreyProfile({{3, 3, 3}, {9, 9, 9}}));
    // One sample with unequal channels is enough to make the whole profile a colour one.
    EXPECT_FALSE(IsGreyProfile({{3, 3, 3}, {9, 9, 8}}));
}

TEST(ProfileExport, TheWorkbookHoldsNumbersInAToDForColourAndAForGrey)
{
    QTemporaryDir dir;
    const QString colour = dir.filePath("colour.xlsx");
    ASSERT_TRUE(WriteProfileWorkbook(colour, kColour, 255));
    XlsxReader reader;
    ASSERT_TRUE(reader.Open(colour));
    const QMap<QString, QString> cells = reader.Cells();
    // Three samples by four columns give 12 cells, so the black sample is written as zeros and not
    // left blank.
    EXPECT_EQ(cells.size(), 12);
    EXPECT_EQ(cells.value("A1"), "255");
    EXPECT_EQ(cells.value("D1"), "255");
    EXPECT_EQ(cells.value("A2"), "10");
    EXPECT_EQ(cells.value("B2"), "20");
    EXPECT_EQ(cells.value("C2"), "30");
    EXPECT_EQ(cells.value("D2"), "18");
    EXPECT_EQ(cells.value("D3"), "0");

    const QString grey = dir.filePath("grey.xlsx");
    ASSERT_TRUE(WriteProfileWorkbook(grey, {{5, 5, 5}, {200, 200, 200}}, 255));
    // The same reader opens a second file. The exact comparison below would fail if cells of the
    // first workbook lingered or if a grey profile also filled B to D.
    ASSERT_TRUE(reader.Open(grey));
    EXPECT_EQ(reader.Cells(), (QMap<QString, QString>{{"A1", "5"}, {"A2", "200"}}));
}

TEST(ProfileExport, GlobalMemoryCopiesTheWholeBlock)
{
    EXPECT_TRUE(DibToGlobalMemory(nullptr).isEmpty());
    DibHandle image(DibCreate(3, 2, 24));
    const QByteArray bytes = DibToGlobalMemory(image.get());
    // The sizes must agree before memcmp runs, because its length comes from the copy and a longer
    // copy would make it read past the image.
    ASSERT_EQ(std::size_t(bytes.size()), DibBlockSize(image.get()));
    EXPECT_EQ(std::memcmp(bytes.constData(), image.get(), std::size_t(bytes.size())), 0);
}

} // namespace

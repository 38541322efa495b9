// The live road's logic that needs no window: the message of a source that did not
// start, the trigger-sequence list format and the averaging of image stacking.

#include "core/ImageStacking.h"
#include "core/Md5.h"
#include "core/SequenceList.h"
#include "core/StartFailureMessage.h"
#include "libs/parlo/parlo.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

QString T(const char* key) { return parlo_string(QString::fromLatin1(key)); }

TEST(StartFailureMessageTest, EachCodeGivesItsMessage)
{
    // The texts must be loaded before the rows are built, since T() looks them up at that moment.
    parlo_init(BinDir() + "/../parlo", "en");
    const QString name = QStringLiteral("clip.avi");
    const QString system = QStringLiteral("System text.");
    struct Row
    {
        bool isFile;
        std::uint32_t code;
        QString systemText;
        QString message;
    };
    // For a file the code picks the text and the system's text is dropped, as the first and fifth
    // rows show. For a device the system's text comes first and a text for the code, if there is
    // one, follows it directly. The name goes on a line of its own, and is left out when there is
    // no text to go with it.
    const Row rows[] = {
        {true, 0x80040216, system, T("ids_filenofound") + "\n" + name},
        {true, 0x8004022F, {}, T("ids_videofileformat") + "\n" + name},
        {true, 0x80040240, {}, T("ids_videofileformat") + "\n" + name},
        {true, 0x80040265, {}, T("ids_videofileformat") + "\n" + name},
        {true, 0x80004005, system, T("ids_videofilestartfail") + "\n" + name},
        {false, 0x80070017, system, system + T("ids_ecrc") + "\n" + name},
        {false, 0x800700AA, system, system + T("ids_ebusy") + "\n" + name},
        {false, 0x80004005, system, system + "\n" + name},
        {false, 0x800700AA, {}, T("ids_ebusy") + "\n" + name},
        // No text at all: no box.
        {false, 0x80004005, {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.code << (r.isFile ? " file" : " device"));
        EXPECT_EQ(StartFailureMessage(r.isFile, r.code, r.systemText, name), r.message);
    }
    // If these lookups came back empty, the device rows would compare equal without proving that a
    // text was added.
    EXPECT_FALSE(T("ids_ecrc").isEmpty());
    EXPECT_FALSE(T("ids_ebusy").isEmpty());
}

TEST(SequenceListTest, ListsRoundTripAndDamagedOnesAreRefused)
{
    // The items cover several steps, an empty name without steps, and a name outside ASCII.
    const std::vector<SequenceItem> items = {
        {QStringLiteral("Bracket"), {{1000, 100, 0}, {2000, 0, 50}, {0, 300, 7}}},
        {QString(), {}},
        {QStringLiteral("Ünï"), {{1, 2, 3}}},
    };
    const QByteArray list = WriteSequenceList(items);
    const std::vector<SequenceItem> read = ReadSequenceList(list);
    ASSERT_EQ(read.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(read[i].name, items[i].name);
        ASSERT_EQ(read[i].steps.size(), items[i].steps.size());
        for (std::size_t s = 0; s < items[i].steps.size(); ++s) {
            EXPECT_EQ(read[i].steps[s].exposure, items[i].steps[s].exposure);
            EXPECT_EQ(read[i].steps[s].delay, items[i].steps[s].delay);
        }
    }
    EXPECT_EQ(WriteSequenceList({}).size(), kSequenceListHeaderSize);
    EXPECT_TRUE(ReadSequenceList(WriteSequenceList({})).empty());

    QByteArray damaged = list;
    // Flipping one bit keeps the length right, so the digest has to catch it.
    damaged[40] = char(damaged[40] ^ 1);
    EXPECT_TRUE(ReadSequenceList(damaged).empty()) << "digest";
    EXPECT_TRUE(ReadSequenceList(list.left(list.size() - 1)).empty()) << "short";

    // A count the bytes cannot hold is refused before any item is made: a list
    // claiming four billion items in 44 bytes, with a right digest.
    QByteArray body(12, '\0');
    body[0] = body[1] = body[2] = body[3] = char(0xFF);
    // The first 16 bytes of a genuine empty list are kept, so the start of the file is valid and
    // the refusal has to come from the count.
    QByteArray huge = WriteSequenceList({}).left(16);
    Md5Context context;
    Md5Init(&context);
    // The digest covers just the 12 bytes of the body, and is taken after the count was set to
    // 0xFFFFFFFF.
    Md5Update(&context, body.constData(), std::uint32_t(body.size()));
    std::uint8_t digest[16];
    Md5Final(digest, &context);
    huge.append(reinterpret_cast<const char*>(digest), 16);
    huge.append(body);
    EXPECT_TRUE(ReadSequenceList(huge).empty());
}

TEST(ImageStackingTest, ChannelSumsAverageIntoA24BitPicture)
{
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = 3;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 24;
    // A resolution is set here so that the zeros expected in the result show that it is not copied
    // from the header.
    header.biXPelsPerMeter = header.biYPelsPerMeter = 3780;
    // Three frames: the sums of each channel per pixel.
    const std::vector<std::uint32_t> sums[3] = {
        {0, 3, 300, 765, 800, 6},
        {30, 33, 36, 39, 42, 45},
        {3, 6, 9, 12, 15, 767},
    };
    // Each sum is divided by the three frames and limited to 255: 300 gives 100, 765 gives exactly
    // 255, and 800 gives 266, which is cut to 255.
    const DibHandle image = AverageStackSums(header, sums, 3);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->biBitCount, 24);
    EXPECT_EQ(image->biWidth, 3);
    EXPECT_EQ(image->biXPelsPerMeter, 0);
    EXPECT_EQ(image->biYPelsPerMeter, 0);
    // Rows of 9 bytes padded to 12.
    EXPECT_EQ(DibBlockSize(image.get()), 40u + 12u * 2u);
    const std::uint8_t* bits = DibBits(image.get());
    // The three sums of a pixel become neighbouring bytes in the order of the arrays: pixel 0 has
    // 0, 30 and 3, hence 0, 10, 1.
    const std::uint8_t first[] = {0, 10, 1, 1, 11, 2, 100, 12, 3};
    const std::uint8_t second[] = {255, 13, 4, 255, 14, 5, 2, 15, 255};
    EXPECT_TRUE(std::equal(std::begin(first), std::end(first), bits));
    // The second row starts at byte 12, after the three padding bytes, which are not compared.
    EXPECT_TRUE(std::equal(std::begin(second), std::end(second), bits + 12));

    // No frames: nothing to open.
    EXPECT_FALSE(AverageStackSums(header, sums, 0));
}

} // namespace

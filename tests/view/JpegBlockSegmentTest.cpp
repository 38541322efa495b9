// The measurement segment of a JPEG replaced without touching the other bytes.

#include "view/JpegBlockSegment.h"

#include "libs/tessaro/Tessaro.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Builds one marker segment. The big-endian length counts its own two bytes but not the marker, so
// a payload of 14 is written as 16.
QByteArray Seg(unsigned char marker, const QByteArray& payload)
{
    const int length = int(payload.size()) + 2;
    QByteArray out;
    out.append(char(0xFF)).append(char(marker)).append(char(length >> 8)).append(char(length & 0xFF));
    return out + payload;
}

const QByteArray kSoi("\xFF\xD8", 2);
// The explicit size is needed because the payload holds zero bytes; without it the array would end
// at the first one.
const QByteArray kApp0 = Seg(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
const QByteArray kApp1 = Seg(0xE1, QByteArray("Exif\0\0MM", 8));
const QByteArray kDqt = Seg(0xDB, QByteArray(65, '\x07'));
// Shares the APP9 marker with the measurement segment but starts with another tag, so only the
// payload can tell the two apart.
const QByteArray kOtherApp9 = Seg(0xE9, QByteArray("ABCDxyz"));
// The scan: its header, entropy-coded data with a stuffed 0xFF00, and the end.
const QByteArray kScan = Seg(0xDA, QByteArray("\1\1\0\0\77\0", 6)) + QByteArray("\x12\xFF\x00\x34\xFF\xD9", 6);

// The expected segment: APP9 with the four byte tag in front of the block.
QByteArray Ours(const QByteArray& block)
{
    return Seg(0xE9, "MSMB" + block);
}

TEST(JpegBlockSegmentTest, TheSegmentIsReplacedAndEveryOtherByteStays)
{
    // Has no measurement segment, so the first row exercises insertion rather than replacement.
    const QByteArray plain = kSoi + kApp0 + kApp1 + kDqt + kScan;
    const QByteArray block("measurements");
    struct Row
    {
        const char* what;
        QByteArray in;
        QByteArray block;
        QByteArray out;
    };
    // An existing segment keeps its position; a new one goes behind the last application segment,
    // or directly behind the start marker when there is none. An empty block removes the whole
    // segment, marker and length included.
    const Row rows[] = {
        {"inserted after the application segments", plain, block, kSoi + kApp0 + kApp1 + Ours(block) + kDqt + kScan},
        {"replaced where it was", kSoi + kApp0 + Ours("old") + kApp1 + kDqt + kScan, block,
         kSoi + kApp0 + Ours(block) + kApp1 + kDqt + kScan},
        {"a foreign APP9 stays", kSoi + kApp0 + kOtherApp9 + kDqt + kScan, block,
         kSoi + kApp0 + kOtherApp9 + Ours(block) + kDqt + kScan},
        {"an empty block removes it", kSoi + kApp0 + Ours("old") + kDqt + kScan, {}, kSoi + kApp0 + kDqt + kScan},
        {"no segment before the tables", kSoi + kDqt + kScan, block, kSoi + Ours(block) + kDqt + kScan},
    };
    for (const Row& r : rows) {
        const std::optional<QByteArray> out = ReplaceJpegMeasurementSegment(r.in, r.block);
        // Must be fatal, as the next line dereferences the optional.
        ASSERT_TRUE(out.has_value()) << r.what;
        EXPECT_EQ(*out, r.out) << r.what;
    }
}

TEST(JpegBlockSegmentTest, BytesThatAreNoJpegHeaderOrABlockTooLargeAreRefused)
{
    const QByteArray good = kSoi + kApp0 + kDqt + kScan;
    // Pairs of a name and an input. The cut falls 10 bytes into the table segment, so its length
    // points past the end. A length of 0 is impossible because the field counts itself.
    const QByteArray refused[][2] = {
        {"not a JPEG", QByteArray("\x89PNG\r\n\x1a\n", 8) + kDqt},
        {"cut inside a segment", good.left(kSoi.size() + kApp0.size() + 10)},
        {"no start of scan", kSoi + kApp0 + kDqt},
        {"a zero length", kSoi + QByteArray("\xFF\xE0\0\0", 4) + kScan},
        {"empty", QByteArray()},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(ReplaceJpegMeasurementSegment(r[1], "x").has_value()) << r[0].constData();
    // The limit is inclusive and applies to the block without its tag. The 16-bit length also
    // covers itself and the tag, so no block above 65535 - 2 - 4 = 65529 bytes could be stored.
    EXPECT_FALSE(ReplaceJpegMeasurementSegment(good, QByteArray(TESSARO_JPEG_MEASUREMENT_LIMIT + 1, 'b')).has_value());
    EXPECT_TRUE(ReplaceJpegMeasurementSegment(good, QByteArray(TESSARO_JPEG_MEASUREMENT_LIMIT, 'b')).has_value());
}

TEST(JpegBlockSegmentTest, AFileThatCannotBeRewrittenStaysWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("damaged.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Six bytes of the segment are its marker, its length and two bytes of payload, while the
    // length promises 14.
    const QByteArray damaged = kSoi + kApp0.left(6);
    file.write(damaged);
    // Closing flushes the bytes to disk before the function opens the same path by name.
    file.close();
    QString error;
    EXPECT_FALSE(RewriteJpegMeasurementBlock(path, "x", &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read back from disk: a refused rewrite must leave the old content, not an empty or
    // half-written file.
    EXPECT_EQ(file.readAll(), damaged);
    // A missing file is a failure too.
    EXPECT_FALSE(RewriteJpegMeasurementBlock(dir.filePath("none.jpg"), "x", &error));
}

} // namespace

// Deleting a frame of a SER movie in place.

#include "view/SerFrames.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

namespace {

// Frames this small take 64 bytes at 8 bits and 128 at any greater depth.
constexpr int kWidth = 8;
constexpr int kHeight = 8;

void PutInt32(QByteArray& bytes, int offset, std::int32_t value)
{
    // Lowest byte first, as the header stores its numbers: 258 becomes 02 01 00 00. The cast to
    // unsigned keeps the shifts free of sign bits.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(std::uint32_t(value) >> (8 * i));
}

// A movie of `count` frames at `depth` bits; every byte of frame i holds i + 1.
QByteArray Movie(int count, int depth)
{
    // The header is 178 bytes, with the frames right behind it. Fields that are not written below
    // stay zero.
    QByteArray bytes(178, '\0');
    std::memcpy(bytes.data(), "LUCAM-RECORDER", 14);
    PutInt32(bytes, 26, kWidth);
    PutInt32(bytes, 30, kHeight);
    PutInt32(bytes, 34, depth);
    PutInt32(bytes, 38, count);
    // Samples deeper than 8 bits take two bytes, so 12 and 16 bits give the same frame size.
    const int frameSize = kWidth * kHeight * (depth > 8 ? 2 : 1);
    for (int i = 0; i < count; ++i)
        bytes.append(QByteArray(frameSize, char(i + 1)));
    return bytes;
}

TEST(SerFramesTest, DeletingAFrameMovesTheLaterOnesDown)
{
    struct Case
    {
        int count, depth, current;
        QByteArray framesLeft; // the fill byte of each frame left, in order
        int currentAfter;
    };
    // Fill bytes start at 1 because a QByteArray made from a string literal ends at the first zero
    // byte. For currentAfter, deleting the last frame leaves the index alone, so 2 stays 2 with
    // two frames left; any other deletion takes one off, so 0 becomes -1.
    const Case cases[] = {
        {3, 8, 0, "\x02\x03", -1}, // the next frame moved into place: stepping on shows it
        {3, 8, 1, "\x01\x03", 0},
        {3, 8, 2, "\x01\x02", 2},  // the last frame: the file is only cut
        {4, 16, 1, "\x01\x03\x04", 0},
        {2, 12, 1, "\x01", 1},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("movie.ser"));
        {
            // The inner scope closes the file, and so writes it out, before it is opened again.
            // All cases share one path, so the old movie must be truncated.
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(Movie(c.count, c.depth));
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        SerState state;
        // Reading everything leaves the position at the end of the file, so the deletion has to
        // seek for itself.
        const QByteArray before = file.readAll();
        std::memcpy(state.header.data(), before.constData(), 178);
        state.frameCount = c.count;
        state.currentFrame = c.current;

        ASSERT_TRUE(DeleteSerFrames(file, state)) << c.count << " " << c.current;
        // Closed and opened again, so that the checks see what reached the file.
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray after = file.readAll();
        const int frameSize = kWidth * kHeight * (c.depth > 8 ? 2 : 1);
        // One frame less: 3 frames of 64 bytes leave 178 + 128 = 306 bytes.
        ASSERT_EQ(after.size(), 178 + (c.count - 1) * frameSize) << c.count << " " << c.current;
        EXPECT_EQ(state.frameCount, c.count - 1);
        EXPECT_EQ(state.currentFrame, c.currentAfter);
        // The count must change in the file and in the header kept in memory alike.
        EXPECT_EQ(after.mid(38, 4), QByteArray::fromRawData(reinterpret_cast<const char*>(state.header.data()) + 38, 4));
        EXPECT_EQ(std::uint8_t(after[38]), std::uint8_t(c.count - 1));
        EXPECT_EQ(after.left(38), before.left(38));
        for (int i = 0; i < c.framesLeft.size(); ++i)
            EXPECT_EQ(after.mid(178 + i * frameSize, frameSize), QByteArray(frameSize, c.framesLeft[i]))
                << c.count << " " << c.current << " frame " << i;
        file.close();
    }
}

TEST(SerFramesTest, AFileThatCannotBeChangedIsReported)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("movie.ser"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Movie(3, 8));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)); // no writing
    SerState state;
    std::memcpy(state.header.data(), file.readAll().constData(), 178);
    state.frameCount = 3;
    // A failed deletion must leave both the state and the file as they were: three frames and 178
    // + 192 = 370 bytes.
    EXPECT_FALSE(DeleteSerFrames(file, state));
    EXPECT_EQ(state.frameCount, 3);
    file.close();
    EXPECT_EQ(QFile(path).size(), 178 + 3 * 64);

    QFile closed(path);
    EXPECT_FALSE(DeleteSerFrames(closed, state)) << "a file that is not open";
}

} // namespace

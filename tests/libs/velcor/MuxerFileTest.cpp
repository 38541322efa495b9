// The file video muxers write through: bytes reach the disk only when a packet
// is committed, in order, and a failing disk stops it for good.

#include "libs/velcor/record/MuxerFile.h"
#include "platform/FfmpegApi.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

namespace {

QByteArray Bytes(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 7);
    return bytes;
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MuxerFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ff = platform::Ffmpeg();
        if (!ff)
            GTEST_SKIP() << platform::FfmpegError();
        path = dir.filePath("out.bin");
        ASSERT_EQ(file.Open(*ff, QFile::encodeName(path).constData()), 0);
    }
    void Write(const QByteArray& bytes)
    {
        ff->avio_write(file.Io(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
    }

    const platform::FfmpegApi* ff = nullptr;
    QTemporaryDir dir;
    QString path;
    velcor::MuxerFile file;
};

// A fragment many times FFmpeg's buffer stays off the disk until it is
// committed whole: a process killed before then leaves the file as it was.
TEST_F(MuxerFileTest, BytesReachTheFileOnlyWhenCommitted)
{
    const QByteArray header = Bytes(100, 1), fragment = Bytes(1 << 20, 2);
    Write(header);
    ASSERT_EQ(file.Commit(), 0);
    EXPECT_EQ(Contents(path), header);
    Write(fragment);
    ff->avio_flush(file.Io()); // what the muxer does after each packet
    EXPECT_EQ(QFileInfo(path).size(), header.size());
    ASSERT_EQ(file.Commit(), 0);
    EXPECT_EQ(Contents(path), header + fragment);
    EXPECT_EQ(file.Close(), 0);
}

// A header rewritten at the end (AVI's frame count) lands over the start; the
// size asked for counts the bytes held.
TEST_F(MuxerFileTest, ASeekPlacesTheHeldBytesFirst)
{
    Write(Bytes(5000, 3));
    ff->avio_flush(file.Io());
    EXPECT_EQ(ff->avio_size(file.Io()), 5000);
    ASSERT_EQ(ff->avio_seek(file.Io(), 10, SEEK_SET), 10);
    Write("abcd");
    ASSERT_EQ(ff->avio_seek(file.Io(), 5000, SEEK_SET), 5000);
    Write("tail");
    ASSERT_EQ(file.Close(), 0);
    QByteArray expected = Bytes(5000, 3) + "tail";
    expected.replace(10, 4, "abcd");
    EXPECT_EQ(Contents(path), expected);
}

// A full disk: the commit says so with the system's reason, and nothing more is
// written after it.
TEST_F(MuxerFileTest, AFullDiskFailsTheCommitAndEveryOneAfter)
{
    FileSizeLimit full(64 * 1024);
    ASSERT_TRUE(full.Holds());
    Write(Bytes(100 * 1024, 4));
    EXPECT_EQ(file.Commit(), AVERROR(EFBIG));
    full.Release();
    const qint64 left = QFileInfo(path).size();
    Write(Bytes(10, 5));
    EXPECT_EQ(file.Commit(), AVERROR(EFBIG));
    EXPECT_EQ(file.Close(), AVERROR(EFBIG));
    EXPECT_EQ(QFileInfo(path).size(), left);
}

TEST(MuxerFile, AFolderThatCannotBeWrittenIsRefused)
{
    const platform::FfmpegApi* ff = platform::Ffmpeg();
    if (!ff)
        GTEST_SKIP() << platform::FfmpegError();
    velcor::MuxerFile file;
    EXPECT_EQ(file.Open(*ff, "/proc/no-such-folder/out.mp4"), AVERROR(ENOENT));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Close(), 0);
}

} // namespace

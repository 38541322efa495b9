// Reading, checking and editing SER movies the tests write themselves.

#include "imagefiles/SerFile.h"
#include "tests/support/SkipOrFail.h"

#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Stores the value low byte first whatever the host's own order: 3 at offset 38 becomes 03 00 00
// 00. The shift works on the unsigned form, so negative values are split up the same way.
void PutInt32(QByteArray& bytes, int offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(std::uint32_t(value) >> (8 * i));
}

// Describes a movie to be written as test data. The tests fill it by position, so the field order
// matters: {16, 12, 12, 8, 0, 2} is 16 x 12 samples of 12 bits, colour id 8, low byte first, two
// frames. With the defaults a frame has 64 bytes.
struct Movie
{
    int width = 8;
    int height = 8;
    int depth = 8;
    int colourId = 0;
    int byteOrder = 0;
    int count = 1;

    int SampleBytes() const { return depth > 8 ? 2 : 1; }
    // The result is 64-bit so that products with the frame count stay right: 20 frames of 8192 x
    // 8192 at 16 bits come to 2,684,354,560 bytes, too many for an int.
    qint64 FrameBytes() const { return qint64(width) * height * SampleBytes(); }

    // The header is always 178 bytes, and the fields not set here stay zero. The tests reach into
    // it by offset as well: 22 for the byte order and 38 for the frame count.
    QByteArray Header() const
    {
        QByteArray bytes(178, '\0');
        std::memcpy(bytes.data(), "LUCAM-RECORDER", 14);
        PutInt32(bytes, 18, colourId);
        PutInt32(bytes, 22, byteOrder);
        PutInt32(bytes, 26, width);
        PutInt32(bytes, 30, height);
        PutInt32(bytes, 34, depth);
        PutInt32(bytes, 38, count);
        return bytes;
    }
    // Every byte of frame i holds i * 10 + 5.
    QByteArray Filled() const
    {
        QByteArray bytes = Header();
        // Comparisons with i * 10 + 5 hold up to frame 25, whose fill is 255; from frame 26 on the
        // byte would wrap. Tests that check fills stay below that.
        for (int i = 0; i < count; ++i)
            bytes.append(QByteArray(FrameBytes(), char(i * 10 + 5)));
        return bytes;
    }
};

// Truncating lets the cases of one test reuse a name without leftovers of a longer file. The file
// closes on return, so the bytes are written out before a reader opens the path.
QString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

// Opens the path afresh on each call, so after a deletion it sees the file that now bears the
// name, not the one a view had open before.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The listing needs a descriptor of its own, which is counted too. It adds the same to each call,
// so only the difference between two counts has a meaning.
int OpenDescriptors() { return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size()); }

// Channel c (0 blue, 1 green, 2 red) of the pixel at (x, y), y counted from the top.
int Sample(const PackedDib* image, int x, int y, int c)
{
    const std::uint8_t* row = DibRow(image, y);
    // Anything not stored in 24 bits is read as three 16-bit samples a pixel, low byte first. For
    // x = 1 and c = 2 those are bytes 10 and 11 of the row.
    if (DibStorageBits(image->biBitCount) == 24)
        return row[3 * x + c];
    return row[6 * x + 2 * c] | row[6 * x + 2 * c + 1] << 8;
}

QByteArray Pixels(const PackedDib* image) { return QByteArray(reinterpret_cast<const char*>(DibBits(image)), int(image->biSizeImage)); }

class SerFileTest : public ::testing::Test
{
protected:
    // On purpose, below the program: each case sets no demosaicing or the SDK's own.
    void SetUp() override { SetSerDemosaic(nullptr); }
    // The demosaicing function is one setting for the whole process. Without this reset a test
    // that loaded the SDK would change what later tests decode with.
    void TearDown() override { SetSerDemosaic(nullptr); }

    // The simulated camera SDK's demosaicing, loaded by name as the program loads it.
    bool UseCameraSdk()
    {
        m_sdk.setFileName(BinDir() + "/libwrenlox.so");
        if (!m_sdk.load())
            return false;
        // The exported names start with a prefix that the library itself reports, so that has to
        // be asked for before the demosaicing function can be resolved.
        const auto prefix = reinterpret_cast<WrenloxDllPrefixFn>(m_sdk.resolve("DllPrefix"));
        const auto deBayer =
            reinterpret_cast<WrenloxDeBayerV2Fn>(m_sdk.resolve((std::string(prefix()) + "_deBayerV2").c_str()));
        SetSerDemosaic(deBayer);
        // If the function is missing, a null pointer has been set, which is the same state as
        // SetUp leaves. Callers may then skip or go on without demosaicing.
        return deBayer != nullptr;
    }

    QTemporaryDir m_dir;
    QLibrary m_sdk;
};

TEST_F(SerFileTest, TheHeaderCheckRefusesWhatCannotBeRead)
{
    struct Case
    {
        const char* what;
        int expected;
        Movie movie;
        void (*spoil)(QByteArray&);
    };
    const auto none = [](QByteArray&) {};
    // The movie's fields are width, height, depth, colour id, byte order and count. The spoiling
    // function then damages the finished bytes: "one byte short" has 178 + 3 * 64 = 370 bytes and
    // loses one, so the third frame is no longer whole.
    const Case cases[] = {
        {"valid", kSerOk, {}, none},
        {"wrong file id", kSerInvalid, {}, [](QByteArray& b) { b[0] = 'X'; }},
        {"7 x 100", kSerInvalid, {7, 100}, none},
        {"no frames", kSerInvalid, {8, 8, 8, 0, 0, 0}, none},
        {"depth 0", kSerInvalid, {8, 8, 0}, none},
        {"depth 17", kSerInvalid, {8, 8, 17}, none},
        {"one byte short", kSerInvalid, {8, 8, 8, 0, 0, 3}, [](QByteArray& b) { b.chop(1); }},
        {"header cut short", kSerInvalid, {}, [](QByteArray& b) { b.truncate(100); }},
        {"colour id 1", kSerUnsupportedColour, {8, 8, 8, 1}, none},
        {"colour id 12", kSerUnsupportedColour, {8, 8, 8, 12}, none},
        {"8 x 8", kSerOk, {8, 8, 8, 0, 0, 2}, none},
        {"8192 x 8192", kSerOk, {8192, 8192}, none},
    };
    // The count before any file is opened. Every case must return to it, so a path that refuses a
    // movie but keeps its descriptor shows up.
    const int descriptors = OpenDescriptors();
    for (const Case& c : cases) {
        QByteArray bytes = c.movie.Filled();
        c.spoil(bytes);
        const QString path = Write(m_dir, QStringLiteral("movie.ser"), bytes);
        SerState state;
        // Any value but 0 would do: it shows that opening a movie puts the view back on the first
        // frame.
        state.currentFrame = 7;
        EXPECT_EQ(ReadSerHeader(path, &state), c.expected) << c.what;
        if (c.expected == kSerOk) {
            EXPECT_EQ(state.frameCount, c.movie.count) << c.what;
            EXPECT_EQ(state.currentFrame, 0) << c.what;
            EXPECT_TRUE(state.file) << c.what;
            // Has to come before the descriptors are counted below, as a movie that opened keeps
            // its file open.
            state.Close();
        } else {
            EXPECT_FALSE(state.file) << c.what;
            EXPECT_EQ(state.frameCount, 0) << c.what;
        }
        EXPECT_EQ(OpenDescriptors(), descriptors) << c.what;
    }
    SerState missing;
    EXPECT_EQ(ReadSerHeader(m_dir.filePath(QStringLiteral("none.ser")), &missing), kSerCannotOpen);
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

// What a recording cut by a crash or a power loss leaves: a header that counts
// fewer frames than the file holds, or none at all.
TEST_F(SerFileTest, CutRecordingsOpenWithTheFramesTheyCount)
{
    struct Case
    {
        const char* what;
        int headerCount, framesInFile, extraBytes, expected;
    };
    // Frames here have 64 bytes. A count above 0 is believed even if more frames follow. A count
    // of 0 is worked out from the size: 4 * 64 + 40 bytes give 4 whole frames, while 40 bytes
    // alone give none and the movie is refused.
    const Case cases[] = {
        {"count short of the frames", 3, 5, 0, 3},
        {"count 0, whole frames", 0, 4, 0, 4},
        {"count 0, a frame cut short", 0, 4, 40, 4},
        {"count 0, no whole frame", 0, 0, 40, -1},
    };
    for (const Case& c : cases) {
        Movie movie;
        movie.count = c.framesInFile;
        QByteArray bytes = movie.Filled() + QByteArray(c.extraBytes, '\x7f');
        PutInt32(bytes, 38, c.headerCount);
        const QString path = Write(m_dir, QStringLiteral("cut.ser"), bytes);
        SerState state;
        if (c.expected < 0) {
            EXPECT_EQ(ReadSerHeader(path, &state), kSerInvalid) << c.what;
            continue;
        }
        ASSERT_EQ(ReadSerHeader(path, &state), kSerOk) << c.what;
        EXPECT_EQ(state.frameCount, c.expected) << c.what;
        // A negative selector names a frame outright: ~i, which is -i - 1, stands for frame i.
        // With 3 frames ~2 is -3 and shows frame 2, filled with 25.
        DibHandle last(ReadSerFrame(&state, ~(c.expected - 1)));
        ASSERT_TRUE(last) << c.what;
        EXPECT_EQ(Sample(last.get(), 0, 0, 0), (c.expected - 1) * 10 + 5) << c.what;
    }
}

// Viewing needs no write access and no sole hold: a read-only movie opens, two
// views of one movie open, and frames are deleted only where one view has it.
TEST_F(SerFileTest, ViewingSharesTheMovieAndDeletingNeedsItAlone)
{
    Movie movie;
    movie.count = 3;
    const QString path = Write(m_dir, QStringLiteral("movie.ser"), movie.Filled());
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    SerState first;
    ASSERT_EQ(ReadSerHeader(path, &first), kSerOk);
    SerState second;
    ASSERT_EQ(ReadSerHeader(path, &second), kSerOk);
    first.currentFrame = 1;
    EXPECT_FALSE(DeleteSerFrames(&first)) << "another view holds the movie";
    EXPECT_EQ(first.frameCount, 3);
    second.Close();
    // This works although the movie itself is read-only, because the deletion puts a new file in
    // its place and does not write into the old one.
    ASSERT_TRUE(DeleteSerFrames(&first));
    EXPECT_EQ(first.frameCount, 2);
    EXPECT_EQ(QFileInfo(path).size(), 178 + 2 * movie.FrameBytes());
    EXPECT_FALSE(QFileInfo(path).permissions() & QFile::WriteOwner) << "the new movie keeps the old one's mode";
    // The view reads on in the new movie.
    DibHandle frame(ReadSerFrame(&first, 1));
    ASSERT_TRUE(frame);
    // Deleting frame 1 moved the view back to frame 0, so stepping by 1 shows the new frame 1.
    // That is the former frame 2, filled with 2 * 10 + 5 = 25.
    EXPECT_EQ(Sample(frame.get(), 0, 0, 0), 25);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 1) << "no file is left beside the movie";
}

TEST_F(SerFileTest, SelectorsChooseAndClampTheFrame)
{
    Movie movie;
    movie.count = 10;
    const QString path = Write(m_dir, QStringLiteral("movie.ser"), movie.Filled());
    SerState state;
    ASSERT_EQ(ReadSerHeader(path, &state), kSerOk);
    struct Case
    {
        int from, which, expected;
    };
    // 0 goes to the first frame, 1 to the next and kSerPreviousFrame to the one before, each
    // stopping at the ends. Below zero the frame is named outright, so -5 is frame 4 and -100 is
    // clamped to frame 9. Another positive number, such as 7, stays where it is.
    const Case cases[] = {
        {0, kSerPreviousFrame, 0}, {9, 1, 9}, {2, -5, 4},  {0, -1, 0}, {3, 1, 4},
        {3, kSerPreviousFrame, 2}, {6, 0, 0}, {3, 7, 3},   {0, -100, 9},
    };
    for (const Case& c : cases) {
        state.currentFrame = c.from;
        DibHandle frame(ReadSerFrame(&state, c.which));
        ASSERT_TRUE(frame) << c.from << " " << c.which;
        // The frame number and the picture are checked apart, so a number that moves without its
        // pixels, or the reverse, is caught.
        EXPECT_EQ(state.currentFrame, c.expected) << c.from << " " << c.which;
        EXPECT_EQ(Sample(frame.get(), 3, 3, 1), c.expected * 10 + 5) << c.from << " " << c.which;
    }
}

TEST_F(SerFileTest, DepthsGiveTheirBitCounts)
{
    // Depths of 8, 10, 12, 14 and 16 give three times their value. The others go up to a full byte
    // size: 5 gives 24, while 9 and 15 give 48.
    const int depths[][2] = {{8, 24}, {10, 30}, {12, 36}, {14, 42}, {16, 48}, {5, 24}, {9, 48}, {15, 48}};
    for (const auto& d : depths) {
        Movie movie;
        movie.depth = d[0];
        const QString path = Write(m_dir, QStringLiteral("movie.ser"), movie.Filled());
        SerState state;
        ASSERT_EQ(ReadSerHeader(path, &state), kSerOk);
        DibHandle frame(ReadSerFrame(&state, 0));
        ASSERT_TRUE(frame) << d[0];
        EXPECT_EQ(frame->biBitCount, d[1]) << d[0];
        EXPECT_EQ(frame->biSize, 40u);
        EXPECT_GT(frame->biHeight, 0) << "bottom-up";
        EXPECT_EQ(frame->biSizeImage, DibStride(8, d[1]) * 8);
    }
}

TEST_F(SerFileTest, HighByteFirstSamplesAreSwappedOnlyWhenWide)
{
    UseCameraSdk(); // either way the two forms must agree
    std::mt19937 random(7);
    Movie movie{16, 12, 12, 8, 0, 2};
    QByteArray little = movie.Header();
    // Both files start from one header and differ only in the byte order flag and the order of
    // each sample's two bytes. Their decoded pictures must therefore be equal byte for byte.
    QByteArray big = little;
    PutInt32(big, 22, 1);
    for (qint64 i = 0; i < movie.count * movie.FrameBytes() / 2; ++i) {
        // The remainder keeps samples within the 12 bits the header declares.
        const std::uint16_t v = std::uint16_t(random() % 4096);
        little.append(char(v & 0xFF)).append(char(v >> 8));
        big.append(char(v >> 8)).append(char(v & 0xFF));
    }
    SerState a, b;
    ASSERT_EQ(ReadSerHeader(Write(m_dir, QStringLiteral("little.ser"), little), &a), kSerOk);
    ASSERT_EQ(ReadSerHeader(Write(m_dir, QStringLiteral("big.ser"), big), &b), kSerOk);
    for (int i = 0; i < 2; ++i) {
        DibHandle fa(ReadSerFrame(&a, ~i)), fb(ReadSerFrame(&b, ~i));
        ASSERT_TRUE(fa && fb);
        EXPECT_EQ(Pixels(fa.get()), Pixels(fb.get())) << "frame " << i;
    }

    // One byte per sample: the flag is no reason to swap anything.
    Movie eight{8, 8, 8};
    QByteArray plain = eight.Header();
    for (int i = 0; i < 64; ++i)
        plain.append(char(i * 3));
    QByteArray flagged = plain;
    PutInt32(flagged, 22, 1);
    SerState p, f;
    ASSERT_EQ(ReadSerHeader(Write(m_dir, QStringLiteral("plain.ser"), plain), &p), kSerOk);
    ASSERT_EQ(ReadSerHeader(Write(m_dir, QStringLiteral("flagged.ser"), flagged), &f), kSerOk);
    DibHandle fp(ReadSerFrame(&p, 0)), ff(ReadSerFrame(&f, 0));
    EXPECT_EQ(Pixels(fp.get()), Pixels(ff.get()));
    // The row starts 0, 3, 6, so a swap of neighbouring bytes would put 0 here, and a picture read
    // upside down would show a value from the last row.
    EXPECT_EQ(Sample(ff.get(), 1, 0, 0), 3) << "top row first on screen";
}

TEST_F(SerFileTest, EachBayerPatternDecodesAFlatColour)
{
    if (!UseCameraSdk())
        SkipOrFailWithoutTool("the simulated camera SDK is not built");
    // The top-down 2 x 2 cell of each colour id.
    const struct
    {
        int colourId;
        const char* cell;
    } patterns[] = {{8, "RGGB"}, {9, "GRBG"}, {10, "GBRG"}, {11, "BGGR"}};
    for (const auto& p : patterns) {
        Movie movie{16, 12, 8, p.colourId};
        QByteArray bytes = movie.Header();
        for (int y = 0; y < movie.height; ++y)
            for (int x = 0; x < movie.width; ++x) {
                // Row parity picks the half of the cell and column parity the letter in it: for
                // "GRBG" the sample at (1, 0) is letter 1, R, and the one at (0, 1) is letter 2,
                // B.
                const char letter = p.cell[(y % 2) * 2 + x % 2];
                bytes.append(char(letter == 'R' ? 200 : letter == 'G' ? 100 : 50));
            }
        SerState state;
        ASSERT_EQ(ReadSerHeader(Write(m_dir, QStringLiteral("bayer.ser"), bytes), &state), kSerOk);
        DibHandle frame(ReadSerFrame(&state, 0));
        ASSERT_TRUE(frame);
        // The two outermost rows and columns are left out, since samples there lack some of the
        // neighbours that interpolation draws on. The tolerance of 1 below allows for rounding.
        for (int y = 2; y < movie.height - 2; ++y)
            for (int x = 2; x < movie.width - 2; ++x) {
                EXPECT_NEAR(Sample(frame.get(), x, y, 2), 200, 1) << p.cell << " " << x << "," << y;
                EXPECT_NEAR(Sample(frame.get(), x, y, 1), 100, 1) << p.cell << " " << x << "," << y;
                EXPECT_NEAR(Sample(frame.get(), x, y, 0), 50, 1) << p.cell << " " << x << "," << y;
            }
    }
}

TEST_F(SerFileTest, MonochromeFramesMatchFfmpegsReading)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        SkipOrFailWithoutTool("ffmpeg is not installed");
    // The result is ignored on purpose: monochrome frames must come out the same with or without
    // the SDK's demosaicing.
    UseCameraSdk();
    Movie movie{24, 10, 8, 0, 0, 3};
    QByteArray bytes = movie.Header();
    std::mt19937 random(11);
    for (qint64 i = 0; i < movie.count * movie.FrameBytes(); ++i)
        bytes.append(char(random() & 0xFF));
    const QString path = Write(m_dir, QStringLiteral("mono.ser"), bytes);
    const QString raw = m_dir.filePath(QStringLiteral("mono.raw"));
    QProcess process;
    // The "gray" format writes one byte a sample without header or padding, so the output has the
    // same layout as the movie's frames and can be indexed by frame, row and column.
    process.start(ffmpeg, {"-v", "error", "-y", "-i", path, "-f", "rawvideo", "-pix_fmt", "gray", raw});
    ASSERT_TRUE(process.waitForFinished(60000 * kSlowBuildFactor));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QByteArray expected = Contents(raw);
    // Must hold before the loops below index into the output.
    ASSERT_EQ(expected.size(), movie.count * movie.FrameBytes());

    SerState state;
    ASSERT_EQ(ReadSerHeader(path, &state), kSerOk);
    for (int i = 0; i < movie.count; ++i) {
        // The first frame is chosen outright and the others by stepping on, as in playback, so a
        // step that skipped or repeated a frame would show against ffmpeg's order.
        DibHandle frame(ReadSerFrame(&state, i == 0 ? 0 : 1));
        ASSERT_TRUE(frame);
        for (int y = 0; y < movie.height; ++y)
            for (int x = 0; x < movie.width; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(Sample(frame.get(), x, y, c),
                              std::uint8_t(expected[int(i * movie.FrameBytes() + y * movie.width + x)]))
                        << "frame " << i << " at " << x << "," << y;
    }
}

// Large frames are read many rows a call, bottom row first into the picture:
// every row must land in its place whatever the batch edges, on any number of
// allowed cores. The rows differ (row y holds y + 1 in every sample), so a row
// read into another's place shows.
TEST_F(SerFileTest, LargeFramesKeepEveryRowInPlace)
{
    struct Case
    {
        int width, height, depth;
    };
    // The sizes also cover row padding. A picture row of 2053 pixels at 24 bits takes 6159 bytes,
    // one short of the multiple of four that bitmap rows need.
    const Case cases[] = {{1024, 4099, 16}, {2053, 2049, 8}, {3001, 1703, 12}};
    cpu_set_t all;
    CPU_ZERO(&all);
    // Keeps the cores this thread may use: the single core is picked from them, as core 0 may not
    // be allowed, and the mask is put back at the end.
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    for (const bool oneCore : {false, true}) {
        if (oneCore) {
            cpu_set_t one;
            CPU_ZERO(&one);
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &all)) {
                    CPU_SET(cpu, &one);
                    break;
                }
            // The mask holds for the calling thread and is inherited by threads it starts from now
            // on, so work split over threads shares this core too.
            ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        }
        for (const Case& c : cases) {
            Movie movie{c.width, c.height, c.depth, 0, 0, 2};
            QByteArray bytes = movie.Header();
            for (int frame = 0; frame < movie.count; ++frame)
                for (int y = 0; y < movie.height; ++y) {
                    // The mask keeps values within the samples, so they repeat every 256 rows at 8
                    // bits and every 4096 rows above that. The frame adds 7, so a row taken from
                    // the other frame differs as well.
                    const int value = (y + 1 + frame * 7) & (movie.SampleBytes() == 2 ? 0x0FFF : 0xFF);
                    QByteArray row(movie.width * movie.SampleBytes(), Qt::Uninitialized);
                    for (int x = 0; x < movie.width; ++x) {
                        if (movie.SampleBytes() == 2) {
                            row[2 * x] = char(value & 0xFF);
                            row[2 * x + 1] = char(value >> 8);
                        } else {
                            row[x] = char(value);
                        }
                    }
                    bytes.append(row);
                }
            const QString path = Write(m_dir, QStringLiteral("large.ser"), bytes);
            SerState state;
            ASSERT_EQ(ReadSerHeader(path, &state), kSerOk);
            DibHandle frame(ReadSerFrame(&state, -2)); // the second frame
            ASSERT_TRUE(frame);
            for (int y = 0; y < movie.height; ++y) {
                const int expected = (y + 1 + 7) & (movie.SampleBytes() == 2 ? 0x0FFF : 0xFF);
                // The first, middle and last column are enough to show a row that is misplaced or
                // shifted, without comparing millions of pixels.
                for (const int x : {0, movie.width / 2, movie.width - 1})
                    ASSERT_EQ(Sample(frame.get(), x, y, 1), expected)
                        << c.width << "x" << c.height << " row " << y << (oneCore ? " on one core" : "");
            }
        }
    }
    // Later tests run on the same thread and would otherwise stay on one core.
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

TEST_F(SerFileTest, DeletingKeepsTheFileConsistent)
{
    Movie movie;
    movie.count = 10;
    const qint64 s = movie.FrameBytes();
    const QString path = Write(m_dir, QStringLiteral("movie.ser"), movie.Filled());
    SerState state;
    ASSERT_EQ(ReadSerHeader(path, &state), kSerOk);

    // Frame 3 goes: stepping on shows the former frame 4.
    state.currentFrame = 3;
    ASSERT_TRUE(DeleteSerFrames(&state));
    // The view falls back to the frame before the deleted one, so that a step of 1 lands on the
    // frame that moved up into its place.
    EXPECT_EQ(state.currentFrame, 2);
    DibHandle next(ReadSerFrame(&state, 1));
    EXPECT_EQ(state.currentFrame, 3);
    EXPECT_EQ(Sample(next.get(), 0, 0, 0), 45);

    // The rest from the front, the back and the middle, down to the one frame left.
    const int order[] = {0, 7, 8, 3, 1, 0, 2, 0};
    // Nine frames are left and eight deletions follow. An index past the end is cut to the last
    // frame: when 8 comes up only 7 frames remain, so frame 6 goes.
    for (int current : order) {
        state.currentFrame = std::min(current, state.frameCount - 1);
        ASSERT_TRUE(DeleteSerFrames(&state)) << state.frameCount;
        const QByteArray bytes = Contents(path);
        EXPECT_EQ(bytes.size(), 178 + state.frameCount * s);
        EXPECT_EQ(std::uint8_t(bytes[38]), state.frameCount);
        // The header in memory must follow the file's, since the open view carries on with it
        // after the deletion.
        EXPECT_EQ(bytes.left(178), QByteArray(reinterpret_cast<const char*>(state.header.data()), 178));
    }
    ASSERT_EQ(state.frameCount, 1);

    const QByteArray last = Contents(path);
    EXPECT_FALSE(DeleteSerFrames(&state)) << "the only frame left";
    EXPECT_EQ(Contents(path), last);
    state.Close();
    // Opening the movie anew shows that the file on disk is valid by itself, not only through the
    // state that edited it.
    EXPECT_EQ(ReadSerHeader(path, &state), kSerOk);
}

// A SER trailer: each time as 64-bit little-endian, as the public layout has it.
QByteArray Trailer(const std::vector<std::int64_t>& times)
{
    QByteArray bytes;
    for (const std::int64_t t : times)
        for (int b = 0; b < 8; ++b)
            bytes.append(char(std::uint64_t(t) >> (8 * b)));
    return bytes;
}

// 2026-12-16 12:00 UTC, in 100 ns ticks since 0001-01-01.
constexpr std::int64_t kNoon = 639330192000000000LL;

// The frames' times follow the frames through deletions, from the middle, the end
// and the front: the file stays header, frames, one time a frame.
TEST_F(SerFileTest, DeletingAFrameTakesItsTimeOutOfTheTrailer)
{
    Movie movie;
    movie.count = 6;
    std::vector<std::int64_t> times;
    for (int i = 0; i < movie.count; ++i)
        times.push_back(kNoon + i * 333'333);
    const QString path = Write(m_dir, QStringLiteral("timed.ser"), movie.Filled() + Trailer(times));
    SerState state;
    ASSERT_EQ(ReadSerHeader(path, &state), kSerOk);
    EXPECT_EQ(state.frameCount, 6);
    EXPECT_EQ(ReadSerFrameTimes(state), times);

    std::vector<int> fills = {5, 15, 25, 35, 45, 55}; // the byte each frame is filled with
    // Each index counts in what is left by then: 2 of six frames, 4 as the last of five, 0 as the
    // first of four. The fills that remain are 15, 35 and 45.
    for (const int current : {2, 4, 0}) {
        state.currentFrame = current;
        ASSERT_TRUE(DeleteSerFrames(&state)) << current;
        times.erase(times.begin() + current);
        fills.erase(fills.begin() + current);
        const QByteArray bytes = Contents(path);
        // The trailer has no fixed place: it begins where the counted frames end and moves forward
        // by one frame with each deletion, besides losing 8 bytes itself.
        const qint64 frames = 178 + state.frameCount * movie.FrameBytes();
        ASSERT_EQ(bytes.size(), frames + state.frameCount * 8) << "after deleting " << current;
        EXPECT_EQ(bytes.mid(frames), Trailer(times)) << "after deleting " << current;
        for (int i = 0; i < state.frameCount; ++i)
            EXPECT_EQ(std::uint8_t(bytes[178 + i * movie.FrameBytes()]), fills[std::size_t(i)]);
        EXPECT_EQ(ReadSerFrameTimes(state), times);
    }
}

// Bytes past the counted frames are a trailer only when they are one date a frame
// in order: the frames a cut recording left past its count are not, and a
// deletion keeps them as they were.
TEST_F(SerFileTest, OnlyATrailerOfOneTimeAFrameIsTakenForOne)
{
    Movie movie;
    movie.count = 8; // a trailer of 64 bytes: as long as one frame past the count
    QByteArray ramp;
    for (int i = 0; i < 64; ++i)
        ramp.append(char(i));
    std::vector<std::int64_t> times;
    for (int i = 0; i < 8; ++i)
        times.push_back(kNoon + i * 400'000);
    std::vector<std::int64_t> back = times;
    std::swap(back[3], back[4]);
    const struct
    {
        const char* what;
        QByteArray past;
        bool trailer;
    } cases[] = {
        {"one time a frame", Trailer(times), true},
        {"a dark frame past the count", QByteArray(64, '\0'), false},
        {"a bright frame past the count", QByteArray(64, '\x55'), false},
        {"a ramp past the count", ramp, false},
        {"a time going back", Trailer(back), false},
        {"a time short", Trailer(times).left(56), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Write(m_dir, QStringLiteral("past.ser"), movie.Filled() + c.past);
        SerState state;
        ASSERT_EQ(ReadSerHeader(path, &state), kSerOk);
        EXPECT_EQ(ReadSerFrameTimes(state).empty(), !c.trailer);
        state.currentFrame = 1;
        ASSERT_TRUE(DeleteSerFrames(&state));
        const QByteArray bytes = Contents(path);
        const qint64 frames = 178 + 7 * movie.FrameBytes();
        if (c.trailer) {
            // Only the first case gets here, and the other cases had their bytes copied when the
            // table was built, so changing the times does not affect them.
            times.erase(times.begin() + 1);
            EXPECT_EQ(bytes.mid(frames), Trailer(times));
        } else {
            EXPECT_EQ(bytes.mid(frames), c.past);
        }
    }
}

TEST_F(SerFileTest, AFileThatCannotBeWrittenStaysAsItWas)
{
    Movie movie;
    movie.count = 4;
    const QString path = Write(m_dir, QStringLiteral("movie.ser"), movie.Filled());
    const QByteArray before = Contents(path);
    SerState state;
    ASSERT_EQ(ReadSerHeader(path, &state), kSerOk);
    // The movie's folder takes no new file.
    ReadOnlyFolder readOnly(m_dir.path());
    // If files can still be created in the folder, the deletion would succeed and the test would
    // say nothing about failing.
    if (!readOnly.Holds())
        SkipOrFailWithoutTool("the folder cannot be made read-only here");

    for (int current : {1, 3}) {
        state.currentFrame = current;
        EXPECT_FALSE(DeleteSerFrames(&state)) << current;
        // A failed deletion must leave the state as well as the file alone, or the view would
        // count frames that do not match the movie.
        EXPECT_EQ(state.frameCount, 4);
        EXPECT_EQ(state.currentFrame, current);
        EXPECT_EQ(Contents(path), before) << current;
    }
}

TEST_F(SerFileTest, FramesBeyondTwoGigabytesAreReadAndDeleted)
{
    Movie movie{8192, 8192, 16, 0, 0, 20};
    // A frame has 134,217,728 bytes, so the last one starts 2,550,136,832 bytes after the header.
    // That is beyond the 2,147,483,647 a signed 32-bit offset can reach.
    const qint64 s = movie.FrameBytes();
    const QString path = m_dir.filePath(QStringLiteral("large.ser"));
    {
        // The inner block closes the file, so the pattern is written out before the movie is
        // opened for reading.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(movie.Header());
        ASSERT_TRUE(file.resize(178 + 20 * s)); // sparse: nothing but the pattern is stored
        // Sample (x, 0) of the last frame holds x + 1, little-endian.
        ASSERT_TRUE(file.seek(178 + 19 * s));
        QByteArray row;
        for (int x = 0; x < 64; ++x)
            row.append(char((x + 1) & 0xFF)).append(char((x + 1) >> 8));
        file.write(row);
    }
    SerState state;
    ASSERT_EQ(ReadSerHeader(path, &state), kSerOk);
    DibHandle frame(ReadSerFrame(&state, -20));
    ASSERT_TRUE(frame);
    EXPECT_EQ(state.currentFrame, 19);
    for (int x = 0; x < 64; ++x)
        ASSERT_EQ(Sample(frame.get(), x, 0, 1), x + 1) << x;
    // This sample was never written. The gap in the sparse file reads as zero, which shows that
    // the pattern ends where it should.
    EXPECT_EQ(Sample(frame.get(), 64, 0, 1), 0);
    // Frees the picture before the deletion; at 48 bits a pixel it takes about 400 MB.
    frame.reset();

    ASSERT_TRUE(DeleteSerFrames(&state));
    EXPECT_EQ(QFileInfo(path).size(), 178 + 19 * s);
    EXPECT_EQ(state.frameCount, 19);
}

// A deletion killed at any moment leaves the old movie or the new one, whole: the
// header counts the frames there are, each frame is one of the movie's own and
// none appears twice.
TEST_F(SerFileTest, ADeletionKilledAtAnyMomentLeavesAWholeMovie)
{
    // The 24 frames come to about 12.6 MB. The highest fill is 23 * 10 + 5 = 235, so every frame
    // can still be told apart by its byte.
    Movie movie{512, 512, 16, 0, 0, 24};
    const QByteArray original = movie.Filled();
    const qint64 s = movie.FrameBytes();
    std::mt19937 random(118);
    int oldSeen = 0, newSeen = 0;
    for (int run = 0; run < 12; ++run) {
        // Each run starts from the whole movie again, as the run before may have left 23 frames.
        const QString path = Write(m_dir, QStringLiteral("movie.ser"), original);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SerState state;
            // The child leaves by _exit so that destructors and exit handlers do not run in it;
            // they would remove the temporary folder the parent still uses.
            if (ReadSerHeader(path, &state) != kSerOk)
                ::_exit(2);
            state.currentFrame = 5;
            ::_exit(DeleteSerFrames(&state) ? 0 : 3);
        }
        ::usleep(useconds_t(std::uniform_int_distribution<int>(0, 30000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Being killed or finishing with 0 are both fine, depending on when the signal lands.
        // Codes 2 and 3 mean that the child could not open the movie or that the deletion itself
        // failed.
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "run " << run;

        const QByteArray bytes = Contents(path);
        ASSERT_GE(bytes.size(), 178) << "run " << run;
        const int count = std::uint8_t(bytes[38]);
        ASSERT_TRUE(count == 24 || count == 23) << "run " << run << ": " << count;
        ASSERT_EQ(bytes.size(), 178 + count * s) << "run " << run;
        (count == 24 ? oldSeen : newSeen)++;
        for (int i = 0; i < count; ++i) {
            // The new movie lacks frame 5, so from there on each place holds the next original
            // frame: place 5 has frame 6, filled with 65.
            const int source = count == 24 || i < 5 ? i : i + 1;
            ASSERT_EQ(bytes.mid(178 + i * s, s), QByteArray(s, char(source * 10 + 5))) << "run " << run << " frame " << i;
        }
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files))
            if (name != QLatin1String("movie.ser"))
                QFile::remove(m_dir.filePath(name)); // a new movie the kill left unfinished
    }
    EXPECT_GT(oldSeen + newSeen, 0);
}

TEST_F(SerFileTest, TheFirstFrameIsLoadedAndTheFileClosed)
{
    Movie movie;
    movie.count = 3;
    const QString path = Write(m_dir, QStringLiteral("movie.ser"), movie.Filled());
    const int descriptors = OpenDescriptors();
    DibHandle first(LoadSerFirstFrame(path));
    ASSERT_TRUE(first);
    EXPECT_EQ(Sample(first.get(), 0, 0, 0), 5);
    // The picture is still held here, so it has to be a copy in memory that needs no open file.
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_FALSE(LoadSerFirstFrame(m_dir.filePath(QStringLiteral("none.ser"))));
}

} // namespace

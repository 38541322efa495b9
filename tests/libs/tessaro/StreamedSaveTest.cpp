// Large files are written as they are encoded and converted at memory speed: the
// file a streamed save (TIFF, PNG) leaves is the one the writer makes in memory, a save that
// cannot be written whole leaves the old file as it was, and the channel-order
// kernels match the plain loop for every length.

#include "TestImages.h"

#include "libs/tessaro/ChannelOrder.h"
#include "libs/tessaro/Codecs.h"
#include "libs/tessaro/Tessaro.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Checks the fast paths against simple references. The channel kernels are compared with a plain
// loop, including odd addresses and guard bytes behind the output. Streamed TIFF and PNG saves are
// compared byte for byte with what the codec encodes into memory from the same image, options and
// extra block. For failing writes, FileSizeLimit lowers the process's file-size limit while a
// noisy image is saved over a good file; afterwards that file must be unchanged and alone in its
// directory.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs each kernel on the same input, once at the start of the buffer and once a byte further on.
// A length of 0 must write nothing; the small lengths and the odd ones exercise the remainder that
// a vector loop leaves over.
TEST(ChannelOrder, MatchesThePlainLoopForEveryLengthAndNeverWritesPastTheEnd)
{
    // Fills the spare bytes behind each output. A kernel that stores a whole vector too many
    // changes one of them.
    constexpr std::uint8_t kGuard = 0xA5;
    for (std::size_t pixels : {0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 37, 101}) {
        for (std::size_t misalign : {0, 1}) {
            std::vector<std::uint8_t> in(misalign + pixels * 6 + 16);
            // 37 is odd, so 256 neighbouring bytes are all different and a sample taken from the
            // wrong place shows up.
            for (std::size_t i = 0; i < in.size(); ++i)
                in[i] = std::uint8_t(i * 37 + 11);
            const std::uint8_t* from = in.data() + misalign;

            std::vector<std::uint8_t> out(misalign + pixels * 3 + 16, kGuard);
            tessaro::ReverseChannels8(from, out.data() + misalign, pixels);
            // The bytes 1, 2, 3 of a pixel must come out as 3, 2, 1.
            for (std::size_t p = 0; p < pixels; ++p)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(out[misalign + 3 * p + c], from[3 * p + 2 - c]) << pixels << " pixels, pixel " << p;
            for (std::size_t i = misalign + pixels * 3; i < out.size(); ++i)
                ASSERT_EQ(out[i], kGuard) << pixels << " pixels: written past the end";

            // The 16-bit kernel also caps each sample at this value: 0x9000 becomes 0x7F00, while
            // 0x1234 passes unchanged. The input has words on both sides of it.
            const std::uint16_t limit = 0x7F00;
            std::vector<std::uint8_t> deep(misalign + pixels * 6 + 16, kGuard);
            tessaro::ReverseChannels16(from, deep.data() + misalign, pixels, limit);
            for (std::size_t p = 0; p < pixels; ++p) {
                for (int c = 0; c < 3; ++c) {
                    std::uint16_t want, got;
                    // Copied with memcpy because the address is odd when misalign is 1, and
                    // reading a uint16_t there directly would be undefined.
                    std::memcpy(&want, from + 6 * p + 2 * (2 - c), 2);
                    std::memcpy(&got, deep.data() + misalign + 6 * p + 2 * c, 2);
                    ASSERT_EQ(got, std::min(want, limit)) << pixels << " pixels, pixel " << p;
                }
            }
            for (std::size_t i = misalign + pixels * 6; i < deep.size(); ++i)
                ASSERT_EQ(deep[i], kGuard) << pixels << " pixels: written past the end";

            // The byte reversal of whole pixels, and both reversals in place.
            std::vector<std::uint8_t> bytes(deep.size(), kGuard);
            // Reverses all six bytes of a pixel, so both the channel order and the byte order
            // within each sample change: 1 2 3 4 5 6 becomes 6 5 4 3 2 1.
            tessaro::ReversePixelBytes6(from, bytes.data() + misalign, pixels);
            std::vector<std::uint8_t> inPlace(in.begin(), in.begin() + std::ptrdiff_t(misalign + pixels * 6));
            // Gives the in-place buffer the same length and the same guard tail as the other
            // output, so that one comparison covers both pixels and guards.
            inPlace.resize(bytes.size(), kGuard);
            tessaro::ReversePixelBytes6(inPlace.data() + misalign, inPlace.data() + misalign, pixels);
            for (std::size_t p = 0; p < pixels; ++p)
                for (int k = 0; k < 6; ++k)
                    ASSERT_EQ(bytes[misalign + 6 * p + k], from[6 * p + 5 - k]) << pixels << " pixels, pixel " << p;
            // Starts at misalign because the byte before it differs by design: in one buffer it
            // comes from the input, in the other it is the guard.
            EXPECT_EQ(std::vector<std::uint8_t>(inPlace.begin() + std::ptrdiff_t(misalign), inPlace.end()),
                      std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(misalign), bytes.end()));

            // Holds exactly the pixels with no spare bytes. The result is compared with out, which
            // has already been checked against the loop above.
            std::vector<std::uint8_t> narrow(from, from + pixels * 3);
            tessaro::ReverseChannels8(narrow.data(), narrow.data(), pixels);
            EXPECT_TRUE(std::equal(narrow.begin(), narrow.end(), out.begin() + std::ptrdiff_t(misalign)));
        }
    }
}

// One row of the comparison below: the codec that encodes in memory, and the extension and option
// that lead Tessaro_Save to the same encoder.
struct StreamedFormat
{
    const char* extension;
    int format;
    // A function that returns the codec, so the table can name codecs without calling anything
    // until a row is used.
    const tessaro::ImageCodec& (*codec)();
    int option;
};

// Encodes every fixture twice from the same record, first straight through the codec into
// inMemory.output, then through Tessaro_Save to a file, and requires equal bytes.
TEST(StreamedSave, IsByteForByteTheFileMadeInMemory)
{
    const StreamedFormat formats[] = {
        {"tif", TESSARO_FMT_TIFF, tessaro::TiffCodec, 0}, {"tif", TESSARO_FMT_TIFF, tessaro::TiffCodec, 1},
        {"tif", TESSARO_FMT_TIFF, tessaro::TiffCodec, 2}, {"png", TESSARO_FMT_PNG, tessaro::PngCodec, 1},
        {"png", TESSARO_FMT_PNG, tessaro::PngCodec, 6},   {"png", TESSARO_FMT_PNG, tessaro::PngCodec, 9},
    };
    QTemporaryDir dir;
    for (const StreamedFormat& f : formats) {
        for (Fixture fixture : {Fixture::Bilevel, Fixture::Palette4, Fixture::Grey8, Fixture::Rgb24, Fixture::Rgb32,
                                Fixture::Rgb48, Fixture::Rgb36}) {
            // Wide enough for several strips and buffers, and the vector paths' tails.
            DibHandle image = MakeFixture(fixture, 1003, 211);
            // An extra block that travels inside the file. It is handed over as measurements in
            // memory and as ExtraData in the save; if only one side had it, the files would
            // differ.
            std::vector<std::uint8_t> block(5000);
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = std::uint8_t(i * 13);

            ImageFileInfo info{};
            info.format = f.format;
            info.options.option = f.option;
            tessaro::EncodeJob inMemory;
            inMemory.image = image.get();
            inMemory.info = &info;
            inMemory.extension = QString::fromLatin1(f.extension);
            inMemory.measurements = tessaro::Bytes(block.data(), block.size());
            ASSERT_TRUE(f.codec().Encode(inMemory)) << inMemory.error.toStdString();

            const QString path = dir.filePath(QStringLiteral("streamed.") + QLatin1StringView(f.extension));
            info.ExtraData = block.data();
            info.ExtraSize = std::uint32_t(block.size());
            ASSERT_EQ(Tessaro_Save(path, image.get(), &info), 1) << info.Error().toStdString();
            // The record only borrowed the block, which the vector still owns, so the pointer is
            // taken out again after the save.
            info.ExtraData = nullptr;
            info.ExtraSize = 0;

            const QByteArray written = ReadAll(path);
            const std::string label = std::string(f.extension) + " option " + std::to_string(f.option) + " " +
                                      FixtureName(fixture);
            // Fatal, because the loop below indexes the written bytes up to the length of the
            // in-memory output.
            ASSERT_EQ(std::size_t(written.size()), inMemory.output.size()) << label;
            std::size_t firstDifference = 0;
            // Stops at the first unequal byte, so a failure reports an offset instead of printing
            // two whole files. Equal files end at the full size.
            while (firstDifference < inMemory.output.size() &&
                   std::uint8_t(written[qsizetype(firstDifference)]) == inMemory.output[firstDifference])
                ++firstDifference;
            EXPECT_EQ(firstDifference, inMemory.output.size()) << label;
        }
    }
}

// The file-size limit makes every write past it fail (EFBIG) as a full disk would.
class FileSizeLimit
{
public:
    // Lowers the limit for the whole process, so other threads' writes are affected too. Keep the
    // object's scope down to the save under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default SIGXFSZ ends the process. Once it is ignored, the write returns an error that
        // the save can handle.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        // Starts from the old values so that only the soft limit changes. A process without
        // privileges may raise its soft limit again up to the hard one, but could not undo a
        // lowered hard limit.
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit goes back first and the handler second; the other way round, a write between
        // the two could still end the process.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // Left for the test to assert, since GoogleTest's fatal assertions cannot be used in a
    // constructor.
    bool IsSet() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_set = false;
};

// First saves a small valid file, then tries to replace it with an image too large for the limit,
// and checks the error, the old bytes and the directory.
TEST(StreamedSave, AFailedWriteKeepsTheOldFileAndLeavesNothingBeside)
{
    for (const char* extension : {"tif", "png"}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.") + QLatin1StringView(extension));
        DibHandle small = MakeFixture(Fixture::Rgb24);
        ImageFileInfo info{};
        ASSERT_EQ(Tessaro_Save(path, small.get(), &info), 1);
        const QByteArray before = ReadAll(path);

        // About 5.4 MB of noise, which no compression brings under the limit.
        DibHandle large(DibCreate(1500, 600, 48));
        // A fixed seed gives the same noise on every run. Only the top byte of the generator is
        // used, because its low bits repeat after short periods and would compress.
        std::uint32_t state = 1;
        for (int y = 0; y < 600; ++y)
            for (std::size_t i = 0; i < DibStride(large.get()); ++i)
                DibRow(large.get(), y)[i] = std::uint8_t((state = state * 1664525u + 1013904223u) >> 24);
        {
            // 1 << 20 is 1,048,576 bytes, against 1500 * 600 * 6 = 5,400,000 bytes of samples. The
            // inner block lifts the limit before the files are read back.
            FileSizeLimit limit(1 << 20);
            ASSERT_TRUE(limit.IsSet());
            ImageFileInfo save{};
            save.options.option = 1;
            EXPECT_EQ(Tessaro_Save(path, large.get(), &save), 0) << extension;
            // Only the beginning is compared, because the text after the colon is the reason for
            // the failure.
            EXPECT_TRUE(save.Error().startsWith(QStringLiteral("cannot write the file: "))) << save.Error().toStdString();
        }
        EXPECT_EQ(ReadAll(path), before) << extension;
        // Hidden files are listed too, so a leftover temporary file whose name starts with a dot
        // is also found. The section call cuts the path down to its last part, for example
        // kept.tif.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{path.section(QLatin1Char('/'), -1)})
            << extension;
    }
}

// Large images take the roads that share their work among threads: TIFF strips
// made on one thread and written on another, PNG filters chosen ahead. A write
// that fails there fails the save just the same.
TEST(StreamedSave, AFailedWriteOfALargeImageKeepsTheOldFile)
{
    // 2000 * 1500 * 6 = 18,000,000 bytes of samples. The image is filled once and shared by all
    // the rows, since a save only reads it.
    DibHandle large(DibCreate(2000, 1500, 48));
    std::uint32_t state = 7;
    for (int y = 0; y < 1500; ++y)
        for (std::size_t i = 0; i < DibStride(large.get()); ++i)
            DibRow(large.get(), y)[i] = std::uint8_t((state = state * 1664525u + 1013904223u) >> 24);
    struct Road
    {
        const char* extension;
        int option;
    };
    for (const Road road : {Road{"tif", 0}, Road{"tif", 2}, Road{"png", 6}}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kept.") + QLatin1StringView(road.extension));
        DibHandle small = MakeFixture(Fixture::Rgb24);
        ImageFileInfo info{};
        ASSERT_EQ(Tessaro_Save(path, small.get(), &info), 1);
        const QByteArray before = ReadAll(path);
        {
            // 4,194,304 bytes, so several megabytes can be written before the failure, which then
            // strikes in the middle of the work.
            FileSizeLimit limit(4 << 20);
            ASSERT_TRUE(limit.IsSet());
            ImageFileInfo save{};
            save.options.option = road.option;
            EXPECT_EQ(Tessaro_Save(path, large.get(), &save), 0) << road.extension << road.option;
            EXPECT_TRUE(save.Error().startsWith(QStringLiteral("cannot write the file: "))) << save.Error().toStdString();
        }
        EXPECT_EQ(ReadAll(path), before) << road.extension << road.option;
        // A temporary file left by the aborted save would appear here as a second entry.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{path.section(QLatin1Char('/'), -1)})
            << road.extension << road.option;
    }
}

} // namespace

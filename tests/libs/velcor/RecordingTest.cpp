// Recordings and video files written by the library, read back by ffprobe and by
// the SER layout the program's reader expects.

#include "tests/libs/velcor/VelcorTestSupport.h"

#include "libs/velcor/CaptureErrors.h"
#include "libs/velcor/core/LibrarySettings.h"
#include "libs/velcor/core/PixelOps.h"
#include "libs/velcor/core/Picture.h"
#include "libs/velcor/record/Recorder.h"
#include "libs/velcor/record/SerWriter.h"
#include "libs/velcor/record/VideoWriter.h"
#include "libs/velcor/sources/TestPattern.h"
#include "platform/Messages.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using namespace velcor_test;

namespace {

struct SerHeader
{
    QByteArray id;
    std::int32_t colourId, byteOrder, width, height, depth, frames;
};

SerHeader ReadSerHeader(const QByteArray& file)
{
    SerHeader h{};
    if (file.size() < 178)
        return h;
    auto at = [&](int offset) {
        std::int32_t v;
        std::memcpy(&v, file.constData() + offset, 4);
        return v;
    };
    h.id = file.left(14);
    h.colourId = at(18);
    h.byteOrder = at(22);
    h.width = at(26);
    h.height = at(30);
    h.depth = at(34);
    h.frames = at(38);
    return h;
}

// ffprobe's length of the whole file in seconds; 0 when it gives none.
double FormatDuration(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of",
                                            "default=noprint_wrappers=1:nokey=1", path});
    if (!probe.waitForFinished(60000 * kSlowBuildFactor))
        return 0;
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toDouble();
}

HVELCOR OpenSimulated(NoticeLog& frame, NoticeLog& view)
{
    std::u16string path = u"sim:vid_5a50&pid_0100#uvc", name = u"sim";
    VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, 0, nullptr};
    HVELCOR h = velcor_device(&frame, &view, &desc);
    if (h && velcor_start(h, nullptr) == 0)
        WaitUntil([&] { return velcor_fsource(h) != 0; });
    return h;
}

TEST(Recording, SerRecordingReadsBackWithItsHeaderAndFrames)
{
    QTemporaryDir dir;
    NoticeLog frame, view;
    HVELCOR h = OpenSimulated(frame, view);
    ASSERT_TRUE(h);
    const QString path = dir.filePath("clip.ser");
    const std::u16string p = path.toStdU16String();
    ASSERT_EQ(velcor_start_capture_astro(h, p.c_str(), 0, 6), 0);
    EXPECT_TRUE(velcor_fcapturing(h));
    EXPECT_EQ(velcor_get_framelimit(h), 6);
    // The frame limit ends the recording by itself, with a capture-state notice.
    ASSERT_TRUE(WaitUntil([&] { return !velcor_fcapturing(h); }));
    ASSERT_TRUE(WaitUntil([&] {
        const Notice* n = view.Last(wm::CaptureMessage3);
        return n && n->wParam == VELCOR_CAPTURE_STOPPED;
    }));
    EXPECT_EQ(velcor_get_framecount(h), 6);
    char16_t written[260] = {};
    ASSERT_EQ(velcor_filepath(h, written), 0);
    EXPECT_EQ(QString::fromUtf16(written), path);
    velcor_free(h);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const SerHeader header = ReadSerHeader(bytes);
    EXPECT_EQ(header.id, "LUCAM-RECORDER");
    EXPECT_EQ(header.colourId, 8); // RGGB mosaic of the colour frames
    EXPECT_EQ(header.byteOrder, 0);
    EXPECT_EQ(header.width, 640);
    EXPECT_EQ(header.height, 480);
    EXPECT_EQ(header.depth, 8);
    EXPECT_EQ(header.frames, 6);
    const qsizetype frameBytes = 640 * 480;
    ASSERT_EQ(bytes.size(), 178 + 6 * frameBytes + 6 * 8) << "six frames and their times";

    // Each frame is the mosaic of a pattern frame, top row first, in sequence.
    velcor::Picture picture(640, 480, 8);
    velcor::TestPattern pattern;
    std::vector<std::uint8_t> mosaic(static_cast<std::size_t>(frameBytes));
    int first = -1;
    for (int s = 0; s < 2000 && first < 0; ++s) {
        pattern.Render(picture, std::uint32_t(s));
        velcor::MosaicFromBgr(picture, velcor::kPatternRGGB, mosaic.data(), 8);
        if (std::memcmp(mosaic.data(), bytes.constData() + 178, std::size_t(frameBytes)) == 0)
            first = s;
    }
    ASSERT_GE(first, 0) << "the first frame is a pattern frame";
    for (int i = 1; i < 6; ++i) {
        pattern.Render(picture, std::uint32_t(first + i));
        velcor::MosaicFromBgr(picture, velcor::kPatternRGGB, mosaic.data(), 8);
        EXPECT_EQ(std::memcmp(mosaic.data(), bytes.constData() + 178 + i * frameBytes, std::size_t(frameBytes)), 0)
            << "frame " << i;
    }
}

// The byte order and stretch of 16-bit SER samples, as the SER options dialog
// stores them for the library.
void SetSerOptions(int byteOrder, int stretch)
{
    velcor::LibrarySettings::Instance().SetInt("SerByteOrder", byteOrder);
    velcor::LibrarySettings::Instance().SetInt("SerStretch", stretch);
}

TEST(Recording, SerKeepsARawCamerasOwnMosaic)
{
    QTemporaryDir dir;
    SetSerOptions(0, 0);
    velcor::Picture frame(8, 6, 16);
    ASSERT_TRUE(frame.AttachRaw(velcor::kPatternGBRG, 12));
    auto* raw = reinterpret_cast<std::uint16_t*>(frame.Raw());
    for (int i = 0; i < 48; ++i)
        raw[i] = std::uint16_t(i * 80);
    velcor::SerWriter writer;
    const QString path = dir.filePath("raw.ser");
    ASSERT_EQ(writer.Open(path, frame, false, "cam"), 0);
    ASSERT_EQ(writer.Write(frame, 0), 0);
    ASSERT_EQ(writer.Write(frame, 40000), 0);
    ASSERT_EQ(writer.Close(), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const SerHeader header = ReadSerHeader(bytes);
    EXPECT_EQ(header.colourId, 10);
    EXPECT_EQ(header.depth, 12);
    EXPECT_EQ(header.frames, 2);
    ASSERT_EQ(bytes.size(), 178 + 2 * 8 * 6 * 2 + 2 * 8);
    EXPECT_EQ(std::memcmp(bytes.constData() + 178, frame.Raw(), 96), 0);

    // A file that never got a frame leaves nothing behind.
    velcor::SerWriter empty;
    ASSERT_EQ(empty.Open(dir.filePath("empty.ser"), frame, false, ""), 0);
    EXPECT_LT(empty.Close(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("empty.ser")));
}

// A SER file of `frame` written with the given options: its header and samples.
QByteArray WriteSer(const QString& path, const velcor::Picture& frame)
{
    velcor::SerWriter writer;
    if (writer.Open(path, frame, false, "sim") != 0 || writer.Write(frame, 0) != 0 || writer.Close() != 0)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::uint16_t SampleAt(const QByteArray& file, int index, bool bigEndian)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.constData() + 178 + index * 2);
    return bigEndian ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
}

TEST(Recording, SerByteOrderAndStretchOfSixteenBitSamples)
{
    QTemporaryDir dir;
    // A 16-bit colour frame of the simulated camera's pattern, and a 12-bit raw one.
    velcor::Picture picture(16, 8, 16);
    velcor::TestPattern().Render(picture, 7);
    std::vector<std::uint8_t> mosaic(16 * 8 * 2);
    velcor::MosaicFromBgr(picture, velcor::kPatternRGGB, mosaic.data(), 16);
    velcor::Picture raw(4, 2, 16);
    ASSERT_TRUE(raw.AttachRaw(velcor::kPatternGBRG, 12));
    const std::uint16_t rawSamples[8] = {0, 1, 2048, 4095, 100, 4000, 7, 3000};
    std::memcpy(raw.Raw(), rawSamples, sizeof rawSamples);

    struct Row { int byteOrder, stretch; };
    for (const Row r : {Row{1, 1}, Row{1, 0}, Row{0, 1}, Row{0, 0}}) {
        SetSerOptions(r.byteOrder, r.stretch);
        const QByteArray colour = WriteSer(dir.filePath("colour.ser"), picture);
        ASSERT_EQ(colour.size(), 178 + 16 * 8 * 2 + 8);
        EXPECT_EQ(ReadSerHeader(colour).byteOrder, r.byteOrder);
        EXPECT_EQ(ReadSerHeader(colour).depth, 16);
        const auto* expected = reinterpret_cast<const std::uint16_t*>(mosaic.data());
        for (int i = 0; i < 16 * 8; ++i)
            ASSERT_EQ(SampleAt(colour, i, r.byteOrder == 1), expected[i]) << i;

        const QByteArray twelve = WriteSer(dir.filePath("raw.ser"), raw);
        ASSERT_EQ(twelve.size(), 178 + 8 * 2 + 8);
        EXPECT_EQ(ReadSerHeader(twelve).depth, r.stretch ? 16 : 12);
        for (int i = 0; i < 8; ++i) {
            const std::uint16_t want = r.stretch ? std::uint16_t((rawSamples[i] * 65535u + 2047) / 4095) : rawSamples[i];
            EXPECT_EQ(SampleAt(twelve, i, r.byteOrder == 1), want) << i;
        }
    }
    // 8-bit samples have no byte order.
    SetSerOptions(1, 1);
    velcor::Picture eight(4, 2, 8);
    EXPECT_EQ(ReadSerHeader(WriteSer(dir.filePath("eight.ser"), eight)).byteOrder, 0);
}

TEST(Recording, SerOptionsThatAreNoNumberCountAsOne)
{
    velcor::LibrarySettings::Instance().SetText("SerByteOrder", "0");
    velcor::LibrarySettings::Instance().SetText("SerStretch", "0");
    QTemporaryDir dir;
    velcor::Picture raw(2, 2, 16);
    ASSERT_TRUE(raw.AttachRaw(velcor::kPatternRGGB, 10));
    const std::uint16_t samples[4] = {1023, 0, 0, 0};
    std::memcpy(raw.Raw(), samples, sizeof samples);
    const QByteArray file = WriteSer(dir.filePath("a.ser"), raw);
    ASSERT_EQ(file.size(), 178 + 8 + 8);
    EXPECT_EQ(ReadSerHeader(file).byteOrder, 1);
    EXPECT_EQ(ReadSerHeader(file).depth, 16);
    EXPECT_EQ(SampleAt(file, 0, true), 65535);
}

TEST(Recording, VideoRecordingsReadBackInFfprobe)
{
    QTemporaryDir dir;
    NoticeLog frame, view;
    HVELCOR h = OpenSimulated(frame, view);
    ASSERT_TRUE(h);
    for (const char* name : {"clip.avi", "clip.mp4"}) {
        const QString path = dir.filePath(name);
        const std::u16string p = path.toStdU16String();
        ASSERT_EQ(velcor_start_capture_astro(h, p.c_str(), 0, 8), 0);
        ASSERT_TRUE(WaitUntil([&] { return !velcor_fcapturing(h); }));
        EXPECT_EQ(Probe(path, "width"), "640");
        EXPECT_EQ(Probe(path, "height"), "480");
        EXPECT_EQ(Probe(path, "nb_read_frames"), "8");
        EXPECT_EQ(Probe(path, "codec_name"), QString(name).endsWith(".avi") ? "mjpeg" : "h264");
    }
    // A folder that does not exist refuses the recording at once.
    const std::u16string bad = dir.filePath("no/such/folder/clip.ser").toStdU16String();
    EXPECT_LT(velcor_start_capture_astro(h, bad.c_str(), 0, 0), 0);
    EXPECT_FALSE(velcor_fcapturing(h));
    velcor_free(h);
}

TEST(Recording, TheVideoWriterWritesWhatFfprobeReads)
{
    QTemporaryDir dir;
    const struct
    {
        const char* name;
        int quality;
        const char* codec;
    } cases[] = {{"mjpeg.avi", 80, "mjpeg"}, {"raw.avi", -1, "rawvideo"}, {"h264.mp4", 80, "h264"}};
    velcor::Picture picture(64, 48, 8);
    velcor::TestPattern pattern;
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        const std::u16string p = path.toStdU16String();
        VelcorAviWriter* writer = velcor_avi_open(p.c_str(), 64, 48, c.quality, 5);
        ASSERT_TRUE(writer) << c.name;
        for (int i = 0; i < 10; ++i) {
            pattern.Render(picture, std::uint32_t(i));
            ASSERT_EQ(velcor_avi_write(writer, picture.Data()), 0);
        }
        ASSERT_EQ(velcor_avi_close(writer), 0);
        EXPECT_EQ(Probe(path, "codec_name"), c.codec) << c.name;
        EXPECT_EQ(Probe(path, "width"), "64");
        EXPECT_EQ(Probe(path, "height"), "48");
        EXPECT_EQ(Probe(path, "r_frame_rate"), "5/1");
        EXPECT_EQ(Probe(path, "nb_read_frames"), "10");
    }
    // The uncompressed file keeps the picture upright and exact: frame 0 decoded
    // by ffmpeg equals pattern frame 0.
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", dir.filePath("raw.avi"), "-frames:v", "1", "-f", "rawvideo",
                            "-pix_fmt", "bgr24", "-"});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000 * kSlowBuildFactor));
    const QByteArray decoded = ffmpeg.readAllStandardOutput();
    ASSERT_EQ(decoded.size(), 64 * 48 * 3);
    pattern.Render(picture, 0);
    for (int y = 0; y < 48; ++y)
        ASSERT_EQ(std::memcmp(decoded.constData() + y * 64 * 3, picture.Row(y), 64 * 3), 0) << "row " << y;

    // Bad arguments give no writer and no file.
    const std::u16string p = dir.filePath("bad.avi").toStdU16String();
    EXPECT_FALSE(velcor_avi_open(p.c_str(), 0, 48, 80, 5));
    EXPECT_FALSE(velcor_avi_open(p.c_str(), 64, 48, 80, 0));
    const std::u16string unknown = dir.filePath("clip.xyz").toStdU16String();
    EXPECT_FALSE(velcor_avi_open(unknown.c_str(), 64, 48, 80, 5));
    EXPECT_FALSE(QFile::exists(dir.filePath("bad.avi")));
}

TEST(Recording, AnExistingFileIsReplacedOnlyWhenTheNewOneIsComplete)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.avi");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("good old file");
    old.close();
    const std::u16string p = path.toStdU16String();
    VelcorAviWriter* writer = velcor_avi_open(p.c_str(), 32, 32, 80, 5);
    ASSERT_TRUE(writer);
    velcor::Picture picture(32, 32, 8);
    velcor::TestPattern().Render(picture, 0);
    ASSERT_EQ(velcor_avi_write(writer, picture.Data()), 0);
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), "good old file"); // still the old file while writing
    ASSERT_EQ(velcor_avi_close(writer), 0);
    EXPECT_EQ(Probe(path, "nb_read_frames"), "1");
}

} // namespace

namespace {

TEST(Recording, AQuickRecordingNamesItselfFromTheLibrarysSettings)
{
    NoticeLog frame, view;
    HVELCOR h = OpenSimulated(frame, view);
    ASSERT_TRUE(h);
    char16_t folder[260] = {};
    ASSERT_EQ(velcor_record_dir(folder), 0);
    const QString dir = QString::fromUtf16(folder);
    EXPECT_FALSE(dir.isEmpty());
    std::int32_t showRename = 0;
    ASSERT_EQ(velcor_start_capture_micro(h, 1, &showRename), 0);
    ASSERT_TRUE(WaitUntil([&] { return velcor_get_framecount(h) >= 3; }));
    EXPECT_GT(velcor_filesize(h), 0);
    ASSERT_EQ(velcor_stop_capture(h), 0);
    EXPECT_FALSE(velcor_fcapturing(h));
    char16_t path[260] = {};
    ASSERT_EQ(velcor_filepath(h, path), 0);
    const QString file = QString::fromUtf16(path);
    EXPECT_TRUE(file.startsWith(dir));
    EXPECT_TRUE(file.endsWith(".mp4"));
    EXPECT_EQ(Probe(file, "codec_name"), "h264");
    // Recording needs a running source.
    velcor_stop(h, 0);
    EXPECT_LT(velcor_start_capture_micro(h, 1, &showRename), 0);
    velcor_free(h);
}

} // namespace

namespace {

std::int64_t Int64At(const QByteArray& bytes, int offset)
{
    std::int64_t v = 0;
    std::memcpy(&v, bytes.constData() + offset, 8);
    return v;
}

// The time stamps trailer of a SER file as its public layout has it: after the
// last frame, one 64-bit little-endian time a frame (100 ns ticks since 0001-01-01
// UTC). Empty when the bytes past the frames are not exactly that.
std::vector<std::int64_t> SerTrailer(const QByteArray& file)
{
    const SerHeader h = ReadSerHeader(file);
    const qsizetype frameBytes = qsizetype(h.width) * h.height * (h.depth > 8 ? 2 : 1);
    const qsizetype trailerAt = 178 + qsizetype(h.frames) * frameBytes;
    if (h.frames <= 0 || file.size() != trailerAt + qsizetype(h.frames) * 8)
        return {};
    std::vector<std::int64_t> times;
    for (int i = 0; i < h.frames; ++i) {
        std::uint64_t v = 0;
        for (int b = 7; b >= 0; --b)
            v = v << 8 | std::uint8_t(file[trailerAt + i * 8 + b]);
        times.push_back(std::int64_t(v));
    }
    return times;
}

// A disk that fills during the recording: it stops by itself with the system's
// reason, and the file keeps every whole frame written before (the SER header
// counting exactly those), readable by FFmpeg without a complaint.
TEST(Recording, AFullDiskStopsTheRecordingAndKeepsWhatWasWritten)
{
    QTemporaryDir dir;
    NoticeLog frame, view;
    HVELCOR h = OpenSimulated(frame, view);
    ASSERT_TRUE(h);
    for (const char* name : {"full.ser", "full.avi", "full.mp4"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        const std::u16string p = path.toStdU16String();
        FileSizeLimit full(700 * 1000);
        ASSERT_TRUE(full.Holds());
        ASSERT_EQ(velcor_start_capture_astro(h, p.c_str(), 0, 0), 0);
        ASSERT_TRUE(WaitUntil([&] { return !velcor_fcapturing(h); }, 60000)) << "the recording goes on";
        full.Release();
        EXPECT_EQ(velcor_get_capture_error(h), EFBIG);
        const std::int32_t frames = velcor_get_framecount(h);
        EXPECT_GT(frames, 0);
        ASSERT_TRUE(QFileInfo::exists(path));
        if (QString(name).endsWith(".ser")) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            EXPECT_EQ(ReadSerHeader(bytes).frames, frames);
            // The frames' times follow them: the trailer took the place of the
            // frame that did not fit.
            const std::vector<std::int64_t> times = SerTrailer(bytes);
            ASSERT_EQ(times.size(), std::size_t(frames)) << bytes.size() << " bytes";
            EXPECT_EQ(times.front(), Int64At(bytes, 170)) << "the first frame is the start";
            EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
        } else {
            const Decoded decoded = DecodeWithFfmpeg(path);
            EXPECT_EQ(decoded.exitCode, 0);
            EXPECT_EQ(decoded.errors, QString()) << decoded.errors.toStdString();
            EXPECT_GT(Probe(path, "nb_read_frames").toInt(), 0);
        }
        if (QString(name).endsWith(".avi")) {
            // Finished as far as the full disk allows: the headers count the frames
            // there and the RIFF size is the file's, so that players that trust the
            // header play it and know its length.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray head = file.read(12);
            std::uint32_t riff = 0;
            std::memcpy(&riff, head.constData() + 4, 4);
            EXPECT_EQ(qint64(riff) + 8, file.size());
            EXPECT_EQ(Probe(path, "nb_frames").toInt(), frames);
            EXPECT_EQ(Probe(path, "nb_read_frames").toInt(), frames);
            EXPECT_GT(FormatDuration(path), 0.0);
        }
        // The next recording on a disk with room runs as before.
        const QString next = dir.filePath(QStringLiteral("after-%1").arg(name));
        const std::u16string n = next.toStdU16String();
        ASSERT_EQ(velcor_start_capture_astro(h, n.c_str(), 0, 3), 0);
        ASSERT_TRUE(WaitUntil([&] { return !velcor_fcapturing(h); }, 20000));
        EXPECT_EQ(velcor_get_capture_error(h), 0);
    }
    velcor_free(h);
}

// While recording, the SER header counts the frames already on disk (a file cut
// now reads up to them); both of its times are the start of the recording.
TEST(Recording, SerHeaderFollowsTheFramesAndHoldsTheStartTime)
{
    QTemporaryDir dir;
    NoticeLog frame, view;
    HVELCOR h = OpenSimulated(frame, view);
    ASSERT_TRUE(h);
    const QString path = dir.filePath("live.ser");
    const std::u16string p = path.toStdU16String();
    const QDateTime before = QDateTime::currentDateTime();
    ASSERT_EQ(velcor_start_capture_astro(h, p.c_str(), 0, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return velcor_get_framecount(h) >= 3; }, 15000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The header first, then the file's length: the writer puts a frame on disk
    // before the header counts it, so whatever the count read, that many frames
    // are there (a length taken first could miss a frame written meanwhile).
    QByteArray running;
    qint64 length = 0;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        running = file.read(178);
        length = QFileInfo(path).size();
    }
    const std::int32_t counted = ReadSerHeader(running).frames;
    EXPECT_GE(counted, 2) << "the header counts frames while recording";
    EXPECT_LE(178 + qsizetype(counted) * 640 * 480, length) << "never more than are on disk";
    ASSERT_EQ(velcor_stop_capture(h), 0);
    const QDateTime after = QDateTime::currentDateTime();
    velcor_free(h);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.read(178);
    constexpr std::int64_t kEpochTicks = 621355968000000000LL;
    const auto ticksOf = [](const QDateTime& t) { return kEpochTicks + t.toMSecsSinceEpoch() * 10000; };
    const std::int64_t local = Int64At(bytes, 162);
    const std::int64_t utc = Int64At(bytes, 170);
    EXPECT_GE(utc, ticksOf(before) - 10000000);
    EXPECT_LE(utc, ticksOf(before) + 10000000) << "UTC is the start, not the end";
    EXPECT_LT(utc, ticksOf(after) - 10000000);
    EXPECT_EQ(local - utc, std::int64_t(before.offsetFromUtc()) * 10000000);
}

} // namespace

namespace {

// A camera that slows down while recording: 20 frames at 30 a second, then 10 at
// 5 a second. The file lasts as long as its frames took (within one frame), not
// frames / set rate: H.264 files carry each frame's time, an AVI file the mean
// rate of its frames.
TEST(Recording, AVideoFileLastsAsLongAsItsFramesTook)
{
    QTemporaryDir dir;
    std::vector<std::int64_t> times;
    std::int64_t t = 7'000'000; // any clock: only the differences count
    for (int i = 0; i < 20; ++i, t += 33'333)
        times.push_back(t);
    for (int i = 0; i < 10; ++i, t += 200'000)
        times.push_back(t);
    const double span = double(times.back() - times.front()) / 1e6;
    velcor::Picture picture(64, 48, 8);
    velcor::TestPattern pattern;
    const struct
    {
        const char* name;
        double expected; // seconds
    } cases[] = {
        {"slowing.mp4", span + 0.2},  // the last frame lasts as long as the one before it
        {"slowing.mkv", span + 0.2},
        {"slowing.avi", span * 30 / 29}, // 30 frames at the mean rate of the 29 intervals
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        velcor::VideoWriter writer;
        velcor::VideoWriterSettings settings;
        settings.width = 64;
        settings.height = 48;
        settings.frameRate = 25;
        ASSERT_EQ(writer.Open(path, settings), 0);
        for (std::size_t i = 0; i < times.size(); ++i) {
            pattern.Render(picture, std::uint32_t(i));
            ASSERT_EQ(writer.Write(picture.Data(), picture.Stride(), times[i]), 0);
        }
        ASSERT_EQ(writer.Close(), 0);
        EXPECT_EQ(Probe(path, "nb_read_frames"), "30");
        EXPECT_NEAR(FormatDuration(path), c.expected, 0.2);
    }
}

// The same through a recording of the simulated camera, slowed to a quarter of its
// rate halfway: the file plays for as long as the recording ran.
TEST(Recording, ARecordingOfACameraThatSlowsDownPlaysForTheTimeRecorded)
{
    QTemporaryDir dir;
    NoticeLog frame, view;
    HVELCOR h = OpenSimulated(frame, view);
    ASSERT_TRUE(h);
    for (const char* name : {"slowing.mp4", "slowing.avi"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        const std::u16string p = path.toStdU16String();
        ASSERT_EQ(velcor_set_framerate(100), 0);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(velcor_start_capture_astro(h, p.c_str(), 0, 0), 0);
        ASSERT_TRUE(WaitUntil([&] { return velcor_get_framecount(h) >= 1; }, 15000));
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const std::int32_t fast = velcor_get_framecount(h);
        ASSERT_EQ(velcor_set_framerate(25), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // The recording ran until the stop was asked for: no frame is taken in
        // after that, while the stop itself waits for the queued frames to reach
        // the file (a sanitized build takes seconds over that).
        const std::int32_t writtenAtStop = velcor_get_framecount(h);
        const auto stopping = std::chrono::steady_clock::now();
        const double recorded = std::chrono::duration<double>(stopping - start).count();
        ASSERT_EQ(velcor_stop_capture(h), 0);
        const double stopTook = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopping).count();
        const std::int32_t frames = velcor_get_framecount(h);
        ASSERT_GT(frames - fast, 2) << "the camera went on, slower";
        // The frames were taken between the start and the stop; the first comes a
        // moment after the start. The last lasts one interval of the slowed camera
        // (30 frames a second at a quarter) in an H.264 file, the mean of the
        // frames' intervals in an AVI file: longer where the writer fell behind and
        // the full queue dropped frames. A writer behind also leaves the last frame
        // up to one of its frames' time before the stop: the queue let one in only
        // as it made room. Stamped at a fixed rate, the file would last well under
        // a second less.
        const double duration = FormatDuration(path);
        const double lastFrame = std::max(4.0 / 30.0, duration / double(frames));
        const double writerBehind = frames > writtenAtStop ? stopTook / double(frames - writtenAtStop) : 0.0;
        EXPECT_LE(duration, recorded + lastFrame + 0.1) << frames << " frames, " << fast << " before the camera slowed";
        EXPECT_GE(duration, recorded - 0.4 - writerBehind)
            << frames << " frames, " << fast << " before the camera slowed, " << frames - writtenAtStop
            << " written in the " << stopTook << " s the stop took";
    }
    velcor_set_framerate(100);
    velcor_free(h);
}

// Each frame's time in the trailer: the first at the header's start time, the
// others as far after it as they were taken, to the 100 ns tick; a clock that
// starts again (a camera that came back) goes on from the last time.
TEST(Recording, SerTrailerHoldsTheTimeEachFrameWasTaken)
{
    QTemporaryDir dir;
    velcor::Picture picture(8, 8, 8);
    const std::int64_t timesUs[] = {5'000'000, 5'033'333, 5'066'667, 5'266'667, 5'466'668, 10, 210};
    velcor::SerWriter writer;
    const QString path = dir.filePath("timed.ser");
    ASSERT_EQ(writer.Open(path, picture, true, "sim"), 0);
    for (const std::int64_t t : timesUs)
        ASSERT_EQ(writer.Write(picture, t), 0);
    ASSERT_EQ(writer.Close(), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const std::vector<std::int64_t> times = SerTrailer(bytes);
    ASSERT_EQ(times.size(), 7u) << bytes.size() << " bytes";
    const std::int64_t start = Int64At(bytes, 170);
    const std::int64_t expected[] = {0, 333'330, 666'670, 2'666'670, 4'666'680, 4'666'680, 4'668'680};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(times[std::size_t(i)] - start, expected[i]) << "frame " << i;
}

// A recording of the simulated camera slowed to a quarter of its rate halfway: the
// trailer's times are those of the frames, so the frames taken before the camera
// slowed are the ones stamped before that moment, and the times' spacing follows
// the camera's rate.
TEST(Recording, SerRecordingOfACameraThatSlowsDownKeepsItsFramesTimes)
{
    QTemporaryDir dir;
    NoticeLog frame, view;
    HVELCOR h = OpenSimulated(frame, view);
    ASSERT_TRUE(h);
    const QString path = dir.filePath("slowing.ser");
    const std::u16string p = path.toStdU16String();
    constexpr std::int64_t kEpochTicks = 621355968000000000LL;
    const auto ticksNow = [] { return kEpochTicks + QDateTime::currentMSecsSinceEpoch() * 10000; };
    ASSERT_EQ(velcor_set_framerate(100), 0);
    ASSERT_EQ(velcor_start_capture_astro(h, p.c_str(), 0, 0), 0);
    ASSERT_TRUE(WaitUntil([&] { return velcor_get_framecount(h) >= 1; }, 15000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const std::int32_t fastBefore = velcor_get_framecount(h);
    const std::int64_t slowedAt = ticksNow();
    ASSERT_EQ(velcor_set_framerate(25), 0);
    const std::int32_t fastAfter = velcor_get_framecount(h);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(velcor_stop_capture(h), 0);
    const std::int64_t stoppedAt = ticksNow();
    velcor_set_framerate(100);
    velcor_free(h);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const std::vector<std::int64_t> times = SerTrailer(bytes);
    ASSERT_EQ(times.size(), std::size_t(ReadSerHeader(bytes).frames)) << bytes.size() << " bytes";
    ASSERT_GT(times.size(), std::size_t(fastAfter) + 2) << "the camera went on, slower";
    EXPECT_EQ(times.front(), Int64At(bytes, 170));
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_LE(times.back(), stoppedAt + 500'000) << "no frame after the stop";
    // Written frames were counted as they reached the file. The frames taken
    // before the camera slowed and not yet counted once it had are those still
    // queued, the one the writer was writing and the one the frame thread was
    // bringing to the queue.
    const auto before = std::count_if(times.begin(), times.end(), [&](std::int64_t t) { return t <= slowedAt; });
    EXPECT_GE(before, fastBefore - 1);
    EXPECT_LE(before, fastAfter + std::int64_t(velcor::Recorder::kMaxQueuedFrames) + 2);
    // The usual spacing of the frames well before and well after the change (ms).
    // The median, not the mean: a camera that falls behind on a busy machine drops
    // frames and then catches up in a short burst, which moves a mean either way
    // while most steps still follow the camera's pace.
    const auto medianStep = [&](std::int64_t from, std::int64_t to) {
        const auto first = std::lower_bound(times.begin(), times.end(), from);
        const auto last = std::upper_bound(times.begin(), times.end(), to);
        std::vector<double> steps;
        for (auto t = first; t != last && std::next(t) != last; ++t)
            steps.push_back(double(*std::next(t) - *t) / 1e4);
        if (steps.empty())
            return 0.0;
        std::nth_element(steps.begin(), steps.begin() + std::ptrdiff_t(steps.size() / 2), steps.end());
        return steps[steps.size() / 2];
    };
    const double fast = medianStep(times.front() + 1'000'000, slowedAt - 1'000'000);
    const double slow = medianStep(slowedAt + 2'000'000, times.back());
    ASSERT_GT(fast, 0.0);
    ASSERT_GT(slow, 0.0);
    // A quarter of the rate, less what the camera drifts by as it changes pace.
    EXPECT_GT(slow, fast * 1.8) << fast << " ms, then " << slow << " ms";
}

} // namespace

// Image stacking of video files that FFmpeg writes for the test, played through the
// network-camera SDK's file player loaded by name as the program loads it.

#include "capture/StackingDlg.h"
#include "tests/support/SkipOrFail.h"

#include "libs/parlo/parlo.h"
#include "tests/libs/SdkLibrary.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Draws noisy star fields with known positions, lets FFmpeg turn them into small videos and runs
// the stacking dialog on those to its end. The finished stack is then measured pixel by pixel: the
// stars' width shows whether frames were aligned, the background's spread whether they were
// averaged. The fixture resolves the player's entry points before each test and hands them to the
// dialogs, so the real player decodes the videos. Message boxes are recorded, which lets failures
// be checked by their text. Tests that encode must first check that FFmpeg was found.
SdkLibrary& Quorbel()
{
    // Built at the first call and then shared by the tests, so a failed load is reported by the
    // assertion in SetUp and not during program start.
    static SdkLibrary library("libquorbel.so");
    return library;
}

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr double kBackground = 40.0;
constexpr double kNoise = 8.0;
constexpr double kStarSigma = 1.4;

struct Star
{
    double x, y;   // in the first frame, top-down
};

// Grey frames (top row first, B = G = R) of a star field moved by `shifts`.
std::vector<std::uint8_t> StarFrames(const std::vector<Star>& stars, const std::vector<QPoint>& shifts,
                                     unsigned seed)
{
    // One generator runs through all frames, so each frame gets its own noise while a seed still
    // gives the same bytes in every run. Two calls with equal stars, seed and first shift
    // therefore begin with the same frame.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, kNoise);
    std::vector<std::uint8_t> bytes;
    for (const QPoint& shift : shifts) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                double v = kBackground + noise(random);
                for (const Star& s : stars) {
                    const double dx = x - (s.x + shift.x()), dy = y - (s.y + shift.y());
                    // A star's centre reaches about 40 + 180 = 220. The 35 levels left below 255
                    // are more than four times the noise, so clipping hardly flattens the peaks.
                    v += 180.0 * std::exp(-(dx * dx + dy * dy) / (2 * kStarSigma * kStarSigma));
                }
                // Clamped before narrowing, since -3 would otherwise wrap to 253. The bounds are
                // long because lround returns long and std::clamp takes one type.
                const auto b = std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
                bytes.insert(bytes.end(), {b, b, b});
            }
    }
    return bytes;
}

class StackingDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        // A fatal failure in SetUp keeps the test body from running, so no test calls entry points
        // that were never resolved.
        ASSERT_TRUE(Quorbel().loaded()) << Quorbel().error();
        camsdk::ResolveEntryPoints(m_sdk, [](const char* name) { return Quorbel().entry<void*>(name); });
        // Stays empty when the tool is not found. Each test checks this before it encodes.
        m_ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    }

    // Encodes top-down BGR frames with FFmpeg; `codec` arguments pick the form.
    QString Encode(const std::vector<std::uint8_t>& frames, const QString& name, const QStringList& codec)
    {
        const QString raw = m_dir.filePath(name + ".bgr");
        QFile file(raw);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(frames.data()), qint64(frames.size()));
        // Closing flushes the pixels to disk before FFmpeg opens the file.
        file.close();
        const QString out = m_dir.filePath(name);
        QProcess ffmpeg;
        // Raw video has no header: FFmpeg cuts the file into frames by the given size and format,
        // here 160 * 120 * 3 = 57600 bytes each. Options before -i describe the input, those in
        // `codec` the output. At 10 frames per second a frame lasts 100 ms.
        ffmpeg.start(m_ffmpeg, QStringList{"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s",
                                           QStringLiteral("%1x%2").arg(kWidth).arg(kHeight), "-r", "10", "-i", raw}
                                   + codec + QStringList{out});
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns a QString.
        EXPECT_TRUE(ffmpeg.waitForFinished(120000 * kSlowBuildFactor));
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        return out;
    }

    // Runs the dialog to its end (at most a minute).
    int Run(CStackingDlg& dialog)
    {
        // Set before DoModal, which blocks until the dialog ends. The result -1 is neither IDOK
        // nor IDCANCEL, so a run that hangs fails the checks on the result.
        QTimer::singleShot(60000, &dialog, [&dialog] { dialog.EndDialog(-1); });
        return dialog.DoModal();
    }

    QuorbelEntryPoints m_sdk;
    QString m_ffmpeg;
    QTemporaryDir m_dir;
    MessageBoxRecorder m_boxes;
};

// The grey level of (x, y), top-down, in a bottom-up 24-bit image.
double Level(const PackedDib* image, int x, int y)
{
    // Byte 1 of a pixel is green. The frames are drawn grey, so one channel is enough.
    return DibRow(image, y)[3 * x + 1];
}

// The spread (second moment) of a star's light above the background.
double Width(const PackedDib* image, const Star& s)
{
    double sum = 0, moment = 0;
    const int cx = int(std::lround(s.x)), cy = int(std::lround(s.y));
    for (int y = cy - 4; y <= cy + 4; ++y)
        for (int x = cx - 4; x <= cx + 4; ++x) {
            // Darker pixels count as zero. Negative weights far from the centre would pull the
            // moment down and could hide a blurred star.
            const double w = std::max(0.0, Level(image, x, y) - kBackground);
            sum += w;
            moment += w * ((x - s.x) * (x - s.x) + (y - s.y) * (y - s.y));
        }
    return std::sqrt(moment / sum);
}

// The standard deviation of the background away from every star and the borders.
double BackgroundNoise(const PackedDib* image, const std::vector<Star>& stars)
{
    double sum = 0, squares = 0;
    int n = 0;
    // Frames drift by up to 8 pixels, so the outer 12 are left out: near the edges a shifted frame
    // has no matching picture.
    for (int y = 12; y < kHeight - 12; ++y)
        for (int x = 12; x < kWidth - 12; ++x) {
            bool clear = true;
            // At 8 pixels a star adds far less than one grey level, so what remains is background.
            for (const Star& s : stars)
                clear = clear && std::hypot(x - s.x, y - s.y) > 8;
            if (!clear)
                continue;
            const double v = Level(image, x, y);
            sum += v;
            squares += v * v;
            ++n;
        }
    const double mean = sum / n;
    return std::sqrt(squares / n - mean * mean);
}

TEST_F(StackingDlgTest, AlignedFramesKeepTheStarsSharpAndLoseTheirNoise)
{
    if (m_ffmpeg.isEmpty())
        SkipOrFailWithoutTool("ffmpeg is not installed");
    const std::vector<Star> stars = {{30, 25}, {80, 40}, {125, 30}, {50, 85}, {110, 90}, {75, 65}, {135, 70}};
    // Star positions are those of the first frame, so its shift must be zero for the stack to be
    // measured at the same coordinates.
    std::vector<QPoint> shifts = {{0, 0}};
    std::mt19937 random(5);
    std::uniform_int_distribution<int> step(-3, 3);
    for (int i = 1; i < 20; ++i) {
        const QPoint last = shifts.back();
        // A random walk: at most 3 pixels per axis between frames and 8 from the start. Every star
        // is at least 24 pixels from the border and so stays in the picture.
        QPoint next(std::clamp(last.x() + step(random), -8, 8), std::clamp(last.y() + step(random), -8, 8));
        shifts.push_back(next);
    }
    const QString video = Encode(StarFrames(stars, shifts, 9), "stars.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"});

    CStackingDlg dialog(m_sdk, video);
    ASSERT_EQ(Run(dialog), IDOK) << m_boxes.Texts().join(u'|').toStdString();
    EXPECT_TRUE(m_boxes.Texts().isEmpty());
    EXPECT_GE(dialog.Stack().FramesAdded(), 18) << "nearly every frame aligned";
    EXPECT_GE(dialog.ProgressBar()->value(), 90) << "the last frame starts 100 ms before the end";
    const DibHandle stacked = dialog.Stack().Average();
    ASSERT_TRUE(stacked);
    ASSERT_EQ(stacked->biWidth, kWidth);
    ASSERT_EQ(stacked->biHeight, kHeight);

    // The first frame alone, read the same way.
    const QString single = Encode(StarFrames(stars, {{0, 0}}, 9), "one.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"});
    // Seed 9 again, so this is exactly the first frame of the long video. The result of Run is not
    // checked, as one frame is too few for IDOK; its average can still be read.
    CStackingDlg one(m_sdk, single);
    Run(one);
    const DibHandle frame = one.Stack().Average();
    ASSERT_TRUE(frame);
    for (const Star& s : stars)
        EXPECT_LE(Width(stacked.get(), s), 1.2 * Width(frame.get(), s)) << s.x << "," << s.y;
    // Averaging n frames divides independent noise by the square root of n. With 18 frames that is
    // about 4.2, so a factor of 3 leaves room for rounding.
    EXPECT_LE(3 * BackgroundNoise(stacked.get(), stars), BackgroundNoise(frame.get(), stars));
}

TEST_F(StackingDlgTest, TooShortOrUnplayableVideosSayWhy)
{
    if (m_ffmpeg.isEmpty())
        SkipOrFailWithoutTool("ffmpeg is not installed");
    const QString single = Encode(StarFrames({{50, 50}}, {{0, 0}}, 1), "single.avi", {"-c:v", "rawvideo", "-pix_fmt", "bgr24"});
    CStackingDlg one(m_sdk, single);
    EXPECT_EQ(Run(one), IDCANCEL);
    EXPECT_EQ(m_boxes.Texts(), QStringList{parlo_string("ids_stackingfail")});
    EXPECT_EQ(m_boxes.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));

    // The recorder keeps texts across dialogs, so the first message must go before the second is
    // compared.
    m_boxes.Clear();
    const QString missing = m_dir.filePath("missing.avi");
    CStackingDlg none(m_sdk, missing);
    EXPECT_EQ(Run(none), IDCANCEL);
    EXPECT_EQ(m_boxes.Texts(), QStringList{parlo_string("ids_videofilestartfail") + u'\n' + missing});
}

// An MJPEG elementary stream tells no duration: the progress counts against 100.
TEST_F(StackingDlgTest, AStreamWithoutADurationShowsProgressAgainstAHundred)
{
    if (m_ffmpeg.isEmpty())
        SkipOrFailWithoutTool("ffmpeg is not installed");
    const std::vector<Star> stars = {{40, 40}, {100, 70}};
    const QString stream = Encode(StarFrames(stars, std::vector<QPoint>(5, QPoint(0, 0)), 3), "stars.mjpeg",
                                  {"-c:v", "mjpeg", "-q:v", "2", "-f", "mjpeg"});
    int duration = 0;
    // Opens the stream without the dialog first, to prove the premise: a negative result means
    // that the call failed and no duration is known.
    QuorbelPlayer* player = m_sdk.Open(QFile::encodeName(stream).constData());
    ASSERT_TRUE(player);
    EXPECT_LT(m_sdk.get_Duration(player, &duration), 0) << "the player knows no length: " << duration;
    m_sdk.Stop(player);

    CStackingDlg dialog(m_sdk, stream);
    QList<int> seen;
    QObject::connect(dialog.ProgressBar(), &QProgressBar::valueChanged, [&seen](int v) { seen << v; });
    ASSERT_EQ(Run(dialog), IDOK);
    EXPECT_EQ(dialog.Total(), CStackingDlg::kFallbackTotal);
    // The stars stand still and only the noise differs, so none of the five frames may be dropped.
    EXPECT_EQ(dialog.Stack().FramesAdded(), 5);
    for (int v : seen)
        EXPECT_TRUE(v >= 0 && v <= 100) << v;
}

} // namespace

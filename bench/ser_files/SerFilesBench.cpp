// SER movies: stepping through a 50-frame 4096 x 4096 12-bit RGGB movie with the
// frame reader (demosaiced by the camera SDK) beside the fastest public route to
// the same pictures in this process: each frame's bytes read from the file into a
// new matrix and demosaiced by OpenCV's cv::cvtColor (bilinear Bayer conversion of
// the 16-bit samples, threaded on the same cores), a new 48-bit picture per frame;
// and deleting the first frame of a 1 GiB copy against dd copying the same bytes
// and syncing them (conv=fsync), as the deletion syncs its file.
//
//   cmake --build build --target bench_ser_files && build/bin/bench_ser_files [rounds [libwrenlox.so [scale]]]
//
// Stepping: both sides take turns for a number of rounds (5 unless given) and the
// median of each is printed with the ratio ours / OpenCV, the cores the process may
// use and the load average; every frame of both is a new picture the caller owns,
// allocated with huge pages on both sides (see UseHugePages).
// The first frame of both is compared sample by sample: both demosaic bilinearly,
// so inside a border of two pixels they agree within kMeanTolerance (they agreed
// exactly, edges included, when this was written). The bench stops with a message, and prints no ratio,
// when a side fails, the camera SDK that demosaics ours is missing, or the frames
// differ beyond that tolerance. A scale below 1 shrinks the frames, for a quick
// check that the bench works.

#include "bench/BenchFigures.h"
#include "imagefiles/SerFile.h"
#include "imaging/FilterSupport.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

int kWidth = 4096;
int kHeight = 4096;
constexpr int kFrames = 50;
constexpr int kCopyFrames = 32; // 32 frames of 32 MiB: 1 GiB at full size
qint64 kFrameBytes = qint64(kWidth) * kHeight * 2;
constexpr int kHeaderBytes = 178;

// The largest mean difference, of 4095, inside two pixels of the edge between two
// bilinear demosaicings of the same samples (they round apart); a wrong phase of
// the pattern or no demosaicing gives hundreds.
constexpr double kMeanTolerance = 4.0;

using imaging_detail::AllowedCores;

double TimeMs(const std::function<bool()>& run)
{
    QElapsedTimer timer;
    timer.start();
    return run() ? timer.nsecsElapsed() / 1e6 : -1;
}

double BestOfThree(const std::function<bool()>& prepare, const std::function<bool()>& run)
{
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        if (prepare && !prepare())
            return -1;
        const double ms = TimeMs(run);
        if (ms < 0)
            return -1;
        best = std::min(best, ms);
    }
    return best;
}

bool RunQuiet(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(1800000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The byte-order field: the reader takes 0 for little-endian samples.
constexpr std::int32_t kOurLittleEndian = 0;

QByteArray Header(int frames, std::int32_t byteOrder)
{
    QByteArray h(kHeaderBytes, '\0');
    std::memcpy(h.data(), "LUCAM-RECORDER", 14);
    const std::int32_t fields[] = {0, 8, byteOrder, kWidth, kHeight, 12, frames};
    for (int i = 0; i < 7; ++i)
        std::memcpy(h.data() + 14 + 4 * i, &fields[i], 4);
    return h;
}

bool WriteMovie(const QString& path, int frames, const std::vector<std::uint16_t>& frame,
                std::int32_t byteOrder = kOurLittleEndian)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(Header(frames, byteOrder));
    for (int i = 0; i < frames; ++i)
        if (file.write(reinterpret_cast<const char*>(frame.data()), kFrameBytes) != kFrameBytes)
            return false;
    return true;
}

// The public route to a frame: its bytes read from the file into a new matrix,
// demosaiced by OpenCV into a new 48-bit picture (B, G, R, as ours). OpenCV names
// its Bayer codes after the second row's second and third samples: an RGGB
// pattern is its BayerBG.
class OpenCvReader
{
public:
    explicit OpenCvReader(const QString& path)
        : m_file(path)
    {
        m_ok = m_file.open(QIODevice::ReadOnly) && m_file.seek(kHeaderBytes);
    }
    bool Ok() const { return m_ok; }

    // The next frame; empty at the end or on failure.
    cv::Mat Next()
    {
        cv::Mat raw(kHeight, kWidth, CV_16UC1);
        if (!m_ok || m_file.read(reinterpret_cast<char*>(raw.data), kFrameBytes) != kFrameBytes)
            return {};
        cv::Mat rgb;
        cv::cvtColor(raw, rgb, cv::COLOR_BayerBG2BGR);
        return rgb;
    }

private:
    QFile m_file;
    bool m_ok = false;
};

// Our frame against OpenCV's (both B, G, R), inside a border of `border` pixels:
// the largest and the mean difference and the share of equal samples, printed;
// the mean returned.
double Compare(const PackedDib* ours, const cv::Mat& theirs, int border)
{
    double sum = 0;
    int largest = 0;
    std::size_t equal = 0, count = 0;
    for (int y = border; y < kHeight - border; ++y) {
        const auto* a = reinterpret_cast<const std::uint16_t*>(DibRow(ours, y));
        const auto* b = theirs.ptr<std::uint16_t>(y);
        for (int x = border; x < kWidth - border; ++x)
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(int(a[3 * x + c]) - int(b[3 * x + c]));
                largest = std::max(largest, d);
                sum += d;
                equal += d == 0;
                ++count;
            }
    }
    std::printf("  frame 0 inside %d pixels of the edge: max difference %d, mean %.4f (of 4095), equal samples %.2f %%\n",
                border, largest, sum / double(count), 100.0 * double(equal) / double(count));
    return sum / double(count);
}

} // namespace

int main(int argc, char** argv)
{
    UseHugePages(argv);
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QLibrary sdk(argc > 2 && argv[2][0] ? QString::fromLocal8Bit(argv[2])
                                        : QCoreApplication::applicationDirPath() + "/libwrenlox.so");
    if (const double scale = argc > 3 ? std::atof(argv[3]) : 1.0; scale > 0 && scale < 1) {
        kWidth = std::max(64, int(kWidth * scale) / 2 * 2);
        kHeight = std::max(64, int(kHeight * scale) / 2 * 2);
        kFrameBytes = qint64(kWidth) * kHeight * 2;
    }
    // Without the SDK the reader hands over the raw samples: not the same work.
    if (!sdk.load())
        BenchFail("the camera SDK that demosaics our frames was not found (%s)", qPrintable(sdk.errorString()));
    const auto prefix = reinterpret_cast<WrenloxDllPrefixFn>(sdk.resolve("DllPrefix"));
    const auto demosaic = reinterpret_cast<WrenloxDeBayerV2Fn>(
        sdk.resolve((std::string(prefix ? prefix() : "Wrenlox") + "_deBayerV2").c_str()));
    if (!demosaic)
        BenchFail("the camera SDK %s has no demosaicing entry point", qPrintable(sdk.fileName()));
    SetSerDemosaic(demosaic);
    const int cores = AllowedCores();
    cv::setNumThreads(cores);

    QTemporaryDir dir;
    std::vector<std::uint16_t> frame(std::size_t(kWidth) * kHeight);
    std::mt19937 random(3);
    for (std::uint16_t& v : frame)
        v = std::uint16_t(random() & 0x0FFF);
    const QString movie = dir.filePath("movie.ser");
    if (!WriteMovie(movie, kFrames, frame))
        BenchFail("the movie could not be written");

    std::printf("stepping %d frames of %d x %d 12-bit RGGB to 48-bit RGB on %d cores, median of %d rounds; "
                "load average %.1f\n",
                kFrames, kWidth, kHeight, cores, rounds, LoadAverage());
    const auto ours = [&] {
        SerState state;
        if (ReadSerHeader(movie, &state) != kSerOk)
            return false;
        for (int i = 0; i < kFrames; ++i) {
            DibHandle image(ReadSerFrame(&state, i == 0 ? 0 : 1));
            if (!image)
                return false;
        }
        return true;
    };
    const auto theirs = [&] {
        OpenCvReader reader(movie);
        if (!reader.Ok())
            return false;
        for (int i = 0; i < kFrames; ++i)
            if (reader.Next().empty())
                return false;
        return true;
    };
    std::vector<double> ourTimes, theirTimes;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            ourTimes.push_back(TimeMs(ours));
            theirTimes.push_back(TimeMs(theirs));
        } else {
            theirTimes.push_back(TimeMs(theirs));
            ourTimes.push_back(TimeMs(ours));
        }
    }
    if (*std::min_element(ourTimes.begin(), ourTimes.end()) < 0)
        BenchFail("our reader failed to step through the movie");
    if (*std::min_element(theirTimes.begin(), theirTimes.end()) < 0)
        BenchFail("OpenCV's route failed to step through the movie");
    {
        SerState state;
        OpenCvReader reader(movie);
        if (ReadSerHeader(movie, &state) != kSerOk || !reader.Ok())
            BenchFail("the movie could not be opened for the comparison");
        DibHandle mine(ReadSerFrame(&state, 0));
        const cv::Mat peer = reader.Next();
        if (!mine || peer.empty() || !DibIsHighDepth(mine->biBitCount))
            BenchFail("frame 0 could not be read as a deep colour picture on both sides");
        const double mean = Compare(mine.get(), peer, 2);
        Compare(mine.get(), peer, 0);
        if (mean > kMeanTolerance)
            BenchFail("frame 0 differs by %.2f of 4095 on average inside the edge (tolerance %.1f)", mean,
                      kMeanTolerance);
    }
    const double stepMs = Median(ourTimes), peerMs = Median(theirTimes);
    std::printf("  ReadSerFrame %8.1f ms (%.1f ms a frame)   read + cv::cvtColor %8.1f ms (%.1f ms a frame)   "
                "ours/peer %.2f\n",
                stepMs, stepMs / kFrames, peerMs, peerMs / kFrames, stepMs / peerMs);

    const QString copy = dir.filePath("copy.ser");
    const QString ddOut = dir.filePath("dd.out");
    const double deleteMs = BestOfThree([&] { return WriteMovie(copy, kCopyFrames, frame); }, [&] {
        SerState state;
        if (ReadSerHeader(copy, &state) != kSerOk)
            return false;
        return DeleteSerFrames(&state);
    });
    // dd syncs its output once at the end, as the deletion syncs its file.
    const double ddMs = BestOfThree([&] { return QFile::remove(ddOut) || !QFile::exists(ddOut); }, [&] {
        return RunQuiet("dd", {"if=" + copy, "of=" + ddOut, "bs=64M", "conv=fsync", "status=none"});
    });
    if (deleteMs < 0)
        BenchFail("DeleteSerFrames failed");
    if (ddMs < 0)
        BenchFail("dd failed");
    if (QFileInfo(copy).size() != kHeaderBytes + (kCopyFrames - 1) * kFrameBytes)
        BenchFail("after the deletion the copy holds %lld bytes, not %lld", QFileInfo(copy).size(),
                  kHeaderBytes + (kCopyFrames - 1) * kFrameBytes);
    std::printf("deleting frame 0 of %.2f GiB (best of 3)   DeleteSerFrames %9.1f ms   dd conv=fsync %9.1f ms   "
                "ratio %.2f\n",
                double(kCopyFrames * kFrameBytes) / (1 << 30), deleteMs, ddMs, deleteMs / ddMs);
    std::printf("Outputs: stepping as compared above (both demosaic bilinearly; the SDK's and OpenCV's agreed\n"
                "sample for sample when this was written); the deletion keeps the frames after the first,\n"
                "dd copies all of them.\n");
    std::printf("load average %.1f at the end\n", LoadAverage());
    return 0;
}

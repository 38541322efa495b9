// SER movies: stepping through a 50-frame 4096 x 4096 12-bit RGGB movie with the
// frame reader (demosaiced by the camera SDK) beside FFmpeg reading the same file in
// this process (libavformat's SER demuxer, the raw-video decoder and libswscale's
// demosaicing to 48-bit RGB, threaded on the same cores), and deleting the first
// frame of a 1 GiB copy against dd copying the same bytes.
//
//   cmake --build build --target bench_ser_files && build/bin/bench_ser_files [rounds] [libwrenlox.so]
//
// Stepping: both sides take turns for a number of rounds (5 unless given) and the
// median of each is printed with the ratio ours / FFmpeg, the cores the process may
// use and the load average; every frame of both is a new picture the caller owns
// (FFmpeg's from its frame pool, as its own tools use it). The first frame of
// both is compared sample by sample: both demosaic bilinearly, so inside a border of
// two pixels they should agree.

#include "bench/BenchFigures.h"
#include "imagefiles/SerFile.h"
#include "imaging/FilterSupport.h"

#include <opencv2/core.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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

constexpr int kWidth = 4096;
constexpr int kHeight = 4096;
constexpr int kFrames = 50;
constexpr int kCopyFrames = 32; // 32 frames of 32 MiB: 1 GiB
constexpr qint64 kFrameBytes = qint64(kWidth) * kHeight * 2;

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

// The byte-order field: the reader takes 0 for little-endian samples, FFmpeg's
// demuxer takes 1, so each side gets the same samples under the value it reads
// them by.
constexpr std::int32_t kOurLittleEndian = 0, kFfmpegLittleEndian = 1;

QByteArray Header(int frames, std::int32_t byteOrder)
{
    QByteArray h(178, '\0');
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

// FFmpeg's reading of a movie: demuxer, raw-video decoder and a threaded scaler that
// demosaics into 48-bit RGB frames from a pool.
class FfmpegReader
{
public:
    FfmpegReader(const QString& path, int threads)
    {
        if (avformat_open_input(&m_format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0
            || avformat_find_stream_info(m_format, nullptr) < 0)
            return;
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_stream < 0)
            return;
        const AVCodecParameters* par = m_format->streams[m_stream]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        m_codec = avcodec_alloc_context3(codec);
        if (!m_codec || avcodec_parameters_to_context(m_codec, par) < 0 || avcodec_open2(m_codec, codec, nullptr) < 0)
            return;
        m_scaler = sws_alloc_context();
        av_opt_set_int(m_scaler, "srcw", par->width, 0);
        av_opt_set_int(m_scaler, "srch", par->height, 0);
        av_opt_set_int(m_scaler, "src_format", par->format, 0);
        av_opt_set_int(m_scaler, "dstw", par->width, 0);
        av_opt_set_int(m_scaler, "dsth", par->height, 0);
        av_opt_set_int(m_scaler, "dst_format", AV_PIX_FMT_RGB48LE, 0);
        av_opt_set_int(m_scaler, "sws_flags", SWS_BILINEAR, 0);
        av_opt_set_int(m_scaler, "threads", threads, 0);
        if (sws_init_context(m_scaler, nullptr, nullptr) < 0)
            return;
        m_pool = av_buffer_pool_init(std::size_t(par->width) * par->height * 6 + 64, nullptr);
        m_width = par->width;
        m_height = par->height;
        m_packet = av_packet_alloc();
        m_decoded = av_frame_alloc();
        m_ok = m_pool && m_packet && m_decoded;
    }
    ~FfmpegReader()
    {
        av_frame_free(&m_decoded);
        av_packet_free(&m_packet);
        av_buffer_pool_uninit(&m_pool);
        sws_freeContext(m_scaler);
        avcodec_free_context(&m_codec);
        avformat_close_input(&m_format);
    }
    bool Ok() const { return m_ok; }
    const char* SourceFormat() const { return m_ok ? av_get_pix_fmt_name(m_codec->pix_fmt) : "?"; }

    // The next frame as a new RGB48 picture; null at the end or on failure.
    AVFrame* Next()
    {
        while (av_read_frame(m_format, m_packet) >= 0) {
            const bool ours = m_packet->stream_index == m_stream;
            const int sent = ours ? avcodec_send_packet(m_codec, m_packet) : 0;
            av_packet_unref(m_packet);
            if (sent < 0)
                return nullptr;
            if (ours && avcodec_receive_frame(m_codec, m_decoded) == 0) {
                AVFrame* rgb = av_frame_alloc();
                rgb->format = AV_PIX_FMT_RGB48LE;
                rgb->width = m_width;
                rgb->height = m_height;
                rgb->buf[0] = av_buffer_pool_get(m_pool);
                rgb->data[0] = rgb->buf[0]->data;
                rgb->linesize[0] = m_width * 6;
                const bool scaled = sws_scale_frame(m_scaler, rgb, m_decoded) >= 0;
                av_frame_unref(m_decoded);
                if (!scaled)
                    av_frame_free(&rgb);
                return rgb;
            }
        }
        return nullptr;
    }

private:
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwsContext* m_scaler = nullptr;
    AVBufferPool* m_pool = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_decoded = nullptr;
    int m_stream = -1;
    int m_width = 0;
    int m_height = 0;
    bool m_ok = false;
};

struct FrameFree
{
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// Our frame (B, G, R) against FFmpeg's (R, G, B), inside a border
// of `border` pixels: the largest and the mean difference and the share of equal
// samples.
void Compare(const PackedDib* ours, const AVFrame* theirs, int border)
{
    double sum = 0;
    int largest = 0;
    std::size_t equal = 0, count = 0;
    for (int y = border; y < kHeight - border; ++y) {
        const auto* a = reinterpret_cast<const std::uint16_t*>(DibRow(ours, y));
        const auto* b = reinterpret_cast<const std::uint16_t*>(theirs->data[0] + std::size_t(y) * theirs->linesize[0]);
        for (int x = border; x < kWidth - border; ++x)
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(int(a[3 * x + 2 - c]) - int(b[3 * x + c]));
                largest = std::max(largest, d);
                sum += d;
                equal += d == 0;
                ++count;
            }
    }
    std::printf("  frame 0 inside %d pixels of the edge: max difference %d, mean %.4f (of 4095), equal samples %.2f %%\n",
                border, largest, sum / double(count), 100.0 * double(equal) / double(count));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QLibrary sdk(argc > 2 ? QString::fromLocal8Bit(argv[2])
                          : QCoreApplication::applicationDirPath() + "/libwrenlox.so");
    if (sdk.load()) {
        const auto prefix = reinterpret_cast<WrenloxDllPrefixFn>(sdk.resolve("DllPrefix"));
        SetSerDemosaic(reinterpret_cast<WrenloxDeBayerV2Fn>(
            sdk.resolve((std::string(prefix ? prefix() : "Wrenlox") + "_deBayerV2").c_str())));
    } else {
        std::fprintf(stderr, "the camera SDK was not found (%s): frames are read without demosaicing\n",
                     qPrintable(sdk.errorString()));
    }
    const int cores = AllowedCores();
    cv::setNumThreads(cores);
    av_log_set_level(AV_LOG_ERROR);

    QTemporaryDir dir;
    std::vector<std::uint16_t> frame(std::size_t(kWidth) * kHeight);
    std::mt19937 random(3);
    for (std::uint16_t& v : frame)
        v = std::uint16_t(random() & 0x0FFF);
    const QString movie = dir.filePath("movie.ser"), theirMovie = dir.filePath("ffmpeg.ser");
    if (!WriteMovie(movie, kFrames, frame) || !WriteMovie(theirMovie, kFrames, frame, kFfmpegLittleEndian)) {
        std::fprintf(stderr, "the movie could not be written\n");
        return 1;
    }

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
        FfmpegReader reader(theirMovie, cores);
        if (!reader.Ok())
            return false;
        for (int i = 0; i < kFrames; ++i)
            if (!FramePtr(reader.Next()))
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
    const double stepMs = Median(ourTimes), ffmpegMs = Median(theirTimes);
    std::printf("  ReadSerFrame %8.1f ms (%.1f ms a frame)   FFmpeg in process %8.1f ms (%.1f ms a frame)   "
                "ours/peer %.2f\n",
                stepMs, stepMs / kFrames, ffmpegMs, ffmpegMs / kFrames, ffmpegMs > 0 ? stepMs / ffmpegMs : 0.0);
    {
        SerState state;
        FfmpegReader reader(theirMovie, cores);
        if (ReadSerHeader(movie, &state) == kSerOk && reader.Ok()) {
            DibHandle mine(ReadSerFrame(&state, 0));
            FramePtr peer(reader.Next());
            std::printf("  FFmpeg reads the frames as %s\n", reader.SourceFormat());
            if (mine && peer) {
                Compare(mine.get(), peer.get(), 2);
                Compare(mine.get(), peer.get(), 0);
            }
        }
    }

    const QString copy = dir.filePath("copy.ser");
    const QString ddOut = dir.filePath("dd.out");
    const double deleteMs = BestOfThree([&] { return WriteMovie(copy, kCopyFrames, frame); }, [&] {
        SerState state;
        if (ReadSerHeader(copy, &state) != kSerOk)
            return false;
        return DeleteSerFrames(&state);
    });
    const double ddMs = BestOfThree([&] { return QFile::remove(ddOut) || !QFile::exists(ddOut); }, [&] {
        return RunQuiet("dd", {"if=" + copy, "of=" + ddOut, "bs=64M", "status=none"});
    });
    std::printf("deleting frame 0 of 1 GiB (best of 3)   DeleteSerFrames %9.1f ms   dd %9.1f ms   ratio %.2f\n",
                deleteMs, ddMs, ddMs > 0 ? deleteMs / ddMs : 0.0);
    std::printf("load average %.1f at the end\n", LoadAverage());
    return 0;
}

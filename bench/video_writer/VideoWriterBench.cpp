// The MJPEG video writer beside FFmpeg's own chain in this process on the same
// frames: 1920 x 1080 bottom-up BGR frames written to an MJPEG AVI at quality 80
// by velcor::VideoWriter, and by libswscale (BGR to full-range 4:2:0, threaded)
// feeding libavcodec's mjpeg encoder (slice threads) at the same quantiser into
// libavformat's AVI muxer, both on the cores the process may use.
//
//   cmake --build build --target bench_video_writer && build/bin/bench_video_writer [rounds] [frames]
//
// The sides take turns for a number of rounds (5 unless given); the medians are
// printed with frames a second, the ratio ours / peer and the load average. The
// files are then decoded again: the PSNR of both against the source frames and the
// largest difference between the two decoded pictures show they did the same work.
// The bench stops with a message, and prints no ratio, when a side fails, a file
// does not decode again, or ours lies more than kPsnrTolerance further from the
// source than FFmpeg's.

#include "bench/BenchFigures.h"
#include "imaging/FilterSupport.h"
#include "imaging/PackedDib.h"
#include "libs/velcor/record/VideoWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

// How far below FFmpeg's frames ours may lie from the source and still be the
// same work: the two encoders' quantisation at the same quality.
constexpr double kPsnrTolerance = 0.5;

constexpr int kWidth = 1920, kHeight = 1080, kQuality = 80, kSources = 8;

using imaging_detail::AllowedCores;

// A scene with gradients, edges and noise that moves from frame to frame.
std::vector<std::vector<std::uint8_t>> SourceFrames(std::size_t stride)
{
    std::vector<std::vector<std::uint8_t>> frames;
    std::mt19937 random(9);
    for (int f = 0; f < kSources; ++f) {
        std::vector<std::uint8_t> bgr(stride * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = bgr.data() + stride * std::size_t(y);
            for (int x = 0; x < kWidth; ++x) {
                const int u = x + 17 * f, v = y + 9 * f;
                const bool square = ((u / 120) + (v / 120)) % 2 == 0;
                row[3 * x] = std::uint8_t((u * 255 / kWidth + (square ? 40 : 0) + int(random() % 9)) & 0xFF);
                row[3 * x + 1] = std::uint8_t(std::clamp(v * 255 / kHeight + int(random() % 9) - 4, 0, 255));
                row[3 * x + 2] = std::uint8_t(128 + 100 * std::sin(u * 0.01 + v * 0.013));
            }
        }
        frames.push_back(std::move(bgr));
    }
    return frames;
}

bool WriteOurs(const QString& path, const std::vector<std::vector<std::uint8_t>>& sources, int frames)
{
    velcor::VideoWriter writer;
    velcor::VideoWriterSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.frameRate = 60;
    settings.quality = kQuality;
    if (writer.Open(path, settings) != 0)
        return false;
    for (int i = 0; i < frames; ++i)
        if (writer.Write(sources[std::size_t(i % kSources)].data()) != 0)
            return false;
    return writer.Close() == 0;
}

// FFmpeg's chain as its own tools would run it on bottom-up BGR frames.
bool WriteTheirs(const QString& path, const std::vector<std::vector<std::uint8_t>>& sources, int frames,
                 std::size_t stride, int threads)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "avi", nullptr) < 0)
        return false;
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* c = avcodec_alloc_context3(encoder);
    c->width = kWidth;
    c->height = kHeight;
    c->pix_fmt = AV_PIX_FMT_YUVJ420P;
    c->time_base = {1, 60};
    c->framerate = {60, 1};
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * (2 + (100 - kQuality) * 29 / 99);
    c->thread_count = threads;
    c->thread_type = FF_THREAD_SLICE;
    bool ok = avcodec_open2(c, encoder, nullptr) >= 0 && avcodec_parameters_from_context(stream->codecpar, c) >= 0
        && avio_open(&format->pb, QFile::encodeName(path).constData(), AVIO_FLAG_WRITE) >= 0;
    stream->time_base = c->time_base;
    SwsContext* sws = sws_alloc_context();
    av_opt_set_int(sws, "srcw", kWidth, 0);
    av_opt_set_int(sws, "srch", kHeight, 0);
    av_opt_set_int(sws, "src_format", AV_PIX_FMT_BGR24, 0);
    av_opt_set_int(sws, "dstw", kWidth, 0);
    av_opt_set_int(sws, "dsth", kHeight, 0);
    av_opt_set_int(sws, "dst_format", AV_PIX_FMT_YUVJ420P, 0);
    av_opt_set_int(sws, "sws_flags", SWS_POINT, 0);
    av_opt_set_int(sws, "threads", threads, 0);
    ok = ok && sws_init_context(sws, nullptr, nullptr) >= 0 && avformat_write_header(format, nullptr) >= 0;
    AVFrame* in = av_frame_alloc();
    AVFrame* out = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    out->format = AV_PIX_FMT_YUVJ420P;
    out->width = kWidth;
    out->height = kHeight;
    ok = ok && av_frame_get_buffer(out, 0) >= 0;
    const auto drain = [&] {
        while (avcodec_receive_packet(c, packet) == 0) {
            av_packet_rescale_ts(packet, c->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
        return true;
    };
    for (int i = 0; ok && i < frames; ++i) {
        // The top row is the last one stored.
        const std::uint8_t* bottomUp = sources[std::size_t(i % kSources)].data();
        in->format = AV_PIX_FMT_BGR24;
        in->width = kWidth;
        in->height = kHeight;
        in->data[0] = const_cast<std::uint8_t*>(bottomUp) + stride * (kHeight - 1);
        in->linesize[0] = -int(stride);
        ok = av_frame_make_writable(out) >= 0 && sws_scale_frame(sws, out, in) >= 0;
        out->pts = i;
        ok = ok && avcodec_send_frame(c, out) >= 0 && drain();
    }
    ok = ok && avcodec_send_frame(c, nullptr) >= 0 && drain() && av_write_trailer(format) >= 0;
    av_packet_free(&packet);
    av_frame_free(&in);
    av_frame_free(&out);
    sws_freeContext(sws);
    avcodec_free_context(&c);
    avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}

// The frames of an MJPEG file as top-down BGR pictures.
std::vector<std::vector<std::uint8_t>> Decode(const QString& path, int count)
{
    std::vector<std::vector<std::uint8_t>> pictures;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return pictures;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* decoder = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
    AVCodecContext* c = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(c, format->streams[index]->codecpar);
    avcodec_open2(c, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    while (int(pictures.size()) < count && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(c, packet) >= 0
            && avcodec_receive_frame(c, frame) == 0) {
            sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), kWidth,
                                       kHeight, AV_PIX_FMT_BGR24, SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                       nullptr, nullptr, nullptr);
            std::vector<std::uint8_t> bgr(std::size_t(kWidth) * kHeight * 3);
            std::uint8_t* planes[1] = {bgr.data()};
            const int strides[1] = {3 * kWidth};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
            pictures.push_back(std::move(bgr));
        }
        av_packet_unref(packet);
    }
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&c);
    avformat_close_input(&format);
    return pictures;
}

double Psnr(const std::vector<std::uint8_t>& topDown, const std::vector<std::uint8_t>& bottomUp, std::size_t stride)
{
    double squares = 0;
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* a = topDown.data() + std::size_t(y) * kWidth * 3;
        const std::uint8_t* b = bottomUp.data() + stride * std::size_t(kHeight - 1 - y);
        for (int x = 0; x < 3 * kWidth; ++x)
            squares += double(int(a[x]) - int(b[x])) * double(int(a[x]) - int(b[x]));
    }
    const double mse = squares / (double(kWidth) * kHeight * 3);
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int frames = argc > 2 ? std::max(kSources, std::atoi(argv[2])) : 300;
    const int cores = AllowedCores();
    av_log_set_level(AV_LOG_ERROR);
    const std::size_t stride = DibStride(kWidth, 24);
    const auto sources = SourceFrames(stride);
    QTemporaryDir dir;
    const QString ourPath = dir.filePath("ours.avi"), theirPath = dir.filePath("theirs.avi");

    std::printf("MJPEG AVI, %d frames of %d x %d at quality %d on %d cores, median of %d rounds; load average %.1f\n",
                frames, kWidth, kHeight, kQuality, cores, rounds, LoadAverage());
    std::vector<double> ourTimes, theirTimes;
    const auto time = [](const std::function<bool()>& run) {
        QElapsedTimer timer;
        timer.start();
        return run() ? timer.nsecsElapsed() / 1e6 : -1.0;
    };
    const auto ours = [&] { return time([&] { return WriteOurs(ourPath, sources, frames); }); };
    const auto theirs = [&] { return time([&] { return WriteTheirs(theirPath, sources, frames, stride, cores); }); };
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            ourTimes.push_back(ours());
            theirTimes.push_back(theirs());
        } else {
            theirTimes.push_back(theirs());
            ourTimes.push_back(ours());
        }
    }
    if (*std::min_element(ourTimes.begin(), ourTimes.end()) < 0)
        BenchFail("our video writer failed");
    if (*std::min_element(theirTimes.begin(), theirTimes.end()) < 0)
        BenchFail("FFmpeg's writer failed");
    const auto ourPictures = Decode(ourPath, kSources), theirPictures = Decode(theirPath, kSources);
    if (ourPictures.size() != std::size_t(kSources))
        BenchFail("our file could not be decoded again");
    if (theirPictures.size() != std::size_t(kSources))
        BenchFail("FFmpeg's file could not be decoded again");
    double ourPsnr = 0, theirPsnr = 0;
    int largest = 0;
    for (int f = 0; f < kSources; ++f) {
        ourPsnr += Psnr(ourPictures[f], sources[f], stride) / kSources;
        theirPsnr += Psnr(theirPictures[f], sources[f], stride) / kSources;
        for (std::size_t i = 0; i < ourPictures[f].size(); ++i)
            largest = std::max(largest, std::abs(int(ourPictures[f][i]) - int(theirPictures[f][i])));
    }
    if (ourPsnr < theirPsnr - kPsnrTolerance)
        BenchFail("our frames are %.2f dB from the source, FFmpeg's %.2f dB (tolerance %.1f dB)", ourPsnr, theirPsnr,
                  kPsnrTolerance);
    const double o = Median(ourTimes), t = Median(theirTimes);
    std::printf("  VideoWriter %8.1f ms (%.0f frames/s)   FFmpeg in process %8.1f ms (%.0f frames/s)   ours/peer %.2f\n",
                o, frames * 1000.0 / o, t, frames * 1000.0 / t, o / t);
    std::printf("  file sizes: ours %lld bytes, FFmpeg's %lld bytes\n", QFile(ourPath).size(), QFile(theirPath).size());
    std::printf("  output differs (two JPEG encoders at the same quality): first %d frames decoded, PSNR against\n"
                "  the source ours %.2f dB, FFmpeg's %.2f dB; largest difference between the two %d\n",
                kSources, ourPsnr, theirPsnr, largest);
    std::printf("load average %.1f at the end\n", LoadAverage());
    return 0;
}

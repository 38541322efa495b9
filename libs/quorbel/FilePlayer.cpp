#include "libs/quorbel/FilePlayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <vector>

namespace quorbel {

struct FilePlayer::Decoder
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scale = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    bool draining = false;

    ~Decoder()
    {
        sws_freeContext(scale);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // The next decoded frame, or false at the end of the file or on an error.
    bool next()
    {
        while (true) {
            const int got = avcodec_receive_frame(codec, frame);
            if (got == 0)
                return true;
            if (got != AVERROR(EAGAIN) || draining)
                return false;
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                draining = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
    }
};

std::unique_ptr<FilePlayer> FilePlayer::open(const std::string& path)
{
    auto d = std::make_unique<Decoder>();
    if (avformat_open_input(&d->format, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    if (avformat_find_stream_info(d->format, nullptr) < 0)
        return nullptr;
    const AVCodec* codec = nullptr;
    d->stream = av_find_best_stream(d->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (d->stream < 0 || !codec)
        return nullptr;
    d->codec = avcodec_alloc_context3(codec);
    if (!d->codec || avcodec_parameters_to_context(d->codec, d->format->streams[d->stream]->codecpar) < 0
        || avcodec_open2(d->codec, codec, nullptr) < 0)
        return nullptr;
    if (d->codec->width <= 0 || d->codec->height <= 0 || d->codec->width > 16384 || d->codec->height > 16384)
        return nullptr;
    d->frame = av_frame_alloc();
    d->packet = av_packet_alloc();
    if (!d->frame || !d->packet)
        return nullptr;
    return std::unique_ptr<FilePlayer>(new FilePlayer(std::move(d)));
}

FilePlayer::FilePlayer(std::unique_ptr<Decoder> decoder) : m_decoder(std::move(decoder)) {}

FilePlayer::~FilePlayer()
{
    stop();
}

int FilePlayer::start(QuorbelPushCallback callback, void* context)
{
    if (!callback)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable())
        return E_FAIL;
    m_callback = callback;
    m_context = context;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::exception&) {
        return E_OUTOFMEMORY;
    }
    return 0;
}

int FilePlayer::step()
{
    std::lock_guard lock(m_mutex);
    if (!m_thread.joinable() || m_ended)
        return E_FAIL;
    ++m_steps;
    m_wake.notify_all();
    return 0;
}

int FilePlayer::position(int* milliseconds)
{
    if (!milliseconds)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    *milliseconds = m_positionMs;
    return 0;
}

int FilePlayer::duration(int* milliseconds)
{
    if (!milliseconds)
        return E_POINTER;
    const std::int64_t d = m_decoder->format->duration;
    if (d <= 0 || d == AV_NOPTS_VALUE)
        return E_FAIL;
    *milliseconds = int(d / (AV_TIME_BASE / 1000));
    return 0;
}

void FilePlayer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void FilePlayer::run()
{
    Decoder& d = *m_decoder;
    std::vector<std::uint8_t> pixels;
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [&] { return m_stop || m_steps > 0; });
        if (m_stop)
            return;
        --m_steps;
        lock.unlock();
        const bool got = d.next();
        BITMAPINFOHEADER header{};
        if (got) {
            const int w = d.frame->width, h = d.frame->height;
            const int stride = (w * 24 + 31) / 32 * 4;
            pixels.assign(std::size_t(stride) * std::size_t(h), 0);
            d.scale = sws_getCachedContext(d.scale, w, h, AVPixelFormat(d.frame->format), w, h, AV_PIX_FMT_BGR24,
                                           SWS_BILINEAR, nullptr, nullptr, nullptr);
            // Bottom-up: start at the last row and step backwards.
            std::uint8_t* dst[4] = {pixels.data() + std::size_t(stride) * std::size_t(h - 1), nullptr, nullptr, nullptr};
            int dstStride[4] = {-stride, 0, 0, 0};
            if (!d.scale || sws_scale(d.scale, d.frame->data, d.frame->linesize, 0, h, dst, dstStride) != h) {
                av_frame_unref(d.frame);
                lock.lock();
                m_ended = true;
                auto cb = m_callback;
                void* ctx = m_context;
                lock.unlock();
                cb(nullptr, nullptr, ctx);
                lock.lock();
                continue;
            }
            header.biSize = sizeof header;
            header.biWidth = w;
            header.biHeight = h;
            header.biPlanes = 1;
            header.biBitCount = 24;
            header.biCompression = BI_RGB;
            header.biSizeImage = std::uint32_t(pixels.size());
            const AVRational base = m_decoder->format->streams[d.stream]->time_base;
            const std::int64_t pts = d.frame->best_effort_timestamp;
            av_frame_unref(d.frame);
            lock.lock();
            if (pts != AV_NOPTS_VALUE)
                m_positionMs = int(av_rescale_q(pts, base, AVRational{1, 1000}));
        } else {
            lock.lock();
            m_ended = true;
        }
        auto cb = m_callback;
        void* ctx = m_context;
        lock.unlock();
        if (got)
            cb(pixels.data(), &header, ctx);
        else
            cb(nullptr, nullptr, ctx);
        lock.lock();
    }
}

} // namespace quorbel

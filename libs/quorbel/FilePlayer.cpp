/*
 * Opens a video through a table of FFmpeg functions and turns every queued step into one push
 * callback. open() gives either a fully built player or null; start() launches a worker that
 * sleeps until step() raises a counter, then decodes, converts and calls back. The mutex guards
 * the counter, the flags, the position and the callback, and is released during decoding and
 * callbacks. start() must come before step(), and step() fails once the playing has ended.
 */
#include "libs/quorbel/FilePlayer.h"

#include "libs/quorbel/Bgr24Image.h"
#include "platform/FfmpegApi.h"

#include <optional>
#include <vector>

namespace quorbel {

struct FilePlayer::Decoder
{
    const platform::FfmpegApi* ff;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scale = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    bool draining = false;

    explicit Decoder(const platform::FfmpegApi& api) : ff(&api) {}
    // Also runs when open() gives up halfway: members not yet set are null, which these FFmpeg
    // calls accept.
    ~Decoder()
    {
        ff->sws_freeContext(scale);
        ff->av_frame_free(&frame);
        ff->av_packet_free(&packet);
        ff->avcodec_free_context(&codec);
        ff->avformat_close_input(&format);
    }

    // The next decoded frame, or false at the end of the file or on an error.
    bool next()
    {
        while (true) {
            const int got = ff->avcodec_receive_frame(codec, frame);
            if (got == 0)
                return true;
            // EAGAIN means the codec wants more input. Any other code ends the reading, and so
            // does EAGAIN once the file has run out.
            if (got != AVERROR(EAGAIN) || draining)
                return false;
            const int read = ff->av_read_frame(format, packet);
            if (read < 0) {
                draining = true;
                // A null packet flushes the codec, so frames it still holds back for reordering
                // come out before the end is reported.
                ff->avcodec_send_packet(codec, nullptr);
                continue;
            }
            // Packets of other streams, such as sound, are dropped; each packet is released before
            // the next read.
            if (packet->stream_index == stream)
                ff->avcodec_send_packet(codec, packet);
            ff->av_packet_unref(packet);
        }
    }

    // Hands out the decoded frame as bottom-up BGR rows with its position in the
    // file, and lets go of it. False when the scaler cannot take the frame.
    bool takeFrame(std::vector<std::uint8_t>& pixels, BITMAPINFOHEADER& header, std::optional<int>& positionMs)
    {
        const int w = frame->width, h = frame->height;
        const std::size_t stride = Bgr24Stride(w);
        pixels.assign(stride * std::size_t(h), 0);
        // The cached scaler is reused while size and pixel format stay the same and rebuilt when
        // they change.
        scale = ff->sws_getCachedContext(scale, w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_BGR24, SWS_BILINEAR,
                                     nullptr, nullptr, nullptr);
        // Bottom-up: start at the last row and step backwards.
        std::uint8_t* dst[4] = {pixels.data() + stride * std::size_t(h - 1), nullptr, nullptr, nullptr};
        int dstStride[4] = {-int(stride), 0, 0, 0};
        const bool scaled = scale && ff->sws_scale(scale, frame->data, frame->linesize, 0, h, dst, dstStride) == h;
        if (scaled) {
            header = Bgr24Header(w, h);
            const std::int64_t pts = frame->best_effort_timestamp;
            // Stream ticks become milliseconds: 180000 ticks of 1/90000 s give 2000. Without a
            // timestamp positionMs stays empty and run() keeps the last position.
            if (pts != AV_NOPTS_VALUE)
                positionMs = int(ff->av_rescale_q(pts, format->streams[stream]->time_base, AVRational{1, 1000}));
        }
        ff->av_frame_unref(frame);
        return scaled;
    }
};

std::unique_ptr<FilePlayer> FilePlayer::open(const std::string& path)
{
    // Without FFmpeg no file opens, as with one that holds no video we know.
    const platform::FfmpegApi* ff = platform::Ffmpeg();
    if (!ff)
        return nullptr;
    auto d = std::make_unique<Decoder>(*ff);
    if (ff->avformat_open_input(&d->format, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    if (ff->avformat_find_stream_info(d->format, nullptr) < 0)
        return nullptr;
    const AVCodec* codec = nullptr;
    d->stream = ff->av_find_best_stream(d->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (d->stream < 0 || !codec)
        return nullptr;
    d->codec = ff->avcodec_alloc_context3(codec);
    if (!d->codec || ff->avcodec_parameters_to_context(d->codec, d->format->streams[d->stream]->codecpar) < 0
        || ff->avcodec_open2(d->codec, codec, nullptr) < 0)
        return nullptr;
    if (d->codec->width <= 0 || d->codec->height <= 0 || d->codec->width > 16384 || d->codec->height > 16384)
        return nullptr;
    d->frame = ff->av_frame_alloc();
    d->packet = ff->av_packet_alloc();
    if (!d->frame || !d->packet)
        return nullptr;
    // The constructor is private, so std::make_unique cannot reach it.
    return std::unique_ptr<FilePlayer>(new FilePlayer(std::move(d)));
}

FilePlayer::FilePlayer(std::unique_ptr<Decoder> decoder) : m_decoder(std::move(decoder)) {}

FilePlayer::~FilePlayer()
{
    // The worker uses the decoder and the members, so it must be joined before they are destroyed.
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
    // A count, not a flag: three steps asked for during one decode still bring three deliveries.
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
    // FFmpeg counts the duration in microseconds, so 2500000 becomes 2500 ms.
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
        // Set under the lock, so the worker cannot miss it between testing its condition and
        // falling asleep.
        m_stop = true;
    }
    m_wake.notify_all();
    // Joined without the lock, which the worker needs in order to wake and see m_stop.
    if (m_thread.joinable())
        m_thread.join();
}

void FilePlayer::run()
{
    Decoder& d = *m_decoder;
    // Reused from step to step; the pointer a callback gets is overwritten by the next frame.
    std::vector<std::uint8_t> pixels;
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [&] { return m_stop || m_steps > 0; });
        if (m_stop)
            return;
        --m_steps;
        // Decoding can take long; step() and position() need not wait for it.
        lock.unlock();
        BITMAPINFOHEADER header{};
        std::optional<int> positionMs;
        const bool delivered = d.next() && d.takeFrame(pixels, header, positionMs);
        lock.lock();
        // The end of the file, or a frame that cannot be converted, ends the playing.
        if (!delivered)
            m_ended = true;
        else if (positionMs)
            m_positionMs = *positionMs;
        auto cb = m_callback;
        void* ctx = m_context;
        // Called unlocked, so the callback may itself call step() or position().
        lock.unlock();
        if (delivered)
            cb(pixels.data(), &header, ctx);
        else
            cb(nullptr, nullptr, ctx);
        lock.lock();
    }
}

} // namespace quorbel

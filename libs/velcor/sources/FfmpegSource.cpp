/*
 * Opens a file or stream with FFmpeg on the caller's thread, then decodes on a thread of its own
 * and hands converted frames to the sink. Pause, seek and step requests are fields under m_mutex,
 * which Run picks up when m_wake is notified; a frame is decoded, converted, held back until it is
 * due if it comes from a playing file, and delivered. Blocking FFmpeg calls are broken off through
 * the interrupt callback, by m_abort or by a deadline. The decoder state belongs to Run while the
 * thread lives, so Stop joins before freeing it.
 */
#include "libs/velcor/sources/FfmpegSource.h"

#include "libs/velcor/core/ResultCodes.h"
#include "libs/velcor/velcor.h"
#include "platform/FfmpegApi.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>

namespace velcor {

namespace {
constexpr HResult kConnectionRefused = HResult(0x800704C9u);
constexpr HResult kStreamLost = HResult(0x80070040u); // the network name is no longer available
// One allowance for the whole opening of a stream, then renewed before each packet is read.
constexpr auto kNetworkTimeout = std::chrono::seconds(10);

// The steady clock keeps deadlines right when the system time is changed.
std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Turns an FFmpeg error into a code that Start returns or OnEnded reports. AVERROR_EXIT is what
// FFmpeg gives when the interrupt callback breaks off a call, so it counts as a timeout; Run
// checks m_abort first, so a requested stop is not reported this way.
HResult StreamError(int error)
{
    if (error == AVERROR(ECONNREFUSED))
        return kConnectionRefused;
    if (error == AVERROR(ETIMEDOUT) || error == AVERROR_EXIT)
        return VELCOR_E_TIMEOUT;
    if (error == AVERROR(ENOENT) || error == AVERROR_HTTP_NOT_FOUND || error == AVERROR(EHOSTUNREACH) ||
        error == AVERROR(ENETUNREACH))
        return VELCOR_E_NOT_FOUND;
    return VELCOR_E_UNSUPPORTED;
}

// Zero is normal pace, positive values speed up and negative ones slow down: 1 gives 2.0, 3 gives
// 4.0, -1 gives 0.5 and -3 gives 0.25. The result stays above zero, so Run can divide by it.
double SpeedFactor(int speed) { return speed >= 0 ? 1.0 + speed : 1.0 / (1.0 - speed); }
} // namespace

// The FFmpeg objects of one opened location, freed together by the destructor. Open may give up
// halfway, so the destructor has to cope with members that are still null.
struct FfmpegSource::Decoder
{
    const platform::FfmpegApi* ff;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    int stream = -1;
    AVRational timeBase{1, 1};
    // The frame size and pixel format that `sws` was made for; Run makes a new converter when one
    // of them changes.
    int swsWidth = 0, swsHeight = 0, swsFormat = -1;
    // Set once the null packet has been sent that makes the codec give out its remaining frames; a
    // seek clears it.
    bool flushed = false;
    std::atomic<std::int64_t> deadline{0}; // ms of the steady clock; 0 none

    explicit Decoder(const platform::FfmpegApi& api) : ff(&api) {}
    ~Decoder()
    {
        if (sws)
            ff->sws_freeContext(sws);
        ff->av_frame_free(&frame);
        ff->av_packet_free(&packet);
        ff->avcodec_free_context(&codec);
        if (format)
            ff->avformat_close_input(&format);
    }
};

FfmpegSource::FfmpegSource(QString location, Kind kind, bool rtspOverTcp)
    : m_location(std::move(location)), m_kind(kind), m_rtspOverTcp(rtspOverTcp)
{
}

FfmpegSource::~FfmpegSource() { Stop(); }

QString FfmpegSource::Describe() const
{
    return (m_kind == Kind::File ? QStringLiteral("File: ") : QStringLiteral("Stream: ")) + m_location;
}

// Asked by FFmpeg during blocking calls. The decoder can be null here: unique_ptr::reset clears
// the pointer before it deletes, and closing the input may call back once more.
bool FfmpegSource::Interrupted() const
{
    if (m_abort.load())
        return true;
    const std::int64_t deadline = m_decoder ? m_decoder->deadline.load() : 0;
    return deadline != 0 && NowMs() > deadline;
}

// A nonzero result makes FFmpeg abandon the call it is blocked in.
int FfmpegSource::InterruptCallback(void* self) { return static_cast<FfmpegSource*>(self)->Interrupted() ? 1 : 0; }

// Finds the video stream, opens its codec and fills in size, duration and frame time. On failure
// no decoder is left behind, so Start can simply return the code.
HResult FfmpegSource::Open()
{
    if (m_kind == Kind::File) {
        const QFileInfo info(m_location);
        // Missing or unreadable: the user is told the file was not found; a file
        // that opens but holds no video we can decode is "not a video".
        if (!info.exists() || !info.isFile() || !info.isReadable())
            return VELCOR_E_NOT_FOUND;
    }
    // Without FFmpeg nothing can be read, as for a format no decoder knows.
    const platform::FfmpegApi* ff = platform::Ffmpeg();
    if (!ff)
        return VELCOR_E_UNSUPPORTED;
    auto d = std::make_unique<Decoder>(*ff);
    d->format = ff->avformat_alloc_context();
    d->frame = ff->av_frame_alloc();
    d->packet = ff->av_packet_alloc();
    if (!d->format || !d->frame || !d->packet)
        return kOutOfMemory;
    d->format->interrupt_callback = AVIOInterruptCB{&FfmpegSource::InterruptCallback, this};
    AVDictionary* options = nullptr;
    if (m_kind == Kind::Stream) {
        d->deadline = NowMs() + std::chrono::milliseconds(kNetworkTimeout).count();
        if (m_location.startsWith(QLatin1String("rtsp"), Qt::CaseInsensitive))
            ff->av_dict_set(&options, "rtsp_transport", m_rtspOverTcp ? "tcp" : "udp", 0);
    }
    // Handed over before the input is opened, because Interrupted reads the deadline through
    // m_decoder.
    m_decoder = std::move(d);
    Decoder& dec = *m_decoder;
    const QByteArray location = m_kind == Kind::File ? QFile::encodeName(m_location) : m_location.toUtf8();
    int r = ff->avformat_open_input(&dec.format, location.constData(), nullptr, &options);
    // avformat_open_input leaves options it did not use in the dictionary, so it is freed whether
    // or not the opening worked.
    ff->av_dict_free(&options);
    if (r < 0) {
        dec.format = nullptr; // freed by avformat_open_input
        m_decoder.reset();
        return m_kind == Kind::File ? VELCOR_E_UNSUPPORTED : StreamError(r);
    }
    r = ff->avformat_find_stream_info(dec.format, nullptr);
    const AVCodec* codec = nullptr;
    if (r >= 0)
        dec.stream = ff->av_find_best_stream(dec.format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (r < 0 || dec.stream < 0 || !codec) {
        m_decoder.reset();
        // A stream that was read but holds no decodable video is unsupported; a network code is
        // given just when reading itself failed.
        return m_kind == Kind::File || r >= 0 ? VELCOR_E_UNSUPPORTED : StreamError(r);
    }
    AVStream* stream = dec.format->streams[dec.stream];
    dec.codec = ff->avcodec_alloc_context3(codec);
    if (!dec.codec || ff->avcodec_parameters_to_context(dec.codec, stream->codecpar) < 0 ||
        ff->avcodec_open2(dec.codec, codec, nullptr) < 0 || dec.codec->width <= 0 || dec.codec->height <= 0) {
        m_decoder.reset();
        return VELCOR_E_UNSUPPORTED;
    }
    dec.timeBase = stream->time_base;
    // The opening is over; Run sets a new deadline before it reads.
    dec.deadline = 0;
    m_width = dec.codec->width;
    m_height = dec.codec->height;
    m_fourcc = stream->codecpar->codec_tag;
    // From FFmpeg's microseconds to 100 ns units: 5,000,000 becomes 50,000,000, five seconds. An
    // unknown duration is not positive and is passed over.
    if (dec.format->duration > 0)
        m_duration = ff->av_rescale(dec.format->duration, 10000000, AV_TIME_BASE);
    const AVRational rate = ff->av_guess_frame_rate(dec.format, stream, nullptr);
    // The time of one frame is the inverse of the rate: 25/1 gives 400,000 units, 30000/1001 gives
    // 333,667.
    if (rate.num > 0 && rate.den > 0)
        m_frameTime = ff->av_rescale(10000000, rate.den, rate.num);
    return kOk;
}

HResult FfmpegSource::Start(FrameSink& sink)
{
    // Ends an earlier run first. It also sets m_abort, which therefore has to be cleared after
    // this call and before Open, or the interrupt callback would break off the opening.
    Stop();
    m_sink = &sink;
    m_abort = false;
    const HResult r = Open();
    if (r < 0)
        return r;
    {
        // Requests left over from an earlier run are dropped, so the new thread begins by playing.
        std::lock_guard lock(m_mutex);
        m_stop = false;
        m_paused = false;
        m_steps = 0;
        m_seekTo = -1;
    }
    m_thread = std::thread([this] { Run(); });
    return kOk;
}

// Setting m_stop under the mutex keeps Run from missing the wake-up between its check and its
// sleep. m_abort reaches the thread when it is blocked inside FFmpeg instead. The decoder goes
// last, as Run holds a reference to it until the join.
void FfmpegSource::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_abort = true;
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_decoder.reset();
}

void FfmpegSource::SetPaused(bool paused)
{
    {
        std::lock_guard lock(m_mutex);
        m_paused = paused;
    }
    m_wake.notify_all();
}

// Leaves a request for the thread and returns at once; a newer request replaces one not yet taken.
// The thread outlives the end of the file, so seeking still works there.
HResult FfmpegSource::Seek(std::int64_t position)
{
    if (m_kind != Kind::File || !m_thread.joinable())
        return kWrongState;
    {
        std::lock_guard lock(m_mutex);
        // Negative places become 0, since -1 in m_seekTo means that no seek is waiting.
        m_seekTo = std::max<std::int64_t>(0, position);
    }
    m_wake.notify_all();
    return kOk;
}

// Requests add up: three calls while paused deliver three frames, one for each pass through Run's
// loop.
HResult FfmpegSource::Step()
{
    if (m_kind != Kind::File || !m_thread.joinable())
        return kWrongState;
    {
        std::lock_guard lock(m_mutex);
        ++m_steps;
    }
    m_wake.notify_all();
    return kOk;
}

bool FfmpegSource::VideoSize(int& width, int& height) const
{
    if (m_width.load() <= 0)
        return false;
    width = m_width.load();
    height = m_height.load();
    return true;
}

std::vector<SourceFormat> FfmpegSource::Capabilities() const
{
    if (m_width.load() <= 0)
        return {};
    // The single entry describes the opened video; a frame time of 0 means the rate could not be
    // found.
    return {SourceFormat{m_width.load(), m_height.load(), m_fourcc.load(), 24, m_frameTime.load()}};
}

std::uint32_t FfmpegSource::FourCC() const { return m_fourcc.load(); }

void FfmpegSource::Run()
{
    Decoder& dec = *m_decoder;
    const platform::FfmpegApi* ff = dec.ff;
    bool ended = false;
    // Pacing of files: the wall time that the first frame after a (re)start maps to.
    bool restartClock = true;
    std::chrono::steady_clock::time_point clockStart;
    double ptsStart = 0;
    int clockSpeed = m_speed.load();
    // A frame decoded while waiting for its time when the file was paused: shown
    // first on the next step or when playing resumes.
    FramePtr held;
    // A seek lands on the key frame before the place sought: the frames up to that
    // place are decoded and dropped, so the file shows the place itself.
    std::int64_t skipBefore = -1;
    // A frame's place in the file, in 100 ns units from its start.
    const auto placeOf = [&](std::int64_t pts) {
        const std::int64_t start = dec.format->start_time != AV_NOPTS_VALUE
                                       ? ff->av_rescale_q(dec.format->start_time, AV_TIME_BASE_Q, dec.timeBase)
                                       : 0;
        return ff->av_rescale_q(pts - start, dec.timeBase, AVRational{1, 10000000});
    };

    for (;;) {
        bool stepping = false;
        std::int64_t seekTo = -1;
        {
            std::unique_lock lock(m_mutex);
            // Paused or ended, the thread sleeps here until a stop, a seek or a step arrives;
            // otherwise it passes straight through to the next frame.
            m_wake.wait(lock, [&] {
                return m_stop || m_seekTo >= 0 || m_steps > 0 || (!ended && !m_paused);
            });
            if (m_stop)
                return;
            seekTo = std::exchange(m_seekTo, -1);
            // A step waiting behind a seek shows the place sought, so a seek never
            // takes one for itself.
            if (seekTo < 0 && m_steps > 0 && (m_paused || ended)) {
                --m_steps;
                stepping = true;
            }
        }
        if (seekTo >= 0) {
            // The held frame belongs to the old place and must not be shown after the seek.
            held.reset();
            const std::int64_t target = ff->av_rescale_q(seekTo, AVRational{1, 10000000}, dec.timeBase);
            ff->av_seek_frame(dec.format, dec.stream, target, AVSEEK_FLAG_BACKWARD);
            // A place at or past the last frame's start shows the last frame.
            skipBefore = seekTo;
            // With 10 s at 25 frames a second the limit is 100,000,000 - 400,000 = 99,600,000.
            // Without it, a seek to the very end would drop the last frame too and show nothing.
            if (const std::int64_t duration = m_duration.load(), frameTime = m_frameTime.load();
                duration > 0 && frameTime > 0)
                skipBefore = std::min(skipBefore, duration - frameTime);
            // Discards frames of the old place still inside the codec, and lets a codec that was
            // already drained take packets again.
            ff->avcodec_flush_buffers(dec.codec);
            dec.flushed = false;
            ended = false;
            restartClock = true;
            std::lock_guard lock(m_mutex);
            // A paused file shows the frame it was moved to: one step, however
            // many seeks came before it was shown.
            if (m_paused && m_steps == 0)
                ++m_steps;
            continue;
        }
        // The clock was marked for a restart when this frame was put aside, so the next one starts
        // a new pace.
        if (held) {
            held->forced = stepping;
            m_position = std::int64_t(held->timestampUs) * 10;
            m_sink->OnFrame(std::move(held));
            held.reset();
            continue;
        }
        // A step asked for at the end is used up here without a frame; a seek is what gets the
        // file going again.
        if (ended)
            continue;

        // Decode the next frame.
        int got = AVERROR(EAGAIN);
        // One packet need not yield one frame: the codec is asked first, and fed another packet as
        // long as it answers EAGAIN.
        while (got == AVERROR(EAGAIN)) {
            got = ff->avcodec_receive_frame(dec.codec, dec.frame);
            if (got != AVERROR(EAGAIN))
                break;
            if (dec.flushed) {
                got = AVERROR_EOF;
                break;
            }
            if (m_kind == Kind::Stream)
                dec.deadline = NowMs() + std::chrono::milliseconds(kNetworkTimeout).count();
            const int r = ff->av_read_frame(dec.format, dec.packet);
            if (r < 0) {
                if (m_kind == Kind::Stream) {
                    // After Stop the failed read is of its own making, so the sink is not told.
                    if (!m_abort.load())
                        m_sink->OnEnded(r == AVERROR_EOF ? kStreamLost : StreamError(r));
                    return;
                }
                ff->avcodec_send_packet(dec.codec, nullptr); // drain the frames still inside
                dec.flushed = true;
                continue;
            }
            // Packets of other streams, such as sound, are read and dropped.
            if (dec.packet->stream_index == dec.stream)
                ff->avcodec_send_packet(dec.codec, dec.packet);
            ff->av_packet_unref(dec.packet);
        }
        if (got == AVERROR_EOF || got < 0) {
            if (m_kind == Kind::Stream) {
                if (!m_abort.load())
                    m_sink->OnEnded(kStreamLost);
                return;
            }
            ended = true;
            skipBefore = -1;
            m_sink->OnEnded(kOk);
            continue;
        }
        if (skipBefore >= 0 && m_kind == Kind::File) {
            const std::int64_t pts = dec.frame->best_effort_timestamp;
            // Half a frame's time of slack: a place sought between two frames shows
            // the nearer one.
            if (pts != AV_NOPTS_VALUE && placeOf(pts) + m_frameTime.load() / 2 < skipBefore) {
                ff->av_frame_unref(dec.frame);
                if (stepping) {
                    // The step that shows the place sought is still due.
                    std::lock_guard lock(m_mutex);
                    ++m_steps;
                }
                continue;
            }
            skipBefore = -1;
        }

        // Convert into a frame of the sink (8 or 16 bits a channel, bottom row first).
        const AVPixFmtDescriptor* desc = ff->av_pix_fmt_desc_get(AVPixelFormat(dec.frame->format));
        // More than 8 bits in the first component, as in 10-bit video, selects 16 bits a channel
        // so that the extra depth is kept.
        const bool deep = desc && desc->comp[0].depth > 8;
        const int w = dec.frame->width, h = dec.frame->height;
        const AVPixelFormat target = deep ? AV_PIX_FMT_BGR48LE : AV_PIX_FMT_BGR24;
        // Size or pixel format can change in the middle of a stream, and a converter fits one
        // combination.
        if (!dec.sws || dec.swsWidth != w || dec.swsHeight != h || dec.swsFormat != dec.frame->format) {
            if (dec.sws)
                ff->sws_freeContext(dec.sws);
            dec.sws = ff->sws_getContext(w, h, AVPixelFormat(dec.frame->format), w, h, target, SWS_POINT, nullptr,
                                     nullptr, nullptr);
            dec.swsWidth = w;
            dec.swsHeight = h;
            dec.swsFormat = dec.frame->format;
        }
        FramePtr out = dec.sws ? m_sink->Pool().Acquire(w, h, deep ? 16 : 8) : nullptr;
        // Without a converter or a buffer this frame is skipped and the loop carries on.
        if (!out) {
            ff->av_frame_unref(dec.frame);
            continue;
        }
        // Writing starts at the last row and goes backwards through a negative stride, which puts
        // the top row last. With 480 rows of 1920 bytes the start is at 1920 * 479 = 919,680.
        std::uint8_t* planes[1] = {out->Data() + out->Stride() * std::size_t(h - 1)};
        const int strides[1] = {-int(out->Stride())};
        ff->sws_scale(dec.sws, dec.frame->data, dec.frame->linesize, 0, h, planes, strides);
        const std::int64_t pts = dec.frame->best_effort_timestamp;
        ff->av_frame_unref(dec.frame);
        m_width = w;
        m_height = h;
        if (pts != AV_NOPTS_VALUE) {
            const std::int64_t position = placeOf(pts);
            out->timestampUs = std::uint64_t(std::max<std::int64_t>(0, position / 10));
            // A file's number follows from the place, so it stays right after a seek: 800,000 /
            // 400,000 is frame 2. The divisor is at least 1 in case the frame time is unknown.
            if (m_kind == Kind::File)
                out->sequence = std::uint32_t(std::max<std::int64_t>(0, position) /
                                              std::max<std::int64_t>(1, m_frameTime.load()));
            if (m_kind == Kind::File && !stepping) {
                const double seconds = position / 1e7;
                // A change of speed starts a new reference point; otherwise the time already
                // played would be rescaled as well and the picture would jump or stall.
                if (restartClock || clockSpeed != m_speed.load()) {
                    clockStart = std::chrono::steady_clock::now();
                    ptsStart = seconds;
                    clockSpeed = m_speed.load();
                    restartClock = false;
                }
                // At speed 1 (factor 2.0), a frame 1 s after ptsStart is due 0.5 s after
                // clockStart. A due time already past makes the wait below return at once.
                const auto due = clockStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>((seconds - ptsStart) /
                                                                                SpeedFactor(clockSpeed)));
                std::unique_lock lock(m_mutex);
                m_wake.wait_until(lock, due, [&] { return m_stop || m_seekTo >= 0 || m_paused; });
                if (m_stop)
                    return;
                // The frame is kept for resuming or stepping; if a seek caused the wake-up, the
                // next pass discards it.
                if (m_paused || m_seekTo >= 0) {
                    restartClock = true;
                    held = std::move(out);
                    continue;
                }
            }
        }
        if (m_kind == Kind::Stream)
            out->sequence = m_sequence++;
        out->forced = stepping;
        m_position = std::int64_t(out->timestampUs) * 10;
        m_sink->OnFrame(std::move(out));
        // A step ignores the clock, so the old reference point no longer fits the place when
        // playing resumes.
        if (stepping)
            restartClock = true;
    }
}

} // namespace velcor

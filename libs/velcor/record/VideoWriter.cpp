#include "libs/velcor/record/VideoWriter.h"

#include "libs/velcor/core/ResultCodes.h"
#include "libs/velcor/record/AviFinish.h"
#include "libs/velcor/record/JpegPlanes.h"
#include "libs/velcor/record/MuxerFile.h"
#include "imaging/FilterSupport.h"
#include "imaging/PackedDib.h"
#include "platform/FfmpegApi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace velcor {

namespace {
enum class Codec { Mjpeg, Raw, H264 };

// The time base of H.264 files: the MPEG clock, fine enough for any camera's rate.
constexpr std::int64_t kTicksPerSecond = 90000;

// The cores this process may run on, at most 8.
int AllowedCores() { return std::clamp(imaging_detail::AllowedCores(), 1, 8); }
} // namespace

struct VideoWriter::Impl
{
    const platform::FfmpegApi* ff = nullptr; // set once FFmpeg is loaded
    QString path;
    QString tempPath;
    AVFormatContext* format = nullptr;
    MuxerFile output; // the format's pb while open
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // The conversion to the encoder's pixel format, one context a band of rows: the
    // bands start on even rows, so that each band's chroma rows are the whole
    // frame's, and run side by side on the allowed cores.
    std::vector<SwsContext*> bandSws;
    std::vector<int> bandStarts; // first row of each band, then the height
    // MJPEG frames of even sizes are converted by our own loop instead (the same
    // samples at a third of the cost); bandSws stays empty.
    bool ownConversion = false;
    int width = 0;   // of the incoming frames
    int height = 0;
    Codec kind = Codec::Mjpeg;
    int frameRate = 25;
    std::int64_t frames = 0;
    // The frames' times: H.264 frames are stamped with them (in kTicksPerSecond);
    // for an AVI file the first and last give the mean rate it is finished with.
    std::int64_t firstUs = -1;
    std::int64_t lastUs = -1;
    std::int64_t timedFrames = 0;
    std::int64_t originPts = 0; // the first timed frame's stamp
    std::int64_t lastPts = -1;
    // The durations of the frames in the encoder, in order: a packet leaves with
    // its frame's (the last frame of a file lasts as long as the one before it).
    std::deque<std::int64_t> durations;
    std::int64_t packets = 0; // handed to the file
    std::int64_t wholeBytes = 0; // the file's length after the last packet that reached it whole
    std::int64_t headerBytes = 0;
    bool headerWritten = false;
    int systemError = 0; // errno of the first failure
    bool failed = false;

    // Notes the first failure; the errno is taken from an FFmpeg error code.
    HResult Fail(int averror)
    {
        if (!failed) {
            failed = true;
            if (averror < 0 && averror > -4096)
                systemError = -averror;
        }
        return kFail;
    }

    // The output's own error, which FFmpeg keeps when a buffered write fails.
    HResult CheckOutput(int result)
    {
        if (format && format->pb && format->pb->error < 0)
            return Fail(format->pb->error);
        return result < 0 ? Fail(result) : kOk;
    }

    // What the muxer has taken goes to the file whole, in one write: a process
    // killed at any moment leaves a file that ends with a whole packet (fragment).
    HResult Commit(int muxed)
    {
        if (CheckOutput(muxed) < 0)
            return kFail;
        const int written = output.Commit();
        return written < 0 ? Fail(written) : kOk;
    }

    void Release()
    {
        if (!ff)
            return;
        for (SwsContext* band : bandSws)
            ff->sws_freeContext(band);
        bandSws.clear();
        bandStarts.clear();
        ff->av_frame_free(&frame);
        ff->av_packet_free(&packet);
        ff->avcodec_free_context(&codec);
        if (format) {
            format->pb = nullptr;
            ff->avformat_free_context(format);
        }
        if (const int closed = output.Close(); closed < 0)
            Fail(closed);
        format = nullptr;
        stream = nullptr;
        headerWritten = false;
    }

    // The frame's time stamp in the codec's time base. H.264 frames are stamped
    // with their time since the first timed frame, a frame without one the set
    // rate's interval after the last; stamps always grow. AVI frames are counted,
    // their times kept for the mean rate. A time that goes back (a source that
    // started its clock again) counts as unknown.
    std::int64_t NextPts(std::int64_t timeUs)
    {
        const std::int64_t step = std::max<std::int64_t>(1, kTicksPerSecond / frameRate);
        const std::int64_t following = lastPts < 0 ? 0 : lastPts + step;
        const bool timed = timeUs >= 0 && (lastUs < 0 || timeUs >= lastUs);
        if (timed) {
            if (firstUs < 0) {
                firstUs = timeUs;
                originPts = following;
            }
            lastUs = timeUs;
            ++timedFrames;
        }
        if (kind != Codec::H264)
            return frames;
        const std::int64_t pts = timed ? originPts + (timeUs - firstUs) * kTicksPerSecond / 1000000 : following;
        return std::max(pts, lastPts + 1);
    }

    HResult Drain(bool flush)
    {
        if (flush)
            ff->avcodec_send_frame(codec, nullptr);
        for (;;) {
            const int r = ff->avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return kOk;
            if (r < 0)
                return Fail(r);
            if (!durations.empty()) {
                packet->duration = durations.front();
                durations.pop_front();
            }
            ff->av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int w = ff->av_interleaved_write_frame(format, packet);
            ff->av_packet_unref(packet);
            if (Commit(w) < 0)
                return kFail;
            ++packets;
            wholeBytes = ff->AvioTell(format->pb);
        }
    }
};

VideoWriter::VideoWriter() : d(std::make_unique<Impl>()) {}

VideoWriter::~VideoWriter()
{
    if (IsOpen())
        Close();
}

bool VideoWriter::IsOpen() const { return d->format != nullptr; }
QString VideoWriter::Path() const { return d->path; }
std::int64_t VideoWriter::FramesWritten() const { return d->frames; }
int VideoWriter::SystemError() const { return d->systemError; }

std::int64_t VideoWriter::BytesWritten() const
{
    if (d->format && d->format->pb)
        return d->ff->AvioTell(d->format->pb);
    return 0;
}

HResult VideoWriter::Open(const QString& path, const VideoWriterSettings& s)
{
    if (IsOpen())
        return kWrongState;
    if (s.width <= 0 || s.height <= 0 || s.frameRate <= 0 || s.frameRate > 1000 || path.isEmpty())
        return kInvalidArg;
    const QString suffix = QFileInfo(path).suffix().toLower();
    Codec kind;
    const char* container;
    if (suffix == QLatin1String("avi")) {
        kind = s.quality < 0 ? Codec::Raw : Codec::Mjpeg;
        container = "avi";
    } else if (suffix == QLatin1String("mp4") || suffix == QLatin1String("m4v")) {
        kind = Codec::H264;
        container = "mp4";
    } else if (suffix == QLatin1String("mkv")) {
        kind = Codec::H264;
        container = "matroska";
    } else if (suffix == QLatin1String("mov")) {
        kind = Codec::H264;
        container = "mov";
    } else {
        return kInvalidArg;
    }
    d->path = path;
    // A new file is written in place (its size shows while it grows); an existing
    // one is replaced only once the new file is complete.
    d->tempPath = QFileInfo::exists(path) ? path + QStringLiteral(".part") : path;
    d->width = s.width;
    d->height = s.height;
    d->kind = kind;
    d->frameRate = s.frameRate;
    d->frames = 0;
    d->firstUs = d->lastUs = d->lastPts = -1;
    d->timedFrames = 0;
    d->durations.clear();
    d->packets = 0;
    d->systemError = 0;
    d->failed = false;
    const int outW = kind == Codec::H264 ? s.width & ~1 : s.width;
    const int outH = kind == Codec::H264 ? s.height & ~1 : s.height;
    if (outW <= 0 || outH <= 0)
        return kInvalidArg;

    // Without FFmpeg no file can be made, as when the encoder is missing.
    if (!d->ff)
        d->ff = platform::Ffmpeg();
    const platform::FfmpegApi* ff = d->ff;
    if (!ff)
        return kFail;
    if (ff->avformat_alloc_output_context2(&d->format, nullptr, container, nullptr) < 0 || !d->format)
        return kOutOfMemory;
    const AVCodec* encoder = nullptr;
    AVPixelFormat pixelFormat = AV_PIX_FMT_YUVJ420P;
    switch (kind) {
    case Codec::Mjpeg: encoder = ff->avcodec_find_encoder(AV_CODEC_ID_MJPEG); break;
    case Codec::Raw:
        encoder = ff->avcodec_find_encoder(AV_CODEC_ID_RAWVIDEO);
        pixelFormat = AV_PIX_FMT_BGR24;
        break;
    case Codec::H264:
        encoder = ff->avcodec_find_encoder_by_name("libx264");
        if (!encoder)
            encoder = ff->avcodec_find_encoder(AV_CODEC_ID_H264);
        pixelFormat = AV_PIX_FMT_YUV420P;
        break;
    }
    if (!encoder) {
        d->Release();
        return kFail;
    }
    d->stream = ff->avformat_new_stream(d->format, nullptr);
    d->codec = ff->avcodec_alloc_context3(encoder);
    d->frame = ff->av_frame_alloc();
    d->packet = ff->av_packet_alloc();
    if (!d->stream || !d->codec || !d->frame || !d->packet) {
        d->Release();
        return kOutOfMemory;
    }
    AVCodecContext* c = d->codec;
    c->width = outW;
    c->height = outH;
    c->pix_fmt = pixelFormat;
    // AVI's rate is fixed: one tick a frame. The others carry each frame's time.
    c->time_base = kind == Codec::H264 ? AVRational{1, int(kTicksPerSecond)} : AVRational{1, s.frameRate};
    c->framerate = AVRational{s.frameRate, 1};
    c->gop_size = s.frameRate;
    if (kind == Codec::Mjpeg) {
        // Each frame is cut into slices encoded side by side: a packet still leaves
        // the encoder with its frame, and decodes to the same picture.
        c->thread_count = AllowedCores();
        c->thread_type = FF_THREAD_SLICE;
        // Quality 100 is the finest quantiser (2), 1 the coarsest (31).
        const int q = 2 + (100 - std::clamp(s.quality, 1, 100)) * 29 / 99;
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * q;
    } else if (kind == Codec::H264) {
        if (s.bitRateKbps > 0)
            c->bit_rate = std::int64_t(s.bitRateKbps) * 1000;
        else
            ff->av_opt_set(c->priv_data, "crf", "20", 0);
        ff->av_opt_set(c->priv_data, "preset", "veryfast", 0);
        // Every frame leaves the encoder at once (no look-ahead, no B-frames): a
        // file cut by a crash holds all but its last fragment of a second.
        ff->av_opt_set(c->priv_data, "tune", "zerolatency", 0);
    }
    if (d->format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (ff->avcodec_open2(c, encoder, nullptr) < 0 || ff->avcodec_parameters_from_context(d->stream->codecpar, c) < 0) {
        d->Release();
        return kFail;
    }
    d->stream->time_base = c->time_base;
    d->stream->avg_frame_rate = c->framerate;
    d->stream->r_frame_rate = c->framerate;
    d->frame->format = pixelFormat;
    d->frame->width = outW;
    d->frame->height = outH;
    if (ff->av_frame_get_buffer(d->frame, 0) < 0) {
        d->Release();
        return kOutOfMemory;
    }
    // Bands of at least 64 rows, no more than the cores that encode.
    const int bands = std::clamp(outH / 64, 1, kind == Codec::H264 ? 1 : AllowedCores());
    const int pairs = (outH + 1) / 2;
    for (int b = 0; b <= bands; ++b)
        d->bandStarts.push_back(std::min(outH, 2 * int(std::int64_t(pairs) * b / bands)));
    d->ownConversion = kind == Codec::Mjpeg && outW % 2 == 0 && outH % 2 == 0;
    for (int b = 0; b < bands && !d->ownConversion; ++b) {
        const int rows = d->bandStarts[std::size_t(b) + 1] - d->bandStarts[std::size_t(b)];
        SwsContext* band = ff->sws_getContext(outW, rows, AV_PIX_FMT_BGR24, outW, rows, pixelFormat, SWS_POINT,
                                              nullptr, nullptr, nullptr);
        if (!band) {
            d->Release();
            return kFail;
        }
        d->bandSws.push_back(band);
    }
    const QByteArray native = QFile::encodeName(d->tempPath);
    QFile::remove(d->tempPath);
    const int opened = d->output.Open(*ff, native.constData());
    d->format->pb = d->output.Io();
    if (opened < 0) {
        d->Release();
        d->Fail(opened);
        return opened == AVERROR(EACCES) || opened == AVERROR(EROFS) || opened == AVERROR(EPERM) ? kAccessDenied
                                                                                                  : kFail;
    }
    // Every packet leaves FFmpeg's buffer as it is muxed, to be committed whole:
    // what a crash leaves ends with the last packet (AVI, MKV) or fragment (MP4).
    d->format->flush_packets = 1;
    AVDictionary* options = nullptr;
    if (std::strcmp(container, "mp4") == 0 || std::strcmp(container, "mov") == 0)
        ff->av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    const int header = ff->avformat_write_header(d->format, &options);
    ff->av_dict_free(&options);
    if (header < 0 || d->Commit(header) < 0) {
        d->Fail(header);
        d->Release();
        QFile::remove(d->tempPath);
        return kFail;
    }
    d->headerWritten = true;
    d->wholeBytes = d->headerBytes = ff->AvioTell(d->format->pb);
    return kOk;
}

HResult VideoWriter::Write(const std::uint8_t* bottomUpBgr, std::size_t stride, std::int64_t timeUs)
{
    if (!IsOpen())
        return kWrongState;
    if (!bottomUpBgr)
        return kInvalidArg;
    if (d->failed)
        return kFail; // the file stopped growing with its last whole frame
    if (stride == 0)
        stride = DibStride(d->width, 24);
    const platform::FfmpegApi* ff = d->ff;
    if (const int r = ff->av_frame_make_writable(d->frame); r < 0)
        return d->Fail(r);
    // The picture's top row is the last one stored: start there and walk backwards.
    const std::uint8_t* top = bottomUpBgr + stride * std::size_t(d->height - 1);
    const int strides[1] = {-int(stride)};
    AVFrame* out = d->frame;
    const AVPixFmtDescriptor* form = ff->av_pix_fmt_desc_get(AVPixelFormat(out->format));
    const auto convert = [&](std::size_t b) {
        const int first = d->bandStarts[b];
        if (d->ownConversion) {
            BgrToJpegPlanes(top, -std::ptrdiff_t(stride), out->width, first, d->bandStarts[b + 1], out->data,
                            out->linesize);
            return;
        }
        const std::uint8_t* planes[1] = {top - stride * std::size_t(first)};
        std::uint8_t* targets[4] = {};
        for (int p = 0; p < 4 && out->data[p]; ++p) {
            const int shift = p == 0 || p == 3 ? 0 : form->log2_chroma_h;
            targets[p] = out->data[p] + std::ptrdiff_t(first >> shift) * out->linesize[p];
        }
        ff->sws_scale(d->bandSws[b], planes, strides, 0, d->bandStarts[b + 1] - first, targets, out->linesize);
    };
    const std::size_t bands = d->bandStarts.size() - 1;
    std::vector<std::thread> workers;
    std::size_t next = 1;
    try {
        for (; next < bands; ++next)
            workers.emplace_back(convert, next);
    } catch (const std::system_error&) {
        // No more threads: this one converts the bands left.
    }
    convert(0);
    for (std::size_t b = next; b < bands; ++b)
        convert(b);
    for (std::thread& t : workers)
        t.join();
    const std::int64_t pts = d->NextPts(timeUs);
    d->frame->pts = pts;
    if (const int r = ff->avcodec_send_frame(d->codec, d->frame); r < 0)
        return d->Fail(r);
    if (d->kind == Codec::H264)
        d->durations.push_back(d->lastPts >= 0 ? pts - d->lastPts : kTicksPerSecond / d->frameRate);
    d->lastPts = pts;
    ++d->frames;
    return d->Drain(false);
}

HResult VideoWriter::Close()
{
    if (!IsOpen())
        return kWrongState;
    const platform::FfmpegApi* ff = d->ff;
    // After a failed write nothing more goes to the file: what is there stays.
    if (!d->failed) {
        d->Drain(true);
        if (d->headerWritten && !d->failed)
            d->Commit(ff->av_write_trailer(d->format));
    }
    d->Release();
    const HResult result = d->failed ? kFail : kOk;
    // A write that failed halfway leaves part of a packet (of a fragment) behind:
    // the file ends with the last whole one instead, so that players read it to
    // its end without complaint.
    if (d->failed && d->packets > 0 && d->wholeBytes > 0 && QFileInfo(d->tempPath).size() > d->wholeBytes)
        ::truncate(QFile::encodeName(d->tempPath).constData(), off_t(d->wholeBytes));
    // A fragmented file holds no frame until its first fragment is out.
    if (d->packets == 0 || (d->failed && d->wholeBytes <= d->headerBytes)) {
        QFile::remove(d->tempPath);
        return result;
    }
    if (d->kind != Codec::H264) {
        // An AVI file gets the mean rate its frames came at, and when it stopped at
        // a failed write, the counts and the index FFmpeg had no chance to write.
        AviFinish finish;
        finish.frames = d->packets;
        finish.unfinished = d->failed;
        if (d->timedFrames >= 2 && d->lastUs > d->firstUs)
            finish.framesPerSecond = double(d->timedFrames - 1) * 1e6 / double(d->lastUs - d->firstUs);
        // What cannot be rewritten leaves the file as FFmpeg left it: it still decodes.
        FinishAviFile(QFile::encodeName(d->tempPath).constData(), finish);
    }
    if (d->tempPath != d->path) {
        QFile::remove(d->path);
        if (!QFile::rename(d->tempPath, d->path)) {
            d->Fail(-errno);
            return kAccessDenied;
        }
    }
    return result;
}

void VideoWriter::Abort()
{
    if (!IsOpen())
        return;
    d->Release();
    QFile::remove(d->tempPath);
}

} // namespace velcor

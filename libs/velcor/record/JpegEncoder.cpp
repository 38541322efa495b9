/*
 * Turns one frame at a time into a JPEG held in memory. Encode has Prepare build or reuse the
 * FFmpeg objects, narrows the samples to eight bits, converts them to 4:2:0 and collects the
 * encoder's packets. The objects live on between calls, since setting them up for each picture
 * would be wasted work while size and quality stay the same.
 */
#include "libs/velcor/record/JpegEncoder.h"

#include "libs/velcor/core/PixelOps.h"
#include "platform/FfmpegApi.h"

#include <algorithm>
#include <vector>

namespace velcor {

struct JpegEncoder::Impl
{
    const platform::FfmpegApi* ff = nullptr; // set once FFmpeg is loaded
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* sws = nullptr;
    int width = 0, height = 0, bits = 0, quality = 0;
    std::vector<std::uint8_t> narrow;

    // Can be called at any stage of a partly done setup: FFmpeg's free functions accept null
    // pointers and reset the ones they are given.
    void Release()
    {
        if (!ff)
            return;
        if (sws)
            ff->sws_freeContext(sws);
        sws = nullptr;
        ff->av_frame_free(&frame);
        ff->av_packet_free(&packet);
        ff->avcodec_free_context(&codec);
        width = height = 0;
    }

    bool Prepare(int w, int h, int q)
    {
        // A change of quality also rebuilds the encoder, because it is fixed in the codec context
        // before opening.
        if (codec && w == width && h == height && q == quality)
            return true;
        Release();
        // Without FFmpeg there is no encoder, as when the encoder is missing.
        if (!ff && !(ff = platform::Ffmpeg()))
            return false;
        const AVCodec* encoder = ff->avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        if (!encoder)
            return false;
        codec = ff->avcodec_alloc_context3(encoder);
        frame = ff->av_frame_alloc();
        packet = ff->av_packet_alloc();
        if (!codec || !frame || !packet)
            return false;
        codec->width = w;
        codec->height = h;
        codec->pix_fmt = AV_PIX_FMT_YUVJ420P;
        codec->time_base = AVRational{1, 25};
        codec->flags |= AV_CODEC_FLAG_QSCALE;
        // Maps quality to MJPEG's quantiser scale, where smaller is better: 100 gives 2, 90 gives
        // 2 + 290 / 99 = 4 in whole numbers, and 1 gives 31.
        codec->global_quality = FF_QP2LAMBDA * (2 + (100 - std::clamp(q, 1, 100)) * 29 / 99);
        if (ff->avcodec_open2(codec, encoder, nullptr) < 0)
            return false;
        frame->format = AV_PIX_FMT_YUVJ420P;
        frame->width = w;
        frame->height = h;
        if (ff->av_frame_get_buffer(frame, 0) < 0)
            return false;
        sws = ff->sws_getContext(w, h, AV_PIX_FMT_BGR24, w, h, AV_PIX_FMT_YUVJ420P, SWS_POINT, nullptr, nullptr, nullptr);
        if (!sws)
            return false;
        // Stored last, so that a setup that failed halfway is not taken for a ready one.
        width = w;
        height = h;
        quality = q;
        return true;
    }
};

JpegEncoder::JpegEncoder() : d(std::make_unique<Impl>()) {}
JpegEncoder::~JpegEncoder() { d->Release(); }

QByteArray JpegEncoder::Encode(const Picture& frame, int quality)
{
    if (!d->Prepare(frame.Width(), frame.Height(), quality)) {
        d->Release();
        return {};
    }
    const EightBitRows rows = NarrowToEightBits(frame, d->narrow);
    const platform::FfmpegApi* ff = d->ff;
    // The encoder may still hold a reference to the last picture's buffer; this gives the frame
    // its own before it is overwritten.
    if (ff->av_frame_make_writable(d->frame) < 0)
        return {};
    // Bottom-up rows: start at the picture's top row and walk backwards.
    const std::uint8_t* planes[1] = {rows.data + rows.stride * std::size_t(frame.Height() - 1)};
    // The negative stride flips the picture: with 480 rows of 1920 bytes, reading starts at byte
    // 919680 and steps back 1920 a row.
    const int strides[1] = {-int(rows.stride)};
    ff->sws_scale(d->sws, planes, strides, 0, frame.Height(), d->frame->data, d->frame->linesize);
    if (ff->avcodec_send_frame(d->codec, d->frame) < 0)
        return {};
    QByteArray out;
    while (ff->avcodec_receive_packet(d->codec, d->packet) == 0) {
        out.append(reinterpret_cast<const char*>(d->packet->data), d->packet->size);
        ff->av_packet_unref(d->packet);
    }
    return out;
}

} // namespace velcor

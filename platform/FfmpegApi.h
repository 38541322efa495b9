#pragma once
// The FFmpeg functions that video files, network streams, video recording and the
// broadcast pictures use, looked up the first time one of them is needed. Linked
// directly, libavformat alone brings some hundred libraries of codecs, network and
// hardware support that the loader maps and relocates before the program starts;
// most sessions never play or record a video.
//
// Only the headers are used at build time: the entries take their types from the
// declarations, and the libraries are opened by the file names of the major
// versions those headers declare, so a build against another FFmpeg opens its own.
// Header-only and free of Qt: the capture library and the simulated camera SDK
// (a library of its own) each keep one table.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "platform/LazyLibrary.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The functions of each library, as X(name). A name listed here becomes an entry
// of the table and is bound by Load(); calling one that is not listed fails at
// link time, since the program does not link FFmpeg.
#define NORVANE_FFMPEG_AVUTIL(X)                                                                                   \
    X(av_dict_free)                                                                                                \
    X(av_dict_set)                                                                                                 \
    X(av_free)                                                                                                     \
    X(av_frame_alloc)                                                                                              \
    X(av_frame_free)                                                                                               \
    X(av_frame_get_buffer)                                                                                         \
    X(av_frame_make_writable)                                                                                      \
    X(av_frame_unref)                                                                                              \
    X(av_freep)                                                                                                    \
    X(av_malloc)                                                                                                   \
    X(av_opt_set)                                                                                                  \
    X(av_pix_fmt_desc_get)                                                                                         \
    X(av_rescale)                                                                                                  \
    X(av_rescale_q)

#define NORVANE_FFMPEG_AVCODEC(X)                                                                                  \
    X(av_packet_alloc)                                                                                             \
    X(av_packet_free)                                                                                              \
    X(av_packet_rescale_ts)                                                                                        \
    X(av_packet_unref)                                                                                             \
    X(avcodec_alloc_context3)                                                                                      \
    X(avcodec_find_encoder)                                                                                        \
    X(avcodec_find_encoder_by_name)                                                                                \
    X(avcodec_flush_buffers)                                                                                       \
    X(avcodec_free_context)                                                                                        \
    X(avcodec_open2)                                                                                               \
    X(avcodec_parameters_from_context)                                                                             \
    X(avcodec_parameters_to_context)                                                                               \
    X(avcodec_receive_frame)                                                                                       \
    X(avcodec_receive_packet)                                                                                      \
    X(avcodec_send_frame)                                                                                          \
    X(avcodec_send_packet)

#define NORVANE_FFMPEG_AVFORMAT(X)                                                                                 \
    X(av_find_best_stream)                                                                                         \
    X(av_guess_frame_rate)                                                                                         \
    X(av_interleaved_write_frame)                                                                                  \
    X(av_read_frame)                                                                                               \
    X(av_seek_frame)                                                                                               \
    X(av_write_trailer)                                                                                            \
    X(avformat_alloc_context)                                                                                      \
    X(avformat_alloc_output_context2)                                                                              \
    X(avformat_close_input)                                                                                        \
    X(avformat_find_stream_info)                                                                                   \
    X(avformat_free_context)                                                                                       \
    X(avformat_new_stream)                                                                                         \
    X(avformat_open_input)                                                                                         \
    X(avformat_write_header)                                                                                       \
    X(avio_alloc_context)                                                                                          \
    X(avio_context_free)                                                                                           \
    X(avio_flush)                                                                                                  \
    X(avio_seek)                                                                                                   \
    X(avio_size)                                                                                                   \
    X(avio_write)

#define NORVANE_FFMPEG_SWSCALE(X)                                                                                  \
    X(sws_freeContext)                                                                                             \
    X(sws_getCachedContext)                                                                                        \
    X(sws_getContext)                                                                                              \
    X(sws_scale)

namespace platform {

// The file names FFmpeg's libraries are opened by.
struct FfmpegFileNames
{
    const char* avutil;
    const char* avcodec;
    const char* avformat;
    const char* swscale;

    // Those of the FFmpeg the program was built against.
    static constexpr FfmpegFileNames Built()
    {
        return {"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
                "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
                "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
                "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)};
    }
};

struct FfmpegApi
{
#define NORVANE_FFMPEG_ENTRY(name) decltype(&::name) name = nullptr;
    NORVANE_FFMPEG_AVUTIL(NORVANE_FFMPEG_ENTRY)
    NORVANE_FFMPEG_AVCODEC(NORVANE_FFMPEG_ENTRY)
    NORVANE_FFMPEG_AVFORMAT(NORVANE_FFMPEG_ENTRY)
    NORVANE_FFMPEG_SWSCALE(NORVANE_FFMPEG_ENTRY)
#undef NORVANE_FFMPEG_ENTRY

    // avio_tell() is inline in the headers, over avio_seek().
    std::int64_t AvioTell(AVIOContext* io) const { return avio_seek(io, 0, SEEK_CUR); }
};

// Opens the four libraries and binds every entry. On failure `error` says which
// library or function is missing, and the table must not be used.
class FfmpegLoader
{
public:
    explicit FfmpegLoader(const FfmpegFileNames& names)
        : m_avutil{names.avutil}, m_avcodec{names.avcodec}, m_avformat{names.avformat}, m_swscale{names.swscale}
    {
    }

    bool Load(FfmpegApi& api, std::string& error)
    {
        bool bound = true;
        const auto bind = [&bound](LazyLibrary& library, auto& entry, const char* name) {
            bound = library.Bind(entry, name) && bound;
        };
#define NORVANE_FFMPEG_BIND_AVUTIL(name) bind(m_avutil, api.name, #name);
#define NORVANE_FFMPEG_BIND_AVCODEC(name) bind(m_avcodec, api.name, #name);
#define NORVANE_FFMPEG_BIND_AVFORMAT(name) bind(m_avformat, api.name, #name);
#define NORVANE_FFMPEG_BIND_SWSCALE(name) bind(m_swscale, api.name, #name);
        NORVANE_FFMPEG_AVUTIL(NORVANE_FFMPEG_BIND_AVUTIL)
        NORVANE_FFMPEG_AVCODEC(NORVANE_FFMPEG_BIND_AVCODEC)
        NORVANE_FFMPEG_AVFORMAT(NORVANE_FFMPEG_BIND_AVFORMAT)
        NORVANE_FFMPEG_SWSCALE(NORVANE_FFMPEG_BIND_SWSCALE)
#undef NORVANE_FFMPEG_BIND_AVUTIL
#undef NORVANE_FFMPEG_BIND_AVCODEC
#undef NORVANE_FFMPEG_BIND_AVFORMAT
#undef NORVANE_FFMPEG_BIND_SWSCALE
        if (!bound) {
            for (const LazyLibrary* library : {&m_avutil, &m_avcodec, &m_avformat, &m_swscale}) {
                const std::string why = library->Error();
                if (!why.empty()) {
                    error = why;
                    break;
                }
            }
            api = FfmpegApi{};
        }
        return bound;
    }

private:
    LazyLibrary m_avutil;
    LazyLibrary m_avcodec;
    LazyLibrary m_avformat;
    LazyLibrary m_swscale;
};

namespace detail {
struct FfmpegState
{
    FfmpegLoader loader{FfmpegFileNames::Built()};
    FfmpegApi api;
    std::string error;
    bool loaded = loader.Load(api, error);
};

inline const FfmpegState& Ffmpeg()
{
    static FfmpegState state;
    return state;
}
} // namespace detail

// FFmpeg's functions, loaded on the first call from any thread; null when the
// libraries cannot be opened, and FfmpegError() says why. The libraries stay
// loaded for the rest of the process.
inline const FfmpegApi* Ffmpeg()
{
    const detail::FfmpegState& state = detail::Ffmpeg();
    return state.loaded ? &state.api : nullptr;
}

inline std::string FfmpegError() { return detail::Ffmpeg().error; }

} // namespace platform

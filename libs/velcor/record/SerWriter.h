#pragma once
// Writes SER files: the 178-byte header ("LUCAM-RECORDER", colour id, byte order,
// size, depth, frame count, names and times) followed by equal frames of one
// sample a pixel, top row first. Raw frames are written with their own mosaic;
// colour frames as an RGGB mosaic sampled from the picture (so the file reads back
// in colour through demosaicing); grey frames as monochrome. The frame count is
// written into the header when the file is closed.
//
// Two of the library's settings shape 16-bit samples: "SerByteOrder" 1 writes them
// high byte first (and says so in the header), "SerStretch" 1 scales 9- to 15-bit
// samples to the full 16 bits. Both default to 1.
//
// The header's frame count follows the frames on disk while recording (at least
// once a second), so that a file cut by a crash or a power loss reads up to its
// last counted frame. A write that fails (a full disk) leaves the file at its last
// whole frame with the header counting exactly those; the file is kept.

#include "libs/velcor/core/Picture.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <vector>

namespace velcor {

using HResult = std::int32_t;

class SerWriter
{
public:
    // Colour ids of the header.
    enum ColourId : std::int32_t { kMono = 0, kBayerRggb = 8, kBayerGrbg = 9, kBayerGbrg = 10, kBayerBggr = 11 };

    SerWriter() = default;
    ~SerWriter();
    SerWriter(const SerWriter&) = delete;
    SerWriter& operator=(const SerWriter&) = delete;

    // The layout follows the first frame: its size, its mosaic (else monochrome for
    // a grey source, RGGB for a colour one), and its depth (the raw mosaic's bits,
    // else the frame's channel depth).
    HResult Open(const QString& path, const Picture& first, bool grey, const QString& instrument);
    // `timeUs` is when the frame was taken, in microseconds of any clock that does
    // not jump (only the differences between frames count). A failed write ends
    // the file's growth: the frame is taken back, the trailer written in its place
    // and later writes fail too; Close still finishes the header.
    HResult Write(const Picture& frame, std::int64_t timeUs);
    // Writes the final header and closes the file. A file without frames is
    // removed; one with frames is kept even when the header could not be updated
    // (its count then stays the last one written, never above the frames there).
    HResult Close();
    void Abort();

    bool IsOpen() const { return m_fd >= 0; }
    QString Path() const { return m_path; }
    std::int64_t FramesWritten() const { return m_frames; }
    std::int64_t BytesWritten() const { return m_fd >= 0 ? m_bytes : 0; }
    // The system's error number (errno) of the first failure; 0 without one.
    int SystemError() const { return m_systemError; }

    // The colour id of a mosaic pattern named top-down (kPattern*), or -1.
    static std::int32_t ColourIdOf(std::uint32_t pattern);

private:
    QByteArray Header(std::int32_t frames) const;
    // Puts the frame count into the header on disk; false on failure.
    bool WriteCount(std::int32_t frames);
    HResult Fail(int error);
    // The frame's time in the header's clock.
    std::int64_t StampOf(std::int64_t timeUs);
    // Writes the trailer after the last whole frame; without room the file ends
    // with its frames. Once only.
    bool WriteTrailer();
    // Byte order and stretch of 16-bit samples, in place.
    void ShapeSamples(std::uint8_t* samples, std::size_t count) const;

    int m_fd = -1;
    QString m_path;
    QString m_instrument;
    int m_width = 0;
    int m_height = 0;
    int m_depth = 8;          // of the samples as they come
    bool m_bigEndian = false; // 16-bit samples high byte first
    bool m_stretch = false;   // 9- to 15-bit samples scaled to 16 bits
    std::int32_t m_colourId = kMono;
    std::uint32_t m_pattern = kPatternMono;
    bool m_useRaw = false;
    std::int64_t m_frames = 0;
    std::int64_t m_bytes = 0;       // header and whole frames on disk
    std::int64_t m_startTicks = 0;    // local time
    std::int64_t m_startUtcTicks = 0;
    std::int32_t m_countOnDisk = 0;
    std::vector<std::int64_t> m_stamps; // of the frames written, in the header's clock
    std::int64_t m_stampOrigin = 0;      // the stamp of the frame taken at m_timeOrigin
    std::int64_t m_timeOrigin = -1;      // microseconds of the frames' clock
    std::int64_t m_lastTime = 0;
    bool m_trailerDone = false;
    std::chrono::steady_clock::time_point m_countWritten{};
    int m_systemError = 0;
    std::vector<std::uint8_t> m_buffer;
};

} // namespace velcor

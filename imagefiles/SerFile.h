#pragma once
// Reading and editing SER movies: a 178-byte header followed by uncompressed frames
// of equal size. The open file lives in a SerState that the view's document keeps;
// the browser reads first frames through these functions too.

#include "imaging/PackedDib.h"
#include "libs/camsdk/WrenloxExports.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// An open SER movie.
struct SerState
{
    std::shared_ptr<void> file;   // the open file; closed when released
    std::array<std::uint8_t, 178> header{};
    int frameCount = 0;
    int currentFrame = 0;

    // Closes the file and clears the record.
    void Close() { *this = SerState(); }
};

// Results of ReadSerHeader.
constexpr int kSerOk = 0;
constexpr int kSerCannotOpen = -1;
constexpr int kSerInvalid = -2;
constexpr int kSerUnsupportedColour = -3;

// The selector of ReadSerFrame that steps one frame back.
constexpr int kSerPreviousFrame = int(0x80000000u);

// The demosaicing entry of the camera SDK; null reads colour movies as grey images of
// their raw samples.
void SetSerDemosaic(WrenloxDeBayerV2Fn demosaic);
WrenloxDeBayerV2Fn SerDemosaic();

// Opens the file for reading under a shared lock and checks its header: the file
// id, a frame size of 8 to 8192 on each side, a depth of 1 to 16 bits, and the
// frames all present. A frame count of 0 (a recording cut before its header was
// finished) counts the whole frames in the file; a count short of them reads the
// frames it counts. 0, or one of the negative results above; on failure the file
// is closed and the state cleared.
int ReadSerHeader(const QString& path, SerState* state);

// A frame as a bottom-up 24-bit image (depths up to 8) or 48-bit layout (above),
// owned by the caller; null when it cannot be read. `which`: 0 the first frame, 1 the
// next, kSerPreviousFrame the previous, another negative n the frame at index ~n,
// another positive value the current frame again. The index is clamped to the
// frames there are and becomes the current one.
PackedDib* ReadSerFrame(SerState* state, int which);

// Removes the current frame: the other frames are written to a new file beside the
// movie, which replaces it once whole (the view holds the movie's exclusive lock
// meanwhile, and refuses while another view has it open). When a later frame moved
// into place the current index goes down by one, so that stepping to the next frame
// shows it. False, with the movie untouched, when it could not be changed; the only
// frame left is never deleted.
bool DeleteSerFrames(SerState* state);

// The times the frames were taken, from the trailer that follows the last frame
// (100 ns ticks since 0001-01-01 UTC, one per frame, in the order of the frames);
// empty when the movie has none. Bytes past the frames count as a trailer only
// when they are exactly one time per frame, each a date and none before the one
// of the frame before it: the whole frames a cut recording left past its count
// are never taken for one.
std::vector<std::int64_t> ReadSerFrameTimes(const SerState& state);

// Frame 0 of a movie, the file closed again; null when it cannot be read.
PackedDib* LoadSerFirstFrame(const QString& path);

// The descriptor of an open state's file, -1 without one.
int SerFileDescriptor(const SerState& state);

// The header fields the reader uses, little-endian at their offsets.
struct SerGeometry
{
    std::int32_t colourId = 0;
    std::int32_t byteOrder = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    std::int32_t frameCount = 0;

    int BytesPerSample() const { return depth > 8 ? 2 : 1; }
    std::int64_t FrameBytes() const { return std::int64_t(width) * height * BytesPerSample(); }
    std::int64_t FrameOffset(std::int64_t index) const { return 178 + index * FrameBytes(); }
};
SerGeometry SerGeometryOf(const SerState& state);

// The bit count of the image a frame of that depth becomes: three times the depth for
// 8, 10, 12, 14 and 16 bits, else 24 up to 8 bits and 48 above.
int SerImageBitCount(int depth);

#pragma once
// The rules of taking a picture from the live window that need no window: which
// part of the frame a capture cuts, how the frame information and the camera's
// values enter the capture metadata, and how a text fits a fixed metadata field.

#include <QRect>

#include <cstddef>
#include <cstdint>

struct ImageMetadata;
struct VelcorFrameInfo;

// The rectangle (left, top, right, bottom as QRect(left, top, right - left,
// bottom - top)) a capture grabs of a frame of frameWidth x frameHeight.
//   cut: cut to the selection at all (RAW never cuts: format 1);
//   selection: the view's selection in live-image pixels (null: none);
//   liveWidth/liveHeight: the live image size the selection lies in;
//   still: the frame is a still of frameWidth x frameHeight, and the cut is scaled
//   from the live size to it;
//   stillRegion: the default region of the still's resolution in still pixels
//   (null: none). An RGB still keeps only the part of the cut inside it, or the
//   region alone where the cut does not meet it. A region that misses the frame
//   is ignored.
// A selection counts only when it lies strictly inside the live image (not touching
// its right or bottom edge) and is not empty. The result is clamped to the frame;
// an empty result is a null rectangle.
QRect CaptureCutRect(bool cut, int format, const QRect& selection, int liveWidth, int liveHeight, bool still,
                     int frameWidth, int frameHeight, const QRect& stillRegion = QRect());

// Rows of the grab buffer's pixels: w x h (after a quarter turn of a still: h x w)
// at 24 or 48 bits, padded to 4 bytes. 0 when a size is not positive.
std::size_t CaptureBufferBytes(int width, int height, int bitsPerPixel, bool quarterTurned);

// A camera exposure in the DirectShow form (log2 seconds) as numerator and
// denominator: n >= 0 gives 2^n / 1, n < 0 gives 1 / 2^-n.
void DirectShowExposure(int value, std::int32_t& numerator, std::int32_t& denominator);

// Copies UTF-8 text into a fixed field of `size` bytes: cut at a character boundary
// so that the field always ends in a NUL.
void CopyMetadataText(char* field, std::size_t size, const char* text);

// The frame information's time (flag 2), exposure (flag 4) and gain (flag 8) into
// the record; the caller decides which keys are enabled. Returns the flags it used.
struct FrameInfoValues
{
    bool hasTime = false;
    std::uint64_t timestamp = 0;
    std::uint32_t sequence = 0;
    bool hasExposure = false;
    std::uint32_t exposureUs = 0;
    bool hasGain = false;
    std::uint16_t gain = 0;
};
FrameInfoValues ReadFrameInfo(const VelcorFrameInfo* info);

// A still's pixel size: the magnification's resolution scaled by the image width
// over the video width (in the frame ratio pair first : second); the plain
// resolution when either product is 0.
double StillResolution(double resolution, int imageWidth, int videoWidth, int ratioFirst, int ratioSecond);

// Pause and freeze: the state a source goes to from `state` (1 running, 2 paused,
// 3 ended); 0 when the command leaves it. Only a video file restarts from its end.
int NextFreezeState(int state, bool videoFile);
// Whether pause/freeze is enabled: playback windows and the ordinary edition while
// previewing or recording; astronomy live windows only while recording.
bool FreezeEnabled(bool playback, bool astronomy, bool previewing, bool recording);

// The playback time (100 ns units) of seek position `percent` (0..100) in a video
// of `duration`, rounded to nearest; exact for any 64-bit duration.
std::int64_t SeekTime(std::int64_t duration, int percent);

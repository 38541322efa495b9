/*
 * Works out the figures a live capture needs: the rectangle to cut, the buffer size, the metadata
 * values and the pause and seek rules. The functions keep no state and depend only on their
 * arguments, so they can be called in any order. Unusable input gives a neutral answer (a null
 * rectangle, 0, an empty record or the value passed in) instead of an error, and callers have to
 * check for it.
 */
#include "view/CaptureRules.h"

#include "libs/velcor/velcor.h"
#include "platform/WinTypes.h"

#include <algorithm>
#include <cstring>

QRect CaptureCutRect(bool cut, int format, const QRect& selection, int liveWidth, int liveHeight, bool still,
                     int frameWidth, int frameHeight, const QRect& stillRegion)
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return QRect();
    const bool rgb = format == VELCOR_FORMAT_RGB24 || format == VELCOR_FORMAT_RGB48;
    int left = 0;
    int top = 0;
    int right = frameWidth;
    int bottom = frameHeight;
    // The rectangle starts as the whole frame and shrinks only if the selection passes the test
    // below. A selection that fails it is dropped entirely, not trimmed, and the whole frame
    // stays.
    if (cut && rgb && !selection.isNull()) {
        // QRect's right() is inclusive: the exclusive edges are left + width.
        const int l = selection.left();
        const int t = selection.top();
        const int r = selection.left() + selection.width();
        const int b = selection.top() + selection.height();
        if (l >= 0 && t >= 0 && r >= 0 && b >= 0 && l < r && t < b && l < liveWidth && r < liveWidth &&
            t < liveHeight && b < liveHeight) {
            left = l;
            top = t;
            right = r;
            bottom = b;
            // Edges are scaled rather than left and width, so neighbouring cuts still share an
            // edge after rounding. From a live width of 1000 to a still of 3000, 101..301 becomes
            // 303..903. When the still is smaller, a thin selection can round to nothing: 2..3
            // from 1920 to 640 gives 1..1, which ends as a null rectangle.
            if (still && liveWidth > 0 && liveHeight > 0) {
                left = MulDiv(left, frameWidth, liveWidth);
                right = MulDiv(right, frameWidth, liveWidth);
                top = MulDiv(top, frameHeight, liveHeight);
                bottom = MulDiv(bottom, frameHeight, liveHeight);
            }
        }
    }
    // A region that misses the frame altogether is no region of this still: the
    // capture keeps its cut rather than coming to nothing.
    if (still && rgb && stillRegion.intersects(QRect(0, 0, frameWidth, frameHeight))) {
        const int regionLeft = stillRegion.left();
        const int regionTop = stillRegion.top();
        const int regionRight = regionLeft + stillRegion.width();
        const int regionBottom = regionTop + stillRegion.height();
        const int l = std::max(left, regionLeft);
        const int t = std::max(top, regionTop);
        const int r = std::min(right, regionRight);
        const int b = std::min(bottom, regionBottom);
        // With a region of 400..800, a cut of 100..500 leaves 400..500, while a cut of 100..300
        // does not meet it and gives way to the whole 400..800. The choice covers both axes
        // together, so edges of the two rectangles are never mixed.
        const bool meet = l < r && t < b;
        left = meet ? l : regionLeft;
        top = meet ? t : regionTop;
        right = meet ? r : regionRight;
        bottom = meet ? b : regionBottom;
    }
    // The region may hang over the frame, since it only had to intersect it; clamping keeps the
    // grab within the frame's pixels.
    left = std::clamp(left, 0, frameWidth);
    right = std::clamp(right, 0, frameWidth);
    top = std::clamp(top, 0, frameHeight);
    bottom = std::clamp(bottom, 0, frameHeight);
    if (left >= right || top >= bottom)
        return QRect();
    return QRect(left, top, right - left, bottom - top);
}

std::size_t CaptureBufferBytes(int width, int height, int bitsPerPixel, bool quarterTurned)
{
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0)
        return 0;
    const int rowPixels = quarterTurned ? height : width;
    const int rows = quarterTurned ? width : height;
    // Rounds the row up to whole 32-bit units: 101 pixels at 24 bits are 2424 bits, 303 bytes,
    // padded to 304. The casts come before the multiplication so that it is not done in int.
    const std::size_t stride = (std::size_t(bitsPerPixel) * std::size_t(rowPixels) + 31) / 32 * 4;
    return stride * std::size_t(rows);
}

void DirectShowExposure(int value, std::int32_t& numerator, std::int32_t& denominator)
{
    // log2 seconds; beyond 30 the power no longer fits the field.
    const int n = std::clamp(value, -30, 30);
    // Both results stay positive: -3 gives 1/8, 0 gives 1/1, and -40 is clamped to 1/2^30.
    if (n >= 0) {
        numerator = std::int32_t(1) << n;
        denominator = 1;
    } else {
        numerator = 1;
        denominator = std::int32_t(1) << -n;
    }
}

void CopyMetadataText(char* field, std::size_t size, const char* text)
{
    if (!field || size == 0)
        return;
    std::size_t length = text ? std::strlen(text) : 0;
    // A text exactly as long as the field is also cut, because the NUL needs a byte. In a field of
    // 4, the bytes 61 62 C3 A9 are first cut to 3; A9 is a continuation byte, so the length drops
    // to 2 and the half character goes too.
    if (length >= size) {
        length = size - 1;
        // Step back over continuation bytes so that no character is cut in half.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    if (length)
        std::memcpy(field, text, length);
    // Fills the whole rest, so the NUL is in place and no old bytes remain; a null text clears the
    // field.
    std::memset(field + length, 0, size - length);
}

FrameInfoValues ReadFrameInfo(const VelcorFrameInfo* info)
{
    FrameInfoValues values;
    if (!info)
        return values;
    if (info->flags & VELCOR_FRAMEINFO_TIME) {
        values.hasTime = true;
        values.sequence = info->sequence;
        values.timestamp = info->timestamp;
    }
    if (info->flags & VELCOR_FRAMEINFO_EXPOSURE) {
        values.hasExposure = true;
        values.exposureUs = info->exposureUs;
    }
    if (info->flags & VELCOR_FRAMEINFO_GAIN) {
        values.hasGain = true;
        values.gain = std::uint16_t(info->gain & 0xFFFF);
    }
    return values;
}

double StillResolution(double resolution, int imageWidth, int videoWidth, int ratioFirst, int ratioSecond)
{
    // With equal ratios, a resolution of 2.0, a still 3000 wide and a video 1000 wide give 6.0.
    const double first = double(ratioFirst) * videoWidth;
    const double second = double(ratioSecond) * imageWidth;
    if (first == 0.0 || second == 0.0)
        return resolution;
    return resolution * second / first;
}

int NextFreezeState(int state, bool videoFile)
{
    if (state == 1)
        return 2;
    if (state == 2 || (videoFile && state == 3))
        return 1;
    return 0;
}

bool FreezeEnabled(bool playback, bool astronomy, bool previewing, bool recording)
{
    if (playback || !astronomy)
        return previewing || recording;
    return recording;
}

std::int64_t SeekTime(std::int64_t duration, int percent)
{
    // Split so that the product cannot overflow: duration = 100 q + r.
    const std::int64_t q = duration / 100, r = duration % 100;
    // The halves add up to the rounded whole: for 1050 at 33 percent, 10 * 33 + (50 * 33 + 50) /
    // 100 = 330 + 17 = 347, from 346.5.
    return q * percent + (r * percent + 50) / 100;
}

#pragma once
// Live stitching: registers each frame against the canvas around the frame's last
// place and merges what it adds. The canvas starts at 4W x 4H with the first frame
// at (2W, 2H) and grows by at least a frame's size on a side that a frame reaches
// past. Positions are x of the frame's left column and y of its lowest row counted
// from the canvas's bottom row; the canvas is held bottom row first, as frames are.
//
// The result callback's values a and b are the place of the first frame on the
// current canvas (they move when the canvas grows to the left or downwards); c, d
// and the spare value are 0. States: 1 registered (and merged), 2 uncertain (a weak
// match: shown, not merged), 3 lost (the last place is kept), 4 registered but
// sharing too little with the canvas to be merged. The score is the correlation
// peak, 0 to 1.
// Status codes: 1 failure, 2 the canvas cannot grow (out of memory), 4 a frame
// cannot be copied or worked on (out of memory), 3 while the canvas grows and 0
// once it has grown.
// Both modes of ostimar_stitch_new work alike. Frames are taken at the live size
// the stitcher was made for; others are ignored.

#include "libs/ostimar/live/LiveObject.h"
#include "libs/ostimar/ostimar.h"

namespace ostimar::live {

class LiveStitcher final : public LiveObject
{
public:
    // Throws std::bad_alloc when the canvas cannot be had.
    LiveStitcher(std::int32_t width, std::int32_t height, std::int32_t background, OstimarStitchResult result,
                 OstimarStitchStatus status, void* user);
    ~LiveStitcher() override;

    // Renders a canvas area (y from the canvas's bottom row) scaled into 24-bit
    // bottom-up rows of width x height padded to 4 bytes.
    std::int32_t ReadData(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t sourceX,
                          std::int32_t sourceY, std::int32_t sourceWidth, std::int32_t sourceHeight);
    // After Stop: the panorama from the library's allocator (cropped to the covered
    // bounding box when autoCrop), or null when nothing was stitched or the memory
    // cannot be had.
    BITMAPINFOHEADER* Panorama(bool autoCrop);

private:
    void Process(Frame& frame) override;
    void Failed(bool outOfMemory) override;
    // Grey levels reduced by 2^m_scaleSteps on each side, in floating point;
    // uncovered canvas (covered given and zero) takes the mean of the rest.
    void RegistrationPicture(const cv::Mat& bgr, const cv::Mat& covered, cv::Mat& out);
    bool Grow(cv::Rect& place);
    void ReportResult(const cv::Point& place, std::int32_t state, double score, bool changed, bool resized);
    void ReportStatus(std::int32_t code);
    // Background of an area whose top-left pixel is (x, y) of the whole (used by
    // the chequer pattern).
    void PaintBackground(cv::Mat& area, int originX, int originY) const;

    const cv::Size m_frameSize;
    const std::int32_t m_background;
    const OstimarStitchResult m_result;
    const OstimarStitchStatus m_status;
    void* const m_user;

    // The stitcher's thread only.
    bool m_placed = false;
    cv::Point m_last;   // the last registered place
    cv::Mat m_window;   // Hanning window of the registration size
    int m_scaleSteps = 0; // halvings before the registration
    // Working pictures, kept from frame to frame: fresh memory of a large frame
    // costs more than the work on it.
    cv::Mat m_grey, m_small, m_mask, m_reference, m_current;

    std::mutex m_canvasMutex; // the canvas, its coverage and the origin
    cv::Mat m_canvas;         // CV_8UC3
    cv::Mat m_covered;        // CV_8U, non-zero where stitched
    cv::Point m_origin;
};

} // namespace ostimar::live

#pragma once
// Live stacking: the sum (clipped at full scale) or the average of the last N
// frames, each aligned to the first usable frame first when alignment is on:
// planets on their disc (the centroid of the bright area, refined by phase
// correlation), deep sky on its stars (stars found, matched by the shapes of the
// triangles they form, a similarity transform fitted to the matches).
//
// After each frame the result callback gets the stacked rows in the frames' own
// form (24 or 48 bits a pixel, bottom-up, padded to 4 bytes) with status 0, or
// null rows, sizes and bit count 0 with status 1 (a frame of another form or size
// than the first), 2 (a deep-sky frame with too few stars to align) or 3 (stars
// that match nothing of the reference). Turning alignment on or off starts a new
// stack.

#include "libs/ostimar/live/LiveObject.h"
#include "libs/ostimar/ostimar.h"

#include <atomic>
#include <deque>

namespace ostimar::live {

class LiveStack final : public LiveObject
{
public:
    LiveStack(std::int32_t mode, std::int32_t type, OstimarLiveStackResult result, void* context);
    ~LiveStack() override;

    void SetAlign(bool align) { m_align = align; }
    void SetNumber(std::int32_t frames) { m_number = frames; }

private:
    void Process(Frame& frame) override;
    void Failed(bool outOfMemory) override;
    void Report(std::int32_t status);
    // The frame aligned to the reference; false with the status to report.
    void AlignPlanet(const cv::Mat& frame, cv::Mat& aligned);
    bool AlignStars(const cv::Mat& frame, cv::Mat& aligned, std::int32_t& status);
    const cv::Mat& Grey(const cv::Mat& frame);

    const bool m_additive;
    const bool m_deepSky;
    const OstimarLiveStackResult m_result;
    void* const m_context;
    std::atomic<bool> m_align{false};
    std::atomic<std::int32_t> m_number{10};

    // The stack's thread only.
    cv::Size m_size;
    std::int32_t m_bitsPerPixel = 0;
    bool m_aligned = false; // whether the frames in the stack were aligned
    std::deque<cv::Mat> m_frames; // the frames' own type
    cv::Mat m_sum;                // CV_32FC3; whole numbers, so adding and removing stays exact
    cv::Mat m_slot;               // the buffer the next frame is aligned into
    cv::Mat m_referenceCrop;      // planets: CV_32F around the disc
    cv::Rect m_crop;              // where that is
    cv::Point2d m_referenceCentre;
    bool m_haveReference = false;
    // Working pictures, kept from frame to frame: fresh memory of a large frame
    // costs more than the work on it.
    cv::Mat m_grey8, m_grey, m_smooth, m_mask;
    std::vector<cv::Point2f> m_referenceStars;
    cv::Mat m_window;
    std::vector<std::uint8_t> m_output;
};

// Stars of a grey picture (CV_32F): centres of the bright spots, brightest first,
// at most `limit`.
std::vector<cv::Point2f> FindStars(const cv::Mat& grey, std::size_t limit);
// Pairs of (reference index, frame index) of stars that the triangles they form
// tie together.
std::vector<std::pair<int, int>> MatchStars(const std::vector<cv::Point2f>& reference,
                                            const std::vector<cv::Point2f>& frame);

} // namespace ostimar::live

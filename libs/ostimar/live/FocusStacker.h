#pragma once
// Live focus stacking: keeps an all-in-focus image of the frames the user takes
// while focusing through the specimen.
//
// The methods, all over a local contrast measure (the squared Laplacian of the
// grey levels, averaged over a small neighbourhood):
// 0 contrast maximum: each pixel comes from the frame where the measure was
//   highest;
// 1 weighted average: each pixel is the average of all frames, weighted by the
//   square of the measure, so sharp content outweighs blurred content smoothly;
// 2 smoothed decision: like 0, but the map of where a frame wins is smoothed
//   before the pixels are blended, which hides seams between sharp areas.

#include "libs/ostimar/live/LiveObject.h"
#include "libs/ostimar/ostimar.h"

namespace ostimar::live {

class FocusStacker final : public LiveObject
{
public:
    FocusStacker(std::int32_t method, OstimarEdfDataReady dataReady, OstimarEdfError error, void* user);
    ~FocusStacker() override;

    // Copies the current image into rows rowBytes apart (at most rowBytes bytes of
    // a row); OSTIMAR_E_ARGUMENT while no frame has been stacked.
    std::int32_t ReadData(std::uint8_t* pixels, std::int32_t rowBytes);

private:
    void Process(Frame& frame) override;
    void Failed(bool outOfMemory) override;
    void Measure(const cv::Mat& frame);
    void Merge(const cv::Mat& frame);

    const std::int32_t m_method;
    const OstimarEdfDataReady m_dataReady;
    const OstimarEdfError m_error;
    void* const m_user;

    // The stacker's thread only.
    cv::Size m_size;
    cv::Mat m_best;        // CV_32F: the highest measure seen (methods 0 and 2)
    cv::Mat m_stacked;     // CV_32FC3 (methods 1 and 2) or CV_8UC3 (method 0)
    cv::Mat m_weightedSum; // CV_32FC3 (method 1)
    cv::Mat m_weightSum;   // CV_32F (method 1)
    // Working pictures, kept from frame to frame: fresh memory of a large frame
    // costs more than the work on it.
    cv::Mat m_grey, m_laplacian, m_measure, m_wins, m_share, m_share3, m_frameF, m_change, m_converted;

    std::mutex m_resultMutex;
    cv::Mat m_result; // CV_8UC3, what ReadData hands out
};

} // namespace ostimar::live

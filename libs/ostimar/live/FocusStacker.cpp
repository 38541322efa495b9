/*
 * Takes one frame at a time, on the object's own thread, through measuring, merging and
 * publishing. Process reduces the frame to 8-bit colour, Measure turns it into a map of local
 * sharpness, and Merge uses that map to update a running stack. Measure must run before Merge,
 * which reads the map it left behind. The finished picture is copied to m_result under a lock held
 * just for the copy, so a reader does not wait for the filtering.
 */
#include "libs/ostimar/live/FocusStacker.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>

namespace ostimar::live {

namespace {

constexpr std::int32_t kErrorMemory = 2;
constexpr std::int32_t kErrorFailure = 1;
// The neighbourhood the contrast is averaged over.
constexpr int kMeasureWindow = 9;
// How far a won area's edge is blended (method 2), in pixels.
constexpr double kDecisionSigma = 3.0;
// Keeps the weights of flat areas from vanishing (method 1).
constexpr float kWeightFloor = 1e-3f;

// The single channel three times over, into `out` (kept between calls).
void ThreeChannels(const cv::Mat& single, cv::Mat& out)
{
    const cv::Mat planes[] = {single, single, single};
    cv::merge(planes, 3, out);
}

} // namespace

// A method outside 0 to 2 is clamped: 7 works as the smoothed decision, -1 as the contrast
// maximum.
FocusStacker::FocusStacker(std::int32_t method, OstimarEdfDataReady dataReady, OstimarEdfError error, void* user)
    : LiveObject(Kind::FocusStack), m_method(std::clamp(method, 0, 2)), m_dataReady(dataReady), m_error(error),
      m_user(user)
{
}

FocusStacker::~FocusStacker()
{
    // The thread calls Process and uses this class's members, so it must end here; the base
    // destructor runs after they are gone.
    Stop();
}

std::int32_t FocusStacker::ReadData(std::uint8_t* pixels, std::int32_t rowBytes)
{
    if (!pixels || rowBytes <= 0)
        return OSTIMAR_E_ARGUMENT;
    std::lock_guard lock(m_resultMutex);
    if (m_result.empty())
        return OSTIMAR_E_ARGUMENT;
    const std::size_t bytes = std::min(std::size_t(m_result.cols) * 3, std::size_t(rowBytes));
    for (int row = 0; row < m_result.rows; ++row)
        std::memcpy(pixels + std::size_t(row) * std::size_t(rowBytes), m_result.ptr(row), bytes);
    return 0;
}

void FocusStacker::Process(Frame& frame)
{
    if (frame.bitsPerPixel == 0)
        return;
    const cv::Size size(frame.width, frame.height);
    if (m_size.empty())
        m_size = size;
    else if (size != m_size)
        return; // the first frame's size holds
    const cv::Mat bgr = frame.Rows8();
    Measure(bgr);
    Merge(bgr);
    if (StopRequested())
        return;

    const cv::Mat* result = &m_stacked;
    if (m_stacked.depth() != CV_8U) {
        m_stacked.convertTo(m_converted, CV_8U);
        result = &m_converted;
    }
    {
        std::lock_guard lock(m_resultMutex);
        result->copyTo(m_result);
    }
    // The result lock is released by now, so the callback may call ReadData directly.
    if (m_dataReady && !StopRequested())
        m_dataReady(m_user);
}

void FocusStacker::Measure(const cv::Mat& frame)
{
    cv::cvtColor(frame, m_grey, cv::COLOR_BGR2GRAY);
    // The Laplacian changes sign across an edge, so it is kept in signed floating point; squaring
    // then makes both sides count alike.
    cv::Laplacian(m_grey, m_laplacian, CV_32F, 3);
    cv::multiply(m_laplacian, m_laplacian, m_measure);
    cv::boxFilter(m_measure, m_measure, -1, cv::Size(kMeasureWindow, kMeasureWindow));
}

void FocusStacker::Merge(const cv::Mat& frame)
{
    const cv::Mat& measure = m_measure;
    if (m_stacked.empty()) {
        m_best = measure.clone();
        if (m_method == 0)
            m_stacked = frame.clone();
        else
            frame.convertTo(m_stacked, CV_32F);
        if (m_method == 1) {
            cv::multiply(measure, measure, m_weightSum);
            m_weightSum += kWeightFloor;
            ThreeChannels(m_weightSum, m_share3);
            cv::multiply(m_stacked, m_share3, m_weightedSum);
        }
        return;
    }
    switch (m_method) {
    case 0:
        // Strictly greater: on a tie the earlier frame keeps the pixel.
        cv::compare(measure, m_best, m_wins, cv::CMP_GT);
        frame.copyTo(m_stacked, m_wins);
        cv::max(m_best, measure, m_best);
        break;
    case 1:
        cv::multiply(measure, measure, m_share);
        m_share += kWeightFloor;
        m_weightSum += m_share;
        ThreeChannels(m_share, m_share3);
        frame.convertTo(m_frameF, CV_32F);
        cv::multiply(m_frameF, m_share3, m_frameF);
        m_weightedSum += m_frameF;
        ThreeChannels(m_weightSum, m_share3);
        // A stacked 100 at weight 1.001 and a new 200 at weight 4.001 give about 180.
        cv::divide(m_weightedSum, m_share3, m_stacked);
        break;
    default:
        cv::compare(measure, m_best, m_wins, cv::CMP_GT);
        m_wins.convertTo(m_share, CV_32F, 1.0 / 255.0);
        // The blur turns the hard 0 or 1 into a share between them; at a share of 0.5 a stacked
        // 100 and a new 200 become 150.
        cv::GaussianBlur(m_share, m_share, cv::Size(), kDecisionSigma);
        ThreeChannels(m_share, m_share3);
        // stacked += share x (frame - stacked)
        frame.convertTo(m_frameF, CV_32F);
        cv::subtract(m_frameF, m_stacked, m_change);
        cv::multiply(m_change, m_share3, m_change);
        m_stacked += m_change;
        cv::max(m_best, measure, m_best);
        break;
    }
}

void FocusStacker::Failed(bool outOfMemory)
{
    if (m_error && !StopRequested())
        m_error(m_user, outOfMemory ? kErrorMemory : kErrorFailure);
}

} // namespace ostimar::live

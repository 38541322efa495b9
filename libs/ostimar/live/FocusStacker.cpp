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

cv::Mat ContrastMeasure(const cv::Mat& bgr)
{
    cv::Mat grey, laplacian, energy;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::Laplacian(grey, laplacian, CV_32F, 3);
    cv::multiply(laplacian, laplacian, energy);
    cv::boxFilter(energy, energy, -1, cv::Size(kMeasureWindow, kMeasureWindow));
    return energy;
}

cv::Mat ThreeChannels(const cv::Mat& single)
{
    cv::Mat out;
    cv::merge(std::vector<cv::Mat>{single, single, single}, out);
    return out;
}

} // namespace

FocusStacker::FocusStacker(std::int32_t method, OstimarEdfDataReady dataReady, OstimarEdfError error, void* user)
    : LiveObject(Kind::FocusStack), m_method(std::clamp(method, 0, 2)), m_dataReady(dataReady), m_error(error),
      m_user(user)
{
}

FocusStacker::~FocusStacker()
{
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
    Merge(bgr, ContrastMeasure(bgr));
    if (StopRequested())
        return;

    cv::Mat result;
    if (m_stacked.depth() == CV_8U)
        result = m_stacked;
    else
        m_stacked.convertTo(result, CV_8U);
    {
        std::lock_guard lock(m_resultMutex);
        result.copyTo(m_result);
    }
    if (m_dataReady && !StopRequested())
        m_dataReady(m_user);
}

void FocusStacker::Merge(const cv::Mat& frame, const cv::Mat& measure)
{
    if (m_stacked.empty()) {
        m_best = measure.clone();
        if (m_method == 0) {
            m_stacked = frame.clone();
        } else {
            frame.convertTo(m_stacked, CV_32F);
        }
        if (m_method == 1) {
            m_weightSum = measure.mul(measure) + kWeightFloor;
            m_weightedSum = m_stacked.mul(ThreeChannels(m_weightSum));
        }
        return;
    }
    switch (m_method) {
    case 0: {
        const cv::Mat wins = measure > m_best;
        frame.copyTo(m_stacked, wins);
        cv::max(m_best, measure, m_best);
        break;
    }
    case 1: {
        const cv::Mat weight = measure.mul(measure) + kWeightFloor;
        cv::Mat frameF;
        frame.convertTo(frameF, CV_32F);
        m_weightedSum += frameF.mul(ThreeChannels(weight));
        m_weightSum += weight;
        cv::divide(m_weightedSum, ThreeChannels(m_weightSum), m_stacked);
        break;
    }
    default: {
        cv::Mat wins;
        cv::Mat(measure > m_best).convertTo(wins, CV_32F, 1.0 / 255.0);
        cv::GaussianBlur(wins, wins, cv::Size(), kDecisionSigma);
        cv::Mat frameF;
        frame.convertTo(frameF, CV_32F);
        // stacked += share x (frame - stacked)
        cv::Mat change = frameF - m_stacked;
        m_stacked += change.mul(ThreeChannels(wins));
        cv::max(m_best, measure, m_best);
        break;
    }
    }
}

void FocusStacker::Failed(bool outOfMemory)
{
    if (m_error && !StopRequested())
        m_error(m_user, outOfMemory ? kErrorMemory : kErrorFailure);
}

} // namespace ostimar::live

/*
 * Builds one growing picture from a moving view. Each frame is correlated with the canvas pixels
 * at the last registered place, and the shift found gives its own place; the canvas is enlarged if
 * that place sticks out, and then only pixels not yet covered are filled. The coverage mask
 * decides which canvas pixels count as picture. After construction, canvas, mask and origin change
 * only on the frame-handling thread and only under m_canvasMutex, which the rendering and export
 * calls hold while they read them.
 */
#include "libs/ostimar/live/LiveStitcher.h"

#include "libs/ostimar/merge/MergeImages.h"
#include "libs/ostimar/merge/Registration.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace ostimar::live {

namespace {

constexpr std::int32_t kStateRegistered = 1;
constexpr std::int32_t kStateUncertain = 2;
constexpr std::int32_t kStateLost = 3;
constexpr std::int32_t kStateNotMerged = 4;

constexpr std::int32_t kStatusFailure = 1;
constexpr std::int32_t kStatusCanvasMemory = 2;
constexpr std::int32_t kStatusExpanding = 3;
constexpr std::int32_t kStatusFrameMemory = 4;
constexpr std::int32_t kStatusNormal = 0;

// Correlation peaks: from kRegistered on a frame is placed and merged, below
// kUncertain it matches nothing (unrelated pictures of a few hundred pixels
// still reach about 0.1).
constexpr double kRegistered = 0.2;
constexpr double kUncertain = 0.13;
// A registered frame must share this much with the stitched area to be merged.
constexpr double kMinOverlap = 0.2;
// Registration works on frames halved until they are at most this wide.
constexpr int kRegistrationWidth = 640;
// The canvas never holds more bytes than this.
constexpr double kMaxCanvasBytes = 4.0 * 1024 * 1024 * 1024;

constexpr int kChequerCell = 8;
const cv::Vec3b kChequerLight(255, 255, 255);
const cv::Vec3b kChequerDark(204, 204, 204);

} // namespace

LiveStitcher::LiveStitcher(std::int32_t width, std::int32_t height, std::int32_t background,
                           OstimarStitchResult result, OstimarStitchStatus status, void* user)
    : LiveObject(Kind::Stitch), m_frameSize(width, height), m_background(std::clamp(background, 0, 2)),
      m_result(result), m_status(status), m_user(user)
{
    // The pixels are left uninitialised; they mean something only where m_covered is non-zero, so
    // whoever shows the canvas must mask with it.
    m_canvas.create(4 * height, 4 * width, CV_8UC3);
    m_covered = cv::Mat::zeros(4 * height, 4 * width, CV_8U);
    // A width of 3000 goes 1500, 750, 375: three halvings, so one pixel of registered shift stands
    // for 8 frame pixels.
    while ((width >> m_scaleSteps) > kRegistrationWidth)
        ++m_scaleSteps;
}

LiveStitcher::~LiveStitcher()
{
    // Must happen here: once this body ends, the members and overrides that Process relies on are
    // destroyed.
    Stop();
}

void LiveStitcher::Process(Frame& frame)
{
    if (frame.bitsPerPixel == 0 || cv::Size(frame.width, frame.height) != m_frameSize)
        return;
    const cv::Mat bgr = frame.Rows8();

    if (!m_placed) {
        // With W = 1000 the first frame fills columns 2000 to 2999 of 4000, leaving 2000 free on
        // the left and 1000 on the right.
        const cv::Rect place(2 * m_frameSize.width, 2 * m_frameSize.height, m_frameSize.width, m_frameSize.height);
        {
            std::lock_guard lock(m_canvasMutex);
            bgr.copyTo(m_canvas(place));
            m_covered(place).setTo(255);
            m_origin = place.tl();
        }
        m_placed = true;
        m_last = place.tl();
        ReportResult(m_last, kStateRegistered, 1.0, true, false);
        return;
    }

    // Only this thread changes the canvas, so it reads it without the lock.
    const cv::Rect last(m_last, m_frameSize);
    // The reference is cut from the canvas at the last registered place, so the shift measured is
    // the movement since then, however many lost or uncertain frames came between.
    RegistrationPicture(m_canvas(last), m_covered(last), m_reference);
    RegistrationPicture(bgr, cv::Mat(), m_current);
    if (m_window.size() != m_current.size())
        cv::createHanningWindow(m_window, m_current.size(), CV_32F);
    const merge::ShiftEstimate found = merge::EstimateShift(m_reference, m_current, m_window);
    const double scale = double(1 << m_scaleSteps);
    // The shift is in reduced pixels. With three halvings, (12.4, -3.1) becomes (99.2, -24.8) and
    // moves the place by (99, -25).
    cv::Rect place(m_last + cv::Point(int(std::lround(found.shift.x * scale)), int(std::lround(found.shift.y * scale))),
                   m_frameSize);
    const double score = std::clamp(found.peak, 0.0, 1.0);

    // Written as a negated >= so that a NaN peak also counts as lost.
    if (!(found.peak >= kUncertain)) {
        ReportResult(m_last, kStateLost, score, false, false);
        return;
    }
    if (found.peak < kRegistered) {
        // This place may lie partly outside the canvas, as nothing is grown for an uncertain
        // match, and m_last stays where it was.
        ReportResult(place.tl(), kStateUncertain, score, false, false);
        return;
    }
    const cv::Size before = m_canvas.size();
    // Has to come before any use of m_canvas(place), which throws for a rectangle outside the
    // canvas. It also rebases place and m_last; when it fails, the frame is dropped with a status
    // but no result.
    if (!Grow(place))
        return;
    const bool resized = m_canvas.size() != before;
    const cv::Mat coveredHere = m_covered(place);
    const int coveredPixels = cv::countNonZero(coveredHere);
    // A 1000 x 800 frame needs 160000 covered pixels. A canvas already grown for a refused frame
    // stays grown, which is why resized is still passed on.
    if (coveredPixels < kMinOverlap * double(place.area())) {
        ReportResult(place.tl(), kStateNotMerged, score, false, resized);
        return;
    }
    // A frame lying wholly on covered ground writes nothing, yet still moves m_last below so that
    // tracking follows it.
    const bool changed = coveredPixels < place.area();
    if (changed) {
        cv::compare(coveredHere, 0, m_mask, cv::CMP_EQ);
        std::lock_guard lock(m_canvasMutex);
        // The mask selects uncovered pixels only, so the first picture of a spot stays. Pixels and
        // coverage change under one lock, so a reader never sees one without the other.
        bgr.copyTo(m_canvas(place), m_mask);
        m_covered(place).setTo(255);
    }
    m_last = place.tl();
    ReportResult(m_last, kStateRegistered, score, changed, resized);
}

void LiveStitcher::RegistrationPicture(const cv::Mat& bgr, const cv::Mat& covered, cv::Mat& out)
{
    cv::cvtColor(bgr, m_grey, cv::COLOR_BGR2GRAY);
    // Hot pixels sit still on the sensor while the stage moves: left in, their
    // fixed pattern pulls the correlation towards no shift at all.
    cv::medianBlur(m_grey, m_grey, 3);
    if (!covered.empty() && std::size_t(cv::countNonZero(covered)) < covered.total()) {
        // No edge where the stitched area ends.
        cv::compare(covered, 0, m_mask, cv::CMP_EQ);
        m_grey.setTo(cv::mean(m_grey, covered), m_mask);
    }
    const cv::Mat* grey = &m_grey;
    if (m_scaleSteps > 0) {
        cv::resize(m_grey, m_small, cv::Size(m_grey.cols >> m_scaleSteps, m_grey.rows >> m_scaleSteps), 0, 0,
                   cv::INTER_AREA);
        grey = &m_small;
    }
    grey->convertTo(out, CV_32F);
}

// Makes room for place and shifts it to the new coordinates. On failure the canvas, m_last and
// place are all unchanged, because the enlarged copies are finished before anything is replaced.
bool LiveStitcher::Grow(cv::Rect& place)
{
    // Adds the overhang plus one frame size, so growth is not needed again at once: with W = 1000
    // and place.x = -30, left is 1030 and the frame ends up at x = 1000.
    const int left = place.x < 0 ? m_frameSize.width - place.x : 0;
    const int bottom = place.y < 0 ? m_frameSize.height - place.y : 0;
    const int right = place.br().x > m_canvas.cols ? place.br().x - m_canvas.cols + m_frameSize.width : 0;
    const int top = place.br().y > m_canvas.rows ? place.br().y - m_canvas.rows + m_frameSize.height : 0;
    if (!left && !bottom && !right && !top)
        return true;
    ReportStatus(kStatusExpanding);
    // Four bytes a pixel: three of colour and one of coverage. The limit thus allows 2^30 pixels,
    // such as 32768 x 32768. The old pair is not counted, though it is still held during the copy.
    const double bytes = double(m_canvas.cols + left + right) * double(m_canvas.rows + bottom + top) * 4.0;
    cv::Mat canvas, covered;
    try {
        if (bytes > kMaxCanvasBytes)
            throw std::bad_alloc();
        // Row 0 is the canvas's bottom row: OpenCV's "top" border grows it downwards.
        cv::copyMakeBorder(m_canvas, canvas, bottom, top, left, right, cv::BORDER_CONSTANT, cv::Scalar::all(0));
        cv::copyMakeBorder(m_covered, covered, bottom, top, left, right, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    } catch (const std::bad_alloc&) {
        ReportStatus(kStatusCanvasMemory);
        return false;
    } catch (const cv::Exception&) {
        ReportStatus(kStatusCanvasMemory);
        return false;
    }
    {
        // The slow copying is done by now, so readers are held up only for the exchange. The
        // origin must move in the same locked step, or it would not fit the canvas size read with
        // it.
        std::lock_guard lock(m_canvasMutex);
        m_canvas = std::move(canvas);
        m_covered = std::move(covered);
        m_origin += cv::Point(left, bottom);
    }
    // Only growth on the left or at the bottom renumbers existing pixels; added columns on the
    // right or rows at the top leave coordinates alone.
    m_last += cv::Point(left, bottom);
    place += cv::Point(left, bottom);
    ReportStatus(kStatusNormal);
    return true;
}

void LiveStitcher::ReportResult(const cv::Point& place, std::int32_t state, double score, bool changed,
                                bool resized)
{
    if (!m_result || StopRequested())
        return;
    cv::Point origin;
    cv::Size canvas;
    {
        // Copies the values and lets go of the lock before the callback, so a callback that calls
        // ReadData does not deadlock on this non-recursive mutex.
        std::lock_guard lock(m_canvasMutex);
        origin = m_origin;
        canvas = m_canvas.size();
    }
    m_result(m_user, origin.x, origin.y, canvas.width, canvas.height, 0, 0, 0, place.x, place.y, state,
             float(score), changed ? 1 : 0, resized ? 1 : 0);
}

void LiveStitcher::ReportStatus(std::int32_t code)
{
    if (m_status && !StopRequested())
        m_status(m_user, code);
}

void LiveStitcher::Failed(bool outOfMemory)
{
    ReportStatus(outOfMemory ? kStatusFrameMemory : kStatusFailure);
}

void LiveStitcher::PaintBackground(cv::Mat& area, int originX, int originY) const
{
    if (m_background == 1) {
        area.setTo(cv::Scalar::all(255));
        return;
    }
    if (m_background == 2) {
        area.setTo(cv::Scalar::all(0));
        return;
    }
    for (int y = 0; y < area.rows; ++y) {
        auto* row = area.ptr<cv::Vec3b>(y);
        // Counting cells from the origin keeps the pattern in step with the whole picture. Pixel
        // (8, 0) gives 1 + 0, odd and dark; (8, 8) gives 1 + 1, even and light.
        const int cellY = (y + originY) / kChequerCell;
        for (int x = 0; x < area.cols; ++x)
            row[x] = ((x + originX) / kChequerCell + cellY) % 2 ? kChequerDark : kChequerLight;
    }
}

std::int32_t LiveStitcher::ReadData(std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                    std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourceWidth,
                                    std::int32_t sourceHeight)
{
    constexpr std::int32_t kFar = 1 << 28; // keeps every sum of coordinates within range
    if (!pixels || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0 || width >= (1 << 20) ||
        height >= (1 << 20) || sourceWidth > kFar || sourceHeight > kFar || std::abs(sourceX) > kFar ||
        std::abs(sourceY) > kFar)
        return OSTIMAR_E_ARGUMENT;
    // Wraps the caller's buffer without copying, so it must hold height rows of RowBytes(width,
    // 24). Row 0 is the bottom row on both sides, so no flip is needed.
    cv::Mat out(height, width, CV_8UC3, pixels, RowBytes(width, 24));
    // Painted over the full output first, so parts outside the canvas or not covered show
    // background even on the early returns below.
    PaintBackground(out, 0, 0);

    std::lock_guard lock(m_canvasMutex);
    const cv::Rect source(sourceX, sourceY, sourceWidth, sourceHeight);
    const cv::Rect inside = source & cv::Rect(0, 0, m_canvas.cols, m_canvas.rows);
    if (inside.empty())
        return 0;
    // Where the part inside the canvas lands in the output.
    const double sx = double(width) / sourceWidth, sy = double(height) / sourceHeight;
    // Both edges are rounded, not a start and a size. Source x -100 and width 1000 drawn 500 wide:
    // canvas column 0 lands at 50.
    const int x0 = int(std::lround((inside.x - sourceX) * sx)), y0 = int(std::lround((inside.y - sourceY) * sy));
    const int x1 = int(std::lround((inside.br().x - sourceX) * sx)),
              y1 = int(std::lround((inside.br().y - sourceY) * sy));
    const cv::Rect target = cv::Rect(x0, y0, x1 - x0, y1 - y0) & cv::Rect(0, 0, width, height);
    // A sliver can round to no pixels at all, and cv::resize throws on an empty target size.
    if (target.empty())
        return 0;
    const int interpolation = target.width < inside.width ? cv::INTER_AREA : cv::INTER_LINEAR;
    cv::Mat scaled, mask;
    cv::resize(m_canvas(inside), scaled, target.size(), 0, 0, interpolation);
    // Nearest neighbour keeps the mask to covered or not; blended values along the border would be
    // non-zero and count as covered.
    cv::resize(m_covered(inside), mask, target.size(), 0, 0, cv::INTER_NEAREST);
    cv::Mat destination = out(target);
    scaled.copyTo(destination, mask);
    return 0;
}

BITMAPINFOHEADER* LiveStitcher::Panorama(bool autoCrop)
{
    std::lock_guard lock(m_canvasMutex);
    const cv::Rect area = autoCrop ? cv::boundingRect(m_covered) : cv::Rect(0, 0, m_canvas.cols, m_canvas.rows);
    // The uncropped area is never empty, so the coverage count is what yields null when no frame
    // was placed.
    if (area.empty() || cv::countNonZero(m_covered) == 0)
        return nullptr;
    cv::Mat picture(area.size(), CV_8UC3);
    // Passing the crop's corner gives each pixel the same chequer shade whether the panorama is
    // cropped or not.
    PaintBackground(picture, area.x, area.y);
    m_canvas(area).copyTo(picture, m_covered(area));
    cv::Mat topFirst;
    cv::flip(picture, topFirst, 0);
    // Frees the unflipped copy before the image is allocated, as each of these can be as large as
    // the canvas.
    picture.release();
    const std::uint8_t noResolution[40] = {};
    merge::MergeForm form;
    return merge::NewImage(noResolution, topFirst, form);
}

} // namespace ostimar::live

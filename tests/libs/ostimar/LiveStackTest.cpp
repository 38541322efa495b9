// Live stacking, headless: planet and deep-sky frames handed to the stack as the
// capture library's tap hands them on, and what comes back to the live display.

#include "tests/libs/ostimar/LiveTestFrames.h"

#include "libs/ostimar/ostimar.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>

using namespace live_test;

namespace {

// What OnStack leaves for the test thread. The mutex covers the three fields below it, while the
// counter has its own lock, so a test waits on the counter first and reads the fields afterwards.
struct StackEvents
{
    Counter calls;
    std::mutex mutex;
    std::int32_t status = -1;
    std::int32_t bits = 0;
    // This is a copy of its own, made by the flip in PictureOf, so it outlives the pixels handed
    // to the callback.
    cv::Mat image; // top row first
};

void OnStack(void* context, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
             std::int32_t status, std::int32_t bitsPerPixel)
{
    auto* e = static_cast<StackEvents*>(context);
    {
        std::lock_guard lock(e->mutex);
        e->status = status;
        e->bits = bitsPerPixel;
        // A status other than 0 empties the picture, so a refused frame cannot be mistaken for the
        // stack of the frame before it.
        e->image = status == 0 && pixels ? PictureOf(pixels, {width, height}, bitsPerPixel == 48 ? CV_16UC3 : CV_8UC3)
                                         : cv::Mat();
    }
    // The count goes up last, after the fields are stored and the mutex is released, so a thread
    // woken by it finds the values of this callback.
    e->calls.Add();
}

class LiveStacking : public testing::Test
{
protected:
    // Runs while events is still alive, so callbacks that arrive during the stop have somewhere to
    // write. The pointer is null when the stack could not be made.
    void TearDown() override
    {
        if (stack) {
            EXPECT_EQ(ostimar_livestack_stop(stack), 0);
            ostimar_livestack_delete(stack);
        }
    }
    // Sets alignment and frame number before the start. The ASSERT macros need a function
    // returning void, which is why Add below uses EXPECT instead.
    void Make(int mode, int type, bool align, int number)
    {
        stack = ostimar_livestack_new(mode, type, &OnStack, &events);
        ASSERT_TRUE(stack);
        ASSERT_EQ(ostimar_livestack_setalign(stack, align ? 1 : 0), 0);
        ASSERT_EQ(ostimar_livestack_setnum(stack, number), 0);
        ASSERT_EQ(ostimar_livestack_start(stack), 0);
    }
    // Adds a frame, waits for its callback and answers its status.
    int Add(const cv::Mat& picture)
    {
        const std::vector<std::uint8_t> rows = FrameRows(picture);
        // The count is read before the frame goes in, so a callback that comes before the wait
        // begins is still noticed. With 3 callbacks so far, the wait is for the 4th.
        const int before = events.calls.Count();
        EXPECT_EQ(ostimar_livestack_add(stack, rows.data(), picture.cols, picture.rows,
                                        picture.depth() == CV_16U ? 48 : 24),
                  0);
        EXPECT_TRUE(events.calls.WaitFor(before + 1));
        std::lock_guard lock(events.mutex);
        return events.status;
    }
    cv::Mat Stacked()
    {
        std::lock_guard lock(events.mutex);
        return events.image.clone();
    }
    void* stack = nullptr;
    StackEvents events;
};

// ---------------------------------------------------------------------------
// Planets

constexpr double kDiscRadius = 50, kSky = 30, kDisc = 200;

// Draws the disc with an edge one pixel wide and separate noise in each channel. The centre may
// lie between pixels, which gives the alignment shifts of less than a pixel to deal with.
cv::Mat Planet(cv::Point2d centre, double noise, std::mt19937& rng)
{
    std::normal_distribution<double> grain(0.0, noise);
    cv::Mat picture(200, 200, CV_8UC3);
    for (int y = 0; y < picture.rows; ++y)
        for (int x = 0; x < picture.cols; ++x) {
            // The share of the pixel that counts as disc: 1 up to a distance of 49.5, 0 from 50.5
            // on. At 49.8 it is 0.7, which gives a level of 30 + 170 x 0.7 = 149.
            const double inside = std::clamp(kDiscRadius + 0.5 - std::hypot(x - centre.x, y - centre.y), 0.0, 1.0);
            const double level = kSky + (kDisc - kSky) * inside;
            for (int c = 0; c < 3; ++c)
                picture.at<cv::Vec3b>(y, x)[c] = cv::saturate_cast<std::uint8_t>(level + grain(rng));
        }
    return picture;
}

// Takes the mean position of the pixels above 115, halfway between sky and disc. At least one
// pixel must be that bright, because the sums are divided by their number.
cv::Point2d Centroid(const cv::Mat& grey)
{
    const cv::Moments m = cv::moments(grey > (kSky + kDisc) / 2, true);
    return {m.m10 / m.m00, m.m01 / m.m00};
}

// The 10 % to 90 % width of the disc's edge, from the radial profile around its
// centroid.
double EdgeWidth(const cv::Mat& picture)
{
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    const cv::Point2d centre = Centroid(grey);
    constexpr double kStep = 0.25;
    std::vector<double> sum(400, 0.0), count(400, 0.0);
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x) {
            // Each bin is a ring 0.25 pixels wide. The 400 bins reach a radius of 100, and pixels
            // farther out are left out.
            const int bin = int(std::hypot(x - centre.x, y - centre.y) / kStep);
            if (bin < 400) {
                sum[bin] += grey.at<std::uint8_t>(y, x);
                count[bin] += 1;
            }
        }
    auto crossing = [&](double level) {
        // The search starts at radius 30, well inside the disc, so noise near the centre, where
        // rings hold few pixels, cannot end it early. It returns the first ring whose mean is
        // below the level, or 100 if there is none.
        for (int bin = int(30 / kStep); bin < 400; ++bin)
            if (count[bin] > 0 && sum[bin] / count[bin] < level)
                return bin * kStep;
        return 100.0;
    };
    // The levels are 47 and 183. The darker one is crossed farther out, so the width is positive
    // for a disc that fades outwards.
    return crossing(kSky + 0.1 * (kDisc - kSky)) - crossing(kSky + 0.9 * (kDisc - kSky));
}

double DiscNoise(const cv::Mat& picture)
{
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    const cv::Point2d centre = Centroid(grey);
    cv::Mat inner = cv::Mat::zeros(grey.size(), CV_8U);
    // Only the inner 35 pixels of radius are measured, so that the edge, even a blurred one, does
    // not count as noise.
    cv::circle(inner, cv::Point(cvRound(centre.x), cvRound(centre.y)), int(kDiscRadius - 15), cv::Scalar(255),
               cv::FILLED);
    cv::Mat channel;
    cv::extractChannel(picture, channel, 1);
    cv::Scalar mean, deviation;
    cv::meanStdDev(channel, mean, deviation, inner);
    return deviation[0];
}

TEST_F(LiveStacking, AlignedPlanetsLoseTheirNoiseAndKeepTheirEdge)
{
    for (bool align : {true, false}) {
        SCOPED_TRACE(align);
        // Both passes share one fixture, so the stack of the first pass must be stopped and
        // deleted before Make overwrites the pointer. TearDown sees only the last one.
        if (stack) {
            ostimar_livestack_stop(stack);
            ostimar_livestack_delete(stack);
        }
        Make(2, 1, align, 16);
        // The same seed in both passes gives the same planets, so the alignment is the only
        // difference between them.
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> jitter(-6.0, 6.0);
        cv::Mat single;
        for (int i = 0; i < 16; ++i) {
            const cv::Mat frame = Planet({100 + jitter(rng), 100 + jitter(rng)}, 10.0, rng);
            if (i == 0)
                single = frame;
            ASSERT_EQ(Add(frame), 0);
        }
        const cv::Mat stacked = Stacked();
        ASSERT_FALSE(stacked.empty());
        if (align) {
            // Averaging 16 frames of independent noise divides its deviation by 4, from about 10
            // to 2.5. Asking for a factor of 3 leaves room for the resampling and the rounding.
            EXPECT_LE(DiscNoise(stacked) * 3, DiscNoise(single));
            EXPECT_LE(EdgeWidth(stacked), 2.0);
        } else {
            // Centres spread over up to 12 pixels smear the edge when nothing is aligned. This
            // also shows that the narrow edge of the other pass comes from the alignment.
            EXPECT_GT(EdgeWidth(stacked), 5.0);
        }
    }
}

// Reads the green channel at either depth. One channel is enough because the frames of the sum
// test are grey.
double Level(const cv::Mat& picture, int y, int x)
{
    return picture.depth() == CV_16U ? picture.at<cv::Vec3w>(y, x)[1] : picture.at<cv::Vec3b>(y, x)[1];
}

TEST_F(LiveStacking, SumsClipAtFullScaleAndTheNumberChangesWhileRunning)
{
    for (int type : {CV_8UC3, CV_16UC3}) {
        SCOPED_TRACE(type);
        if (stack) {
            ostimar_livestack_stop(stack);
            ostimar_livestack_delete(stack);
        }
        Make(1, 1, false, 16);
        // 257 maps 8-bit levels exactly onto 16 bits, as 255 x 257 = 65535, so both passes expect
        // the same sums apart from this factor.
        const double scale = type == CV_16UC3 ? 257.0 : 1.0;
        const double full = type == CV_16UC3 ? 65535.0 : 255.0;
        cv::Mat frame(60, 80, type, cv::Scalar::all(10 * scale));
        frame(cv::Rect(20, 20, 20, 20)).setTo(cv::Scalar::all(200 * scale));
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(Add(frame), 0);
        cv::Mat stacked = Stacked();
        EXPECT_EQ(events.bits, type == CV_16UC3 ? 48 : 24);
        EXPECT_EQ(Level(stacked, 30, 30), full); // 16 x 200 clipped
        // The background stays below full scale, 16 x 10 = 160, so it shows the true sum beside
        // the clipped square.
        EXPECT_NEAR(Level(stacked, 0, 0), 160 * scale, 1);
        ASSERT_EQ(ostimar_livestack_setnum(stack, 4), 0);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(Add(frame), 0);
            stacked = Stacked();
            // Four frames of 10 give 40, after the first new frame and after the second. A sum
            // that went on growing would give 170 and then 180.
            EXPECT_NEAR(Level(stacked, 0, 0), 40 * scale, 1);
        }
    }
    EXPECT_LT(ostimar_livestack_setnum(stack, 0), 0);
    EXPECT_LT(ostimar_livestack_setnum(stack, 100), 0);
}

// ---------------------------------------------------------------------------
// Deep sky

struct Star
{
    // Position in the unturned field, in pixels, which is also where the first frame of the
    // deep-sky test shows the star.
    cv::Point2d at;
    // Height above the sky level of 20, so the brightest single star reaches 240 and stays below
    // 255 before the noise.
    double peak;
};

std::vector<Star> StarField(unsigned seed, cv::Size size, int count)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> x(10, size.width - 10), y(10, size.height - 10), peak(60, 220);
    std::vector<Star> stars;
    // A braced list is evaluated from left to right, so x, y and peak are drawn in a fixed order
    // and a seed keeps giving the same field.
    for (int i = 0; i < count; ++i)
        stars.push_back({{x(rng), y(rng)}, peak(rng)});
    return stars;
}

constexpr double kStarSigma = 1.3;

// The field turned by `degrees` about the centre and moved, with sky noise.
cv::Mat SkyFrame(const std::vector<Star>& stars, cv::Size size, double degrees, cv::Point2d shift, std::mt19937& rng)
{
    cv::Mat sky(size, CV_32F, cv::Scalar(20));
    const double a = degrees * CV_PI / 180, c = std::cos(a), s = std::sin(a);
    const cv::Point2d centre(size.width / 2.0, size.height / 2.0);
    for (const Star& star : stars) {
        const cv::Point2d d = star.at - centre;
        // With a size of 400 x 300 the centre is (200, 150). A star at (300, 150) turned by 1
        // degree and moved by (2, 2) lands near (301.98, 153.75).
        const cv::Point2d p = centre + cv::Point2d(c * d.x - s * d.y, s * d.x + c * d.y) + shift;
        // Pixels outside this window are at least 6 away, over 4.6 sigmas, where even a peak of
        // 220 adds less than 0.01.
        for (int y = int(p.y) - 6; y <= int(p.y) + 6; ++y)
            for (int x = int(p.x) - 6; x <= int(p.x) + 6; ++x)
                if (x >= 0 && y >= 0 && x < size.width && y < size.height)
                    sky.at<float>(y, x) += float(star.peak * std::exp(-((x - p.x) * (x - p.x) + (y - p.y) * (y - p.y)) /
                                                                      (2 * kStarSigma * kStarSigma)));
    }
    cv::Mat noise(size, CV_32F);
    cv::randn(noise, 0, 3);
    (void)rng;
    cv::Mat grey, out;
    cv::Mat(sky + noise).convertTo(grey, CV_8U);
    cv::cvtColor(grey, out, cv::COLOR_GRAY2BGR);
    return out;
}

// The mean second-moment width of the brightest stars, measured where the first
// frame has them.
double StarWidth(const cv::Mat& picture, const std::vector<Star>& stars)
{
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    double total = 0;
    int measured = 0;
    for (const Star& star : stars) {
        // The margin of 20 keeps the measured window inside the other frames too: 2 degrees move a
        // star 250 pixels from the centre by less than 9, and the shift adds at most 5 each way.
        if (star.peak < 150 || star.at.x < 20 || star.at.y < 20 || star.at.x > grey.cols - 20 ||
            star.at.y > grey.rows - 20)
            continue;
        double sum = 0, sx = 0, sy = 0, sxx = 0;
        for (int y = int(star.at.y) - 5; y <= int(star.at.y) + 5; ++y)
            for (int x = int(star.at.x) - 5; x <= int(star.at.x) + 5; ++x) {
                const double w = std::max(0.0, grey.at<std::uint8_t>(y, x) - 20.0);
                sum += w;
                sx += w * x;
                sy += w * y;
                // Distances are taken from the known position, not from a measured centre, so a
                // star stacked in the wrong place widens the result just as a blurred one does. A
                // clean star gives about 1.3 x sqrt(2) = 1.84.
                sxx += w * ((x - star.at.x) * (x - star.at.x) + (y - star.at.y) * (y - star.at.y));
            }
        total += std::sqrt(sxx / sum);
        ++measured;
    }
    return measured ? total / measured : 0;
}

TEST_F(LiveStacking, DeepSkyFramesAreTurnedOntoTheFirstAndBadFramesAreNamed)
{
    const cv::Size size(400, 300);
    const std::vector<Star> stars = StarField(17, size, 40);
    Make(2, 2, true, 8);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> turn(-2.0, 2.0), move(-5.0, 5.0);
    // Neither turned nor moved, because the later frames are aligned to this one and StarWidth
    // looks for the stars at their field positions.
    const cv::Mat first = SkyFrame(stars, size, 0, {0, 0}, rng);
    ASSERT_EQ(Add(first), 0);
    for (int i = 1; i < 8; ++i)
        ASSERT_EQ(Add(SkyFrame(stars, size, turn(rng), {move(rng), move(rng)}, rng)), 0) << i;
    const cv::Mat stacked = Stacked();
    ASSERT_FALSE(stacked.empty());
    EXPECT_LE(StarWidth(stacked, stars), 1.3 * StarWidth(first, stars));

    struct Case
    {
        cv::Mat frame;
        int status;
    };
    // The order matters: the good frame comes last to show that three refused frames neither stop
    // the stack nor replace its reference.
    const Case cases[] = {
        {SkyFrame({}, size, 0, {0, 0}, rng), 2},                              // no stars
        {SkyFrame(StarField(91, size, 40), size, 0, {0, 0}, rng), 3},         // another field
        {SkyFrame(stars, {320, 240}, 0, {0, 0}, rng), 1},                     // another size
        {SkyFrame(stars, size, 1.0, {2, 2}, rng), 0},                         // and on again
    };
    for (const Case& c : cases)
        EXPECT_EQ(Add(c.frame), c.status);
    const std::uint8_t pixel[4] = {};
    // Called directly because Add sends only 24 or 48 bits. The return value covers just the
    // queueing, and the refusal comes through the callback as status 1.
    EXPECT_EQ(ostimar_livestack_add(stack, pixel, 1, 1, 32), 0); // queued, then refused
    // Eight stacked frames, the four cases and this one make 13 callbacks.
    ASSERT_TRUE(events.calls.WaitFor(8 + 4 + 1));
    std::lock_guard lock(events.mutex);
    EXPECT_EQ(events.status, 1);
}

} // namespace

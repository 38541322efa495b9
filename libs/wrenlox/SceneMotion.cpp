/*
 * Computes where the stage stands and how blurred a row or a lens position is. Apart from
 * fromEnvironment, which reads the variables afresh on each call, the functions depend on their
 * arguments alone, so a frame number always gives the same picture position.
 */
#include "libs/wrenlox/SceneMotion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace wrenlox {

namespace {

// Unset, non-numeric, zero and negative values all give the fallback. atoi stops at the first
// non-digit, so "12px" counts as 12.
int PositiveEnv(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    const int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

} // namespace

SceneMotion SceneMotion::fromEnvironment()
{
    SceneMotion motion;
    const char* scene = std::getenv("WRENLOX_SCENE");
    const std::string name = scene ? scene : "";
    if (name == "still")
        motion.kind = SceneMotionKind::Still;
    else if (name == "pan")
        motion.kind = SceneMotionKind::Pan;
    else if (name == "focus")
        motion.kind = SceneMotionKind::Focus;
    motion.panStep = PositiveEnv("WRENLOX_PAN_STEP", motion.panStep);
    motion.focusFrames = std::max(2, PositiveEnv("WRENLOX_FOCUS_FRAMES", motion.focusFrames));
    return motion;
}

PanOffset PanOffsetAt(unsigned frame, int step, int width, int height)
{
    // The first leg takes the picture more than its own width away.
    const long long leg = std::max(1, width * 5 / 4 / std::max(1, step));
    // With width 640 and step 4, leg is 200 frames, drop 50 and a cycle 500. Frame 200 is at (800,
    // 0), frame 250 at (800, 200), frame 450 at (0, 200) and frame 500 at (0, 400).
    const long long drop = std::max(1LL, leg / 4);
    const long long cycle = 2 * (leg + drop);
    const long long n = frame;
    const long long round = n / cycle;
    const long long within = n % cycle;
    long long x = 0, y = round * 2 * drop * step;
    if (within < leg) {
        x = within * step;
    } else if (within < leg + drop) {
        x = leg * step;
        y += (within - leg) * step;
    } else if (within < 2 * leg + drop) {
        x = (leg - (within - leg - drop)) * step;
        y += drop * step;
    } else {
        y += (drop + within - 2 * leg - drop) * step;
    }
    (void)height;
    return {int(x), int(y)};
}

double FocusBandCentre(unsigned frame, int frames, int height)
{
    // At least two frames keep the divisor n - 1 above zero. With 24 frames over 480 rows, frame 0
    // gives row 0, frame 23 row 479, and frame 24 starts again.
    const int n = std::max(2, frames);
    return double(frame % unsigned(n)) * double(height - 1) / double(n - 1);
}

double FocusBlurWeight(int row, double centre, int height)
{
    // For 500 rows this is 40: rows up to 40 from the centre are sharp, 60 away gives 0.5, and
    // from 80 on the blur is full.
    const double halfBand = std::max(1.0, height * 0.08);
    return std::clamp((std::abs(row - centre) - halfBand) / halfBand, 0.0, 1.0);
}

double LensDefocus(int position, int best, int range)
{
    if (range <= 0 || position == best)
        return 0.0;
    // With a range of 1000 and the best position at 500, position 600 gives 0.4 and 750 reaches 1.
    return std::clamp(4.0 * std::abs(double(position) - best) / range, 0.0, 1.0);
}

} // namespace wrenlox

#pragma once
// How the stage and the focus move under a simulated sensor, chosen by
// WRENLOX_SCENE:
// - unset or any other value: the picture drifts slowly and wraps around;
// - "still": it does not move;
// - "pan": the stage moves over a large scene that does not repeat, a fixed number
//   of pixels per frame (WRENLOX_PAN_STEP, default 4) along a path: right, down,
//   left, down, and so on;
// - "focus": the stage stands still while the focus sweeps through the specimen:
//   a sharp band moves from the top of the picture to the bottom over
//   WRENLOX_FOCUS_FRAMES frames (default 24), everything else is out of focus, and
//   the sweep starts again.
// Exposure, gain, colour and every other setting apply as to any frame.

namespace wrenlox {

enum class SceneMotionKind { Drift, Still, Pan, Focus };

struct SceneMotion
{
    SceneMotionKind kind = SceneMotionKind::Drift;
    int panStep = 4;
    int focusFrames = 24;

    static SceneMotion fromEnvironment();
};

// Where frame `frame` of a pan sees the scene, in texture pixels, for a sensor of
// `width` x `height`: a leg to the right of five quarters of the width, a quarter
// leg down, a leg to the left, a quarter leg down, and again.
struct PanOffset
{
    int x = 0;
    int y = 0;
};
PanOffset PanOffsetAt(unsigned frame, int step, int width, int height);

// The row of the texture in focus at `frame` of a sweep of `frames` frames over
// `height` rows.
double FocusBandCentre(unsigned frame, int frames, int height);
// How far out of focus a row is: 0 sharp .. 1 fully blurred.
double FocusBlurWeight(int row, double centre, int height);
// How far out of focus a lens at `position` shows the scene when it is sharpest
// at `best` and travels over `range` steps: 0 sharp, growing in proportion to the
// distance, 1 (fully blurred) a quarter of the travel away.
double LensDefocus(int position, int best, int range);

} // namespace wrenlox

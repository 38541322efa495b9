#pragma once
// The picture of the simulated cameras: colour bars over a grey ramp, a white
// square that moves a few pixels every frame, and a little noise. It is a pure
// function of the size and the frame's sequence number, so a test that knows the
// sequence number of a grabbed frame can draw the same frame and compare.

#include "libs/velcor/core/Picture.h"

#include <cstdint>
#include <vector>

namespace velcor {

class TestPattern
{
public:
    TestPattern() = default;

    // Draws frame `sequence` into an 8-bit or 16-bit frame (16-bit samples are the
    // 8-bit ones times 257).
    void Render(Picture& frame, std::uint32_t sequence);

    // Renders the light as the camera's white-balance setting sees it: at the
    // neutral temperature the picture is left as drawn; a higher setting makes it
    // warmer (more red, less blue), a lower one cooler.
    static void ApplyWhiteBalance(Picture& frame, int temperature, int neutral);

    // Scales every sample by `factor` (the light a longer exposure or a higher
    // gain collects), clipping at white.
    static void ApplyBrightness(Picture& frame, double factor);

    // Mains flicker: the scene's light, relative to its mean, integrated over an
    // exposure that starts at `startSeconds` and lasts `exposureSeconds`, under
    // lamps fed at `mainsHz` (their light swings at twice that). 1 when mainsHz is
    // 0 or the exposure spans whole half periods.
    static double MainsLight(double startSeconds, double exposureSeconds, int mainsHz);
    // The mains frequency the simulated scene is lit at: SIMULATED_MAINS_HZ (50 or
    // 60), else 0 (steady light).
    static int MainsHz();

private:
    void Prepare(int width, int height);

    int m_width = 0;
    int m_height = 0;
    int m_barsBottom = 0;              // the first row of the grey ramp
    std::vector<std::uint8_t> m_base;  // the bars' row, then the ramp's row: B, G, R
    std::vector<std::uint8_t> m_noise; // signed noise in [-3, 3], stored +3
};

} // namespace velcor

// The bridge chips' values and the video-class interfaces over the device's
// controls.

#include "tests/libs/velcor/VelcorTestSupport.h"

#include "libs/velcor/bridge/BridgeChip.h"
#include "libs/velcor/controls/DeviceControls.h"
#include "libs/velcor/controls/PropertyMapper.h"
#include "libs/velcor/controls/VideoClassObjects.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <linux/videodev2.h>

using namespace velcor_test;

namespace {

// Drives the simulated bridge chips and the camera-control interfaces without hardware. The first
// tests put values into a BridgeChip, pass frames through Process and read back the chip values
// and the pixels, since a frame both uses the settings and advances automatic functions such as
// focus and white balance. The LiveSource tests reach the same values through a device handle,
// where events and histograms arrive asynchronously and must be waited for. The interface tests
// check how raw control values become property values, flags and ranges.
TEST(BridgeChip, HisValuesFollowTheChipVersion)
{
    // version, value id, whether the chip has it.
    const struct
    {
        int version, id;
        bool present;
    } cases[] = {
        {1, 19, false}, {5, 19, true},  {1, 14, true},  {10, 14, false}, {10, 28, true},  {10, 32, false},
        {20, 32, true}, {20, 39, true}, {10, 39, false}, {20, 35, false}, {45, 35, true}, {45, 52, false},
        {60, 52, true}, {1, 51, true},  {1, 20, true},
    };
    // A fresh chip per row, so the answer depends on the version alone. Several ids appear on both
    // sides of a change: 14 is there in version 1 and gone in 10, while 35 is missing in 20 and
    // there in 45.
    for (const auto& c : cases) {
        velcor::BridgeChip chip(velcor::BridgeFamily::His, c.version, 1920, 1080);
        int value = -1;
        // Results follow the HRESULT convention, in which a negative code is a failure.
        EXPECT_EQ(chip.Get(c.id, value) >= 0, c.present) << "version " << c.version << " value " << c.id;
    }
    velcor::BridgeChip chip(velcor::BridgeFamily::His, 45, 1920, 1080);
    int version = 0, min = 0, max = 0, def = 0;
    ASSERT_EQ(chip.Get(20, version), 0);
    EXPECT_EQ(version, 45);
    EXPECT_LT(chip.Put(20, 3), 0); // the version is read only
    ASSERT_EQ(chip.Range(35, min, max, def), 0);
    // The maximum packs two counts, one in each byte: 5 and 5 make 0x0505, or 1285.
    EXPECT_EQ(max & 0xFF, 5); // a 5 x 5 zone grid
    EXPECT_EQ(max >> 8, 5);
    // A value outside the range is refused with an error and not clamped to the nearest limit.
    EXPECT_EQ(chip.Put(17, 5000), E_INVALIDARG);
    EXPECT_EQ(chip.Put(17, 100), 0);
}

// One processed frame of a fine grey checkerboard (2-pixel squares) with a
// bright vertical line in column `line`.
struct LensFrame
{
    velcor::Picture frame{64, 48, 8};
    // Drawing and processing both happen in the constructor, so a temporary LensFrame{chip} is
    // enough to let the chip see one more frame. Without a line the checkerboard is drawn.
    explicit LensFrame(velcor::BridgeChip& chip, int line = -1)
    {
        for (int y = 0; y < frame.Height(); ++y)
            for (int x = 0; x < frame.Width(); ++x) {
                // With a line, the rest of the frame is a flat, dark 20, so the line at 250 is the
                // only detail.
                const std::uint8_t v = x == line ? 250 : line >= 0 ? 20 : ((x / 2 + y / 2) % 2 ? 160 : 60);
                std::memset(frame.Row(y) + x * 3, v, 3);
            }
        chip.Process(frame);
    }
    int Green(int x, int y) const { return frame.Row(y)[x * 3 + 1]; }
    // Mean square of the 4-neighbour Laplacian: large for a sharp picture.
    double Sharpness() const
    {
        // Border pixels are left out because they lack a neighbour, so a 64 x 48 frame gives 62 *
        // 46 values. In the undistorted checkerboard each inner pixel has two equal and two
        // different neighbours: 4 * 160 - 2 * 160 - 2 * 60 = 200, squared 40000. Blur lowers this
        // figure.
        double sum = 0;
        for (int y = 1; y < frame.Height() - 1; ++y)
            for (int x = 1; x < frame.Width() - 1; ++x) {
                const double l = 4.0 * Green(x, y) - Green(x - 1, y) - Green(x + 1, y) - Green(x, y - 1) - Green(x, y + 1);
                sum += l * l;
            }
        return sum / ((frame.Width() - 2) * (frame.Height() - 2));
    }
};

// A failed read is recorded as a test failure but does not stop the caller, so the polling loops
// that use this need their own limit.
int HisValue(velcor::BridgeChip& chip, int id)
{
    int value = -1;
    EXPECT_EQ(chip.Get(id, value), 0) << id;
    return value;
}

TEST(BridgeChip, HisLensWalksToItsSharpestPosition)
{
    enum { Focus = 33, Mode = 34, State = 36, Zoom = 52 };
    velcor::BridgeChip chip(velcor::BridgeFamily::His, 45, 64, 48);
    // Automatic focusing: "focusing" on the way, "focused" there, the mode stays.
    ASSERT_EQ(chip.Put(Focus, 100), 0);
    ASSERT_EQ(chip.Put(Mode, 1), 0);
    LensFrame{chip};
    // One frame moves the lens by 20, from 100 to 120, and it is still under way.
    EXPECT_EQ(HisValue(chip, Focus), 120);
    EXPECT_EQ(HisValue(chip, State), 2);
    // At 20 a frame the remaining 380 take 19 frames. The limit of 40 keeps a lens that never
    // arrives from hanging the test.
    for (int i = 0; i < 40 && HisValue(chip, Focus) != 500; ++i)
        LensFrame{chip};
    // One more frame at the target lets the state change from moving to focused.
    LensFrame{chip};
    EXPECT_EQ(HisValue(chip, Focus), 500);
    EXPECT_EQ(HisValue(chip, State), 1);
    EXPECT_EQ(HisValue(chip, Mode), 1);
    // A single run and a calibration end in manual mode.
    for (int mode : {2, 3}) {
        ASSERT_EQ(chip.Put(Mode, 0), 0);
        // Starts beyond the sharpest position this time, so the lens has to come back down to 500.
        // Manual mode was set just before, so no automatic run is active when the focus is
        // written.
        ASSERT_EQ(chip.Put(Focus, 960), 0);
        ASSERT_EQ(chip.Put(Mode, mode), 0);
        // Waits for the mode to fall back to 0, which is how these two runs signal that they have
        // ended.
        for (int i = 0; i < 40 && HisValue(chip, Mode) != 0; ++i)
            LensFrame{chip};
        EXPECT_EQ(HisValue(chip, Mode), 0) << mode;
        EXPECT_EQ(HisValue(chip, Focus), 500) << mode;
    }
    // Manual mode leaves the lens where it is put.
    ASSERT_EQ(chip.Put(Focus, 300), 0);
    // A frame has to pass before the check, because the lens moves only while frames are
    // processed.
    LensFrame{chip};
    EXPECT_EQ(HisValue(chip, Focus), 300);

    // The zoom lens's reset brings focus and zoom home.
    velcor::BridgeChip zoomLens(velcor::BridgeFamily::His, 60, 64, 48);
    ASSERT_EQ(zoomLens.Put(Zoom, 60), 0);
    ASSERT_EQ(zoomLens.Put(Focus, 700), 0);
    ASSERT_EQ(zoomLens.Put(Mode, 3), 0);
    LensFrame{zoomLens};
    // Zoom moves by 5 a frame, from 60 to 55, and so needs ten frames in all to reach 10.
    EXPECT_EQ(HisValue(zoomLens, Zoom), 55);
    for (int i = 0; i < 40 && HisValue(zoomLens, Mode) != 0; ++i)
        LensFrame{zoomLens};
    EXPECT_EQ(HisValue(zoomLens, Mode), 0);
    EXPECT_EQ(HisValue(zoomLens, Focus), 500);
    EXPECT_EQ(HisValue(zoomLens, Zoom), 10);
}

TEST(BridgeChip, HisLensBlursAwayFromFocusAndZoomsIntoTheCentre)
{
    enum { WbMode = 16, Focus = 33, Zoom = 52 };
    velcor::BridgeChip chip(velcor::BridgeFamily::His, 60, 64, 48);
    // Manual white balance keeps changing gains from affecting the contrast that is measured.
    ASSERT_EQ(chip.Put(WbMode, 0), 0);
    // No focus is written first, so this measures the lens where a new chip puts it.
    const double sharp = LensFrame{chip}.Sharpness();
    // 450 is 50 away from the sharpest position and 200 is 300 away, so the second picture must be
    // clearly more blurred than the first.
    ASSERT_EQ(chip.Put(Focus, 450), 0);
    const double near = LensFrame{chip}.Sharpness();
    ASSERT_EQ(chip.Put(Focus, 200), 0);
    const double far = LensFrame{chip}.Sharpness();
    EXPECT_GT(sharp, 1.5 * near);
    EXPECT_GT(near, 1.5 * far);

    // At 2x a line 8 pixels right of the centre shows 16 pixels right of it.
    ASSERT_EQ(chip.Put(Focus, 500), 0);
    ASSERT_EQ(chip.Put(Zoom, 20), 0);
    // The centre is column 32, so the line at 32 + 8 = 40 moves to 32 + 16 = 48.
    const LensFrame zoomed(chip, 40);
    // Each source column now covers two output columns, 48 and 49. Column 40 shows what was at
    // column 36, the dark background.
    EXPECT_GT(zoomed.Green(48, 24), 3 * zoomed.Green(40, 24));
    EXPECT_GT(zoomed.Green(49, 24), 3 * zoomed.Green(40, 24));
}

TEST(BridgeChip, FlipsAndColourModeChangeTheFrame)
{
    velcor::Picture frame(2, 2, 8);
    const std::uint8_t pixels[2][2][3] = {{{10, 20, 30}, {40, 50, 60}}, {{70, 80, 90}, {100, 110, 120}}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(frame.Row(y), pixels[y], 6);
    velcor::BridgeChip fbs(velcor::BridgeFamily::Fbs, 0, 2, 2);
    ASSERT_EQ(fbs.Put(8, 0), 0); // manual white balance: the gains stay at unity
    ASSERT_EQ(fbs.Put(3, 1), 0); // horizontal
    fbs.Process(frame);
    // The first byte was 10; after mirroring it comes from the right-hand pixel.
    EXPECT_EQ(frame.Row(0)[0], 40);
    // The frame is reused and still mirrored. With the flip left on, the next pass would turn it
    // back and the first byte would come from 10 instead of 40.
    ASSERT_EQ(fbs.Put(3, 0), 0);
    ASSERT_EQ(fbs.Put(1, 2), 0); // negative mode
    fbs.Process(frame);
    EXPECT_EQ(frame.Row(0)[0], 255 - 40);
}

TEST(BridgeChip, TheLightSourceScalesThePictureByItsLevel)
{
    // Chip, its light-source value and the frame's mean at a level: sam (with
    // automatic exposure), the nxp his chip (without) and a later his chip.
    const struct
    {
        velcor::BridgeFamily family;
        int version, id;
    } chips[] = {{velcor::BridgeFamily::Sam, 0, 39}, {velcor::BridgeFamily::His, 1, 51}, {velcor::BridgeFamily::His, 10, 51}};
    for (const auto& c : chips) {
        SCOPED_TRACE(c.version);
        velcor::BridgeChip chip(c.family, c.version, 8, 8);
        int minimum = 0, maximum = 0, defaultValue = 0;
        ASSERT_EQ(chip.Range(c.id, minimum, maximum, defaultValue), 0);
        // Draws a new flat frame of 80 for each level, since Process changes the frame in place. A
        // row of 8 pixels has 24 bytes, and 8 rows give the 192 samples averaged.
        auto meanAt = [&](int level) {
            EXPECT_EQ(chip.Put(c.id, level), 0);
            velcor::Picture frame(8, 8, 8);
            for (int y = 0; y < 8; ++y)
                std::memset(frame.Row(y), 80, 24);
            chip.Process(frame);
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int i = 0; i < 24; ++i)
                    sum += frame.Row(y)[i];
            return sum / 192;
        };
        EXPECT_NEAR(meanAt(defaultValue), 80.0, 1.0) << "the factory level keeps the picture";
        EXPECT_EQ(meanAt(minimum), 0.0);
        // Brightness is proportional to the level: twice the default would give 160. The tolerance
        // of 2 allows for rounding.
        EXPECT_NEAR(meanAt(maximum), 80.0 * maximum / defaultValue, 2.0);
    }
}

TEST(BridgeChip, GlobalAutoBalancesTheFrameAndRoiItsWindowOnce)
{
    // A reddish frame: the left half a little redder than the right.
    velcor::Picture frame(4, 2, 8);
    // Process works in place, so the frame has to be drawn again before each pass.
    auto fill = [&] {
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                std::uint8_t* p = frame.Row(y) + x * 3;
                // Red is the third byte. Its mean is 135 over the whole frame but 120 in the right
                // half, which lets the test tell which area was measured.
                p[0] = 100, p[1] = 100, p[2] = std::uint8_t(x < 2 ? 150 : 120);
            }
    };
    velcor::BridgeChip fbs(velcor::BridgeFamily::Fbs, 0, 4, 2);
    fill();
    fbs.Process(frame); // Global Auto is the chip's default
    int red = 0, blue = 0;
    fbs.Get(69, red);
    fbs.Get(71, blue);
    // A gain of 32 is unity. Red is brought down to the green mean: 32 * 100 / 135 = 23.7, rounded
    // to 24. Blue already equals green and stays at 32.
    EXPECT_EQ(red, int(std::lround(32 * 100.0 / 135)));
    EXPECT_EQ(blue, 32);

    // ROI: the window (right half) is measured once, when mode 2 is written.
    ASSERT_EQ(fbs.Put(69, 40), 0);
    // The window runs from 2 to 4 across and from 0 to 2 down. It is written before the mode,
    // because writing mode 2 is what starts the measurement.
    for (auto [id, v] : {std::pair{113, 2}, {114, 4}, {115, 0}, {116, 2}})
        ASSERT_EQ(fbs.Put(id, v), 0);
    ASSERT_EQ(fbs.Put(8, 2), 0);
    fill();
    fbs.Process(frame);
    fbs.Get(69, red);
    // 32 * 100 / 120 = 26.7, rounded to 27. Measuring the whole frame would have given 24.
    EXPECT_EQ(red, int(std::lround(32 * 100.0 / 120)));
    ASSERT_EQ(fbs.Put(69, 40), 0);
    fill();
    fbs.Process(frame);
    fbs.Get(69, red);
    EXPECT_EQ(red, 40) << "measured once, not every frame";
}

TEST(LiveSource, BridgeValuesReachThroughTheHandleOnlyForTheirChip)
{
    NoticeLog frame, view;
    std::u16string path = u"sim:vid_5a50&pid_0108#sam", name = u"sam";
    // The descriptor points into the two strings, so they are declared before it and live longer.
    VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, 3, nullptr};
    HVELCOR h = velcor_device(&frame, &view, &desc);
    ASSERT_EQ(velcor_start(h, nullptr), 0);
    std::int32_t value = -7, min = 0, max = 0, def = 0;
    EXPECT_EQ(velcor_get_sam(h, 6, &value), 0);
    EXPECT_EQ(value, 33333);
    EXPECT_EQ(velcor_range_sam(h, 5, &min, &max, &def), 0);
    EXPECT_EQ(def, 100);
    // Reset to a recognisable value, so the check below can tell that the refused call did not
    // write to it.
    value = -7;
    EXPECT_EQ(velcor_get_his(h, 20, &value), E_NOTIMPL);
    EXPECT_EQ(value, -7); // out values keep what the caller put there
    EXPECT_EQ(velcor_get_fbs(h, 1, &value), E_NOTIMPL);

    // A flip written to the chip raises its event bit for the pane.
    ASSERT_EQ(velcor_put_sam(h, 22, 1), 0);
    // The event is delivered separately from the call, so the test waits for it instead of reading
    // the log at once.
    ASSERT_TRUE(WaitUntil([&] { return view.Count(wm::CaptureBridgeNotify) > 0; }));
    EXPECT_EQ(view.Last(wm::CaptureBridgeNotify)->wParam, 0x20u);

    // The histogram of the sam chip comes with every frame while installed.
    static std::atomic<int> histograms{0};
    // Static because the callback below captures nothing and so can reach only such variables, and
    // atomic because it may run on another thread.
    static std::atomic<std::uint64_t> counted{0};
    // Static values outlive the test body, so a repeated run in the same process would otherwise
    // start with the old count.
    histograms = 0;
    ASSERT_EQ(velcor_hist_sam(h,
                              [](const std::uint32_t* r, const std::uint32_t*, const std::uint32_t*,
                                 const std::uint32_t* l, void*) {
                                  std::uint64_t n = 0;
                                  for (int i = 0; i < 256; ++i)
                                      n += l[i];
                                  // Stored before the counter is raised, so once the waiting test
                                  // sees two histograms it also sees a finished sum.
                                  counted = n;
                                  (void)r;
                                  ++histograms;
                              },
                              nullptr),
              0);
    ASSERT_TRUE(WaitUntil([] { return histograms.load() >= 2; }));
    // The bins of the fourth table add up to 307,200, one entry for each pixel of the frame.
    EXPECT_EQ(counted.load(), 640u * 480u);
    // A null callback uninstalls the histogram, done here while the handle is still valid.
    ASSERT_EQ(velcor_hist_sam(h, nullptr, nullptr), 0);
    velcor_free(h);
}

TEST(VideoClassInterfaces, ExposureTravelsInLog2Seconds)
{
    // Raw exposure counts units of 100 microseconds: 1250 of them are 0.125 s, which is 2 to the
    // power -3. 10000 units are one second, or 0.
    EXPECT_EQ(velcor::PropertyMapper::Log2SecondsFromUnits(1250), -3); // 1/8 s
    EXPECT_EQ(velcor::PropertyMapper::UnitsFromLog2Seconds(-3), 1250);
    EXPECT_EQ(velcor::PropertyMapper::UnitsFromLog2Seconds(0), 10000);

    auto controls = std::make_shared<velcor::ControlStore>();
    // The four numbers are minimum, maximum, step and default. Controls not defined here, such as
    // focus and hue, must be reported as not implemented.
    controls->Define(V4L2_CID_EXPOSURE_ABSOLUTE, {3, 8000, 1, 156});
    controls->Define(V4L2_CID_EXPOSURE_AUTO, {0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY});
    controls->Define(V4L2_CID_GAIN, {0, 100, 1, 10});
    controls->Define(V4L2_CID_POWER_LINE_FREQUENCY, {0, 3, 1, 1});
    auto* camera = static_cast<IAMCameraControl*>(
        velcor::CreateVideoClassInterface(controls, velcor_iid::kAMCameraControl));
    ASSERT_TRUE(camera);
    std::int32_t min, max, step, def, caps, value, flags;
    ASSERT_EQ(camera->GetRange(CameraControl_Exposure, &min, &max, &step, &def, &caps), 0);
    // 300 us .. 0.8 s, rounded inwards: 2^-11 s .. 2^-1 s.
    EXPECT_EQ(min, -11);
    EXPECT_EQ(max, -1);
    EXPECT_EQ(caps, VelcorFlagsAuto | VelcorFlagsManual);
    ASSERT_EQ(camera->Get(CameraControl_Exposure, &value, &flags), 0);
    EXPECT_EQ(flags, VelcorFlagsAuto);
    // A manual value ends automatic exposure.
    ASSERT_EQ(camera->Set(CameraControl_Exposure, -3, VelcorFlagsManual), 0);
    std::int32_t raw = 0;
    // Reads the store directly, to show that the interface wrote the converted raw value and not
    // the logarithm.
    controls->Read(V4L2_CID_EXPOSURE_ABSOLUTE, raw);
    EXPECT_EQ(raw, 1250);
    ASSERT_EQ(camera->Get(CameraControl_Exposure, &value, &flags), 0);
    EXPECT_EQ(value, -3);
    EXPECT_EQ(flags, VelcorFlagsManual);
    EXPECT_EQ(camera->Set(CameraControl_Exposure, 2, VelcorFlagsManual), E_INVALIDARG); // 4 s is too long
    EXPECT_EQ(camera->GetRange(CameraControl_Focus, &min, &max, &step, &def, &caps), E_NOTIMPL);

    // The same controls through the maker's processing amplifier, asked for by
    // QueryInterface.
    IProcAmpControl* amp = nullptr;
    ASSERT_EQ(camera->QueryInterface(velcor_iid::kProcAmpControl, reinterpret_cast<void**>(&amp)), 0);
    ASSERT_TRUE(amp);
    ASSERT_EQ(amp->GetGainRange(&min, &max, &step, &def, &caps), 0);
    EXPECT_EQ(def, 10);
    EXPECT_EQ(caps, VelcorFlagsManual);
    ASSERT_EQ(amp->GetPowerLineFrequencyRange(&min, &max, &step, &def, &caps), 0);
    // The raw control goes up to 3, which is V4L2's automatic setting, so the last value is left
    // out of the range.
    EXPECT_EQ(max, 2); // the property knows no automatic setting
    EXPECT_EQ(amp->GetHueRange(&min, &max, &step, &def, &caps), E_NOTIMPL);
    // Returns 0 although the camera interface is still held, so the two keep separate counts and
    // each needs its own Release.
    EXPECT_EQ(amp->Release(), 0u);
    EXPECT_EQ(camera->Release(), 0u);
    // An interface id the factory does not offer gives a null pointer.
    EXPECT_FALSE(velcor::CreateVideoClassInterface(controls, camsdk::kIidCameraDevice));
}

// The device is never started here; the interfaces and the dialog query must work on a handle that
// was only created.
TEST(LiveSource, AVideoClassCameraHandsOutItsInterfaces)
{
    NoticeLog frame, view;
    std::u16string path = u"sim:vid_5a50&pid_0100#uvc", name = u"uvc";
    VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, 0, nullptr};
    HVELCOR h = velcor_device(&frame, &view, &desc);
    ASSERT_TRUE(h);
    EXPECT_FALSE(velcor_get_interface(h, nullptr)); // no camera object
    auto* amp = static_cast<IAMVideoProcAmp*>(velcor_get_interface(h, &velcor_iid::kAMVideoProcAmp));
    ASSERT_TRUE(amp);
    std::int32_t min, max, step, def, caps;
    ASSERT_EQ(amp->GetRange(VideoProcAmp_WhiteBalance, &min, &max, &step, &def, &caps), 0);
    EXPECT_EQ(caps, VelcorFlagsAuto | VelcorFlagsManual);
    // The interface holds a reference of its own and is released before the handle is freed.
    amp->Release();
    EXPECT_TRUE(velcor_fdialog(h));
    velcor_free(h);
}

} // namespace

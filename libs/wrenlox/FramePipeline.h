#pragma once
// Turns the camera's settings and the scene into one frame: sensor signal with
// noise and black level, dark- and flat-field correction, the raw mosaic, then the
// colour pipeline (black and white balance, hue and saturation, contrast,
// brightness, gamma, levels, grey, negative) and last flips and rotation. It also
// measures what automatic exposure and the one-push operations need.

#include "libs/camsdk/CameraDevice.h"
#include "libs/wrenlox/CameraSettings.h"
#include "libs/wrenlox/SceneMotion.h"
#include "libs/wrenlox/SceneTexture.h"

#include <array>
#include <cstdint>
#include <vector>

namespace wrenlox {

// Dark or flat field in sensor orientation at the window size it was taken at.
struct FieldData
{
    int width = 0, height = 0, channels = 0;
    std::vector<float> values;
    bool fits(int w, int h, int c) const { return width == w && height == h && channels == c; }
};

struct Frame
{
    int width = 0, height = 0;  // as delivered (after rotation)
    int sensorDepth = 8;        // depth of the stored samples
    int depth = 8;              // depth the camera delivers now
    bool mono = false;
    // Samples at sensorDepth: B, G, R per pixel, or one per pixel for a mono model.
    std::vector<std::uint16_t> pixels;
    std::vector<std::uint16_t> raw;   // the mosaic (or grey) as delivered
    std::uint32_t rawFourCc = 0;
    camsdk::FrameInfo info{};
};

struct FrameMeasurements
{
    double exposureMean8 = 0;                 // mean 8-bit luminance in the exposure rectangle
    std::array<double, 3> whiteLinear{};      // B, G, R signal above black in the white-balance rectangle
    std::array<double, 3> blackRaw{};         // B, G, R signal above the black level in the black-balance rectangle
    std::array<std::array<unsigned, 256>, 4> histogram{}; // B, G, R, grey of the 8-bit output
};

// The sensor's surroundings; coolers work from here.
constexpr double kAmbientCelsius = 25.0;

// What lies before the lens.
enum class SceneView {
    Scene,       // the model's scene
    LensCovered, // no light: only the sensor's own dark signal
    EvenField,   // an even bright field at about half the range
};

struct RenderRequest
{
    const ModelSpec* model = nullptr;
    const SceneTexture* scene = nullptr;
    CameraSettings settings;
    double seconds = 0;          // scene time
    bool still = false;
    bool moving = true;
    SceneMotionKind motion = SceneMotionKind::Drift;
    int panX = 0;                // pan: where the stage stands, in texture pixels
    int panY = 0;
    double focusCentre = 0;      // focus: the texture row in focus
    double defocus = 0;          // the lens: 0 in focus .. 1 as far out as the blurred scene
    double zoom = 1.0;           // the lens: the centre of the field magnified this many times
    std::uint32_t seed = 1;
    const FieldData* dark = nullptr;
    const FieldData* flat = nullptr;
    bool keepWindow = false;     // fill `window` for a field capture
    SceneView view = SceneView::Scene;
    // The dark signal doubles with every 6 degrees of sensor temperature.
    double sensorCelsius = kAmbientCelsius;
    // Threads that render the frame's bands; 0 for one per available core. The
    // picture is the same for any number.
    int threads = 0;
};

struct RenderResult
{
    Frame frame;
    FrameMeasurements measurements;
    FieldData window;            // uncorrected signal, when asked for
};

// Size of the frames a setting delivers (preview or still).
void DeliveredSize(const ModelSpec& model, const CameraSettings& s, bool still, int& width, int& height);
// Mosaic code of the sensor window, as delivered and stored bottom row first.
std::uint32_t DeliveredFourCc(const ModelSpec& model, const CameraSettings& s);

RenderResult RenderFrame(const RenderRequest& request);

// Copies a frame into a caller's buffer in one of the PullBits layouts.
bool CopyFrame(const Frame& frame, void* buffer, int bits, int rowPitch);
// Bytes that CopyFrame writes for that layout (rowPitch as for CopyFrame).
std::size_t FrameBytes(const Frame& frame, int bits, int rowPitch);

// White balance gains (B, G, R) for a temperature and tint.
std::array<double, 3> TempTintGains(int temperature, int tint);
std::array<double, 3> RgbGains(const std::array<int, 3>& gain);

} // namespace wrenlox

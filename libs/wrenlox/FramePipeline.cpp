#include "libs/wrenlox/FramePipeline.h"

#include <algorithm>
#include <functional>
#include <string>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace wrenlox {

using namespace camsdk;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Standard normal samples, drawn once; frames index them with a fast generator.
const std::array<float, 4096>& NormalTable()
{
    static const std::array<float, 4096> table = [] {
        std::array<float, 4096> t{};
        std::uint32_t state = 0x9E3779B9u;
        auto uniform = [&] {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return (double(state) + 1.0) / 4294967297.0;
        };
        for (std::size_t i = 0; i < t.size(); i += 2) {
            const double r = std::sqrt(-2.0 * std::log(uniform()));
            const double a = 2.0 * kPi * uniform();
            t[i] = float(r * std::cos(a));
            t[i + 1] = float(r * std::sin(a));
        }
        return t;
    }();
    return table;
}

struct Window
{
    int x = 0, y = 0;          // origin in pixels of the resolution
    int w = 0, h = 0;          // size in pixels of the resolution
    int bin = 1;               // binning factor
    int outW = 0, outH = 0;    // window after binning (sensor orientation)
    unsigned resolution = 0;
};

Window ComputeWindow(const ModelSpec& model, const CameraSettings& s, bool still)
{
    Window win;
    if (still) {
        win.resolution = model.stills.empty() ? s.resolution : s.stillResolution;
        const auto& r = model.stills.empty() ? model.resolutions[win.resolution] : model.stills[win.resolution];
        win.w = int(r.width);
        win.h = int(r.height);
    } else {
        win.resolution = s.resolution;
        const auto& r = model.resolutions[s.resolution];
        win.w = int(r.width);
        win.h = int(r.height);
        if (s.roiW && s.roiH) {
            win.x = int(s.roiX);
            win.y = int(s.roiY);
            win.w = int(s.roiW);
            win.h = int(s.roiH);
        }
        win.bin = std::clamp(s.binning & 0xF, 1, 8);
    }
    win.outW = std::max(2, (win.w / win.bin) & ~1);
    win.outH = std::max(2, (win.h / win.bin) & ~1);
    return win;
}

// How many times noisier a pixel of the window is than the noise figures say.
// Those figures are a delivered pixel's as the camera reads it by default: below
// the sensor's resolution a camera that can choose joins the sensor pixels one
// pixel covers ("bin", sample mode 0, the factory mode) and their noise averages
// down to them; read from one of those pixels alone ("skip", 1), the noise is
// the square root of their number greater.
double SampleNoiseFactor(const ModelSpec& model, const CameraSettings& s, bool still, const Window& win)
{
    if (!model.has(kModelFlagBinSkip) || s.sampleMode != 1)
        return 1.0;
    const auto& sizes = still && !model.stills.empty() ? model.stills : model.resolutions;
    const auto& r = sizes[win.resolution];
    const double joined = double(sizes[0].width) / double(r.width) * double(sizes[0].height) / double(r.height);
    return std::sqrt(std::max(1.0, joined));
}

// Sensor colour (0 blue, 1 green, 2 red) of a window pixel, top-down.
int MosaicChannel(const std::string& pattern, int u, int v)
{
    const char c = pattern[std::size_t((v & 1) * 2 + (u & 1))];
    return c == 'B' ? 0 : c == 'G' ? 1 : 2;
}

char ChannelLetter(int channel) { return channel == 0 ? 'B' : channel == 1 ? 'G' : 'R'; }

// Source pixel (sensor orientation) of a delivered pixel.
struct Orientation
{
    int srcW, srcH;   // window size in sensor orientation
    bool hflip, vflip;
    int rotation;
    int outW() const { return rotation == 90 || rotation == 270 ? srcH : srcW; }
    int outH() const { return rotation == 90 || rotation == 270 ? srcW : srcH; }
    bool isIdentity() const { return !hflip && !vflip && rotation == 0; }
    void source(int x, int y, int& u, int& v) const
    {
        // Undo the clockwise rotation first, then the flips.
        switch (rotation) {
        case 90: u = y; v = srcH - 1 - x; break;
        case 180: u = srcW - 1 - x; v = srcH - 1 - y; break;
        case 270: u = srcW - 1 - y; v = x; break;
        default: u = x; v = y; break;
        }
        if (hflip)
            u = srcW - 1 - u;
        if (vflip)
            v = srcH - 1 - v;
    }
};

int NormalisedRotation(int r)
{
    return r == 90 || r == 180 || r == 270 ? r : 0;
}

// Per-channel tone table from the linear range 0..1 (index 0..size-1) to output
// samples at `full`: contrast, brightness, gamma, levels and negative.
std::vector<std::uint16_t> ToneTable(const CameraSettings& s, int channel, int size, int full)
{
    std::vector<std::uint16_t> lut(static_cast<std::size_t>(size));
    const double exponent = 100.0 / std::clamp(s.gamma, 20, 180);
    const double contrast = 1.0 + std::clamp(s.contrast, -100, 100) / 100.0;
    const double brightness = std::clamp(s.brightness, -64, 64) / 255.0;
    const bool levels = s.levelMode != 0xFFFE;
    const double low = levels ? s.levelLow[std::size_t(channel)] / 255.0 : 0.0;
    const double high = levels ? s.levelHigh[std::size_t(channel)] / 255.0 : 1.0;
    for (int i = 0; i < size; ++i) {
        double x = double(i) / double(size - 1);
        x = std::pow(x, exponent);
        x = (x - 0.5) * contrast + 0.5 + brightness;
        if (high > low)
            x = (x - low) / (high - low);
        x = std::clamp(x, 0.0, 1.0);
        if (s.negative)
            x = 1.0 - x;
        lut[std::size_t(i)] = std::uint16_t(std::lround(x * full));
    }
    return lut;
}

bool InRect(const CameraRect& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

std::array<double, 3> TempTintGains(int temperature, int tint)
{
    // The setting names the light's colour temperature: a warmer light asks for
    // less red and more blue. Tint moves green against red and blue.
    const double t = std::clamp(temperature, 2000, 15000) / 6503.0;
    const double g = std::pow(std::clamp(tint, 200, 2500) / 1000.0, 0.5);
    return {std::pow(t, -0.8), g, std::pow(t, 0.8)};
}

std::array<double, 3> RgbGains(const std::array<int, 3>& gain)
{
    auto factor = [](int v) { return std::pow(2.0, std::clamp(v, -127, 127) / 127.0); };
    return {factor(gain[2]), factor(gain[1]), factor(gain[0])};
}

void DeliveredSize(const ModelSpec& model, const CameraSettings& s, bool still, int& width, int& height)
{
    const Window win = ComputeWindow(model, s, still);
    const Orientation o{win.outW, win.outH, s.hflip, s.vflip, NormalisedRotation(s.rotation)};
    width = o.outW();
    height = o.outH();
}

std::uint32_t DeliveredFourCc(const ModelSpec& model, const CameraSettings& s)
{
    if (model.isMono())
        return kFourCcMono;
    const Window win = ComputeWindow(model, s, false);
    const Orientation o{win.outW, win.outH, s.hflip, s.vflip, NormalisedRotation(s.rotation)};
    // Letters of the cell stored bottom row first, column by column: buffer row 0
    // is the delivered picture's last row.
    const int h = o.outH();
    char letters[4];
    const int cells[4][2] = {{0, h - 1}, {0, h - 2}, {1, h - 1}, {1, h - 2}};
    for (int i = 0; i < 4; ++i) {
        int u = 0, v = 0;
        o.source(cells[i][0], cells[i][1], u, v);
        letters[i] = ChannelLetter(MosaicChannel(model.pattern, u, v));
    }
    return MakeFourCc(letters[0], letters[1], letters[2], letters[3]);
}

namespace {

// Mains flicker of the scene, on request (SIMULATED_MAINS_HZ 50 or 60): lamps
// whose light swings 30 % at twice the mains frequency, averaged over the
// exposure that starts at `start`. 1 for steady light.
double MainsLight(double start, double seconds)
{
    const char* v = std::getenv("SIMULATED_MAINS_HZ");
    const int n = v ? std::atoi(v) : 0;
    const int hz = n == 50 || n == 60 ? n : 0;
    if (hz == 0 || seconds <= 0.0)
        return 1.0;
    const double omega = 2.0 * kPi * 2.0 * hz;
    return 1.0 + 0.3 * (std::sin(omega * (start + seconds)) - std::sin(omega * start)) / (omega * seconds);
}

// The lens lets this share of the light less through in the corners.
constexpr double kCornerFalloff = 0.2;
constexpr double kDarkDoublingCelsius = 6.0;

// A pixel's dark signal at the surroundings' temperature, as a share of the range
// at the model's reference exposure: about one pixel in a thousand is hot, the
// others show a weak dark current. Fixed per sensor position.
double DarkRate(std::uint32_t seed, int x, int y)
{
    std::uint32_t h = seed ^ (std::uint32_t(x) * 0x9E3779B1u) ^ (std::uint32_t(y) * 0x85EBCA77u);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    const double spread = double(h & 0xFFFF) / 65535.0;
    if ((h >> 16) % 1000u == 0)
        return 0.08 + 0.12 * spread;
    return 0.002 * (0.5 + spread);
}

} // namespace

// YUV 4:2:2 and 4:1:1 carry one chroma pair for 2 or 4 neighbouring pixels of a
// row: each pixel keeps its luminance and takes the mean chroma of its group.
// Mixes each sample with the 3 x 3 mean of its channel: out = x + amount * (x - mean).
// A negative amount smooths towards the mean (noise reduction; -1 is the mean
// itself), a positive one is an unsharp mask of that strength.
static void BoxFilterMix(std::vector<std::uint16_t>& samples, int width, int height, int channels, double amount,
                         double full)
{
    if (width < 3 || height < 3)
        return;
    const std::vector<std::uint16_t> source = samples;
    const std::size_t row = std::size_t(width) * std::size_t(channels);
    for (int y = 1; y + 1 < height; ++y)
        for (int x = 1; x + 1 < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const std::size_t at = std::size_t(y) * row + std::size_t(x) * std::size_t(channels) + std::size_t(c);
                double sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sum += source[std::size_t(std::ptrdiff_t(at) + dy * std::ptrdiff_t(row)
                                                  + dx * std::ptrdiff_t(channels))];
                const double mean = sum / 9.0;
                const double x0 = source[at];
                samples[at] = std::uint16_t(std::clamp(x0 + amount * (x0 - mean) + 0.5, 0.0, full));
            }
}

// Dynamic defect correction on the sensor samples: a sample whose signal above
// black exceeds the median of its like-coloured neighbours by more than
// `threshold` times becomes a mix of itself and that median, weighted by
// `weight` (1 the median alone). The median's signal counts as at least `floor`,
// so that read noise in the dark is not taken for defects.
static void CorrectDefects(std::vector<float>& samples, int width, int height, int channels, double black,
                           double floor, double threshold, double weight)
{
    if (width < 2 || height < 2 || weight <= 0.0)
        return;
    const std::vector<float> source = samples;
    const std::size_t row = std::size_t(width) * std::size_t(channels);
    float around[8];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if ((dx || dy) && nx >= 0 && ny >= 0 && nx < width && ny < height)
                            around[n++] = source[std::size_t(ny) * row + std::size_t(nx) * std::size_t(channels)
                                                 + std::size_t(c)];
                    }
                std::nth_element(around, around + n / 2, around + n);
                const double median = around[n / 2];
                const std::size_t at = std::size_t(y) * row + std::size_t(x) * std::size_t(channels) + std::size_t(c);
                const double value = source[at];
                if (value - black > threshold * std::max(median - black, floor))
                    samples[at] = float(value + (median - value) * weight);
            }
}

static void ShareChroma(std::vector<std::uint16_t>& bgr, int width, int height, int group, double full)
{
    for (int y = 0; y < height; ++y)
        for (int x0 = 0; x0 < width; x0 += group) {
            const int n = std::min(group, width - x0);
            std::uint16_t* p = &bgr[(std::size_t(y) * std::size_t(width) + std::size_t(x0)) * 3];
            double lum[4] = {}, u = 0, v = 0;
            for (int i = 0; i < n; ++i) {
                const double b = p[i * 3], g = p[i * 3 + 1], r = p[i * 3 + 2];
                lum[i] = 0.114 * b + 0.587 * g + 0.299 * r;
                u += b - lum[i];
                v += r - lum[i];
            }
            u /= n;
            v /= n;
            for (int i = 0; i < n; ++i) {
                const double b = lum[i] + u, r = lum[i] + v;
                const double g = (lum[i] - 0.114 * b - 0.299 * r) / 0.587;
                p[i * 3] = std::uint16_t(std::clamp(b + 0.5, 0.0, full));
                p[i * 3 + 1] = std::uint16_t(std::clamp(g + 0.5, 0.0, full));
                p[i * 3 + 2] = std::uint16_t(std::clamp(r + 0.5, 0.0, full));
            }
        }
}

RenderResult RenderFrame(const RenderRequest& rq)
{
    RenderResult result;
    const ModelSpec& model = *rq.model;
    const CameraSettings& s = rq.settings;
    const Window win = ComputeWindow(model, s, rq.still);
    const bool mono = model.isMono();
    const int channels = mono ? 1 : 3;
    const int depthBits = model.bitDepth;
    const double full = double((1 << depthBits) - 1);
    const int mode = s.triggerMode ? 1 : 0;

    // Signal scale: the default exposure at unity gain fills the brightest
    // background to about half of the range.
    const double exposure = double(s.exposureUs[mode]);
    const double gainFactor = s.gain / 100.0;
    const double reference = double(model.exposureDefault) * (model.scene == SceneKind::Stars ? 1.0 : 2.0);
    const bool average = (s.binning & 0x80) != 0;
    const double binSignal = average ? 1.0 : double(win.bin * win.bin);
    // High full-well capacity takes half the signal per exposure: bright areas clip later.
    const double fullWellFactor = s.highFullWell ? 0.5 : 1.0;
    // The light source lights the scene in proportion to its level; its factory
    // level (half the greatest) gives the scene's usual light, 0 leaves it dark.
    const double lightFactor = model.has(kModelFlagLightSource) && model.lightSourceMax > 1
                                   ? double(std::max(0, s.lightSource)) / double(model.lightSourceMax / 2)
                                   : 1.0;
    const double signalScale = exposure / reference * gainFactor * binSignal * full / 65535.0
        * MainsLight(rq.seconds, exposure * 1e-6) * fullWellFactor * lightFactor;
    // Noise in samples: read noise of two 12-bit steps and shot noise of a 20000
    // electron well, both through the gain.
    // High conversion gain (and HDR, which reads through it) halves the read noise.
    const double cgFactor = model.has(kModelFlagCg) && s.conversionGain != 0 ? 0.5 : 1.0;
    // Low-noise readout halves the read noise as well.
    const double lowNoiseFactor = s.lowNoise ? 0.5 : 1.0;
    const double sampleNoise = SampleNoiseFactor(model, s, rq.still, win);
    const double readSigma =
        2.0 * full / 4095.0 * gainFactor / (average ? win.bin : 1) * cgFactor * lowNoiseFactor * sampleNoise;
    const double shotScale = gainFactor * full / 20000.0 / (average ? win.bin * win.bin : 1) * sampleNoise * sampleNoise;
    const double black = double(std::max(0, s.blackLevel)) * double(1 << (depthBits - OutputDepth(model, s)));
    const std::array<double, 3> illuminant =
        model.scene == SceneKind::Cells ? std::array<double, 3>{0.78, 0.92, 1.0} : std::array<double, 3>{1, 1, 1};

    std::array<double, 3> wb = s.wbGainMode ? RgbGains(s.wbGain) : TempTintGains(s.temperature, s.tint);
    if (mono)
        wb = {1, 1, 1};
    const double bbScale = double(1 << (depthBits - OutputDepth(model, s)));

    // Hue rotation and saturation as one matrix on (B, G, R).
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const bool colourMatrix = !mono && (s.hue != 0 || s.saturation != 128 || s.grey);
    if (colourMatrix) {
        const double sat = s.grey ? 0.0 : std::clamp(s.saturation, 0, 255) / 128.0;
        const double a = std::clamp(s.hue, -180, 180) * kPi / 180.0;
        const double c = std::cos(a) * sat, sn = std::sin(a) * sat;
        // In Y, U, V: luminance kept, chroma rotated by the hue and scaled.
        const double toYuv[3][3] = {{0.114, 0.587, 0.299}, {0.436, -0.28886, -0.14713}, {-0.10001, -0.51499, 0.615}};
        const double fromYuv[3][3] = {{1, 2.03211, 0}, {1, -0.39465, -0.58060}, {1, 0, 1.13983}};
        const double rot[3][3] = {{1, 0, 0}, {0, c, -sn}, {0, sn, c}};
        double tmp[3][3] = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    tmp[i][j] += rot[i][k] * toYuv[k][j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                m[i][j] = 0;
                for (int k = 0; k < 3; ++k)
                    m[i][j] += fromYuv[i][k] * tmp[k][j];
            }
    }

    const int lutSize = 4096;
    std::vector<std::uint16_t> tone[3];
    const int fullInt = int(full);
    const int toneChannel[3] = {0, 1, 2};
    for (int c = 0; c < channels; ++c)
        tone[c] = ToneTable(s, mono ? 3 : toneChannel[c], lutSize, fullInt);
    const double outputRange = full - black;

    const double scaleX = double(model.resolutions[0].width)
        / double(rq.still && !model.stills.empty() ? model.stills[win.resolution].width
                                                   : model.resolutions[win.resolution].width);
    const double scaleY = double(model.resolutions[0].height)
        / double(rq.still && !model.stills.empty() ? model.stills[win.resolution].height
                                                   : model.resolutions[win.resolution].height);
    const double drift = rq.moving ? rq.seconds : 0.0;
    const int offX = int(std::lround(drift * 6.0));
    const int offY = int(std::lround(drift * 3.0));

    const bool useDark = !rq.still && s.dfcOn && rq.dark && rq.dark->fits(win.outW, win.outH, channels);
    const bool useFlat = !rq.still && s.ffcOn && rq.flat && rq.flat->fits(win.outW, win.outH, channels);
    std::array<double, 3> flatMean{1, 1, 1};
    if (useFlat) {
        std::array<double, 3> sum{};
        for (std::size_t i = 0; i < rq.flat->values.size(); ++i)
            sum[i % std::size_t(channels)] += rq.flat->values[i];
        for (int c = 0; c < channels; ++c)
            flatMean[std::size_t(c)] = sum[std::size_t(c)] / (double(rq.flat->values.size()) / channels);
    }

    // Sensor-orientation window: processed samples and the mosaic.
    const std::size_t px = std::size_t(win.outW) * std::size_t(win.outH);
    std::vector<std::uint16_t> processed(px * std::size_t(channels));
    std::vector<std::uint16_t> mosaic(px);
    // Dynamic defect correction needs the neighbours' samples before a pixel is
    // developed: only then are the sensor's samples kept (off while its weight is
    // 0 or its threshold 1.0).
    const double defectThreshold = double((s.dynamicDefect >> 16) & 0xFFFF) / 10.0;
    const double defectWeight = double(s.dynamicDefect & 0xFFFF) / 100.0;
    const bool correctDefects = defectWeight > 0.0 && defectThreshold > 1.0;
    std::vector<float> sensor(correctDefects ? px * std::size_t(channels) : 0);
    if (rq.keepWindow) {
        result.window.width = win.outW;
        result.window.height = win.outH;
        result.window.channels = channels;
        result.window.values.resize(px * std::size_t(channels));
    }

    // Lens and sensor: the light falls off toward the corners (to 80 % there);
    // every pixel has a dark signal of its own that grows with the exposure and
    // doubles with every 6 degrees of sensor temperature.
    const SceneView view = rq.view;
    const double sensorW = double(model.resolutions[0].width), sensorH = double(model.resolutions[0].height);
    const double darkScale = exposure / reference * gainFactor * binSignal * full
                             * std::exp2((rq.sensorCelsius - kAmbientCelsius) / kDarkDoublingCelsius);
    const std::uint32_t sensorSeed = std::uint32_t(std::hash<std::string>{}(model.name));
    const double evenSignal = 0.5 * (full - black);

    const auto& normal = NormalTable();
    std::uint32_t rng = rq.seed * 2654435761u + 1u;
    std::array<double, 3> whiteSum{}, blackSum{};
    double exposureSum = 0;
    std::size_t whiteCount = 0, blackCount = 0, exposureCount = 0;
    auto& hist = result.measurements.histogram;

    // A zoom lens shows the centre of the field magnified; the falloff and the
    // dark signal stay the sensor's own.
    const bool zoomed = rq.zoom > 0.0 && rq.zoom != 1.0;
    auto zoomedCoordinate = [&](double sensor, double size) {
        return int(size * 0.5 + (sensor - size * 0.5) / rq.zoom);
    };
    std::vector<int> zoomedColumns;
    if (zoomed) {
        zoomedColumns.resize(std::size_t(win.outW));
        for (int u = 0; u < win.outW; ++u)
            zoomedColumns[std::size_t(u)] = zoomedCoordinate((win.x + u * win.bin + win.bin / 2) * scaleX, sensorW);
    }
    const double defocus = std::clamp(rq.defocus, 0.0, 1.0);
    // The colour pipeline of one pixel from its sensor samples.
    const auto develop = [&](std::size_t index, int sx, int sy, const double* sample) {
        // Colour pipeline on the signal above black.
        double lin[3];
        for (int c = 0; c < channels; ++c) {
            const double offset = black + s.blackBalance[std::size_t(2 - c)] * bbScale * (mono ? 0 : 1);
            lin[c] = std::max(0.0, sample[c] - (mono ? black + s.blackBalance[1] * bbScale : offset));
        }
        if (InRect(s.bbRect, sx, sy)) {
            for (int c = 0; c < channels; ++c)
                blackSum[std::size_t(c)] += sample[c] - black;
            ++blackCount;
        }
        if (InRect(s.wbRect, sx, sy)) {
            for (int c = 0; c < channels; ++c)
                whiteSum[std::size_t(c)] += lin[c];
            ++whiteCount;
        }
        for (int c = 0; c < channels; ++c)
            lin[c] *= wb[std::size_t(c)];
        if (colourMatrix) {
            const double b = lin[0], g = lin[1], r = lin[2];
            for (int c = 0; c < 3; ++c)
                lin[c] = m[c][0] * b + m[c][1] * g + m[c][2] * r;
        }
        double lum = 0;
        for (int c = 0; c < channels; ++c) {
            const double x = std::clamp(lin[c] / outputRange, 0.0, 1.0);
            const int li = int(x * (lutSize - 1) + 0.5);
            const double out = black * (s.negative ? 0.0 : 1.0) + tone[c][std::size_t(li)] * (outputRange / full);
            const auto o = std::uint16_t(std::clamp(out, 0.0, full));
            processed[index * std::size_t(channels) + std::size_t(c)] = o;
            const unsigned o8 = unsigned(o) >> (depthBits - 8);
            if (!mono)
                ++hist[std::size_t(c)][o8];
            lum += mono ? o8 : (c == 0 ? 0.114 : c == 1 ? 0.587 : 0.299) * o8;
        }
        ++hist[3][std::min(255u, unsigned(lum + 0.5))];
        if (InRect(s.aeRect, sx, sy)) {
            exposureSum += lum;
            ++exposureCount;
        }
    };

    for (int v = 0; v < win.outH; ++v) {
        const int sy = win.y + v * win.bin + win.bin / 2;
        const int ty = (zoomed ? zoomedCoordinate(sy * scaleY, sensorH) : int(sy * scaleY)) + offY;
        const int py = int(sy * scaleY);
        const double ry = py / sensorH - 0.5;
        const double blur = std::max(
            defocus,
            rq.motion == SceneMotionKind::Focus ? FocusBlurWeight(ty, rq.focusCentre, rq.scene->height()) : 0.0);
        for (int u = 0; u < win.outW; ++u) {
            const int sx = win.x + u * win.bin + win.bin / 2;
            const int px0 = int(sx * scaleX);
            const int tx = (zoomed ? zoomedColumns[std::size_t(u)] : px0) + offX;
            const double rx = px0 / sensorW - 0.5;
            const double lens = 1.0 - kCornerFalloff * (rx * rx + ry * ry) * 2.0;
            const double dark = darkScale * DarkRate(sensorSeed, px0, py);
            std::uint16_t mixed[3];
            const std::uint16_t* rad = nullptr;
            if (rq.motion == SceneMotionKind::Pan) {
                rad = rq.scene->mirroredPixel(tx + rq.panX, ty + rq.panY);
            } else if (blur > 0.0) {
                const std::uint16_t* sharp = rq.scene->pixel(tx, ty);
                const std::uint16_t* soft = rq.scene->blurredPixel(tx, ty);
                for (int c = 0; c < 3; ++c)
                    mixed[c] = std::uint16_t(sharp[c] + (double(soft[c]) - sharp[c]) * blur);
                rad = mixed;
            } else {
                rad = rq.scene->pixel(tx, ty);
            }
            double sample[3];
            double luminanceRad = 0;
            if (mono)
                luminanceRad = 0.114 * rad[0] + 0.587 * rad[1] + 0.299 * rad[2];
            const std::size_t index = std::size_t(v) * std::size_t(win.outW) + std::size_t(u);
            for (int c = 0; c < channels; ++c) {
                const double r = mono ? luminanceRad : double(rad[c]) * illuminant[std::size_t(c)];
                const double light = view == SceneView::Scene ? r * signalScale
                                     : view == SceneView::EvenField ? evenSignal
                                                                    : 0.0;
                const double signal = light * lens + dark;
                rng ^= rng << 13;
                rng ^= rng >> 17;
                rng ^= rng << 5;
                const double sigma = std::sqrt(readSigma * readSigma + signal * shotScale);
                double value = black + signal + sigma * normal[rng & 4095u];
                value = std::clamp(value, 0.0, full);
                if (rq.keepWindow)
                    result.window.values[index * std::size_t(channels) + std::size_t(c)] = float(value);
                if (useDark)
                    value = std::max(0.0, value - rq.dark->values[index * std::size_t(channels) + std::size_t(c)] + black);
                if (useFlat) {
                    const double f = rq.flat->values[index * std::size_t(channels) + std::size_t(c)];
                    if (f > black + 1.0)
                        value = black + (value - black) * (flatMean[std::size_t(c)] - black) / (f - black);
                    value = std::clamp(value, 0.0, full);
                }
                sample[c] = value;
            }
            // The mosaic keeps the sensor's colour at this position.
            mosaic[index] = std::uint16_t(mono ? sample[0] : sample[MosaicChannel(model.pattern, u, v)]);
            if (correctDefects) {
                for (int c = 0; c < channels; ++c)
                    sensor[index * std::size_t(channels) + std::size_t(c)] = float(sample[c]);
            } else {
                develop(index, sx, sy, sample);
            }
        }
    }

    if (correctDefects) {
        CorrectDefects(sensor, win.outW, win.outH, channels, black, 3.0 * readSigma, defectThreshold,
                       std::min(defectWeight, 1.0));
        for (int v = 0; v < win.outH; ++v)
            for (int u = 0; u < win.outW; ++u) {
                const std::size_t index = std::size_t(v) * std::size_t(win.outW) + std::size_t(u);
                const int c = mono ? 0 : MosaicChannel(model.pattern, u, v);
                mosaic[index] = std::uint16_t(sensor[index * std::size_t(channels) + std::size_t(c)]);
                double sample[3];
                for (int k = 0; k < channels; ++k)
                    sample[k] = sensor[index * std::size_t(channels) + std::size_t(k)];
                develop(index, win.x + u * win.bin + win.bin / 2, win.y + v * win.bin + win.bin / 2, sample);
            }
    }

    auto& meas = result.measurements;
    meas.exposureMean8 = exposureCount ? exposureSum / double(exposureCount) : 0.0;
    for (int c = 0; c < channels; ++c) {
        meas.whiteLinear[std::size_t(c)] = whiteCount ? whiteSum[std::size_t(c)] / double(whiteCount) : 0.0;
        meas.blackRaw[std::size_t(c)] = blackCount ? blackSum[std::size_t(c)] / double(blackCount) : 0.0;
    }
    if (mono) {
        meas.whiteLinear = {meas.whiteLinear[0], meas.whiteLinear[0], meas.whiteLinear[0]};
        meas.blackRaw = {meas.blackRaw[0], meas.blackRaw[0], meas.blackRaw[0]};
    }

    // Noise reduction first, then sharpening; both off at their factory values.
    if (s.noiseReduction > 0)
        BoxFilterMix(processed, win.outW, win.outH, channels, -std::min(s.noiseReduction, 100) / 100.0, full);
    if (s.sharpening > 0)
        BoxFilterMix(processed, win.outW, win.outH, channels, std::min(s.sharpening, 500) / 100.0, full);

    if (!mono && (s.pixelFormat == 5 || s.pixelFormat == 6))
        ShareChroma(processed, win.outW, win.outH, s.pixelFormat == 5 ? 4 : 2, full);

    // Flips and rotation.
    const Orientation o{win.outW, win.outH, s.hflip, s.vflip, NormalisedRotation(s.rotation)};
    Frame& f = result.frame;
    f.width = o.outW();
    f.height = o.outH();
    f.sensorDepth = depthBits;
    f.depth = OutputDepth(model, s);
    f.mono = mono;
    if (o.isIdentity()) {
        // Most frames are delivered as the sensor sees them: hand the window over
        // rather than copy it pixel by pixel.
        f.pixels = std::move(processed);
        f.raw = std::move(mosaic);
    } else {
        f.pixels.resize(px * std::size_t(channels));
        f.raw.resize(px);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                int u = 0, v = 0;
                o.source(x, y, u, v);
                const std::size_t src = std::size_t(v) * std::size_t(win.outW) + std::size_t(u);
                const std::size_t dst = std::size_t(y) * std::size_t(f.width) + std::size_t(x);
                std::memcpy(&f.pixels[dst * std::size_t(channels)], &processed[src * std::size_t(channels)],
                            sizeof(std::uint16_t) * std::size_t(channels));
                f.raw[dst] = mosaic[src];
            }
    }
    f.rawFourCc = DeliveredFourCc(model, s);
    f.info.width = std::uint32_t(f.width);
    f.info.height = std::uint32_t(f.height);
    f.info.flags = kFrameInfoTimestamp | kFrameInfoExposure | kFrameInfoGain | kFrameInfoBlackLevel
        | (rq.still ? kFrameInfoStill : 0u);
    f.info.exposureUs = s.exposureUs[mode];
    f.info.gain = s.gain;
    f.info.blackLevel = std::uint16_t(s.blackLevel);
    return result;
}

std::size_t FrameBytes(const Frame& frame, int bits, int rowPitch)
{
    const int bytesPerPixel = bits == kPullRaw ? (frame.depth > 8 ? 2 : 1) : bits / 8;
    std::size_t pitch = std::size_t(std::abs(rowPitch));
    if (rowPitch == 0)
        pitch = bits == kPullRaw ? std::size_t(frame.width) * std::size_t(bytesPerPixel)
                                 : (std::size_t(frame.width) * std::size_t(bits) + 31) / 32 * 4;
    return pitch * std::size_t(frame.height);
}

bool CopyFrame(const Frame& f, void* buffer, int bits, int rowPitch)
{
    if (bits != kPullRaw && bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 48)
        return false;
    const int bytesPerPixel = bits == kPullRaw ? (f.depth > 8 ? 2 : 1) : bits / 8;
    const bool bottomUp = rowPitch < 0;
    std::size_t pitch = std::size_t(std::abs(rowPitch));
    if (rowPitch == 0)
        pitch = bits == kPullRaw ? std::size_t(f.width) * std::size_t(bytesPerPixel)
                                 : (std::size_t(f.width) * std::size_t(bits) + 31) / 32 * 4;
    if (pitch < std::size_t(f.width) * std::size_t(bytesPerPixel))
        return false;
    const int shift8 = f.sensorDepth - 8;
    const int shiftD = f.sensorDepth - f.depth;
    auto* base = static_cast<std::uint8_t*>(buffer);
    const int ch = f.mono ? 1 : 3;
    for (int y = 0; y < f.height; ++y) {
        std::uint8_t* row = base + pitch * std::size_t(bottomUp ? f.height - 1 - y : y);
        const std::uint16_t* src = &f.pixels[std::size_t(y) * std::size_t(f.width) * std::size_t(ch)];
        const std::uint16_t* raw = &f.raw[std::size_t(y) * std::size_t(f.width)];
        for (int x = 0; x < f.width; ++x) {
            const std::uint16_t* p = src + std::size_t(x) * std::size_t(ch);
            const unsigned b = p[0], g = f.mono ? p[0] : p[1], r = f.mono ? p[0] : p[2];
            switch (bits) {
            case kPullRaw:
                if (bytesPerPixel == 1)
                    row[x] = std::uint8_t(raw[x] >> shift8);
                else
                    reinterpret_cast<std::uint16_t*>(row)[x] = std::uint16_t(raw[x] >> shiftD);
                break;
            case 8:
                row[x] = std::uint8_t(((114 * b + 587 * g + 299 * r + 500) / 1000) >> shift8);
                break;
            case 16:
                reinterpret_cast<std::uint16_t*>(row)[x] =
                    std::uint16_t(((114 * b + 587 * g + 299 * r + 500) / 1000) >> shiftD);
                break;
            case 24:
                row[3 * x] = std::uint8_t(b >> shift8);
                row[3 * x + 1] = std::uint8_t(g >> shift8);
                row[3 * x + 2] = std::uint8_t(r >> shift8);
                break;
            case 32:
                row[4 * x] = std::uint8_t(b >> shift8);
                row[4 * x + 1] = std::uint8_t(g >> shift8);
                row[4 * x + 2] = std::uint8_t(r >> shift8);
                row[4 * x + 3] = 0xFF;
                break;
            case 48: {
                auto* out = reinterpret_cast<std::uint16_t*>(row) + 3 * x;
                out[0] = std::uint16_t(b >> shiftD);
                out[1] = std::uint16_t(g >> shiftD);
                out[2] = std::uint16_t(r >> shiftD);
                break;
            }
            }
        }
    }
    return true;
}

} // namespace wrenlox

#include "libs/wrenlox/FramePipeline.h"

#include "libs/wrenlox/BandWorkers.h"

#include <algorithm>
#include <functional>
#include <string>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace wrenlox {

using namespace camsdk;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Standard normal samples, drawn once. A row of a frame takes its noise from a
// stretch of the table that starts at a random place, so rows, frames and
// seeds differ while the loop stays a plain walk along the table.
constexpr std::size_t kNormalTableSize = std::size_t(1) << 17;

const std::vector<float>& NormalTable()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(kNormalTableSize);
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
inline float DarkRate(std::uint32_t seed, int x, int y)
{
    std::uint32_t h = seed ^ (std::uint32_t(x) * 0x9E3779B1u) ^ (std::uint32_t(y) * 0x85EBCA77u);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    const float spread = float(h & 0xFFFF) * (1.0f / 65535.0f);
    if ((h >> 16) % 1000u == 0)
        return 0.08f + 0.12f * spread;
    return 0.002f * (0.5f + spread);
}

// The dark rates of a window's pixels. They depend only on the sensor and the
// window, so the last few maps are kept for the frames that follow rather than
// hashed again for every pixel of every frame.
struct DarkMapKey
{
    std::uint32_t seed = 0;
    int x = 0, y = 0, outW = 0, outH = 0, bin = 1;
    double scaleX = 1, scaleY = 1;
    bool operator==(const DarkMapKey&) const = default;
};

std::shared_ptr<const std::vector<float>> DarkMap(const DarkMapKey& key)
{
    // A few windows at a time: cameras side by side, or one switching back and
    // forth between two resolutions.
    constexpr std::size_t kKept = 4;
    static std::mutex mutex;
    static std::vector<std::pair<DarkMapKey, std::shared_ptr<const std::vector<float>>>> kept;
    {
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (kept[i].first == key) {
                std::rotate(kept.begin(), kept.begin() + std::ptrdiff_t(i), kept.begin() + std::ptrdiff_t(i) + 1);
                return kept.front().second;
            }
    }
    auto map = std::make_shared<std::vector<float>>(std::size_t(key.outW) * std::size_t(key.outH));
    std::vector<int> columns(std::size_t(key.outW));
    for (int u = 0; u < key.outW; ++u)
        columns[std::size_t(u)] = int((key.x + u * key.bin + key.bin / 2) * key.scaleX);
    for (int v = 0; v < key.outH; ++v) {
        const int py = int((key.y + v * key.bin + key.bin / 2) * key.scaleY);
        float* row = map->data() + std::size_t(v) * std::size_t(key.outW);
        for (int u = 0; u < key.outW; ++u)
            row[u] = DarkRate(key.seed, columns[std::size_t(u)], py);
    }
    std::lock_guard lock(mutex);
    kept.insert(kept.begin(), {key, map});
    if (kept.size() > kKept)
        kept.pop_back();
    return map;
}

// Rows in a band of the frame: small enough to share the work evenly between
// threads, large enough that merging the bands' statistics costs nothing.
constexpr int kRowsPerBand = 16;
constexpr int kLutSize = 4096;

// Noise of row `row`: each row draws from a generator of its own, so the picture
// is the same whichever thread renders the row.
std::uint32_t RowSeed(std::uint32_t seed, int row)
{
    std::uint32_t h = (seed * 2654435761u + 1u) ^ ((std::uint32_t(row) + 1u) * 0x85EBCA77u);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h ? h : 1u; // the generator stays at 0 once there
}

// Columns first..end-1 of the window lie inside a rectangle; so do its rows
// whose sensor position is in top..bottom-1.
struct WindowSpan
{
    int first = 0, end = 0;
    int top = 0, bottom = 0;
    bool covers(int sy) const { return first < end && sy >= top && sy < bottom; }
};

WindowSpan SpanOf(const CameraRect& r, const Window& win)
{
    WindowSpan span;
    span.top = r.top;
    span.bottom = r.bottom;
    span.first = win.outW;
    for (int u = 0; u < win.outW; ++u) {
        const int sx = win.x + u * win.bin + win.bin / 2;
        if (sx >= r.left && sx < r.right) {
            span.first = std::min(span.first, u);
            span.end = u + 1;
        }
    }
    if (span.end == 0)
        span.first = 0;
    return span;
}

// What one band of rows measured. The bands are merged in their order.
struct BandStats
{
    std::array<double, 3> whiteSum{}, blackSum{};
    std::uint64_t exposureSum = 0; // 8-bit luminance x 1000
    std::size_t whiteCount = 0, blackCount = 0, exposureCount = 0;
    // Four copies of the B, G, R and grey histograms, one for every fourth column.
    std::array<std::array<std::array<unsigned, 256>, 4>, 4> histogram{};
};

// Everything the pixel loops need that stays the same for the whole frame.
struct FramePlan
{
    const RenderRequest* rq = nullptr;
    Window win;
    int channels = 3;
    bool mono = false;
    int depthBits = 8;
    std::string pattern;

    // The sensor.
    float full = 255, black = 0;
    SceneView view = SceneView::Scene;
    float evenSignal = 0;
    std::array<float, 3> lightScale{};   // scene radiance to signal, per channel
    float readVariance = 0, shotScale = 0;
    double darkScale = 0;
    std::shared_ptr<const std::vector<float>> darkMap; // each window pixel's dark rate
    double sensorH = 1, scaleY = 1;
    double zoom = 1.0;
    bool zoomed = false;
    int offY = 0;
    double defocus = 0;
    std::vector<std::ptrdiff_t> sceneColumn; // offset of each window column's scene pixel in a texture row
    std::vector<float> lensColumn;       // each column's share of the corner falloff
    bool useDark = false, useFlat = false;
    std::array<float, 3> flatMean{1, 1, 1};

    // Dynamic defect correction.
    bool correctDefects = false;
    float defectThreshold = 1, defectWeight = 0, defectFloor = 0;

    // Development.
    std::array<float, 3> offset{}, wb{1, 1, 1};
    bool colourMatrix = false;
    float m[3][3] = {};
    float lutScale = 1;
    std::vector<float> offsetRow, stepGainRow; // per sample of a row: black offset, gain to table steps
    std::vector<std::uint16_t> toneLut; // output sample per channel and linear step
    std::vector<int> stepBaseRow;       // per sample of a row: where its channel's table starts
    WindowSpan wbSpan, bbSpan, aeSpan;

    int sensorRow(int v) const { return win.y + v * win.bin + win.bin / 2; }
};

int ZoomedCoordinate(double sensor, double size, double zoom)
{
    return int(size * 0.5 + (sensor - size * 0.5) / zoom);
}

// The sensor samples of window row v, after dark- and flat-field correction;
// `window`, when given, receives them before the correction. `signal` is
// scratch space of a row.
template <int Ch>
void SenseRow(const FramePlan& p, int v, float* __restrict signal, float* __restrict samples, float* __restrict window)
{
    const RenderRequest& rq = *p.rq;
    const int width = p.win.outW;
    const std::size_t rowLength = std::size_t(width) * Ch;
    const int sy = p.sensorRow(v);
    const int py = int(sy * p.scaleY);
    const int ty = (p.zoomed ? ZoomedCoordinate(sy * p.scaleY, p.sensorH, p.zoom) : py) + p.offY;

    // The signal of each sample: the light through the lens, which falls off
    // toward the corners, and the sensor's own dark signal.
    const double ry = py / p.sensorH - 0.5;
    const float lensRow = float(1.0 - kCornerFalloff * 2.0 * ry * ry);
    const float darkScale = float(p.darkScale);
    const float* darkRate = p.darkMap->data() + std::size_t(v) * std::size_t(width);
    if (p.view == SceneView::Scene) {
        const bool pan = rq.motion == SceneMotionKind::Pan;
        const std::uint16_t* sharp = pan ? rq.scene->mirroredPixel(0, ty + rq.panY) : rq.scene->pixel(0, ty);
        const float blur = pan ? 0.0f
                               : float(std::max(p.defocus, rq.motion == SceneMotionKind::Focus
                                                               ? FocusBlurWeight(ty, rq.focusCentre, rq.scene->height())
                                                               : 0.0));
        const std::uint16_t* soft = blur > 0.0f ? rq.scene->blurredPixel(0, ty) : nullptr;
        for (int u = 0; u < width; ++u) {
            const std::ptrdiff_t at = p.sceneColumn[std::size_t(u)];
            float r[3] = {float(sharp[at]), float(sharp[at + 1]), float(sharp[at + 2])};
            if (soft)
                for (int c = 0; c < 3; ++c)
                    r[c] += (float(soft[at + c]) - r[c]) * blur;
            const float lens = lensRow - p.lensColumn[std::size_t(u)];
            const float dark = darkScale * darkRate[u];
            if constexpr (Ch == 1) {
                signal[u] = (0.114f * r[0] + 0.587f * r[1] + 0.299f * r[2]) * p.lightScale[0] * lens + dark;
            } else {
                for (int c = 0; c < 3; ++c)
                    signal[3 * u + c] = r[c] * p.lightScale[std::size_t(c)] * lens + dark;
            }
        }
    } else {
        const float light = p.view == SceneView::EvenField ? p.evenSignal : 0.0f;
        for (int u = 0; u < width; ++u) {
            const float lens = lensRow - p.lensColumn[std::size_t(u)];
            const float dark = darkScale * darkRate[u];
            for (int c = 0; c < Ch; ++c)
                signal[Ch * u + c] = light * lens + dark;
        }
    }

    // Read and shot noise, drawn from this row's stretch of the table.
    const std::vector<float>& table = NormalTable();
    const std::uint32_t start = RowSeed(rq.seed, v);
    std::vector<float> wrapped;
    const float* __restrict noise = nullptr;
    if (rowLength <= table.size() / 2) {
        noise = table.data() + start % (table.size() - rowLength + 1);
    } else {
        wrapped.resize(rowLength);
        for (std::size_t i = 0; i < rowLength; ++i)
            wrapped[i] = table[(start + i) & (table.size() - 1)];
        noise = wrapped.data();
    }
    const float black = p.black, full = p.full, readVariance = p.readVariance, shotScale = p.shotScale;
    for (std::size_t i = 0; i < rowLength; ++i) {
        const float sigma = std::sqrt(readVariance + signal[i] * shotScale);
        samples[i] = std::min(std::max(black + signal[i] + sigma * noise[i], 0.0f), full);
    }
    if (window)
        std::copy(samples, samples + rowLength, window);

    const std::size_t rowStart = std::size_t(v) * rowLength;
    if (p.useDark) {
        const float* dark = &rq.dark->values[rowStart];
        for (std::size_t i = 0; i < rowLength; ++i)
            samples[i] = std::max(0.0f, samples[i] - dark[i] + black);
    }
    if (p.useFlat) {
        const float* flat = &rq.flat->values[rowStart];
        for (std::size_t i = 0; i < rowLength; ++i) {
            float value = samples[i];
            if (flat[i] > black + 1.0f)
                value = black + (value - black) * (p.flatMean[i % Ch] - black) / (flat[i] - black);
            samples[i] = std::clamp(value, 0.0f, full);
        }
    }
}

// Dynamic defect correction of window row v: a sample whose signal above black
// exceeds the median of its like-coloured neighbours by more than the threshold
// times becomes a mix of itself and that median, weighted by the weight (1 the
// median alone). The median's signal counts as at least the floor, so that read
// noise in the dark is not taken for defects. Reads the uncorrected frame.
template <int Ch>
void CorrectDefectsRow(const FramePlan& p, const float* sensor, int v, float* out)
{
    const int width = p.win.outW, height = p.win.outH;
    const std::size_t row = std::size_t(width) * Ch;
    float around[8];
    for (int x = 0; x < width; ++x)
        for (int c = 0; c < Ch; ++c) {
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = v + dy;
                    if ((dx || dy) && nx >= 0 && ny >= 0 && nx < width && ny < height)
                        around[n++] = sensor[std::size_t(ny) * row + std::size_t(nx) * Ch + std::size_t(c)];
                }
            const float value = sensor[std::size_t(v) * row + std::size_t(x) * Ch + std::size_t(c)];
            float& result = out[std::size_t(x) * Ch + std::size_t(c)];
            result = value;
            if (n == 0)
                continue;
            std::nth_element(around, around + n / 2, around + n);
            const float median = around[n / 2];
            if (value - p.black > p.defectThreshold * std::max(median - p.black, p.defectFloor))
                result = value + (median - value) * p.defectWeight;
        }
}

// The mosaic and the colour pipeline of window row v from its sensor samples:
// black and white balance, hue and saturation, then the tone table. Adds what
// the row shows to the band's statistics. `steps` is scratch space of a row.
template <int Ch>
void DevelopRow(const FramePlan& p, int v, const float* __restrict samples, int* __restrict steps,
                std::uint16_t* __restrict out, std::uint16_t* __restrict mosaic, BandStats& stats)
{
    const int width = p.win.outW;
    const std::size_t rowLength = std::size_t(width) * Ch;
    const int sy = p.sensorRow(v);

    // The mosaic keeps the sensor's colour at each position.
    if constexpr (Ch == 1) {
        for (int u = 0; u < width; ++u)
            mosaic[u] = std::uint16_t(samples[u]);
    } else {
        const int even = MosaicChannel(p.pattern, 0, v), odd = MosaicChannel(p.pattern, 1, v);
        for (int u = 0; u < width; ++u)
            mosaic[u] = std::uint16_t(samples[3 * u + ((u & 1) ? odd : even)]);
    }

    // What the balance rectangles see.
    if (p.bbSpan.covers(sy)) {
        for (int u = p.bbSpan.first; u < p.bbSpan.end; ++u)
            for (int c = 0; c < Ch; ++c)
                stats.blackSum[std::size_t(c)] += samples[Ch * u + c] - p.black;
        stats.blackCount += std::size_t(p.bbSpan.end - p.bbSpan.first);
    }
    if (p.wbSpan.covers(sy)) {
        for (int u = p.wbSpan.first; u < p.wbSpan.end; ++u)
            for (int c = 0; c < Ch; ++c)
                stats.whiteSum[std::size_t(c)] += std::max(0.0f, samples[Ch * u + c] - p.offset[std::size_t(c)]);
        stats.whiteCount += std::size_t(p.wbSpan.end - p.wbSpan.first);
    }

    // The step of the tone table each sample reads: its signal above the black
    // balance through the white balance (and the colour matrix, when set).
    const float top = float(kLutSize - 1);
    if (!p.colourMatrix) {
        const float* __restrict offset = p.offsetRow.data();
        const float* __restrict gain = p.stepGainRow.data();
        const int* __restrict base = p.stepBaseRow.data();
        for (std::size_t i = 0; i < rowLength; ++i)
            steps[i] = int(std::min(std::max(samples[i] - offset[i], 0.0f) * gain[i] + 0.5f, top)) + base[i];
    } else {
        for (int u = 0; u < width; ++u) {
            float lin[3];
            for (int c = 0; c < 3; ++c)
                lin[c] = std::max(0.0f, samples[3 * u + c] - p.offset[std::size_t(c)]) * p.wb[std::size_t(c)];
            for (int c = 0; c < 3; ++c) {
                const float x = p.m[c][0] * lin[0] + p.m[c][1] * lin[1] + p.m[c][2] * lin[2];
                steps[3 * u + c] = int(std::clamp(x * p.lutScale + 0.5f, 0.0f, top)) + c * kLutSize;
            }
        }
    }

    // The tone tables, then the histograms of the 8-bit output. Neighbouring
    // columns count into separate copies of the histograms, so that neighbours
    // of the same value do not wait for each other.
    const std::uint16_t* __restrict lut = p.toneLut.data();
    for (std::size_t i = 0; i < rowLength; ++i)
        out[i] = lut[steps[i]];
    const int shift = p.depthBits - 8;
    auto luminance1000 = [&](int u) {
        if constexpr (Ch == 3)
            return 114u * (unsigned(out[3 * u]) >> shift) + 587u * (unsigned(out[3 * u + 1]) >> shift)
                + 299u * (unsigned(out[3 * u + 2]) >> shift);
        else
            return 1000u * (unsigned(out[u]) >> shift);
    };
    for (int u = 0; u < width; ++u) {
        auto& hist = stats.histogram[std::size_t(u & 3)];
        if constexpr (Ch == 3) {
            ++hist[0][unsigned(out[3 * u]) >> shift];
            ++hist[1][unsigned(out[3 * u + 1]) >> shift];
            ++hist[2][unsigned(out[3 * u + 2]) >> shift];
            ++hist[3][std::min(255u, (luminance1000(u) + 500) / 1000)];
        } else {
            ++hist[3][unsigned(out[u]) >> shift];
        }
    }
    if (p.aeSpan.covers(sy)) {
        for (int u = p.aeSpan.first; u < p.aeSpan.end; ++u)
            stats.exposureSum += luminance1000(u);
        stats.exposureCount += std::size_t(p.aeSpan.end - p.aeSpan.first);
    }
}

// Renders window rows through sensor, defect correction and development, band
// by band on the shared workers.
void RenderRows(const FramePlan& p, std::uint16_t* processed, std::uint16_t* mosaic, float* window,
                std::vector<BandStats>& stats)
{
    const int width = p.win.outW, height = p.win.outH, ch = p.channels;
    const std::size_t rowSamples = std::size_t(width) * std::size_t(ch);
    const int bands = (height + kRowsPerBand - 1) / kRowsPerBand;
    stats.assign(std::size_t(bands), BandStats{});
    struct Scratch
    {
        explicit Scratch(std::size_t n) : signal(n), samples(n), steps(n) {}
        std::vector<float> signal, samples;
        std::vector<int> steps;
    };
    auto rows = [&](int band, int& first, int& end) {
        first = band * kRowsPerBand;
        end = std::min(height, first + kRowsPerBand);
    };
    auto sense = [&](int v, Scratch& scratch, float* samples) {
        float* windowRow = window ? window + std::size_t(v) * rowSamples : nullptr;
        if (ch == 1)
            SenseRow<1>(p, v, scratch.signal.data(), samples, windowRow);
        else
            SenseRow<3>(p, v, scratch.signal.data(), samples, windowRow);
    };
    auto develop = [&](int v, Scratch& scratch, BandStats& s) {
        std::uint16_t* outRow = processed + std::size_t(v) * rowSamples;
        std::uint16_t* mosaicRow = mosaic + std::size_t(v) * std::size_t(width);
        if (ch == 1)
            DevelopRow<1>(p, v, scratch.samples.data(), scratch.steps.data(), outRow, mosaicRow, s);
        else
            DevelopRow<3>(p, v, scratch.samples.data(), scratch.steps.data(), outRow, mosaicRow, s);
    };

    BandWorkers& workers = BandWorkers::shared();
    if (!p.correctDefects) {
        workers.run(bands, p.rq->threads, [&](int band) {
            Scratch scratch(rowSamples);
            int first = 0, end = 0;
            rows(band, first, end);
            for (int v = first; v < end; ++v) {
                sense(v, scratch, scratch.samples.data());
                develop(v, scratch, stats[std::size_t(band)]);
            }
        });
        return;
    }
    // The correction looks at the rows above and below: the whole frame's sensor
    // samples come first.
    std::vector<float> sensor(rowSamples * std::size_t(height));
    workers.run(bands, p.rq->threads, [&](int band) {
        Scratch scratch(rowSamples);
        int first = 0, end = 0;
        rows(band, first, end);
        for (int v = first; v < end; ++v)
            sense(v, scratch, sensor.data() + std::size_t(v) * rowSamples);
    });
    workers.run(bands, p.rq->threads, [&](int band) {
        Scratch scratch(rowSamples);
        int first = 0, end = 0;
        rows(band, first, end);
        for (int v = first; v < end; ++v) {
            if (ch == 1)
                CorrectDefectsRow<1>(p, sensor.data(), v, scratch.samples.data());
            else
                CorrectDefectsRow<3>(p, sensor.data(), v, scratch.samples.data());
            develop(v, scratch, stats[std::size_t(band)]);
        }
    });
}

// Mixes each sample with the 3 x 3 mean of its channel: out = x + amount * (x - mean).
// A negative amount smooths towards the mean (noise reduction; -1 is the mean
// itself), a positive one is an unsharp mask of that strength.
void BoxFilterMix(std::vector<std::uint16_t>& samples, int width, int height, int channels, double amount,
                  double full, int threads)
{
    if (width < 3 || height < 3)
        return;
    const std::vector<std::uint16_t> source = samples;
    const std::ptrdiff_t row = std::ptrdiff_t(width) * channels;
    ForRowBands(height, kRowsPerBand, threads, [&](int first, int end) {
        for (int y = std::max(1, first); y < std::min(height - 1, end); ++y)
            for (int x = 1; x + 1 < width; ++x)
                for (int c = 0; c < channels; ++c) {
                    const std::ptrdiff_t at = y * row + std::ptrdiff_t(x) * channels + c;
                    int sum = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            sum += source[std::size_t(at + dy * row + dx * channels)];
                    const double mean = sum / 9.0;
                    const double x0 = source[std::size_t(at)];
                    samples[std::size_t(at)] = std::uint16_t(std::clamp(x0 + amount * (x0 - mean) + 0.5, 0.0, full));
                }
    });
}

// YUV 4:2:2 and 4:1:1 carry one chroma pair for 2 or 4 neighbouring pixels of a
// row: each pixel keeps its luminance and takes the mean chroma of its group.
void ShareChroma(std::vector<std::uint16_t>& bgr, int width, int height, int group, double full, int threads)
{
    ForRowBands(height, kRowsPerBand, threads, [&](int first, int end) {
        for (int y = first; y < end; ++y)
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
    });
}

} // namespace

RenderResult RenderFrame(const RenderRequest& rq)
{
    RenderResult result;
    const ModelSpec& model = *rq.model;
    const CameraSettings& s = rq.settings;
    FramePlan p;
    p.rq = &rq;
    p.win = ComputeWindow(model, s, rq.still);
    const Window& win = p.win;
    const bool mono = p.mono = model.isMono();
    const int channels = p.channels = mono ? 1 : 3;
    const int depthBits = p.depthBits = model.bitDepth;
    p.pattern = model.pattern;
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
    p.full = float(full);
    p.black = float(black);
    p.readVariance = float(readSigma * readSigma);
    p.shotScale = float(shotScale);
    for (int c = 0; c < 3; ++c)
        p.lightScale[std::size_t(c)] = float(signalScale * (mono ? 1.0 : illuminant[std::size_t(c)]));

    std::array<double, 3> wb = s.wbGainMode ? RgbGains(s.wbGain) : TempTintGains(s.temperature, s.tint);
    if (mono)
        wb = {1, 1, 1};
    const double bbScale = double(1 << (depthBits - OutputDepth(model, s)));
    for (int c = 0; c < channels; ++c) {
        p.wb[std::size_t(c)] = float(wb[std::size_t(c)]);
        p.offset[std::size_t(c)] =
            float(black + (mono ? s.blackBalance[1] : s.blackBalance[std::size_t(2 - c)]) * bbScale);
    }

    // Hue rotation and saturation as one matrix on (B, G, R).
    p.colourMatrix = !mono && (s.hue != 0 || s.saturation != 128 || s.grey);
    if (p.colourMatrix) {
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
                double sum = 0;
                for (int k = 0; k < 3; ++k)
                    sum += fromYuv[i][k] * tmp[k][j];
                p.m[i][j] = float(sum);
            }
    }

    // Tone tables from the linear range to the output samples, black included.
    const int fullInt = int(full);
    const double outputRange = full - black;
    p.lutScale = float((kLutSize - 1) / outputRange);
    for (int c = 0; c < channels; ++c) {
        const std::vector<std::uint16_t> tone = ToneTable(s, mono ? 3 : c, kLutSize, fullInt);
        p.toneLut.resize(std::size_t(channels) * kLutSize);
        for (int i = 0; i < kLutSize; ++i) {
            const double out = black * (s.negative ? 0.0 : 1.0) + tone[std::size_t(i)] * (outputRange / full);
            p.toneLut[std::size_t(c * kLutSize + i)] = std::uint16_t(std::clamp(out, 0.0, full));
        }
    }
    p.offsetRow.resize(std::size_t(win.outW) * std::size_t(channels));
    p.stepGainRow.resize(p.offsetRow.size());
    p.stepBaseRow.resize(p.offsetRow.size());
    for (std::size_t i = 0; i < p.offsetRow.size(); ++i) {
        p.stepBaseRow[i] = int(i % std::size_t(channels)) * kLutSize;
        p.offsetRow[i] = p.offset[i % std::size_t(channels)];
        p.stepGainRow[i] = p.wb[i % std::size_t(channels)] * p.lutScale;
    }
    p.wbSpan = SpanOf(s.wbRect, win);
    p.bbSpan = SpanOf(s.bbRect, win);
    p.aeSpan = SpanOf(s.aeRect, win);

    const double scaleX = double(model.resolutions[0].width)
        / double(rq.still && !model.stills.empty() ? model.stills[win.resolution].width
                                                   : model.resolutions[win.resolution].width);
    p.scaleY = double(model.resolutions[0].height)
        / double(rq.still && !model.stills.empty() ? model.stills[win.resolution].height
                                                   : model.resolutions[win.resolution].height);
    const double drift = rq.moving ? rq.seconds : 0.0;
    const int offX = int(std::lround(drift * 6.0));
    p.offY = int(std::lround(drift * 3.0));

    p.useDark = !rq.still && s.dfcOn && rq.dark && rq.dark->fits(win.outW, win.outH, channels);
    p.useFlat = !rq.still && s.ffcOn && rq.flat && rq.flat->fits(win.outW, win.outH, channels);
    if (p.useFlat) {
        std::array<double, 3> sum{};
        for (std::size_t i = 0; i < rq.flat->values.size(); ++i)
            sum[i % std::size_t(channels)] += rq.flat->values[i];
        for (int c = 0; c < channels; ++c)
            p.flatMean[std::size_t(c)] = float(sum[std::size_t(c)] / (double(rq.flat->values.size()) / channels));
    }

    // Dynamic defect correction needs the neighbours' samples before a pixel is
    // developed (off while its weight is 0 or its threshold 1.0).
    const double defectThreshold = double((s.dynamicDefect >> 16) & 0xFFFF) / 10.0;
    const double defectWeight = double(s.dynamicDefect & 0xFFFF) / 100.0;
    p.correctDefects = defectWeight > 0.0 && defectThreshold > 1.0;
    p.defectThreshold = float(defectThreshold);
    p.defectWeight = float(std::min(defectWeight, 1.0));
    p.defectFloor = float(3.0 * readSigma);

    // Lens and sensor: the light falls off toward the corners (to 80 % there);
    // every pixel has a dark signal of its own that grows with the exposure and
    // doubles with every 6 degrees of sensor temperature. A zoom lens shows the
    // centre of the field magnified; the falloff and the dark signal stay the
    // sensor's own.
    p.view = rq.view;
    p.evenSignal = float(0.5 * (full - black));
    const double sensorW = double(model.resolutions[0].width);
    p.sensorH = double(model.resolutions[0].height);
    p.darkScale = exposure / reference * gainFactor * binSignal * full
                  * std::exp2((rq.sensorCelsius - kAmbientCelsius) / kDarkDoublingCelsius);
    p.darkMap = DarkMap({std::uint32_t(std::hash<std::string>{}(model.name)), win.x, win.y, win.outW, win.outH,
                         win.bin, scaleX, p.scaleY});
    p.zoomed = rq.zoom > 0.0 && rq.zoom != 1.0;
    p.zoom = rq.zoom;
    p.defocus = std::clamp(rq.defocus, 0.0, 1.0);
    p.lensColumn.resize(std::size_t(win.outW));
    p.sceneColumn.resize(std::size_t(win.outW));
    if (rq.view == SceneView::Scene && !rq.scene)
        p.view = SceneView::LensCovered;
    const std::uint16_t* sceneOrigin = p.view == SceneView::Scene ? rq.scene->pixel(0, 0) : nullptr;
    for (int u = 0; u < win.outW; ++u) {
        const int sx = win.x + u * win.bin + win.bin / 2;
        const int px0 = int(sx * scaleX);
        const double rx = px0 / sensorW - 0.5;
        p.lensColumn[std::size_t(u)] = float(kCornerFalloff * 2.0 * rx * rx);
        if (sceneOrigin) {
            const int tx = (p.zoomed ? ZoomedCoordinate(sx * scaleX, sensorW, rq.zoom) : px0) + offX;
            p.sceneColumn[std::size_t(u)] = (rq.motion == SceneMotionKind::Pan ? rq.scene->mirroredPixel(tx + rq.panX, 0)
                                                                               : rq.scene->pixel(tx, 0))
                - sceneOrigin;
        }
    }

    // Sensor-orientation window: processed samples and the mosaic, rendered in
    // bands of rows.
    const std::size_t px = std::size_t(win.outW) * std::size_t(win.outH);
    std::vector<std::uint16_t> processed(px * std::size_t(channels));
    std::vector<std::uint16_t> mosaic(px);
    if (rq.keepWindow) {
        result.window.width = win.outW;
        result.window.height = win.outH;
        result.window.channels = channels;
        result.window.values.resize(px * std::size_t(channels));
    }
    std::vector<BandStats> bands;
    RenderRows(p, processed.data(), mosaic.data(), rq.keepWindow ? result.window.values.data() : nullptr, bands);

    BandStats total;
    for (const BandStats& b : bands) {
        for (std::size_t c = 0; c < 3; ++c) {
            total.whiteSum[c] += b.whiteSum[c];
            total.blackSum[c] += b.blackSum[c];
        }
        total.exposureSum += b.exposureSum;
        total.whiteCount += b.whiteCount;
        total.blackCount += b.blackCount;
        total.exposureCount += b.exposureCount;
        for (const auto& copy : b.histogram)
            for (std::size_t k = 0; k < 4; ++k)
                for (std::size_t i = 0; i < 256; ++i)
                    total.histogram[0][k][i] += copy[k][i];
    }
    auto& meas = result.measurements;
    meas.histogram = total.histogram[0];
    meas.exposureMean8 = total.exposureCount ? double(total.exposureSum) / 1000.0 / double(total.exposureCount) : 0.0;
    for (int c = 0; c < channels; ++c) {
        const auto k = std::size_t(c);
        meas.whiteLinear[k] = total.whiteCount ? total.whiteSum[k] / double(total.whiteCount) : 0.0;
        meas.blackRaw[k] = total.blackCount ? total.blackSum[k] / double(total.blackCount) : 0.0;
    }
    if (mono) {
        meas.whiteLinear = {meas.whiteLinear[0], meas.whiteLinear[0], meas.whiteLinear[0]};
        meas.blackRaw = {meas.blackRaw[0], meas.blackRaw[0], meas.blackRaw[0]};
    }

    // Noise reduction first, then sharpening; both off at their factory values.
    if (s.noiseReduction > 0)
        BoxFilterMix(processed, win.outW, win.outH, channels, -std::min(s.noiseReduction, 100) / 100.0, full,
                     rq.threads);
    if (s.sharpening > 0)
        BoxFilterMix(processed, win.outW, win.outH, channels, std::min(s.sharpening, 500) / 100.0, full, rq.threads);

    if (!mono && (s.pixelFormat == 5 || s.pixelFormat == 6))
        ShareChroma(processed, win.outW, win.outH, s.pixelFormat == 5 ? 4 : 2, full, rq.threads);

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
        ForRowBands(f.height, kRowsPerBand, rq.threads, [&](int first, int end) {
            for (int y = first; y < end; ++y)
                for (int x = 0; x < f.width; ++x) {
                    int u = 0, v = 0;
                    o.source(x, y, u, v);
                    const std::size_t src = std::size_t(v) * std::size_t(win.outW) + std::size_t(u);
                    const std::size_t dst = std::size_t(y) * std::size_t(f.width) + std::size_t(x);
                    std::memcpy(&f.pixels[dst * std::size_t(channels)], &processed[src * std::size_t(channels)],
                                sizeof(std::uint16_t) * std::size_t(channels));
                    f.raw[dst] = mosaic[src];
                }
        });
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
        auto b = [&](int x) { return unsigned(src[x * ch]); };
        auto g = [&](int x) { return unsigned(src[x * ch + (ch - 1) / 2]); };
        auto r = [&](int x) { return unsigned(src[x * ch + ch - 1]); };
        auto grey = [&](int x) { return (114 * b(x) + 587 * g(x) + 299 * r(x) + 500) / 1000; };
        auto* row16 = reinterpret_cast<std::uint16_t*>(row);
        switch (bits) {
        case kPullRaw:
            for (int x = 0; x < f.width; ++x) {
                if (bytesPerPixel == 1)
                    row[x] = std::uint8_t(raw[x] >> shift8);
                else
                    row16[x] = std::uint16_t(raw[x] >> shiftD);
            }
            break;
        case 8:
            for (int x = 0; x < f.width; ++x)
                row[x] = std::uint8_t(grey(x) >> shift8);
            break;
        case 16:
            for (int x = 0; x < f.width; ++x)
                row16[x] = std::uint16_t(grey(x) >> shiftD);
            break;
        case 24:
            if (ch == 3) { // B, G, R in the same order: a plain narrowing copy
                for (int i = 0; i < 3 * f.width; ++i)
                    row[i] = std::uint8_t(src[i] >> shift8);
                break;
            }
            for (int x = 0; x < f.width; ++x) {
                row[3 * x] = std::uint8_t(b(x) >> shift8);
                row[3 * x + 1] = std::uint8_t(g(x) >> shift8);
                row[3 * x + 2] = std::uint8_t(r(x) >> shift8);
            }
            break;
        case 32:
            for (int x = 0; x < f.width; ++x) {
                row[4 * x] = std::uint8_t(b(x) >> shift8);
                row[4 * x + 1] = std::uint8_t(g(x) >> shift8);
                row[4 * x + 2] = std::uint8_t(r(x) >> shift8);
                row[4 * x + 3] = 0xFF;
            }
            break;
        case 48:
            if (ch == 3) {
                for (int i = 0; i < 3 * f.width; ++i)
                    row16[i] = std::uint16_t(src[i] >> shiftD);
                break;
            }
            for (int x = 0; x < f.width; ++x) {
                row16[3 * x] = std::uint16_t(b(x) >> shiftD);
                row16[3 * x + 1] = std::uint16_t(g(x) >> shiftD);
                row16[3 * x + 2] = std::uint16_t(r(x) >> shiftD);
            }
            break;
        }
    }
    return true;
}

} // namespace wrenlox

#include "libs/velcor/sources/TestPattern.h"

#include "libs/velcor/core/RowBands.h"

#include <QByteArray>
#include <QtGlobal>

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace velcor {

namespace {

constexpr int kNoiseLength = 4093; // prime: rows do not line up with the bars

// Colour bars: white, yellow, cyan, green, magenta, red, blue, black (B, G, R).
constexpr std::uint8_t kBars[8][3] = {{235, 235, 235}, {16, 235, 235}, {235, 235, 16}, {16, 235, 16},
                                      {235, 16, 235},  {16, 16, 235},  {235, 16, 16},  {16, 16, 16}};

std::uint32_t Hash(std::uint32_t v)
{
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    v ^= v >> 16;
    return v;
}

// out = base + noise - 3, sample by sample. The base stays within 16..235 and the
// noise within 0..6, so no sum leaves its byte and no clamping is needed. The
// frame is written past the caches (it is far larger than they are, and read
// next by another thread), which spares reading each line in before writing it.
void AddNoise(const std::uint8_t* base, const std::uint8_t* noise, std::uint8_t* out, std::size_t count)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i < count && (reinterpret_cast<std::uintptr_t>(out + i) & 15) != 0; ++i)
        out[i] = std::uint8_t(int(base[i]) + int(noise[i]) - 3);
    const __m128i threes = _mm_set1_epi8(3);
    for (; i + 16 <= count; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
        const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(noise + i));
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(_mm_add_epi8(b, n), threes));
    }
#else
    // Eight samples at once as one 64-bit word: no carry passes between them.
    constexpr std::uint64_t kThrees = 0x0303030303030303ull;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t b, n;
        std::memcpy(&b, base + i, 8);
        std::memcpy(&n, noise + i, 8);
        const std::uint64_t v = b + n - kThrees;
        std::memcpy(out + i, &v, 8);
    }
#endif
    for (; i < count; ++i)
        out[i] = std::uint8_t(int(base[i]) + int(noise[i]) - 3);
}

// Orders the streamed writes before whatever tells another thread the rows are done.
void FinishStreaming()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

} // namespace

void TestPattern::Prepare(int width, int height)
{
    m_width = width;
    m_height = height;
    // Two rows make the whole picture: every row above two thirds is the bars, every
    // row below the ramp.
    m_barsBottom = height * 2 / 3;
    const std::size_t rowBytes = std::size_t(width) * 3;
    m_base.resize(rowBytes * 2);
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* bar = kBars[std::min(7, x * 8 / width)];
        std::uint8_t* p = m_base.data() + x * 3;
        p[0] = bar[0];
        p[1] = bar[1];
        p[2] = bar[2];
        const std::uint8_t grey = std::uint8_t(16 + (219 * x) / std::max(1, width - 1));
        std::uint8_t* q = m_base.data() + rowBytes + x * 3;
        q[0] = q[1] = q[2] = grey;
    }
    m_noise.resize(kNoiseLength + std::size_t(width) * 3);
    for (std::size_t i = 0; i < m_noise.size(); ++i)
        m_noise[i] = std::uint8_t(Hash(std::uint32_t(i)) % 7);
}

void TestPattern::Render(Picture& frame, std::uint32_t sequence)
{
    const int w = frame.Width(), h = frame.Height();
    if (w != m_width || h != m_height)
        Prepare(w, h);
    const int side = std::clamp(h / 8, 1, w);
    const int travel = w - side + 1;
    const int squareX = int((std::uint64_t(sequence) * 8) % std::uint64_t(travel));
    const int squareY = h / 2 - side / 2;
    const std::size_t rowBytes = std::size_t(w) * 3;
    const bool wide = frame.BitsPerChannel() == 16;
    ForEachRowBand(h, frame.Stride(), [&](int begin, int end) {
        std::vector<std::uint8_t> line(wide ? rowBytes : 0);
        for (int y = begin; y < end; ++y) {
            const std::uint8_t* base = m_base.data() + (y < m_barsBottom ? 0 : rowBytes);
            const std::uint8_t* noise =
                m_noise.data() + (std::uint64_t(y) * 31 + std::uint64_t(sequence) * 17) % kNoiseLength;
            std::uint8_t* out = wide ? line.data() : frame.Row(y);
            if (y >= squareY && y < squareY + side) {
                const std::size_t left = std::size_t(squareX) * 3, square = std::size_t(side) * 3;
                AddNoise(base, noise, out, left);
                std::memset(out + left, 255, square);
                AddNoise(base + left + square, noise + left + square, out + left + square, rowBytes - left - square);
            } else {
                AddNoise(base, noise, out, rowBytes);
            }
            if (wide) {
                auto* q = reinterpret_cast<std::uint16_t*>(frame.Row(y));
                for (std::size_t i = 0; i < rowBytes; ++i)
                    q[i] = std::uint16_t(out[i] * 257);
            }
        }
        FinishStreaming();
    });
}

void TestPattern::ApplyWhiteBalance(Picture& frame, int temperature, int neutral)
{
    if (temperature == neutral || temperature <= 0 || neutral <= 0)
        return;
    const double ratio = double(temperature) / neutral;
    const double red = std::pow(ratio, 0.8), blue = 1.0 / red;
    const int w = frame.Width(), h = frame.Height();
    if (frame.BitsPerChannel() == 8) {
        std::uint8_t redTable[256], blueTable[256];
        for (int v = 0; v < 256; ++v) {
            redTable[v] = std::uint8_t(std::clamp(int(std::lround(v * red)), 0, 255));
            blueTable[v] = std::uint8_t(std::clamp(int(std::lround(v * blue)), 0, 255));
        }
        ForEachRowBand(h, frame.Stride(), [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                std::uint8_t* p = frame.Row(y);
                for (int x = 0; x < w; ++x, p += 3) {
                    p[0] = blueTable[p[0]];
                    p[2] = redTable[p[2]];
                }
            }
        });
        return;
    }
    ForEachRowBand(h, frame.Stride(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            auto* p = reinterpret_cast<std::uint16_t*>(frame.Row(y));
            for (int x = 0; x < w; ++x, p += 3) {
                p[0] = std::uint16_t(std::clamp(std::lround(p[0] * blue), 0L, 65535L));
                p[2] = std::uint16_t(std::clamp(std::lround(p[2] * red), 0L, 65535L));
            }
        }
    });
}

void TestPattern::ApplyBrightness(Picture& frame, double factor)
{
    if (factor == 1.0 || factor < 0.0)
        return;
    const int w = frame.Width(), h = frame.Height();
    if (frame.BitsPerChannel() == 8) {
        std::uint8_t table[256];
        bool unchanged = true;
        for (int v = 0; v < 256; ++v) {
            table[v] = std::uint8_t(std::min(255L, std::lround(v * factor)));
            unchanged = unchanged && table[v] == v;
        }
        // A factor a rounding step off 1 (an exposure held at whole mains half
        // periods, made up by gain) leaves every sample as it is.
        if (unchanged)
            return;
        ForEachRowBand(h, frame.Stride(), [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                std::uint8_t* p = frame.Row(y);
                for (int i = 0; i < w * 3; ++i)
                    p[i] = table[p[i]];
            }
        });
        return;
    }
    ForEachRowBand(h, frame.Stride(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            auto* p = reinterpret_cast<std::uint16_t*>(frame.Row(y));
            for (int i = 0; i < w * 3; ++i)
                p[i] = std::uint16_t(std::min(65535L, std::lround(p[i] * factor)));
        }
    });
}

double TestPattern::MainsLight(double startSeconds, double exposureSeconds, int mainsHz)
{
    constexpr double kSwing = 0.3; // the lamps' light swings 30 % about its mean
    if (mainsHz <= 0)
        return 1.0;
    const double omega = 2.0 * M_PI * 2.0 * mainsHz;
    if (exposureSeconds <= 0.0)
        return 1.0 + kSwing * std::cos(omega * startSeconds);
    // The mean of 1 + swing * cos(omega t) over the exposure.
    const double end = startSeconds + exposureSeconds;
    return 1.0 + kSwing * (std::sin(omega * end) - std::sin(omega * startSeconds)) / (omega * exposureSeconds);
}

int TestPattern::MainsHz()
{
    const int hz = std::atoi(qgetenv("SIMULATED_MAINS_HZ").constData());
    return hz == 50 || hz == 60 ? hz : 0;
}

} // namespace velcor

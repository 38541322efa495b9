#include "imaging/DibResample.h"

#include "imaging/FilterSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

float FloatAbs(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits &= 0x7FFFFFFFu;
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

float CubicWeight(float t)
{
    const float a = FloatAbs(t);
    if (a < 1.0f)
        return 1.0f - 2.0f * a * a + a * a * a;
    if (a < 2.0f)
        return 4.0f - 8.0f * a + 5.0f * a * a - a * a * a;
    return 0.0f;
}

namespace {

constexpr int kBilinear = 1;
constexpr int kBicubic = 2;

// Blue, green and red of a source pixel: the pixel itself at 24 bits, else the
// palette entry of its index.
struct Bgr
{
    float blue;
    float green;
    float red;
};

class SourceReader
{
public:
    explicit SourceReader(const DibSampleSource& source)
        : m_source(source), m_bits(source.image->biBitCount)
    {
    }

    Bgr At(int column, int row) const
    {
        const std::uint8_t* line = m_source.bits + std::size_t(row) * m_source.stride;
        if (m_bits == 24) {
            const std::uint8_t* p = line + std::size_t(column) * 3;
            return {float(p[0]), float(p[1]), float(p[2])};
        }
        int index;
        if (m_bits == 8)
            index = line[column];
        else if (m_bits == 4)
            index = (column & 1) ? (line[column >> 1] & 0x0F) : (line[column >> 1] >> 4);
        else
            index = (line[column >> 3] >> (7 - (column & 7))) & 1;
        const DibPalette::Entry& e = m_source.palette->At(index);
        return {float(e.blue), float(e.green), float(e.red)};
    }

private:
    const DibSampleSource& m_source;
    int m_bits;
};

bool CanSample(const DibSampleSource& source)
{
    if (!source.image || !source.bits || source.width <= 0 || source.height <= 0)
        return false;
    const int bits = source.image->biBitCount;
    if (bits == 24)
        return true;
    return (bits == 1 || bits == 4 || bits == 8) && source.palette;
}

std::uint8_t ClampChannel(float value)
{
    // Clamped, then truncated toward zero.
    return std::uint8_t(std::clamp(value, 0.0f, 255.0f));
}

void WriteColour(const DibSampleSource& source, const DibSampleTarget& target, int column, int row,
                 const Bgr& colour)
{
    std::uint8_t* line = target.bits + std::size_t(row) * target.stride;
    const std::uint8_t blue = ClampChannel(colour.blue);
    const std::uint8_t green = ClampChannel(colour.green);
    const std::uint8_t red = ClampChannel(colour.red);
    const int bits = source.image->biBitCount;
    if (bits == 24) {
        std::uint8_t* p = line + std::size_t(column) * 3;
        p[0] = blue;
        p[1] = green;
        p[2] = red;
        return;
    }
    // Only the entries the table really holds take part.
    const int among = int(std::min<std::uint32_t>(DibColorTableSize(source.image), 256));
    const int index = source.palette->NearestIndex(red, green, blue, among > 0 ? among : 256);
    if (bits == 8) {
        line[column] = std::uint8_t(index);
    } else if (bits == 4) {
        std::uint8_t& byte = line[column >> 1];
        byte = (column & 1) ? std::uint8_t((byte & 0xF0) | (index & 0x0F))
                            : std::uint8_t((byte & 0x0F) | ((index & 0x0F) << 4));
    } else {
        std::uint8_t& byte = line[column >> 3];
        const std::uint8_t mask = std::uint8_t(0x80u >> (column & 7));
        byte = (index & 1) ? std::uint8_t(byte | mask) : std::uint8_t(byte & ~mask);
    }
}

// The two columns (or rows) bilinear sampling reads around `base`: base and
// base + 1, moved back by one at the far edge; the single one twice in an image
// one pixel across.
void BilinearPair(int base, int extent, int& first, int& second)
{
    if (extent < 2) {
        first = second = 0;
    } else if (base + 1 < extent - 1) {
        first = base;
        second = base + 1;
    } else {
        first = extent - 2;
        second = extent - 1;
    }
}

// The four columns (or rows) bicubic sampling reads for the offsets -1, 0, 1, 2,
// each moved inwards at the edges.
void CubicTaps(int base, int extent, int taps[4])
{
    const bool first = base == 0;
    const bool last = base == extent - 1;
    taps[0] = first ? base : base - 1;
    taps[1] = base;
    taps[2] = last ? base : base + 1;
    if (base + 2 < extent)
        taps[3] = base + 2;
    else if (base + 1 < extent)
        taps[3] = base + 1;
    else
        taps[3] = base;
}

void Sample(int x0, int y0, float fx, float fy, int column, int row, const DibSampleSource& source,
            const DibSampleTarget& target, bool bicubic)
{
    const SourceReader reader(source);
    Bgr out{0.0f, 0.0f, 0.0f};
    if (!bicubic) {
        int c0, c1, r0, r1;
        BilinearPair(x0, source.width, c0, c1);
        BilinearPair(y0, source.height, r0, r1);
        const Bgr p00 = reader.At(c0, r0);
        const Bgr p10 = reader.At(c1, r0);
        const Bgr p01 = reader.At(c0, r1);
        const Bgr p11 = reader.At(c1, r1);
        const float w00 = (1.0f - fx) * (1.0f - fy);
        const float w10 = fx * (1.0f - fy);
        const float w01 = (1.0f - fx) * fy;
        const float w11 = fx * fy;
        out.blue = p00.blue * w00 + p10.blue * w10 + p01.blue * w01 + p11.blue * w11;
        out.green = p00.green * w00 + p10.green * w10 + p01.green * w01 + p11.green * w11;
        out.red = p00.red * w00 + p10.red * w10 + p01.red * w01 + p11.red * w11;
    } else {
        int columns[4];
        int rows[4];
        CubicTaps(x0, source.width, columns);
        CubicTaps(y0, source.height, rows);
        const float wx[4] = {CubicWeight(1.0f + fx), CubicWeight(fx), CubicWeight(1.0f - fx), CubicWeight(2.0f - fx)};
        const float wy[4] = {CubicWeight(1.0f + fy), CubicWeight(fy), CubicWeight(1.0f - fy), CubicWeight(2.0f - fy)};
        for (int k = 0; k < 4; ++k) {
            Bgr inner{0.0f, 0.0f, 0.0f};
            for (int r = 0; r < 4; ++r) {
                const Bgr p = reader.At(columns[k], rows[r]);
                inner.blue += wy[r] * p.blue;
                inner.green += wy[r] * p.green;
                inner.red += wy[r] * p.red;
            }
            out.blue += wx[k] * inner.blue;
            out.green += wx[k] * inner.green;
            out.red += wx[k] * inner.red;
        }
    }
    WriteColour(source, target, column, row, out);
}

bool InsideTarget(const DibSampleTarget& target, int column, int row)
{
    return target.bits && column >= 0 && row >= 0 && column < target.width && row < target.height;
}

} // namespace

void DibSamplePixel(int x0, int y0, float x, float y, int column, int row, const DibSampleSource& source,
                    const DibSampleTarget& target, int method)
{
    if ((method != kBilinear && method != kBicubic) || !CanSample(source) || !InsideTarget(target, column, row))
        return;
    if (x0 < 0 || y0 < 0 || x0 >= source.width || y0 >= source.height)
        return;
    Sample(x0, y0, x - float(x0), y - float(y0), column, row, source, target, method == kBicubic);
}

void DibRotateByAngle(const DibSampleSource& source, float cosTheta, float sinTheta, int column, int row,
                      int method, const DibSampleTarget& target)
{
    if (!CanSample(source) || !InsideTarget(target, column, row))
        return;
    const int a = column - target.width / 2;
    const int b = target.height / 2 - row;
    const float sx = float(a) * cosTheta + float(b) * sinTheta + float(source.width / 2);
    const float sy = float(a) * sinTheta - float(b) * cosTheta + float(source.height / 2);
    // Outside by far: no truncation to an int that cannot hold it.
    if (!(sx > -1.0f && sy > -1.0f && sx < float(source.width) && sy < float(source.height)))
        return;
    const int x0 = int(sx);
    const int y0 = int(sy);
    if (x0 < 0 || y0 < 0 || x0 >= source.width || y0 >= source.height)
        return;
    Sample(x0, y0, sx - float(x0), sy - float(y0), column, row, source, target, method != 0);
}

bool DibRotate24(const DibSampleSource& source, float cosTheta, float sinTheta, int method,
                 const DibSampleTarget& target)
{
    if (!source.image || source.image->biBitCount != 24 || !CanSample(source) || !target.bits || target.width <= 0 ||
        target.height <= 0)
        return false;
    const int width = source.width;
    const int height = source.height;
    const float centreX = float(width / 2);
    const float centreY = float(height / 2);
    const bool bicubic = method != 0;
    // Per pixel the position, the taps and the weights of DibRotateByAngle and
    // Sample, in their order of operations, so that every byte is theirs; only the
    // reads go straight to the 24-bit rows.
    const auto band = [&](int first, int last) {
        for (int row = first; row < last; ++row) {
            const int b = target.height / 2 - row;
            const float bSine = float(b) * sinTheta;
            const float bCosine = float(b) * cosTheta;
            std::uint8_t* out = target.bits + std::size_t(row) * target.stride;
            for (int column = 0; column < target.width; ++column) {
                const int a = column - target.width / 2;
                const float sx = float(a) * cosTheta + bSine + centreX;
                const float sy = float(a) * sinTheta - bCosine + centreY;
                if (!(sx > -1.0f && sy > -1.0f && sx < float(width) && sy < float(height)))
                    continue;
                const int x0 = int(sx);
                const int y0 = int(sy);
                if (x0 < 0 || y0 < 0 || x0 >= width || y0 >= height)
                    continue;
                const float fx = sx - float(x0);
                const float fy = sy - float(y0);
                std::uint8_t* p = out + std::size_t(column) * 3;
                if (!bicubic) {
                    int c0, c1, r0, r1;
                    BilinearPair(x0, width, c0, c1);
                    BilinearPair(y0, height, r0, r1);
                    const std::uint8_t* row0 = source.bits + std::size_t(r0) * source.stride;
                    const std::uint8_t* row1 = source.bits + std::size_t(r1) * source.stride;
                    const std::uint8_t* p00 = row0 + std::size_t(c0) * 3;
                    const std::uint8_t* p10 = row0 + std::size_t(c1) * 3;
                    const std::uint8_t* p01 = row1 + std::size_t(c0) * 3;
                    const std::uint8_t* p11 = row1 + std::size_t(c1) * 3;
                    const float w00 = (1.0f - fx) * (1.0f - fy);
                    const float w10 = fx * (1.0f - fy);
                    const float w01 = (1.0f - fx) * fy;
                    const float w11 = fx * fy;
                    for (int channel = 0; channel < 3; ++channel)
                        p[channel] = ClampChannel(float(p00[channel]) * w00 + float(p10[channel]) * w10 +
                                                  float(p01[channel]) * w01 + float(p11[channel]) * w11);
                } else {
                    int columns[4];
                    int rows[4];
                    CubicTaps(x0, width, columns);
                    CubicTaps(y0, height, rows);
                    const float wx[4] = {CubicWeight(1.0f + fx), CubicWeight(fx), CubicWeight(1.0f - fx),
                                         CubicWeight(2.0f - fx)};
                    const float wy[4] = {CubicWeight(1.0f + fy), CubicWeight(fy), CubicWeight(1.0f - fy),
                                         CubicWeight(2.0f - fy)};
                    const std::uint8_t* lines[4];
                    for (int r = 0; r < 4; ++r)
                        lines[r] = source.bits + std::size_t(rows[r]) * source.stride;
                    float sum[3] = {0.0f, 0.0f, 0.0f};
                    for (int k = 0; k < 4; ++k) {
                        const std::size_t offset = std::size_t(columns[k]) * 3;
                        float inner[3] = {0.0f, 0.0f, 0.0f};
                        for (int r = 0; r < 4; ++r)
                            for (int channel = 0; channel < 3; ++channel)
                                inner[channel] += wy[r] * float(lines[r][offset + std::size_t(channel)]);
                        for (int channel = 0; channel < 3; ++channel)
                            sum[channel] += wx[k] * inner[channel];
                    }
                    for (int channel = 0; channel < 3; ++channel)
                        p[channel] = ClampChannel(sum[channel]);
                }
            }
        }
    };
    const std::size_t work = std::size_t(target.width) * 3 * (bicubic ? 16 : 4);
    imaging_detail::ParallelRows(0, target.height, imaging_detail::MinRowsPerSlice(work, 8), band);
    return true;
}

bool DibResampleBicubic24(const DibSampleSource& source, const DibSampleTarget& target, float ratioX, float ratioY)
{
    if (!source.image || source.image->biBitCount != 24 || !CanSample(source) || !target.bits || target.width <= 0 ||
        target.height <= 0)
        return false;
    // Per destination column: the byte offsets of its four source columns and their
    // weights, as Sample works them out for every pixel.
    const int width = target.width;
    std::vector<int> offsets;
    std::vector<float> weights;
    try {
        offsets.resize(std::size_t(width) * 4);
        weights.resize(std::size_t(width) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int column = 0; column < width; ++column) {
        const float x = float(column) * ratioX;
        const int x0 = std::min(int(x), source.width - 1);
        const float fx = x - float(x0);
        int taps[4];
        CubicTaps(x0, source.width, taps);
        const float w[4] = {CubicWeight(1.0f + fx), CubicWeight(fx), CubicWeight(1.0f - fx), CubicWeight(2.0f - fx)};
        for (int k = 0; k < 4; ++k) {
            offsets[std::size_t(column) * 4 + std::size_t(k)] = taps[k] * 3;
            weights[std::size_t(column) * 4 + std::size_t(k)] = w[k];
        }
    }
    const std::size_t sourceSamples = std::size_t(source.width) * 3;
    std::atomic<bool> failed{false};
    const auto band = [&](int first, int last) {
        // The four source rows of one destination row blended over the whole width.
        std::vector<float> blended;
        try {
            blended.resize(sourceSamples);
        } catch (const std::bad_alloc&) {
            failed = true;
            return;
        }
        float* inner = blended.data();
        for (int row = first; row < last; ++row) {
            const float y = float(row) * ratioY;
            const int y0 = std::min(int(y), source.height - 1);
            const float fy = y - float(y0);
            int rows[4];
            CubicTaps(y0, source.height, rows);
            const float wy0 = CubicWeight(1.0f + fy), wy1 = CubicWeight(fy), wy2 = CubicWeight(1.0f - fy),
                        wy3 = CubicWeight(2.0f - fy);
            const std::uint8_t* p0 = source.bits + std::size_t(rows[0]) * source.stride;
            const std::uint8_t* p1 = source.bits + std::size_t(rows[1]) * source.stride;
            const std::uint8_t* p2 = source.bits + std::size_t(rows[2]) * source.stride;
            const std::uint8_t* p3 = source.bits + std::size_t(rows[3]) * source.stride;
            // The sums in Sample's order; starting from the first product instead of
            // from 0 can only change the sign of a zero, which the clamp ignores.
            // On a source row (an even ratio gives one every other row) the weights are
            // 0, 1, 0, 0 and the sum is the row itself.
            if (wy0 == 0.0f && wy1 == 1.0f && wy2 == 0.0f && wy3 == 0.0f) {
                for (std::size_t i = 0; i < sourceSamples; ++i)
                    inner[i] = float(p1[i]);
            } else {
                for (std::size_t i = 0; i < sourceSamples; ++i)
                    inner[i] = wy0 * float(p0[i]) + wy1 * float(p1[i]) + wy2 * float(p2[i]) + wy3 * float(p3[i]);
            }
            std::uint8_t* out = target.bits + std::size_t(row) * target.stride;
            const int* offset = offsets.data();
            const float* weight = weights.data();
            for (int column = 0; column < width; ++column, offset += 4, weight += 4, out += 3) {
                const float* a = inner + offset[0];
                const float* b = inner + offset[1];
                const float* c = inner + offset[2];
                const float* d = inner + offset[3];
                for (int channel = 0; channel < 3; ++channel)
                    out[channel] = ClampChannel(weight[0] * a[channel] + weight[1] * b[channel] +
                                                weight[2] * c[channel] + weight[3] * d[channel]);
            }
        }
    };
    const std::size_t work = sourceSamples + std::size_t(width) * 3;
    imaging_detail::ParallelRows(0, target.height, imaging_detail::MinRowsPerSlice(work, 8), band);
    return !failed;
}

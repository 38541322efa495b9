/*
 * Computes interpolated pixels from a source image, bilinear or bicubic, either one target pixel
 * per call or a whole 24-bit picture in bands of rows run in parallel. A target position is turned
 * into a source position, split into a whole base and a fraction; the base picks the neighbouring
 * pixels, held inside the edges, and the fraction their weights. The weighted sums are made in
 * float, then clamped and truncated to bytes. Sample is the reference: the whole-picture code
 * keeps its order of float operations, because a sum that differs in its last bit can truncate to
 * another byte.
 */
#include "imaging/DibResample.h"

#include "imaging/FilterSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

// Clears the sign bit of the IEEE single, so no branch is needed and -0.0 becomes 0.0. The copies
// through memcpy avoid reading a float through an integer pointer, which the aliasing rules
// forbid.
float FloatAbs(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits &= 0x7FFFFFFFu;
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

// The cubic convolution kernel with parameter -1. Between distances 1 and 2 it is negative, so a
// weighted sum can leave 0..255 and has to be clamped. The four weights of one position add up to
// 1: halfway between two pixels they are -0.125, 0.625, 0.625 and -0.125.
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

// Only DibSamplePixel tests for these two numbers, and it ignores other methods. The rotations
// take 0 as bilinear and any other value as bicubic, so a method number cannot be passed from one
// to the other unchanged.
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

// Keeps a reference to the source, which must outlive the reader. At checks no bounds: CanSample
// must have accepted the source, and the coordinates must already be held inside the image.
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
        // The leftmost pixel sits in the highest bits of its byte. At 4 bits column 3 is the low
        // half of byte 1; at 1 bit column 5 is byte 0 shifted down by 2.
        int index;
        if (m_bits == 8)
            index = line[column];
        else if (m_bits == 4)
            index = (column & 1) ? (line[column >> 1] & 0x0F) : (line[column >> 1] >> 4);
        else
            index = (line[column >> 3] >> (7 - (column & 7))) & 1;
        // CanSample has required a palette for these depths, so the pointer is not tested again
        // here.
        const DibPalette::Entry& e = m_source.palette->At(index);
        return {float(e.blue), float(e.green), float(e.red)};
    }

private:
    const DibSampleSource& m_source;
    int m_bits;
};

// Accepts the depths that SourceReader and WriteColour can handle. The palette is demanded only
// below 24 bits, where both of them use it without a test.
bool CanSample(const DibSampleSource& source)
{
    if (!source.image || !source.bits || source.width <= 0 || source.height <= 0)
        return false;
    const int bits = source.image->biBitCount;
    if (bits == 24)
        return true;
    return (bits == 1 || bits == 4 || bits == 8) && source.palette;
}

// The clamp has to come before the conversion, since converting a float that a byte cannot hold is
// undefined. Nothing is rounded: 254.9 becomes 254.
std::uint8_t ClampChannel(float value)
{
    // Clamped, then truncated toward zero.
    return std::uint8_t(std::clamp(value, 0.0f, 255.0f));
}

// The target has no format of its own here: it is written in the source image's bit depth and with
// the source's palette. An interpolated colour is seldom a palette entry, so below 24 bits the
// nearest one stands in for it.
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
    // A table that reports no entries would leave nothing to search, so all 256 are searched then.
    const int index = source.palette->NearestIndex(red, green, blue, among > 0 ? among : 256);
    if (bits == 8) {
        line[column] = std::uint8_t(index);
    } else if (bits == 4) {
        // Two pixels share this byte, so the other half is read and put back: index 10 at column 3
        // turns 0x57 into 0x5A. Neighbouring pixels must therefore not be written by two threads
        // at once.
        std::uint8_t& byte = line[column >> 1];
        byte = (column & 1) ? std::uint8_t((byte & 0xF0) | (index & 0x0F))
                            : std::uint8_t((byte & 0x0F) | ((index & 0x0F) << 4));
    } else {
        std::uint8_t& byte = line[column >> 3];
        // Column 10 is bit 0x20 of byte 1. The other seven pixels of the byte keep their values,
        // under the same limit on threads as at 4 bits.
        const std::uint8_t mask = std::uint8_t(0x80u >> (column & 7));
        byte = (index & 1) ? std::uint8_t(byte | mask) : std::uint8_t(byte & ~mask);
    }
}

// The two columns (or rows) bilinear sampling reads around `base`: base and
// base + 1, moved back by one at the far edge; the single one twice in an image
// one pixel across.
void BilinearPair(int base, int extent, int& first, int& second)
{
    // In an image 10 across, base 7 gives 7 and 8, while bases 8 and 9 both give 8 and 9. An image
    // one across needs its own case, as extent - 2 would be -1.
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
    // Edge pixels are repeated rather than dropped, so the four weights still add up to 1. With an
    // extent of 5, base 0 gives 0, 0, 1, 2; base 3 gives 2, 3, 4, 4; base 4 gives 3, 4, 4, 4. The
    // base itself must lie in 0..extent - 1.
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

// Makes one target pixel from the base (x0, y0) and the fractions. It tests nothing: the callers
// have checked the source, the base and the target position.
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
        // Each weight is the product of a column share and a row share, and the four add up to 1.
        // For fx = 0.25 and fy = 0.5 they are 0.375, 0.125, 0.375 and 0.125.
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
        // The arguments are the distances from the sample to the taps at -1, 0, 1 and 2. A
        // fraction of 0 gives the weights 0, 1, 0, 0, which is the source pixel itself.
        const float wx[4] = {CubicWeight(1.0f + fx), CubicWeight(fx), CubicWeight(1.0f - fx), CubicWeight(2.0f - fx)};
        const float wy[4] = {CubicWeight(1.0f + fy), CubicWeight(fy), CubicWeight(1.0f - fy), CubicWeight(2.0f - fy)};
        // Rows are summed inside columns, each sum starting from 0. BicubicPixel24, the vector
        // loop and DibResampleBicubic24 depend on this order, so a change here has to be made in
        // them too.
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

// Samples at (x, y), for which the caller also passes the whole parts x0 and y0; the fractions are
// the differences. An unknown method, a source that cannot be sampled or a position outside either
// image leaves the target pixel as it was, without any report.
void DibSamplePixel(int x0, int y0, float x, float y, int column, int row, const DibSampleSource& source,
                    const DibSampleTarget& target, int method)
{
    if ((method != kBilinear && method != kBicubic) || !CanSample(source) || !InsideTarget(target, column, row))
        return;
    if (x0 < 0 || y0 < 0 || x0 >= source.width || y0 >= source.height)
        return;
    Sample(x0, y0, x - float(x0), y - float(y0), column, row, source, target, method == kBicubic);
}

// Works backwards from a target pixel to the source position it shows, so the turned picture has
// no holes. A pixel whose position falls outside the source is left untouched, which lets the
// caller's background show.
void DibRotateByAngle(const DibSampleSource& source, float cosTheta, float sinTheta, int column, int row,
                      int method, const DibSampleTarget& target)
{
    if (!CanSample(source) || !InsideTarget(target, column, row))
        return;
    // Offsets from the target's centre, with b counted against the row number. For cosine 1 and
    // sine 0 the target centre shows the source centre and nothing is turned; for cosine 0 and
    // sine 1 the pixel one column right of the centre shows the source one row past its centre.
    const int a = column - target.width / 2;
    const int b = target.height / 2 - row;
    const float sx = float(a) * cosTheta + float(b) * sinTheta + float(source.width / 2);
    const float sy = float(a) * sinTheta - float(b) * cosTheta + float(source.height / 2);
    // Outside by far: no truncation to an int that cannot hold it.
    if (!(sx > -1.0f && sy > -1.0f && sx < float(source.width) && sy < float(source.height)))
        return;
    // The conversion truncates toward zero, so a position of -0.4 passes the test above and gives
    // base 0 with a fraction of -0.4.
    const int x0 = int(sx);
    const int y0 = int(sy);
    // Above 2^24 the float of a width or height can be rounded up, so the whole numbers are
    // compared once more.
    if (x0 < 0 || y0 < 0 || x0 >= source.width || y0 >= source.height)
        return;
    Sample(x0, y0, sx - float(x0), sy - float(y0), column, row, source, target, method != 0);
}

namespace {

// What every pixel of a turned 24-bit picture shares.
struct Turn24
{
    // Borrowed for the length of one DibRotate24 call and only read by the bands, so threads can
    // share it without a lock.
    const DibSampleSource& source;
    const DibSampleTarget& target;
    float cosTheta;
    float sinTheta;
    // The source's centre from whole-number halves, as in DibRotateByAngle: a width of 5 gives
    // 2.0, not 2.5.
    float centreX;
    float centreY;
};

// The bicubic sample of a 24-bit source at (x0 + fx, y0 + fy), in Sample's taps,
// weights and order of operations, written to p.
void BicubicPixel24(const DibSampleSource& source, int x0, int y0, float fx, float fy, std::uint8_t* p)
{
    int columns[4];
    int rows[4];
    CubicTaps(x0, source.width, columns);
    CubicTaps(y0, source.height, rows);
    const float wx[4] = {CubicWeight(1.0f + fx), CubicWeight(fx), CubicWeight(1.0f - fx), CubicWeight(2.0f - fx)};
    const float wy[4] = {CubicWeight(1.0f + fy), CubicWeight(fy), CubicWeight(1.0f - fy), CubicWeight(2.0f - fy)};
    // The four columns read the same four rows, so the row addresses are worked out once per
    // pixel.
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

// The bilinear half of Sample for a 24-bit source, with the same pairs, weights and order of sums.
// The base must lie inside the source; exactly three bytes are written at p.
void BilinearPixel24(const DibSampleSource& source, int x0, int y0, float fx, float fy, std::uint8_t* p)
{
    int c0, c1, r0, r1;
    BilinearPair(x0, source.width, c0, c1);
    BilinearPair(y0, source.height, r0, r1);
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
        p[channel] = ClampChannel(float(p00[channel]) * w00 + float(p10[channel]) * w10 + float(p01[channel]) * w01 +
                                  float(p11[channel]) * w11);
}

// One destination row, pixel by pixel, with DibRotateByAngle's position and tests.
void TurnRow24(const Turn24& turn, int row, bool bicubic)
{
    // The two products with b are the same along the row and are taken out of the loop. The
    // additions keep their order, so the positions are those of DibRotateByAngle. Pixels that fall
    // outside the source are skipped and keep what the row held.
    const DibSampleSource& source = turn.source;
    const int b = turn.target.height / 2 - row;
    const float bSine = float(b) * turn.sinTheta;
    const float bCosine = float(b) * turn.cosTheta;
    std::uint8_t* out = turn.target.bits + std::size_t(row) * turn.target.stride;
    for (int column = 0; column < turn.target.width; ++column) {
        const int a = column - turn.target.width / 2;
        const float sx = float(a) * turn.cosTheta + bSine + turn.centreX;
        const float sy = float(a) * turn.sinTheta - bCosine + turn.centreY;
        if (!(sx > -1.0f && sy > -1.0f && sx < float(source.width) && sy < float(source.height)))
            continue;
        const int x0 = int(sx);
        const int y0 = int(sy);
        if (x0 < 0 || y0 < 0 || x0 >= source.width || y0 >= source.height)
            continue;
        const float fx = sx - float(x0);
        const float fy = sy - float(y0);
        if (bicubic)
            BicubicPixel24(source, x0, y0, fx, fy, out + std::size_t(column) * 3);
        else
            BilinearPixel24(source, x0, y0, fx, fy, out + std::size_t(column) * 3);
    }
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
// Says only that the vector row was compiled in. Whether the processor can run it is asked at run
// time in DibRotate24.
#define NORVANE_TURN_AVX2 1


// CubicWeight of eight distances at once, with its operations in its order (no
// fused multiply-add), so that every weight is the same float.
__attribute__((target("avx2"))) __m256 CubicWeights(__m256 t)
{
    // Clearing the sign bit is FloatAbs for eight values. Both branches of CubicWeight are then
    // computed for all eight, and the comparisons below pick one for each.
    const __m256 a = _mm256_and_ps(t, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
    const __m256 one = _mm256_set1_ps(1.0f), two = _mm256_set1_ps(2.0f);
    const __m256 aCubed = _mm256_mul_ps(_mm256_mul_ps(a, a), a);
    const __m256 near = _mm256_add_ps(_mm256_sub_ps(one, _mm256_mul_ps(_mm256_mul_ps(two, a), a)), aCubed);
    const __m256 far = _mm256_sub_ps(
        _mm256_add_ps(_mm256_sub_ps(_mm256_set1_ps(4.0f), _mm256_mul_ps(_mm256_set1_ps(8.0f), a)),
                      _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(5.0f), a), a)),
        aCubed);
    // The mask turns the outer branch into 0 from distance 2 on; the blend then puts the inner
    // branch in wherever the distance is below 1.
    const __m256 inside = _mm256_and_ps(far, _mm256_cmp_ps(a, two, _CMP_LT_OQ));
    return _mm256_blendv_ps(inside, near, _mm256_cmp_ps(a, one, _CMP_LT_OQ));
}

// TurnRow24 bicubic with the sixteen taps of a pixel in vector registers: two
// source columns side by side, their blue, green and red (and an unused zero) in
// each half. The sums keep Sample's order channel by channel; pixels whose taps
// the edges move, or whose reads would pass the end of a row, take BicubicPixel24.
__attribute__((target("avx2"))) void TurnRowBicubicAvx2(const Turn24& turn, int row)
{
    // May be called only on a processor with AVX2. Positions and tests are repeated from TurnRow24
    // and have to stay equal to it.
    const DibSampleSource& source = turn.source;
    const int b = turn.target.height / 2 - row;
    const float bSine = float(b) * turn.sinTheta;
    const float bCosine = float(b) * turn.cosTheta;
    std::uint8_t* out = turn.target.bits + std::size_t(row) * turn.target.stride;
    // Bytes 0-2 of each 128-bit half widened to the first three floats: columns 0
    // and 1 of the 16 bytes read (the same 16 bytes in both halves), or 2 and 3.
    const __m256i firstPair = _mm256_setr_epi8(0, -1, -1, -1, 1, -1, -1, -1, 2, -1, -1, -1, -1, -1, -1, -1, //
                                               3, -1, -1, -1, 4, -1, -1, -1, 5, -1, -1, -1, -1, -1, -1, -1);
    // An index of -1 makes a zero byte, so each source byte becomes a 32-bit integer ready for
    // conversion to float.
    const __m256i secondPair = _mm256_setr_epi8(6, -1, -1, -1, 7, -1, -1, -1, 8, -1, -1, -1, -1, -1, -1, -1, //
                                                9, -1, -1, -1, 10, -1, -1, -1, 11, -1, -1, -1, -1, -1, -1, -1);
    // Selectors into the eight weights made for each pixel: the first four spread the weight of
    // one row over a whole register, the last two put the weights of columns 0 and 1, or 2 and 3,
    // in the two halves.
    const __m256i lanes[6] = {_mm256_set1_epi32(4), _mm256_set1_epi32(5), _mm256_set1_epi32(6), _mm256_set1_epi32(7),
                              _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1), _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3)};
    for (int column = 0; column < turn.target.width; ++column) {
        const int a = column - turn.target.width / 2;
        const float sx = float(a) * turn.cosTheta + bSine + turn.centreX;
        const float sy = float(a) * turn.sinTheta - bCosine + turn.centreY;
        if (!(sx > -1.0f && sy > -1.0f && sx < float(source.width) && sy < float(source.height)))
            continue;
        const int x0 = int(sx);
        const int y0 = int(sy);
        if (x0 < 0 || y0 < 0 || x0 >= source.width || y0 >= source.height)
            continue;
        const float fx = sx - float(x0);
        const float fy = sy - float(y0);
        std::uint8_t* p = out + std::size_t(column) * 3;
        // The 16 bytes from column x0 - 1 must stay inside its row: x0 + 4 < width.
        if (x0 < 1 || y0 < 1 || x0 + 5 > source.width || y0 + 3 > source.height) {
            // At a width of 10 the rows hold 30 bytes of pixels. Base 5 reads bytes 12 to 27 and
            // stays on the vector path; base 6 would read 15 to 30, one too many. Positions just
            // below 0 have base 0 and also come here.
            BicubicPixel24(source, x0, y0, fx, fy, p);
            continue;
        }
        // Column weights in places 0 to 3, row weights in 4 to 7; the selectors above count on
        // this layout.
        const __m256 weights = CubicWeights(
            _mm256_setr_ps(1.0f + fx, fx, 1.0f - fx, 2.0f - fx, 1.0f + fy, fy, 1.0f - fy, 2.0f - fy));
        const std::uint8_t* line = source.bits + std::size_t(y0 - 1) * source.stride + std::size_t(x0 - 1) * 3;
        __m256 firstInner = _mm256_setzero_ps(), secondInner = _mm256_setzero_ps();
        for (int r = 0; r < 4; ++r, line += source.stride) {
            // The byte shuffle works within each 128-bit half, so both halves need their own copy
            // of the 16 bytes.
            const __m256i bytes = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line)));
            const __m256 wy = _mm256_permutevar8x32_ps(weights, lanes[r]);
            firstInner = _mm256_add_ps(firstInner,
                                       _mm256_mul_ps(wy, _mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes, firstPair))));
            secondInner = _mm256_add_ps(
                secondInner, _mm256_mul_ps(wy, _mm256_cvtepi32_ps(_mm256_shuffle_epi8(bytes, secondPair))));
        }
        const __m256 first = _mm256_mul_ps(_mm256_permutevar8x32_ps(weights, lanes[4]), firstInner);
        const __m256 second = _mm256_mul_ps(_mm256_permutevar8x32_ps(weights, lanes[5]), secondInner);
        // Each half holds one column's weighted blue, green and red. They are added one after
        // another from 0, as Sample does; adding the two registers first would round differently.
        __m128 sum = _mm_add_ps(_mm_setzero_ps(), _mm256_castps256_ps128(first));
        sum = _mm_add_ps(sum, _mm256_extractf128_ps(first, 1));
        sum = _mm_add_ps(sum, _mm256_castps256_ps128(second));
        sum = _mm_add_ps(sum, _mm256_extractf128_ps(second, 1));
        // ClampChannel: clamped to 0..255, then truncated.
        sum = _mm_min_ps(_mm_max_ps(sum, _mm_setzero_ps()), _mm_set1_ps(255.0f));
        const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(sum), _mm_setzero_si128());
        const std::uint32_t packed = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        // Three separate bytes, because a four-byte store would overwrite the first byte of the
        // next pixel or run past the row's pixels.
        p[0] = std::uint8_t(packed);
        p[1] = std::uint8_t(packed >> 8);
        p[2] = std::uint8_t(packed >> 16);
    }
}
#endif

} // namespace

// Turns a whole 24-bit picture; other depths and empty images return false with the target
// untouched. A background of 0 or more fills each row, padding included, with that byte, so 255
// gives white; a negative one keeps what the target held. Source and target must not overlap,
// since rows are written while others are still being read.
bool DibRotate24(const DibSampleSource& source, float cosTheta, float sinTheta, int method,
                 const DibSampleTarget& target, int background)
{
    if (!source.image || source.image->biBitCount != 24 || !CanSample(source) || !target.bits || target.width <= 0 ||
        target.height <= 0)
        return false;
    const Turn24 turn{source, target, cosTheta, sinTheta, float(source.width / 2), float(source.height / 2)};
    const bool bicubic = method != 0;
    // Handles rows first to last - 1. Bands write separate rows, so they need no lock; they refer
    // to locals of this call and must have ended before it returns.
    const auto band = [&](int first, int last) {
        for (int row = first; row < last; ++row) {
            // The canvas is cleared here, by the threads, rather than by the caller
            // beforehand in one: the row is then at hand for its samples.
            if (background >= 0)
                std::memset(target.bits + std::size_t(row) * target.stride, background, target.stride);
#if defined(NORVANE_TURN_AVX2)
            if (bicubic && imaging_detail::ProcessorHasAvx2()) {
                TurnRowBicubicAvx2(turn, row);
                continue;
            }
#endif
            TurnRow24(turn, row, bicubic);
        }
    };
    // The number of source samples a full row reads, from which the smallest slice is worked out:
    // at 1000 pixels across, 48000 for bicubic and 12000 for bilinear.
    const std::size_t work = std::size_t(target.width) * 3 * (bicubic ? 16 : 4);
    imaging_detail::ParallelRows(0, target.height, imaging_detail::MinRowsPerSlice(work, 8), band);
    return true;
}

namespace {

// Cubic weights that put the sample on its second tap alone.
bool IsOnSource(float w0, float w1, float w2, float w3)
{
    // Exact comparison is enough: CubicWeight gives exactly 1 at distance 0 and exactly 0 at 1 and
    // 2, so a fraction of 0 is recognised without a tolerance.
    return w0 == 0.0f && w1 == 1.0f && w2 == 0.0f && w3 == 0.0f;
}

} // namespace

// Resizes in two steps: the four source rows are blended into one line of floats, then each target
// pixel is blended from four places in that line. This shares the row sums that Sample would
// repeat per pixel. A ratio is the number of source pixels per target pixel: at 0.5, column 3
// samples 1.5, which is base 1 and fraction 0.5. False means a rejected image or a failed
// allocation.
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
    // Whether every destination column falls on a source column (weights 0, 1, 0,
    // 0), as at a whole-number ratio: its sum is then that column's sample itself.
    bool columnsOnSource = true;
    for (int column = 0; column < width; ++column) {
        const float x = float(column) * ratioX;
        // Only the upper end is limited here, so the ratios must not be negative.
        const int x0 = std::min(int(x), source.width - 1);
        const float fx = x - float(x0);
        int taps[4];
        CubicTaps(x0, source.width, taps);
        const float w[4] = {CubicWeight(1.0f + fx), CubicWeight(fx), CubicWeight(1.0f - fx), CubicWeight(2.0f - fx)};
        columnsOnSource = columnsOnSource && IsOnSource(w[0], w[1], w[2], w[3]);
        for (int k = 0; k < 4; ++k) {
            // Counted in samples, not pixels, so the same offset serves the bytes of a source row
            // and the floats of the blended line.
            offsets[std::size_t(column) * 4 + std::size_t(k)] = taps[k] * 3;
            weights[std::size_t(column) * 4 + std::size_t(k)] = w[k];
        }
    }
    const std::size_t sourceSamples = std::size_t(source.width) * 3;
    // Bands on several threads may set this, hence the atomic.
    std::atomic<bool> failed{false};
    const auto band = [&](int first, int last) {
        // The four source rows of one destination row blended over the whole width.
        std::vector<float> blended;
        // Each band owns its line, since it is overwritten for every row. A failed allocation is
        // caught inside the band and reported through the flag; the band's rows stay unwritten
        // while other bands carry on.
        try {
            blended.resize(sourceSamples);
        } catch (const std::bad_alloc&) {
            failed = true;
            return;
        }
        float* inner = blended.data();
        for (int row = first; row < last; ++row) {
            // Worked out from the row number rather than added up, so a row's position does not
            // depend on the band it falls in.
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
            const bool rowOnSource = IsOnSource(wy0, wy1, wy2, wy3);
            std::uint8_t* out = target.bits + std::size_t(row) * target.stride;
            const int* offset = offsets.data();
            if (rowOnSource && columnsOnSource) {
                // Every sum is one source sample, whose float the clamp turns back
                // into the same byte: the samples are copied.
                for (int column = 0; column < width; ++column, offset += 4, out += 3) {
                    // The second tap is the one with weight 1; the other three would add nothing.
                    const std::uint8_t* from = p1 + offset[1];
                    out[0] = from[0];
                    out[1] = from[1];
                    out[2] = from[2];
                }
                continue;
            }
            if (rowOnSource) {
                // With weights 0, 1, 0, 0 the blend is only a conversion to float, still needed
                // because the columns are yet to be blended.
                for (std::size_t i = 0; i < sourceSamples; ++i)
                    inner[i] = float(p1[i]);
            } else {
                for (std::size_t i = 0; i < sourceSamples; ++i)
                    inner[i] = wy0 * float(p0[i]) + wy1 * float(p1[i]) + wy2 * float(p2[i]) + wy3 * float(p3[i]);
            }
            if (columnsOnSource) {
                for (int column = 0; column < width; ++column, offset += 4, out += 3) {
                    // Here only the rows lie between source rows, so the blended value at the
                    // second tap is already the final sum.
                    const float* b = inner + offset[1];
                    for (int channel = 0; channel < 3; ++channel)
                        out[channel] = ClampChannel(b[channel]);
                }
                continue;
            }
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
    // Samples blended per row in the first step plus samples written in the second.
    const std::size_t work = sourceSamples + std::size_t(width) * 3;
    imaging_detail::ParallelRows(0, target.height, imaging_detail::MinRowsPerSlice(work, 8), band);
    // Read after the bands have run. On false, some rows of the target may already hold new
    // pixels.
    return !failed;
}

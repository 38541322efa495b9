#include "libs/velcor/record/JpegPlanes.h"

#include <algorithm>

namespace velcor {

namespace {

// BT.601 in full range, 16 fractional bits.
constexpr int kYr = 19595, kYg = 38470, kYb = 7471;    // 0.299, 0.587, 0.114
constexpr int kUr = -11059, kUg = -21709, kUb = 32768; // -0.168736, -0.331264, 0.5
constexpr int kVr = 32768, kVg = -27439, kVb = -5329;  // 0.5, -0.418688, -0.081312

inline std::uint8_t Luma(const std::uint8_t* bgr)
{
    return std::uint8_t((kYb * bgr[0] + kYg * bgr[1] + kYr * bgr[2] + (1 << 15)) >> 16);
}

// Chroma of the sums of two pixels' samples: the offset of 128 and rounding, then
// 17 bits off (16 fractional, one for the pair). Pure blue or red reaches 255.5,
// which is limited to 255.
inline std::uint8_t Chroma(int kb, int kg, int kr, int sb, int sg, int sr)
{
    return std::uint8_t(std::min((kb * sb + kg * sg + kr * sr + (128 << 17) + (1 << 16)) >> 17, 255));
}

} // namespace

void BgrToJpegPlanes(const std::uint8_t* topRow, std::ptrdiff_t rowStep, int width, int firstRow, int endRow,
                     std::uint8_t* const planes[3], const int linesizes[3])
{
    const int pairs = width / 2;
    for (int y = firstRow; y + 1 < endRow; y += 2) {
        const std::uint8_t* a = topRow + rowStep * std::ptrdiff_t(y);
        const std::uint8_t* b = a + rowStep;
        std::uint8_t* ya = planes[0] + std::ptrdiff_t(y) * linesizes[0];
        std::uint8_t* yb = ya + linesizes[0];
        std::uint8_t* u = planes[1] + std::ptrdiff_t(y / 2) * linesizes[1];
        std::uint8_t* v = planes[2] + std::ptrdiff_t(y / 2) * linesizes[2];
        for (int x = 0; x < 2 * pairs; ++x) {
            ya[x] = Luma(a + 3 * x);
            yb[x] = Luma(b + 3 * x);
        }
        for (int x = 0; x < pairs; ++x) {
            const std::uint8_t* q = b + 6 * x;
            const int sb = q[0] + q[3], sg = q[1] + q[4], sr = q[2] + q[5];
            u[x] = Chroma(kUb, kUg, kUr, sb, sg, sr);
            v[x] = Chroma(kVb, kVg, kVr, sb, sg, sr);
        }
    }
}

} // namespace velcor

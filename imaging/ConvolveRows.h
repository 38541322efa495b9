#pragma once
// The inner loops of DibConvolve, plain and with SSE4.1, over a band of rows. Both
// compute exactly the same bytes: sums in 32-bit wrapping arithmetic, as the kernel's
// integers are, then the division, the strength, the bias and the clamp. Internal to
// the pixel library.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging_detail {

struct ConvolveJob
{
    const std::uint8_t* source = nullptr; // pixel array read
    std::uint8_t* target = nullptr;       // pixel array written, same layout
    std::size_t stride = 0;
    // The bytes written in each row: [firstByte, endByte).
    std::size_t firstByte = 0;
    std::size_t endByte = 0;
    // Each cell as the distance in bytes from a target byte to the byte it reads.
    std::vector<std::ptrdiff_t> offsets;
    std::vector<std::int32_t> weights;
    std::int32_t weightSum = 0;
    std::int32_t strength = 10;
    std::int32_t bias = 0;
};

// Block rows [firstRow, endRow) of the job.
void ConvolveRowsPlain(const ConvolveJob& job, int firstRow, int endRow);
void ConvolveRowsSse41(const ConvolveJob& job, int firstRow, int endRow);

// The last steps for one byte: division by the weight sum, the blend with the
// original value o, the bias and the clamp. The vector path reproduces each step.
inline std::uint8_t FinishConvolved(std::uint32_t sum, std::uint8_t o, const ConvolveJob& job)
{
    std::int32_t s = std::int32_t(sum);
    if (job.weightSum != 0) {
        // The one quotient that does not fit: the vector division gives INT_MIN too.
        s = (job.weightSum == -1 && s == INT32_MIN) ? INT32_MIN : s / job.weightSum;
    }
    if (job.strength != 10) {
        const std::int32_t blended = std::int32_t(std::uint32_t(job.strength) * (std::uint32_t(s) - o));
        s = std::int32_t(std::uint32_t(o) + std::uint32_t(blended / 10));
    }
    s = std::int32_t(std::uint32_t(s) + std::uint32_t(job.bias));
    return std::uint8_t(s < 0 ? 0 : s > 255 ? 255 : s);
}

} // namespace imaging_detail

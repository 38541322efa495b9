/*
 * Translates between a packed bitmap in memory (header, colour table, then rows stored bottom-up)
 * and OpenCV matrices. ReadLayout comes first: it checks the header and fills the PixelLayout that
 * the loading, wrapping and storing functions rely on without checking it again. Loading and
 * storing turn the rows over, so a loaded matrix has the picture's top row first. The float
 * helpers at the end work on matrices alone.
 */
#include "libs/ostimar/PixelBlock.h"

#include "libs/ostimar/ParallelFor.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace ostimar {

namespace {

// Shared by all threads: set by olvo_test_fail_next_allocation and cleared by whoever takes it, so
// one request makes one load fail, and two requests before a load still count as one.
std::atomic<bool> g_failNextAllocation{false};

// Copied byte by byte, since a header field need not be aligned for T; the caller answers for the
// range.
template <class T>
T Field(const unsigned char* bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

// True when entry i is (i, i, i), so that a pixel's index is its grey level; the fourth byte is
// not looked at. A table of more than 256 entries fails at entry 256, which no byte can equal.
bool IsGreyTable(const unsigned char* table, std::uint32_t entries)
{
    for (std::uint32_t i = 0; i < entries; ++i) {
        const unsigned char* e = table + 4 * i;
        if (e[0] != i || e[1] != i || e[2] != i)
            return false;
    }
    return true;
}

// The stored row that holds picture row `row` (counted from the top).
inline unsigned char* StoredRow(void* block, const PixelLayout& layout, int row)
{
    // With a height of 4, picture row 0 lies 3 strides past the pixel offset and row 3 right at
    // it.
    return static_cast<unsigned char*>(block) + layout.pixelOffset +
           layout.stride * std::size_t(layout.height - 1 - row);
}

// Copies `bytes` bytes from source(y) to target(y) for every row y below `rows`,
// among OpenCV's threads: copying a large image is bound by memory, and one core
// alone reaches only part of what it can move.
template <class Target, class Source>
void CopyRows(int rows, std::size_t bytes, Target target, Source source)
{
    ParallelFor(cv::Range(0, rows), [&](const cv::Range& range) {
        for (int y = range.start; y < range.end; ++y)
            std::memcpy(target(y), source(y), bytes);
    });
}

// Repeats the top bits in the low ones so that the full range is reached: 31 gives 248 + 7 = 255,
// 16 gives 128 + 4 = 132, and 0 stays 0.
inline std::uint8_t Expand5(unsigned v) { return std::uint8_t((v << 3) | (v >> 2)); }

} // namespace

// Takes no length, so the caller must pass a block that really holds its header and colour table.
// `layout` is written only on success. A negative height, which marks a top-down bitmap, is
// refused, because StoredRow counts from the bottom.
bool ReadLayout(const void* block, PixelLayout& layout)
{
    if (!block)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(block);
    const auto headerSize = Field<std::uint32_t>(bytes, 0);
    const auto width = Field<std::int32_t>(bytes, 4);
    const auto height = Field<std::int32_t>(bytes, 8);
    const auto planes = Field<std::uint16_t>(bytes, 12);
    const auto bitCount = Field<std::uint16_t>(bytes, 14);
    const auto compression = Field<std::uint32_t>(bytes, 16);
    const auto colorsUsed = Field<std::uint32_t>(bytes, 32);
    // A header size beyond a few kilobytes is no header of ours: refusing it keeps
    // the offsets below from running far past the block.
    if (headerSize < 40 || headerSize > 4096 || planes != 1 || compression != 0 || width <= 0 || height <= 0)
        return false;

    PixelLayout v;
    v.width = width;
    v.height = height;
    v.bitCount = bitCount;
    // Only the low 16 bits count as the number of entries. Zero stands for a full table at 1, 4
    // and 8 bits (2, 16 and 256 entries) and for no table at the deeper formats.
    std::uint32_t tableEntries = colorsUsed & 0xFFFF;
    switch (bitCount) {
    case 1:
    case 4:
        v.form = PixelForm::Indexed;
        if (tableEntries == 0)
            tableEntries = 1u << bitCount;
        break;
    case 8:
        if (tableEntries == 0)
            tableEntries = 256;
        v.form = IsGreyTable(bytes + headerSize, tableEntries) ? PixelForm::Grey8 : PixelForm::Palette8;
        break;
    case 16: v.form = PixelForm::Rgb555; break;
    case 24: v.form = PixelForm::Rgb24; break;
    case 32: v.form = PixelForm::Rgb32; break;
    case 30:
    case 36:
    case 42:
    case 48:
        v.form = PixelForm::Deep;
        // A third of the bits belongs to each channel: 30 gives 10 bits and a top level of 1023,
        // 48 gives 65535.
        v.maxLevel = (1 << (bitCount / 3)) - 1;
        break;
    default: return false;
    }
    // Deep pixels take three 16-bit values in memory whatever their bit count says, so a 30-bit
    // image has 6 bytes per pixel, not 4.
    const int storageBits = v.form == PixelForm::Deep ? 48 : bitCount;
    // Rows must stay addressable with an int, as OpenCV addresses them.
    if (std::uint64_t(width) * std::uint64_t(storageBits) > std::uint64_t(std::numeric_limits<int>::max()) * 8 / 2)
        return false;
    // Rows are padded to whole groups of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 groups, hence 16 bytes for 15 used.
    v.stride = ((std::size_t(width) * std::size_t(storageBits) + 31) / 32) * 4;
    v.pixelOffset = headerSize + std::size_t(tableEntries) * 4;
    layout = v;
    return true;
}

// Reads and clears the flag in one step, so two threads cannot both take the same request.
bool TakeAllocationFailure()
{
    return g_failNextAllocation.exchange(false);
}

// Returns a copy, top row first and without the row padding, with channels in their stored order.
// Palette8 yields the palette indices, not colours. Indexed images, and a failure asked for by the
// test hook, give an empty matrix, which callers have to check for.
cv::Mat LoadPixels(const void* block, const PixelLayout& layout)
{
    if (TakeAllocationFailure())
        return {};
    // The const is dropped only because StoredRow serves writing too; nothing here writes to the
    // block.
    void* bytes = const_cast<void*>(block);
    const int w = layout.width;
    const int h = layout.height;
    switch (layout.form) {
    case PixelForm::Grey8:
    case PixelForm::Palette8: {
        cv::Mat m(h, w, CV_8UC1);
        CopyRows(h, std::size_t(w), [&](int y) { return m.ptr(y); }, [&](int y) { return StoredRow(bytes, layout, y); });
        return m;
    }
    case PixelForm::Rgb24: {
        cv::Mat m(h, w, CV_8UC3);
        CopyRows(h, std::size_t(w) * 3, [&](int y) { return m.ptr(y); }, [&](int y) { return StoredRow(bytes, layout, y); });
        return m;
    }
    case PixelForm::Rgb32: {
        cv::Mat m(h, w, CV_8UC3);
        for (int y = 0; y < h; ++y) {
            const unsigned char* s = StoredRow(bytes, layout, y);
            unsigned char* d = m.ptr(y);
            for (int x = 0; x < w; ++x, s += 4, d += 3)
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
        }
        return m;
    }
    case PixelForm::Rgb555: {
        cv::Mat m(h, w, CV_8UC3);
        for (int y = 0; y < h; ++y) {
            const unsigned char* s = StoredRow(bytes, layout, y);
            unsigned char* d = m.ptr(y);
            for (int x = 0; x < w; ++x, s += 2, d += 3) {
                // The low byte comes first. Bytes 0x00, 0x7C make 0x7C00, whose bits 10 to 14 are
                // 31, so the pixel becomes (0, 0, 255).
                const unsigned v = unsigned(s[0]) | (unsigned(s[1]) << 8);
                d[0] = Expand5(v & 31);
                d[1] = Expand5((v >> 5) & 31);
                d[2] = Expand5((v >> 10) & 31);
            }
        }
        return m;
    }
    case PixelForm::Deep: {
        cv::Mat m(h, w, CV_16UC3);
        CopyRows(h, std::size_t(w) * 6, [&](int y) { return m.ptr(y); }, [&](int y) { return StoredRow(bytes, layout, y); });
        return m;
    }
    case PixelForm::Indexed: break;
    }
    return {};
}

// The matrix shares the block's memory: writes go straight into the image, and the block must
// outlive it. Its rows are in stored order, so row 0 is the picture's bottom row, unlike in
// LoadPixels. Forms other than Grey8 and Rgb24 give an empty matrix.
cv::Mat WrapStoredPixels(void* block, const PixelLayout& layout)
{
    int type;
    switch (layout.form) {
    case PixelForm::Grey8: type = CV_8UC1; break;
    case PixelForm::Rgb24: type = CV_8UC3; break;
    default: return {};
    }
    return cv::Mat(layout.height, layout.width, type, static_cast<unsigned char*>(block) + layout.pixelOffset,
                   layout.stride);
}

// The reverse of LoadPixels: size and type must match what it returns for the same layout, or the
// assertions throw. Header, colour table and row padding are left as they are.
void StorePixels(const cv::Mat& pixels, void* block, const PixelLayout& layout)
{
    const int w = layout.width;
    const int h = layout.height;
    CV_Assert(pixels.rows == h && pixels.cols == w);
    switch (layout.form) {
    case PixelForm::Grey8:
    case PixelForm::Palette8:
        CV_Assert(pixels.type() == CV_8UC1);
        CopyRows(h, std::size_t(w), [&](int y) { return StoredRow(block, layout, y); }, [&](int y) { return pixels.ptr(y); });
        break;
    case PixelForm::Rgb24:
        CV_Assert(pixels.type() == CV_8UC3);
        CopyRows(h, std::size_t(w) * 3, [&](int y) { return StoredRow(block, layout, y); }, [&](int y) { return pixels.ptr(y); });
        break;
    case PixelForm::Rgb32:
        CV_Assert(pixels.type() == CV_8UC3);
        for (int y = 0; y < h; ++y) {
            const unsigned char* s = pixels.ptr(y);
            unsigned char* d = StoredRow(block, layout, y);
            // The fourth byte of each stored pixel keeps its value.
            for (int x = 0; x < w; ++x, s += 3, d += 4)
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
        }
        break;
    case PixelForm::Rgb555:
        CV_Assert(pixels.type() == CV_8UC3);
        for (int y = 0; y < h; ++y) {
            const unsigned char* s = pixels.ptr(y);
            unsigned char* d = StoredRow(block, layout, y);
            for (int x = 0; x < w; ++x, s += 3, d += 2) {
                // Dropping the low 3 bits undoes Expand5 exactly (132 >> 3 = 16), so a pixel that
                // was loaded and not changed is stored as it was.
                const unsigned v = unsigned(s[0] >> 3) | (unsigned(s[1] >> 3) << 5) | (unsigned(s[2] >> 3) << 10);
                d[0] = std::uint8_t(v);
                d[1] = std::uint8_t((v >> 8) | (d[1] & 0x80)); // the unused top bit stays
            }
        }
        break;
    case PixelForm::Deep:
        CV_Assert(pixels.type() == CV_16UC3);
        for (int y = 0; y < h; ++y) {
            const auto* s = pixels.ptr<std::uint16_t>(y);
            unsigned char* d = StoredRow(block, layout, y);
            for (int x = 0; x < w * 3; ++x) {
                // A filter may overshoot the format's depth within 16 bits: at 30 bits a value of
                // 2000 is stored as 1023.
                const std::uint16_t v = std::min<std::uint16_t>(s[x], std::uint16_t(layout.maxLevel));
                std::memcpy(d + 2 * std::size_t(x), &v, 2);
            }
        }
        break;
    case PixelForm::Indexed: CV_Error(cv::Error::StsBadArg, "indexed images are not filtered");
    }
}

// Levels keep their scale: 255 becomes 255.0, not 1.0.
cv::Mat ToFloat(const cv::Mat& pixels)
{
    cv::Mat f;
    pixels.convertTo(f, CV_MAKETYPE(CV_32F, pixels.channels()));
    return f;
}

cv::Mat FromFloat(const cv::Mat& pixels, int type, int maxLevel)
{
    cv::Mat limited;
    // convertTo saturates only to the range of `type`, so a 10-bit limit of 1023 in a 16-bit
    // matrix has to be applied here first.
    cv::min(cv::max(pixels, 0.0), double(maxLevel), limited);
    cv::Mat out;
    limited.convertTo(out, type);
    return out;
}

// Gaussian blur whose cost does not grow with a large sigma: the image is shrunk until a sigma of
// about 6 does the work, blurred, and enlarged again. At sigma 24 the factor is 4, so 4000 x 3000
// is blurred at 1000 x 750.
cv::Mat WideBlur(const cv::Mat& pixels, double sigma)
{
    cv::Mat out;
    constexpr double kDirectSigma = 6.0;
    const int shortSide = std::min(pixels.rows, pixels.cols);
    const double factor = sigma / kDirectSigma;
    // Up to sigma 12 the blur is done directly, as it is when the shrunk image's short side would
    // fall below 8 pixels.
    if (factor <= 2.0 || shortSide / factor < 8) {
        cv::GaussianBlur(pixels, out, cv::Size(), sigma, sigma, cv::BORDER_REFLECT101);
        return out;
    }
    cv::Mat small;
    const cv::Size reduced(std::max(1, int(std::lround(pixels.cols / factor))),
                           std::max(1, int(std::lround(pixels.rows / factor))));
    cv::resize(pixels, small, reduced, 0, 0, cv::INTER_AREA);
    // Shrinking and enlarging blur a little themselves; 0.25 is taken off the variance for that,
    // leaving sqrt(35.75), about 5.98.
    const double rest = std::sqrt(std::max(0.25, kDirectSigma * kDirectSigma - 0.25));
    cv::GaussianBlur(small, small, cv::Size(), rest, rest, cv::BORDER_REFLECT101);
    cv::resize(small, out, pixels.size(), 0, 0, cv::INTER_LINEAR);
    return out;
}

} // namespace ostimar

// Acts on the next call of TakeAllocationFailure, which LoadPixels makes before it allocates
// anything.
extern "C" void olvo_test_fail_next_allocation()
{
    ostimar::g_failNextAllocation = true;
}

#pragma once
// What the parts of the focus-stacking engine share: the job record a caller fills
// and the job thread runs, the method parameters, the callback through which a job
// reports, and the statuses and mode bits.

#include <cstddef>
#include <cstdint>

// The six method parameters. Their meaning depends on the method, so they are kept
// as one array with named readers per method.
struct EdfParams
{
    std::int32_t value[6];

    // Methods 0 and 1: percent gains (10-240).
    std::int32_t brightness() const { return value[0]; }
    std::int32_t foreground() const { return value[1]; }
    std::int32_t background() const { return value[2]; }
    // Method 2: non-zero lets the entropy measure choose the reference image.
    std::int32_t autoReference() const { return value[0]; }
    // Method 3.
    std::int32_t depthLevels() const { return value[0]; }
    std::int32_t islands() const { return value[1]; }
    std::int32_t lowpass() const { return value[2]; }
    std::int32_t highpass() const { return value[3]; }
    std::int32_t contrast() const { return value[4]; }
    // Every method with alignment: the largest rotation searched, tenths of a degree.
    std::int32_t maxAngle() const { return value[5]; }
};
static_assert(sizeof(EdfParams) == 24);

// Runs on the engine's job thread. `image` is null for progress; for status 1000 the
// return value is the result block (null when none can be had), otherwise ignored.
// A callback must never wait for the thread that may be waiting in the engine's Cancel.
using EdfCallback = void* (*)(void* image, std::int32_t width, std::int32_t height, std::uintptr_t user,
                              std::int32_t status);

// Statuses. 0 to 100 are progress in percent; 0 with a non-null image is the result.
inline constexpr std::int32_t EDF_DONE = 0;
inline constexpr std::int32_t EDF_PROGRESS_END = 100;
inline constexpr std::int32_t EDF_NEED_BLOCK = 1000;     // file jobs: asks for the result block
inline constexpr std::int32_t EDF_IMAGE_STORED = 1001;   // image jobs: that image is in the workspace
inline constexpr std::int32_t EDF_ERR_ALIGN = -1;        // nothing could be aligned, or a filter is missing
inline constexpr std::int32_t EDF_ERR_MEMORY = -3;
inline constexpr std::int32_t EDF_ERR_CANCELLED = -4;
inline constexpr std::int32_t EDF_ERR_OPEN = -8;         // image argument: the file's index
inline constexpr std::int32_t EDF_ERR_SIZE = -9;         // image argument: the file's index
inline constexpr std::int32_t EDF_ERR_DEPTH = -10;       // not 24 bits per pixel
inline constexpr std::int32_t EDF_ERR_COUNT = -11;       // not 1 to EDF_MAX_IMAGES images

// Job codes.
inline constexpr std::int32_t EDF_JOB_QUIT = 0;
inline constexpr std::int32_t EDF_JOB_EMPTY = 1;
inline constexpr std::int32_t EDF_JOB_IMAGES = 256;
inline constexpr std::int32_t EDF_JOB_FILES = 257;

inline constexpr std::uint32_t EDF_MAX_IMAGES = 512;

// Mode bits: the method in bits 0-7 (1, 2, 3 select those, any other value method 0)
// and the alignment kind in bits 8-11 (0 none, 1 shift and scale, others also rotation).
inline constexpr std::uint32_t EDF_MODE_METHOD_MASK = 0xFF;
inline constexpr std::uint32_t EDF_MODE_ALIGN_SHIFT = 8;
inline constexpr std::uint32_t EDF_MODE_ALIGN_MASK = 0xF00;

inline constexpr int EdfMethodOf(std::uint32_t mode)
{
    const std::uint32_t m = mode & EDF_MODE_METHOD_MASK;
    return m >= 1 && m <= 3 ? int(m) : 0;
}
inline constexpr int EdfAlignKindOf(std::uint32_t mode)
{
    return int((mode & EDF_MODE_ALIGN_MASK) >> EDF_MODE_ALIGN_SHIFT);
}

// The one job record: filled by a submit function, copied by the job thread.
struct EdfJob
{
    std::int32_t code;          // EDF_JOB_*; other values act like the empty job
    std::uintptr_t user;        // handed back unchanged to every callback
    std::int32_t width;         // image jobs only
    std::int32_t height;
    std::uint32_t mode;
    EdfParams params;
    EdfCallback callback;
    // Image jobs: the pixel rows of each image (bottom-up 24-bit rows, each padded to
    // 4 bytes). File jobs: zero-terminated UTF-16 file names.
    const void* images[EDF_MAX_IMAGES];
    std::uint8_t* output;       // image jobs: the caller's result rows
    std::uint32_t count;
};

#include "imagefiles/fits/FitsSamples.h"

#include <cstring>

// The loops read and write whole 16-bit words through memcpy (the stored rows have
// no alignment promise) so that the compiler can turn each into vector shuffles.
// With GCC on x86-64 each loop is also built for the AVX2 and AVX-512 levels and
// the loader picks the best one the processor runs: the shuffles of three
// interleaved channels are two to three times faster there than with SSE2 alone.
// Not under GCC's thread sanitizer, which instruments the chooser of the copy:
// the loader runs it before it has bound the program's calls into the
// sanitizer's runtime, and the program crashes at load.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define FITS_SAMPLE_LOOP __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define FITS_SAMPLE_LOOP
#endif

namespace fits {
namespace {

inline std::uint16_t Load16(const std::uint8_t* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void Store16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }

// A host value from the two stored bytes as loaded, and the two bytes to store for
// a host value: the offset of 32768 flips the top bit of the big-endian value.
inline std::uint16_t FromStored(std::uint16_t loaded) { return std::uint16_t(__builtin_bswap16(loaded) ^ 0x8000u); }
inline std::uint16_t ToStored(std::uint16_t value) { return __builtin_bswap16(std::uint16_t(value ^ 0x8000u)); }

} // namespace

FITS_SAMPLE_LOOP void MergePlanes8(const std::uint8_t* __restrict r, const std::uint8_t* __restrict g,
                  const std::uint8_t* __restrict b, std::uint8_t* __restrict out, int width)
{
    for (int x = 0; x < width; ++x) {
        out[3 * x] = b[x];
        out[3 * x + 1] = g[x];
        out[3 * x + 2] = r[x];
    }
}

FITS_SAMPLE_LOOP void MergePlanes16(const std::uint8_t* __restrict r, const std::uint8_t* __restrict g,
                   const std::uint8_t* __restrict b, std::uint16_t* __restrict out, int width)
{
    for (int x = 0; x < width; ++x) {
        out[3 * x] = FromStored(Load16(b + 2 * x));
        out[3 * x + 1] = FromStored(Load16(g + 2 * x));
        out[3 * x + 2] = FromStored(Load16(r + 2 * x));
    }
}

FITS_SAMPLE_LOOP void ExpandGrey8(const std::uint8_t* __restrict grey, std::uint8_t* __restrict out, int width)
{
    for (int x = 0; x < width; ++x) {
        const std::uint8_t v = grey[x];
        out[3 * x] = v;
        out[3 * x + 1] = v;
        out[3 * x + 2] = v;
    }
}

FITS_SAMPLE_LOOP void ExpandGrey16(const std::uint8_t* __restrict grey, std::uint16_t* __restrict out, int width)
{
    for (int x = 0; x < width; ++x) {
        const std::uint16_t v = FromStored(Load16(grey + 2 * x));
        out[3 * x] = v;
        out[3 * x + 1] = v;
        out[3 * x + 2] = v;
    }
}

FITS_SAMPLE_LOOP void DecodeU16(std::uint8_t* samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        Store16(samples + 2 * i, FromStored(Load16(samples + 2 * i)));
}

FITS_SAMPLE_LOOP void SplitPlanes8(const std::uint8_t* __restrict pixels, std::uint8_t* __restrict r, std::uint8_t* __restrict g,
                  std::uint8_t* __restrict b, int width)
{
    for (int x = 0; x < width; ++x) {
        b[x] = pixels[3 * x];
        g[x] = pixels[3 * x + 1];
        r[x] = pixels[3 * x + 2];
    }
}

FITS_SAMPLE_LOOP void SplitPlanes16(const std::uint16_t* __restrict pixels, std::uint8_t* __restrict r, std::uint8_t* __restrict g,
                   std::uint8_t* __restrict b, int width)
{
    for (int x = 0; x < width; ++x) {
        Store16(b + 2 * x, ToStored(pixels[3 * x]));
        Store16(g + 2 * x, ToStored(pixels[3 * x + 1]));
        Store16(r + 2 * x, ToStored(pixels[3 * x + 2]));
    }
}

// The differences of the channels are gathered over the whole row rather than
// tested pixel by pixel: the loop then has no branch and is vectorised, and a row
// costs less than the test of each of its pixels would.
FITS_SAMPLE_LOOP bool GreyOfPixels8(const std::uint8_t* __restrict pixels, std::uint8_t* __restrict grey, int width)
{
    std::uint8_t differ = 0;
    for (int x = 0; x < width; ++x) {
        const std::uint8_t b = pixels[3 * x];
        differ |= std::uint8_t((b ^ pixels[3 * x + 1]) | (b ^ pixels[3 * x + 2]));
        grey[x] = b;
    }
    return differ == 0;
}

FITS_SAMPLE_LOOP bool GreyOfPixels16(const std::uint16_t* __restrict pixels, std::uint8_t* __restrict grey, int width,
                                     int shift)
{
    std::uint16_t differ = 0;
    for (int x = 0; x < width; ++x) {
        const std::uint16_t b = pixels[3 * x];
        differ |= std::uint16_t((b ^ pixels[3 * x + 1]) | (b ^ pixels[3 * x + 2]));
        Store16(grey + 2 * x, ToStored(std::uint16_t(b << shift)));
    }
    return differ == 0;
}

FITS_SAMPLE_LOOP void EncodeU16(const std::uint16_t* __restrict samples, std::uint8_t* __restrict out, int count, int shift)
{
    for (int i = 0; i < count; ++i)
        Store16(out + 2 * i, ToStored(std::uint16_t(samples[i] << shift)));
}

} // namespace fits

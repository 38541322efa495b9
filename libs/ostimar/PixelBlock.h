#pragma once
// Reading and writing the pixels of a packed image for the library's filters. The
// header is read by offset, so the library does not depend on the program's own
// definition of it. Pixels are loaded into a working matrix (one of OpenCV's,
// top picture row first) and written back only when a filter has finished.

#include "libs/ostimar/ostimar.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <new>

namespace ostimar {

// How the pixels of an image are stored.
enum class PixelForm {
    Indexed,  // 1 or 4 bits
    Grey8,    // 8 bits with the identity grey table
    Palette8, // 8 bits with any other table
    Rgb555,   // 16 bits, 5-5-5
    Rgb24,
    Rgb32, // B, G, R and a fourth byte the filters keep
    Deep,  // 30, 36, 42 or 48 bits: three 16-bit samples
};

struct PixelLayout
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitCount = 0;
    PixelForm form = PixelForm::Rgb24;
    std::size_t stride = 0;      // bytes of a stored row
    std::size_t pixelOffset = 0; // from the header to the first stored (bottom) row
    int maxLevel = 255;          // full scale of a sample
};

// Reads the header of `block`; false for a header the library does not understand
// (null, size below 40, planes not 1, an unknown bit count, a compression other
// than none, width or height not positive).
bool ReadLayout(const void* block, PixelLayout& layout);

// The working matrix of an image, top picture row first: 8-bit grey CV_8UC1;
// 16, 24 and 32 bits CV_8UC3; deep images CV_16UC3 (samples up to maxLevel).
// Always a copy, so that a failed filter leaves the image untouched. Empty when
// the allocation hook is armed.
cv::Mat LoadPixels(const void* block, const PixelLayout& layout);
// The stored pixels of an 8-bit grey or 24-bit image as a matrix over the block
// itself, no copy: CV_8UC1 or CV_8UC3 in storage order, the bottom picture row
// first. For filters whose result does not depend on which way up the picture
// is; they read it in place and write their finished result over it. Empty for
// the other forms.
cv::Mat WrapStoredPixels(void* block, const PixelLayout& layout);
// Writes a working matrix of the same size back: samples are limited to the full
// scale, the fourth byte of 32-bit pixels is kept.
void StorePixels(const cv::Mat& pixels, void* block, const PixelLayout& layout);

// Working matrices in floating point (the native levels) and back to the working
// type with rounding and the limits 0..maxLevel.
cv::Mat ToFloat(const cv::Mat& pixels);
cv::Mat FromFloat(const cv::Mat& pixels, int type, int maxLevel);

// A Gaussian blur whose cost does not grow with sigma: wide blurs are done on a
// reduced copy and enlarged again.
cv::Mat WideBlur(const cv::Mat& pixels, double sigma);

// Runs a filter body with the library's error conventions: OpenCV's errors become
// OSTIMAR_E_ARGUMENT (OSTIMAR_E_MEMORY for out of memory), std::bad_alloc becomes
// OSTIMAR_E_MEMORY; nothing is thrown past it.
template <class Body>
std::int32_t Guarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (const cv::Exception& e) {
        return e.code == cv::Error::StsNoMem ? OSTIMAR_E_MEMORY : OSTIMAR_E_ARGUMENT;
    } catch (const std::bad_alloc&) {
        return OSTIMAR_E_MEMORY;
    } catch (...) {
        return OSTIMAR_E_ARGUMENT;
    }
}

// The test hook of olvo_test_fail_next_allocation: true once after it was armed.
// LoadPixels and the allocation of returned images consult it, so the next of
// them fails as if the memory could not be had.
bool TakeAllocationFailure();

// True while the filters are to run through OpenCL (olvo_use_opencl).
bool UsingOpencl();

} // namespace ostimar


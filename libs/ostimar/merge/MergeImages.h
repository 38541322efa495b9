#pragma once
// The images of the merges (stitching and exposure fusion): reading a set of
// packed images of one form into working matrices and packing a result in the
// form the set asks for.

#include "libs/ostimar/PixelBlock.h"
#include "libs/ostimar/olvo.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace ostimar::merge {

// The form a set of merge inputs shares, and so the form of its result.
struct MergeForm
{
    std::uint16_t bitCount = 24;
    bool grey = false; // every input is 8-bit grey: the result is too
    int maxLevel = 255;
};

// Reads count images (at least 2) of one bit count: 8-bit (grey or another table),
// 24-bit or high-depth. Grey sets give CV_8UC1 matrices, 8-bit sets with another
// table are read through their tables into CV_8UC3, 24-bit ones give CV_8UC3 and
// high-depth ones CV_16UC3, each top row first. False for fewer than two images,
// an image of another form, or mixed bit counts.
bool LoadInputs(BITMAPINFOHEADER* const* images, std::int32_t count, std::vector<cv::Mat>& pixels,
                MergeForm& form);

// A merge input as a merge that reads it row by row sees it: where the stored
// rows already hold the working type, `pixels` is a matrix over them (no copy,
// bottom picture row first), else it is a working copy (top row first).
struct InputRows
{
    cv::Mat pixels;
    bool bottomRowFirst = false;

    // Picture row `y`, counted from the top.
    cv::Mat Row(int y) const { return pixels.row(bottomRowFirst ? pixels.rows - 1 - y : y); }
};

// As LoadInputs, for a merge that reads its inputs row by row: grey sets,
// 24-bit and high-depth images are read where they are stored; only 8-bit images
// with another table, and grey ones in a colour set, are converted into copies.
// The caller keeps the images unchanged while it reads them.
bool ReadInputs(BITMAPINFOHEADER* const* images, std::int32_t count, std::vector<InputRows>& inputs,
                MergeForm& form);

// A new image from the library's allocator holding `pixels` (a matrix of the type
// LoadInputs gives for `form`): 8-bit grey with the grey table, 24-bit, or the
// high-depth bit count of `form`. The resolution is the first input's. Null when
// the memory cannot be had.
BITMAPINFOHEADER* NewImage(const void* firstInput, const cv::Mat& pixels, const MergeForm& form);
// The same image with its header, table and row padding written but its pixels
// not, for a caller that writes the rows itself (`layout` says where they are).
unsigned char* NewBlankImage(const void* firstInput, int width, int height, const MergeForm& form, PixelLayout& layout);

} // namespace ostimar::merge

#pragma once
// The image-processing library's processing calls: start-up and OpenCL, the in-place
// filters, decolorization, object segmentation, merges and alignment.
//
// Conventions every call keeps:
// - An image is a packed bitmap: a 40-byte header, the colour table and the pixel
//   rows, bottom row first, each padded to 4 bytes. The library reads the header by
//   offset and refuses one it does not understand (header size below 40, planes not
//   1, a bit count it does not know, width or height not positive) with
//   OSTIMAR_E_ARGUMENT.
// - Results: 0 or more is success, OSTIMAR_E_MEMORY (-2) means the working memory
//   could not be had, any other negative value is a failure.
// - A filter that fails leaves the image as it was: the work is done in buffers of
//   the library's own and written back only when complete.
// - Images the library returns are allocated with the allocator handed to
//   olvo_init; the caller owns them. Blocks of records (olvo_segm_result) come
//   from malloc and are freed with free.
// - Calls return when done, on the calling thread, and throw nothing. Callbacks
//   named below as running on the library's threads must not touch a window.
// - Coordinates: x from the left; y from the top unless a call says otherwise.

#include "libs/ostimar/ostimar.h"

#include <cstddef>
#include <cstdint>

extern "C" {

// ---------------------------------------------------------------------------
// Start-up and OpenCL

// Allocates the blocks the library hands to the program (a malloc-style function:
// the bytes asked for, null when they cannot be had).
using OlvoAllocator = void* (*)(std::size_t bytes);

// Feeds one live frame to a live object: the object, the four values of the capture
// library's frame hook, and 0.
using OlvoFrameFeed = int (*)(void* liveObject, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c,
                              std::uintptr_t d, int reserved);

struct OlvoFeedTable
{
    OlvoFrameFeed stitch = nullptr; // entry 0: live stitching
    OlvoFrameFeed edf = nullptr;    // entry 1: live focus stacking
};

// Initialises the library and keeps the allocator of the images it returns; returns
// its feed table (both feeds set; see ostimar.h for the live objects they feed).
OlvoFeedTable olvo_init(OlvoAllocator allocator);

// 1 when an OpenCL device can be used, else 0.
std::int32_t olvo_has_opencl();
// 1 while the filters run through OpenCL, else 0.
std::int32_t olvo_use_opencl();
// Switches OpenCL on (non-zero) or off. Without a usable device it stays off. The
// choice takes effect at the next call.
void olvo_set_opencl(std::int32_t on);
// Chooses the OpenCL device by an id from olvo_opencl_enum_device (8-bit text); an
// unknown id or null keeps the current device.
void olvo_opencl_set_device(const char* deviceId);

// One usable OpenCL device: its display name and its id (8-bit texts).
struct OlvoOpenclDevice
{
    const char* name;
    const char* id;
};

// The usable OpenCL devices, ended by an entry whose name is null (at once when
// there is none). The library owns the list until the next call.
const OlvoOpenclDevice* olvo_opencl_enum_device();

// ---------------------------------------------------------------------------
// In-place filters. Each changes the image it is given and keeps its header and
// block length. The depths each takes are given with it; others give
// OSTIMAR_E_ARGUMENT. "Colour" means 24-bit; "deep" means the 30-, 36-, 42- and
// 48-bit forms (three 16-bit samples, kept within their full scale); 32-bit images
// keep their fourth byte; 16-bit images are 5-5-5.

// Fast non-local means: h (luminance) and hColor (colour) filter strengths,
// template and search window sizes (odd). 8-bit grey and colour.
std::int32_t olvo_nlm(BITMAPINFOHEADER* image, float h, float hColor, std::int32_t templateSize,
                      std::int32_t searchSize);
// Block-matching and 3-D filtering: strength s removes Gaussian noise of a standard
// deviation of about 10 s; block edge 2, 4, 8, 16 or 32; search window edge larger
// than the block. 8-bit grey only.
std::int32_t olvo_bm3d(BITMAPINFOHEADER* image, float strength, std::int32_t block, std::int32_t search);
// Bilateral filter: value domain 1-10 (how different two levels may be and still be
// averaged: a standard deviation of 10 8-bit levels a step), space domain 1-100
// (how far: a standard deviation of a fifth of a pixel a step). 8, 16, 24, 32 bits
// and deep.
std::int32_t olvo_bilateral(BITMAPINFOHEADER* image, std::int32_t valueDomain, std::int32_t spaceDomain);
// Contrast-limited adaptive histogram equalisation over 8 x 8 tiles of the
// picture, strength 1-200 (the clip limit); on colour images on the luma only,
// each pixel's samples scaled alike, so grey stays grey and hues stay. 8-bit grey
// and colour.
std::int32_t olvo_clahe(BITMAPINFOHEADER* image, std::int32_t strength);
// Unsharp mask: radius 1-5 (the blur's standard deviation is twice it), amount
// 1-255 (quarters: 4 doubles the detail), threshold 1-255 (detail smaller than
// this, in 8-bit levels, is left alone). 8, 16, 24, 32 bits and deep.
std::int32_t olvo_unsharp_mask(BITMAPINFOHEADER* image, std::int32_t radius, std::int32_t amount,
                               std::int32_t threshold);
// Local colour correction: a tone curve for each pixel, driven by the inverted luma
// blurred over a twentieth of the picture, brightens dark surroundings and darkens
// bright ones; strength 1 is the strongest, 100 nearly no change. 8-bit grey and
// colour.
std::int32_t olvo_llc(BITMAPINFOHEADER* image, std::int32_t strength);
// Detail enhancement: spatial sigma 0-200, range sigma 0-100 (hundredths). Colour
// and deep.
std::int32_t olvo_detailenhance(BITMAPINFOHEADER* image, std::int32_t spatial, std::int32_t range);
// Edge-preserving smoothing: kind 1 recursive, 2 normalised convolution; spatial
// sigma 0-200, range sigma 0-100 (hundredths). Colour and deep.
std::int32_t olvo_edgepreservingsmooth(BITMAPINFOHEADER* image, std::int32_t kind, std::int32_t spatial,
                                       std::int32_t range);
// Adaptive Wiener filter over the local mean and variance. 8, 16, 24, 32 bits, deep.
std::int32_t olvo_awf(BITMAPINFOHEADER* image);
// The image minus its Laplacian. 8, 16, 24, 32 bits and deep.
std::int32_t olvo_laplaciansharp(BITMAPINFOHEADER* image);
// Adaptive multi-scale retinex: lifts dark scenes and their local contrast. 8, 16,
// 24, 32 bits and deep.
std::int32_t olvo_amsr(BITMAPINFOHEADER* image);
// Deinterlace: keeps the field of the top picture row and rebuilds the other field
// from it. 8, 16, 24, 32 bits and deep.
std::int32_t olvo_deinterlace(BITMAPINFOHEADER* image);

// Contrast-preserving decolorization of a 24-bit image: a new 8-bit image with the
// identity grey table and the source's header fields (resolution included),
// allocated with olvo_init's allocator and owned by the caller. *status (preset to
// 0 by the caller) gets 0 or a negative result; other depths give null and
// OSTIMAR_E_ARGUMENT.
BITMAPINFOHEADER* olvo_decolor(const BITMAPINFOHEADER* image, std::int32_t* status);

// ---------------------------------------------------------------------------
// Segmentation and counting: one handle per image view. The library keeps a copy
// of the input image, the categories of the last olvo_segm_pro, the split lines and
// the states recorded under ids, the count region and the objects. Calls that take
// an image render their result into it: the input with every category's objects
// painted in its colour (outlines, filled or not at all, by the settings' os), later
// categories over earlier ones. That image is the view's, of the size and depth
// given to olvo_segm_init; another is refused with OSTIMAR_E_ARGUMENT and left
// alone. Levels are in the image's own scale: 0..255 for 24-bit images, 0..1023,
// 4095, 16383 or 65535 for the deep ones. A handle of 0, or one not given or
// already ended, is refused by every call. A failing call changes nothing.

using OlvoSegmHandle = std::intptr_t; // 0: no segmentation

// How objects are painted and found, passed by value as 12 bytes.
struct SegmSettings
{
    std::int32_t os;        // 0 outlines, 1 filled objects, 2 none
    std::int32_t withholes; // non-zero: objects keep their holes
    std::int32_t shape;     // fitted shape: 0 none, 1 circle, 2 ellipse
};
static_assert(sizeof(SegmSettings) == 12);

// A colour box of the colour-cube method: the levels it spans and whether it
// removes colours (invert 1) or adds them (0).
struct SegmCubeRange
{
    std::int32_t rmin, rmax, gmin, gmax, bmin, bmax;
    std::int32_t invert;
};
static_assert(sizeof(SegmCubeRange) == 28);

// One counting method (a category's parameters).
struct SegmMethodBlock
{
    std::int32_t enable; // 0: the category takes no part, but keeps its index
    std::int32_t method; // 0 RGB histogram, 1 HSV histogram, 2 colour cube, 3 watershed,
                         // 4 Otsu dark, 5 Otsu bright
    std::int32_t rmin, rmax, gmin, gmax, bmin, bmax; // methods 0 and 1 (HSV: value, saturation, hue)
    std::uint32_t cubeCount;                         // method 2: number of cube ranges
    const SegmCubeRange* cubes;                      // valid for the call only; null when none
};
static_assert(offsetof(SegmMethodBlock, cubeCount) == 32);
static_assert(sizeof(void*) != 8 || (offsetof(SegmMethodBlock, cubes) == 40 && sizeof(SegmMethodBlock) == 48));

// How a category is painted and which objects it keeps.
struct SegmRenderBlock
{
    std::uint32_t blue, green, red; // the category's colour in the image's levels
    std::uint32_t reserved0;
    double largestArea, smallestArea;           // square pixels
    double largestPerimeter, smallestPerimeter; // pixels
    std::uint32_t labelColor;                   // 0x00BBGGRR
    std::uint32_t reserved1;
};
static_assert(sizeof(SegmRenderBlock) == 56);
static_assert(offsetof(SegmRenderBlock, largestArea) == 16 && offsetof(SegmRenderBlock, labelColor) == 48);

// One counted object.
struct CountObject
{
    std::int32_t id;       // 1..n in the order delivered: by category, then by centre
                           // top to bottom and left to right
    std::int32_t category; // index of its method in the last olvo_segm_pro
    float labelX, labelY;  // the object's centre: column, and row counted from the bottom
    float shapeA, shapeB;  // fitted circle radius (B 0), or the ellipse's semi-axes
                           // (larger first); 0 without a fitted shape
    double meanIntensity;  // mean (30 R + 59 G + 11 B) / 100 of its input pixels
    double area;      // square pixels, inside the outline less the kept holes
    double perimeter; // pixels, the length of the outer outline
};
static_assert(sizeof(CountObject) == 48);
static_assert(offsetof(CountObject, meanIntensity) == 24 && offsetof(CountObject, area) == 32 &&
              offsetof(CountObject, perimeter) == 40);

// A point of a split stroke, rows counted from the bottom of the image.
struct OlvoPoint
{
    std::int32_t x, y;
};
static_assert(sizeof(OlvoPoint) == 8);

// Starts a segmentation of a 24-bit or deep image; 0 for no image, another depth,
// settings out of range, or no memory.
OlvoSegmHandle olvo_segm_init(BITMAPINFOHEADER* image, SegmSettings settings);
// Ends it (0 is fine).
void olvo_segm_fini(OlvoSegmHandle handle);
// With (null, 0) records the current state (its split lines) under id; with a
// stroke of at least 2 points adds a split line under id (an id not used for a line
// before), counts again, renders the result and records the new state under id.
// Lines and states stay under their ids for the segmentation's life.
std::int32_t olvo_segm_split_add(OlvoSegmHandle handle, BITMAPINFOHEADER* image, const OlvoPoint* points,
                                 std::int32_t count, std::int32_t id);
// Returns to the state recorded under id and renders it.
std::int32_t olvo_segm_split_uid(OlvoSegmHandle handle, BITMAPINFOHEADER* image, std::int32_t id);
// Removes the split line of id from the current state, counts again and renders.
std::int32_t olvo_segm_split_del(OlvoSegmHandle handle, BITMAPINFOHEADER* image, std::int32_t id);
// Runs count categories, every one in order (n may be 0 with both arrays null): a
// category with enable 0, an unknown method, or a cube count with a null pointer
// finds nothing but keeps its index. The objects are each method's 8-connected
// regions, their holes filled unless withholes, cut by the split lines, limited to
// the count region and to the render block's area and perimeter limits. Renders.
std::int32_t olvo_segm_pro(OlvoSegmHandle handle, BITMAPINFOHEADER* image, std::int32_t count,
                           const SegmMethodBlock* methods, const SegmRenderBlock* renders);
// Renders one method's result alone (a preview) into the image; the current
// result stays.
std::int32_t olvo_segm_render(OlvoSegmHandle handle, BITMAPINFOHEADER* image, SegmMethodBlock method,
                              SegmRenderBlock render);
// Renders the current result into the image.
std::int32_t olvo_segm_outimg(OlvoSegmHandle handle, BITMAPINFOHEADER* image);
// Puts the input image back.
std::int32_t olvo_segm_inimg(OlvoSegmHandle handle, BITMAPINFOHEADER* image);
// Drops the category at index (the later ones move down one) and renders.
std::int32_t olvo_segm_del(OlvoSegmHandle handle, BITMAPINFOHEADER* image, std::int32_t index);
// Evaluates the result again with other settings and renders it.
std::int32_t olvo_segm_global(OlvoSegmHandle handle, BITMAPINFOHEADER* image, SegmSettings settings);
// Limits the count to a region: columns x0 up to x1 and rows y0 up to y1 counted
// from the bottom row, x1 and y1 not included; four zeros: the whole image. 1 when
// the region changed (the result is counted again and rendered), 0 when it is the
// region in force or there is no segmentation, negative for an image that does not
// fit.
std::int32_t olvo_segm_roi(OlvoSegmHandle handle, BITMAPINFOHEADER* image, std::int32_t x0, std::int32_t y0,
                           std::int32_t x1, std::int32_t y1);
// The counted objects: returns n and sets *objects to a malloc'ed block of n
// records (the caller frees it with free); n <= 0 means none and *objects is null.
// *totalArea (when not null) gets the pixel area of the count region.
std::int32_t olvo_segm_result(OlvoSegmHandle handle, double* totalArea, CountObject** objects);
// The colour at (x, y), row from the top, averaged over the neighbourhood (0 the
// pixel, 1 3 x 3, 2 5 x 5, clipped at the edges): red, green, blue (rgb 1) or hue,
// saturation, value (rgb 0; the hue's full turn spans the image's levels), all in
// the image's levels. 1 with a value; 0 for a point outside the image, which leaves
// the outputs as they are.
std::int32_t olvo_segm_pos(OlvoSegmHandle handle, std::int32_t rgb, std::int32_t x, std::int32_t y,
                           std::int32_t neighbourhood, std::int32_t* c0, std::int32_t* c1, std::int32_t* c2);
// Fill three consecutive planes of levels floats each (levels = 256 times the
// image's level scale) with the histograms of the input image's channels (red,
// green, blue; or value, saturation, hue), and three suggested levels in the same
// order (Otsu's threshold of each channel; suggested may be null).
std::int32_t olvo_segm_histogram_rgb(OlvoSegmHandle handle, float* planes, std::int32_t* suggested);
std::int32_t olvo_segm_histogram_hsv(OlvoSegmHandle handle, float* planes, std::int32_t* suggested);
// Draws one 1-pixel segment of a split stroke (rows from the bottom) into the
// image, clipped to it, in the colour blue, green, red in the image's levels (the
// view passes 0, 0, 0: black). 8-bit grey, 24, 32 bits and deep.
std::int32_t olvo_line(BITMAPINFOHEADER* image, OlvoPoint from, OlvoPoint to, std::int32_t blue,
                       std::int32_t green, std::int32_t red);

// ---------------------------------------------------------------------------
// Merges and alignment

// Stitching progress in percent (non-decreasing, 100 at the end of a success),
// called on the calling thread with the user value given to olvo_stitch.
using OlvoStitchProgress = std::int32_t (*)(void* user, std::int32_t percent);

// Stitches count (at least 2) images into a new image owned by the caller, or null.
// The images share one bit count and may differ in size: 8-bit (grey or any other
// table), 24-bit or a high-depth form. The result keeps the form: 8-bit grey stays
// grey, an 8-bit image with another table is stitched through its table into 24
// bits, high-depth images are composed in 16-bit precision (48-bit ones lose their
// lowest bit in the blend).
// Options, each clamped to its range:
// - projection 0..6: plane, cylindrical, spherical, fisheye, stereographic,
//   Mercator, transverse Mercator; mode is always 0 and ignored;
// - seamFinder 0..3: none, Voronoi, graph cut on colour, graph cut on colour
//   and gradient;
// - exposureCompensation 0..2: none, gain, gain in blocks;
// - bundleAdjustment 0..1: ray, reprojection;
// - matchConfidence and confidenceThreshold 1..100, in hundredths;
// - blendStrength 0..100: the multi-band blend's width in percent of the
//   panorama's diagonal scale (0 pastes along the seams without blending);
// - matchStrength 0..100: how many features each image offers to the matcher,
//   250 + 20 x matchStrength (750 at the default 25);
// - direction 0..2: wave correction horizontal, vertical, none.
// *cancel (written by another thread without a lock) is read between the stages
// and inside the long ones; once it is non-zero the call returns null soon.
BITMAPINFOHEADER* olvo_stitch(std::int32_t projection, std::int32_t mode, std::int32_t seamFinder,
                              std::int32_t exposureCompensation, std::int32_t bundleAdjustment,
                              std::int32_t matchConfidence, std::int32_t confidenceThreshold,
                              std::int32_t blendStrength, std::int32_t matchStrength,
                              BITMAPINFOHEADER* const* images, std::int32_t count, std::int32_t direction,
                              OlvoStitchProgress progress, void* user, const volatile std::int32_t* cancel);
// Fuses count (at least 2) exposures of one scene (exposure fusion: only the
// pixels are known, not the exposure times) into a new image owned by the caller,
// of the same size and form as the inputs (which must all agree), or null.
BITMAPINFOHEADER* olvo_hdr(BITMAPINFOHEADER* const* images, std::int32_t count);
// Aligns the 24-bit rows of a private copy of an image to the reference rows (same
// width and height, bottom-up, padded to 4 bytes) in place: a translation found by
// phase correlation, refined for a small rotation. 0 on success; a negative value,
// with the rows untouched, when no alignment is found.
std::int32_t olvo_matcher(std::uint8_t* copy, const std::uint8_t* reference, std::int32_t width,
                          std::int32_t height);
// The index of the image with the most detail among count 24-bit images of one
// size (rows padded to 4 bytes), the one to take as reference; 0 or less keeps the
// given order.
std::int32_t olvo_entropy(const std::uint8_t* const* images, std::int32_t count, std::int32_t width,
                          std::int32_t height);

// ---------------------------------------------------------------------------
// Test hook: the next working allocation of the library fails (once).
void olvo_test_fail_next_allocation();

} // extern "C"

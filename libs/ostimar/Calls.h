/*
 * Holds the library's C interface as a single macro table, so the code that forwards calls and the
 * code that exports them are generated from the same rows and cannot drift apart. The table
 * produces nothing by itself: a user defines a macro taking five arguments, passes its name to
 * OSTIMAR_CALLS, and gets one expansion per row. From a row, return type, name and parameters join
 * into a function head, while name and arguments join into a matching call. A new or changed call
 * therefore needs its header declaration and its row edited together, with the arguments in the
 * same order as the parameters.
 */
#pragma once
// Every call of the image-processing library's C interface (ostimar.h, olvo.h), once:
//
//   X(return type, name, (parameters), (arguments), failure)
//
// The program links stubs made from this list (ModuleStubs.cpp), which open the
// library's module on first use and pass each call on to it; the module exports
// the calls listed here (ModuleExports.cpp). A stub's parameters that differ from
// its header's declaration do not compile, and a call the headers declare but the
// list lacks has no stub, so a program that makes it does not link.
//
// failure: what a stub returns when the module cannot be had, the library's own
// answer to a call that fails: OSTIMAR_E_ARGUMENT, null, 0 where 0 means "nothing"
// (no device, no handle, no value), or the stubs' helpers that also clear what the
// call hands back (NoObjects, NoImage, NoDevices).
//
// olvo_init and olvo_preload are not listed: their stubs do more than pass the
// call on (ModuleStubs.cpp).

#include "libs/ostimar/Preload.h"
#include "libs/ostimar/olvo.h"
#include "libs/ostimar/ostimar.h"

// Parameters and arguments keep their own parentheses so that their commas stay inside one macro
// argument; olvo_clahe followed by its fourth field reads olvo_clahe(image, strength). Rows
// returning void give void() as failure, because a void function may return a void expression, so
// one body with a return statement fits every row. NoImage(status) and NoObjects(objects) name
// parameters of their own row, so the failure field only compiles where those are in scope, inside
// the generated function. Each row but the last must end in a backslash, and a line comment
// between rows would swallow those after it.
#define OSTIMAR_CALLS(X) \
    X(std::int32_t, ostimar_resize, (const BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, std::int32_t mode), \
      (source, target, mode), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, ostimar_demosaic, \
      (const void* raw, void* bgr, std::int32_t width, std::int32_t height, std::uint8_t bits, std::uint32_t pattern, \
       std::int32_t reserved, std::int32_t method), \
      (raw, bgr, width, height, bits, pattern, reserved, method), OSTIMAR_E_ARGUMENT) \
    X(OstimarEdf, ostimar_edf_new, \
      (std::int32_t method, OstimarEdfDataReady dataReady, OstimarEdfError error, void* view), \
      (method, dataReady, error, view), nullptr) \
    X(std::int32_t, ostimar_edf_start, (OstimarEdf stacker), (stacker), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, ostimar_edf_readdata, (OstimarEdf stacker, std::uint8_t* pixels, std::int32_t rowBytes), \
      (stacker, pixels, rowBytes), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, ostimar_edf_stop, (OstimarEdf stacker), (stacker), OSTIMAR_E_ARGUMENT) \
    X(void, ostimar_edf_delete, (OstimarEdf stacker), (stacker), void()) \
    X(OstimarStitch, ostimar_stitch_new, \
      (std::int32_t mode, std::int32_t liveWidth, std::int32_t liveHeight, std::uint32_t background, \
       OstimarStitchResult result, OstimarStitchStatus status, void* view), \
      (mode, liveWidth, liveHeight, background, result, status, view), nullptr) \
    X(std::int32_t, ostimar_stitch_start, (OstimarStitch stitcher), (stitcher), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, ostimar_stitch_readdata, \
      (OstimarStitch stitcher, std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t sourceX, \
       std::int32_t sourceY, std::int32_t sourceWidth, std::int32_t sourceHeight), \
      (stitcher, pixels, width, height, sourceX, sourceY, sourceWidth, sourceHeight), OSTIMAR_E_ARGUMENT) \
    X(BITMAPINFOHEADER*, ostimar_stitch_stop, (OstimarStitch stitcher, std::int32_t keep, std::int32_t autoCrop), \
      (stitcher, keep, autoCrop), nullptr) \
    X(void, ostimar_stitch_delete, (OstimarStitch stitcher), (stitcher), void()) \
    X(OstimarLiveStack, ostimar_livestack_new, \
      (std::int32_t mode, std::int32_t type, OstimarLiveStackResult result, void* context), \
      (mode, type, result, context), nullptr) \
    X(std::int32_t, ostimar_livestack_setalign, (OstimarLiveStack stack, std::int32_t align), (stack, align), \
      OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, ostimar_livestack_setnum, (OstimarLiveStack stack, std::int32_t frames), (stack, frames), \
      OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, ostimar_livestack_start, (OstimarLiveStack stack), (stack), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, ostimar_livestack_stop, (OstimarLiveStack stack), (stack), OSTIMAR_E_ARGUMENT) \
    X(void, ostimar_livestack_delete, (OstimarLiveStack stack), (stack), void()) \
    X(std::int32_t, ostimar_livestack_add, \
      (OstimarLiveStack stack, const std::uint8_t* pixels, std::int32_t width, std::int32_t height, \
       std::int32_t bitsPerPixel), \
      (stack, pixels, width, height, bitsPerPixel), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_has_opencl, (), (), 0) \
    X(std::int32_t, olvo_use_opencl, (), (), 0) \
    X(void, olvo_set_opencl, (std::int32_t on), (on), void()) \
    X(void, olvo_opencl_set_device, (const char* deviceId), (deviceId), void()) \
    X(const OlvoOpenclDevice*, olvo_opencl_enum_device, (), (), NoDevices()) \
    X(std::int32_t, olvo_nlm, \
      (BITMAPINFOHEADER* image, float h, float hColor, std::int32_t templateSize, std::int32_t searchSize), \
      (image, h, hColor, templateSize, searchSize), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_bm3d, (BITMAPINFOHEADER* image, float strength, std::int32_t block, std::int32_t search), \
      (image, strength, block, search), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_bilateral, (BITMAPINFOHEADER* image, std::int32_t valueDomain, std::int32_t spaceDomain), \
      (image, valueDomain, spaceDomain), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_clahe, (BITMAPINFOHEADER* image, std::int32_t strength), (image, strength), \
      OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_unsharp_mask, \
      (BITMAPINFOHEADER* image, std::int32_t radius, std::int32_t amount, std::int32_t threshold), \
      (image, radius, amount, threshold), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_llc, (BITMAPINFOHEADER* image, std::int32_t strength), (image, strength), \
      OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_detailenhance, (BITMAPINFOHEADER* image, std::int32_t spatial, std::int32_t range), \
      (image, spatial, range), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_edgepreservingsmooth, \
      (BITMAPINFOHEADER* image, std::int32_t kind, std::int32_t spatial, std::int32_t range), \
      (image, kind, spatial, range), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_awf, (BITMAPINFOHEADER* image), (image), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_laplaciansharp, (BITMAPINFOHEADER* image), (image), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_amsr, (BITMAPINFOHEADER* image), (image), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_deinterlace, (BITMAPINFOHEADER* image), (image), OSTIMAR_E_ARGUMENT) \
    X(BITMAPINFOHEADER*, olvo_decolor, (const BITMAPINFOHEADER* image, std::int32_t* status), (image, status), \
      NoImage(status)) \
    X(OlvoSegmHandle, olvo_segm_init, (BITMAPINFOHEADER* image, SegmSettings settings), (image, settings), 0) \
    X(void, olvo_segm_fini, (OlvoSegmHandle handle), (handle), void()) \
    X(std::int32_t, olvo_segm_split_add, \
      (OlvoSegmHandle handle, BITMAPINFOHEADER* image, const OlvoPoint* points, std::int32_t count, std::int32_t id), \
      (handle, image, points, count, id), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_segm_split_uid, (OlvoSegmHandle handle, BITMAPINFOHEADER* image, std::int32_t id), \
      (handle, image, id), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_segm_split_del, (OlvoSegmHandle handle, BITMAPINFOHEADER* image, std::int32_t id), \
      (handle, image, id), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_segm_pro, \
      (OlvoSegmHandle handle, BITMAPINFOHEADER* image, std::int32_t count, const SegmMethodBlock* methods, \
       const SegmRenderBlock* renders), \
      (handle, image, count, methods, renders), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_segm_render, \
      (OlvoSegmHandle handle, BITMAPINFOHEADER* image, SegmMethodBlock method, SegmRenderBlock render), \
      (handle, image, method, render), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_segm_outimg, (OlvoSegmHandle handle, BITMAPINFOHEADER* image), (handle, image), \
      OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_segm_inimg, (OlvoSegmHandle handle, BITMAPINFOHEADER* image), (handle, image), \
      OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_segm_del, (OlvoSegmHandle handle, BITMAPINFOHEADER* image, std::int32_t index), \
      (handle, image, index), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_segm_global, (OlvoSegmHandle handle, BITMAPINFOHEADER* image, SegmSettings settings), \
      (handle, image, settings), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_segm_roi, \
      (OlvoSegmHandle handle, BITMAPINFOHEADER* image, std::int32_t x0, std::int32_t y0, std::int32_t x1, \
       std::int32_t y1), \
      (handle, image, x0, y0, x1, y1), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_segm_result, (OlvoSegmHandle handle, double* totalArea, CountObject** objects), \
      (handle, totalArea, objects), NoObjects(objects)) \
    X(std::int32_t, olvo_segm_pos, \
      (OlvoSegmHandle handle, std::int32_t rgb, std::int32_t x, std::int32_t y, std::int32_t neighbourhood, \
       std::int32_t* c0, std::int32_t* c1, std::int32_t* c2), \
      (handle, rgb, x, y, neighbourhood, c0, c1, c2), 0) \
    X(std::int32_t, olvo_segm_histogram_rgb, (OlvoSegmHandle handle, float* planes, std::int32_t* suggested), \
      (handle, planes, suggested), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_segm_histogram_hsv, (OlvoSegmHandle handle, float* planes, std::int32_t* suggested), \
      (handle, planes, suggested), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_line, \
      (BITMAPINFOHEADER* image, OlvoPoint from, OlvoPoint to, std::int32_t blue, std::int32_t green, \
       std::int32_t red), \
      (image, from, to, blue, green, red), OSTIMAR_E_ARGUMENT) \
    X(BITMAPINFOHEADER*, olvo_stitch, \
      (std::int32_t projection, std::int32_t mode, std::int32_t seamFinder, std::int32_t exposureCompensation, \
       std::int32_t bundleAdjustment, std::int32_t matchConfidence, std::int32_t confidenceThreshold, \
       std::int32_t blendStrength, std::int32_t matchStrength, BITMAPINFOHEADER* const* images, std::int32_t count, \
       std::int32_t direction, OlvoStitchProgress progress, void* user, const volatile std::int32_t* cancel), \
      (projection, mode, seamFinder, exposureCompensation, bundleAdjustment, matchConfidence, confidenceThreshold, \
       blendStrength, matchStrength, images, count, direction, progress, user, cancel), \
      nullptr) \
    X(BITMAPINFOHEADER*, olvo_hdr, (BITMAPINFOHEADER* const* images, std::int32_t count), (images, count), nullptr) \
    X(std::int32_t, olvo_matcher, \
      (std::uint8_t* copy, const std::uint8_t* reference, std::int32_t width, std::int32_t height), \
      (copy, reference, width, height), OSTIMAR_E_ARGUMENT) \
    X(std::int32_t, olvo_entropy, \
      (const std::uint8_t* const* images, std::int32_t count, std::int32_t width, std::int32_t height), \
      (images, count, width, height), OSTIMAR_E_ARGUMENT) \
    X(void, olvo_test_fail_next_allocation, (), (), void())

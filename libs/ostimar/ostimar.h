#pragma once
// The image-processing library: operations on packed images (a 40-byte bitmap
// header, the colour table and bottom-up rows padded to 4 bytes) and on raw
// mosaics, and the live objects (focus stacking, stitching and stacking of live
// frames). Results are 0 or positive on success; negative codes report failures.
// Every call has C linkage so that another implementation can stand in for this
// one; none throws. The processing calls are in olvo.h.

#include <cstdint>

struct BITMAPINFOHEADER;

extern "C" {

constexpr std::int32_t OSTIMAR_E_ARGUMENT = -1; // missing image or unsupported form
constexpr std::int32_t OSTIMAR_E_MEMORY = -2;   // the working memory could not be had

// Resamples the pixels of `source` into `target`, whose header already holds the
// new width and height; both are 24-bit images. Mode 0 averages the covered source
// area when reducing and interpolates linearly when enlarging. The target's header
// and the pixels of the source are left as they are.
std::int32_t ostimar_resize(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* target, std::int32_t mode);

// Demosaicing methods.
enum : std::int32_t {
    OSTIMAR_DEMOSAIC_BILINEAR = 0,
    OSTIMAR_DEMOSAIC_VNG = 1,        // variable number of gradients; 8-bit samples only
    OSTIMAR_DEMOSAIC_EDGE_AWARE = 2,
};

// Turns a raw mosaic into B, G, R pixels.
// - raw: width x height samples, rows packed, 1 byte a sample for up to 8 bits,
//   else 2 (little-endian, significant bits at the bottom).
// - bgr: the pixel area of an image of the same size and row order, rows padded to
//   4 bytes: 24 bits a pixel for up to 8 bits a sample, else 48 (the samples keep
//   their bit depth).
// - pattern: the camera SDK's mosaic code of the 2 x 2 cell at the start of the
//   buffer, named column by column ("GRBG": G and R in the first column); "YYYY"
//   for a monochrome sensor, whose samples are copied to all three channels.
// - reserved: 0.
// - method: OSTIMAR_DEMOSAIC_*; VNG with more than 8 bits a sample falls back to
//   bilinear.
// Returns 0, or OSTIMAR_E_ARGUMENT for a size, depth, pattern or method it cannot
// take.
std::int32_t ostimar_demosaic(const void* raw, void* bgr, std::int32_t width, std::int32_t height,
                              std::uint8_t bits, std::uint32_t pattern, std::int32_t reserved,
                              std::int32_t method);

// ---------------------------------------------------------------------------
// Live objects. Each is made, started, read, stopped and deleted on the UI thread;
// each works on a thread of its own, and its callbacks run there, never on the
// caller's thread, and must not touch a window. Frames reach the focus stacker and
// the stitcher through the feeds of olvo_init, the stack through
// ostimar_livestack_add: these copy the frame and return at once; at most one
// frame waits, a newer one replaces it. Frames are the capture library's rows:
// bottom-up, padded to 4 bytes, B, G, R bytes or three 16-bit samples. An object
// takes the size of its first frame and ignores frames of another size. Once _stop
// has returned no callback runs or starts and frames are ignored; _stop never
// waits for a caller that is feeding a frame. An object starts once. _delete frees
// everything. A zero or unknown handle is ignored by every call and by the feeds.

using OstimarEdf = void*;
using OstimarStitch = void*;
using OstimarLiveStack = void*;

// Live focus stacking, over a local contrast measure (the squared Laplacian of the
// grey levels averaged over a small neighbourhood). Methods: 0 contrast maximum
// (each pixel from the frame where the measure was highest), 1 weighted average
// (all frames weighted by the square of the measure), 2 smoothed decision (like 0
// with the map of winning areas smoothed before blending, which hides seams).
// Frames of 16 bits a channel are reduced to 8. dataReady(view): a new stacked
// image can be read; error(view, code): 2 out of memory, 1 another failure.
using OstimarEdfDataReady = void (*)(void* view);
using OstimarEdfError = void (*)(void* view, std::int32_t code);
// method 0..2; null when the stacker cannot be made.
OstimarEdf ostimar_edf_new(std::int32_t method, OstimarEdfDataReady dataReady, OstimarEdfError error, void* view);
std::int32_t ostimar_edf_start(OstimarEdf stacker);
// Copies the current stacked image (24-bit, the frames' size) into the caller's
// rows (bottom-up, rowBytes apart, at most rowBytes bytes of each);
// OSTIMAR_E_ARGUMENT while no frame has been stacked.
std::int32_t ostimar_edf_readdata(OstimarEdf stacker, std::uint8_t* pixels, std::int32_t rowBytes);
std::int32_t ostimar_edf_stop(OstimarEdf stacker);
void ostimar_edf_delete(OstimarEdf stacker);

// Live stitching. The canvas starts at 4W x 4H with the first frame at (2W, 2H)
// and grows when frames reach past its edge; each frame is registered against the
// canvas around its last place and merged when it shares enough with it. The
// result callback reports after each frame: the view; a, b the place of the first
// frame on the current canvas; the canvas size; c, d 0; the spare 0; the frame's
// place (x of its left column, y of its lowest row from the canvas's bottom row);
// the state (1 registered, 2 uncertain: shown but not merged, 3 lost: the last
// place, 4 registered but not merged: too little in common with the canvas); the
// score 0..1; whether the canvas content changed and whether it was resized.
// status(view, code): 1 failure, 2 the canvas cannot grow (out of memory), 4 a
// frame cannot be worked on (out of memory), 3 while the canvas grows, 0 after.
using OstimarStitchResult = void (*)(void* view, std::intptr_t a, std::intptr_t b, std::int32_t canvasWidth,
                                     std::int32_t canvasHeight, std::intptr_t c, std::intptr_t d,
                                     std::int32_t spare, std::int32_t frameX, std::int32_t frameY,
                                     std::int32_t state, float score, std::int32_t contentChanged,
                                     std::int32_t resized);
using OstimarStitchStatus = void (*)(void* view, std::int32_t code);
// mode 0 or 1 (both work alike); the live frame size, which frames must have;
// the background of uncovered canvas: 0 a chequer pattern, 1 white, 2 black. Null
// when the stitcher cannot be made.
OstimarStitch ostimar_stitch_new(std::int32_t mode, std::int32_t liveWidth, std::int32_t liveHeight,
                                 std::uint32_t background, OstimarStitchResult result,
                                 OstimarStitchStatus status, void* view);
std::int32_t ostimar_stitch_start(OstimarStitch stitcher);
// Renders the canvas area (sourceX, sourceY from the canvas's bottom row, source
// size) scaled into 24-bit rows of width x height (bottom-up, padded to 4 bytes);
// uncovered canvas shows the background.
std::int32_t ostimar_stitch_readdata(OstimarStitch stitcher, std::uint8_t* pixels, std::int32_t width,
                                     std::int32_t height, std::int32_t sourceX, std::int32_t sourceY,
                                     std::int32_t sourceWidth, std::int32_t sourceHeight);
// Stops; with keep non-zero returns the panorama (cropped to the bounding box of
// the covered canvas when autoCrop is non-zero, else the whole canvas, uncovered
// parts in the background) as a new 24-bit image from olvo_init's allocator,
// owned by the caller; else, or when nothing was stitched, null.
BITMAPINFOHEADER* ostimar_stitch_stop(OstimarStitch stitcher, std::int32_t keep, std::int32_t autoCrop);
void ostimar_stitch_delete(OstimarStitch stitcher);

// Live stacking: the last N frames summed (clipped at full scale) or averaged,
// each aligned first when alignment is on: planets on the disc (centroid, then
// phase correlation), deep sky on the stars (matched by their triangles, a
// similarity transform). Turning alignment on or off starts a new stack. The
// result callback runs after each frame with the context, the stacked rows (the
// frames' form, bottom-up, padded to 4 bytes; valid during the call), their width
// and height, the status and the bits per pixel: status 0 with 24 or 48 when a
// stacked image is ready; null, 0, 0 and bit count 0 with status 1 (a frame of
// another form or size than the first), 2 (a deep-sky frame with too few stars)
// or 3 (its stars match nothing).
using OstimarLiveStackResult = void (*)(void* context, const std::uint8_t* pixels, std::int32_t width,
                                        std::int32_t height, std::int32_t status, std::int32_t bitsPerPixel);
// mode 1 additive, 2 average; type 1 planet, 2 deep sky. Null when it cannot be made.
OstimarLiveStack ostimar_livestack_new(std::int32_t mode, std::int32_t type, OstimarLiveStackResult result,
                                       void* context);
// Alignment on (non-zero) or off, also while running.
std::int32_t ostimar_livestack_setalign(OstimarLiveStack stack, std::int32_t align);
// Frames per stack, 1..99 (10 until set), also while running.
std::int32_t ostimar_livestack_setnum(OstimarLiveStack stack, std::int32_t frames);
std::int32_t ostimar_livestack_start(OstimarLiveStack stack);
std::int32_t ostimar_livestack_stop(OstimarLiveStack stack);
void ostimar_livestack_delete(OstimarLiveStack stack);
// Queues a frame as the capture library's frame tap received it (B, G, R rows,
// bottom-up, padded to 4 bytes; 24 or 48 bits a pixel).
std::int32_t ostimar_livestack_add(OstimarLiveStack stack, const std::uint8_t* pixels, std::int32_t width,
                                   std::int32_t height, std::int32_t bitsPerPixel);

} // extern "C"

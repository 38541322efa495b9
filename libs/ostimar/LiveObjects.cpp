// The live objects: focus stacking, stitching and stacking of live frames, and
// the two frame feeds of olvo_init's table. Every call looks its handle up among
// the objects that exist, so a zero, unknown or deleted handle is refused.

#include "libs/ostimar/live/Feeds.h"
#include "libs/ostimar/live/FocusStacker.h"
#include "libs/ostimar/live/LiveStack.h"
#include "libs/ostimar/live/LiveStitcher.h"
#include "libs/ostimar/olvo.h"
#include "libs/ostimar/ostimar.h"

#include <new>

using namespace ostimar::live;

namespace {

// Builds an object of type T from the forwarded arguments and hands it to Register, whose return
// value becomes the caller's handle. The constructor and Register both run inside the try, so a
// failure in either, lack of memory included, becomes a null handle and no exception crosses the C
// interface.
template <class T, class... Args>
void* Make(Args&&... args) noexcept
{
    try {
        return Register(std::make_shared<T>(std::forward<Args>(args)...));
    } catch (...) {
        return nullptr;
    }
}

// The frame hook's four values: pixels, width, height, bits per channel (8 or 16).
int Feed(void* object, Kind kind, std::uintptr_t pixels, std::uintptr_t width, std::uintptr_t height,
         std::uintptr_t bitsPerChannel)
{
    // The shared pointer keeps the object alive until Offer returns, even if another thread
    // deletes the handle meanwhile.
    const std::shared_ptr<LiveObject> live = Find(object, kind);
    // The hook passes sizes as pointer-wide unsigned values; refusing anything above 0x7FFFFFFF
    // keeps the casts to 32-bit signed below from changing them.
    if (!live || (bitsPerChannel != 8 && bitsPerChannel != 16) || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return OSTIMAR_E_ARGUMENT;
    // Offer takes bits per pixel, and a hook frame has three channels: 8 bits per channel becomes
    // 24, 16 becomes 48.
    return live->Offer(reinterpret_cast<const std::uint8_t*>(pixels), std::int32_t(width), std::int32_t(height),
                       std::int32_t(bitsPerChannel * 3))
               ? 0
               : OSTIMAR_E_ARGUMENT;
}

// Takes the object out of the register before stopping it, so that no new call can find it while
// it stops. A handle that yields no object is ignored.
void Delete(void* handle, Kind kind)
{
    if (const std::shared_ptr<LiveObject> object = Unregister(handle, kind))
        object->Stop(); // a feed still holding it frees it when done
}

// An unknown handle and an object whose Start refuses give the same error code.
std::int32_t StartOf(void* handle, Kind kind)
{
    const std::shared_ptr<LiveObject> object = Find(handle, kind);
    return object && object->Start() ? 0 : OSTIMAR_E_ARGUMENT;
}

// The object stays registered, unlike after Delete, so its handle can still be used after the
// stop.
std::int32_t StopOf(void* handle, Kind kind)
{
    const std::shared_ptr<LiveObject> object = Find(handle, kind);
    if (!object)
        return OSTIMAR_E_ARGUMENT;
    object->Stop();
    return 0;
}

} // namespace

namespace ostimar {

// The four values are those of Feed, in its order; the last argument is ignored.
int FeedStitcher(void* object, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c, std::uintptr_t d, int)
{
    return Feed(object, Kind::Stitch, a, b, c, d);
}

int FeedFocusStacker(void* object, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c, std::uintptr_t d, int)
{
    return Feed(object, Kind::FocusStack, a, b, c, d);
}

} // namespace ostimar

extern "C" {

// Null means either a method outside 0 to 2 or a failed construction; the caller cannot tell
// which.
OstimarEdf ostimar_edf_new(std::int32_t method, OstimarEdfDataReady dataReady, OstimarEdfError error, void* view)
{
    if (method < 0 || method > 2)
        return nullptr;
    return Make<FocusStacker>(method, dataReady, error, view);
}

std::int32_t ostimar_edf_start(OstimarEdf stacker)
{
    return StartOf(stacker, Kind::FocusStack);
}

std::int32_t ostimar_edf_readdata(OstimarEdf stacker, std::uint8_t* pixels, std::int32_t rowBytes)
{
    const auto object = FindAs<FocusStacker>(stacker, Kind::FocusStack);
    return object ? object->ReadData(pixels, rowBytes) : OSTIMAR_E_ARGUMENT;
}

std::int32_t ostimar_edf_stop(OstimarEdf stacker)
{
    return StopOf(stacker, Kind::FocusStack);
}

void ostimar_edf_delete(OstimarEdf stacker)
{
    Delete(stacker, Kind::FocusStack);
}

OstimarStitch ostimar_stitch_new(std::int32_t, std::int32_t liveWidth, std::int32_t liveHeight,
                                 std::uint32_t background, OstimarStitchResult result, OstimarStitchStatus status,
                                 void* view)
{
    // Each live side must lie in 16 to 65536. As background is unsigned, the one upper bound also
    // refuses a negative number passed by a C caller.
    if (liveWidth < 16 || liveHeight < 16 || liveWidth > (1 << 16) || liveHeight > (1 << 16) || background > 2)
        return nullptr;
    return Make<LiveStitcher>(liveWidth, liveHeight, std::int32_t(background), result, status, view);
}

std::int32_t ostimar_stitch_start(OstimarStitch stitcher)
{
    return StartOf(stitcher, Kind::Stitch);
}

std::int32_t ostimar_stitch_readdata(OstimarStitch stitcher, std::uint8_t* pixels, std::int32_t width,
                                     std::int32_t height, std::int32_t sourceX, std::int32_t sourceY,
                                     std::int32_t sourceWidth, std::int32_t sourceHeight)
{
    const auto object = FindAs<LiveStitcher>(stitcher, Kind::Stitch);
    if (!object)
        return OSTIMAR_E_ARGUMENT;
    try {
        return object->ReadData(pixels, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
    } catch (const std::bad_alloc&) {
        // This handler must come before the catch-all, or a lack of memory would be reported as a
        // bad argument.
        return OSTIMAR_E_MEMORY;
    } catch (...) {
        return OSTIMAR_E_ARGUMENT;
    }
}

// Null is not always a failure: it is also the result when keep is 0. The stitcher stays
// registered in every case and still needs ostimar_stitch_delete.
BITMAPINFOHEADER* ostimar_stitch_stop(OstimarStitch stitcher, std::int32_t keep, std::int32_t autoCrop)
{
    const auto object = FindAs<LiveStitcher>(stitcher, Kind::Stitch);
    if (!object)
        return nullptr;
    // Stopped first, whether or not the panorama is wanted, so Panorama is called on a stopped
    // stitcher.
    object->Stop();
    if (!keep)
        return nullptr;
    try {
        return object->Panorama(autoCrop != 0);
    } catch (...) {
        return nullptr;
    }
}

void ostimar_stitch_delete(OstimarStitch stitcher)
{
    Delete(stitcher, Kind::Stitch);
}

OstimarLiveStack ostimar_livestack_new(std::int32_t mode, std::int32_t type, OstimarLiveStackResult result,
                                       void* context)
{
    if ((mode != 1 && mode != 2) || (type != 1 && type != 2))
        return nullptr;
    return Make<LiveStack>(mode, type, result, context);
}

std::int32_t ostimar_livestack_setalign(OstimarLiveStack stack, std::int32_t align)
{
    const auto object = FindAs<LiveStack>(stack, Kind::Stack);
    if (!object)
        return OSTIMAR_E_ARGUMENT;
    object->SetAlign(align != 0);
    return 0;
}

std::int32_t ostimar_livestack_setnum(OstimarLiveStack stack, std::int32_t frames)
{
    const auto object = FindAs<LiveStack>(stack, Kind::Stack);
    // The frame count is limited to 1 to 99; a refused count leaves the earlier setting untouched.
    if (!object || frames < 1 || frames > 99)
        return OSTIMAR_E_ARGUMENT;
    object->SetNumber(frames);
    return 0;
}

std::int32_t ostimar_livestack_start(OstimarLiveStack stack)
{
    return StartOf(stack, Kind::Stack);
}

std::int32_t ostimar_livestack_stop(OstimarLiveStack stack)
{
    return StopOf(stack, Kind::Stack);
}

void ostimar_livestack_delete(OstimarLiveStack stack)
{
    Delete(stack, Kind::Stack);
}

// Stack frames come through this call, not through Feed, and bitsPerPixel is already per pixel, so
// it goes to Offer without the factor of three.
std::int32_t ostimar_livestack_add(OstimarLiveStack stack, const std::uint8_t* pixels, std::int32_t width,
                                   std::int32_t height, std::int32_t bitsPerPixel)
{
    const std::shared_ptr<LiveObject> object = Find(stack, Kind::Stack);
    if (!object)
        return OSTIMAR_E_ARGUMENT;
    return object->Offer(pixels, width, height, bitsPerPixel) ? 0 : OSTIMAR_E_ARGUMENT;
}

} // extern "C"

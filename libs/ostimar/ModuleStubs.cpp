// The image-processing library as the program links it: a stub for each call of
// its C interface, which opens the library's module (ModuleFile.h) on the first
// call of any and passes every call on to it. The module brings OpenCV's photo,
// stitching, calibration, feature and matching modules with it, which the loader
// would otherwise map and relocate before the program's first line. It is opened
// by the first call into it (the OpenCL probe, where the user has switched OpenCL
// on, or a user's first command); olvo_preload opens it ahead of that for a caller
// that must not wait for the loader later.
//
// Every call is looked up when the module is opened, all in one go: no later call
// asks the loader for anything, since the loader's lock may be held for a second
// by another thread loading a library, and a live thread must not wait for it.
// When the module cannot be had, standard error says so once and every call fails
// as the library reports a failure (Calls.h).

#include "libs/ostimar/Calls.h"
#include "libs/ostimar/ModuleFile.h"

#include <atomic>
#include <mutex>

namespace {

// The module's calls, null where it lacks one.
struct CallTable
{
#define OSTIMAR_ENTRY(result, name, parameters, arguments, failure) decltype(&::name) name = nullptr;
    OSTIMAR_CALLS(OSTIMAR_ENTRY)
#undef OSTIMAR_ENTRY
    decltype(&::olvo_init) olvo_init = nullptr;
    decltype(&::olvo_preload) olvo_preload = nullptr;
};

// Start-up asks for the library's feeds (olvo_init) long before the module is
// wanted: the allocator waits here for the module, which gets it as it opens, and
// the program is handed feeds of its own that pass frames on to the module's.
struct Start
{
    std::mutex mutex;
    OlvoAllocator allocator = nullptr;   // olvo_init's, once it was called
    const CallTable* calls = nullptr;    // once the module is open
    // The module's own feeds, once it started; read without the mutex by the
    // frames passed on.
    std::atomic<OlvoFrameFeed> stitchFeed{nullptr};
    std::atomic<OlvoFrameFeed> edfFeed{nullptr};
};

Start& TheStart()
{
    static Start start;
    return start;
}

// The module's olvo_init with the program's allocator; the caller holds the
// start's mutex.
void InitModule(const CallTable& calls, OlvoAllocator allocator)
{
    if (!calls.olvo_init)
        return;
    const OlvoFeedTable feeds = calls.olvo_init(allocator);
    TheStart().stitchFeed.store(feeds.stitch, std::memory_order_release);
    TheStart().edfFeed.store(feeds.edf, std::memory_order_release);
}

const CallTable* OpenModule()
{
    void* module = ostimar::OpenModuleFile();
    if (!module)
        return nullptr;
    static CallTable calls;
#define OSTIMAR_LOOK_UP(result, name, parameters, arguments, failure) \
    calls.name = reinterpret_cast<decltype(calls.name)>(ostimar::ModuleCall(module, #name));
    OSTIMAR_CALLS(OSTIMAR_LOOK_UP)
    OSTIMAR_LOOK_UP(, olvo_init, , , )
    OSTIMAR_LOOK_UP(, olvo_preload, , , )
#undef OSTIMAR_LOOK_UP
    Start& start = TheStart();
    std::lock_guard lock(start.mutex);
    start.calls = &calls;
    if (start.allocator)
        InitModule(calls, start.allocator);
    return &calls;
}

// The module's calls, opened on the first use; null when it cannot be had.
const CallTable* Module()
{
    static const CallTable* const calls = OpenModule();
    return calls;
}

int FeedStitcher(void* object, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c, std::uintptr_t d, int reserved)
{
    const OlvoFrameFeed feed = TheStart().stitchFeed.load(std::memory_order_acquire);
    return feed ? feed(object, a, b, c, d, reserved) : OSTIMAR_E_ARGUMENT;
}

int FeedFocusStacker(void* object, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c, std::uintptr_t d,
                     int reserved)
{
    const OlvoFrameFeed feed = TheStart().edfFeed.load(std::memory_order_acquire);
    return feed ? feed(object, a, b, c, d, reserved) : OSTIMAR_E_ARGUMENT;
}

// Failures of the calls that hand something back besides their result.
std::int32_t NoObjects(CountObject** objects)
{
    if (objects)
        *objects = nullptr;
    return OSTIMAR_E_ARGUMENT;
}

BITMAPINFOHEADER* NoImage(std::int32_t* status)
{
    if (status)
        *status = OSTIMAR_E_ARGUMENT;
    return nullptr;
}

const OlvoOpenclDevice* NoDevices()
{
    static constexpr OlvoOpenclDevice kEnd{nullptr, nullptr};
    return &kEnd;
}

} // namespace

extern "C" {

#define OSTIMAR_STUB(result, name, parameters, arguments, failure) \
    result name parameters \
    { \
        const CallTable* calls = Module(); \
        if (!calls || !calls->name) \
            return failure; \
        return calls->name arguments; \
    }
OSTIMAR_CALLS(OSTIMAR_STUB)
#undef OSTIMAR_STUB

OlvoFeedTable olvo_init(OlvoAllocator allocator)
{
    Start& start = TheStart();
    {
        std::lock_guard lock(start.mutex);
        start.allocator = allocator;
        if (start.calls)
            InitModule(*start.calls, allocator);
    }
    OlvoFeedTable feeds;
    feeds.stitch = &FeedStitcher;
    feeds.edf = &FeedFocusStacker;
    return feeds;
}

void olvo_preload()
{
    const CallTable* calls = Module();
    if (calls && calls->olvo_preload)
        calls->olvo_preload();
}

} // extern "C"

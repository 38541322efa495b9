// The segmentation calls of olvo.h: a table of the open segmentations by handle,
// each call run on its context with the library's error conventions.

#include "libs/ostimar/PixelBlock.h"
#include "libs/ostimar/olvo.h"
#include "libs/ostimar/segm/SegmContext.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

using ostimar::Guarded;
using ostimar::segm::SegmContext;

struct Contexts
{
    // The calls come from the UI thread; the lock only keeps a stray call from
    // another thread from meeting a context half changed.
    std::mutex mutex;
    std::map<OlvoSegmHandle, std::unique_ptr<SegmContext>> open;
    OlvoSegmHandle last = 0; // handles are never given twice
};

Contexts& Open()
{
    static Contexts contexts;
    return contexts;
}

// Runs `call` on the context of `handle`; an unknown handle gets `refused`.
template <class Call>
std::int32_t OnContext(OlvoSegmHandle handle, Call&& call, std::int32_t refused = OSTIMAR_E_ARGUMENT) noexcept
{
    return Guarded([&]() -> std::int32_t {
        Contexts& contexts = Open();
        std::lock_guard lock(contexts.mutex);
        const auto found = contexts.open.find(handle);
        if (handle == 0 || found == contexts.open.end())
            return refused;
        return call(*found->second);
    });
}

} // namespace

extern "C" {

OlvoSegmHandle olvo_segm_init(BITMAPINFOHEADER* image, SegmSettings settings)
{
    OlvoSegmHandle handle = 0;
    Guarded([&]() -> std::int32_t {
        std::unique_ptr<SegmContext> context = SegmContext::Create(image, settings);
        if (!context)
            return OSTIMAR_E_ARGUMENT;
        Contexts& contexts = Open();
        std::lock_guard lock(contexts.mutex);
        handle = ++contexts.last;
        contexts.open.emplace(handle, std::move(context));
        return 0;
    });
    return handle;
}

void olvo_segm_fini(OlvoSegmHandle handle)
{
    std::unique_ptr<SegmContext> ending;
    {
        Contexts& contexts = Open();
        std::lock_guard lock(contexts.mutex);
        const auto found = contexts.open.find(handle);
        if (found == contexts.open.end())
            return;
        ending = std::move(found->second);
        contexts.open.erase(found);
    }
}

std::int32_t olvo_segm_split_add(OlvoSegmHandle handle, BITMAPINFOHEADER* image, const OlvoPoint* points,
                                 std::int32_t count, std::int32_t id)
{
    return OnContext(handle, [&](SegmContext& c) { return c.AddSplit(image, points, count, id); });
}

std::int32_t olvo_segm_split_uid(OlvoSegmHandle handle, BITMAPINFOHEADER* image, std::int32_t id)
{
    return OnContext(handle, [&](SegmContext& c) { return c.ReturnToState(image, id); });
}

std::int32_t olvo_segm_split_del(OlvoSegmHandle handle, BITMAPINFOHEADER* image, std::int32_t id)
{
    return OnContext(handle, [&](SegmContext& c) { return c.RemoveSplit(image, id); });
}

std::int32_t olvo_segm_pro(OlvoSegmHandle handle, BITMAPINFOHEADER* image, std::int32_t count,
                           const SegmMethodBlock* methods, const SegmRenderBlock* renders)
{
    return OnContext(handle, [&](SegmContext& c) { return c.Process(image, count, methods, renders); });
}

std::int32_t olvo_segm_render(OlvoSegmHandle handle, BITMAPINFOHEADER* image, SegmMethodBlock method,
                              SegmRenderBlock render)
{
    return OnContext(handle, [&](SegmContext& c) { return c.Preview(image, method, render); });
}

std::int32_t olvo_segm_outimg(OlvoSegmHandle handle, BITMAPINFOHEADER* image)
{
    return OnContext(handle, [&](SegmContext& c) { return c.ShowResult(image); });
}

std::int32_t olvo_segm_inimg(OlvoSegmHandle handle, BITMAPINFOHEADER* image)
{
    return OnContext(handle, [&](SegmContext& c) { return c.ShowInput(image); });
}

std::int32_t olvo_segm_del(OlvoSegmHandle handle, BITMAPINFOHEADER* image, std::int32_t index)
{
    return OnContext(handle, [&](SegmContext& c) { return c.DeleteCategory(image, index); });
}

std::int32_t olvo_segm_global(OlvoSegmHandle handle, BITMAPINFOHEADER* image, SegmSettings settings)
{
    return OnContext(handle, [&](SegmContext& c) { return c.ApplySettings(image, settings); });
}

std::int32_t olvo_segm_roi(OlvoSegmHandle handle, BITMAPINFOHEADER* image, std::int32_t x0, std::int32_t y0,
                           std::int32_t x1, std::int32_t y1)
{
    // No segmentation: nothing changed, so the caller does not refresh.
    return OnContext(handle, [&](SegmContext& c) { return c.SetRegion(image, x0, y0, x1, y1); }, 0);
}

std::int32_t olvo_segm_result(OlvoSegmHandle handle, double* totalArea, CountObject** objects)
{
    if (objects)
        *objects = nullptr;
    return OnContext(handle, [&](SegmContext& c) { return c.Result(totalArea, objects); });
}

std::int32_t olvo_segm_pos(OlvoSegmHandle handle, std::int32_t rgb, std::int32_t x, std::int32_t y,
                           std::int32_t neighbourhood, std::int32_t* c0, std::int32_t* c1, std::int32_t* c2)
{
    return OnContext(handle, [&](SegmContext& c) { return c.Probe(rgb, x, y, neighbourhood, c0, c1, c2); });
}

std::int32_t olvo_segm_histogram_rgb(OlvoSegmHandle handle, float* planes, std::int32_t* suggested)
{
    return OnContext(handle, [&](SegmContext& c) { return c.Histograms(false, planes, suggested); });
}

std::int32_t olvo_segm_histogram_hsv(OlvoSegmHandle handle, float* planes, std::int32_t* suggested)
{
    return OnContext(handle, [&](SegmContext& c) { return c.Histograms(true, planes, suggested); });
}

} // extern "C"

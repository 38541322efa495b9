/*
 * Turns an image and a list of categories into masks, counted objects and a painted picture. Calls
 * that change the segmentation build a new State, mark as stale what the change outdates, and hand
 * it to Commit, which counts, replaces m_state and then renders. A mask depends only on the method
 * and the input, so it outlives changes of settings, region and splits, while an outcome does not.
 * Preview runs the same count and rendering on a temporary state. States name split lines by id;
 * the points stay in m_lines, which must hold an id before a state using it is counted.
 */
#include "libs/ostimar/segm/SegmContext.h"

#include "libs/ostimar/ParallelFor.h"
#include "libs/ostimar/segm/SegmPixels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace ostimar::segm {

namespace {

cv::Scalar RenderColour(const SegmRenderBlock& render, int maxLevel)
{
    // The comparison is unsigned and caps only the top: with maxLevel 255, a sample of 300 becomes
    // 255.
    const auto limit = [maxLevel](std::uint32_t v) { return double(std::min<std::uint32_t>(v, maxLevel)); };
    return {limit(render.blue), limit(render.green), limit(render.red)};
}

// Whether two render blocks keep the same objects (their colours may differ).
bool SameLimits(const SegmRenderBlock& a, const SegmRenderBlock& b)
{
    // Colours matter only when painting, so equal limits let Process reuse an outcome under a new
    // colour.
    return a.largestArea == b.largestArea && a.smallestArea == b.smallestArea &&
           a.largestPerimeter == b.largestPerimeter && a.smallestPerimeter == b.smallestPerimeter;
}

} // namespace

bool SegmContext::ValidSettings(const SegmSettings& settings)
{
    // withholes is not checked here because any value is accepted and reduced to 0 or 1 where
    // settings are stored.
    return settings.os >= 0 && settings.os <= 2 && settings.shape >= 0 && settings.shape <= 2;
}

std::unique_ptr<SegmContext> SegmContext::Create(const BITMAPINFOHEADER* image, const SegmSettings& settings)
{
    PixelLayout layout;
    // The order matters: layout.form means something only after ReadLayout has succeeded.
    if (!ValidSettings(settings) || !ReadLayout(image, layout) ||
        (layout.form != PixelForm::Rgb24 && layout.form != PixelForm::Deep))
        return nullptr;
    cv::Mat bgr = LoadPixels(image, layout);
    if (bgr.empty())
        return nullptr;
    // Samples of a deep image above its scale would reach past its histograms.
    if (layout.form == PixelForm::Deep)
        cv::min(bgr, cv::Scalar::all(layout.maxLevel), bgr);
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<SegmContext>(new SegmContext(layout, std::move(bgr), settings));
}

SegmContext::SegmContext(const PixelLayout& layout, cv::Mat bgr, const SegmSettings& settings)
    : m_layout(layout)
    , m_input(std::move(bgr), layout.maxLevel)
{
    m_state.settings = settings;
    m_state.settings.withholes = settings.withholes ? 1 : 0;
    m_state.region = WholeImage();
}

// Reads the layout afresh, since a later call may pass another block than the one loaded at
// creation.
bool SegmContext::Fits(const BITMAPINFOHEADER* image) const
{
    PixelLayout layout;
    return ReadLayout(image, layout) && layout.width == m_layout.width && layout.height == m_layout.height &&
           layout.bitCount == m_layout.bitCount;
}

CountConditions SegmContext::ConditionsOf(const State& state) const
{
    CountConditions conditions;
    conditions.settings = state.settings;
    conditions.region = state.region;
    // at() throws for an id without a line, which is why AddSplit stores the line before counting
    // and RemoveSplit leaves it in m_lines.
    for (std::int32_t id : state.splits)
        conditions.splits.push_back(m_lines.at(id));
    return conditions;
}

// Needed after any change of settings, splits or region, because Count skips categories still
// flagged as counted. Masks are kept, so only the object count is repeated.
void SegmContext::MarkStale(State& state)
{
    for (Category& c : state.categories) {
        c.counted = false;
        c.outcome = {};
    }
}

void SegmContext::Count(State& state)
{
    const CountConditions conditions = ConditionsOf(state);
    std::vector<Category*> pending;
    for (Category& c : state.categories) {
        if (c.counted)
            continue;
        // The grey and HSV images and the Otsu level are cached on first use without a lock.
        // Filling them here, before the threads start, keeps two categories from writing the same
        // cache at once. A disabled method needs none of them.
        if (!c.masked && c.method.block.enable)
            m_input.Prepare(c.method.block.method);
        // The pointers hold because the vector of categories is not resized during the count.
        pending.push_back(&c);
    }
    // Categories are independent: each runs on a thread of its own, and whatever
    // goes wrong in one is raised here once all are done. A lone category is run
    // here, so that its own work can still be shared among the threads (OpenCV
    // runs a parallel loop inside another on one thread).
    std::vector<std::exception_ptr> failures(pending.size());
    const auto countRange = [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            Category& c = *pending[std::size_t(i)];
            // Each index writes only its own category and its own failure slot, so the threads
            // need no lock.
            try {
                if (!c.masked) {
                    c.mask = MethodMask(c.method, m_input);
                    c.masked = true;
                }
                c.outcome = CountObjects(c.mask, m_input.Bgr(), conditions, c.render);
                c.counted = true;
            } catch (...) {
                failures[std::size_t(i)] = std::current_exception();
            }
        }
    };
    if (pending.size() == 1)
        countRange(cv::Range(0, 1));
    else
        ParallelFor(cv::Range(0, int(pending.size())), countRange);
    // With several failures, the one of the earliest category is raised and the others are
    // dropped.
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

void SegmContext::StoreRendered(const State& state, BITMAPINFOHEADER* image) const
{
    // Writing the input first wipes whatever an earlier call painted. With os 2 the picture stays
    // like that, without objects.
    StorePixels(m_input.Bgr(), image, m_layout);
    if (state.settings.os == 2)
        return;
    // The objects are painted straight into the image's rows, bottom row first: a
    // painted copy of a large picture would cost a fresh block and one more pass
    // over it on every count. Samples of a deep image on an odd address cannot be
    // seen as a matrix; they are painted on a copy.
    const int type = m_input.Bgr().type();
    auto* samples = reinterpret_cast<unsigned char*>(image) + m_layout.pixelOffset;
    // For two-byte samples the lowest bit of the OR is zero only if address and stride are both
    // even: 1000 | 30 passes, 1001 | 30 leaves a remainder of 1.
    const bool aligned = CV_ELEM_SIZE1(type) == 1 ||
                         ((reinterpret_cast<std::uintptr_t>(samples) | m_layout.stride) % CV_ELEM_SIZE1(type)) == 0;
    if (!aligned) {
        cv::Mat canvas = m_input.Bgr().clone();
        for (const Category& c : state.categories)
            Paint(c.outcome, RenderColour(c.render, m_layout.maxLevel), canvas);
        StorePixels(canvas, image, m_layout);
        return;
    }
    // This matrix only wraps the image's memory, so painting on it changes the image itself. Later
    // categories paint over earlier ones.
    cv::Mat stored(m_layout.height, m_layout.width, type, samples, m_layout.stride);
    for (const Category& c : state.categories)
        PaintBottomUp(c.outcome, RenderColour(c.render, m_layout.maxLevel), stored);
}

std::int32_t SegmContext::Commit(State state, BITMAPINFOHEADER* image)
{
    if (!Fits(image))
        return OSTIMAR_E_ARGUMENT;
    // An exception here leaves m_state as it was and the image unwritten.
    Count(state);
    m_state = std::move(state);
    // Renders from m_state because `state` has just been moved from.
    StoreRendered(m_state, image);
    return 0;
}

std::int32_t SegmContext::Process(BITMAPINFOHEADER* image, std::int32_t count, const SegmMethodBlock* methods,
                                  const SegmRenderBlock* renders)
{
    // A count of 0 may come with null arrays; it clears the categories and leaves the plain input
    // as the picture.
    if (count < 0 || (count > 0 && (!methods || !renders)) || !Fits(image))
        return OSTIMAR_E_ARGUMENT;
    State state;
    // Settings, splits and region are carried over unchanged, which is what makes the earlier
    // outcomes valid for reuse below.
    state.settings = m_state.settings;
    state.splits = m_state.splits;
    state.region = m_state.region;
    state.categories.resize(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        Category& c = state.categories[std::size_t(i)];
        // Copy takes the cube ranges into a vector of its own, so the caller's array is not needed
        // after this call.
        c.method = MethodSpec::Copy(methods[i]);
        c.render = renders[i];
        // The dialog runs every category again after any change (a new colour, a
        // name): what an unchanged category found before is taken over.
        for (const Category& before : m_state.categories) {
            if (!before.masked || !(before.method == c.method))
                continue;
            // Assigning a cv::Mat shares its pixels, so both states refer to one mask. If the
            // limits differ, only the objects are counted again from it.
            c.mask = before.mask;
            c.masked = true;
            if (before.counted && SameLimits(before.render, c.render)) {
                c.outcome = before.outcome;
                c.counted = true;
            }
            // The first category with an equal method ends the search. A twin with other limits
            // further on is not looked at; the objects are then recounted from the shared mask.
            break;
        }
    }
    return Commit(std::move(state), image);
}

std::int32_t SegmContext::Preview(BITMAPINFOHEADER* image, const SegmMethodBlock& method,
                                  const SegmRenderBlock& render)
{
    if (!Fits(image))
        return OSTIMAR_E_ARGUMENT;
    // This state is never committed, so Result and ShowResult still give the last committed
    // categories. The single category starts without a mask and is computed in full.
    State preview;
    preview.settings = m_state.settings;
    preview.splits = m_state.splits;
    preview.region = m_state.region;
    preview.categories.resize(1);
    preview.categories[0].method = MethodSpec::Copy(method);
    preview.categories[0].render = render;
    Count(preview);
    StoreRendered(preview, image);
    return 0;
}

std::int32_t SegmContext::ShowResult(BITMAPINFOHEADER* image)
{
    if (!Fits(image))
        return OSTIMAR_E_ARGUMENT;
    // No count is needed: a state becomes m_state only after Count has completed its categories.
    StoreRendered(m_state, image);
    return 0;
}

std::int32_t SegmContext::ShowInput(BITMAPINFOHEADER* image)
{
    if (!Fits(image))
        return OSTIMAR_E_ARGUMENT;
    StorePixels(m_input.Bgr(), image, m_layout);
    return 0;
}

std::int32_t SegmContext::DeleteCategory(BITMAPINFOHEADER* image, std::int32_t index)
{
    if (index < 0 || std::size_t(index) >= m_state.categories.size())
        return OSTIMAR_E_ARGUMENT;
    // The remaining categories keep their outcomes, so Commit merely repaints. Those after the
    // erased one move down by one, and so do the category numbers Result reports.
    State state = m_state;
    state.categories.erase(state.categories.begin() + index);
    return Commit(std::move(state), image);
}

std::int32_t SegmContext::ApplySettings(BITMAPINFOHEADER* image, const SegmSettings& settings)
{
    if (!ValidSettings(settings))
        return OSTIMAR_E_ARGUMENT;
    State state = m_state;
    state.settings = settings;
    state.settings.withholes = settings.withholes ? 1 : 0;
    // All outcomes depend on the settings, so every category is recounted from its kept mask.
    MarkStale(state);
    return Commit(std::move(state), image);
}

std::int32_t SegmContext::SetRegion(BITMAPINFOHEADER* image, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                    std::int32_t y1)
{
    if (!Fits(image))
        return OSTIMAR_E_ARGUMENT;
    cv::Rect region = WholeImage();
    // Four zeros stand for the whole image, not for an empty region.
    if (x0 != 0 || y0 != 0 || x1 != 0 || y1 != 0) {
        // Columns x0..x1 and rows y0..y1 counted from the bottom, the second of each
        // pair not included; in picture rows the bottom row y becomes height - 1 - y.
        const std::int64_t left = std::min(x0, x1), right = std::max(x0, x1);
        // 64-bit values keep h - low from overflowing for extreme coordinates. With height 100 and
        // y from 10 to 30, top is 70 and bottom 90, which gives 20 rows.
        const std::int64_t low = std::min(y0, y1), high = std::max(y0, y1);
        const std::int64_t h = m_layout.height;
        const std::int64_t top = std::clamp<std::int64_t>(h - high, 0, h);
        const std::int64_t bottom = std::clamp<std::int64_t>(h - low, 0, h);
        const std::int64_t l = std::clamp<std::int64_t>(left, 0, m_layout.width);
        const std::int64_t r = std::clamp<std::int64_t>(right, 0, m_layout.width);
        region = cv::Rect(int(l), int(top), int(r - l), int(bottom - top));
        // A rectangle wholly outside is clamped to no width or height. Reducing each such case to
        // one empty value makes them compare equal below.
        if (region.empty())
            region = cv::Rect();
    }
    // An unchanged region returns 0 without touching the image; a changed one returns 1 once it is
    // committed.
    if (region == m_state.region)
        return 0;
    State state = m_state;
    state.region = region;
    MarkStale(state);
    const std::int32_t r = Commit(std::move(state), image);
    return r < 0 ? r : 1;
}

std::int32_t SegmContext::AddSplit(BITMAPINFOHEADER* image, const OlvoPoint* points, std::int32_t count,
                                   std::int32_t id)
{
    // Without points, the call only records the current splits under the id; the image is not
    // looked at.
    if (count == 0) {
        m_recordedSplits[id] = m_state.splits;
        return 0;
    }
    // A line id is given once: the states recorded with it must keep their line.
    if (count < 2 || !points || m_lines.count(id) || !Fits(image))
        return OSTIMAR_E_ARGUMENT;
    std::vector<cv::Point> line;
    line.reserve(std::size_t(count));
    // Points far off the image only lengthen the line outside it; limiting them
    // keeps the row flip within the integers.
    static constexpr std::int64_t kFar = 1 << 24;
    const auto limit = [](std::int64_t v) { return int(std::clamp(v, -kFar, kFar)); };
    // Rows are flipped in 64 bits before limiting: with height 100, y 0 becomes row 99.
    for (std::int32_t i = 0; i < count; ++i)
        line.emplace_back(limit(points[i].x), limit(std::int64_t(m_layout.height) - 1 - points[i].y));
    // Must precede Commit, whose count looks the line up by id.
    m_lines[id] = std::move(line);
    State state = m_state;
    state.splits.push_back(id);
    MarkStale(state);
    std::int32_t r;
    try {
        r = Commit(std::move(state), image);
    } catch (...) {
        // Frees the id again, so that the same call can be repeated after a failure.
        m_lines.erase(id);
        throw;
    }
    // Commit has made the new list current, so the recorded state includes this line.
    m_recordedSplits[id] = m_state.splits;
    return r;
}

std::int32_t SegmContext::ReturnToState(BITMAPINFOHEADER* image, std::int32_t id)
{
    const auto recorded = m_recordedSplits.find(id);
    if (recorded == m_recordedSplits.end())
        return OSTIMAR_E_ARGUMENT;
    State state = m_state;
    // A record holds split ids only; categories, settings and region stay as they are now. If the
    // list is the same, the outcomes remain valid and the picture is just repainted.
    if (state.splits != recorded->second) {
        state.splits = recorded->second;
        MarkStale(state);
    }
    return Commit(std::move(state), image);
}

std::int32_t SegmContext::RemoveSplit(BITMAPINFOHEADER* image, std::int32_t id)
{
    if (!m_lines.count(id))
        return OSTIMAR_E_ARGUMENT;
    State state = m_state;
    const auto at = std::find(state.splits.begin(), state.splits.end(), id);
    // The line stays in m_lines and in recorded states, so ReturnToState can bring it back, and
    // AddSplit still refuses its id. Removing a line that is not active only repaints.
    if (at != state.splits.end()) {
        state.splits.erase(at);
        MarkStale(state);
    }
    return Commit(std::move(state), image);
}

std::int32_t SegmContext::Result(double* totalArea, CountObject** objects) const
{
    // Written before the check of `objects`, so the area of the region is delivered even when that
    // pointer is null.
    if (totalArea)
        *totalArea = double(m_state.region.width) * double(m_state.region.height);
    if (!objects)
        return OSTIMAR_E_ARGUMENT;
    *objects = nullptr;
    std::size_t n = 0;
    for (const Category& c : m_state.categories)
        n += c.outcome.objects.size();
    if (n == 0)
        return 0;
    // Keeps the block's size in bytes, and with it the returned count, within 32 bits.
    if (n > std::size_t(INT32_MAX) / sizeof(CountObject))
        return OSTIMAR_E_MEMORY;
    // The block comes from malloc and passes to the caller on success.
    auto* block = static_cast<CountObject*>(std::malloc(n * sizeof(CountObject)));
    if (!block)
        return OSTIMAR_E_MEMORY;
    std::size_t next = 0;
    for (std::size_t category = 0; category < m_state.categories.size(); ++category) {
        for (const CountObject& o : m_state.categories[category].outcome.objects) {
            CountObject& d = block[next++];
            d = o;
            // `next` is already advanced, so ids run from 1 across all categories, while category
            // numbers start at 0. Categories with 3 and 2 objects give ids 1 to 5 and categories
            // 0, 0, 0, 1, 1.
            d.id = std::int32_t(next);
            d.category = std::int32_t(category);
        }
    }
    *objects = block;
    return std::int32_t(n);
}

std::int32_t SegmContext::Probe(std::int32_t rgb, std::int32_t x, std::int32_t y, std::int32_t neighbourhood,
                                std::int32_t* c0, std::int32_t* c1, std::int32_t* c2) const
{
    if (!c0 || !c1 || !c2 || neighbourhood < 0 || neighbourhood > 2)
        return OSTIMAR_E_ARGUMENT;
    // A point outside the image is no error: the call returns 0 and leaves the outputs unwritten.
    if (x < 0 || y < 0 || x >= m_layout.width || y >= m_layout.height)
        return 0;
    // The window is cut at the image's edges: a neighbourhood of 2 at (0, 0) shrinks from 5 x 5 to
    // 3 x 3. It always holds the point itself, so the mean is never over nothing.
    const cv::Rect window =
        cv::Rect(x - neighbourhood, y - neighbourhood, 2 * neighbourhood + 1, 2 * neighbourhood + 1) & WholeImage();
    const cv::Scalar mean = cv::mean(m_input.Bgr()(window));
    const int b = int(std::lround(mean[0])), g = int(std::lround(mean[1])), r = int(std::lround(mean[2]));
    if (rgb) {
        *c0 = r, *c1 = g, *c2 = b;
    } else {
        // Converts the averaged colour rather than averaging HSV samples, since hues on either
        // side of the wrap would average to an unrelated one.
        const Hsv hsv = HsvOf(b, g, r, m_layout.maxLevel);
        *c0 = hsv.hue, *c1 = hsv.saturation, *c2 = hsv.value;
    }
    return 1;
}

std::int32_t SegmContext::Histograms(bool hsv, float* planes, std::int32_t* suggested)
{
    if (!planes)
        return OSTIMAR_E_ARGUMENT;
    // `planes` must have room for three times this many floats, 768 when maxLevel is 255;
    // `suggested`, if given, takes three values.
    const int levels = m_layout.maxLevel + 1;
    const cv::Mat& samples = hsv ? m_input.Hsv() : m_input.Bgr();
    // Planes red, green, blue (or value, saturation, hue): the channels backwards.
    for (int plane = 0; plane < 3; ++plane) {
        const std::vector<double> counts = ChannelHistogram(samples, 2 - plane, levels);
        float* out = planes + std::size_t(plane) * std::size_t(levels);
        for (int i = 0; i < levels; ++i)
            out[i] = float(counts[std::size_t(i)]);
        // The threshold comes from the double counts, not from the floats handed out.
        if (suggested)
            suggested[plane] = OtsuLevel(counts);
    }
    return 0;
}

} // namespace ostimar::segm

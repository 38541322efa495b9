/*
 * Fuses a stack of pictures into one sharpened picture by weighting each image, pixel by pixel,
 * with the detail it shows there. Images after the first are matched to the first, and one that
 * fails to match is left out. A frequency filter sharpens each remaining image; the difference it
 * makes, roughly squared and then smoothed, is that image's weight, and the weighted mean goes
 * through the same filter into the output. One filter object serves the whole run and depends on
 * order: plans, then kernel, then load, forward, gain, backward and store for each picture.
 */
#include "compose/edf/EdfFourier.h"
#include "compose/edf/EdfAlign.h"

#include "libs/ostimar/olvo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// These equal the job statuses: -1 is EDF_ERR_ALIGN and -4 is EDF_ERR_CANCELLED, so
// EdfAlignAndFilter can hand a filter result straight to the callback.
constexpr int kOk = 0;
constexpr int kMissing = -1;
constexpr int kCancelled = -4;

std::size_t EdfFourierRowStride(int width)
{
    // Rounds the row up to whole 32-bit words: width 5 needs 120 bits, (120 + 31) / 32 = 4 words,
    // so 16 bytes with one of padding. The 64-bit product keeps width * 24 from overflowing an
    // int.
    return std::size_t((std::int64_t(width) * 24 + 31) / 32) * 4;
}

} // namespace

// The flag is borrowed and read during every loop, so it must outlive the filter; with a null flag
// nothing cancels.
EdfFourierFilter::EdfFourierFilter(const std::atomic<int>* runFlag) : m_runFlag(runFlag) {}

EdfFourierFilter::~EdfFourierFilter()
{
    // CreatePlans can stop part way, so either plan may still be null here.
    if (m_forward)
        fftwf_destroy_plan(m_forward);
    if (m_backward)
        fftwf_destroy_plan(m_backward);
    for (int c = 0; c < 3; ++c) {
        fftwf_free(m_spatial[c]);
        fftwf_free(m_frequency[c]);
    }
    fftwf_free(m_kernel);
}

// The load, transform, gain and store steps test this first, so calling them before CreatePlans,
// or after it failed, returns -1 instead of touching null arrays.
bool EdfFourierFilter::Ready() const
{
    if (!m_forward || !m_backward || !m_kernel)
        return false;
    for (int c = 0; c < 3; ++c)
        if (!m_spatial[c] || !m_frequency[c])
            return false;
    return true;
}

int EdfFourierFilter::CreatePlans(int width, int height)
{
    // Once a forward plan exists a second setup is refused, since it would overwrite the pointers
    // to arrays that the destructor has to free.
    if (width < 1 || height < 1 || m_forward)
        return kMissing;
    m_width = width;
    m_height = height;
    const std::size_t n = std::size_t(width) * std::size_t(height);
    m_kernel = static_cast<float*>(fftwf_malloc(n * sizeof(float)));
    for (int c = 0; c < 3; ++c) {
        m_spatial[c] = fftwf_alloc_complex(n);
        m_frequency[c] = fftwf_alloc_complex(n);
    }
    if (!m_kernel)
        return kMissing;
    std::memset(m_kernel, 0, n * sizeof(float));
    for (int c = 0; c < 3; ++c) {
        if (!m_spatial[c] || !m_frequency[c])
            return kMissing;
        std::memset(m_spatial[c], 0, n * sizeof(fftwf_complex));
        std::memset(m_frequency[c], 0, n * sizeof(fftwf_complex));
    }
    // Planned on temporary arrays so that planning never touches the data; the
    // arrays above come from the same allocator and share its alignment.
    fftwf_complex* in = fftwf_alloc_complex(n);
    fftwf_complex* out = fftwf_alloc_complex(n);
    if (in && out) {
        // FFTW takes the slowest-varying dimension first, hence height before width for row-major
        // data.
        m_forward = fftwf_plan_dft_2d(height, width, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
        m_backward = fftwf_plan_dft_2d(height, width, in, out, FFTW_BACKWARD, FFTW_ESTIMATE);
    }
    fftwf_free(in);
    fftwf_free(out);
    return m_forward && m_backward ? kOk : kMissing;
}

// Reads cutoff and rolloff as they are now, so changes to them must come before this call. The
// table follows FFTW's unshifted layout: index 0 is the zero frequency and the highest frequencies
// lie in the middle.
int EdfFourierFilter::BuildKernel()
{
    if (!m_kernel)
        return kMissing;
    const float pi = 3.14159265f;
    for (int y = 0; y < m_height; ++y) {
        if (!Running())
            return kCancelled;
        const float d = 1.0f - float(y) * (2.0f / float(m_height));
        float* row = m_kernel + std::size_t(y) * m_width;
        for (int x = 0; x < m_width; ++x) {
            const float c = 1.0f - float(x) * (2.0f / float(m_width));
            // Distance from the middle of the table, scaled so that corner (0, 0) gives 1 and the
            // middle gives 0. Large r therefore means low frequency.
            const float r = std::sqrt(c * c + d * d) / 1.4142135f;
            const float g = std::clamp(r - cutoff, 0.0f, 1.0f);
            // A quarter sine falling from 1 to 0 as g goes from 0 to rolloff. With the defaults
            // the zero frequency has r = 1, g = 0.35 and gain 1 - sin(0.55), about 0.48, while r
            // up to 0.65 keeps gain 1.
            float gain = std::sin(g / rolloff * 1.5707964f - pi) + 1.0f;
            // Beyond rolloff the sine would climb again, so the gain is held at 0 there.
            if (gain < 0.0f || g > rolloff)
                gain = 0.0f;
            row[x] = gain;
        }
    }
    return kOk;
}

int EdfFourierFilter::LoadRows(const std::uint8_t* rows, std::size_t stride)
{
    if (!Ready() || !rows)
        return kMissing;
    for (int y = 0; y < m_height; ++y) {
        if (!Running())
            return kCancelled;
        const std::uint8_t* p = rows + std::size_t(y) * stride;
        const std::size_t at = std::size_t(y) * m_width;
        for (int x = 0; x < m_width; ++x, p += 3) {
            for (int c = 0; c < 3; ++c) {
                m_spatial[c][at + x][0] = float(p[2 - c]);
                // Backward leaves complex results in these same arrays, so the imaginary part has
                // to be cleared for each new picture.
                m_spatial[c][at + x][1] = 0.0f;
            }
        }
    }
    return kOk;
}

// Unlike LoadRows, expects planes without row padding: value x of row y is at y * width + x.
int EdfFourierFilter::LoadPlanes(const float* red, const float* green, const float* blue)
{
    if (!Ready() || !red || !green || !blue)
        return kMissing;
    const float* planes[3] = {red, green, blue};
    for (int y = 0; y < m_height; ++y) {
        if (!Running())
            return kCancelled;
        const std::size_t at = std::size_t(y) * m_width;
        for (int c = 0; c < 3; ++c) {
            for (int x = 0; x < m_width; ++x) {
                m_spatial[c][at + x][0] = planes[c][at + x];
                m_spatial[c][at + x][1] = 0.0f;
            }
        }
    }
    return kOk;
}

// Runs one plan on the three channels in turn. The run flag is looked at only between channels, so
// a cancel waits for the transform in progress.
int EdfFourierFilter::Transform(fftwf_plan plan, fftwf_complex* const* from, fftwf_complex* const* to)
{
    if (!Ready())
        return kMissing;
    for (int c = 0; c < 3; ++c) {
        if (!Running())
            return kCancelled;
        // A plan may be run on other arrays only if they match the planned ones in size and
        // alignment and are likewise separate for input and output.
        fftwf_execute_dft(plan, from[c], to[c]);
    }
    return kOk;
}

int EdfFourierFilter::Forward()
{
    return Transform(m_forward, m_spatial, m_frequency);
}

// Overwrites the spatial arrays with unscaled values, width * height times too large; StoreRows
// divides that out.
int EdfFourierFilter::Backward()
{
    return Transform(m_backward, m_frequency, m_spatial);
}

// Works in place, so a second call without a new Forward would apply the gain twice. BuildKernel
// must have run: with the table still zero, b falls back to 1 and the whole spectrum is wiped out.
int EdfFourierFilter::ApplyKernel()
{
    if (!Ready())
        return kMissing;
    // The zero frequency passes unchanged; the rest is lifted with it.
    const float b = m_kernel[0] > 1.0f / 1024.0f ? 1.0f / m_kernel[0] : 1.0f;
    for (int y = 0; y < m_height; ++y) {
        if (!Running())
            return kCancelled;
        const std::size_t at = std::size_t(y) * m_width;
        for (int c = 0; c < 3; ++c) {
            for (int x = 0; x < m_width; ++x) {
                // With the default kernel b is about 1 / 0.48 = 2.1, so the zero frequency gets
                // gain 1 and the middle of the table about 2.1. Scaling both parts alike leaves
                // the phase as it was.
                const float g = b * m_kernel[at + x];
                m_frequency[c][at + x][0] *= g;
                m_frequency[c][at + x][1] *= g;
            }
        }
    }
    return kOk;
}

int EdfFourierFilter::StoreRows(std::uint8_t* rows, std::size_t stride)
{
    if (!Ready() || !rows)
        return kMissing;
    // FFTW does not normalise, so a forward and a backward pass together multiply by the number of
    // pixels.
    const float scale = 1.0f / (float(m_width) * float(m_height));
    for (int y = 0; y < m_height; ++y) {
        if (!Running())
            return kCancelled;
        std::uint8_t* p = rows + std::size_t(y) * stride;
        const std::size_t at = std::size_t(y) * m_width;
        for (int x = 0; x < m_width; ++x, p += 3) {
            for (int c = 0; c < 3; ++c) {
                const float re = m_spatial[c][at + x][0];
                const float im = m_spatial[c][at + x][1];
                const float v = std::sqrt(re * re + im * im) * scale + 0.5f;
                // The comparison comes before the cast because converting a float too large for
                // int is undefined. The 0.5 added above makes the cast round: 12.7 becomes 13.2,
                // then 13.
                p[2 - c] = std::uint8_t(std::clamp(v < 2147483647.0f ? int(v) : 255, 0, 255));
            }
        }
        // p now stands just past the last pixel, so this zeroes the row padding. The stride must
        // be at least 3 * width, or the unsigned difference wraps.
        std::memset(p, 0, stride - 3 * std::size_t(m_width));
    }
    return kOk;
}

namespace {

// The tone table of the averaging: the top of the range compressed a little.
int Tone(int v)
{
    // Up to 191 values stay as they are; above that, one step in eight is dropped without the
    // order ever reversing: 192 gives 191, 199 and 200 both give 198, 255 gives 247.
    return v < 192 ? v : v - (v - 184) / 8;
}

// Five passes of 3 x 3 means over a map of width x height values; false when
// cancelled. The interior takes the means of the values before the pass (running
// column sums over three rows); the edges then follow from the map as it stands.
bool SmoothWeights(int* map, int w, int h, int* rowPrev, int* rowCur, int* columns, const std::atomic<int>& runFlag)
{
    auto at = [&](int x, int y) -> int& { return map[std::size_t(y) * w + x]; };
    for (int pass = 0; pass < 5; ++pass) {
        if (h >= 3 && w >= 3) {
            std::memcpy(rowPrev, map, sizeof(int) * std::size_t(w));
            for (int y = 1; y < h - 1; ++y) {
                if (runFlag.load() == 0)
                    return false;
                // Row y is about to be overwritten, but row y + 1 still needs its old values, so
                // they are saved here and become rowPrev in the swap. The row below is still
                // untouched and can be read directly.
                std::memcpy(rowCur, &at(0, y), sizeof(int) * std::size_t(w));
                const int* below = &at(0, y + 1);
                for (int x = 0; x < w; ++x)
                    columns[x] = rowPrev[x] + rowCur[x] + below[x];
                for (int x = 1; x < w - 1; ++x)
                    at(x, y) = (columns[x - 1] + columns[x] + columns[x + 1]) / 9;
                std::swap(rowPrev, rowCur);
            }
        }
        // A single row or column has no 2-wide block to average, and w - 2 or h - 2 would index
        // outside the map; such a map stays unsmoothed.
        if (w < 2 || h < 2)
            continue;
        auto block = [&](int x0, int x1, int y0, int y1) {
            int sum = 0;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    sum += at(x, y);
            return sum / ((x1 - x0 + 1) * (y1 - y0 + 1));
        };
        // The edges are written in place, so later means include edge values already replaced in
        // this pass. Changing the order of these statements changes the weights.
        at(0, 0) = block(0, 1, 0, 1);
        at(w - 1, 0) = block(w - 2, w - 1, 0, 1);
        for (int x = 1; x < w - 1; ++x) {
            at(x, 0) = block(x - 1, x + 1, 0, 1);
            at(x, h - 1) = block(x - 1, x + 1, h - 2, h - 1);
        }
        at(0, h - 1) = block(0, 1, h - 2, h - 1);
        at(w - 1, h - 1) = block(w - 2, w - 1, h - 2, h - 1);
        for (int y = 1; y < h - 1; ++y) {
            at(0, y) = block(0, 1, y - 1, y + 1);
            at(w - 1, y) = block(w - 2, w - 1, y - 1, y + 1);
        }
    }
    return true;
}

// The trailing () zeroes the array, which the running sums in EdfAlignAndFilter rely on; a failed
// allocation gives false instead of an exception.
template <typename T>
bool Allocate(std::unique_ptr<T[]>& buffer, std::size_t n)
{
    buffer.reset(new (std::nothrow) T[n]());
    return buffer != nullptr;
}

} // namespace

// Needs rows padded as in EdfFourierRowStride for images and output alike. Returns true with the
// output filled; otherwise it reports one error status through the callback, if there is one, and
// returns false.
bool EdfAlignAndFilter(const std::uint8_t* const* images, int count, int width, int height,
                       std::uint8_t* output, const EdfParams& /*params*/, EdfCallback callback,
                       std::uintptr_t user, int progressShare, const std::atomic<int>& runFlag)
{
    auto fail = [&](int status) {
        if (callback)
            callback(nullptr, 0, 0, user, status);
        return false;
    };
    if (!images || !output || count < 1 || width < 1 || height < 1)
        return fail(EDF_ERR_MEMORY);
    // Progress is counted in 300 units per image and fills the last progressShare percent. With 2
    // images and a share of 80, D is 1000: progress(100) reports 28 and the last image ends at
    // 700, reported as 76.
    const int D = 300 * count + 400;
    auto progress = [&](int X) {
        if (callback)
            callback(nullptr, 0, 0, user, 100 - progressShare + progressShare * X / D);
    };

    const std::size_t n = std::size_t(width) * std::size_t(height);
    const std::size_t stride = EdfFourierRowStride(width);
    const std::size_t bytes = stride * std::size_t(height);
    std::unique_ptr<int[]> rowPrev, rowCur, columns, weights, weightSum;
    std::unique_ptr<float[]> sums[4];
    std::unique_ptr<std::uint8_t[]> work;
    bool ok = Allocate(rowPrev, std::size_t(width)) && Allocate(rowCur, std::size_t(width))
              && Allocate(columns, std::size_t(width)) && Allocate(weights, std::size_t(width) * (height + 2))
              && Allocate(weightSum, n) && Allocate(work, bytes);
    for (auto& s : sums)
        ok = ok && Allocate(s, n);
    if (!ok)
        return fail(EDF_ERR_MEMORY);
    EdfFourierFilter filter(&runFlag);
    if (filter.CreatePlans(width, height) != 0)
        return fail(EDF_ERR_MEMORY);
    progress(100);
    if (const int r = filter.BuildKernel(); r != 0)
        return fail(r);

    int* map = weights.get() + width;   // one spare row above and below
    int aligned = 0;
    for (int i = 0; i < count; ++i) {
        if (runFlag.load() == 0)
            return fail(EDF_ERR_CANCELLED);
        std::unique_ptr<std::uint8_t[]> copy;
        const std::uint8_t* image = images[i];
        if (i > 0) {
            // The matcher takes writable rows, while the caller's images are const, so it is given
            // a copy that lives for this round only.
            if (!Allocate(copy, bytes))
                return fail(EDF_ERR_MEMORY);
            std::memcpy(copy.get(), images[i], bytes);
            // An image that fails to match adds neither weight nor colour, and the stack goes on
            // without it.
            if (olvo_matcher(copy.get(), images[0], width, height) < 0)
                continue;
            ++aligned;
            image = copy.get();
        }
        std::memcpy(work.get(), image, bytes);
        int r = filter.LoadRows(work.get(), stride);
        if (r == 0)
            r = filter.Forward();
        if (r != 0)
            return fail(r);
        progress(300 * i + 200);
        r = filter.ApplyKernel();
        if (r == 0)
            r = filter.Backward();
        if (r != 0)
            return fail(r);
        progress(300 * i + 300);
        if ((r = filter.StoreRows(work.get(), stride)) != 0)
            return fail(r);

        // How far each pixel moved under sharpening: its local detail.
        for (int y = 0; y < height; ++y) {
            if (runFlag.load() == 0)
                return fail(EDF_ERR_CANCELLED);
            const std::uint8_t* o = image + std::size_t(y) * stride;
            const std::uint8_t* s = work.get() + std::size_t(y) * stride;
            int* m = map + std::size_t(y) * width;
            for (int x = 0; x < width; ++x) {
                int sum = 0;
                for (int c = 0; c < 3; ++c) {
                    const int v0 = o[3 * x + c];
                    const int d = v0 - s[3 * x + c];
                    // The bias of 0 to 3 grows with brightness and favours pixels the filter made
                    // brighter. For v0 = 200, d = 10 gives (10 - 3) * 10 = 70 and d = -10 gives
                    // 130, while d = 2 gives -2, which counts as 0.
                    const int v = (d - v0 / 64) * d;
                    sum += v < 4 ? 0 : v;
                }
                m[x] = sum;
            }
        }
        if (!SmoothWeights(map, width, height, rowPrev.get(), rowCur.get(), columns.get(), runFlag))
            return fail(EDF_ERR_CANCELLED);
        for (int y = 0; y < height; ++y) {
            if (runFlag.load() == 0)
                return fail(EDF_ERR_CANCELLED);
            const std::uint8_t* p = image + std::size_t(y) * stride;
            const std::size_t at = std::size_t(y) * width;
            for (int x = 0; x < width; ++x) {
                int& m = map[at + x];
                // Keeps the divisor below from being zero; where no image shows detail, all
                // weights are 1 and the result is their plain mean.
                if (m == 0)
                    m = 1;
                // A weight is at most 3 * 255 * 255 = 195075, so an int holds the sum of about
                // 11000 images.
                weightSum[at + x] += m;
                // Red, green, blue sums from bytes 2, 1, 0.
                for (int c = 0; c < 3; ++c)
                    sums[c][at + x] += float(Tone(p[3 * x + 2 - c]) * m);
            }
        }
        progress(300 * i + 400);
    }
    // The first image is not counted, so a stack of one ends here with EDF_ERR_ALIGN, as does one
    // where nothing matched it.
    if (aligned == 0)
        return fail(EDF_ERR_ALIGN);

    for (std::size_t p = 0; p < n; ++p) {
        const float w = float(weightSum[p]);
        // The red mean goes to the spare fourth plane while green and blue are divided in place,
        // hence the order 3, 1, 2 in LoadPlanes. Weights 70 and 10 on values 100 and 180 give 8800
        // / 80 = 110.
        sums[3][p] = sums[0][p] / w;
        sums[1][p] /= w;
        sums[2][p] /= w;
    }
    int r = filter.LoadPlanes(sums[3].get(), sums[1].get(), sums[2].get());
    if (r == 0)
        r = filter.Forward();
    if (r == 0)
        r = filter.ApplyKernel();
    if (r == 0)
        r = filter.Backward();
    // The output is first written here; a cancel during this step can leave it partly filled.
    if (r == 0)
        r = filter.StoreRows(output, stride);
    if (r != 0)
        return fail(r);
    if (callback)
        callback(nullptr, 0, 0, user, EDF_PROGRESS_END);
    return true;
}

// Exposure fusion: only the pixels of the exposures arrive, not their exposure
// times, so the images are fused by their contrast and saturation (Mertens, with
// OpenCV's default weights) rather than through a recovered radiance map.

#include "libs/ostimar/MatBlockReuse.h"
#include "libs/ostimar/ParallelFor.h"
#include "libs/ostimar/merge/ExposureFusion.h"
#include "libs/ostimar/merge/MergeImages.h"

using namespace ostimar;
using namespace ostimar::merge;

extern "C" BITMAPINFOHEADER* olvo_hdr(BITMAPINFOHEADER* const* images, std::int32_t count)
{
    BITMAPINFOHEADER* result = nullptr;
    Guarded([&]() -> std::int32_t {
        MergeForm form;
        std::vector<InputRows> inputs;
        if (!ReadInputs(images, count, inputs, form))
            return OSTIMAR_E_ARGUMENT;
        const cv::Size size = inputs[0].pixels.size();
        for (const InputRows& input : inputs)
            if (input.pixels.size() != size)
                return OSTIMAR_E_ARGUMENT;
        const int channels = inputs[0].pixels.channels();
        // The fusion works on the 8-bit scale: high-depth samples are brought to
        // it in floating point, which keeps their precision.
        const bool deep = inputs[0].pixels.depth() == CV_16U;
        cv::Mat fused;
        {
            // The fusion makes and drops dozens of whole-image float matrices:
            // their blocks are reused rather than mapped and faulted in afresh
            // each time. The kept ones are freed before the result is made.
            const MatBlockReuse reuse;
            fused = FuseExposures(inputs.size(), size, channels, [&](std::size_t index, cv::Mat& samples) {
                samples.create(size, CV_MAKETYPE(CV_32F, channels));
                const InputRows& input = inputs[index];
                ParallelFor(cv::Range(0, size.height), [&](const cv::Range& range) {
                    cv::Mat eightBitScale;
                    for (int y = range.start; y < range.end; ++y) {
                        cv::Mat row = samples.row(y);
                        if (deep) {
                            input.Row(y).convertTo(eightBitScale, CV_32F, 255.0 / form.maxLevel);
                            eightBitScale.convertTo(row, CV_32F, 1.0f / 255.0f);
                        } else {
                            input.Row(y).convertTo(row, CV_32F, 1.0f / 255.0f);
                        }
                    }
                });
            });
        }
        // The fused picture goes straight into the result's rows (stored bottom row
        // first), band by band on OpenCV's threads: no whole-size intermediate.
        PixelLayout layout;
        unsigned char* block = NewBlankImage(images[0], fused.cols, fused.rows, form, layout);
        if (!block)
            return OSTIMAR_E_MEMORY;
        const int type = CV_MAKETYPE(deep ? CV_16U : CV_8U, fused.channels());
        ParallelFor(cv::Range(0, fused.rows), [&](const cv::Range& range) {
            for (int y = range.start; y < range.end; ++y) {
                cv::Mat row(1, fused.cols, type, block + layout.pixelOffset + layout.stride * std::size_t(fused.rows - 1 - y));
                fused.row(y).convertTo(row, type, deep ? form.maxLevel : 255.0);
                if (deep)
                    cv::min(row, cv::Scalar::all(form.maxLevel), row);
            }
        });
        result = reinterpret_cast<BITMAPINFOHEADER*>(block);
        return result ? 0 : OSTIMAR_E_MEMORY;
    });
    return result;
}

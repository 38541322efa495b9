// Exposure fusion: only the pixels of the exposures arrive, not their exposure
// times, so the images are fused by their contrast, saturation and
// well-exposedness (Mertens) rather than through a recovered radiance map.

#include "libs/ostimar/merge/MergeImages.h"

#include <opencv2/photo.hpp>

using namespace ostimar;
using namespace ostimar::merge;

extern "C" BITMAPINFOHEADER* olvo_hdr(BITMAPINFOHEADER* const* images, std::int32_t count)
{
    BITMAPINFOHEADER* result = nullptr;
    Guarded([&]() -> std::int32_t {
        MergeForm form;
        std::vector<cv::Mat> pixels;
        if (!LoadInputs(images, count, pixels, form))
            return OSTIMAR_E_ARGUMENT;
        for (const cv::Mat& m : pixels)
            if (m.size() != pixels[0].size())
                return OSTIMAR_E_ARGUMENT;
        // The merge reads samples on the 8-bit scale: high-depth ones are brought
        // to it in floating point, which keeps their precision.
        const bool deep = pixels[0].depth() == CV_16U;
        if (deep)
            for (cv::Mat& m : pixels)
                m.convertTo(m, CV_32F, 255.0 / form.maxLevel);
        cv::Mat fused;
        cv::createMergeMertens()->process(pixels, fused);
        pixels.clear();
        cv::Mat out;
        fused.convertTo(out, deep ? CV_16U : CV_8U, deep ? form.maxLevel : 255.0);
        if (deep)
            cv::min(out, cv::Scalar::all(form.maxLevel), out);
        result = NewImage(images[0], out, form);
        return result ? 0 : OSTIMAR_E_MEMORY;
    });
    return result;
}

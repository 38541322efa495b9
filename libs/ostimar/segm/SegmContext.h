#pragma once
// One segmentation of an image view: the input image, the counting categories and
// their objects, the split lines and the states recorded under ids, the count
// region, and the rendered result. Every change is computed on a copy of the
// state and taken over only when it succeeded, so a failed call changes nothing.

#include "libs/ostimar/PixelBlock.h"
#include "libs/ostimar/olvo.h"
#include "libs/ostimar/segm/SegmMethods.h"
#include "libs/ostimar/segm/SegmObjects.h"

#include <opencv2/core.hpp>

#include <map>
#include <memory>
#include <vector>

namespace ostimar::segm {

class SegmContext
{
public:
    // Null for an image that is neither 24-bit nor deep, for settings out of range,
    // and when the working memory cannot be had.
    static std::unique_ptr<SegmContext> Create(const BITMAPINFOHEADER* image, const SegmSettings& settings);

    // The calls of olvo.h, on this context. Those that take an image render into it
    // and refuse one of another size or depth than the input's.
    std::int32_t Process(BITMAPINFOHEADER* image, std::int32_t count, const SegmMethodBlock* methods,
                         const SegmRenderBlock* renders);
    std::int32_t Preview(BITMAPINFOHEADER* image, const SegmMethodBlock& method, const SegmRenderBlock& render);
    std::int32_t ShowResult(BITMAPINFOHEADER* image);
    std::int32_t ShowInput(BITMAPINFOHEADER* image);
    std::int32_t DeleteCategory(BITMAPINFOHEADER* image, std::int32_t index);
    std::int32_t ApplySettings(BITMAPINFOHEADER* image, const SegmSettings& settings);
    std::int32_t SetRegion(BITMAPINFOHEADER* image, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                           std::int32_t y1);
    std::int32_t AddSplit(BITMAPINFOHEADER* image, const OlvoPoint* points, std::int32_t count, std::int32_t id);
    std::int32_t ReturnToState(BITMAPINFOHEADER* image, std::int32_t id);
    std::int32_t RemoveSplit(BITMAPINFOHEADER* image, std::int32_t id);
    std::int32_t Result(double* totalArea, CountObject** objects) const;
    std::int32_t Probe(std::int32_t rgb, std::int32_t x, std::int32_t y, std::int32_t neighbourhood,
                       std::int32_t* c0, std::int32_t* c1, std::int32_t* c2) const;
    std::int32_t Histograms(bool hsv, float* planes, std::int32_t* suggested);

    static bool ValidSettings(const SegmSettings& settings);

private:
    struct Category
    {
        MethodSpec method;
        SegmRenderBlock render{};
        cv::Mat mask;        // the method's pixels
        bool masked = false; // mask is computed (it may be empty)
        CategoryOutcome outcome;
        bool counted = false; // outcome is computed under the state's conditions
    };
    // What a result is computed from.
    struct State
    {
        std::vector<Category> categories;
        SegmSettings settings{1, 0, 0};
        std::vector<std::int32_t> splits; // ids of the active split lines, in the order drawn
        cv::Rect region;                  // picture rows
    };

    SegmContext(const PixelLayout& layout, cv::Mat bgr, const SegmSettings& settings);

    bool Fits(const BITMAPINFOHEADER* image) const;
    cv::Rect WholeImage() const { return {0, 0, m_layout.width, m_layout.height}; }
    CountConditions ConditionsOf(const State& state) const;
    // Computes what is missing of every category.
    void Count(State& state);
    // Writes the state's picture into the image: the input with the categories'
    // objects painted over it.
    void StoreRendered(const State& state, BITMAPINFOHEADER* image) const;
    // Counts `state` and, when that succeeded, makes it the current state and
    // stores its picture in the image.
    std::int32_t Commit(State state, BITMAPINFOHEADER* image);
    static void MarkStale(State& state);

    PixelLayout m_layout;
    MethodInput m_input;
    State m_state;
    std::map<std::int32_t, std::vector<cv::Point>> m_lines;           // split lines, picture rows
    std::map<std::int32_t, std::vector<std::int32_t>> m_recordedSplits; // the states under their ids
};

} // namespace ostimar::segm

#pragma once

// What the range dialog works on: the limits, the image's histograms and the
// callbacks that show a range, a best fit or an inversion on the view's image
// while the dialog is open. Every preview starts from the saved copy of the
// preview protocol (UndoCallbacks().SavedImage), so none compounds an earlier one.

#include "imaging/PackedDib.h"

#include <cstdint>

struct RangeRecord
{
    PackedDib* image = nullptr;
    std::int32_t reserved = 0;
    std::int32_t low = 0;
    std::int32_t high = 255;
    // 1 when the image has no colour: only the luminance histogram is filled.
    std::int32_t grey = 0;
    // Luminance, red, green, blue.
    std::uint32_t histograms[4][256] = {};
    void (*preview)(RangeRecord* record) = nullptr;
    void (*bestFit)(RangeRecord* record) = nullptr;
    void (*invert)(RangeRecord* record) = nullptr;
    void (*update)(RangeRecord* record) = nullptr;
};

// The saved image with the record's range applied.
void RangePreview(RangeRecord* record);
// The saved image stretched to the range chosen from it; the limits go into the record.
void RangeAutoPreview(RangeRecord* record);
// The saved image inverted.
void RangeInvertPreview(RangeRecord* record);

// Fills the grey flag and the histograms of a record for `image`: luminance counted
// on a copy (counting grey levels greys the image), the three colour channels only
// for a colour image. False when the copy cannot be made.
bool FillLevelHistograms(PackedDib* image, std::int32_t& grey, std::uint32_t histograms[4][256]);

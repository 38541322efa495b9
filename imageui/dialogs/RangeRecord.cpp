/*
 * Previews a range, a best fit or an inversion on the open image. Each preview copies the saved
 * bytes back over the image, changes it in place and redraws the view named by the preview
 * protocol. FillLevelHistograms supplies the counts the dialog plots.
 */
#include "imageui/dialogs/RangeRecord.h"

#include "imaging/DibGeometry.h"
#include "imaging/DibLevels.h"
#include "imaging/DibPalette.h"
#include "imaging/DibTone.h"
#include "imageui/commands/ImageCommands.h"
#include "view/UndoHistory.h"

#include <cstring>

namespace {

// Puts the saved copy back over the image, in place; false when there is none.
bool FromSavedCopy(RangeRecord* record)
{
    const UndoCallbacksRecord& state = UndoCallbacks();
    if (!record || !record->image || !state.SavedImage)
        return false;
    // The bytes are overwritten without a new allocation, so pointers to the image stay good; its
    // block must hold at least SavedImageSize bytes.
    std::memcpy(record->image, state.SavedImage, std::size_t(state.SavedImageSize));
    return true;
}

void Refresh()
{
    RefreshViewImage(UndoCallbacks().PreviewView);
}

} // namespace

void RangePreview(RangeRecord* record)
{
    if (!FromSavedCopy(record))
        return;
    DibApplyRange(record->image, &record->low, &record->high);
    Refresh();
}

void RangeAutoPreview(RangeRecord* record)
{
    if (!FromSavedCopy(record))
        return;
    DibAutoRange(record->image, &record->low, &record->high);
    Refresh();
}

void RangeInvertPreview(RangeRecord* record)
{
    if (!FromSavedCopy(record))
        return;
    DibInvert(record->image);
    Refresh();
}

bool FillLevelHistograms(PackedDib* image, std::int32_t& grey, std::uint32_t histograms[4][256])
{
    // Clearing all four first leaves the colour histograms at zero for a grey image.
    std::memset(histograms, 0, sizeof(std::uint32_t) * 4 * 256);
    grey = DibIsColor(image) ? 0 : 1;
    DibHandle copy(DibDuplicate(image));
    if (!copy)
        return false;
    DibChannelHistogram(copy.get(), histograms[0], kHistogramGrey);
    if (!grey) {
        DibChannelHistogram(image, histograms[1], kHistogramRed);
        DibChannelHistogram(image, histograms[2], kHistogramGreen);
        DibChannelHistogram(image, histograms[3], kHistogramBlue);
    }
    return true;
}

#pragma once
// The parameter dialogs and helpers that the Image and Process commands open, as
// one table of entry points. The issues that bring a dialog fill its entry; while an
// entry is empty its command's menu item stays hidden and the command does nothing.
// Dialog entries return the dialog's result (IDOK, IDCANCEL, ...); dialogs that
// preview on the view's image restore it themselves on anything but IDOK.

#include "imaging/PackedDib.h"
#include "platform/WinTypes.h"

#include <QString>

#include <cstddef>

class CScopeView;

// What every previewing dialog is handed: the image slot, the refresh callback
// (redraws the view after a preview) and the view.
struct ImageDialogContext
{
    PackedDib** slot = nullptr;
    void (*refresh)(CScopeView* view) = nullptr;
    CScopeView* view = nullptr;
};

// The state the library's filter dialogs start from.
struct FilterDialogState
{
    void (*refresh)(CScopeView* view) = nullptr;
    CScopeView* view = nullptr;
    int pending = 1;
};

struct ImageCommandDialogs
{
    // Colour, HMS (three integers 0) and brightness/contrast (two integers 0).
    int (*adjustColor)(const ImageDialogContext& context) = nullptr;
    int (*adjustHms)(const ImageDialogContext& context) = nullptr;
    int (*adjustBrightnessContrast)(const ImageDialogContext& context) = nullptr;
    // Gamma: opens at the slider position and gamma given; *finalGamma on IDOK.
    int (*adjustGamma)(const ImageDialogContext& context, int sliderPosition, double gamma,
                       double* finalGamma) = nullptr;
    // Pseudo colour, with the image's block size.
    int (*pseudoColor)(const ImageDialogContext& context, std::size_t blockSize) = nullptr;
    // The channel dialog of Extract Color and Filter Color: opens with a channel,
    // *channel (1 red, 2 green, 3 blue) on IDOK.
    int (*chooseChannel)(int initialChannel, int* channel) = nullptr;
    // The filter sheet: its caption, the image's block size and the page to open.
    int (*filterSheet)(const ImageDialogContext& context, const QString& caption, std::size_t blockSize,
                       int page) = nullptr;
    // The surface plot, on a copy the command frees afterwards.
    int (*surfacePlot)(PackedDib* copy) = nullptr;

    // The library's filter dialogs.
    int (*nonLocalMeans)(const FilterDialogState& state) = nullptr;
    int (*bm3d)(const FilterDialogState& state) = nullptr;
    int (*bilateralFilter)(const FilterDialogState& state) = nullptr;
    int (*histogramEqualization)(const FilterDialogState& state) = nullptr;
    int (*localColorCorrection)(const FilterDialogState& state) = nullptr;
    int (*unsharpMask)(const FilterDialogState& state) = nullptr;
    int (*edgePreservingSmooth)(const FilterDialogState& state) = nullptr;
    int (*detailEnhance)(const FilterDialogState& state) = nullptr;

    // The rotate dialog: opens with the direction (1 clockwise), the angle and the
    // method; on IDOK the three hold the user's choice.
    int (*rotate)(int* direction, float* angle, int* method) = nullptr;

    // Helpers that build their dialog's record, push their own entry and return
    // non-zero when a result was kept.
    int (*runCurveDialog)(PackedDib** slot, CScopeView* view) = nullptr;
    int (*runThresholdDialog)(PackedDib** slot, CScopeView* view) = nullptr;
    int (*runRangeDialog)(PackedDib** slot, CScopeView* view) = nullptr;
    int (*runColorBitsDialog)(PackedDib** slot, CScopeView* view) = nullptr;
    int (*runImageSizeDialog)(PackedDib** slot, CScopeView* view) = nullptr;
    void (*runHistogramDialog)(PackedDib* image) = nullptr;
    // Shows the line profile dialog (made on first use); then, when it is visible,
    // it follows the view and updates its profile when it shows it.
    void (*showProfileDialog)() = nullptr;
    bool (*profileDialogVisible)() = nullptr;
    void (*profileDialogShowView)(CScopeView* view) = nullptr;
};
ImageCommandDialogs& ImageDialogEntries();

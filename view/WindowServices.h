#pragma once
// What the program lends every image and video window it makes, for as long as
// the window is open: start-up makes these once, the main window hands them to
// each frame, and the frame to its view. Unlike the offers they are not values
// the edition decides but the program's running state and the entries of the
// parts above the views, shared by all its windows. An empty entry is a part that
// is not there: the window goes on without it.

#include "libs/camsdk/WrenloxExports.h"
#include "view/counting/CountResultList.h"

#include <memory>
#include <vector>

class CScopeView;
struct GridPreset;
struct LiveWindowServices;
struct ManualCountMarkType;
class ICalibrationDialog;
class ToolChoice;
class UntitledNumbers;
struct MeasurementContext;
struct OlvoFeedTable;

struct WindowServices
{
    // The drawing tool chosen and the mode of the next view; a frame made without
    // one keeps a choice of its own.
    ToolChoice* tools = nullptr;
    // The numbers of untitled images, counted across the windows; a frame made
    // without them counts its own.
    UntitledNumbers* untitled = nullptr;
    // Makes the calibration dialog of a view's "&Calibrate..." command, shows it
    // and returns it; null when it cannot. Without it the command stays hidden.
    ICalibrationDialog* (*openCalibrationDialog)(CScopeView* view) = nullptr;
    // The automatic and manual counting dialogs.
    CountDialogEntries countDialogs{};
    // The camera SDK's one-shot white balance ("DllAwbOnce").
    WrenloxAwbOnceFn awbOnce = nullptr;
    // The named grid presets the views add and apply, kept in the ".grid" file.
    std::vector<GridPreset>* gridPresets = nullptr;
    // The mark types the last closed manual count dialog left behind, without
    // marks, which the next one starts from; a frame made without them keeps its
    // own.
    std::vector<ManualCountMarkType>* manualCountTypes = nullptr;
    // What the live windows ask of the main window's live part. Shared, as windows
    // may close after the live part went while the main window goes: its entries
    // then answer as without it. A frame made without it has an empty one of its
    // own.
    std::shared_ptr<const LiveWindowServices> live;
    // The run's measurement settings, which the layers of the views keep; a frame
    // made without them keeps the factory ones of its own.
    MeasurementContext* measurement = nullptr;
    // The processing library's frame feeds, which the live stitching and focus
    // stacking hand their frames; none without them.
    const OlvoFeedTable* processingFeeds = nullptr;
};

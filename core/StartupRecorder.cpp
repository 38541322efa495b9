/*
 * Gives each start-up or exit stage a printable name by using the enumeration's value as an index
 * into a table. The table and the enumeration must therefore change together, entry for entry.
 */
#include "core/StartupRecorder.h"

#include <array>
#include <utility>

namespace {

// In the order of the enumeration.
constexpr std::array kStageNames = {
    "Runtime",
    "Instance",
    "Brand",
    "Language",
    "EditionDefaults",
    "DecimalSeparator",
    "ScreenDpi",
    "DisplayCopies",
    "Splash",
    "OverlayMarkers",
    "CameraSdks",
    "Settings",
    "Libraries",
    "Layout",
    "Style",
    "OpenCl",
    "MenuFont",
    "LayoutSizes",
    "Sequence",
    "FileFormats",
    "RecordingAndDatabase",
    "SharedStores",
    "MeasurementModule",
    "UndoCallbacks",
    "RecentFiles",
    "TargetsOrMagnifications",
    "ViewSettings",
    "MessageFilter",
    "MainWindow",
    "Cameras",
    "AutoSaveNaming",
    "Templates",
    "CoreLibrary",
    "OpenFile",
    "DatabaseConnection",
    "ExitWorkers",
    "ExitMeasurementSettings",
    "ExitThumbnailWorker",
    "ExitBrowseSettings",
    "ExitImageFileOptions",
    "ExitAutoSaveNaming",
    "ExitFileFormats",
    "ExitCaptureLibrary",
    "ExitMagnifications",
    "ExitRecentFilesCleared",
    "ExitUpdaterAndFocusStacking",
    "ExitMainFrame",
    "ExitTemporaryFolder",
    "ExitProfile",
};
// Compares the count alone, so two swapped names would still compile. A stage added after
// ExitProfile must also replace it here.
static_assert(kStageNames.size() == std::size_t(StartupStage::ExitProfile) + 1, "a name for every stage");

} // namespace

QString StartupStageName(StartupStage stage)
{
    // As an unsigned index a negative value becomes very large, so one comparison covers both
    // ends. A value without a name, such as 60, is returned as the text "60".
    const auto index = std::size_t(stage);
    return index < kStageNames.size() ? QString::fromLatin1(kStageNames[index]) : QString::number(int(stage));
}

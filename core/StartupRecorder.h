#pragma once
// Start-up tells what each of its stages did (the stage and a short note of the
// effect) to a recorder, when one is installed. The program installs none; the
// start-up tests install one to see the order of the stages and their effects.

#include <QString>

#include <functional>

// The stages of start-up and exit, in the order they run. A stage may be left out
// (the astronomy edition has no measurement module) or come more than once (one
// OpenFile for each file of the command line).
enum class StartupStage {
    // Start-up
    Runtime,
    Instance,
    Brand,
    Language,
    EditionDefaults,
    DecimalSeparator,
    ScreenDpi,
    DisplayCopies,
    Splash,
    OverlayMarkers,
    CameraSdks,
    Settings,
    Libraries,
    Layout,
    Style,
    OpenCl,
    MenuFont,
    LayoutSizes,
    Sequence,
    FileFormats,
    RecordingAndDatabase,
    SharedStores,
    MeasurementModule,
    UndoCallbacks,
    RecentFiles,
    TargetsOrMagnifications,
    ViewSettings,
    MessageFilter,
    MainWindow,
    Cameras,
    AutoSaveNaming,
    Templates,
    CoreLibrary,
    OpenFile,
    DatabaseConnection,
    // Exit
    ExitWorkers,
    ExitMeasurementSettings,
    ExitThumbnailWorker,
    ExitBrowseSettings,
    ExitImageFileOptions,
    ExitAutoSaveNaming,
    ExitFileFormats,
    ExitCaptureLibrary,
    ExitMagnifications,
    ExitRecentFilesCleared,
    ExitUpdaterAndFocusStacking,
    ExitMainFrame,
    ExitTemporaryFolder,
    ExitProfile,
};

// The stage's name as written above ("CameraSdks"), for the recorder's output.
QString StartupStageName(StartupStage stage);

// Told each effect of a start-up or exit stage; the application object is made
// with it (CScopeApp's constructor).
using StartupRecorder = std::function<void(StartupStage stage, const QString& effect)>;

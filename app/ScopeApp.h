#pragma once
// The application object. It brings the program up in a fixed order (the brand file,
// the names and texts, the camera SDKs, the settings, the shared stores, the main
// window, the command-line files), owns the state that lives for the whole run, and
// takes the program down again in a fixed order. Every failure of start-up ends the
// process with exit code 0.
//
// The one instance is reached as `theApp` (like qApp).

#include "core/BrandLists.h"
#include "app/CameraSdks.h"
#include "core/CaptureDeviceList.h"
#include "core/Edition.h"
#include "core/ProgramSettings.h"
#include "core/StartupRecorder.h"
#include "core/StartupWarmUp.h"
#include "browse/BrowseStore.h"
#include "browse/MosaicLayout.h"
#include "capture/SaveQueue.h"
#include "compose/composite/ColorComposites.h"
#include "database/DbSession.h"
#include "imageui/commands/ImageCommands.h"
#include "imaging/PackedDib.h"
#include "libs/ostimar/olvo.h"
#include "measure/objects/MeasurementContext.h"
#include "platform/CommandRouter.h"
#include "platform/WinTypes.h"
#include "view/GridPresets.h"
#include "view/UntitledNumbers.h"
#include "view/ViewDialogs.h"
#include "view/ViewTools.h"
#include "view/WindowServices.h"

#include <QApplication>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AppMessageFilter;
class CMainFrame;
class CRecentFileListEx;
class MeasureToolSet;
class MeasurementModule;
class CScopeFrame;
class CScopeView;
class SingleInstance;
class SplashScreen;
class Updater;
struct AutoSaveState;
struct BrandInfo;
struct ImageMetadata;

class CScopeApp : public QApplication, public BrandLists, public CommandTarget, public CaptureQueues
{
    Q_OBJECT
public:
    // The recorder, where given, is told each effect of start-up and exit. The
    // warm-up is the one main() began before the application object; without one
    // the application begins its own at start-up.
    CScopeApp(int& argc, char** argv, StartupRecorder recorder = {}, std::unique_ptr<StartupWarmUp> warmUp = {});
    ~CScopeApp() override;

    // The application object, or null when the running application is not one.
    static CScopeApp* Instance();

    // Start-up, in its fixed order. True once the main window is up and the
    // command-line files are open; every failure ends the process instead.
    bool InitInstance();
    // Exit, in its fixed order, after the main window has closed. Returns the
    // process's exit code (the message loop's result).
    int ExitInstance();
    // Start-up, the message loop and exit.
    int Run();

    // Opens a file or URL in a window: a window that shows the file already is
    // activated, a file that does not exist is reported. The frame that shows it,
    // or null; a load that fails in the new window closes that window.
    CScopeFrame* OpenImageFile(const QString& path);
    // The open entry of the recent files: OpenImageFile.
    CScopeFrame* OpenDocumentFile(const QString& path);
    // File > Open (ID_FILE_OPEN): the open dialog, then each chosen file.
    void OnFileOpen();
    // File > Paste as New File (ID_FILE_PASTE_AS_NEW): the clipboard's image in a
    // new window.
    void OnPasteAsNewFile();
    // Opens a packed image in a new image window; the new view, or null (the caller
    // then still owns the image). Both zoom values non-zero give the zoom, else the
    // image is fitted; with `layout` the status bar takes the window's layout.
    CScopeView* OpenDibInNewWindow(DibHandle& image, const QByteArray& measurements, const ImageMetadata* metadata,
                                   bool captured, double resolution, bool layout, int zoomDen, int zoomNum,
                                   const QString& title);

    // True when the saved window layout may be used (clears a pending reset).
    bool CheckUiVersion();
    // Start-up's use of CheckUiVersion: a saved layout that may not be used is
    // deleted, with the version and language it was saved for noted anew.
    void ApplyLayoutVersion();
    // Installs the visual style 0-10 and stores it.
    void SetUiStyle(int style);
    // Window > Reset Window Layout (ID_WINDOW_RESET_LAYOUT): the layout is reset at
    // the next start.
    void OnResetLayout();
    // Help > About: the about box, modal.
    void OnAppAbout();
    // Asks for every modified image, one by one; false when the user cancelled or
    // a save failed (the desktop's log-off or shut-down is then refused).
    bool SaveAllModified();
    // File > Batch Save.
    void OnBatchSave();

    // The user's magnifications (ordinary edition) and targets (astronomy edition),
    // read at start-up. LoadTargets replaces Targets only when the whole file reads.
    void LoadMagnifications();
    bool LoadTargets();
    // Options > Magnification... (ID_OPTIONS_MAGNIFICATION): the magnification
    // manager over a copy of the table.
    void OnMagnifications();
    // After the manager's OK: the current index limited to the entries left, the
    // table written to the user's file and the main frame told (WM_USER+114, 1).
    void StoreEditedMagnifications();

    CRecentFileListEx* RecentFileList() const { return m_recentFiles.get(); }
    // The drawing tool chosen and the mode of the next view, which the main window
    // lends every image and video window; the measurement tools fill its slots.
    ToolChoice& Tools() { return m_toolChoice; }
    // What the main window lends every image and video window: the tool choice, the
    // untitled numbers, the grid presets, the manual count's last mark types and the
    // entries start-up fills.
    const WindowServices& ServicesForWindows() const { return m_windowServices; }
    // The counting dialogs the windows open, with their commands declared: start-up
    // lends both, before the main window is made; a bench that builds the program
    // itself lends its own.
    void LendCountDialogs(const CountDialogEntries& entries);
    // The run's measurement settings (the factory ones in the astronomy edition).
    MeasurementContext& Measurement() { return m_measurementContext; }
    // The processing library's frame feeds (start-up fills them; a test may put
    // stand-ins in their place).
    OlvoFeedTable& ProcessingFeeds() { return m_processingFeeds; }
    // The image database's connection, window and display formats.
    DbSession& Database() { return m_dbSession; }
    // The measurement tools of the views; null in the astronomy edition.
    MeasureToolSet* MeasurementToolSet() const { return m_measureTools.get(); }
    // The camera SDKs start-up loaded (empty before).
    const CameraSdks& Sdks() const { return m_cameraSdks; }
    // The settings of the run: start-up reads them, the main window hands them to
    // what it makes (the defaults before start-up).
    ProgramSettings& Settings() { return m_settings; }
    // The capture devices of the last enumeration, which the camera pane lists.
    CaptureDevices& Devices() { return m_captureDevices; }
    // Enumerates the capture devices again; true when the paths or names changed.
    bool EnumerateCameras();
    // The splash of this run.
    SplashScreen& Splash() const { return *m_splash; }
    // The space bar is held down, as the application's message filter follows it;
    // the service commands answer only then.
    bool IsSpaceBarHeld() const;
    // The edition the brand file named, fixed once start-up has read it.
    Edition ProgramEdition() const { return m_edition; }
    // The user's decimal separator, which start-up takes from the locale ('.'
    // before); the main window hands it to what it makes.
    QChar DecimalSeparator() const { return m_decimalSeparator; }
    // Tests stand for a user of another locale; what is made afterwards takes it.
    void SetDecimalSeparator(QChar separator) { m_decimalSeparator = separator; }

    // Every open view of an image, SER file, live stitching or live focus stacking.
    std::vector<CScopeView*> OpenViewList;

    // Astronomy edition: the current target ("NA" for none) and the target names.
    QString TargetName;
    QStringList Targets;

    // Naming of automatic captures.
    QString AutoSaveExtension;
    QString AutoSaveTitle;
    int AutoSaveNameStyle = 0;
    int AutoSaveCounter = 0;
    int AutoSaveSubfolder = 0;

    // Recording and the astronomy edition's automatic capture live in the capture
    // part (AppRecordSettings, AppAutoastroSettings); start-up fills them.

    // Unique automatic file names: shared by the save workers and the UI thread.
    std::mutex AutoSaveMutex;
    QString LastAutoSavePath;
    int NextAutoSaveNumber = 1;

    // The naming members above as automatic names take them.
    AutoSaveState AutoSaveNamingState();
    // The folder with the sub-folders of `mode` for the current target.
    QString AppendSaveSubfolder(const QString& folder, int mode) const;

    // The automatic-capture naming that the capture pages read and set.
    void InstallAutoCaptureNaming();

    // The mosaic sheet's page values, kept for the run; the window its pages open
    // in (null in the edition without mosaics) and the hand-over that sends them there.
    MosaicPageSettings& MosaicSettings() { return m_mosaicSettings; }
    QObject* MosaicPageWindow() const { return m_mosaicPageWindow; }
    std::function<void(DibHandle)> MosaicPageHandOver() const;
    // The folder browser's sorting and icon mode (read at start-up, written at exit)
    // and its metrics at the screen's dpi, which the browse windows take through
    // their host.
    BrowseState& Browsing() { return m_browsing; }
    // The colour composite windows and what goes with them, which the image and
    // video windows' commands, the thumbnail strip and the main frame open and close.
    ColorComposites& Composites() { return m_composites; }
    // The run's updater; null before start-up has made it.
    Updater* Updates() const { return m_updater.get(); }

    // The main window the application's commands and services work in: null before
    // start-up has made it, and from the moment exit takes it down.
    CMainFrame* MainWindow() const { return m_mainWindow; }
    // Start-up hands over the frame it made; tests that make a main frame of their
    // own hand that over instead, and null before it goes.
    void SetMainWindow(CMainFrame* frame) { m_mainWindow = frame; }
protected:
    // Makes the main frame object with the loaded SDKs for the edition, on the run's
    // settings (null when it cannot be made).
    virtual CMainFrame* CreateMainFrame(const CameraSdks& sdks, Edition edition, ProgramSettings& settings);
    // Every event, before the application's event filters see it: a message posted
    // from another thread is taken over here (platform/ThreadHandOff.h).
    bool notify(QObject* receiver, QEvent* event) override;

private:
    // What each stage of start-up leaves for the stages after it. A stage takes
    // what it builds on as arguments, so that InitInstance can call the stages in
    // this order only: moving a stage before one it needs does not compile.
    struct StartedRuntime;   // the C runtime's locale, the warm-up worker
    struct SoleInstance;     // this copy goes on (a second copy has ended)
    struct DisplayFacts;     // the decimal separator, the screen's dpi, the copy budget
    struct RunSettings;      // the run's start-up settings, the libraries and the style
    struct SharedStores;     // the tables and lists the windows read
    struct InstalledDialogs; // the dialogs the image commands open

    // The stages of start-up, in their order; the numbers are those of the steps
    // each records. InitCaptureLibraries loads the overlay markers and both camera
    // SDKs.
    StartedRuntime InitRuntime(); // 1
    SoleInstance CheckSingleInstance(const StartedRuntime& runtime); // 2
    const BrandInfo& LoadBrandAndNames(const SoleInstance& instance); // 3-5
    DisplayFacts InitLocaleAndDisplay(const BrandInfo& brand); // 6-8
    const CameraSdks& InitCaptureLibraries(const BrandInfo& brand, const DisplayFacts& display); // 9-11
    RunSettings ReadSettingsAndLibraries(const BrandInfo& brand, const CameraSdks& sdks); // 12-16
    SharedStores InitSharedStores(const BrandInfo& brand, const DisplayFacts& display,
                                  const RunSettings& settings); // 17-27
    CMainFrame& CreateMainWindow(const CameraSdks& sdks, const SharedStores& stores,
                                 const RunSettings& settings); // 28-29
    void FinishStartup(CMainFrame& frame, const SharedStores& stores); // 30-34

    // The wiring of the application object itself: its own commands, then the
    // dialogs, then the commands that open them, then the command chain.
    void RegisterOwnCommands();
    InstalledDialogs InstallDialogs();
    void InstallImageAndCompositeCommands(const InstalledDialogs& dialogs);
    void SetCommandChain();

    // The OpenCL devices are looked for on a thread of their own (StartOpenclProbe);
    // it is joined before the exit, before another probe and with the application.
    void StartOpenclProbe();
    void JoinOpenclProbe();

    void RegisterOpenCommands();
    void RegisterMagnificationCommands();
    // Connect, Disconnect, Drop and the options of the image database.
    void RegisterDatabaseCommands();
    void RegisterMultiImageCommands();
    void RegisterMosaicCommand();
    // The recent-file commands ID_FILE_MRU_FILE1 to ID_FILE_MRU_FILE16: an entry
    // that cannot be opened leaves the list.
    void OnRecentFile(UINT id);

    // Tells the recorder an effect of a start-up or exit stage.
    void RecordStartupStep(StartupStage stage, const QString& effect) const;

    // Ends the process with exit code 0; a failure is noted on standard error only.
    [[noreturn]] void EndStartup(const char* failure = nullptr);

    bool IsAstronomy() const { return m_edition == Edition::Astronomy; }

    const StartupRecorder m_recorder;
    // Its workers end on every way out of start-up, and with the application.
    const std::unique_ptr<StartupWarmUp> m_warmUp;
    Edition m_edition = Edition::Ordinary;
    QChar m_decimalSeparator = u'.';
    // What the automatic saves are handed, made with the edition.
    CaptureOffers m_captureOffers;
    // Outlives the main window, which parents the composite windows, and the
    // message filter, which hands F8 to the live composite.
    ColorComposites m_composites;
    // The Image and Process commands whose dialogs start-up installed; every image
    // view made gets them.
    ImageCommandTable m_imageCommands;
    // The splash comes first: the message filter closes it.
    std::unique_ptr<SplashScreen> m_splash;
    std::unique_ptr<AppMessageFilter> m_messageFilter;
    // Loaded at start-up; the main window and the live windows use them until the
    // application goes.
    CameraSdks m_cameraSdks;
    // Read at start-up, stage by stage; the main window and what it makes share them
    // until the application goes.
    ProgramSettings m_settings;
    CaptureDevices m_captureDevices;
    std::unique_ptr<SingleInstance> m_singleInstance;
    // The measurement module (ordinary edition), saved at exit.
    std::unique_ptr<MeasurementModule> m_measurementModule;
    // Outlives the tools, whose slots it holds, and the main window.
    ToolChoice m_toolChoice;
    UntitledNumbers m_untitledNumbers;
    // Loaded at start-up; the views add to it and the manager edits it.
    std::vector<GridPreset> m_gridPresets;
    std::vector<ManualCountMarkType> m_manualCountTypes;
    // The measurement settings of the run: the module reads and saves them, the
    // windows' layers, the panes and the pages read and edit them.
    MeasurementContext m_measurementContext;
    OlvoFeedTable m_processingFeeds;
    // Before the main frame, so that the database window goes before its session.
    DbSession m_dbSession;
    WindowServices m_windowServices{.tools = &m_toolChoice,
                                    .untitled = &m_untitledNumbers,
                                    .countDialogs = {},
                                    .gridPresets = &m_gridPresets,
                                    .manualCountTypes = &m_manualCountTypes,
                                    .live = {},
                                    .measurement = &m_measurementContext,
                                    .processingFeeds = &m_processingFeeds};
    // Outlives the main window, whose views hand the tools their mouse and keys.
    std::unique_ptr<MeasureToolSet> m_measureTools;
    std::unique_ptr<CMainFrame> m_mainFrame;
    // Not always m_mainFrame: exit lets go of it before the frame goes, and tests
    // hand over frames of their own.
    CMainFrame* m_mainWindow = nullptr;
    std::unique_ptr<CRecentFileListEx> m_recentFiles;
    // The folder File > Open starts in: the one the last opened files came from.
    QString m_lastOpenFolder;
    std::unique_ptr<Updater> m_updater;
    MosaicPageSettings m_mosaicSettings;
    BrowseState m_browsing;
    QPointer<QObject> m_mosaicPageWindow;
    std::thread m_openclProbe;
    int m_exitCode = 0;
};

#define theApp (*CScopeApp::Instance())

// The running application's main window; null without one, or where the
// application object is not a CScopeApp.
inline CMainFrame* AppMainWindow()
{
    const CScopeApp* app = CScopeApp::Instance();
    return app ? app->MainWindow() : nullptr;
}

// Fills the undo callbacks of the start-up: open image, push, restore current and
// remove last.
void InstallUndoCallbacks();
// Fills the view's save services: the FITS writers, the metadata switches, the
// quick-save folder, automatic names and opening a rendered image.
void InstallSaveServices();

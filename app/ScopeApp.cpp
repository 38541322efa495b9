#include "app/ScopeApp.h"

#include "core/AppDataPath.h"
#include "app/AppMessageFilter.h"
#include "app/AutoSaveNaming.h"
#include "core/AutoSavePath.h"
#include "core/BrandInfo.h"
#include "app/CloseAndSave.h"
#include "core/BrandStartup.h"
#include "app/CameraSdks.h"
#include "app/CaptureContract.h"
#include "app/CaptureDevices.h"
#include "app/CommandLineFiles.h"
#include "core/FatalStartupError.h"
#include "core/FileFormatTable.h"
#include "core/Magnifications.h"
#include "app/MainFrame.h"
#include "app/MeasurementChangeHook.h"
#include "app/OpenFiles.h"
#include "imageui/commands/ProcessingSettings.h"
#include "res/OtherCommandIds.h"
#include "core/ProgramTempFolder.h"
#include "core/ProgramVersion.h"
#include "app/RecentFileList.h"
#include "app/RecentFilesMenu.h"
#include "app/SplashWnd.h"
#include "core/ExitSignals.h"
#include "core/StartupRecorder.h"
#include "core/StartupSettings.h"
#include "core/StartupWarmUp.h"
#include "core/StartupValues.h"
#include "app/UnitFile.h"
#include "core/brevo/core/kelt_init.h"
#include "browse/BrowseFrame.h"
#include "browse/BrowseStore.h"
#include "browse/BrowseView.h"
#include "imagefiles/fits/FitsWriter.h"
#include "imagefiles/MetadataDefs.h"
#include "imagefiles/fits/FitsReader.h"
#include "imagefiles/SerFile.h"
#include "browse/CompareFrame.h"
#include "browse/CompareView.h"
#include "browse/strip/ThumbnailFrame.h"
#include "browse/strip/ThumbnailView.h"
#include "browse/MosaicSheet.h"
#include "capture/CaptureSettings.h"
#include "capture/RecordNaming.h"
#include "core/SaveFolders.h"
#include "capture/TriggerOutput.h"
#include "compose/composite/ColorCompositeDlg.h"
#include "compose/composite/CompositeCommands.h"
#include "compose/jobs/MultiImageCommands.h"
#include "camera/CameraPane.h"
#include "camera/ExposureScale.h"
#include "compose/focus/FocusStacker.h"
#include "database/Db.h"
#include "database/DbCreate.h"
#include "database/DbFrame.h"
#include "database/DbSettings.h"
#include "database/DbStorage.h"
#include "database/DbSheet.h"
#include "imaging/DibGeometry.h"
#include "imaging/PackedDib.h"
#include "imageui/commands/ImageCommands.h"
#include "imageui/dialogs/ImageDialogs.h"
#include "imageui/profile/ProfileDlg.h"
#include "counting/auto/CountAutoDlg.h"
#include "counting/manual/CountManualDlg.h"
#include "view/counting/CountResultList.h"
#include "libs/ostimar/olvo.h"
#include "libs/ostimar/ostimar.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/velcor/VideoClassInterfaces.h"
#include "libs/velcor/velcor.h"
#include "view/VideoFrame.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/settings/CalibrateDlg.h"
#include "measure/settings/MeasurementModule.h"
#include "measure/tools/MeasureToolSet.h"
#include "measure/settings/ReportTemplates.h"
#include "platform/Dpi.h"
#include "platform/KnownFolders.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostedCall.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "platform/SingleInstance.h"
#include "platform/ThreadHandOff.h"
#include "res/CommandIds.h"
#include "ui/FocusedWheel.h"
#include "ui/UiStyle.h"
#include "update/AboutDlg.h"
#include "update/DlGetProgressDlg.h"
#include "update/Updater.h"
#include "view/GridPresets.h"
#include "view/LiveViewPart.h"
#include "view/OpenViews.h"
#include "view/SaveServices.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCommandSet.h"
#include "view/ViewEvents.h"
#include "view/ViewExtraCommands.h"
#include "view/ViewSaveCommands.h"
#include "view/UndoHistory.h"
#include "view/ViewServices.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <functional>
#include <system_error>
#include <thread>

namespace {

// The live source's exposure as the colour composite records it per channel: the
// auto-exposure flag and, when it is off, the exposure time (us) and the gain.
// Negative when the source cannot tell: the first failing query's code.
constexpr int kUnexpected = int(0x8000FFFFu);

// The camera SDK's camera.
int SdkCameraExposure(camsdk::ICameraDevice* camera, std::uint32_t& time, std::uint32_t& gain, int& automatic)
{
    if (!camera)
        return kUnexpected;
    int on = 0;
    if (HRESULT hr = camera->GetAutoExposure(&on); hr < 0)
        return hr;
    automatic = on ? 1 : 0;
    if (automatic)
        return 0;
    unsigned us = 0;
    unsigned short percent = 0;
    if (HRESULT hr = camera->GetExposureTime(&us); hr < 0)
        return hr;
    if (HRESULT hr = camera->GetGain(&percent); hr < 0)
        return hr;
    time = us;
    gain = percent;
    return 0;
}

// A source whose values are read one by one: the auto flag first, then (auto off)
// the exposure, scaled to microseconds, and the gain.
template <class Read, class ReadGain>
int QueriedExposure(Read read, ReadGain readGain, std::int32_t autoId, std::int32_t exposureId, int scale,
                    std::uint32_t& time, std::uint32_t& gain, int& automatic)
{
    std::int32_t value = 0;
    if (int hr = read(autoId, &value); hr < 0)
        return hr;
    automatic = value ? 1 : 0;
    if (automatic)
        return 0;
    std::int32_t exposure = 0, g = 0;
    if (int hr = read(exposureId, &exposure); hr < 0)
        return hr;
    if (int hr = readGain(&g); hr < 0)
        return hr;
    time = std::uint32_t(exposure) * std::uint32_t(scale);
    gain = std::uint32_t(g);
    return 0;
}

// The gain of a video-class camera: the maker's processing amplifier, else the
// standard property set's gain.
int VideoClassGain(HVELCOR h, std::int32_t* gain)
{
    std::int32_t flags = 0;
    if (void* found = velcor_get_interface(h, &velcor_iid::kProcAmpControl)) {
        auto* procAmp = static_cast<IProcAmpControl*>(found);
        const HRESULT hr = procAmp->GetGain(gain, &flags);
        procAmp->Release();
        return hr;
    }
    if (void* found = velcor_get_interface(h, &velcor_iid::kAMVideoProcAmp)) {
        auto* procAmp = static_cast<IAMVideoProcAmp*>(found);
        const HRESULT hr = procAmp->Get(VideoProcAmp_Gain, gain, &flags);
        procAmp->Release();
        return hr;
    }
    return kUnexpected;
}

int LiveExposureSettings(CScopeFrame* frame, std::uint32_t& time, std::uint32_t& gain, int& automatic)
{
    auto* video = dynamic_cast<CVideoFrame*>(frame);
    if (!video)
        return kUnexpected;
    switch (video->SourceKind()) {
    case VELCOR_KIND_CAMERA_SDK:
        return SdkCameraExposure(static_cast<camsdk::ICameraDevice*>(video->GetCaptureInterface()), time, gain,
                                 automatic);
    case VELCOR_KIND_NETWORK: {
        // The network camera's values: 11 auto exposure, 1 exposure (us), 2 gain.
        auto* camera = static_cast<QuorbelCamera*>(video->GetCaptureInterface());
        const CScopeApp* app = CScopeApp::Instance();
        const QuorbelGetParaFn getPara = app ? app->Sdks().quorbel.get_Para : nullptr;
        if (!camera || !getPara)
            return kUnexpected;
        const auto read = [camera, getPara](std::int32_t id, std::int32_t* value) {
            int v = 0;
            const int hr = getPara(camera, id, &v);
            *value = v;
            return hr;
        };
        return QueriedExposure(read, [&read](std::int32_t* g) { return read(2, g); }, 11, 1, 1, time, gain,
                               automatic);
    }
    case VELCOR_KIND_VIDEO_CLASS:
        break;
    default:
        return kUnexpected;
    }
    HVELCOR h = video->CaptureHandle();
    if (!h)
        return kUnexpected;
    // The bridge chips' value tables: auto flag, exposure (ms for fbs and his), gain.
    const auto chip = [h](VELCOR_HRESULT (*get)(HVELCOR, std::int32_t, std::int32_t*)) {
        return [h, get](std::int32_t id, std::int32_t* value) { return int(get(h, id, value)); };
    };
    if (video->SourceSubKind() == 1) {
        const auto read = chip(&velcor_get_fbs);
        return QueriedExposure(read, [&read](std::int32_t* g) { return read(14, g); }, 7, 12, 1000, time, gain,
                               automatic);
    }
    if (video->BridgeVersion() != 0) {
        // The his chip has no gain of its own: the camera's video-class gain counts.
        return QueriedExposure(chip(&velcor_get_his), [h](std::int32_t* g) { return VideoClassGain(h, g); }, 19, 17,
                               1000, time, gain, automatic);
    }
    if (video->SourceSubKind() == 3) {
        const auto read = chip(&velcor_get_sam);
        return QueriedExposure(read, [&read](std::int32_t* g) { return read(5, g); }, 7, 6, 1, time, gain,
                               automatic);
    }
    return kUnexpected;
}

// The program's instance key: the first copy of each user holds it.
const QString kInstanceKey = QStringLiteral("{1330F37E-709F-44BF-850A-EF43FBFD1662}");

// Menu resources of the two editions.
constexpr UINT kOrdinaryMenu = 128;
constexpr UINT kAstronomyMenu = 129;

const QString kSettings = QStringLiteral("Settings");
constexpr char kNoMainWindow[] = "the main window could not be made.";
// How long the profile gathers changes before it writes them: a kill loses at most
// this last moment of changes, never the file.
constexpr std::chrono::milliseconds kProfileWriteDelay{300};

// Whether the user has switched OpenCL on; the preferences store it, and it takes
// effect at the next start.
bool OpenclSwitchedOn()
{
    return AppProfile().GetInt(kSettings, QStringLiteral("Opencl"), 0) != 0;
}

// Runs a task once, after the window's first exposure has been painted, or after
// a few seconds where no exposure comes (a hidden or minimised window).
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWindow* window, std::function<void()> task) : QObject(window), m_task(std::move(task))
    {
        window->installEventFilter(this);
        QTimer::singleShot(3000, this, [this] { Run(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sees the exposure before the window paints it: the task
        // follows once the paint is done.
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            QTimer::singleShot(0, this, [this] { Run(); });
        return false;
    }

private:
    void Run()
    {
        if (!m_task)
            return;
        const std::function<void()> task = std::move(m_task);
        m_task = nullptr;
        deleteLater();
        task();
    }

    std::function<void()> m_task;
};

// UTF-16 with its terminator, as the "OPEN" record carries a path.
QByteArray Utf16WithTerminator(const QString& path)
{
    QByteArray bytes(reinterpret_cast<const char*>(path.utf16()), path.size() * 2);
    bytes.append(2, '\0');
    return bytes;
}

// The image views' URL download: the progress dialog over the view, libcurl's
// codes turned into the outcome the views know.
UrlDownload DownloadForView(const QString& url, QWidget* parent)
{
    UrlDownload download;
    const int result = DownloadUrlWithProgress(url, parent, &download.data, &download.errorText);
    if (result == 0)
        download.outcome = UrlDownload::Outcome::Received;
    else
        download.outcome = result == kDownloadAborted ? UrlDownload::Outcome::Cancelled : UrlDownload::Outcome::Failed;
    return download;
}

} // namespace

struct CScopeApp::InstalledDialogs
{
    // The commands the dialogs registered, which the image views get.
    const ImageCommandTable& imageCommands;
};

CScopeApp::CScopeApp(int& argc, char** argv, StartupRecorder recorder, std::unique_ptr<StartupWarmUp> warmUp)
    : QApplication(argc, argv),
      m_recorder(std::move(recorder)),
      m_warmUp(warmUp ? std::move(warmUp) : std::make_unique<StartupWarmUp>()),
      m_splash(std::make_unique<SplashScreen>()),
      m_messageFilter(std::make_unique<AppMessageFilter>(*m_splash, m_composites))
{
    ClearMagnifications();
    FileFormats().Rows().clear();
    AttachOpenViewList(&OpenViewList);
    SetAppCaptureQueues(this);
    SaveTargetSource() = [this] { return TargetName; };
    installEventFilter(m_messageFilter.get());
    InstallFocusedWheelRule(this);
    RegisterOwnCommands();
    ViewServicesTable().downloadUrl = &DownloadForView;
    InstallSaveServices();
    const InstalledDialogs dialogs = InstallDialogs();
    InstallImageAndCompositeCommands(dialogs);
    SetCommandChain();
}

void CScopeApp::RegisterOwnCommands()
{
    OnCommand(ID_WINDOW_RESET_LAYOUT, [this] { OnResetLayout(); });
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    OnCommand(ID_FILE_BATCH_SAVE, [this] { OnBatchSave(); });
    OnUpdateCommand(ID_FILE_BATCH_SAVE, [this](CommandUi& ui) {
        ui.Enable(std::any_of(OpenViewList.begin(), OpenViewList.end(),
                              [](const CScopeView* v) { return v && v->HasImage() && ViewNeedsSaving(v); }));
    });
    OnCommand(ID_WINDOW_CLOSE_TEMPORARY, [this] { CloseTemporaryImages(OpenViewList, activeWindow()); });
    OnUpdateCommand(ID_WINDOW_CLOSE_TEMPORARY, [this](CommandUi& ui) {
        ui.Enable(std::any_of(OpenViewList.begin(), OpenViewList.end(), &IsTemporaryView));
    });
    // The desktop asks before logging off or shutting down.
    connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!SaveAllModified())
            manager.cancel();
    });
    RegisterOpenCommands();
    RegisterMagnificationCommands();
    RegisterDatabaseCommands();
    RegisterMosaicCommand();
    connect(&ViewEvents::Instance(), &ViewEvents::fileUsed, this, [this](const QString& path) {
        if (RecentFileList())
            RecentFileList()->Add(path);
    });
}

// The dialogs come before the commands: a command shows only where its dialog is
// there.
CScopeApp::InstalledDialogs CScopeApp::InstallDialogs()
{
    InstallImageDialogs(m_imageCommands);
    InstallProfileDialog(m_imageCommands);
    LendCountDialogs({&CCountAutoDlg::OpenForView, &CCountManualDlg::OpenForView});
    CCalibrateDlg::Install();
    m_windowServices.openCalibrationDialog = &CCalibrateDlg::OpenForView;
    // The command shows in the menus once a window can open the dialog.
    DeclareCommandHandlers(ID_OPTIONS_CALIBRATE, ID_OPTIONS_CALIBRATE);
    return InstalledDialogs{m_imageCommands};
}

void CScopeApp::InstallImageAndCompositeCommands(const InstalledDialogs& dialogs)
{
    // The grey calibration's labelled rectangle goes with the camera rectangles, and
    // it shows over still images too, before any live window has been made.
    InstallCameraRectOverlay();
    InstallImageCommands(dialogs.imageCommands);
    InstallCompositeCommands(m_composites);
    InstallLiveCompositions();
    RegisterMultiImageCommands();
    CompositeCameraServices& camera = m_composites.camera;
    camera.applyExposure = [](unsigned time, int gain, int autoExposure) {
        if (const CMainFrame* main = AppMainWindow(); main && main->CameraPane())
            main->CameraPane()->ApplyExposure(time, gain, autoExposure);
    };
    camera.getExposureSettings = &LiveExposureSettings;
    camera.formatExposureTime = [](std::uint32_t microseconds) {
        return FormatExposureTime(microseconds, theApp.DecimalSeparator());
    };
}

void CScopeApp::SetCommandChain()
{
    // Commands go to the active image or video window's view, then to that window,
    // the main frame and the application.
    AppCommands().SetChain([this] {
        std::vector<CommandTarget*> chain;
        if (m_mainWindow) {
            if (CScopeFrame* frame = m_mainWindow->ActiveScopeFrame()) {
                if (frame->View())
                    chain.push_back(frame->View());
                chain.push_back(frame);
            }
            chain.push_back(m_mainWindow);
        }
        // The database window, while active, answers its toolbar's commands, Refresh
        // and the two panes of its status layout.
        if (m_dbSession.frame && m_dbSession.frame->IsActiveFrame())
            chain.insert(chain.begin(), m_dbSession.frame);
        // The measurement sheet's toolbar commands.
        if (CMeasurementPane* sheet = CMeasurementPane::Instance())
            chain.push_back(sheet);
        // The browse view, while its window is active, answers the browse commands
        // and the panes of the browse layout.
        if (CBrowseFrame* browse = CurrentBrowseFrame(); browse && browse->IsActiveFrame() && browse->View())
            chain.insert(chain.begin(), browse->View());
        // The thumbnail strip, while its window is active, answers the commands on
        // its selection (its context menu's and the main menu's), then its window.
        if (CThumbnailFrame* strip = OpenThumbnailFrame(); strip && strip->IsActiveFrame() && strip->View()) {
            chain.insert(chain.begin(), strip);
            chain.insert(chain.begin(), strip->View());
        }
        // The active compare window: its view first, then the frame.
        if (CCompareFrame* compare = ActiveCompareFrame()) {
            chain.insert(chain.begin(), compare);
            chain.insert(chain.begin(), compare->View());
        }
        chain.push_back(this);
        return chain;
    });
}

void CScopeApp::RegisterMultiImageCommands()
{
    const ImageWindowOpener openInNewWindow = [this](DibHandle& image, bool captured, double resolution) {
        return OpenDibInNewWindow(image, QByteArray(), nullptr, captured, resolution, true, 0, 0, QString()) !=
               nullptr;
    };
    OnCommand(ID_PROCESS_STITCH, [this] { OnStitchCommand(m_mainWindow); });
    OnCommand(ID_PROCESS_HDR, [this, openInNewWindow] { OnHdrCommand(m_mainWindow, openInNewWindow); });
}

void CScopeApp::RegisterMosaicCommand()
{
    // The open images that can go on a mosaic page: every view with an image that
    // is not of high depth, in the order of the open-view list.
    const auto mosaicImages = [this] {
        std::vector<MosaicImageEntry> records;
        for (CScopeView* view : OpenViewList)
            if (view->HasImage() && !DibIsHighDepth(view->Document()->Image()->biBitCount))
                records.push_back({view->Document()->Path().isEmpty() ? view->Document()->Title() : view->Document()->Path(), view->Document()->ImageSlot()});
        return records;
    };
    OnCommand(ID_IMAGE_MOSAIC, [this, mosaicImages] {
        std::vector<MosaicImageEntry> records = mosaicImages();
        if (records.empty())
            return;
        records.push_back({});
        ShowMosaicSheet(records, m_mosaicSettings, MosaicPageHandOver(), m_mainWindow);
    });
    OnUpdateCommand(ID_IMAGE_MOSAIC, [mosaicImages](CommandUi& ui) { ui.Enable(!mosaicImages().empty()); });
}

void CScopeApp::RegisterDatabaseCommands()
{
    OnCommand(ID_DATABASE_CONNECT, [this] { OnDbConnect(m_dbSession); });
    OnCommand(ID_DATABASE_DISCONNECT, [this] { OnDbDisconnect(m_dbSession); });
    OnUpdateCommand(ID_DATABASE_DISCONNECT, [this](CommandUi& ui) { ui.Enable(m_dbSession.db != nullptr); });
    OnCommand(ID_DATABASE_NEW, [this] { OnDbNew(m_dbSession); });
    OnCommand(ID_DATABASE_DROP, [this] { OnDbDrop(m_dbSession); });
    OnUpdateCommand(ID_DATABASE_DROP, [this](CommandUi& ui) { OnUpdateDbDrop(m_dbSession, ui); });
    OnCommand(ID_DATABASE_OPTIONS, [this] { OnDbOptions(m_dbSession); });
    OnUpdateCommand(ID_DATABASE_OPTIONS, [](CommandUi& ui) { ui.Enable(); });
    InstallDbViewServices(m_dbSession);
}

CScopeApp::~CScopeApp()
{
    // The workers may not outlive what they save through.
    StopWorkers();
    JoinOpenclProbe();
    m_warmUp->End();
    SaveTargetSource() = nullptr;
    ViewServicesTable().downloadUrl = nullptr;
    RemoveImageCommands();
    SetFitsDemosaic(nullptr);
    SetSerDemosaic(nullptr);
    SaveServicesTable() = SaveServices();
    AttachOpenViewList(nullptr);
    removeEventFilter(m_messageFilter.get());
}

bool CScopeApp::notify(QObject* receiver, QEvent* event)
{
    MarkTakenOver(event);
    return QApplication::notify(receiver, event);
}

bool CScopeApp::IsSpaceBarHeld() const
{
    return m_messageFilter->IsSpaceBarHeld();
}

CScopeApp* CScopeApp::Instance()
{
    return qobject_cast<CScopeApp*>(QCoreApplication::instance());
}

int CScopeApp::Run()
{
    InitInstance();
    m_exitCode = exec();
    return ExitInstance();
}

void CScopeApp::EndStartup(const char* failure)
{
    // The user sees nothing; whoever started the program from a terminal learns why.
    if (failure) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(QFileInfo(applicationFilePath()).fileName()), failure);
        std::fflush(stderr);
    }
    // The next start, or the first instance we handed our files to, reads the
    // profile: it holds everything before the single-instance lock goes.
    FlushAppProfile();
    // The next start must not wait for a lock of ours.
    m_singleInstance.reset();
    m_warmUp->End();
    // The libraries' statics go with the exit: the probe may not be using them.
    JoinOpenclProbe();
    std::exit(0);
}

void CScopeApp::RecordStartupStep(StartupStage stage, const QString& effect) const
{
    if (m_recorder)
        m_recorder(stage, effect);
}

CMainFrame* CScopeApp::CreateMainFrame(const CameraSdks& sdks, Edition edition, ProgramSettings& settings)
{
    return new CMainFrame(sdks, edition, settings);
}

// Looking for OpenCL devices loads the image-processing library's module, the
// drivers (a compiler among them: tens of megabytes) and makes a context on each:
// a second or more, much of it holding the loader's lock, which the main window's
// own plugins wait for. So where the user has switched OpenCL on, the devices are
// probed on a thread of their own once the window is on the screen, and the stored
// device and switch are then applied on the UI thread (OpenCV keeps the switch per
// thread). Until then the filters run on the processor, and a caller that asks for
// the devices waits for the probe. With OpenCL off, as it is by default, nothing is
// probed before someone asks for the devices (the preferences' OpenCL page), and
// the processing library's module is opened by the first call into it.
void CScopeApp::StartOpenclProbe()
{
    const auto applyStoredChoice = [] {
        ProfileStore& settings = AppProfile();
        const QString device = settings.GetString(kSettings, QStringLiteral("OpenclDev"));
        if (!device.isEmpty())
            olvo_opencl_set_device(device.toLocal8Bit().constData());
        olvo_set_opencl(1);
    };
    JoinOpenclProbe();
    try {
        m_openclProbe = std::thread([uiContext = static_cast<QObject*>(this), applyStoredChoice] {
            if (olvo_has_opencl())
                PostCall(uiContext, applyStoredChoice);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the probe is waited for here.
        if (olvo_has_opencl())
            applyStoredChoice();
    }
}

void CScopeApp::JoinOpenclProbe()
{
    if (m_openclProbe.joinable())
        m_openclProbe.join();
}

// ---------------------------------------------------------------------------
// Start-up

struct CScopeApp::StartedRuntime
{
};

struct CScopeApp::SoleInstance
{
};

struct CScopeApp::DisplayFacts
{
    QChar decimalSeparator;
    std::uint32_t displayCopyBudget = 0;
};

struct CScopeApp::RunSettings
{
    const StartupSettings& settings;
    int uiStyle = 0;
};

struct CScopeApp::SharedStores
{
    CRecentFileListEx& recentFiles;
    // Whole once the stores are read: the view and counting settings come last.
    ProgramSettings& settings;
};

bool CScopeApp::InitInstance()
{
    // A burst of changes (a dragged slider) is one write of the profile shortly after.
    SetAppProfileWriteDelay(kProfileWriteDelay);
    const StartedRuntime runtime = InitRuntime();
    const SoleInstance instance = CheckSingleInstance(runtime);
    const BrandInfo& brand = LoadBrandAndNames(instance);
    const DisplayFacts display = InitLocaleAndDisplay(brand);
    const CameraSdks& sdks = InitCaptureLibraries(brand, display);
    const RunSettings settings = ReadSettingsAndLibraries(brand, sdks);
    const SharedStores stores = InitSharedStores(brand, display, settings);
    CMainFrame& frame = CreateMainWindow(sdks, stores, settings);
    FinishStartup(frame, stores);
    ReturnFreedStartupHeap();
    // From here on a request to end (a logout, Ctrl+C) ends the program as its exit
    // command does.
    // The first signal closes the main window as its close command does (a window
    // holding unsaved work still asks); a second one ends the message loop without
    // asking. Either way the exit after the loop finishes files and settings.
    // The routing goes with the application.
    new ExitSignals(
        [this](int, int count) {
            if (count == 1 && m_mainFrame)
                m_mainFrame->close();
            else
                QCoreApplication::exit(0);
        },
        this);
    return true;
}

CScopeApp::StartedRuntime CScopeApp::InitRuntime()
{
    std::setlocale(LC_ALL, "");
    std::srand(unsigned(std::time(nullptr)));
    m_warmUp->Start();
    RecordStartupStep(StartupStage::Runtime, QStringLiteral("runtime"));
    return StartedRuntime{};
}

CScopeApp::SoleInstance CScopeApp::CheckSingleInstance(const StartedRuntime&)
{
    if (SeveralInstancesSwitchOn()) {
        RecordStartupStep(StartupStage::Instance, QStringLiteral("several instances allowed"));
        return SoleInstance{};
    }
    m_singleInstance = std::make_unique<SingleInstance>(kInstanceKey);
    if (m_singleInstance->TryBecomeFirst()) {
        RecordStartupStep(StartupStage::Instance, QStringLiteral("first instance"));
        return SoleInstance{};
    }
    RecordStartupStep(StartupStage::Instance, QStringLiteral("second instance"));
    if (m_singleInstance->ConnectToFirst()) {
        for (const QString& argument : CommandLineFiles(arguments())) {
            if (!IsForwardedToFirstInstance(argument))
                continue;
            // The first copy runs in another folder: a relative path is made whole.
            const QString path = IsUrl(argument) ? argument : QFileInfo(argument).absoluteFilePath();
            if (!m_singleInstance->Send(std::uint32_t(COPYDATA_OPEN), Utf16WithTerminator(path)))
                break;
        }
        m_singleInstance->Send(SingleInstance::kRestoreWindowRequest, {});
    }
    EndStartup();
}

const BrandInfo& CScopeApp::LoadBrandAndNames(const SoleInstance&)
{
    m_edition = LoadBrandFile(*this, m_warmUp.get());
    m_captureOffers = CaptureOffersOf(m_edition);
    // The names and the edition's defaults complete the brand as it was read.
    BrandInfo& brand = Brand();
    const QString edition = IsAstronomy() ? QStringLiteral(" astronomy") : QStringLiteral(" ordinary");
    RecordStartupStep(StartupStage::Brand, brand.productName + edition);
    InitNamesAndLanguage(brand, m_edition);
    RecordStartupStep(StartupStage::Language, QStringLiteral("language ") + parlo_current()->code);
    ApplyEditionDefaults(brand, m_edition);
    RecordStartupStep(StartupStage::EditionDefaults, QStringLiteral("edition defaults"));
    return brand;
}

// The program's language is set: the numbers and the sizes of what it shows follow.
CScopeApp::DisplayFacts CScopeApp::InitLocaleAndDisplay(const BrandInfo&)
{
    DisplayFacts display;
    display.decimalSeparator = DecimalSeparatorOf(QLocale::system());
    m_decimalSeparator = display.decimalSeparator;
    MeasureOptions().decimalSeparator = display.decimalSeparator;
    RecordStartupStep(StartupStage::DecimalSeparator, QStringLiteral("decimal separator ") + display.decimalSeparator);
    EnsureScreenDpi();
    RecordStartupStep(StartupStage::ScreenDpi, QStringLiteral("dpi"));
    display.displayCopyBudget = DisplayCopyBudget(PhysicalMemoryMiB());
    m_settings.displayCopyBudget = display.displayCopyBudget;
    RecordStartupStep(StartupStage::DisplayCopies, QStringLiteral("display copies %1").arg(display.displayCopyBudget));
    return display;
}

// The splash is drawn at the screen's dpi; the SDKs are named by the brand.
const CameraSdks& CScopeApp::InitCaptureLibraries(const BrandInfo& brand, const DisplayFacts&)
{
    if (AppProfile().GetInt(kSettings, QStringLiteral("SplashWnd"), 1) != 0)
        m_splash->Show(m_warmUp->TakeSplash());
    else
        (void)m_warmUp->TakeSplash(); // the picture the worker read goes unused
    RecordStartupStep(StartupStage::Splash, m_splash->Window() ? QStringLiteral("splash") : QStringLiteral("no splash"));

    marker_init(kCurrentUserRoot, reinterpret_cast<const char16_t*>(brand.makerName.utf16()),
                reinterpret_cast<const char16_t*>(brand.productName.utf16()));
    RecordStartupStep(StartupStage::OverlayMarkers, QStringLiteral("overlay markers"));

    // The SDKs' messages are the last fixed English texts of start-up.
    m_cameraSdks.wrenlox.module = LoadLibraryByName(brand.wrenloxSdk);
    if (!m_cameraSdks.wrenlox.module)
        FatalStartupError(QStringLiteral("%1 is missing.").arg(brand.wrenloxSdk), m_warmUp.get());
    ResolveWrenloxEntries(m_cameraSdks.wrenlox);
    m_windowServices.awbOnce = m_cameraSdks.wrenlox.DllAwbOnce;
    SetFitsDemosaic(m_cameraSdks.wrenlox.deBayerV2);
    SetSerDemosaic(m_cameraSdks.wrenlox.deBayerV2);
    m_cameraSdks.quorbel.module = LoadLibraryByName(brand.quorbelSdk);
    if (!m_cameraSdks.quorbel.module)
        FatalStartupError(QStringLiteral("%1 is missing.").arg(brand.quorbelSdk), m_warmUp.get());
    ResolveQuorbelEntries(m_cameraSdks.quorbel);
    RecordStartupStep(StartupStage::CameraSdks,
                      QStringLiteral("camera SDKs %1 %2").arg(brand.wrenloxSdk, brand.quorbelSdk));
    return m_cameraSdks;
}

// The settings' exposure defaults come from the camera SDK.
CScopeApp::RunSettings CScopeApp::ReadSettingsAndLibraries(const BrandInfo& brand, const CameraSdks& sdks)
{
    ProfileStore& profile = AppProfile();
    const AeDefaults ae = CameraSdkAeDefaults(sdks.wrenlox);
    m_settings.startup = ReadStartupSettings(profile, IsAstronomy(), ae, UserNationUsesEndMarks());
    RecordStartupStep(StartupStage::Settings, QStringLiteral("settings exposure %1 gain %2")
                   .arg(m_settings.startup.aeMaxExpTime)
                   .arg(m_settings.startup.aeMaxGain));
    // The updater has always been told the ordinary product's name.
    m_updater = std::make_unique<Updater>(QStringLiteral("Norvane"), ProgramVersionText());
    if (!brand.updateAddress.isNull())
        m_updater->Update(brand.updateAddress);
    // Images the processing library returns end in a DibHandle and are freed with
    // DibFree: they must be the program's own blocks.
    m_processingFeeds = olvo_init([](std::size_t bytes) -> void* { return DibAllocate(bytes); });
    RecordStartupStep(StartupStage::Libraries, QStringLiteral("updater, focus stacking, image processing"));

    ApplyLayoutVersion();

    // The style and everything after it may ask for theme icons.
    m_warmUp->Finish();
    // The style as it is installed and stored again.
    const int style = ClampUiStyle(profile.GetInt(kSettings, QStringLiteral("UIStyle"), brand.uiStyle));
    SetUiStyle(style);
    RecordStartupStep(StartupStage::Style, QStringLiteral("style %1").arg(style));

    // The OpenCL devices are looked for once the main window is on the screen, and
    // only where OpenCL is switched on (StartOpenclProbe).
    RecordStartupStep(StartupStage::OpenCl, OpenclSwitchedOn() ? QStringLiteral("OpenCL after the main window")
                                                               : QStringLiteral("OpenCL off"));
    // Menus take the system's menu font as they are.
    RecordStartupStep(StartupStage::MenuFont, QStringLiteral("menu font"));
    return RunSettings{m_settings.startup, style};
}

// The layout sizes follow the screen's dpi; the stores are read with the run's
// settings and libraries in place.
CScopeApp::SharedStores CScopeApp::InitSharedStores(const BrandInfo& brand, const DisplayFacts&, const RunSettings&)
{
    ProfileStore& profile = AppProfile();
    m_browsing.metrics = ScaledBrowseMetrics(DpiScaleY);
    RecordStartupStep(StartupStage::LayoutSizes, QStringLiteral("layout sizes"));

    m_settings.sequence = ReadSequenceSettings(profile);
    RecordStartupStep(StartupStage::Sequence, QStringLiteral("sequence"));

    FileFormats().Build(profile, IsAstronomy());
    RecordStartupStep(StartupStage::FileFormats, QStringLiteral("file formats %1").arg(FileFormats().Rows().size()));

    if (IsAstronomy()) {
        const AstroRecordSettings r = ReadAstroRecordSettings(profile);
        RecordSettings& record = AppRecordSettings();
        record.nameFormat = r.format;
        record.container = r.ext;
        record.title = r.title;
        record.limitFrame = r.limitFrame;
        record.limitTime = r.limitTime;
        record.limitTimeOn = r.limitTimeOn;
        record.limitFrameOn = r.limitFrameOn;
        record.subfolderMode = r.subfolder;
        AutoastroSettings& automatic = AppAutoastroSettings();
        automatic.allFrames = r.autoAstroAll;
        automatic.countLimited = r.autoAstroTimesOn;
        automatic.count = r.autoAstroTimes;
        automatic.interval = r.autoAstroInterval;
        automatic.subfolderMode = r.autoAstroSubfolder;
    } else {
        SetDbNumberFormat(m_dbSession.formats, DbDecimalPlaces());
        LoadDbDateFormat(m_dbSession.formats);
    }
    RecordStartupStep(StartupStage::RecordingAndDatabase, QStringLiteral("recording and database"));

    g_metadataDefs = new MetadataDefs(UsesTelescopeFiles(m_edition) ? MetadataFieldSet::All : MetadataFieldSet::Exif);
    LoadGridPresets(m_gridPresets);
    // The views' cursors are drawn from their pictures when a view first asks.
    tesopt_init(brand.makerName, brand.productName);
    m_browsing.settings = ReadBrowseSettings();
    RecordStartupStep(StartupStage::SharedStores, QStringLiteral("shared stores"));

    if (Measures(m_edition)) {
        m_measurementModule = std::make_unique<MeasurementModule>(m_measurementContext);
        m_measureTools =
            std::make_unique<MeasureToolSet>(m_toolChoice, m_measurementModule->Cursors(), m_measurementContext.tables);
        m_measurementModule->Reports().Register();
        ConnectMeasurementChangeHook();
        RecordStartupStep(StartupStage::MeasurementModule, QStringLiteral("measurement module"));
    }

    InstallUndoCallbacks();
    if (!g_zentilKey.IsOpen())
        g_zentilKey.path = QStringLiteral("zentil");
    RecordStartupStep(StartupStage::UndoCallbacks, QStringLiteral("undo callbacks"));

    m_recentFiles = std::make_unique<CRecentFileListEx>(profile, QStringLiteral("Recent File List"),
                                                        QStringLiteral("File%d"), 8, 30);
    m_recentFiles->ReadList();
    const int visible = profile.GetInt(kSettings, QStringLiteral("MaxRecentFiles"), 4);
    m_recentFiles->SetVisibleCount(ClampRecentFileCount(visible));
    RecordStartupStep(StartupStage::RecentFiles,
                      QStringLiteral("recent files %1").arg(m_recentFiles->GetVisibleCount()));

    if (IsAstronomy()) {
        TargetName = profile.GetString(kSettings, QStringLiteral("Target"), QStringLiteral("NA"));
        if (TargetName.isEmpty())
            TargetName = QStringLiteral("NA");
        if (!LoadTargets())
            Targets = BuiltInTargets();
        RecordStartupStep(StartupStage::TargetsOrMagnifications, QStringLiteral("targets %1").arg(Targets.size()));
    } else {
        LoadMagnifications();
        m_settings.counting = ReadCountGlobals(profile);
        RecordStartupStep(StartupStage::TargetsOrMagnifications, QStringLiteral("magnifications"));
    }

    m_settings.view = ReadViewSettings(profile, IsAstronomy());
    RecordStartupStep(StartupStage::ViewSettings, QStringLiteral("view settings"));
    // There is no OLE here whose calls could be kept waiting.
    RecordStartupStep(StartupStage::MessageFilter, QStringLiteral("message filter"));
    return SharedStores{*m_recentFiles, m_settings};
}

// The main window works the cameras through the SDKs, its menus list the recent
// files and its panes follow the settings.
CMainFrame& CScopeApp::CreateMainWindow(const CameraSdks& sdks, const SharedStores& stores,
                                        const RunSettings& settings)
{
    m_mainFrame.reset(CreateMainFrame(sdks, m_edition, stores.settings));
    if (!m_mainFrame)
        EndStartup(kNoMainWindow);
    CMainFrame& frame = *m_mainFrame;
    m_mainWindow = &frame;
    if (!frame.LoadFrame(ShowsTelescopeMenus(m_edition) ? kAstronomyMenu : kOrdinaryMenu))
        EndStartup(kNoMainWindow);
    if (m_singleInstance)
        m_singleInstance->SetReceiver(&frame);
    WatchRecentFilesMenu(&stores.recentFiles);
    WatchReportMenus();
    frame.WatchCustomMenus();
    if (frame.RestoreWindowPlacement()) {
        frame.show();
    } else {
        // Where no window manager maximises windows, the window still fills the screen.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            frame.setGeometry(screen->availableGeometry());
        frame.showMaximized();
    }
    // The panes go back where the user left them once the window shows at its own
    // size: a hidden window fits the saved layout into a size it does not have.
    frame.RestoreDockingLayout();
    frame.RestoreTabGroups();
    if (OpenclSwitchedOn()) {
        if (QWindow* window = frame.windowHandle())
            new AfterFirstPaint(window, [this] { StartOpenclProbe(); });
        else
            StartOpenclProbe();
    }
    RecordStartupStep(StartupStage::MainWindow, QStringLiteral("main window"));

    m_splash->Arm();
    EnumerateCameras();
    PostMessage(&frame, wm::RefillDeviceList, 0, 1);
    if (settings.settings.startupCameraPane != 0)
        PostMessage(&frame, wm::ShowPane, kCameraPaneId);
    PostMessage(&frame, wm::ShowPane, WPARAM(-1));
    // Cameras coming and going: the capture library watches the device folder
    // itself once the main frame has initialised it, and asks the main window to
    // enumerate the cameras again.
    RecordStartupStep(StartupStage::Cameras, QStringLiteral("cameras"));
    return frame;
}

void CScopeApp::LendCountDialogs(const CountDialogEntries& entries)
{
    m_windowServices.countDialogs = entries;
    DeclareCountDialogCommands(entries);
}

bool CScopeApp::EnumerateCameras()
{
    return ::EnumerateCameras(m_captureDevices, UvcCameras);
}

void CScopeApp::InstallAutoCaptureNaming()
{
    // The capture pages (trigger output, timed-capture wizard) edit these values in
    // place.
    AutoCaptureNaming().get = [this] {
        return AutoCaptureNamingValues{AutoSaveTitle, AutoSaveExtension, AutoSaveNameStyle, AutoSaveSubfolder};
    };
    AutoCaptureNaming().set = [this](const AutoCaptureNamingValues& n, int formatId) {
        std::lock_guard lock(AutoSaveMutex);
        AutoSaveNaming naming{AutoSaveTitle, AutoSaveExtension, AutoSaveNameStyle, AutoSaveSubfolder};
        SetAutoSaveNaming(naming, formatId, n.nameStyle, &n.extension, &n.title, IsAstronomy());
        AutoSaveTitle = naming.title;
        AutoSaveExtension = naming.extension;
        AutoSaveNameStyle = naming.nameStyle;
        AutoSaveSubfolder = n.subfolder;
    };
}

// The command-line files open in the main window and go on the recent-file list.
void CScopeApp::FinishStartup(CMainFrame& frame, const SharedStores&)
{
    ProfileStore& profile = AppProfile();
    const AutoSaveNaming naming = ReadAutoSaveNaming(profile, IsAstronomy());
    AutoSaveTitle = naming.title;
    AutoSaveExtension = naming.extension;
    AutoSaveNameStyle = naming.nameStyle;
    AutoSaveSubfolder = naming.subfolder;
    InstallAutoCaptureNaming();
    RecordStartupStep(StartupStage::AutoSaveNaming, QStringLiteral("auto-save \"%1\" %2 %3 %4")
                   .arg(AutoSaveTitle, AutoSaveExtension)
                   .arg(AutoSaveNameStyle)
                   .arg(AutoSaveSubfolder));

    if (!IsAstronomy()) {
        m_mosaicPageWindow = &frame;
        QStringList templates;
        ListReportTemplates(templates);
        if (templates.isEmpty())
            InstallDefaultReportTemplates(ShippedReportTemplateFolder());
        RecordStartupStep(StartupStage::Templates, QStringLiteral("mosaic and report templates"));
    }

    kelt_init();
    m_splash->Close(false);
    RecordStartupStep(StartupStage::CoreLibrary, QStringLiteral("core library"));

    for (const QString& path : CommandLineFiles(arguments())) {
        if (!IsOpenableFromCommandLine(path, IsAstronomy()))
            continue;
        RecordStartupStep(StartupStage::OpenFile, QStringLiteral("open ") + path);
        OpenImageFile(path);
    }

    if (!IsAstronomy() && profile.GetInt(QStringLiteral("Db"), QStringLiteral("AutoConnect"), 0) != 0) {
        PostMessage(&frame, wm::DbConnect);
        RecordStartupStep(StartupStage::DatabaseConnection, QStringLiteral("database connection"));
    }
}

// ---------------------------------------------------------------------------
// Settings of the run

bool CScopeApp::CheckUiVersion()
{
    return ::CheckUiVersion(AppProfile(), parlo_current()->code);
}

void CScopeApp::ApplyLayoutVersion()
{
    ProfileStore& profile = AppProfile();
    // Toolbar customisation does not outlive a run; a layout of another version or
    // language, or one the user asked to reset, goes altogether.
    if (CheckUiVersion()) {
        for (const char* key : {"MFCToolBarParameters", "MFCToolBar-1", "CommandManager"})
            profile.DeleteSection(QStringLiteral("Workspace\\") + QLatin1String(key));
        RecordStartupStep(StartupStage::Layout, QStringLiteral("layout kept"));
    } else {
        profile.WriteInt(QStringLiteral("Ui"), QStringLiteral("UiVersion"), kUiLayoutVersion);
        profile.WriteString(QStringLiteral("Ui"), QStringLiteral("UiLangName"), parlo_current()->code);
        profile.DeleteSection(QStringLiteral("Workspace"));
        RecordStartupStep(StartupStage::Layout, QStringLiteral("layout reset"));
    }
}

void CScopeApp::SetUiStyle(int style)
{
    ApplyUiStyle(style, AppProfile(), m_mainWindow);
}

bool CScopeApp::SaveAllModified()
{
    // A copy: a view saved here may change the list.
    const std::vector<CScopeView*> views = OpenViewList;
    for (CScopeView* view : views)
        if (view && !view->Commands().Save().PromptSaveChanges())
            return false;
    return true;
}

void CScopeApp::OnBatchSave()
{
    SaveModifiedImages(OpenViewList, activeWindow());
}

std::function<void(DibHandle)> CScopeApp::MosaicPageHandOver() const
{
    // Each page opens in a new image window, which takes it over.
    return [window = m_mosaicPageWindow](DibHandle page) {
        if (window)
            SendMessage(window, wm::OpenDibInNewWindow, 0, 0, MakeBlock(std::move(page)));
    };
}

void CScopeApp::OnAppAbout()
{
    CAboutDlg dialog(activeWindow(), nullptr, m_updater.get());
    dialog.DoModal();
}

void CScopeApp::OnResetLayout()
{
    AppProfile().WriteInt(QStringLiteral("Ui"), QStringLiteral("ResetLayout"), int(kResetLayoutRequest));
    AfxMessageBox(parlo_string(QStringLiteral("ids_resetlayout")), MB_OK | MB_ICONINFORMATION);
}

// ---------------------------------------------------------------------------
// Exit

int CScopeApp::ExitInstance()
{
    ProfileStore& profile = AppProfile();
    StopWorkers();
    JoinOpenclProbe();
    RecordStartupStep(StartupStage::ExitWorkers, QStringLiteral("workers stopped"));

    if (!IsAstronomy()) {
        WriteUnitFile();
        if (m_measurementModule)
            m_measurementModule->SaveSettings();
        RecordStartupStep(StartupStage::ExitMeasurementSettings, QStringLiteral("units and measurement defaults"));
    }
    StopThumbnailWorkerAtExit();
    RecordStartupStep(StartupStage::ExitThumbnailWorker, QStringLiteral("thumbnail worker"));
    WriteBrowseSettings(m_browsing.settings);
    RecordStartupStep(StartupStage::ExitBrowseSettings, QStringLiteral("browse settings"));
    tesopt_fini();
    RecordStartupStep(StartupStage::ExitImageFileOptions, QStringLiteral("image-file options"));
    WriteAutoSaveNaming(profile, {AutoSaveTitle, AutoSaveExtension, AutoSaveNameStyle, AutoSaveSubfolder});
    RecordStartupStep(StartupStage::ExitAutoSaveNaming, QStringLiteral("auto-save naming"));
    FileFormats().Write(profile);
    RecordStartupStep(StartupStage::ExitFileFormats, QStringLiteral("file formats"));
    velcor_fini();
    marker_fini();
    RecordStartupStep(StartupStage::ExitCaptureLibrary, QStringLiteral("capture library"));
    if (!IsAstronomy()) {
        QString path;
        if (GetAppDataFilePath(path, QStringLiteral(".magn")))
            WriteMagnificationFile(Magnifications(), CurrentMagIndex, path);
        RecordStartupStep(StartupStage::ExitMagnifications, QStringLiteral("magnifications"));
    }
    if (m_recentFiles && profile.GetInt(kSettings, QStringLiteral("ClearRecentFiles"), 0) != 0) {
        m_recentFiles->SetVisibleCount(0);
        RecordStartupStep(StartupStage::ExitRecentFilesCleared, QStringLiteral("recent files cleared"));
    }
    if (EdfJobRunner* focusStacking = FocusStacker::Of(m_mainFrame.get()))
        focusStacking->Shutdown();
    StopDownloadManager();
    RecordStartupStep(StartupStage::ExitUpdaterAndFocusStacking, QStringLiteral("focus stacking and updater"));

    m_mainWindow = nullptr;
    m_mainFrame.reset();
    RecordStartupStep(StartupStage::ExitMainFrame, QStringLiteral("main frame"));

    RemoveProductTempFolder();
    RecordStartupStep(StartupStage::ExitTemporaryFolder, QStringLiteral("temporary folder"));

    if (m_recentFiles)
        m_recentFiles->WriteList();
    FlushAppProfile();
    m_singleInstance.reset();
    RecordStartupStep(StartupStage::ExitProfile, QStringLiteral("profile"));
    return m_exitCode;
}

void InstallUndoCallbacks()
{
    UndoCallbacks().openImage = [](const PackedDib* image) { return OpenDibCopyInImageWindow(image, 0, QString()); };
}

void InstallSaveServices()
{
    SaveServices& save = SaveServicesTable();
    save.autoSaveState = [] { return theApp.AutoSaveNamingState(); };
    save.openDibInImageWindow = &OpenDibInImageWindow;
    save.showCapturedImage = &ShowCapturedImage;
    save.captureObjectName = [] { return theApp.TargetName; };
    save.captureImageType = [] {
        // The image-type box of the main toolbar, where it exists.
        const CMainFrame* main = AppMainWindow();
        const auto* box = main ? main->findChild<QComboBox*>(QString::number(ID_TOOLBAR_IMAGE_TYPE)) : nullptr;
        return box ? box->currentText() : QString();
    };
}

AutoSaveState CScopeApp::AutoSaveNamingState()
{
    return {AutoSaveExtension, AutoSaveTitle,  AutoSaveNameStyle, AutoSaveSubfolder,  AppAutoastroSettings().subfolderMode,
            TargetName,        AutoSaveMutex, AutoSaveCounter,   LastAutoSavePath,   NextAutoSaveNumber, m_captureOffers};
}

QString CScopeApp::AppendSaveSubfolder(const QString& folder, int mode) const
{
    return ::AppendSaveSubfolder(folder, mode, TargetName);
}

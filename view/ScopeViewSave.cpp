// Saving from the view: File > Save, Save As and Quick Save of image and live
// windows, the close question, the batch save and the rendering for export.

#include "view/ScopeView.h"

#include "app/AutoSavePath.h"
#include "app/BrandInfo.h"
#include "app/DbImage.h"
#include "app/FileNaming.h"
#include "app/ImageFormatRules.h"
#include "measure/layers/LayerSet.h"
#include "measure/layers/LayerSetRender.h"
#include "app/ProcessState.h"
#include "app/StartupSettings.h"
#include "app/TextFormat.h"
#include "app/dialogs/PromptSaveDlg.h"
#include "app/dialogs/QuicksaveRenameDlg.h"
#include "app/dialogs/SaveAsDialog.h"
#include "libs/tessaro/ImageMetadata.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/FileNames.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "ui/MetadataConversion.h"
#include "ui/Texts.h"
#include "view/ExportDialogs.h"
#include "view/ExportRender.h"
#include "view/ImageSave.h"
#include "view/JpegBlockSegment.h"
#include "view/SaveServices.h"
#include "view/ViewServices.h"
#include "view/ScopeFrame.h"

#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>

#include <cfloat>

namespace {

// The live frame as the save commands take it: in the pane's capture format, with
// its capture metadata. Null while no live window can hand out frames.
DibHandle GrabLiveFrameForSave(CScopeFrame* liveFrame, bool still, int& format, ImageMetadata& metadata)
{
    const LiveSaveHooks& live = LiveSaveHooksTable();
    if (!live.grabLiveFrame)
        return DibHandle();
    format = live.captureFormat ? live.captureFormat(liveFrame) : 0;
    ClearImageMetadata(metadata);
    return DibHandle(live.grabLiveFrame(liveFrame, format, still, &metadata));
}

const QString kSettings = QStringLiteral("Settings");
const QString kQuickSave = QStringLiteral("QuickSave");

// Writes the record's measurement block (none: removes it) into the JPEG file
// at `path` without touching its picture; false when that cannot be done, and
// the ordinary save then says what is wrong.
bool RewriteJpegBlockOf(const QString& path, const ImageFileInfo& record)
{
    if (!QFileInfo(path).isFile() || record.ExtraSize > TESSARO_JPEG_MEASUREMENT_LIMIT)
        return false;
    const QByteArray block = record.ExtraSize != 0
                                 ? QByteArray(static_cast<const char*>(record.ExtraData), qsizetype(record.ExtraSize))
                                 : QByteArray();
    return RewriteJpegMeasurementBlock(path, block, nullptr);
}

// A save that compressed a JPEG file's picture again, which loses a little
// detail each time, says so: once a file a session, so a user who goes on saving
// the same picture is not told at every save.
void TellJpegCompressedAgain(const QString& path)
{
    static QSet<QString> told;
    const QString file = QFileInfo(path).absoluteFilePath();
    if (told.contains(file))
        return;
    told.insert(file);
    AfxMessageBox(Text(u"ids_jpegagain").arg(file), MB_OK | MB_ICONINFORMATION);
}

bool CaptureWithMeasurement()
{
    return AppProfile().GetInt(kSettings, QStringLiteral("CaptureWithMeasurement"), 1) == 1;
}

void AddToRecentFiles(const QString& path)
{
    if (ViewServicesTable().addToRecentFileList)
        ViewServicesTable().addToRecentFileList(path);
}

bool IsFitsName(const QString& path)
{
    return PathMatchSpecNoCase(path, QStringLiteral("*.fit;*.fits"));
}

// The path with its extension (after the last dot of the file name) replaced.
QString ReplaceExtension(const QString& path, const QString& extension)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    return (dot > slash ? path.left(dot) : path) + extension;
}

bool QuickSaveFolder(QString& folder)
{
    const SaveServices& services = SaveServicesTable();
    return services.profileSaveFolder && services.profileSaveFolder(folder, kQuickSave, true) && !folder.isEmpty();
}

} // namespace

// --- Flags -------------------------------------------------------------------

void CScopeView::SetImageModifiedFlag(bool modified)
{
    const std::uint32_t before = m_flags;
    m_flags = modified ? m_flags | FlagImageModified : m_flags & ~FlagImageModified;
    if (m_flags != before)
        UpdateTitle();
}

void CScopeView::SetLayersModifiedFlag(bool modified)
{
    const std::uint32_t before = m_flags;
    m_flags = modified ? m_flags | FlagLayersModified : m_flags & ~FlagLayersModified;
    if (m_flags != before)
        UpdateTitle();
}

bool CScopeView::HasUnsavedLayers() const
{
    return !g_bAstronomy && (m_flags & FlagLayersModified) &&
           (!(m_flags & FlagLoadedFromFile) || LayerSetLayerCount(&m_layerSet) > 0);
}

bool CScopeView::IsOwnImageKind() const
{
    return m_kind == ViewKindImage || m_kind == ViewKindLiveStitch || m_kind == ViewKindLiveEdf;
}

void CScopeView::TakeSaveResult(int result, bool imageFlag)
{
    std::uint32_t flags = m_flags;
    if (imageFlag && (result & save_result::ImageBit))
        flags &= ~FlagImageModified;
    if (result & save_result::LayersBit)
        flags &= ~FlagLayersModified;
    if (flags != m_flags) {
        m_flags = flags;
        UpdateTitle();
    }
}

ImageFileInfo CScopeView::SaveRecord() const
{
    ImageFileInfo record = m_fileInfo;
    record.ExtraData = nullptr;
    record.ExtraSize = 0;
    return record;
}

// --- Save and Save As --------------------------------------------------------

bool CScopeView::Save()
{
    if (m_fileInfo.format == TESSARO_FMT_CAMERA_RAW || !HasImage())
        return true;
    // An image that came from the database, or went into it, goes back there while
    // the connection is open.
    const ViewServices& services = ViewServicesTable();
    if (!m_title.isEmpty() && services.databaseConnected && services.databaseConnected() &&
        services.updateDbImageBlob) {
        DbImage record;
        if (!SaveToDatabase(record))
            return false;
        record.key = m_title;
        if (!services.updateDbImageBlob(record))
            return false;
        SetImageModifiedFlag(false);
        SetLayersModifiedFlag(false);
        return true;
    }
    if (m_path.isEmpty() || !m_hasFileExtension)
        return SaveAs();
    if (!g_bAstronomy && LayerSetHasContent(&m_layerSet)) {
        const std::uint32_t size = LayerSetGetMsmSize(&m_layerSet);
        if (size != 0 && !CanEmbedMeasurements(m_path, size))
            return SaveAs();
    }

    ImageFileInfo record = SaveRecord();
    const AttachedBlockGuard guard(record);
    record.TftCompress = m_tftVariant;
    record.TftCompressRatio = 100;
    record.saveFlag = 1;
    if (!g_bAstronomy) {
        AttachMeasurementBlock(record, m_layerSet);
        if (record.ExtraSize == 0 && m_captured && record.resolution > 0)
            AttachCalibrationBlock(record, record.resolution);
    }
    QString path = m_path;
    // Only the measurements changed in a JPEG the window read: its segment is
    // replaced and the picture's bytes stay, instead of a lossy encoding again.
    if (!(m_flags & FlagImageModified) && m_fileInfo.format == TESSARO_FMT_JPEG &&
        RewriteJpegBlockOf(m_path, record)) {
        TakeSaveResult(save_result::LayersBit, true);
        AddToRecentFiles(path);
        return true;
    }
    const int result = SaveImageFile(path, m_image.get(), &record, m_captured, m_hasFileExtension, false, false);
    if (!(result & (save_result::ImageBit | save_result::LayersBit)))
        return false;
    TakeSaveResult(result, true);
    AddToRecentFiles(path);
    if (m_fileInfo.format == TESSARO_FMT_JPEG && (result & save_result::ImageBit) &&
        Tessaro_GetExtFmt(FileExtension(path)) == TESSARO_FMT_JPEG)
        TellJpegCompressedAgain(path);
    return true;
}

bool CScopeView::SaveToDatabase(DbImage& record)
{
    if (!IsImageViewKind(m_kind) || !m_image)
        return false;
    ImageFileInfo info = SaveRecord();
    const AttachedBlockGuard guard(info);
    info.TftCompress = m_tftVariant;
    info.TftCompressRatio = 100;
    info.saveFlag = 1;
    QString path;
    if (!GetUniqueTempPath(path))
        return false;
    if (m_hasFileExtension && !m_path.isEmpty()) {
        const QString extension = FileExtension(m_path);
        if (!extension.isEmpty())
            path += u'.' + extension;
    }
    AttachMeasurementBlock(info, m_layerSet);
    const int result = SaveImageFile(path, m_image.get(), &info, m_captured, false, false, true);
    if (!(result & (save_result::ImageBit | save_result::LayersBit)))
        return false;
    const bool loaded = LoadFileBytes(record, path);
    // Removed only after a successful save: a failed one may have left nothing.
    QFile::remove(path);
    if (m_hasFileExtension)
        record.fileName = m_path.mid(m_path.lastIndexOf(u'/') + 1);
    return loaded;
}

void CScopeView::SetTitle(const QString& title)
{
    if (m_hasFileExtension)
        return;
    m_title = title;
    if (m_kind == ViewKindImage || m_kind == ViewKindLiveStitch || m_kind == ViewKindLiveEdf)
        SetImageModifiedFlag(false);
    SetLayersModifiedFlag(false);
    UpdateTitle();
}

void CScopeView::SetDisplayPath(const QString& name)
{
    m_path = name;
    m_hasFileExtension = false;
    UpdateTitle();
}

bool CScopeView::CanInsertIntoDatabase() const
{
    const ViewServices& services = ViewServicesTable();
    return services.databaseConnected && services.databaseConnected() && services.insertDbImages &&
           IsImageViewKind(m_kind) && m_image;
}

void CScopeView::OnDatabaseInsert()
{
    if (!CanInsertIntoDatabase())
        return;
    std::vector<DbImage> records(1);
    if (!SaveToDatabase(records.front()))
        return;
    if (ViewServicesTable().insertDbImages(records)) {
        SetTitle(records.front().key);
        SetImageModifiedFlag(false);
        SetLayersModifiedFlag(false);
    }
    records.front().FreeStrings();
}

bool CScopeView::SaveAs()
{
    if (!m_image)
        return true;
    for (;;) {
        ImageFileInfo record = SaveRecord();
        const AttachedBlockGuard guard(record);
        if (!g_bAstronomy) {
            if (LayerSetHasContent(&m_layerSet))
                AttachMeasurementBlock(record, m_layerSet);
            else if (Resolution() > 0)
                AttachCalibrationBlock(record, Resolution());
        }
        QString path = m_path;
        if (record.format == TESSARO_FMT_CAMERA_RAW || (g_bAstronomy && IsFitsName(path)))
            path.clear();
        if (!RunSaveAsDialog(m_image.get(), path, record, this))
            return false;
        const int result = SaveImageFile(path, m_image.get(), &record, m_captured, m_hasFileExtension, false, false);
        if (result == save_result::Stopped)
            return false;
        if (result == save_result::Reselect)
            continue;
        if (!(result & (save_result::ImageBit | save_result::LayersBit)))
            return false;
        TakeSaveResult(result, true);
        // An untitled or captured image takes the new name; a view that already had
        // a file keeps it and has only written a copy.
        if (!m_path.isEmpty() && !m_hasFileExtension) {
            m_hasFileExtension = true;
            m_path = path;
            UpdateTitle();
        }
        AddToRecentFiles(path);
        return true;
    }
}

bool CScopeView::SaveAsInteractive(PackedDib* image, bool fitsOnePlane, bool still, const ImageMetadata* metadata,
                                   double resolution)
{
    if (!image)
        return false;
    for (;;) {
        ImageFileInfo record;
        ClearImageFileInfo(record);
        const AttachedBlockGuard guard(record);
        MetadataToFileInfoWithFits(&record, metadata);
        record.resolution = resolution;
        if (!g_bAstronomy) {
            if (!still && CaptureWithMeasurement())
                AttachMeasurementBlock(record, m_layerSet);
            else if (resolution > 0)
                AttachCalibrationBlock(record, resolution);
        }
        QString path;
        if (!RunSaveAsDialog(image, path, record, this))
            return false;
        const int result = SaveImageFile(path, image, &record, true, false, fitsOnePlane, still);
        if (result == save_result::Stopped)
            return false;
        if (result == save_result::Reselect)
            continue;
        if (!(result & (save_result::ImageBit | save_result::LayersBit)))
            return false;
        if (IsOwnImageKind())
            TakeSaveResult(result, true);
        AddToRecentFiles(path);
        return true;
    }
}

bool CScopeView::SaveLiveFrameAs(bool still)
{
    const LiveSaveHooks& live = LiveSaveHooksTable();
    int format = 0;
    ImageMetadata metadata;
    DibHandle frame = GrabLiveFrameForSave(m_frame, still, format, metadata);
    if (!frame)
        return false;
    if (format == 0 && !still && !CaptureWithMeasurement()) {
        if (DibHandle burnt{RenderForExport(frame.get(), nullptr)})
            frame = std::move(burnt);
    }
    const double resolution = live.liveResolution ? live.liveResolution(m_frame, still) : 0.0;
    return SaveAsInteractive(frame.get(), format == 1, still, &metadata, resolution);
}

// --- Quick Save --------------------------------------------------------------

void CScopeView::QuickSave()
{
    if (!CanQuickSave())
        return;
    if (IsVideoViewKind(m_kind)) {
        const LiveSaveHooks& live = LiveSaveHooksTable();
        if (live.usesStillRoad && live.usesStillRoad(m_frame)) {
            if (live.grabStill)
                live.grabStill(m_frame, 2);
            return;
        }
        QString path;
        if (QuickSaveLiveFrame(&path, false) && live.setQuickSaveStatus)
            live.setQuickSaveStatus(m_frame, path);
        return;
    }
    if (m_hasFileExtension) {
        if (!g_bAstronomy) {
            const std::uint32_t size = LayerSetHasContent(&m_layerSet) ? LayerSetGetMsmSize(&m_layerSet) : 0;
            if (size == 0 || CanEmbedMeasurements(m_path, size)) {
                Save();
                return;
            }
        }
    } else if (!m_title.isEmpty()) {
        Save();
        return;
    }
    QuickSaveImage(m_image.get(), nullptr, m_captured, nullptr, false, &m_createdAt, 0.0);
}

bool CScopeView::CanQuickSave() const
{
    if (m_kind == ViewKindSer)
        return false;
    if (IsVideoViewKind(m_kind)) {
        const LiveSaveHooks& live = LiveSaveHooksTable();
        return live.canSnap && live.canSnap(m_frame);
    }
    if (m_hasFileExtension) {
        if (m_fileInfo.format == TESSARO_FMT_CAMERA_RAW)
            return false;
        if (g_bAstronomy)
            return m_image && (m_flags & FlagImageModified);
        if (LayerSetCountShapes(&m_layerSet) > 0 && !CanEmbedMeasurements(m_path, LayerSetGetMsmSize(&m_layerSet)))
            return false;
    }
    return m_image && ((m_flags & FlagImageModified) || HasUnsavedLayers());
}

bool CScopeView::QuickSaveImage(PackedDib* image, const ImageMetadata* metadata, bool captured, QString* outPath,
                                bool still, const QDateTime* time, double resolution)
{
    if (!image)
        return false;
    FillPaletteColourCount(image);
    ImageFileInfo record;
    if (metadata) {
        ClearImageFileInfo(record);
        MetadataToFileInfoWithFits(&record, metadata);
        record.resolution = resolution;
    } else {
        record = SaveRecord();
    }
    const AttachedBlockGuard guard(record);
    if (!g_bAstronomy) {
        if (!still && LayerSetHasContent(&m_layerSet))
            AttachCaptureMeasurementBlock(record, m_layerSet, captured);
        if (record.ExtraSize == 0 && record.resolution > 0)
            AttachCalibrationBlock(record, record.resolution);
    }

    const SaveServices& services = SaveServicesTable();
    QString folder;
    if (!QuickSaveFolder(folder) || !services.autoSaveState) {
        AfxMessageBox(Text(u"ids_savefilefail3"), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    const bool ownImage = image == m_image.get();
    AutoSaveRequest request;
    request.folder = folder;
    if (ownImage && m_namedByUser && !m_path.isEmpty())
        request.baseName = m_path;
    request.time = time;
    request.blockSize = record.ExtraSize;
    request.deep = DibIsHighDepth(image->biBitCount);
    request.runningNumber = int(m_untitledNumber);
    AutoSaveState state = services.autoSaveState();
    QString path = BuildAutoSavePath(state, request, &record);

    if (g_startupSettings.quickSaveShowRenameDlg) {
        const QFileInfo proposed(path);
        const QString extension = proposed.suffix();
        CQuicksaveRenameDlg rename(proposed.completeBaseName(), &g_startupSettings.quickSaveShowRenameDlg, this);
        if (rename.DoModal() != IDOK)
            return false;
        path = proposed.path() + u'/' + rename.Name();
        EnsureExtension(path, extension);
    }

    const int result = SaveImageFile(path, image, &record, captured, true, false, still);
    if (!(result & (save_result::ImageBit | save_result::LayersBit)))
        return false;
    if (ownImage && IsOwnImageKind()) {
        TakeSaveResult(result, true);
        if (!m_hasFileExtension) {
            m_path = path;
            m_hasFileExtension = true;
            UpdateTitle();
        }
    }
    AddToRecentFiles(path);
    if (outPath)
        *outPath = path;
    return true;
}

bool CScopeView::QuickSaveLiveFrame(QString* outPath, bool still)
{
    const LiveSaveHooks& live = LiveSaveHooksTable();
    int format = 0;
    ImageMetadata metadata;
    DibHandle frame = GrabLiveFrameForSave(m_frame, still, format, metadata);
    if (!frame)
        return false;
    const double resolution = live.liveResolution ? live.liveResolution(m_frame, still) : 0.0;

    if (format == 1) {
        const SaveServices& services = SaveServicesTable();
        QString folder;
        if (!QuickSaveFolder(folder) || !services.autoSaveState)
            return false;
        ImageFileInfo record;
        ClearImageFileInfo(record);
        const AttachedBlockGuard guard(record);
        if (!g_bAstronomy && resolution > 0)
            AttachCalibrationBlock(record, resolution);
        AutoSaveRequest request;
        request.folder = folder;
        request.raw = true;
        request.blockSize = record.ExtraSize;
        AutoSaveState state = services.autoSaveState();
        const QString path = BuildAutoSavePath(state, request, nullptr);
        bool saved = false;
        if (g_bAstronomy) {
            saved = live.saveFitsWithDialog && live.saveFitsWithDialog(m_frame, frame.get(), &metadata, path);
        } else {
            MetadataToFileInfo(&record, &metadata);
            saved = SaveWithImageFileLibrary(path, frame.get(), &record, true) != 0;
        }
        if (saved) {
            AddToRecentFiles(path);
            if (outPath)
                *outPath = path;
        }
        return saved;
    }

    if (format == 0 && !still && !CaptureWithMeasurement()) {
        if (DibHandle burnt{RenderForExport(frame.get(), nullptr)})
            frame = std::move(burnt);
    }
    return QuickSaveImage(frame.get(), &metadata, true, outPath, still, nullptr, g_bAstronomy ? 0.0 : resolution);
}

// --- Closing and the batch save ------------------------------------------------

void CScopeView::ActivateFrame()
{
    for (QWidget* w = m_frame; w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            if (QMdiArea* area = sub->mdiArea())
                area->setActiveSubWindow(sub);
            return;
        }
    }
}

bool CScopeView::PromptSaveChanges()
{
    if (IsVideoViewKind(m_kind))
        return true;
    const bool image = (m_flags & FlagImageModified) != 0;
    const bool layers = HasUnsavedLayers();
    if (!image && !layers)
        return true;
    switch (SavePromptAnswer) {
    case save_prompt::None: {
        ActivateFrame();
        const QString text = image && layers ? Text(u"ids_saveboth")
                             : image         ? Text(u"ids_saveimage")
                                             : Text(u"ids_savelayer");
        const int answer = AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        if (answer == IDCANCEL)
            return false;
        if (answer == IDNO)
            return true;
        return Save();
    }
    case save_prompt::Yes:
    case save_prompt::YesToAll:
        return Save();
    default:
        return true;
    }
}

bool CScopeView::SaveImage(const QString& givenPath, const ImageFileInfo* formatOptions)
{
    if (!m_image)
        return false;
    ImageFileInfo record = SaveRecord();
    const AttachedBlockGuard guard(record);
    if (formatOptions) {
        record.format = formatOptions->format;
        record.options = formatOptions->options;
    }
    record.SetError(QString());
    record.TftCompressRatio = 100;
    record.TftCompress = m_tftVariant;
    record.fitsCompression = 0;
    record.fitsStretch = AppProfile().GetInt(kSettings, QStringLiteral("FitsStretch"), 1);
    if (!g_bAstronomy) {
        if (LayerSetHasContent(&m_layerSet))
            AttachMeasurementBlock(record, m_layerSet);
        else if (record.resolution > 0)
            AttachCalibrationBlock(record, record.resolution);
    }

    QString path = givenPath;
    if (path.isEmpty()) {
        path = m_path;
        if (record.ExtraSize != 0) {
            if (!CanEmbedMeasurements(path, record.ExtraSize))
                path = ReplaceExtension(path, GetDefaultSaveExtension(record.ExtraSize, false));
            if (QFileInfo::exists(path) &&
                AfxMessageBox(FillTextFields(Text(u"ids_savedlgreplace"), {path}), MB_YESNO | MB_ICONEXCLAMATION) !=
                    IDYES)
                return false;
        }
    }
    const int result = SaveImageFile(path, m_image.get(), &record, m_captured, m_hasFileExtension, false, false);
    TakeSaveResult(result, IsOwnImageKind());
    if (!givenPath.isEmpty() && (result & (save_result::ImageBit | save_result::LayersBit))) {
        m_path = givenPath;
        m_hasFileExtension = true;
    }
    UpdateTitle();
    const bool saved = (result & (save_result::ImageBit | save_result::LayersBit)) != 0;
    if (saved)
        AddToRecentFiles(path);
    return saved;
}

// --- Rendering for export ----------------------------------------------------

PackedDib* CScopeView::RenderForExport(const PackedDib* image, const ExportFont* options)
{
    if (!image)
        return nullptr;
    ExportFont font;
    if (options) {
        font = *options;
    } else {
        const int height = image->biHeight < 0 ? -image->biHeight : image->biHeight;
        CExportOptionsDlg dialog(height, this);
        if (AppProfile().GetInt(QStringLiteral("ExportOptions"), QStringLiteral("ShowDlg"), 1) != 0 &&
            LayerSetCountShapes(&m_layerSet) > 0 && dialog.DoModal() != IDOK)
            return nullptr;
        font.height = dialog.FontHeight();
        font.weight = dialog.FontWeight();
    }
    return RenderImageWithOverlays(this, image, font.height, font.weight, nullptr);
}

PackedDib* CScopeView::GetExportImage(double* resolution, const ExportFont* options, ImageMetadata* metadata,
                                      bool* captured)
{
    if (IsImageViewKind(m_kind)) {
        if (!m_image)
            return nullptr;
        if (resolution)
            *resolution = Resolution();
        if (metadata)
            FileInfoToMetadataWithFits(metadata, &m_fileInfo);
        if (captured)
            *captured = m_captured;
        return RenderForExport(m_image.get(), options);
    }
    const LiveSaveHooks& live = LiveSaveHooksTable();
    if (!live.grabLiveFrame)
        return nullptr;
    ImageMetadata frameMetadata;
    ClearImageMetadata(frameMetadata);
    const DibHandle frame(live.grabLiveFrame(m_frame, 0, false, &frameMetadata));
    if (!frame)
        return nullptr;
    if (resolution)
        *resolution = live.liveResolution ? live.liveResolution(m_frame, false) : 0.0;
    if (metadata)
        *metadata = frameMetadata;
    if (captured)
        *captured = true;
    return RenderForExport(frame.get(), options);
}

PackedDib* CScopeView::ExportManualCount(bool* captured, ImageMetadata* metadata)
{
    DibHandle grabbed;
    const PackedDib* image = m_image.get();
    if (IsVideoViewKind(m_kind)) {
        const LiveSaveHooks& live = LiveSaveHooksTable();
        ImageMetadata frameMetadata;
        ClearImageMetadata(frameMetadata);
        if (live.grabLiveFrame)
            grabbed.reset(live.grabLiveFrame(m_frame, 0, false, &frameMetadata));
        image = grabbed.get();
        if (metadata)
            *metadata = frameMetadata;
        if (captured)
            *captured = true;
    } else {
        if (metadata)
            FileInfoToMetadataWithFits(metadata, &m_fileInfo);
        if (captured)
            *captured = m_captured;
    }
    if (!image)
        return nullptr;
    const ManualCountExportValues start =
        ManualCountExportStart(image->biHeight < 0 ? -image->biHeight : image->biHeight);
    CManualCountExportDlg dialog(start.base, start.zoom, start.weight, this);
    if (dialog.DoModal() != IDOK)
        return nullptr;
    return RenderImageWithOverlays(this, image, dialog.ResultSize(), dialog.Weight(), m_dialogs.manualCount);
}

void CScopeView::OnMergeToImage()
{
    const SaveServices& services = SaveServicesTable();
    if (!services.openDibInImageWindow)
        return;
    double resolution = 0.0;
    ImageMetadata metadata;
    ClearImageMetadata(metadata);
    bool captured = false;
    DibHandle merged(GetExportImage(&resolution, nullptr, &metadata, &captured));
    if (merged)
        services.openDibInImageWindow(std::move(merged), resolution, &metadata, captured);
}

// --- Commands ----------------------------------------------------------------

void CScopeView::RegisterSaveCommands()
{
    const auto liveCanSnap = [this] {
        const LiveSaveHooks& live = LiveSaveHooksTable();
        return m_frame->HasOpenSource() && live.canSnap && live.canSnap(m_frame);
    };
    const auto liveSaveAs = [this] {
        const LiveSaveHooks& live = LiveSaveHooksTable();
        if (live.usesStillRoad && live.usesStillRoad(m_frame)) {
            if (live.grabStill)
                live.grabStill(m_frame, 1);
        } else {
            SaveLiveFrameAs(false);
        }
    };

    OnCommand(ID_FILE_SAVE, [this, liveSaveAs] {
        if (IsVideoViewKind(m_kind))
            liveSaveAs();
        else
            Save();
    });
    OnUpdateCommand(ID_FILE_SAVE, [this, liveCanSnap](CommandUi& ui) {
        if (IsVideoViewKind(m_kind)) {
            ui.Enable(liveCanSnap());
            return;
        }
        if (m_kind == ViewKindSer || m_fileInfo.format == TESSARO_FMT_CAMERA_RAW || !m_image) {
            ui.Enable(false);
            return;
        }
        const bool modified = (m_flags & FlagImageModified) != 0;
        if (g_bAstronomy)
            ui.Enable(modified && !IsFitsName(m_path));
        else if (m_title.isEmpty())
            ui.Enable(modified ||
                      (HasUnsavedLayers() && CanEmbedMeasurements(m_path, LayerSetGetMsmSize(&m_layerSet))));
        else
            ui.Enable(modified || HasUnsavedLayers());
    });

    OnCommand(ID_FILE_SAVE_AS, [this, liveSaveAs] {
        if (IsVideoViewKind(m_kind))
            liveSaveAs();
        else
            SaveAs();
    });
    OnUpdateCommand(ID_FILE_SAVE_AS, [this, liveCanSnap](CommandUi& ui) {
        if (IsVideoViewKind(m_kind))
            ui.Enable(liveCanSnap());
        else
            ui.Enable(m_kind != ViewKindSer && m_image != nullptr);
    });

    OnCommand(ID_FILE_QUICK_SAVE, [this] { QuickSave(); });
    OnUpdateCommand(ID_FILE_QUICK_SAVE, [this](CommandUi& ui) { ui.Enable(CanQuickSave()); });

    OnCommand(ID_LAYER_MERGE_TO_IMAGE, [this] { OnMergeToImage(); });
    OnUpdateCommand(ID_LAYER_MERGE_TO_IMAGE,
                    [this](CommandUi& ui) { ui.Enable(LayerSetCountShapes(&m_layerSet) > 0); });
}

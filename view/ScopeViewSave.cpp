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
#include "view/DocumentSaver.h"
#include "view/ExportDialogs.h"
#include "view/ExportRender.h"
#include "view/ImageSave.h"
#include "view/SaveServices.h"
#include "view/ViewServices.h"
#include "view/ScopeFrame.h"

#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cfloat>

namespace {

// The live frame as the save commands take it: in the pane's capture format, with
// its capture metadata. Null while no live window can hand out frames.
DibHandle GrabLiveFrameForSave(CScopeFrame* liveFrame, bool still, int& format, ImageMetadata& metadata)
{
    // grabLiveFrame is the one hook this cannot do without; without captureFormat the format is
    // taken as 0. The handle returned owns the frame, so callers need not free it.
    const LiveSaveHooks& live = LiveSaveHooksTable();
    if (!live.grabLiveFrame)
        return DibHandle();
    format = live.captureFormat ? live.captureFormat(liveFrame) : 0;
    // Cleared before the grab, so that a field the hook does not fill holds no leftover value.
    ClearImageMetadata(metadata);
    return DibHandle(live.grabLiveFrame(liveFrame, format, still, &metadata));
}

const QString kScopeViewSaveSettings = QStringLiteral("Settings");
const QString kQuickSave = QStringLiteral("QuickSave");

bool CaptureWithMeasurement()
{
    // Without a stored value the setting counts as on; a stored value other than 1 turns it off.
    return AppProfile().GetInt(kScopeViewSaveSettings, QStringLiteral("CaptureWithMeasurement"), 1) == 1;
}

void AddToRecentFiles(const QString& path)
{
    if (ViewServicesTable().addToRecentFileList)
        ViewServicesTable().addToRecentFileList(path);
}

bool IsFitsName(const QString& path)
{
    // The name alone decides; the file is not opened.
    return PathMatchSpecNoCase(path, QStringLiteral("*.fit;*.fits"));
}

bool QuickSaveFolder(QString& folder)
{
    // A missing hook, a refusal by the hook and an empty folder all count as having no folder.
    const SaveServices& services = SaveServicesTable();
    return services.profileSaveFolder && services.profileSaveFolder(folder, kQuickSave, true) && !folder.isEmpty();
}

} // namespace

// --- Save and Save As --------------------------------------------------------

bool CScopeView::Save()
{
    // True here means that nothing stands in the way, not that a file was written.
    // PromptSaveChanges hands this result on, so a camera raw file or a view without an image does
    // not block closing.
    if (m_document->FileInfo().format == TESSARO_FMT_CAMERA_RAW || !HasImage())
        return true;
    // An image that came from the database, or went into it, goes back there while
    // the connection is open.
    const ViewServices& services = ViewServicesTable();
    // The title doubles as the database key. If the connection is closed or a hook is missing,
    // control goes on to the file save below.
    if (!m_document->Title().isEmpty() && services.databaseConnected && services.databaseConnected() &&
        services.updateDbImageBlob) {
        DbImage record;
        if (!SaveToDatabase(record))
            return false;
        record.key = m_document->Title();
        if (!services.updateDbImageBlob(record))
            return false;
        // The marks are cleared only after the update has succeeded, so a failed save leaves the
        // document marked as changed and the close question still comes up.
        SetImageModifiedFlag(false);
        m_document->SetLayersModifiedFlag(false);
        return true;
    }
    switch (DocumentSaver(m_document).Save()) {
    // The outcome of SaveAs becomes the outcome of Save, so leaving that dialog without a choice
    // also stops a close that asked for the save.
    case DocumentSaver::Outcome::NeedsSaveAs:
        return SaveAs();
    case DocumentSaver::Outcome::Failed:
        return false;
    case DocumentSaver::Outcome::Saved:
        break;
    }
    return true;
}

bool CScopeView::SaveToDatabase(DbImage& record)
{
    // A view of another kind yields false before the saver is asked for bytes.
    return IsImageViewKind(m_kind) && DocumentSaver(m_document).SaveToBytes(record);
}

bool CScopeView::CanInsertIntoDatabase() const
{
    const ViewServices& services = ViewServicesTable();
    return services.databaseConnected && services.databaseConnected() && services.insertDbImages &&
           IsImageViewKind(m_kind) && Image();
}

void CScopeView::OnDatabaseInsert()
{
    if (!CanInsertIntoDatabase())
        return;
    // The hook takes a list of records; this command fills a list of one.
    std::vector<DbImage> records(1);
    if (!SaveToDatabase(records.front()))
        return;
    if (ViewServicesTable().insertDbImages(records)) {
        // The record's key becomes the title, and a title is what sends later calls of Save to the
        // database branch.
        m_document->SetTitle(records.front().key);
        SetImageModifiedFlag(false);
        m_document->SetLayersModifiedFlag(false);
    }
    // Runs after a failed insert too. It comes last because SetTitle reads the key from this
    // record.
    records.front().FreeStrings();
}

bool CScopeView::SaveAs()
{
    if (!Image())
        return true;
    // Reselect starts another round. The record and its block are built anew each time, so what
    // the dialog or the save changed in a refused round does not carry over.
    for (;;) {
        ImageFileInfo record = m_document->SaveRecord();
        // Declared after the record and so destroyed before it: the guard still finds a live
        // record on each return and each continue.
        const AttachedBlockGuard guard(record);
        // One block at most is attached. Measurements come first, and the calibration alone goes
        // in when there are none and the resolution is above 0. In astronomy mode neither is
        // attached.
        if (!g_bAstronomy) {
            if (LayerSetHasContent(&m_document->Layers()))
                AttachMeasurementBlock(record, m_document->Layers());
            else if (Resolution() > 0)
                AttachCalibrationBlock(record, Resolution());
        }
        QString path = m_document->Path();
        // With an empty path the dialog does not start from the name of the opened file, which for
        // these formats is the camera raw file or, in astronomy mode, the FITS file.
        if (record.format == TESSARO_FMT_CAMERA_RAW || (g_bAstronomy && IsFitsName(path)))
            path.clear();
        if (!RunSaveAsDialog(Image(), path, record, this))
            return false;
        // The two special results are compared as whole values before the bits are tested, so keep
        // that order.
        const int result = SaveImageFile(path, Image(), &record, m_document->IsCaptured(), m_document->HasFileExtension(), false, false);
        if (result == save_result::Stopped)
            return false;
        if (result == save_result::Reselect)
            continue;
        // One of the two bits is enough. A save that wrote only the image or only the layers
        // counts as done, and TakeSaveResult is given the bits that tell which.
        if (!(result & (save_result::ImageBit | save_result::LayersBit)))
            return false;
        m_document->TakeSaveResult(result, true);
        // An untitled or captured image takes the new name; a view that already had
        // a file keeps it and has only written a copy.
        if (!m_document->Path().isEmpty() && !m_document->HasFileExtension())
            m_document->TakeFileName(path);
        AddToRecentFiles(path);
        m_document->NotifySaved(path);
        return true;
    }
}

// Serves an image that need not be the document's own, such as a live frame. The metadata and the
// resolution therefore come from the caller, and the dialog starts with an empty path.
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
        // A still, or a frame taken with CaptureWithMeasurement off, gets at most the calibration.
        // With a resolution of 2.5 a still carries a calibration block; with 0 it carries none.
        if (!g_bAstronomy) {
            if (!still && CaptureWithMeasurement())
                AttachMeasurementBlock(record, m_document->Layers());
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
        // The result reaches a document only if it keeps track of image changes. Unlike SaveAs,
        // this does not let the document take the file's name.
        if (m_document->MarksImageChanges())
            m_document->TakeSaveResult(result, true);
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
    // With the setting off the overlays are drawn into the pixels instead of being attached as a
    // block. This holds for format 0 only and not for stills. If the rendering gives null, for
    // instance because its dialog was cancelled, the plain frame is saved.
    if (format == 0 && !still && !CaptureWithMeasurement()) {
        if (DibHandle burnt{RenderForExport(frame.get(), nullptr)})
            frame = std::move(burnt);
    }
    // Without the hook the resolution is 0, and SaveAsInteractive then attaches no calibration
    // block.
    const double resolution = live.liveResolution ? live.liveResolution(m_frame, still) : 0.0;
    return SaveAsInteractive(frame.get(), format == 1, still, &metadata, resolution);
}

// --- Quick Save --------------------------------------------------------------

void CScopeView::QuickSave()
{
    // The command's update handler uses the same test; repeating it here covers callers that do
    // not come through the menu.
    if (!CanQuickSave())
        return;
    if (IsVideoViewKind(m_kind)) {
        const LiveSaveHooks& live = LiveSaveHooksTable();
        if (live.usesStillRoad && live.usesStillRoad(m_frame)) {
            // On this path nothing is saved here; the hook is only asked for the still. Quick Save
            // passes 2, where the handler for Save and Save As passes 1.
            if (live.grabStill)
                live.grabStill(m_frame, 2);
            return;
        }
        QString path;
        // The status is set only after a successful save, because the path is filled in only then.
        if (QuickSaveLiveFrame(&path, false) && live.setQuickSaveStatus)
            live.setQuickSaveStatus(m_frame, path);
        return;
    }
    if (m_document->HasFileExtension()) {
        if (!g_bAstronomy) {
            // A size of 0 means there is nothing to embed, and the file's ability to hold
            // measurements is not asked. With measurements that fit, Save writes to the document's
            // own file; otherwise a new file is made below.
            const std::uint32_t size = LayerSetHasContent(&m_document->Layers()) ? LayerSetGetMsmSize(&m_document->Layers()) : 0;
            if (size == 0 || CanEmbedMeasurements(m_document->Path(), size)) {
                Save();
                return;
            }
        }
    } else if (!m_document->Title().isEmpty()) {
        // A document with a title but no file goes through Save, which can write it back to the
        // database.
        Save();
        return;
    }
    // The null metadata makes QuickSaveImage take its record from the document, so the resolution
    // of 0.0 passed here is not used.
    QuickSaveImage(Image(), nullptr, m_document->IsCaptured(), nullptr, false, &m_createdAt, 0.0);
}

bool CScopeView::CanQuickSave() const
{
    if (m_kind == ViewKindSer)
        return false;
    if (IsVideoViewKind(m_kind)) {
        const LiveSaveHooks& live = LiveSaveHooksTable();
        return live.canSnap && live.canSnap(m_frame);
    }
    if (m_document->HasFileExtension()) {
        if (m_document->FileInfo().format == TESSARO_FMT_CAMERA_RAW)
            return false;
        // No measurement block is written in astronomy mode, so changed layers alone give nothing
        // to save.
        if (g_bAstronomy)
            return Image() && m_document->IsImageModified();
        // Shapes that the file cannot hold disable the command, even when the image itself has
        // changed.
        if (LayerSetCountShapes(&m_document->Layers()) > 0 && !CanEmbedMeasurements(m_document->Path(), LayerSetGetMsmSize(&m_document->Layers())))
            return false;
    }
    return Image() && (m_document->IsImageModified() || m_document->HasUnsavedLayers());
}

bool CScopeView::QuickSaveImage(PackedDib* image, const ImageMetadata* metadata, bool captured, QString* outPath,
                                bool still, const QDateTime* time, double resolution)
{
    if (!image)
        return false;
    FillPaletteColourCount(image);
    ImageFileInfo record;
    // The metadata decides where the record comes from. With it, the caller's metadata and
    // resolution are used, as for a live frame; without it, the document's own record is used and
    // the resolution argument is ignored.
    if (metadata) {
        ClearImageFileInfo(record);
        MetadataToFileInfoWithFits(&record, metadata);
        record.resolution = resolution;
    } else {
        record = m_document->SaveRecord();
    }
    const AttachedBlockGuard guard(record);
    if (!g_bAstronomy) {
        if (!still && LayerSetHasContent(&m_document->Layers()))
            AttachCaptureMeasurementBlock(record, m_document->Layers(), captured);
        // The calibration goes in only while no block is attached: ExtraSize is no longer 0 once
        // measurements are in the record.
        if (record.ExtraSize == 0 && record.resolution > 0)
            AttachCalibrationBlock(record, record.resolution);
    }

    const SaveServices& services = SaveServicesTable();
    QString folder;
    // Here the user gets a message; the format 1 branch of QuickSaveLiveFrame makes the same test
    // and returns false without one.
    if (!QuickSaveFolder(folder) || !services.autoSaveState) {
        AfxMessageBox(Text(u"ids_savefilefail3"), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Compares pointers, not pixels. Only the document's own image may use the document's name for
    // the file and pass the save result back to the document; a grabbed frame does neither.
    const bool ownImage = image == Image();
    AutoSaveRequest request;
    request.folder = folder;
    if (ownImage && m_document->IsNamedByUser() && !m_document->Path().isEmpty())
        request.baseName = m_document->Path();
    request.time = time;
    // Read after the blocks were attached above, so it is the final size. Moving the request ahead
    // of them would give 0.
    request.blockSize = record.ExtraSize;
    request.deep = DibIsHighDepth(image->biBitCount);
    request.runningNumber = int(m_document->UntitledNumber());
    AutoSaveState state = services.autoSaveState();
    QString path = BuildAutoSavePath(state, request, &record);

    if (g_startupSettings.quickSaveShowRenameDlg) {
        const QFileInfo proposed(path);
        const QString extension = proposed.suffix();
        // The dialog is handed the address of the setting that shows it, so it can write to that
        // setting. A cancel returns before anything has been written to disk.
        CQuicksaveRenameDlg rename(proposed.completeBaseName(), &g_startupSettings.quickSaveShowRenameDlg, this);
        if (rename.DoModal() != IDOK)
            return false;
        // Only the base name is open to change; the folder and the extension come from the
        // proposed path. For shots/cell.01.tif the dialog shows cell.01, and tif is what
        // EnsureExtension gets afterwards.
        path = proposed.path() + u'/' + rename.Name();
        EnsureExtension(path, extension);
    }

    const int result = SaveImageFile(path, image, &record, captured, true, false, still);
    if (!(result & (save_result::ImageBit | save_result::LayersBit)))
        return false;
    if (ownImage && m_document->MarksImageChanges()) {
        m_document->TakeSaveResult(result, true);
        // A document that already has a file keeps its name, and the new file is then a further
        // copy.
        if (!m_document->HasFileExtension())
            m_document->TakeFileName(path);
        m_document->NotifySaved(path);
    }
    AddToRecentFiles(path);
    // Written on success only, so a caller must not read it after false.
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

    // Format 1 takes its own way and does not reach QuickSaveImage: the request is marked raw, no
    // measurements are attached, no overlays are drawn in and no rename dialog is shown.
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
            // In astronomy mode the writing is left to the hook, and a missing hook counts as not
            // saved. The calibration block above is skipped in that mode.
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

    // The same rule as in SaveLiveFrameAs: with the setting off the overlays go into the pixels,
    // and a null rendering leaves the plain frame to be saved.
    if (format == 0 && !still && !CaptureWithMeasurement()) {
        if (DibHandle burnt{RenderForExport(frame.get(), nullptr)})
            frame = std::move(burnt);
    }
    // In astronomy mode the resolution is passed as 0, so the file's record carries none.
    return QuickSaveImage(frame.get(), &metadata, true, outPath, still, nullptr, g_bAstronomy ? 0.0 : resolution);
}

// --- Closing and the batch save ------------------------------------------------

void CScopeView::ActivateFrame()
{
    // Walks up from the frame to the first MDI window and activates it. If the frame sits in no
    // such window, the loop ends at the top and nothing changes.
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
    const bool image = m_document->IsImageModified();
    const bool layers = m_document->HasUnsavedLayers();
    if (!image && !layers)
        return true;
    // True lets the close go on, false keeps the view open. A batch answer is used without asking;
    // Yes and YesToAll do the same for this one view.
    switch (SavePromptAnswer) {
    case save_prompt::None: {
        // Brings the window forward before the question, so the user sees which image is meant.
        ActivateFrame();
        const QString text = image && layers ? Text(u"ids_saveboth")
                             : image         ? Text(u"ids_saveimage")
                                             : Text(u"ids_savelayer");
        const int answer = AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        if (answer == IDCANCEL)
            return false;
        // No gives true: the changes are given up and the close goes on.
        if (answer == IDNO)
            return true;
        return Save();
    }
    case save_prompt::Yes:
    case save_prompt::YesToAll:
        return Save();
    // The remaining answers let the close go on without saving and without a question.
    default:
        return true;
    }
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
        // A DIB stored from the top row down has a negative height, so -1080 is taken as 1080.
        const int height = image->biHeight < 0 ? -image->biHeight : image->biHeight;
        CExportOptionsDlg dialog(height, this);
        // The tests run from left to right, so the dialog opens only if the setting allows it and
        // there are shapes. When it is not shown, its initial font height and weight are used.
        // Only a cancel of the open dialog gives null.
        if (AppProfile().GetInt(QStringLiteral("ExportOptions"), QStringLiteral("ShowDlg"), 1) != 0 &&
            LayerSetCountShapes(&m_document->Layers()) > 0 && dialog.DoModal() != IDOK)
            return nullptr;
        font.height = dialog.FontHeight();
        font.weight = dialog.FontWeight();
    }
    // The result is separate from the input image, and callers put it into a DibHandle that frees
    // it.
    return RenderImageWithOverlays(this, image, font.height, font.weight, nullptr);
}

PackedDib* CScopeView::GetExportImage(double* resolution, const ExportFont* options, ImageMetadata* metadata,
                                      bool* captured)
{
    if (IsImageViewKind(m_kind)) {
        if (!Image())
            return nullptr;
        // The three outputs are optional. They are filled before the rendering, so they can be set
        // although a cancelled options dialog makes the result null.
        if (resolution)
            *resolution = Resolution();
        if (metadata)
            FileInfoToMetadataWithFits(metadata, &m_document->FileInfo());
        if (captured)
            *captured = m_document->IsCaptured();
        return RenderForExport(Image(), options);
    }
    const LiveSaveHooks& live = LiveSaveHooksTable();
    if (!live.grabLiveFrame)
        return nullptr;
    ImageMetadata frameMetadata;
    ClearImageMetadata(frameMetadata);
    // The frame is always asked for in format 0, whatever the capture format is. The handle keeps
    // it alive until the rendering below is done.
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
    // Owns the grabbed frame while image only points at it. For an image view it stays empty, so
    // the document's own image is not freed on return.
    DibHandle grabbed;
    const PackedDib* image = Image();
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
            FileInfoToMetadataWithFits(metadata, &m_document->FileInfo());
        if (captured)
            *captured = m_document->IsCaptured();
    }
    // Tested after both branches: it catches a document without an image as well as a live frame
    // that could not be grabbed.
    if (!image)
        return nullptr;
    const ManualCountExportValues start =
        ManualCountExportStart(image->biHeight < 0 ? -image->biHeight : image->biHeight);
    CManualCountExportDlg dialog(start.base, start.zoom, start.weight, this);
    if (dialog.DoModal() != IDOK)
        return nullptr;
    // Passes the manual count along, where RenderForExport passes null. The size and weight come
    // from the dialog, not from the export options.
    return RenderImageWithOverlays(this, image, dialog.ResultSize(), dialog.Weight(), m_dialogs.manualCount);
}

void CScopeView::OnMergeToImage()
{
    const SaveServices& services = SaveServicesTable();
    // Tested first, so no options dialog appears when there is nowhere to open the result.
    if (!services.openDibInImageWindow)
        return;
    double resolution = 0.0;
    ImageMetadata metadata;
    ClearImageMetadata(metadata);
    bool captured = false;
    DibHandle merged(GetExportImage(&resolution, nullptr, &metadata, &captured));
    // The move hands the rendered image over to the new window's opener; merged must not be used
    // after it.
    if (merged)
        services.openDibInImageWindow(std::move(merged), resolution, &metadata, captured);
}

// --- Commands ----------------------------------------------------------------

void CScopeView::RegisterSaveCommands()
{
    // Asks for an open source as well as the hook's consent, a stricter test than the one in
    // CanQuickSave.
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

    // The helper is captured by copy because it is a local of this function, which has returned by
    // the time the command runs.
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
        if (m_kind == ViewKindSer || m_document->FileInfo().format == TESSARO_FMT_CAMERA_RAW || !Image()) {
            ui.Enable(false);
            return;
        }
        const bool modified = m_document->IsImageModified();
        // The cases follow what Save can write. In astronomy mode only image changes count, and a
        // FITS name disables the command. Without a title, changed layers count only if the file
        // can hold them. With a title, changed layers are enough.
        if (g_bAstronomy)
            ui.Enable(modified && !IsFitsName(m_document->Path()));
        else if (m_document->Title().isEmpty())
            ui.Enable(modified ||
                      (m_document->HasUnsavedLayers() && CanEmbedMeasurements(m_document->Path(), LayerSetGetMsmSize(&m_document->Layers()))));
        else
            ui.Enable(modified || m_document->HasUnsavedLayers());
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
            ui.Enable(m_kind != ViewKindSer && Image() != nullptr);
    });

    OnCommand(ID_FILE_QUICK_SAVE, [this] { QuickSave(); });
    OnUpdateCommand(ID_FILE_QUICK_SAVE, [this](CommandUi& ui) { ui.Enable(CanQuickSave()); });

    OnCommand(ID_LAYER_MERGE_TO_IMAGE, [this] { OnMergeToImage(); });
    OnUpdateCommand(ID_LAYER_MERGE_TO_IMAGE,
                    [this](CommandUi& ui) { ui.Enable(LayerSetCountShapes(&m_document->Layers()) > 0); });
}

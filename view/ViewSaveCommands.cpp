// Saving from the view: File > Save, Save As and Quick Save of image and live
// windows, the close question, the database insert and the rendering for export.

#include "view/ViewSaveCommands.h"

#include "core/AutoSavePath.h"
#include "core/BrandInfo.h"
#include "core/DbImage.h"
#include "core/FileNaming.h"
#include "core/ImageFormatRules.h"
#include "core/LiveGeometry.h"
#include "core/Magnifications.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/LayerSetRender.h"
#include "core/SaveFolders.h"
#include "core/ProgramSettings.h"
#include "core/TextFormat.h"
#include "dialogs/PromptSaveDlg.h"
#include "dialogs/QuicksaveRenameDlg.h"
#include "dialogs/SaveAsDialog.h"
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
#include "view/LiveViewPart.h"
#include "view/ExportRender.h"
#include "view/ImageSave.h"
#include "view/LiveWindowServices.h"
#include "view/SaveServices.h"
#include "view/ViewEvents.h"
#include "view/ViewServices.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ViewPicture.h"
#include "view/ImageDocument.h"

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
    // The outputs are reset before anything can fail, so a caller without a live window gets
    // format 0 and an empty record along with the null handle.
    ClearImageMetadata(metadata);
    format = 0;
    if (!liveFrame)
        return DibHandle();
    const LiveWindowServices& live = liveFrame->LiveServices();
    // The hook may be unset, which counts as format 0. The callers branch on this value: 0 may
    // have overlays drawn into the pixels, and in QuickSaveLiveFrame 1 takes a route of its own.
    format = live.captureFormat ? live.captureFormat(liveFrame) : 0;
    return DibHandle(liveFrame->GrabLiveFrame(still, format, &metadata, nullptr, true));
}

// The live calibration (pixels per unit) of the live or still frame size.
double LiveFrameResolution(const LiveGeometry& geometry, bool still)
{
    // A still can differ in size from the live frames, so the ratio has to be that of the frame
    // being stored; the wrong one would give a wrong scale for lengths.
    const LiveFrameRatio pair = still ? geometry.StillFrameRatio() : geometry.FrameRatio();
    return CurrentMagnificationResolution(pair.first, pair.second);
}

const QString kSaveSettingsSection = QStringLiteral("Settings");
const QString kQuickSave = QStringLiteral("QuickSave");

bool CaptureWithMeasurement()
{
    // A missing setting counts as on, and a value other than 1 as off. On, SaveAsInteractive
    // attaches the layers to a live frame as data; off, the live-frame commands offer to draw them
    // into the pixels of a format 0 frame.
    return AppProfile().GetInt(kSaveSettingsSection, QStringLiteral("CaptureWithMeasurement"), 1) == 1;
}

void AddToRecentFiles(const QString& path)
{
    // This just announces the path through a signal, so it belongs after a successful write.
    emit ViewEvents::Instance().fileUsed(path);
}

bool IsFitsName(const QString& path)
{
    // The test goes by the name alone; the file is not opened.
    return PathMatchSpecNoCase(path, QStringLiteral("*.fit;*.fits"));
}

bool QuickSaveFolder(QString& folder)
{
    // An empty folder counts as failure, so no caller builds a file path on it.
    return GetProfileSaveFolder(folder, kQuickSave, true) && !folder.isEmpty();
}

} // namespace

ViewSaveCommands::ViewSaveCommands(CScopeView& view) : ViewCollaborator(view)
{
    // The handlers registered here capture `this`, so this object has to live as long as the view
    // can still run them.
    Register();
}

ImageDocument& ViewSaveCommands::Document() const
{
    // The pointer is not checked: the view must have a document whenever one of these methods
    // runs.
    return *m_view.Document();
}

// --- Save and Save As --------------------------------------------------------

bool ViewSaveCommands::Save()
{
    // True here means that nothing stands in the way, not that a file was written:
    // PromptSaveChanges passes it on and the window may close.
    if (Document().FileInfo().format == TESSARO_FMT_CAMERA_RAW || !m_view.HasImage())
        return true;
    // An image that came from the database, or went into it, goes back there while
    // the connection is open.
    const ViewServices& services = ViewServicesTable();
    // A title marks a database image, as OnDatabaseInsert puts the record's key there. Without an
    // open connection or the update service, the image takes the file route below.
    if (!Document().Title().isEmpty() && services.databaseConnected && services.databaseConnected() &&
        services.updateDbImageBlob) {
        DbImage record;
        if (SaveToDatabase(record) != DocumentSaver::Outcome::Saved) {
            ShowNotStored();
            return false;
        }
        // The key names the entry to be updated, so it has to be set before the record is handed
        // over.
        record.key = Document().Title();
        if (!services.updateDbImageBlob(record))
            return false;
        // Both flags are cleared after the update has succeeded; a failed one returns above and
        // leaves the document marked as unsaved.
        m_view.Document()->SetImageModifiedFlag(false);
        Document().SetLayersModifiedFlag(false);
        return true;
    }
    // An outcome that is neither Saved nor NeedsSaveAs becomes false. When SaveAs takes over, its
    // answer counts, so a cancelled dialog also keeps a closing window open.
    switch (DocumentSaver(m_view.Document()).Save()) {
    case DocumentSaver::Outcome::Saved:
        return true;
    case DocumentSaver::Outcome::NeedsSaveAs:
        return SaveAs();
    default:
        return false;
    }
}

DocumentSaver::Outcome ViewSaveCommands::SaveToDatabase(DbImage& record)
{
    // A view that shows something other than its own image has nothing to store here. Both callers
    // treat this outcome like a failed save and show the message.
    if (!m_view.ShowsOwnImage())
        return DocumentSaver::Outcome::NoImage;
    return DocumentSaver(m_view.Document()).SaveToBytes(record);
}

void ViewSaveCommands::ShowNotStored() const
{
    // Named as the strip names a window whose image it could not store.
    const QString path = Document().Path();
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text; "a/b.tif" gives
    // "b.tif". A document with a file extension shows its full path instead, and one without shows
    // its title if it has one.
    QString name = path.mid(path.lastIndexOf(u'/') + 1);
    if (Document().HasFileExtension() && !path.isEmpty())
        name = path;
    else if (!Document().Title().isEmpty())
        name = Document().Title();
    AfxMessageBox(FillTextFields(Text(u"ids_savefilefail2"), {name}), MB_OK | MB_ICONEXCLAMATION);
}

bool ViewSaveCommands::CanInsertIntoDatabase() const
{
    const ViewServices& services = ViewServicesTable();
    // Service slots may be empty, so each is tested before it is called or relied on.
    // OnDatabaseInsert runs this test again before it uses them.
    return services.databaseConnected && services.databaseConnected() && services.insertDbImages &&
           m_view.ShowsOwnImage() && m_view.Document()->Image();
}

void ViewSaveCommands::OnDatabaseInsert()
{
    if (!CanInsertIntoDatabase())
        return;
    // The insert service takes a list, so the single image travels as a list of one.
    std::vector<DbImage> records(1);
    if (SaveToDatabase(records.front()) != DocumentSaver::Outcome::Saved) {
        ShowNotStored();
        return;
    }
    if (ViewServicesTable().insertDbImages(records)) {
        // With the key as its title, the document now counts as a database image, and later calls
        // of Save update this entry instead of writing a file.
        Document().SetTitle(records.front().key);
        m_view.Document()->SetImageModifiedFlag(false);
        Document().SetLayersModifiedFlag(false);
    }
    // Reached whether the insert succeeded or not, and placed after the title has been taken from
    // the record.
    records.front().FreeStrings();
}

bool ViewSaveCommands::SaveAs()
{
    if (!m_view.Document()->Image())
        return true;
    // Each pass starts from a fresh record, because the attached block and the dialog's choices
    // belong to one attempt. Reselect leads back to the dialog; the other results leave the loop.
    for (;;) {
        ImageFileInfo record = Document().SaveRecord();
        const AttachedBlockGuard guard(record);
        if (m_view.Measures()) {
            // One block at most is attached: the measurements if the layers have content,
            // otherwise the bare calibration if the resolution is known.
            if (LayerSetHasContent(&m_view.Document()->Layers()))
                AttachMeasurementBlock(record, Document().Layers());
            else if (m_view.Document()->Resolution() > 0)
                AttachCalibrationBlock(record, m_view.Document()->Resolution());
        }
        QString path = Document().Path();
        // The path is emptied so that the dialog is not handed the name of a raw file, nor a FITS
        // name where telescope files are offered.
        if (record.format == TESSARO_FMT_CAMERA_RAW || (m_view.Offers().saveTypes.telescopeFiles && IsFitsName(path)))
            path.clear();
        if (!RunSaveAsDialog(m_view.Offers().saveTypes, m_view.Document()->Image(), path, record, &m_view))
            return false;
        const int result = SaveImageFile(m_view.Offers().saveTypes, path, m_view.Document()->Image(), &record, Document().IsCaptured(), Document().HasFileExtension(), false, false);
        // Stopped and Reselect are compared as whole values before the result is read as bits.
        // After that, one written part, image or layers, is enough to count as saved.
        if (result == save_result::Stopped)
            return false;
        if (result == save_result::Reselect)
            continue;
        if (!(result & (save_result::ImageBit | save_result::LayersBit)))
            return false;
        Document().TakeSaveResult(result, true);
        // An untitled or captured image takes the new name; a view that already had
        // a file keeps it and has only written a copy.
        if (!Document().Path().isEmpty() && !Document().HasFileExtension())
            Document().TakeFileName(path);
        AddToRecentFiles(path);
        // The path reported is the one just written, even when the document keeps its earlier
        // name.
        Document().NotifySaved(path);
        return true;
    }
}

// Saves an image that the caller owns and keeps alive during the call. It follows the same loop as
// SaveAs, but the record is built from the metadata and the document does not take the new name.
// False covers a missing image, a cancelled dialog and a failed save.
bool ViewSaveCommands::SaveAsInteractive(PackedDib* image, bool fitsOnePlane, bool still, const ImageMetadata* metadata,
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
        if (m_view.Measures()) {
            // A still frame gets no layers, just the calibration. The same holds for a live frame
            // when the setting is off, since SaveLiveFrameAs has then offered to draw the overlays
            // into a format 0 frame.
            if (!still && CaptureWithMeasurement())
                AttachMeasurementBlock(record, Document().Layers());
            else if (resolution > 0)
                AttachCalibrationBlock(record, resolution);
        }
        QString path;
        if (!RunSaveAsDialog(m_view.Offers().saveTypes, image, path, record, &m_view))
            return false;
        const int result = SaveImageFile(m_view.Offers().saveTypes, path, image, &record, true, false, fitsOnePlane, still);
        if (result == save_result::Stopped)
            return false;
        if (result == save_result::Reselect)
            continue;
        if (!(result & (save_result::ImageBit | save_result::LayersBit)))
            return false;
        if (Document().MarksImageChanges())
            Document().TakeSaveResult(result, true);
        AddToRecentFiles(path);
        return true;
    }
}

bool ViewSaveCommands::SaveLiveFrameAs(bool still)
{
    int format = 0;
    ImageMetadata metadata;
    // The handle owns the frame until the save is over; the calls below borrow the plain pointer.
    DibHandle frame = GrabLiveFrameForSave(m_view.Frame(), still, format, metadata);
    if (!frame)
        return false;
    // With the setting at 1 the frame stays as grabbed and the layers are attached later; at 0 a
    // format 0 live frame gets them drawn in. Stills and other formats skip this step.
    if (format == 0 && !still && !CaptureWithMeasurement()) {
        // Cancelled options save the frame without its overlays.
        if (const std::optional<ExportOptions> options = AskExportOptions(frame.get()))
            if (DibHandle burnt = RenderForExport(frame.get(), *options))
                frame = std::move(burnt);
    }
    const double resolution = LiveFrameResolution(GeometryOf(&m_view), still);
    return SaveAsInteractive(frame.get(), format == 1, still, &metadata, resolution);
}

// --- Quick Save --------------------------------------------------------------

void ViewSaveCommands::QuickSave()
{
    if (!CanQuickSave())
        return;
    // A live window quick-saves its current frame.
    m_view.Picture().RunSave(ViewPicture::SaveCommand::QuickSave, [this] { QuickSaveDocument(); });
}

void ViewSaveCommands::QuickSaveDocument()
{
    // A document with a file goes back to it through Save, provided the view measures and its
    // layers are empty or fit into the file. If not, it falls through to QuickSaveImage, which
    // writes under an automatic name.
    if (Document().HasFileExtension()) {
        if (m_view.Measures()) {
            const std::uint32_t size = LayerSetHasContent(&m_view.Document()->Layers()) ? LayerSetGetMsmSize(&m_view.Document()->Layers()) : 0;
            if (size == 0 || CanEmbedMeasurements(Document().Path(), size)) {
                Save();
                return;
            }
        }
    } else if (!Document().Title().isEmpty()) {
        // A titled document without a file goes to Save, which updates the database entry while
        // the connection is open.
        Save();
        return;
    }
    const QDateTime created = m_view.Document()->CreatedAt();
    // Null metadata makes QuickSaveImage take the document's own record; the resolution of 0.0 is
    // then not used.
    QuickSaveImage(m_view.Document()->Image(), nullptr, Document().IsCaptured(), nullptr, false, &created, 0.0);
}

bool ViewSaveCommands::CanQuickSave() const
{
    // A live window asks its source; a SER movie has no Quick Save.
    return m_view.Picture().CanQuickSave(CanQuickSaveDocument());
}

bool ViewSaveCommands::CanQuickSaveDocument() const
{
    if (Document().HasFileExtension()) {
        if (Document().FileInfo().format == TESSARO_FMT_CAMERA_RAW)
            return false;
        // Where telescope files are offered, a change to the layers alone does not enable the
        // command for a document with a file; the pixels must have changed.
        if (m_view.Offers().saveTypes.telescopeFiles)
            return m_view.Document()->Image() && Document().IsImageModified();
        // Shapes that cannot be embedded in this file block the command, even if the image itself
        // has changed.
        if (LayerSetCountShapes(&m_view.Document()->Layers()) > 0 && !CanEmbedMeasurements(Document().Path(), LayerSetGetMsmSize(&m_view.Document()->Layers())))
            return false;
    }
    return m_view.Document()->Image() && (Document().IsImageModified() || Document().HasUnsavedLayers());
}

// Saves an image under an automatic name, either the document's own or a grabbed frame. `outPath`
// may be null and is set on success only. The image stays the caller's.
bool ViewSaveCommands::QuickSaveImage(PackedDib* image, const ImageMetadata* metadata, bool captured, QString* outPath,
                                bool still, const QDateTime* time, double resolution)
{
    if (!image)
        return false;
    FillPaletteColourCount(image);
    ImageFileInfo record;
    // Metadata marks a grabbed frame, whose record is built from it and from `resolution`. Without
    // it the document's record is used, with its own resolution.
    if (metadata) {
        ClearImageFileInfo(record);
        MetadataToFileInfoWithFits(&record, metadata);
        record.resolution = resolution;
    } else {
        record = Document().SaveRecord();
    }
    const AttachedBlockGuard guard(record);
    if (m_view.Measures()) {
        if (!still && LayerSetHasContent(&m_view.Document()->Layers()))
            AttachCaptureMeasurementBlock(record, Document().Layers(), captured);
        // ExtraSize is still 0 if no measurements were attached. The test keeps the calibration
        // from taking the place of a measurement block.
        if (record.ExtraSize == 0 && record.resolution > 0)
            AttachCalibrationBlock(record, record.resolution);
    }

    const SaveServices& services = SaveServicesTable();
    QString folder;
    // The path needs both the folder and the numbering state from the service, so lacking either
    // ends the save with a message.
    if (!QuickSaveFolder(folder) || !services.autoSaveState) {
        AfxMessageBox(Text(u"ids_savefilefail3"), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Comparing pointers tells the document's image from a grabbed frame. The document's name and
    // its modified state are used and updated for its own image alone.
    const bool ownImage = image == m_view.Document()->Image();
    AutoSaveRequest request;
    request.folder = folder;
    if (ownImage && Document().IsNamedByUser() && !Document().Path().isEmpty())
        request.baseName = Document().Path();
    request.time = time;
    // The block size goes into the request, so the blocks must be attached before this point.
    request.blockSize = record.ExtraSize;
    request.deep = DibIsHighDepth(image->biBitCount);
    request.runningNumber = int(Document().UntitledNumber());
    AutoSaveState state = services.autoSaveState();
    QString path = BuildAutoSavePath(state, request, &record);

    if (m_view.Settings().startup.quickSaveShowRenameDlg) {
        const QFileInfo proposed(path);
        // The dialog gets the name without its last suffix: "scan.01.tif" is shown as "scan.01",
        // and "tif" is put back afterwards.
        const QString extension = proposed.suffix();
        CQuicksaveRenameDlg rename(proposed.completeBaseName(), &m_view.Settings().startup.quickSaveShowRenameDlg, &m_view);
        if (rename.DoModal() != IDOK)
            return false;
        path = proposed.path() + u'/' + rename.Name();
        EnsureExtension(path, extension);
    }

    const int result = SaveImageFile(m_view.Offers().saveTypes, path, image, &record, captured, true, false, still);
    if (!(result & (save_result::ImageBit | save_result::LayersBit)))
        return false;
    if (ownImage && Document().MarksImageChanges()) {
        Document().TakeSaveResult(result, true);
        // A document that already has a file keeps its name, so the quick-saved file is a copy
        // beside it.
        if (!Document().HasFileExtension())
            Document().TakeFileName(path);
        Document().NotifySaved(path);
    }
    AddToRecentFiles(path);
    if (outPath)
        *outPath = path;
    return true;
}

bool ViewSaveCommands::QuickSaveLiveFrame(QString* outPath, bool still)
{
    int format = 0;
    ImageMetadata metadata;
    DibHandle frame = GrabLiveFrameForSave(m_view.Frame(), still, format, metadata);
    if (!frame)
        return false;
    const double resolution = LiveFrameResolution(GeometryOf(&m_view), still);

    // Format 1 skips the overlays and the rename dialog: the frame is written as grabbed, with the
    // calibration as its one possible block. Without a folder or service it fails with no message,
    // unlike QuickSaveImage.
    if (format == 1) {
        const SaveServices& services = SaveServicesTable();
        QString folder;
        if (!QuickSaveFolder(folder) || !services.autoSaveState)
            return false;
        ImageFileInfo record;
        ClearImageFileInfo(record);
        const AttachedBlockGuard guard(record);
        if (m_view.Measures() && resolution > 0)
            AttachCalibrationBlock(record, resolution);
        AutoSaveRequest request;
        request.folder = folder;
        request.raw = true;
        request.blockSize = record.ExtraSize;
        AutoSaveState state = services.autoSaveState();
        const QString path = BuildAutoSavePath(state, request, nullptr);
        bool saved = false;
        if (m_view.Offers().saveTypes.telescopeFiles) {
            saved = SaveFitsWithDialog(frame.get(), &metadata, true, path, m_view.Frame());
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

    // The frame is replaced once rendering has succeeded, so a cancelled dialog or a failed
    // rendering still leaves the plain frame to be saved.
    if (format == 0 && !still && !CaptureWithMeasurement()) {
        if (const std::optional<ExportOptions> options = AskExportOptions(frame.get()))
            if (DibHandle burnt = RenderForExport(frame.get(), *options))
                frame = std::move(burnt);
    }
    // Passing the metadata makes QuickSaveImage treat this as a grabbed frame. A resolution of 0.0
    // stores no scale where the view does not measure.
    return QuickSaveImage(frame.get(), &metadata, true, outPath, still, nullptr, m_view.Measures() ? resolution : 0.0);
}

// --- Closing -------------------------------------------------------------------

void ViewSaveCommands::ActivateFrame()
{
    // Walks up from the frame to the nearest MDI child and brings it to the front, so that the
    // user sees which window the question is about. A null frame ends the loop at once.
    for (QWidget* w = m_view.Frame(); w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            if (QMdiArea* area = sub->mdiArea())
                area->setActiveSubWindow(sub);
            return;
        }
    }
}

// True lets the window close, false keeps it open. A failed or cancelled save also gives false, so
// changes the user wanted to keep are not lost.
bool ViewSaveCommands::PromptSaveChanges()
{
    if (!m_view.Picture().AsksToSaveChanges())
        return true;
    const bool image = Document().IsImageModified();
    const bool layers = Document().HasUnsavedLayers();
    if (!image && !layers)
        return true;
    // An answer already given for a group of windows replaces the question. Yes and YesToAll save;
    // the values left to the default close without saving.
    switch (m_groupAnswer) {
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

// --- Rendering for export ----------------------------------------------------

std::optional<ExportOptions> ViewSaveCommands::AskExportOptions(const PackedDib* image)
{
    if (!image)
        return std::nullopt;
    // A DIB stored top-down has a negative height, so -1080 is taken as 1080.
    const int height = image->biHeight < 0 ? -image->biHeight : image->biHeight;
    // The dialog also reads the font last chosen when it is not shown.
    CExportOptionsDlg dialog(height, &m_view);
    // The dialog opens if the setting allows it and there are shapes to draw; otherwise the values
    // it was constructed with are returned. An empty result means there was no image or the user
    // cancelled.
    if (AppProfile().GetInt(QStringLiteral("ExportOptions"), QStringLiteral("ShowDlg"), 1) != 0 &&
        LayerSetCountShapes(&m_view.Document()->Layers()) > 0 && dialog.DoModal() != IDOK)
        return std::nullopt;
    return ExportOptions{dialog.FontHeight(), dialog.FontWeight()};
}

DibHandle ViewSaveCommands::RenderForExport(const PackedDib* image, const ExportOptions& options)
{
    // No manual count is passed here; ExportManualCount calls the renderer itself to include it.
    return RenderImageWithOverlays(m_view.Document().get(), image, options);
}

DibHandle ViewSaveCommands::GetExportImage(double* resolution, const ExportOptions* options, ImageMetadata* metadata,
                                           bool* captured)
{
    // Options from the caller skip the question. Without them the user is asked, and cancelling
    // gives a null image.
    const auto render = [&](const PackedDib* image) -> DibHandle {
        if (options)
            return RenderForExport(image, *options);
        const std::optional<ExportOptions> asked = AskExportOptions(image);
        return asked ? RenderForExport(image, *asked) : nullptr;
    };
    if (m_view.ShowsOwnImage()) {
        if (!m_view.Document()->Image())
            return nullptr;
        // The output pointers may be null. They are filled before rendering, so they can be set
        // even if the result is null.
        if (resolution)
            *resolution = m_view.Document()->Resolution();
        if (metadata)
            FileInfoToMetadataWithFits(metadata, &Document().FileInfo());
        if (captured)
            *captured = Document().IsCaptured();
        return render(m_view.Document()->Image());
    }
    ImageMetadata frameMetadata;
    ClearImageMetadata(frameMetadata);
    // The export takes a live frame in format 0, whatever capture format is set, and this handle
    // keeps it alive until rendering has finished.
    const DibHandle frame(m_view.Frame()->GrabLiveFrame(false, 0, &frameMetadata, nullptr, true));
    if (!frame)
        return nullptr;
    if (resolution)
        *resolution = LiveFrameResolution(GeometryOf(&m_view), false);
    if (metadata)
        *metadata = frameMetadata;
    if (captured)
        *captured = true;
    return render(frame.get());
}

DibHandle ViewSaveCommands::ExportManualCount(bool* captured, ImageMetadata* metadata)
{
    // A live window exports a frame grabbed for it.
    DibHandle grabbed;
    const PackedDib* image = m_view.Picture().CountExportSource(grabbed, metadata, captured);
    if (!image)
        return nullptr;
    // The dialog's starting values are derived from the height of the image, again without its
    // sign.
    const ManualCountExportValues start =
        ManualCountExportStart(image->biHeight < 0 ? -image->biHeight : image->biHeight);
    CManualCountExportDlg dialog(start.base, start.zoom, start.weight, &m_view);
    if (dialog.DoModal() != IDOK)
        return nullptr;
    // The open manual count goes along to the renderer, which is what sets this export apart from
    // RenderForExport.
    return RenderImageWithOverlays(m_view.Document().get(), image, ExportOptions{dialog.ResultSize(), dialog.Weight()},
                                   m_view.Dialogs().manualCount);
}

bool ViewSaveCommands::CanSaveDocument() const
{
    if (Document().FileInfo().format == TESSARO_FMT_CAMERA_RAW || !m_view.Document()->Image())
        return false;
    const bool modified = Document().IsImageModified();
    // For telescope files a document with a FITS name is not offered Save, and changed layers do
    // not count.
    if (m_view.Offers().saveTypes.telescopeFiles)
        return modified && !IsFitsName(Document().Path());
    // For a document without a title, changed layers alone enable Save if the file can hold them.
    // A titled one needs no such test, as its unsaved layers count whatever their size.
    if (Document().Title().isEmpty())
        return modified || (Document().HasUnsavedLayers() &&
                             CanEmbedMeasurements(Document().Path(), LayerSetGetMsmSize(&m_view.Document()->Layers())));
    return modified || Document().HasUnsavedLayers();
}

void ViewSaveCommands::OnMergeToImage()
{
    const SaveServices& services = SaveServicesTable();
    if (!services.openDibInImageWindow)
        return;
    double resolution = 0.0;
    ImageMetadata metadata;
    ClearImageMetadata(metadata);
    bool captured = false;
    // With null options the user may be asked for the font; a cancelled question gives a null
    // image and no window opens.
    DibHandle merged = GetExportImage(&resolution, nullptr, &metadata, &captured);
    // The new window takes over the image, while the metadata is a local that is lent for this
    // call.
    if (merged)
        services.openDibInImageWindow(std::move(merged), resolution, &metadata, captured);
}

// --- Commands ----------------------------------------------------------------

void ViewSaveCommands::Register()
{
    // In a live window Save and Save As both store the current frame under a name
    // the user gives; a SER movie offers neither.
    m_view.OnCommand(ViewCommandContext::View, ID_FILE_SAVE,
                     [this] { m_view.Picture().RunSave(ViewPicture::SaveCommand::Save, [this] { Save(); }); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_FILE_SAVE,
                           [this](CommandUi& ui) { ui.Enable(m_view.Picture().CanSave(CanSaveDocument())); });

    m_view.OnCommand(ViewCommandContext::View, ID_FILE_SAVE_AS,
                     [this] { m_view.Picture().RunSave(ViewPicture::SaveCommand::SaveAs, [this] { SaveAs(); }); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_FILE_SAVE_AS, [this](CommandUi& ui) {
        // Save As needs just an image, changed or not, whereas Save also depends on unsaved
        // changes.
        ui.Enable(m_view.Picture().CanSave(m_view.Document()->Image() != nullptr));
    });

    m_view.OnCommand(ViewCommandContext::View, ID_FILE_QUICK_SAVE, [this] { QuickSave(); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_FILE_QUICK_SAVE, [this](CommandUi& ui) { ui.Enable(CanQuickSave()); });

    m_view.OnCommand(ViewCommandContext::View, ID_LAYER_MERGE_TO_IMAGE, [this] { OnMergeToImage(); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_LAYER_MERGE_TO_IMAGE,
                    [this](CommandUi& ui) { ui.Enable(LayerSetCountShapes(&m_view.Document()->Layers()) > 0); });
}

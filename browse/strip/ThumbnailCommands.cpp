// The commands of the thumbnail strip: selection, window chores, file chores and
// the multi-image commands on the selected thumbnails.

#include "core/ProgramSettings.h"
#include "browse/BrowseFrame.h"
#include "browse/BrowseHost.h"
#include "browse/BrowsePropertiesBox.h"
#include "browse/CompareFrame.h"
#include "browse/CompareView.h"
#include "browse/FoldersPane.h"
#include "browse/strip/ThumbnailInputs.h"
#include "browse/strip/ThumbnailView.h"
#include "browse/strip/ViewBrowseServices.h"
#include "core/DbImage.h"
#include "core/LiveGeometry.h"
#include "core/TextFormat.h"
#include "compose/composite/ColorComposites.h"
#include "compose/composite/CompositeCommands.h"
#include "compose/focus/EDFProgessDlg.h"
#include "compose/focus/FocusStacker.h"
#include "compose/focus/EdfPropertySheet.h"
#include "compose/jobs/MultiImageJobs.h"
#include "compose/stitch/StitchPropertySheet.h"
#include "libs/ostimar/olvo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureRows.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "platform/ShellOpen.h"
#include "res/CommandIds.h"
#include "res/OtherCommandIds.h"
#include "view/ExportDialogs.h"
#include "view/LiveViewPart.h"
#include "view/ReportCommands.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewCommandSet.h"
#include "view/ViewSources.h"
#include "view/ViewExtraCommands.h"
#include "view/ViewSaveCommands.h"
#include "view/ViewServices.h"
#include "view/WindowHost.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>

namespace {

// Goes by the view's kind alone, so it holds whether or not the view has a picture yet. The view
// must not be null.
bool IsLive(const CScopeView* view)
{
    return IsVideoViewKind(view->Kind());
}

// Cuts at the last slash, so "/data/run/a.jpg" gives "/data/run". A path without a slash is
// returned whole.
QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash > 0 ? path.left(slash) : path;
}

// Keeps the order of the list it is given, so front() of the result is the first image in strip
// order or in selection order, whichever the caller passed in.
std::vector<CScopeView*> ImageViewsOf(const std::vector<CScopeView*>& views)
{
    std::vector<CScopeView*> images;
    std::copy_if(views.begin(), views.end(), std::back_inserter(images), [](CScopeView* v) { return !IsLive(v); });
    return images;
}

// The only selected thumbnail when it is an image window opened from a file.
CScopeView* SingleFileView(const CThumbnailView* strip)
{
    const std::vector<CScopeView*> selected = strip->SelectedViews();
    // The size test comes first because front() must not be called on an empty vector.
    if (selected.size() != 1 || IsLive(selected.front()))
        return nullptr;
    CScopeView* view = selected.front();
    // ViewFilePath is empty for a document without a file extension, which is how untitled images
    // drop out here.
    return !ViewFilePath(view).isEmpty() ? view : nullptr;
}

// A live view answers with the size of its live geometry, an image view with that of its bitmap.
// The height is taken absolute because a bitmap stored top-down has a negative biHeight. An image
// view without a picture gives an invalid QSize, whose isEmpty() is true, so IsCompareSet refuses
// it.
QSize ViewImageSize(const CScopeView* view)
{
    if (IsLive(view))
        return QSize(GeometryOf(view).ImageWidth(), GeometryOf(view).ImageHeight());
    const PackedDib* image = view->Document()->Image();
    return image ? QSize(image->biWidth, std::abs(image->biHeight)) : QSize();
}

// How the user knows the window: its file's path, else its title, else its
// untitled name.
QString WindowName(const CScopeView* view)
{
    const QString path = ViewFilePath(view);
    if (!path.isEmpty())
        return path;
    if (!view->Document()->Title().isEmpty())
        return view->Document()->Title();
    // Takes what follows the last slash. Without a slash lastIndexOf gives -1, so the cut starts
    // at 0 and the whole name is kept.
    return view->Document()->Path().mid(view->Document()->Path().lastIndexOf(u'/') + 1);
}

// The selection is one view, and the settings it was opened with name an external
// program.
bool OneViewWithExternalProgram(const std::vector<CScopeView*>& selected)
{
    return selected.size() == 1 && !selected.front()->Settings().startup.externalProgram.isEmpty();
}

// The message is posted, not sent: the frame handles it after the caller's loop has ended, so a
// closing window does not take its entry out of the strip while the strip is being walked. A view
// without a frame is passed over.
void PostToFrame(CScopeView* view, UINT message)
{
    if (QWidget* frame = view->Frame())
        PostMessage(frame, message);
}

} // namespace

// The images a multi-image command may work on. The whole strip stands in only when nothing at all
// is selected; a selection of live views alone gives an empty list, not all images.
std::vector<CScopeView*> CThumbnailView::Candidates() const
{
    const std::vector<CScopeView*> selected = SelectedViews();
    return ImageViewsOf(selected.empty() ? AllViews() : selected);
}

// Walks the candidates in strip order and folds the accepted ones together. The first accepted
// view fixes fold.depth and the later ones are asked with that depth, so the order of the strip
// can decide which images take part. With no accepted image the result keeps captured true and
// resolution -1.0, so callers look at the number of sources first.
MultiImageInputs CThumbnailView::CollectInputs() const
{
    MultiImageInputs inputs;
    InputFold fold;
    for (CScopeView* view : Candidates()) {
        OpenImageRef source;
        // A refused view is skipped before the fold sees it, so it changes neither the capture
        // flag nor the common resolution.
        if (!GetImageSource(view, source, fold.depth))
            continue;
        fold.Add(view->Document()->IsCaptured(), source.resolution);
        inputs.sources.push_back(source);
    }
    inputs.captured = fold.captured;
    inputs.resolution = fold.resolution;
    return inputs;
}

// Fills one cell for each selected view, live ones included, and reports whether they form a
// compare set. After a false result the cells may be partly filled and must not be used. The menu
// state and the command both come through here, so they apply the same rule.
bool CThumbnailView::BuildCompareSet(CompareCells& cells) const
{
    cells.clear();
    std::vector<QSize> sizes;
    for (CScopeView* view : SelectedViews()) {
        // A live view is refused while the open live compare view already has video.
        if (IsLive(view) && LiveCompareView() && LiveCompareHasVideo())
            return false;
        // Sizes and cells grow together, so the size test covers exactly the views that go into
        // the window.
        sizes.push_back(ViewImageSize(view));
        cells.push_back(CompareCell{view, {}});
    }
    return IsCompareSet(sizes);
}

// One question covers the whole selection. The frames then get CloseWithoutCheck, not the WM_CLOSE
// that OnClose posts.
void CThumbnailView::OnDelete()
{
    if (AfxMessageBox(parlo_string(QStringLiteral("ids_deleteitem")), MB_YESNO) != IDYES)
        return;
    // The selection is read after the box has closed, so a view that went away while the question
    // was open is no longer in the list.
    for (CScopeView* view : SelectedViews())
        PostToFrame(view, wm::CloseWithoutCheck);
}

// Closes the selected windows, or with others set the unselected ones, by comparing each entry's
// flag with the argument. With three entries of which the second is selected, false closes the
// second and true closes the first and third.
void CThumbnailView::OnClose(bool others)
{
    for (int i = 0; i < m_strip.Count(); ++i)
        if (m_strip.Entries()[std::size_t(i)].selected != others)
            PostToFrame(ViewAt(i), WM_CLOSE);
}

// Merges the collected images into one new bitmap. Fewer than two sources leave merged null, so
// the user sees the same message as when the merge itself fails.
void CThumbnailView::OnHdr()
{
    const MultiImageInputs inputs = CollectInputs();
    PackedDib* merged = nullptr;
    if (inputs.sources.size() >= 2) {
        // These are the views' own bitmaps, not copies. The merge runs to its end inside this
        // call, before any posted close message can be handled.
        std::vector<PackedDib*> images;
        for (const OpenImageRef& source : inputs.sources)
            images.push_back(*source.imageSlot);
        // Qt keeps override cursors on a stack, so each set needs its own restore. Nothing may
        // return between the two lines.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        merged = olvo_hdr(images.data(), std::int32_t(images.size()));
        QApplication::restoreOverrideCursor();
    }
    if (!merged) {
        AfxMessageBox(parlo_string(QStringLiteral("ids_hdrfail")), MB_OK | MB_ICONSTOP);
        return;
    }
    // The main window opens the result as a new untitled image and owns it from here.
    if (QWidget* main = HostMainWindow())
        PostMessage(main, wm::OpenDibInNewWindow, 0, 0, MakeBlock(DibHandle(merged)));
    else
        DibFree(merged);
}

// Reads the documents directly and counts the candidates that hold a 24-bit picture; two are
// enough. OnEdf collects its inputs anew and repeats the test for two on what was accepted.
bool CThumbnailView::CanFocusStack() const
{
    int count = 0;
    for (CScopeView* view : Candidates()) {
        const PackedDib* image = view->HasImage() ? view->Document()->Image() : nullptr;
        count += image && image->biBitCount == 24 ? 1 : 0;
    }
    return count >= 2;
}

void CThumbnailView::OnEdf()
{
    const MultiImageInputs inputs = CollectInputs();
    if (inputs.sources.size() < 2)
        return;
    QWidget* main = HostMainWindow();
    // Without a job runner at the main window the command ends before any dialog is shown.
    EdfJobRunner* engine = FocusStacker::Of(main);
    if (!engine)
        return;
    // Source 2: the images come from here, so the wizard has no selection page.
    constexpr int kImagesFromCaller = 2;
    CEdfPropertySheet sheet(kImagesFromCaller, main);
    // The sheet gets pointers to the windows' own bitmaps; stitching, by contrast, works on
    // copies.
    for (const OpenImageRef& source : inputs.sources)
        sheet.images.push_back(*source.imageSlot);
    // Leaving the wizard in any way other than Finish ends the command, with no images touched.
    if (sheet.DoModal() != CWizardSheet::ID_WIZFINISH)
        return;
    // Takes the choices made in the wizard together with the capture flag and resolution of the
    // inputs. Both dialogs are modal, so the sheet and the collected inputs stay in scope until
    // the run has ended.
    CEDFProgessDlg progress(kImagesFromCaller, sheet.images, sheet.method, sheet.alignMode, sheet.parameters,
                            inputs.captured, inputs.resolution, {}, main, *engine, main);
    progress.DoModal();
}

// Collects the inputs, asks for the options, copies the images and hands the copies to a job. The
// order matters: the copies are made only after Finish, so a cancelled wizard costs no image
// memory.
void CThumbnailView::OnStitch()
{
    const MultiImageInputs inputs = CollectInputs();
    QWidget* main = HostMainWindow();
    if (inputs.sources.empty() || !main)
        return;
    CStitchPropertySheet sheet(main);
    if (sheet.DoModal() != CWizardSheet::ID_WIZFINISH)
        return;
    // The job works on copies, so the windows stay usable while it runs.
    StitchImageSources copies = CopyStitchImageSources(inputs.sources);
    // If one image could not be copied, no job starts, and the copies already made go with the
    // local variable.
    if (!copies.complete) {
        AfxMessageBox(parlo_string(QStringLiteral("ids_stitchfail")), MB_OK | MB_ICONSTOP);
        return;
    }
    // The copies are moved into the context, so their pixels are not duplicated again. The context
    // is passed on as a bare pointer and not touched here afterwards.
    auto* context =
        new StitchImageContext(sheet.Options(), std::move(copies.images), inputs.captured, inputs.resolution);
    // The result reaches the main frame; a thread that cannot start shows the failure.
    RunMultiImageJob(context, &StitchImagesThread, main, main, LaunchFailureBox::StitchFailed);
}

// One selected image with changed pixels or unsaved layers is enough. Live views are left out of
// the question.
bool CThumbnailView::CanBatchSave() const
{
    const std::vector<CScopeView*> images = ImageViewsOf(SelectedViews());
    return std::any_of(images.begin(), images.end(), [](const CScopeView* v) {
        return v->HasImage() && ((v->Flags() & CScopeView::FlagImageModified) || v->Document()->HasUnsavedLayers());
    });
}

// A composite needs a selection and no open composite dialog. A single live view is judged by
// itself; in a mixed selection the live views are dropped and the images count.
bool CThumbnailView::CanColorComposite() const
{
    const std::vector<CScopeView*> selected = SelectedViews();
    if (selected.empty() || m_composites.AnyOpen())
        return false;
    if (selected.size() == 1 && IsLive(selected.front()))
        return ColorCompositeAllowed(selected.front(), m_composites);
    // Only the first selected image decides.
    const std::vector<CScopeView*> images = ImageViewsOf(selected);
    return !images.empty() && ColorCompositeAllowed(images.front(), m_composites);
}

// Tests the selection and the open dialogs again, because the state may have changed since the
// menu item was last updated. Images are handed over in selection order, while CanColorComposite
// looks at the first one in strip order.
void CThumbnailView::OnColorComposite()
{
    const std::vector<CScopeView*> selected = SelectedViews();
    if (selected.empty() || m_composites.AnyOpen())
        return;
    if (selected.size() == 1 && IsLive(selected.front())) {
        ::OnColorComposite(selected.front(), m_composites);
        return;
    }
    OpenColorCompositeWith(ImageViewsOf(SelectedViewsBySelectionOrder()), HostMainWindow(), m_composites);
}

// Renders each selected image for a report and builds its table of measured results. The two lists
// run in parallel: images[i] and tables[i] come from the same view. False means there is nothing
// to report or the user cancelled.
bool CThumbnailView::CollectReportData(std::vector<DibHandle>& images, std::vector<MeasureRowTable>& tables)
{
    const std::vector<CScopeView*> views = ImageViewsOf(SelectedViewsBySelectionOrder());
    if (views.empty())
        return false;
    // The label options matter only when something is drawn on an image, so without shapes the
    // dialog is not shown.
    const bool anyShapes = std::any_of(views.begin(), views.end(),
                                       [](CScopeView* v) { return LayerSetCountShapes(&v->Document()->Layers()) > 0; });
    const PackedDib* first = views.front()->Document()->Image();
    // The first image's height sets up the options dialog for the whole run. Without a picture
    // there the report ends here.
    const int height = first ? std::abs(first->biHeight) : 0;
    if (height < 1)
        return false;
    // Not shown, the dialog still holds the stored label font the images are drawn with.
    CExportOptionsDlg options(height, this);
    // The dialog appears only if there are shapes and the stored ShowDlg value is not 0; a missing
    // value counts as 1. Cancelling it cancels the report.
    if (anyShapes && AppProfile().GetInt(QStringLiteral("ExportOptions"), QStringLiteral("ShowDlg"), 1) != 0 &&
        options.DoModal() != IDOK)
        return false;
    const ExportOptions font{options.FontHeight(), options.FontWeight()};
    for (CScopeView* view : views) {
        // A view that yields no export image is skipped before its table is added, which keeps the
        // two lists in step.
        DibHandle image = view->Commands().Save().GetExportImage(nullptr, &font, nullptr, nullptr);
        if (!image)
            continue;
        images.push_back(std::move(image));
        tables.emplace_back();
        LayerSetBuildResultRows(&view->Document()->Layers(), tables.back());
    }
    return !images.empty();
}

// A null templateName means that no template was chosen. Otherwise it points into a list local to
// the command handler, so it is valid only until this call returns. The images are moved to the
// driver.
void CThumbnailView::OnReport(const QString* templateName)
{
    IReportDriver* driver = ReportDriver();
    if (!driver)
        return;
    std::vector<DibHandle> images;
    std::vector<MeasureRowTable> tables;
    if (CollectReportData(images, tables))
        driver->Run(std::move(images), tables, templateName);
}

// The entries of the service table may be unset, so each is tested before use. Because
// insertDbImages is tested here too, OnDatabaseInsert can call it directly.
bool CThumbnailView::CanInsertIntoDatabase() const
{
    const ViewServices& services = ViewServicesTable();
    return services.databaseConnected && services.databaseConnected() && services.insertDbImages &&
           !ImageViewsOf(SelectedViews()).empty();
}

// Works in two passes: first every view fills its record, then all records are inserted with one
// call. A failure in the first pass therefore leaves the database as it was.
void CThumbnailView::OnDatabaseInsert()
{
    if (!CanInsertIntoDatabase())
        return;
    const std::vector<CScopeView*> views = ImageViewsOf(SelectedViews());
    // Sized up front so that records[i] belongs to views[i]; the titles at the end rely on this
    // pairing.
    std::vector<DbImage> records(views.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (views[i]->Commands().Save().SaveToDatabase(records[i]) != DocumentSaver::Outcome::Saved) {
            // Nothing is stored, and the user learns which window stopped it.
            const QString name = WindowName(views[i]);
            AfxMessageBox(FillTextFields(parlo_string(QStringLiteral("ids_savefilefail2")), {name}),
                          MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    // Titles are set only after the insert has succeeded.
    if (!ViewServicesTable().insertDbImages(records))
        return;
    // Untitled windows take their record's key as title; windows with a file keep theirs.
    for (std::size_t i = 0; i < views.size(); ++i)
        views[i]->Document()->SetTitle(records[i].key);
}

// Pairs each command with an update handler that sets its menu state. The constructor calls this
// once; the handlers capture this and read the selection anew on every call.
void CThumbnailView::RegisterCommands()
{
    const auto anySelected = [this](CommandUi& ui) { ui.Enable(GetSelectedCount() > 0); };
    OnCommand(ID_EDIT_SELECT_ALL, [this] { OnSelectAll(); });
    OnUpdateCommand(ID_EDIT_SELECT_ALL, [](CommandUi& ui) { ui.Enable(); });
    OnCommand(ID_EDIT_SELECT_NONE, [this] { OnSelectNone(); });
    OnUpdateCommand(ID_EDIT_SELECT_NONE, anySelected);
    OnUpdateCommand(ID_INDICATOR_THUMBNAILS, [this](CommandUi& ui) { ui.SetText(m_strip.CountText()); });

    OnCommand(ID_EDIT_DELETE, [this] { OnDelete(); });
    OnUpdateCommand(ID_EDIT_DELETE, anySelected);
    OnCommand(ID_THUMBNAIL_CLOSE, [this] { OnClose(false); });
    OnUpdateCommand(ID_THUMBNAIL_CLOSE, anySelected);
    OnCommand(ID_THUMBNAIL_CLOSE_OTHERS, [this] { OnClose(true); });
    // Enabled while at least one entry is unselected. An empty strip gives 0 < 0 and stays
    // disabled.
    OnUpdateCommand(ID_THUMBNAIL_CLOSE_OTHERS,
                    [this](CommandUi& ui) { ui.Enable(GetSelectedCount() < m_strip.Count()); });

    OnCommand(ID_FILE_QUICK_SAVE, [this] {
        for (CScopeView* view : SelectedViews())
            view->Commands().Save().QuickSave();
    });
    // One image that can be quick-saved enables the command, which then goes through the whole
    // selection.
    OnUpdateCommand(ID_FILE_QUICK_SAVE, [this](CommandUi& ui) {
        const std::vector<CScopeView*> images = ImageViewsOf(SelectedViews());
        ui.Enable(std::any_of(images.begin(), images.end(), [](CScopeView* v) { return v->Commands().Save().CanQuickSave(); }));
    });

    OnCommand(ID_FILE_COPY_FULL_PATH, [this] {
        const std::vector<CScopeView*> images = ImageViewsOf(SelectedViews());
        if (!images.empty() && !ViewFilePath(images.front()).isEmpty())
            QGuiApplication::clipboard()->setText(ViewFilePath(images.front()));
    });
    // Stricter than the command: exactly one thumbnail, and that one an image with a file.
    OnUpdateCommand(ID_FILE_COPY_FULL_PATH, [this](CommandUi& ui) {
        const std::vector<CScopeView*> selected = SelectedViews();
        ui.Enable(selected.size() == 1 && !IsLive(selected.front()) && !ViewFilePath(selected.front()).isEmpty());
    });
    OnCommand(ID_FILE_BROWSE_FOLDER, [this] {
        const CScopeView* view = SingleFileView(this);
        if (!view)
            return;
        BrowseToFolder(FolderOf(ViewFilePath(view)));
    });
    OnCommand(ID_FILE_OPEN_FOLDER, [this] {
        if (const CScopeView* view = SingleFileView(this))
            ShellOpen(FolderOf(ViewFilePath(view)));
    });
    // Shared by the three commands that begin with SingleFileView, so their menu state and their
    // action follow the same test.
    const auto singleFile = [this](CommandUi& ui) { ui.Enable(SingleFileView(this) != nullptr); };
    OnUpdateCommand(ID_FILE_BROWSE_FOLDER, singleFile);
    OnUpdateCommand(ID_FILE_OPEN_FOLDER, singleFile);

    // Offered for any one selected thumbnail; a live one runs nothing from here (its
    // frame reaches the program through the live window's own command).
    OnCommand(ID_FILE_EXTERNAL_APP, [this] {
        const std::vector<CScopeView*> selected = SelectedViews();
        if (OneViewWithExternalProgram(selected) && !IsLive(selected.front()))
            selected.front()->Commands().Extra().OpenInExternalApp();
    });
    OnUpdateCommand(ID_FILE_EXTERNAL_APP,
                    [this](CommandUi& ui) { ui.Enable(OneViewWithExternalProgram(SelectedViews())); });

    OnCommand(ID_PROCESS_HDR, [this] { OnHdr(); });
    OnUpdateCommand(ID_PROCESS_HDR, [this](CommandUi& ui) {
        // Asking the views for their sources changes nothing: the walk is the command's own.
        ui.Enable(CollectInputs().sources.size() >= 2);
    });

    OnCommand(ID_PROCESS_EDF, [this] { OnEdf(); });
    OnUpdateCommand(ID_PROCESS_EDF, [this](CommandUi& ui) { ui.Enable(CanFocusStack()); });

    // Passes on all selected images, not only the changed ones that enabled the command.
    OnCommand(ID_FILE_BATCH_SAVE, [this] {
        if (BrowseHost* host = RegisteredBrowseHost())
            emit host->Events().saveRequested(ImageViewsOf(SelectedViews()), window());
    });
    OnUpdateCommand(ID_FILE_BATCH_SAVE, [this](CommandUi& ui) { ui.Enable(CanBatchSave()); });

    OnCommand(ID_IMAGE_FILE_PROPERTIES, [this] {
        const CScopeView* view = SingleFileView(this);
        if (!view)
            return;
        const QString path = ViewFilePath(view);
        // A function set in showShellProperties takes the place of the file manager call. The
        // program's own box opens only when the one used returns false.
        if (showShellProperties ? showShellProperties(path) : ShowFileManagerProperties(path))
            return;
        // The box is modeless and deletes itself when closed, so no pointer to it is kept.
        auto* box = new CBrowsePropertiesBox(path, nullptr, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
    OnUpdateCommand(ID_IMAGE_FILE_PROPERTIES, singleFile);

    OnCommand(ID_PROCESS_STITCH, [this] { OnStitch(); });
    OnUpdateCommand(ID_PROCESS_STITCH, [this](CommandUi& ui) { ui.Enable(CollectInputs().sources.size() >= 2); });

    OnCommand(ID_PROCESS_COLOR_COMPOSITE, [this] { OnColorComposite(); });
    OnUpdateCommand(ID_PROCESS_COLOR_COMPOSITE, [this](CommandUi& ui) { ui.Enable(CanColorComposite()); });

    const auto anyImageSelected = [this](CommandUi& ui) { ui.Enable(!ImageViewsOf(SelectedViews()).empty()); };
    OnCommand(ID_MEASURE_REPORT, [this] { OnReport(nullptr); });
    OnUpdateCommand(ID_MEASURE_REPORT, anyImageSelected);
    // The id's distance from the first one is the template index: ID_FILE_REPORT_FIRST + 2 takes
    // names[2]. The names are read again here, and an id past the end of the list does nothing.
    OnCommandRange(ID_FILE_REPORT_FIRST, ID_FILE_REPORT_LAST, [this](UINT id) {
        const QStringList names = ReportDriver() ? ReportDriver()->TemplateNames() : QStringList();
        const qsizetype index = qsizetype(id - ID_FILE_REPORT_FIRST);
        if (index < names.size())
            OnReport(&names[index]);
    });
    OnUpdateCommandRange(ID_FILE_REPORT_FIRST, ID_FILE_REPORT_LAST, anyImageSelected);

    OnCommand(ID_DATABASE_INSERT, [this] { OnDatabaseInsert(); });
    OnUpdateCommand(ID_DATABASE_INSERT, [this](CommandUi& ui) { ui.Enable(CanInsertIntoDatabase()); });

    // The cells are built afresh when the command runs; those built for the menu state are thrown
    // away.
    OnCommand(ID_VIEW_COMPARE, [this] {
        CompareCells cells;
        if (BuildCompareSet(cells))
            OpenCompareWindow(cells);
    });
    OnUpdateCommand(ID_VIEW_COMPARE, [this](CommandUi& ui) {
        CompareCells cells;
        ui.Enable(BuildCompareSet(cells));
    });
}

// Needs no strip window: InstallThumbnailHooks calls it once, while the handlers themselves are
// added for each strip in RegisterCommands.
void DeclareThumbnailCommands()
{
    for (UINT id : {ID_VIEW_THUMBNAIL, ID_THUMBNAIL_CLOSE, ID_THUMBNAIL_CLOSE_OTHERS, ID_FILE_COPY_FULL_PATH,
                    ID_FILE_BROWSE_FOLDER, ID_FILE_OPEN_FOLDER, ID_FILE_EXTERNAL_APP, ID_PROCESS_HDR, ID_PROCESS_EDF,
                    ID_FILE_BATCH_SAVE, ID_IMAGE_FILE_PROPERTIES, ID_PROCESS_STITCH, ID_PROCESS_COLOR_COMPOSITE,
                    ID_MEASURE_REPORT, ID_DATABASE_INSERT})
        DeclareCommandHandlers(id, id);
}

/*
 * Carries out the commands that combine several images: focus stacking, stitching, HDR and colour
 * composites. The application's stacking and stitch commands take the same path: a running live
 * mode is stopped, else an active live window gets a new live frame, else the open images go
 * through a wizard. Their enabling functions test in the same order, so each pair must be changed
 * together. The browser variants start from file items instead of open views. Stitches and the
 * browser's HDR are handed to RunMultiImageJob, while stacking runs under a modal progress dialog
 * and HDR of open images runs directly in the command.
 */
#include "compose/jobs/MultiImageCommands.h"

#include "core/LiveFrameSlot.h"
#include "ui/WizardSheet.h"
#include "compose/composite/CompositeCommands.h"
#include "compose/composite/Dyes.h"
#include "compose/focus/EDFProgessDlg.h"
#include "compose/focus/FocusStacker.h"
#include "compose/focus/EdfPropertySheet.h"
#include "compose/focus/EdfView.h"
#include "compose/jobs/MultiImageJobs.h"
#include "compose/stitch/HdrDlg.h"
#include "compose/stitch/StitchPages.h"
#include "compose/stitch/StitchPropertySheet.h"
#include "compose/stitch/StitchView.h"
#include "libs/ostimar/olvo.h"
#include "libs/parlo/parlo.h"
#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "res/CommandIds.h"
#include "view/EdfFrame.h"
#include "view/LiveCompositions.h"
#include "view/OpenViews.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewSources.h"
#include "view/StitchFrame.h"
#include "view/ViewKind.h"

#include <QApplication>

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned kEdfFrameIcon = 556;
constexpr unsigned kStitchFrameIcon = 557;

const ScopeViewList& OpenViews()
{
    // Returned while no list is attached, so callers can loop without a null test. It is static
    // because a reference to it leaves the function.
    static const ScopeViewList none;
    const ScopeViewList* views = AttachedOpenViewList();
    return views ? *views : none;
}

CScopeFrame* ActiveFrame()
{
    // The hook may be unset; that counts as no active frame, and the commands then fall through to
    // the open images.
    return LiveCompositions().activeFrame ? LiveCompositions().activeFrame() : nullptr;
}

// The active MDI child is the live window (of the offers it was made with).
bool LiveWindowActive()
{
    CScopeFrame* active = ActiveFrame();
    return active && IsVideoViewKind(active->Kind()) && active == active->Offers().LiveWindow();
}

void ShowStop(const char* key)
{
    AfxMessageBox(parlo_string(QString::fromLatin1(key)), MB_OK | MB_ICONSTOP);
}

// The open images a stitch or HDR works on: the first usable view fixes the depth.
struct ImageSources
{
    OpenImageRefs refs;
    // Stays true only while each listed image comes from a captured document.
    bool captured = true;
    // The value -1 means that no image has been taken yet. After collecting it is the common
    // resolution, or 0 when the images differ or there are none.
    double resolution = -1.0;
    int depth = 0;     // bits per pixel of the listed images
    int leftOut = 0;   // open images of another depth
};

ImageSources CollectImageSources()
{
    ImageSources sources;
    int depth = 0;
    for (CScopeView* view : OpenViews()) {
        OpenImageRef ref;
        if (!GetImageSource(view, ref, depth)) {
            // Only a refused view that does hold an image counts as left out; an empty view is
            // passed over.
            sources.leftOut += view->HasImage() ? 1 : 0;
            continue;
        }
        sources.refs.push_back(ref);
        sources.captured = sources.captured && view->Document()->IsCaptured();
        // The first image replaces the -1, an equal one changes nothing and a different one sets
        // 0. Resolutions of 0.5, 0.5 and 0.25 therefore end as 0, and 0 stays, since a later
        // mismatch just sets it again.
        if (sources.resolution < 0)
            sources.resolution = ref.resolution;
        else if (sources.resolution != ref.resolution)
            sources.resolution = 0.0;
    }
    if (sources.resolution < 0)
        sources.resolution = 0.0;
    sources.depth = depth;
    return sources;
}

// A null image and a failed allocation both give an empty handle, so the caller has a single
// failure to test.
DibHandle CopyWholeBlock(const PackedDib* image)
{
    if (!image)
        return {};
    const std::size_t bytes = DibBlockSize(image);
    DibHandle copy(DibAllocate(bytes));
    if (copy)
        std::memcpy(copy.get(), image, bytes);
    return copy;
}

// Gives null for a null frame and also for a frame whose view is of another class, so callers test
// only the result.
template <class View>
View* ViewOfFrame(CScopeFrame* frame)
{
    return frame ? dynamic_cast<View*>(frame->View()) : nullptr;
}

} // namespace

// Compares exactly, without a tolerance: 0.5 and 0.5 give 0.5, while 0.5 and 0.25 give 0.0, the
// same answer as for an empty list.
double CommonResolution(const OpenImageRefs& refs)
{
    if (refs.empty())
        return 0.0;
    for (const OpenImageRef& ref : refs)
        if (ref.resolution != refs.front().resolution)
            return 0.0;
    return refs.front().resolution;
}

void InstallLiveCompositions()
{
    LiveCompositionServices& services = LiveCompositions();
    services.startEdf = &StartExtendedDepthOfField;
    services.edfEnabled = &UpdateEdfCommand;
    // The frames made later handle it; its menu item shows from the start.
    DeclareCommandHandlers(ID_PROCESS_EDF, ID_PROCESS_EDF);
}

// Passed as a function to services.createChildFrame when the live mode starts. The frame receives
// the view's factory rather than a finished view.
CScopeFrame* CreateLiveEdfFrame(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services)
{
    return new CEdfFrame(settings, offers, services, &CEdfView::Create);
}

CScopeFrame* CreateLiveStitchFrame(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services)
{
    return new CStitchFrame(settings, offers, services, &CStitchView::Create);
}

bool LiveEdfRunning()
{
    // A frame in the slot is not enough, because a stopped view keeps its stacked image and may
    // still be there; IsLiveMode tells the two apart.
    const auto* view = ViewOfFrame<CEdfView>(LiveCompositions().edfFrame);
    return view && view->IsLiveMode();
}

bool LiveStitchRunning()
{
    const auto* view = ViewOfFrame<CStitchView>(LiveCompositions().stitchFrame);
    return view && view->IsLiveMode();
}

void StopLiveCompositions()
{
    // Needs no test for a running mode, since StopEdf does nothing once stopped. Unlike the toggle
    // commands, this function leaves the frame slots as they are.
    if (auto* edf = ViewOfFrame<CEdfView>(LiveCompositions().edfFrame))
        edf->StopEdf(true);
    if (auto* stitch = ViewOfFrame<CStitchView>(LiveCompositions().stitchFrame))
        stitch->StopStitch(true);
}

// --- Focus stacking --------------------------------------------------------------

bool UpdateEdfCommand()
{
    if (LiveEdfRunning())
        return true; // the command stops it
    // With the live window in front the open images no longer matter. The command would start a
    // live mode, which the other live mode rules out.
    if (LiveWindowActive())
        return !LiveStitchRunning() && ActiveFrame()->CanSnap();
    int count = 0;
    // Counts by the same test that StartExtendedDepthOfField uses to collect its candidates: an
    // image of 24 bits per pixel. HasImage comes first so that Image() is read only where there is
    // one.
    for (CScopeView* view : OpenViews())
        count += view->HasImage() && view->Document()->Image()->biBitCount == 24 ? 1 : 0;
    return count > 1;
}

void StartExtendedDepthOfField(QWidget* main)
{
    LiveCompositionServices& services = LiveCompositions();
    if (LiveEdfRunning()) {
        if (CScopeFrame* frame = services.edfFrame) {
            // Cleared before the stop, so LiveEdfRunning already answers false while StopEdf runs;
            // the local pointer still reaches the frame.
            services.edfFrame = nullptr;
            if (auto* view = ViewOfFrame<CEdfView>(frame))
                view->StopEdf(true);
            // Cleared once more so that the slot ends null whatever happened to it during the
            // stop.
            services.edfFrame = nullptr;
        }
        return;
    }
    if (LiveWindowActive()) {
        // Tested again here and not left to the menu state: the two live modes exclude each other.
        if (!LiveStitchRunning() && services.createChildFrame)
            services.createChildFrame(&CreateLiveEdfFrame, kEdfFrameIcon);
        return;
    }
    OpenImageRefs candidates;
    bool captured = true;
    for (CScopeView* view : OpenViews()) {
        if (!view->HasImage() || view->Document()->Image()->biBitCount != 24)
            continue;
        // A document without a path passes its title instead, so the path field of a ref is not
        // always a file name.
        candidates.push_back({view, view->Document()->Path().isEmpty() ? view->Document()->Title() : view->Document()->Path(), view->Document()->ImageSlot(),
                              view->Document()->Resolution()});
        captured = captured && view->Document()->IsCaptured();
    }
    // Looked up before the wizard opens, so the user is not led through pages whose result could
    // not be run.
    EdfJobRunner* engine = FocusStacker::Of(main);
    if (candidates.size() < 2 || !engine)
        return;
    // The 1 goes to both the sheet and the progress dialog for a run over open images; BrowserEdf
    // passes 0 to both and adds file items.
    CEdfPropertySheet sheet(1, main);
    sheet.SelectPage()->AddImages(candidates);
    if (sheet.DoModal() != CWizardSheet::ID_WIZFINISH)
        return;
    CEDFProgessDlg progress(1, sheet.images, sheet.method, sheet.alignMode, sheet.parameters, captured,
                            CommonResolution(candidates), {}, main, *engine, main);
    progress.DoModal();
}

// --- Stitching and HDR of the application ---------------------------------------

bool StitchCommandEnabled()
{
    // Stays enabled during a live stitch because the command then stops it, the first case in
    // OnStitchCommand too.
    if (LiveStitchRunning())
        return true;
    if (LiveWindowActive())
        return !LiveEdfRunning() && ActiveFrame()->CanSnap();
    return TwoViewsOfOneDepth(OpenViews());
}

void OnStitchCommand(QWidget* mainWindow)
{
    LiveCompositionServices& services = LiveCompositions();
    if (LiveStitchRunning()) {
        if (CScopeFrame* frame = services.stitchFrame) {
            // Same order as for stacking: with the slot null, LiveStitchRunning is already false
            // while StopStitch runs.
            services.stitchFrame = nullptr;
            if (auto* view = ViewOfFrame<CStitchView>(frame))
                view->StopStitch(true);
            services.stitchFrame = nullptr;
        }
        return;
    }
    if (LiveWindowActive()) {
        if (!LiveEdfRunning() && services.createChildFrame)
            services.createChildFrame(&CreateLiveStitchFrame, kStitchFrameIcon);
        return;
    }
    const ImageSources sources = CollectImageSources();
    if (sources.refs.size() < 2)
        return;
    CStitchPropertySheet sheet(sources.refs, mainWindow);
    sheet.setWindowTitle(parlo_string(QStringLiteral("ids_stitch")));
    sheet.ImagePage()->ShowLeftOut(sources.leftOut, sources.depth);
    if (sheet.DoModal() != CWizardSheet::ID_WIZFINISH)
        return;
    // Refers into the sheet, so the sheet has to live until the copies are made.
    const ImageListEntries& selected = sheet.ImagePage()->Selected();
    if (selected.size() <= 1)
        return;
    // The images are copied here, before the job starts, so the job does not depend on what the
    // views' slots hold later.
    std::vector<DibHandle> copies;
    for (const ImageListEntry& entry : selected) {
        DibHandle copy = CopyWholeBlock(entry.Image());
        // An entry whose slot has become empty ends here as well as a failed allocation. One
        // missing copy gives up the whole stitch instead of stitching the rest.
        if (!copy) {
            ShowStop("ids_stitchfail");
            return; // the copies made so far go with the vector
        }
        copies.push_back(std::move(copy));
    }
    auto* context = new StitchImageContext(sheet.Options(), std::move(copies), sources.captured, sources.resolution);
    RunMultiImageJob(context, &StitchImagesThread, mainWindow, mainWindow, LaunchFailureBox::StitchFailed);
}

// HDR has no live mode, so the open views alone decide.
bool HdrCommandEnabled() { return TwoViewsOfOneDepth(OpenViews()); }

void OnHdrCommand(QWidget* mainWindow, const ImageWindowOpener& openInNewWindow)
{
    const ImageSources sources = CollectImageSources();
    if (sources.refs.size() < 2)
        return;
    CHdrDlg dialog(MakeImageListEntries(sources.refs), mainWindow);
    if (dialog.DoModal() != IDOK || dialog.Selected().size() < 2)
        return;
    const ImageListEntries selected = dialog.Selected();
    // These are the views' own blocks, not copies as for a stitch, since the merge runs to its end
    // within this function.
    std::vector<PackedDib*> images;
    for (const ImageListEntry& entry : selected)
        images.push_back(entry.Image());
    // The list holds at least two entries here, so front() exists. The result takes the first
    // image's resolution, not a common one.
    const double resolution = selected.front().resolution;
    // Qt stacks override cursors, so no return may come between this call and the restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DibHandle merged(olvo_hdr(images.data(), std::int32_t(images.size())));
    QApplication::restoreOverrideCursor();
    if (merged && openInNewWindow && openInNewWindow(merged, false, resolution))
        return;
    if (!merged)
        ShowStop("ids_hdrfail");
}

// --- The folder browser --------------------------------------------------------

QStringList BrowserPaths(const BrowserItems& items)
{
    // A single selected item counts as no selection. Of A, B and C with only B selected, all three
    // paths come back; with A and C selected, just those two. The result can still be shorter than
    // two, which the callers test.
    const auto selected = std::count_if(items.begin(), items.end(), [](const BrowserItem& i) { return i.selected; });
    QStringList paths;
    for (const BrowserItem& item : items)
        if (selected < 2 || item.selected)
            paths.push_back(item.shortcutTarget.isEmpty() ? item.path : item.shortcutTarget);
    return paths;
}

void BrowserStitch(const BrowserItems& items, QWidget* mainWindow)
{
    QStringList paths = BrowserPaths(items);
    if (paths.size() < 2)
        return;
    // Made without image references, as the files are already chosen; only the options are taken
    // from it.
    CStitchPropertySheet sheet(mainWindow);
    if (sheet.DoModal() != CWizardSheet::ID_WIZFINISH)
        return;
    auto* context = new StitchFileContext(sheet.Options(), std::move(paths));
    RunMultiImageJob(context, &StitchFilesThread, mainWindow, mainWindow, LaunchFailureBox::StitchFailed);
}

void BrowserHdr(const BrowserItems& items, QWidget* mainWindow)
{
    QStringList paths = BrowserPaths(items);
    if (paths.size() < 2)
        return;
    auto* context = new HdrFileContext(std::move(paths));
    RunMultiImageJob(context, &HdrFilesThread, mainWindow, mainWindow, LaunchFailureBox::None);
}

bool BrowserEdfEnabled(const BrowserItems& items)
{
    const auto selected = std::count_if(items.begin(), items.end(), [](const BrowserItem& i) { return i.selected; });
    // One selected item is refused outright here, unlike in BrowserPaths, where it counts as no
    // selection.
    if (selected == 1 || (selected == 0 && items.size() < 2))
        return false;
    // With a selection the unselected items pass untested. Items of 24, 24 and 8 bits are accepted
    // when the first two are selected, but refused when nothing is.
    return std::all_of(items.begin(), items.end(),
                       [selected](const BrowserItem& i) { return (selected > 0 && !i.selected) || i.bits == 24; });
}

void BrowserEdf(const BrowserItems& items, QWidget* mainWindow)
{
    const auto selected = std::count_if(items.begin(), items.end(), [](const BrowserItem& i) { return i.selected; });
    EdfJobRunner* engine = FocusStacker::Of(mainWindow);
    if ((selected <= 1 && items.size() < 2) || !engine)
        return;
    CEdfPropertySheet sheet(0, mainWindow);
    if (sheet.DoModal() != CWizardSheet::ID_WIZFINISH)
        return;
    // Every item goes along with its selection flag instead of a filtered list; EdfSourcePaths
    // holds the rule that picks the files from such items.
    std::vector<EdfBrowseItem> browse;
    for (const BrowserItem& item : items)
        browse.push_back({item.path, item.shortcutTarget, item.selected});
    CEDFProgessDlg progress(0, sheet.images, sheet.method, sheet.alignMode, sheet.parameters, false, 0.0,
                            std::move(browse), mainWindow, *engine, mainWindow);
    progress.DoModal();
}

bool BrowserColorCompositeEnabled(const BrowserItems& items, bool selectionOneSize)
{
    if (!selectionOneSize)
        return false;
    for (const BrowserItem& item : items) {
        if (!item.selected)
            continue;
        // Up to 8 bits the grey palette alone decides, and the header check below is skipped.
        if (item.bits <= 8) {
            if (!item.greyPalette)
                return false;
            continue;
        }
        // A bare header made from the item's figures lets the composite's own source check judge a
        // file without loading it. No palette or pixels follow it in memory, so that check must
        // read nothing beyond the header.
        BITMAPINFOHEADER header{};
        header.biSize = sizeof(BITMAPINFOHEADER);
        header.biWidth = item.width;
        header.biHeight = item.height;
        header.biPlanes = 1;
        header.biBitCount = std::uint16_t(item.bits);
        // A negative height would turn into a huge number when converted to std::size_t, so it
        // counts as 0.
        header.biSizeImage = std::uint32_t(DibStride(item.width, item.bits) * std::size_t(std::max(0, item.height)));
        if (!CheckCompositeSourceImage(reinterpret_cast<const PackedDib*>(&header)))
            return false;
    }
    // With nothing selected the loop tests no item, and the answer rests on selectionOneSize
    // alone.
    return true;
}

void BrowserColorComposite(const BrowserItems& items, bool selectionOneSize,
                           const std::function<CScopeView*(const QString& path)>& open, QWidget* mainWindow,
                           ColorComposites& composites)
{
    if (!selectionOneSize || !open)
        return;
    std::vector<std::pair<CScopeView*, int>> opened;
    for (const BrowserItem& item : items) {
        if (!item.selected)
            continue;
        CScopeView* view = open(item.shortcutTarget.isEmpty() ? item.path : item.shortcutTarget);
        // A failed open ends the loop but not the command: the views already opened still go on to
        // the composite.
        if (!view)
            break; // the windows opened so far stay
        opened.emplace_back(view, item.selectionOrder);
    }
    // The files were opened in list order but are combined by selectionOrder: A, B and C with
    // orders 3, 1 and 2 become B, C, A. The stable sort keeps list order for equal numbers.
    std::stable_sort(opened.begin(), opened.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<CScopeView*> views;
    for (const auto& pair : opened)
        views.push_back(pair.first);
    OpenFilesCompositeWith(views, mainWindow, composites);
}

// The main frame's handlers of the finished multi-image jobs.

#include "app/MainFrame.h"
#include "app/ProcessState.h"
#include "app/ScopeApp.h"
#include "browse/BrowseItem.h"
#include "browse/BrowseSelection.h"
#include "browse/ThumbnailWorker.h"
#include "compose/jobs/MultiImageCommands.h"
#include "compose/jobs/MultiImageJobs.h"
#include "libs/parlo/parlo.h"
#include "camera/CameraPane.h"
#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "res/CommandIds.h"
#include "view/ScopeFrame.h"
#include "view/LiveCompositions.h"
#include "view/ViewKind.h"

namespace {

// The context the message carries, with the worker's reference; null for a
// message without one.
template <class Context>
kelt_ref<Context> TakeContext(Message& m)
{
    JobContextRef ref;
    if (!m.TakeValue(ref))
        return {};
    // A context of another type casts to null, so the handlers treat it like a message without one
    // and return without a word to the user.
    return kelt_ref<Context>(dynamic_cast<Context*>(ref.get()));
}

void ShowStop(const char* key)
{
    AfxMessageBox(parlo_string(QString::fromLatin1(key)), MB_OK | MB_ICONSTOP);
}

// Opens the result untitled in a new window, which takes it over.
void OpenResult(ProcessContextBase& context, bool captured, double resolution)
{
    // The bitmap leaves the context before the window is opened, so that only one of them owns it.
    // If no window can be made it goes back, and the last reference to the context frees it.
    DibHandle image = std::move(context.result);
    if (!theApp.OpenDibInNewWindow(image, QByteArray(), nullptr, captured, resolution, true, 0, 0, QString()))
        context.result = std::move(image); // freed with the context
}

// The browse list as the composition commands read it.
BrowserItems CurrentBrowserItems()
{
    BrowserItems items;
    // The whole list is copied, unselected items included; the composition commands choose by the
    // selected flag and the selection order. They work on this snapshot, which later changes in
    // the browser do not touch.
    for (const BrowseItem* item : BrowseList()) {
        BrowserItem i;
        i.path = item->FilePath;
        i.shortcutTarget = item->TargetPath;
        i.selected = item->Selected.load() != 0;
        i.width = item->SourceWidth;
        i.height = item->SourceHeight;
        i.bits = item->SourceBits;
        i.greyPalette = (item->SourceFlags & 0x2) != 0;
        i.selectionOrder = item->SelectionOrder;
        items.push_back(i);
    }
    return items;
}

bool BrowseSelectionOfOneSize()
{
    int width = 0, height = 0;
    // The sizes are needed only as output arguments and are dropped; just the return value 1
    // counts as one common size.
    return GetBrowseSelectionSize(width, height) == 1;
}

} // namespace

bool BrowserCompositionEnabled(unsigned id)
{
    // Only these two commands are decided here. Stitch and HDR also run through
    // RunBrowserComposition but get false from this function; their menu states come from update
    // handlers of their own.
    if (id == ID_PROCESS_EDF)
        return BrowserEdfEnabled(CurrentBrowserItems());
    if (id == ID_PROCESS_COLOR_COMPOSITE)
        return BrowserColorCompositeEnabled(CurrentBrowserItems(), BrowseSelectionOfOneSize());
    return false;
}

void CMainFrame::RunBrowserComposition(unsigned id)
{
    const BrowserItems items = CurrentBrowserItems();
    switch (id) {
    case ID_PROCESS_STITCH:
        BrowserStitch(items, this);
        break;
    case ID_PROCESS_HDR:
        BrowserHdr(items, this);
        break;
    case ID_PROCESS_EDF:
        BrowserEdf(items, this);
        break;
    case ID_PROCESS_COLOR_COMPOSITE:
        // The colour composite works on open views, so it is given a way to open a file by path. A
        // file that cannot be opened yields null instead of a view.
        BrowserColorComposite(items, BrowseSelectionOfOneSize(), [](const QString& path) -> CScopeView* {
            CScopeFrame* frame = theApp.OpenImageFile(path);
            return frame ? frame->View() : nullptr;
        }, this);
        break;
    default:
        break;
    }
}

void CMainFrame::OnStitchDone(Message& m)
{
    kelt_ref<StitchImageContext> context = TakeContext<StitchImageContext>(m);
    if (!context)
        return;
    // A result counts before the cancel flag, so a stitch that finished is opened even if it was
    // cancelled late. Without a result, silence means the user cancelled; otherwise the failure is
    // told.
    if (context->result)
        OpenResult(*context, context->captured, context->resolution);
    else if (context->cancel.load() == 0)
        ShowStop("ids_stitchfail");
}

void CMainFrame::OnStitchFilesResult(Message& m)
{
    kelt_ref<StitchFileContext> context = TakeContext<StitchFileContext>(m);
    if (!context)
        return;
    // A result that arrives after a cancel is still opened.
    if (context->result)
        OpenResult(*context, false, 0.0);
    else if (context->cancel.load() == 0)
        ShowStop("ids_stitchfail");
}

void CMainFrame::OnHdrFilesResult(Message& m)
{
    kelt_ref<HdrFileContext> context = TakeContext<HdrFileContext>(m);
    if (!context)
        return;
    // An error is told first, even after a cancel and whatever result there is. Pictures of
    // different sizes get their own text, because the user can put that right by another
    // selection.
    if (context->error != HdrFileContext::NoError)
        ShowStop(context->error == HdrFileContext::SizeDiffers ? "ids_imagesizemismatch" : "ids_hdrfail");
    else if (context->result)
        OpenResult(*context, false, 0.0);
    else if (context->cancel.load() == 0)
        ShowStop("ids_hdrfail");
}

void CMainFrame::RegisterMultiImageUpdates()
{
    OnUpdateCommand(ID_PROCESS_STITCH, [this](CommandUi& ui) {
        // Without a camera pane no bit is set, and the state depends on the windows alone.
        const std::uint32_t busy = m_cameraPane ? m_cameraPane->BusyBits() : 0;
        // Live stitching runs: the command ends it.
        if (busy & 0x400) {
            ui.Enable();
            return;
        }
        const CScopeFrame* active = ActiveScopeFrame();
        if (active && IsVideoViewKind(active->Kind())) {
            // The order of the bit tests matters: busy 0xC00 contains 0x400 and was enabled above,
            // while 0x800 alone reaches this line and disables the command.
            ui.Enable(!(busy & 0x800) && active->CanSnap());
            return;
        }
        // With no video window in front, stitching is about the open pictures and needs two views
        // of one depth, the same condition as for HDR below.
        ui.Enable(TwoViewsOfOneDepth(theApp.OpenViewList));
    });
    OnUpdateCommand(ID_PROCESS_HDR, [](CommandUi& ui) { ui.Enable(TwoViewsOfOneDepth(theApp.OpenViewList)); });
}

void CMainFrame::InstallLiveCompositionHost()
{
    LiveCompositionServices& live = LiveCompositions();
    live.createChildFrame = [](CScopeFrame* (*create)(), unsigned iconId) -> CScopeFrame* {
        // The frame is looked up at each call, not captured, so a call made while there is no main
        // frame returns null instead of using a stale pointer. The same holds for activeFrame
        // below.
        if (!g_pMainFrame)
            return nullptr;
        // CreateChildFrame expects a maker of plain widgets, so the typed one is wrapped and the
        // result cast back; a frame of another type would come back as null.
        return qobject_cast<CScopeFrame*>(
            g_pMainFrame->CreateChildFrame([create] { return static_cast<QWidget*>(create()); }, iconId, true));
    };
    live.activeFrame = []() -> CScopeFrame* { return g_pMainFrame ? g_pMainFrame->ActiveScopeFrame() : nullptr; };
}

/*
 * Turns the messages of multi-image jobs into image windows or error boxes, and runs the folder
 * browser's composition commands. OnMessage picks a handler by message id; the stitching and HDR
 * handlers take the job's context out of the message, move its image into a new window and drop
 * the context when they return. A composition works through a record instead: the view noted in it
 * lets a later image land in the same window. Command states are worked out from the open views
 * and the camera pane's busy bits.
 */
#include "app/MultiImageJobResults.h"

#include "app/MainFrame.h"
#include "app/OpenFiles.h"
#include "app/ScopeApp.h"
#include "browse/BrowseFrame.h"
#include "browse/BrowseItem.h"
#include "browse/BrowseSelection.h"
#include "browse/BrowseView.h"
#include "compose/jobs/MultiImageCommands.h"
#include "compose/jobs/MultiImageJobs.h"
#include "imaging/DibGeometry.h"
#include "libs/parlo/parlo.h"
#include "camera/CameraPane.h"
#include "platform/CommandRouter.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "res/CommandIds.h"
#include "view/ImageResults.h"
#include "view/LiveCompositions.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewKind.h"

#include <algorithm>
#include <mutex>

namespace {

// The context the message carries, with the worker's reference; null for a
// message without one.
template <class Context>
kelt_ref<Context> TakeContext(Message& m)
{
    JobContextRef ref;
    if (!m.TakeValue(ref))
        return {};
    // A context of another type gives null, just as a message without one does, so the handlers
    // need a single test.
    return kelt_ref<Context>(dynamic_cast<Context*>(ref.get()));
}

void ShowStop(const char* key)
{
    AfxMessageBox(parlo_string(QString::fromLatin1(key)), MB_OK | MB_ICONSTOP);
}

// Opens the result untitled in a new window, which takes it over.
void OpenResult(ProcessContextBase& context, bool captured, double resolution)
{
    DibHandle image = std::move(context.result);
    // The handle goes in by reference and is emptied only once a view exists. After a failure it
    // still owns the image, which goes back to the context.
    if (!theApp.OpenDibInNewWindow(image, QByteArray(), nullptr, captured, resolution, true, 0, 0, QString()))
        context.result = std::move(image); // freed with the context
}

// The list of the open browse view; empty without one.
BrowseItems CurrentBrowseItems()
{
    const CBrowseView* view = CurrentBrowseView();
    return view ? view->Items() : BrowseItems();
}

// The browse list as the composition commands read it.
BrowserItems CurrentBrowserItems()
{
    BrowserItems items;
    for (const BrowseItem* item : CurrentBrowseItems()) {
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
    // Only the answer 1 counts as one size; the width and height are needed for the call and then
    // dropped.
    return GetBrowseSelectionSize(CurrentBrowseItems(), width, height) == 1;
}

} // namespace

MultiImageJobResults::MultiImageJobResults(CMainFrame& frame) : m_frame(frame)
{
    // What the live focus stacking and live stitching windows ask of the main frame.
    LiveCompositionServices& live = LiveCompositions();
    // Both functions look up the main window at each call instead of capturing m_frame, and give
    // null when there is none.
    live.createChildFrame = [](CScopeFrame* (*create)(ProgramSettings& settings, const WindowOffers& offers, const WindowServices& services),
                               unsigned iconId) -> CScopeFrame* {
        CMainFrame* main = AppMainWindow();
        if (!main)
            return nullptr;
        // The factory is wrapped because CreateChildFrame wants a plain widget and no arguments;
        // the cast back gives null when no scope frame was made.
        return qobject_cast<CScopeFrame*>(main->CreateChildFrame(
            [create, main] { return static_cast<QWidget*>(create(main->Settings(), main->Offers(), main->Services())); }, iconId, true));
    };
    live.activeFrame = []() -> CScopeFrame* {
        const CMainFrame* main = AppMainWindow();
        return main ? main->ActiveScopeFrame() : nullptr;
    };
}

MultiImageJobResults::~MultiImageJobResults()
{
    // The services outlive this object, so both entries are emptied; callers have to expect an
    // empty function.
    LiveCompositionServices& live = LiveCompositions();
    live.createChildFrame = nullptr;
    live.activeFrame = nullptr;
}

bool MultiImageJobResults::OnMessage(Message& m, LRESULT& result)
{
    // The answer is 0 unless the composition handler sets another one, also for messages that are
    // not handled here.
    result = 0;
    switch (m.id) {
    case wm::EdfResult:
        OnFocusStackResult(m);
        return true;
    case wm::CompositeResult:
        result = OnCompositeResult(m.wParam, m.lParam);
        return true;
    case wm::StitchResult:
        OnStitchDone(m);
        return true;
    case wm::StitchFilesResult:
        OnStitchFilesResult(m);
        return true;
    case wm::HdrResult:
        OnHdrFilesResult(m);
        return true;
    default:
        return false;
    }
}

bool MultiImageJobResults::BrowserCompositionEnabled(unsigned id)
{
    if (id == ID_PROCESS_EDF)
        return BrowserEdfEnabled(CurrentBrowserItems());
    if (id == ID_PROCESS_COLOR_COMPOSITE)
        return BrowserColorCompositeEnabled(CurrentBrowserItems(), BrowseSelectionOfOneSize());
    return false;
}

void MultiImageJobResults::RunBrowserComposition(unsigned id)
{
    const BrowserItems items = CurrentBrowserItems();
    switch (id) {
    case ID_PROCESS_STITCH:
        BrowserStitch(items, &m_frame);
        break;
    case ID_PROCESS_HDR:
        BrowserHdr(items, &m_frame);
        break;
    case ID_PROCESS_EDF:
        BrowserEdf(items, &m_frame);
        break;
    case ID_PROCESS_COLOR_COMPOSITE:
        // A file that is already open is not loaded twice: OpenImageFile activates its window and
        // returns it. A failed load gives a null view.
        BrowserColorComposite(items, BrowseSelectionOfOneSize(), [](const QString& path) -> CScopeView* {
            CScopeFrame* frame = theApp.OpenImageFile(path);
            return frame ? frame->View() : nullptr;
        }, &m_frame, theApp.Composites());
        break;
    default:
        break;
    }
}

void MultiImageJobResults::OnStitchDone(Message& m)
{
    kelt_ref<StitchImageContext> context = TakeContext<StitchImageContext>(m);
    if (!context)
        return;
    // The image is looked at before the cancel flag, so a finished result is opened even after a
    // cancel. The flag only keeps a job without a result from reporting a failure.
    if (context->result)
        OpenResult(*context, context->captured, context->resolution);
    else if (context->cancel.load() == 0)
        ShowStop("ids_stitchfail");
}

void MultiImageJobResults::OnStitchFilesResult(Message& m)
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

void MultiImageJobResults::OnHdrFilesResult(Message& m)
{
    kelt_ref<HdrFileContext> context = TakeContext<HdrFileContext>(m);
    if (!context)
        return;
    // The error comes first: it is shown even after a cancel, and an image that came with it is
    // not opened but goes with the context.
    if (context->error != HdrFileContext::NoError)
        ShowStop(context->error == HdrFileContext::SizeDiffers ? "ids_imagesizemismatch" : "ids_hdrfail");
    else if (context->result)
        OpenResult(*context, false, 0.0);
    else if (context->cancel.load() == 0)
        ShowStop("ids_hdrfail");
}

void MultiImageJobResults::OnFocusStackResult(Message& m)
{
    FocusStackDelivery result;
    if (m.TakeValue(result) && result.image) {
        // A delivery without a record still opens its image, with the default resolution and
        // captured flag of FocusStackResult.
        const FocusStackResult record = result.record.value_or(FocusStackResult());
        OpenDibInImageWindow(std::move(result.image), record.resolution, nullptr, record.captured);
    }
}

void MultiImageJobResults::UpdateStitchCommand(CommandUi& ui) const
{
    const CCameraPane* pane = m_frame.CameraPane();
    const std::uint32_t busy = pane ? pane->BusyBits() : 0;
    // Live stitching runs: the command ends it.
    if (busy & 0x400) {
        // Tested before the active view, so that a running stitch can be ended from whichever
        // window is active. With busy at 0xC00 the command is enabled, although 0x800 alone would
        // disable it for a video view.
        ui.Enable();
        return;
    }
    const CScopeFrame* active = m_frame.ActiveScopeFrame();
    if (active && IsVideoViewKind(active->Kind())) {
        ui.Enable(!(busy & 0x800) && active->CanSnap());
        return;
    }
    ui.Enable(TwoViewsOfOneDepth(theApp.OpenViewList));
}

void MultiImageJobResults::UpdateHdrCommand(CommandUi& ui)
{
    ui.Enable(TwoViewsOfOneDepth(theApp.OpenViewList));
}

// The message carries the record's bare address, and the handler writes back into it (the view in
// action 0, the image pointer in action 2), so the record must stay alive and writable during the
// call. Actions 0 to 2 accept a null record; action 3 does not read it.
LRESULT MultiImageJobResults::OnCompositeResult(WPARAM wParam, LPARAM action)
{
    auto* record = reinterpret_cast<CompositeResultRecord*>(wParam);
    // One bit of the document's lock value; the other bits are kept. A value of 0x5 becomes 0x4 on
    // release.
    constexpr int kFeedingLock = 0x1;
    // The view the record names, when it is still open.
    auto openView = [&]() -> CScopeView* {
        // The view is used only if the application still lists it as open; otherwise action 0
        // makes a new window and action 1 does nothing.
        const std::vector<CScopeView*>& views = theApp.OpenViewList;
        CScopeView* view = record ? record->view.data() : nullptr;
        return view && std::find(views.begin(), views.end(), view) != views.end() ? view : nullptr;
    };
    // Undoes what action 0 set on the view, then repaints it.
    auto release = [](CScopeView* view) {
        view->Document()->SetLocked(view->Document()->Locked() & ~kFeedingLock);
        view->SetDisplayCopiesAllowed(true);
        view->viewport()->update();
    };
    switch (action) {
    case 0: {
        // Nothing to show: the sender learns that no window took a result.
        if (!record || !record->image)
            return -1;
        CScopeView* view = openView();
        if (view) {
            // A record with a mutex has its pixels guarded by it, so the lock is held for the
            // whole copy.
            if (record->mutex) {
                std::lock_guard lock(*record->mutex);
                view->CopyPixelsFrom(record->image);
            } else {
                view->CopyPixelsFrom(record->image);
            }
            view->SetCalibration(record->resolution);
        } else if (record->mutex) {
            // Only the duplication runs under the lock; the window is made after it is released,
            // so that whoever shares the mutex does not wait for that.
            DibHandle copy;
            {
                std::lock_guard lock(*record->mutex);
                copy.reset(DibDuplicate(record->image));
            }
            view = copy ? theApp.OpenDibInNewWindow(copy, QByteArray(), nullptr, false, record->resolution, true, 0,
                                                    0, parlo_string(QStringLiteral("ids_comp")))
                        : nullptr;
            // The image changes under the window while the composition runs.
            if (view)
                view->SetDisplayCopiesAllowed(false);
        } else {
            // Size 0 copies the whole block, and the record keeps its own image. This way of
            // opening sets no resolution, so the calibration follows separately.
            view = OpenDibCopyInImageWindow(record->image, 0, parlo_string(QStringLiteral("ids_comp")));
            if (view)
                view->SetCalibration(record->resolution);
        }
        // Noted so that the next action 0 updates this window and action 1 can find it. Null is
        // stored when no window could be made, and the next image then tries again.
        record->view = view;
        if (view)
            view->Document()->SetLocked(view->Document()->Locked() | kFeedingLock);
        return 0;
    }
    case 1:
        if (CScopeView* view = openView()) {
            // Released before the close, while the view is certain to exist.
            release(view);
            SendMessage(view->Frame(), wm::CloseWithoutCheck);
        }
        return 0;
    case 2:
        if (record && record->image) {
            // Ownership passes to the handle and the record's pointer is cleared, so the image has
            // one owner and a repeated action 2 does nothing. Without a window the image is freed.
            DibHandle image(record->image);
            record->image = nullptr;
            OpenDibInImageWindow(std::move(image), record->resolution, nullptr, false);
        }
        return 0;
    case 3:
        // Goes over every open view, fed by a composition or not; clearing a lock bit that is not
        // set leaves the lock value as it was.
        for (CScopeView* view : theApp.OpenViewList)
            release(view);
        return 0;
    default:
        return 0;
    }
}

/*
 * Finds the views with unsaved work, gets one answer for the set and carries it out.
 * CloseTemporaryImages filters the open views and hands those with changes to PromptSaveModified,
 * which passes a batch answer on to SaveModifiedImages; other answers go through
 * CloseViewWithAnswer into the view's save commands, where the window's own close check finds
 * them. Whether a batch save succeeded is decided by asking ViewNeedsSaving again afterwards, not
 * by the results of the single saves.
 */
#include "app/CloseAndSave.h"

#include "core/AutoSavePath.h"
#include "core/BrandInfo.h"
#include "app/ScopeApp.h"
#include "dialogs/PromptSaveDlg.h"
#include "capture/BatchSaveDlg.h"
#include "imaging/PackedDib.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "platform/MessageBox.h"
#include "view/DocumentSaver.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ViewCommandSet.h"
#include "view/ViewSaveCommands.h"
#include "view/ImageDocument.h"

#include <QMdiSubWindow>
#include <QPointer>

#include <cfloat>

namespace {

// A missing frame counts as closed; false means that the window refused to close.
bool CloseFrame(CScopeFrame* frame)
{
    if (!frame)
        return true;
    // The frame lies in its MDI sub-window, whose close asks the frame.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame->parentWidget()))
        return sub->close();
    return frame->close();
}

bool IsDeepImage(const PackedDib* image)
{
    if (!image)
        return false;
    // The list is exact and no threshold: 32 lies between two of its entries and still gives
    // false.
    const int bits = image->biBitCount;
    return bits == 30 || bits == 36 || bits == 42 || bits == 48;
}

// An untitled view saved under an automatic name.
bool SaveUntitled(CScopeView* view, int number)
{
    CScopeApp* app = CScopeApp::Instance();
    if (!app)
        return false;
    AutoSaveState base = app->AutoSaveNamingState();
    // A view the user named keeps that name as the title of its automatic name.
    const QString title = view->Document()->IsNamedByUser() ? view->Document()->Title() : base.title;
    // The values go by position. Only the title can differ from the application's own state; the
    // rest is handed on from it.
    AutoSaveState state{base.extension, title,         base.nameStyle,      base.subfolder, base.astroSubfolder,
                        base.target,    base.mutex,    base.counter,        base.lastPath,  base.nextNumber,
                        base.offers};
    AutoSaveRequest request;
    // The request holds a pointer to this local, so it has to live until BuildAutoSavePath has
    // returned. An invalid time is passed as null.
    const QDateTime created = view->Document()->CreatedAt();
    request.time = created.isValid() ? &created : nullptr;
    const LayerSet& layers = view->Document()->Layers();
    // A calibrated image counts even without layers, because its measurement block still carries
    // the pixel size. With neither, the request keeps its default block size.
    if (LayerSetLayerCount(&layers) > 0 || view->Document()->Resolution() > DBL_EPSILON)
        request.blockSize = LayerSetGetMsmSize(&layers);
    request.deep = IsDeepImage(view->Document()->Image());
    request.runningNumber = number;
    ImageFileInfo options{};
    const QString path = BuildAutoSavePath(state, request, &options);
    if (path.isEmpty())
        return false;
    return DocumentSaver(view->Document()).SaveTo(path, &options) == DocumentSaver::Outcome::Saved;
}

} // namespace

bool ViewNeedsSaving(const CScopeView* view)
{
    if (!view)
        return false;
    // Either reason is enough: a view with an untouched image but unsaved layers needs saving too.
    return (view->Flags() & CScopeView::FlagImageModified) != 0 || view->Document()->HasUnsavedLayers();
}

bool IsTemporaryView(const CScopeView* view)
{
    return view && view->Document()->IsCaptured() && !view->Document()->HasFileExtension() && !view->Document()->IsNamedByUser();
}

bool RunBatchSaveDialog(BatchSaveChoice& choice, const CaptureOffers& offers, QWidget* parent)
{
    CBatchSaveDlg dialog(offers, parent);
    if (dialog.DoModal() != IDOK)
        return false;
    // The choice is written only after OK, so a cancelled dialog leaves the caller's values as
    // they were.
    choice.numbering = dialog.SequenceEnabled();
    choice.startNumber = int(dialog.SequenceStart());
    return true;
}

bool PromptSaveModified(const std::vector<CScopeView*>& views, QWidget* parent, std::int32_t& answer)
{
    int count = 0;
    for (const CScopeView* view : views)
        count += ViewNeedsSaving(view) ? 1 : 0;
    // Null views count as zero. With three views of which one is modified, the count is 1, no
    // dialog appears and closing goes on with None.
    if (count < 2) {
        answer = save_prompt::None;
        return true;
    }
    CPromptSaveDlg dialog(parent);
    if (dialog.DoModal() != IDOK) {
        answer = save_prompt::Cancel;
        return false;
    }
    answer = dialog.Answer();
    if (answer == save_prompt::Cancel)
        return false;
    // The answer stays BatchSave even when this returns false. CloseTemporaryImages relies on that
    // to tell a batch save that left something unsaved from a plain cancel.
    if (answer == save_prompt::BatchSave)
        return SaveModifiedImages(views, parent);
    return true;
}

bool CloseViewWithAnswer(CScopeView* view, std::int32_t answer)
{
    if (!view)
        return true;
    // The close runs the view's check before it returns; the window itself goes
    // later, so the view is still there to forget the answer when it stayed open.
    const QPointer<CScopeView> asked(view);
    // This has to come before the close, since the window's check runs inside CloseFrame and would
    // otherwise not know the group's answer.
    view->Commands().Save().SetGroupAnswer(answer);
    const bool closed = CloseFrame(view->Frame());
    if (asked)
        asked->Commands().Save().SetGroupAnswer(save_prompt::None);
    return closed;
}

bool SaveModifiedImages(const std::vector<CScopeView*>& views, QWidget* parent)
{
    if (views.empty())
        return true;
    const auto toSave = [](const CScopeView* view) { return view && view->HasImage() && ViewNeedsSaving(view); };
    // The names follow the program's rules.
    const CScopeView* untitled = nullptr;
    for (const CScopeView* view : views)
        if (!untitled && toSave(view) && !view->Document()->HasFileExtension())
            untitled = view;

    if (untitled) {
        BatchSaveChoice choice;
        CScopeApp* app = CScopeApp::Instance();
        const CaptureOffers ordinary;
        // Cancelling here saves nothing, not even the views that already have a file; the check at
        // the end then returns false.
        if (RunBatchSaveDialog(choice, app ? app->AutoSaveNamingState().offers : ordinary, parent)) {
            int number = choice.startNumber;
            for (CScopeView* view : views) {
                if (!toSave(view))
                    continue;
                if (view->Document()->HasFileExtension()) {
                    DocumentSaver(view->Document()).SaveTo(QString(), nullptr);
                } else {
                    // Only untitled views use up a number, and it advances even when the save
                    // fails. Starting at 5, three untitled views get 5, 6 and 7, whatever named
                    // views lie between them.
                    SaveUntitled(view, choice.numbering ? number : int(view->Document()->UntitledNumber()));
                    if (choice.numbering)
                        ++number;
                }
            }
        }
    } else {
        for (CScopeView* view : views)
            if (toSave(view))
                DocumentSaver(view->Document()).SaveTo(QString(), nullptr);
    }
    // A failed save and a cancelled dialog both show up here. A view without an image is passed
    // over, so it cannot hold up the result.
    for (const CScopeView* view : views)
        if (toSave(view))
            return false;
    return true;
}

void CloseTemporaryImages(const std::vector<CScopeView*>& openViews, QWidget* parent)
{
    // Views leave this list as they are dealt with, so that later turns do not touch a view whose
    // window has closed.
    std::vector<CScopeView*> remaining = openViews;
    for (;;) {
        std::vector<CScopeView*> temporary;
        for (CScopeView* view : remaining)
            if (IsTemporaryView(view))
                temporary.push_back(view);
        if (temporary.empty())
            break;
        std::vector<CScopeView*> prompt;
        // The loop runs over the filtered copy, which makes it possible to erase from `remaining`
        // on the way. Views without changes close at once, with no question.
        for (CScopeView* view : temporary) {
            if (ViewNeedsSaving(view))
                prompt.push_back(view);
            else if (CloseFrame(view->Frame()))
                std::erase(remaining, view);
        }
        if (prompt.empty())
            break;
        std::int32_t answer = save_prompt::None;
        const bool go = PromptSaveModified(prompt, parent, answer);
        // Yes and No apply to one window only, then the rest is asked about again. With three
        // changed views, two Yes answers deal with two of them; the last is alone, so
        // PromptSaveModified gives None and that window asks for itself.
        if (go && (answer == save_prompt::Yes || answer == save_prompt::No)) {
            // A window whose own check fails stays open, and the others go on.
            CScopeView* first = prompt.front();
            CloseViewWithAnswer(first, answer);
            // Erased even if the window stayed open. Each such turn shortens the list, so the loop
            // ends and no window is asked about twice.
            std::erase(remaining, first);
            continue;
        }
        if (go && answer != save_prompt::Cancel) {
            for (CScopeView* view : prompt)
                CloseViewWithAnswer(view, answer);
        } else if (!go && answer == save_prompt::BatchSave) {
            // After an incomplete batch save, the views that were saved still close and the others
            // stay open.
            for (CScopeView* view : prompt)
                if (!ViewNeedsSaving(view))
                    CloseFrame(view->Frame());
        }
        break;
    }
}

/*
 * Turns menu commands into pixel edits of a view's image that can be undone. A table binds
 * built-in command ids to an enabling rule and a runner; commands whose dialogs live elsewhere
 * come from a registered table, and both are attached to a view when it is made. A runner
 * typically tests the view, has the history save the untouched image, changes the pixels, pushes
 * the result as an entry and marks the document. Helpers that receive both slot and view push
 * their own entry, so their callers only lay out and mark. Preview dialogs share one callback
 * record that holds the saved copy while they are open.
 */
#include "imageui/commands/ImageCommands.h"

#include "imageui/commands/GridBurn.h"
#include "imageui/commands/LineProfile.h"

#include "core/ErrorBoxes.h"
#include "core/BrandInfo.h"
#include "measure/objects/MeasureSettings.h"
#include "imaging/DibGeometry.h"
#include "imaging/DibPalette.h"
#include "imaging/DibTone.h"
#include "imageui/commands/ImageCommandDialogs.h"
#include "imageui/commands/ImageFormats.h"
#include "imageui/commands/ProcessingSettings.h"
#include "libs/ostimar/olvo.h"
#include "measure/objects/LayerSet.h"
#include "platform/MessageBox.h"
#include "res/CommandIds.h"
#include "ui/Texts.h"
#include "view/LiveWindowServices.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/ViewCommandContext.h"
#include "view/ViewCounting.h"
#include "view/ViewEvents.h"
#include "view/ViewSelection.h"
#include "view/ViewServices.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <cstring>

namespace {

// Every flag of the view's update: the size may have changed.
constexpr unsigned kRelayout = ~0u;

// The wait cursor while a library call blocks the UI thread.
class WaitCursor
{
public:
    // Qt stacks override cursors, so one set needs exactly one restore. With false the object
    // neither sets nor restores anything.
    explicit WaitCursor(bool on = true) : m_on(on)
    {
        if (m_on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() { End(); }
    // Lets a caller bring the cursor back before it shows an error box. Clearing m_on keeps the
    // destructor from restoring a second time.
    void End()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    // True while this object still owes Qt a restore.
    bool m_on;
};

// Must run before the pixels change, since it hands the history the image as it stands at that
// moment.
void SaveOriginal(CScopeView* view) { view->Document()->Undo().SaveOriginal(view->Document()->Image()); }

// Reads the image from the document at the time of the push, because an operation on the slot may
// have replaced the block an earlier pointer referred to.
void Push(CScopeView* view, const QString& label)
{
    view->Document()->Undo().Push(label, view->Document()->Image(), 0, 0);
}

// The commands run only while no segmentation is drawn (CanEditImage), so the
// document's news is all an edit needs.
void Mark(CScopeView* view) { view->Document()->NotifyPixelsChanged(); }

void Relayout(CScopeView* view) { view->UpdateAfterImageChange(kRelayout); }

void ShowUnsupportedFormat() { AfxMessageBox(Text(u"ids_unsupportformat"), MB_OK | MB_ICONINFORMATION); }

// Any value other than the red and green constants reads as blue.
QString ChannelText(int channel)
{
    if (channel == DibChannelRed)
        return Text(u"ids_red");
    if (channel == DibChannelGreen)
        return Text(u"ids_green");
    return Text(u"ids_blue");
}

QString TurnLabel(int degrees)
{
    return QStringLiteral("%1: %2%3").arg(Text(u"ids_rotate")).arg(degrees).arg(Text(u"ids_anglesym1"));
}

// Hands out the document's slot instead of the image pointer, so a dialog can replace the whole
// block and the document sees the new one.
ImageDialogContext ContextOf(CScopeView* view) { return {view->Document()->ImageSlot(), &RefreshViewImage, view}; }

// --- Direct commands ----------------------------------------------------------

// Pattern 2: the operation in place or on the slot; on success push, relayout
// when the size may change, mark. A failure changes nothing and says nothing.
void RunDirect(CScopeView* view, const std::function<int(PackedDib**)>& operation, const QString& label,
               bool relayout = false)
{
    if (!view->CanProcessImage())
        return;
    SaveOriginal(view);
    // Zero means failure here. The dialogs run through the same slot call are compared with IDOK
    // instead.
    if (!view->RunOnImageSlot(operation))
        return;
    Push(view, label);
    if (relayout)
        Relayout(view);
    Mark(view);
}

// Invert and the flips ask only CanEditImage (high-depth images too).
void RunDirectEditable(CScopeView* view, int (*operation)(PackedDib*), const QString& label)
{
    if (!view->CanEditImage())
        return;
    SaveOriginal(view);
    // The operation gets the image and not the slot, so it can change pixels but not swap the
    // block. That is why no relayout follows.
    if (!operation(view->Document()->Image()))
        return;
    Push(view, label);
    Mark(view);
}

void OnAutoTone(CScopeView* view, bool contrast)
{
    // The fractions are read on every run, so a changed setting counts from the next use.
    // Capturing them by reference works because RunDirect calls the lambda before it returns.
    const ClipFractions f = contrast ? AutoContrastFractions() : AutoLevelFractions();
    RunDirect(
        view,
        [&](PackedDib** slot) {
            return contrast ? DibAutoContrast(*slot, f.lower, f.upper) : DibAutoLevel(*slot, f.lower, f.upper);
        },
        Text(contrast ? u"ids_pdautocontrast" : u"ids_pdautolevel"));
}

// --- Helper commands ------------------------------------------------------------

// Pattern 3: the helper pushes its own entry.
void RunHelper(CScopeView* view, int (*helper)(PackedDib**, CScopeView*), bool relayout)
{
    if (!helper || !view->CanProcessImage())
        return;
    SaveOriginal(view);
    // A zero from the helper covers a cancelled dialog as well as a failed step; both leave the
    // document unmarked.
    if (!view->RunOnImageSlot([&](PackedDib** slot) { return helper(slot, view); }))
        return;
    if (relayout)
        Relayout(view);
    Mark(view);
}

// Without a dialog function only the codes 90, 180 and 270 have an effect, as RunRotateCommand
// returns 0 for the rest. It also pushes the entry, so only layout and marking are left to do
// here.
void OnRotate(CScopeView* view, int code, int (*rotate)(int*, float*, int*) = nullptr)
{
    if (!view->CanProcessImage())
        return;
    SaveOriginal(view);
    if (!view->RunOnImageSlot([&](PackedDib** slot) { return RunRotateCommand(slot, view, code, rotate); }))
        return;
    Relayout(view);
    Mark(view);
}

// --- Crop -------------------------------------------------------------------------

void OnCrop(CScopeView* view)
{
    if (view->Kind() == ViewKindLive || view->Kind() == ViewKindPlayback) {
        // A live or playback window takes a picture instead.
        CScopeFrame* frame = view->Frame();
        const LiveWindowServices& live = frame->LiveServices();
        // The hook is optional: when it is unset or declines, the frame takes the picture by
        // SnapLiveFrame.
        if (live.usesStillRoad && live.usesStillRoad(frame))
            frame->GrabStill(0);
        else
            frame->SnapLiveFrame(false);
        return;
    }
    if (!view->CanProcessImage() || !(view->Flags() & CScopeView::FlagSelection))
        return;
    const QRect selection = view->Selection().PixelRect();
    int left = selection.left();
    int top = selection.top();
    // Right and bottom are inclusive: a selection from column 10 with width 5 covers 10 to 14. An
    // empty one gives right = left - 1 and ends at the test below.
    int right = selection.left() + selection.width() - 1;
    int bottom = selection.top() + selection.height() - 1;
    if (right < left || bottom < top)
        return;
    // The numbers are already copied, so the selection can go now. A crop that stops at one of the
    // later tests therefore still leaves the view without a selection.
    view->Selection().Clear();
    view->Counting().ApplyRoi();
    // A start left of or above the image is refused outright, unlike an overrun at the right or
    // bottom, which is trimmed.
    if (left < 0 || top < 0)
        return;
    // A selection reaching past the right or bottom edge keeps only its part on the
    // image; one with nothing left changes nothing.
    const PackedDib* image = view->Document()->Image();
    right = std::min(right, image->biWidth - 1);
    // A top-down bitmap has a negative biHeight, hence the absolute value. With 480 rows a bottom
    // of 500 becomes 479, and a top of 490 then fails the next test.
    bottom = std::min(bottom, std::abs(image->biHeight) - 1);
    if (right < left || bottom < top)
        return;
    SaveOriginal(view);
    if (!view->RunOnImageSlot([&](PackedDib** slot) { return DibCrop(slot, left, top, right, bottom); }))
        return;
    // The new origin is recorded by the push, so the newest entry holds it.
    view->Document()->SetImageOrigin(view->Document()->ImageOrigin() + QPoint(left, top));
    Push(view, Text(u"ids_pdcrop"));
    Relayout(view);
    // The shapes receive the same left and top that moved the image origin, so both follow one
    // shift. Views that do not measure skip this.
    if (view->Measures())
        LayerSetOffsetShapes(&view->Document()->Layers(), left, top);
    Mark(view);
}

// --- Library commands ---------------------------------------------------------------

// Pattern 4: an in-place filter of the image-processing library.
void RunLibraryFilter(CScopeView* view, std::int32_t (*filter)(BITMAPINFOHEADER*), const QString& label,
                      bool waitCursor = true)
{
    if (!view->CanEditImage())
        return;
    if (!IsFilterableImage(view)) {
        ShowUnsupportedFormat();
        return;
    }
    // The flag lets a command run without the wait cursor, as deinterlacing does.
    WaitCursor wait(waitCursor);
    SaveOriginal(view);
    const int r = filter(view->Document()->Image());
    wait.End();
    // Only negative results are failures for this library; zero is a success, unlike in RunDirect.
    // The filter works in place and may have altered pixels before it failed, so the current
    // history entry is put back.
    if (r < 0) {
        // Whatever the call left behind is neither in the history nor marked.
        view->Document()->Undo().RestoreCurrent();
        ShowProcessingError(r);
        return;
    }
    Push(view, label);
    Mark(view);
}

// Pattern 6.
void OnDecolorize(CScopeView* view)
{
    if (!view->CanProcessImage() || view->Document()->Image()->biBitCount != 24)
        return;
    WaitCursor wait;
    SaveOriginal(view);
    // The status is reported apart from the returned image, so a picture and a negative status can
    // come together. The picture is then kept and the error box still appears.
    std::int32_t status = 0;
    PackedDib* grey = olvo_decolor(view->Document()->Image(), &status);
    if (grey) {
        // The old block is freed and the grey one takes its place in the slot, so from here on the
        // document owns it and nothing here may free it.
        view->RunOnImageSlot([grey](PackedDib** slot) {
            DibFree(*slot);
            *slot = grey;
            return 1;
        });
        Push(view, Text(u"ids_decolor"));
        Relayout(view);
        view->Document()->SetImageModifiedFlag(true);
    }
    wait.End();
    if (status < 0) {
        // Once a grey image has been pushed it is the current entry and stays; only a call that
        // returned none needs the restore.
        if (!grey)
            view->Document()->Undo().RestoreCurrent();
        ShowProcessingError(status);
    }
}

} // namespace

// Pattern 5: the library's filter dialogs.
void RunFilterDialog(CScopeView* view, int (*dialog)(const FilterDialogState&), FilterTest test, const QString& label)
{
    if (!dialog)
        return;
    const PackedDib* image = view->Document()->Image();
    // A view that may not be edited or processed is refused silently, while a wrong pixel format
    // usually brings up a box. All tests come before the save, so a refused image never touches
    // the history.
    switch (test) {
    case FilterTest::ProcessRgb24OrGray8:
        if (!view->CanProcessImage())
            return;
        if (!IsRgb24OrGray8(view)) {
            ShowUnsupportedFormat();
            return;
        }
        break;
    case FilterTest::EditFilterable:
        if (!view->CanEditImage())
            return;
        if (!IsFilterableImage(view)) {
            ShowUnsupportedFormat();
            return;
        }
        break;
    case FilterTest::EditDeepOrRgb24:
        if (!view->CanEditImage() || !(IsHighDepthRgbImage(image) || image->biBitCount == 24))
            return;
        break;
    case FilterTest::Bm3d:
        // An 8-bit image with a colour palette is not filterable and ends here without a word. A
        // 24-bit image passes this test and gets the box from the next one.
        if (!view->CanEditImage() || !IsFilterableImage(view))
            return;
        if (!(image->biBitCount == 8 && DibIsGrayPalette(image))) {
            ShowUnsupportedFormat();
            return;
        }
        break;
    }
    SaveOriginal(view);
    // The dialog receives no slot and reaches the image through the view. On IDOK the pixels it
    // left behind are what the push records.
    if (dialog(FilterDialogState{&RefreshViewImage, view, 1}) != IDOK)
        return;
    Push(view, label);
    Mark(view);
}

// --- Dialog commands ------------------------------------------------------------------

// Pattern 1.
void RunAdjustDialog(CScopeView* view, const std::function<int(const ImageDialogContext&)>& dialog,
                     const std::function<QString()>& label, bool refreshFirst)
{
    if (!view->CanProcessImage())
        return;
    SaveOriginal(view);
    // The slot call passes on the dialog's own result, so it has to be compared with IDOK:
    // IDCANCEL is 2 and would count as success in a plain non-zero test.
    if (view->RunOnImageSlot([&](PackedDib**) { return dialog(ContextOf(view)); }) != IDOK)
        return;
    if (refreshFirst)
        view->UpdateAfterImageChange(0);
    // The label is a function so that its text is made after the dialog has closed and can name
    // the values chosen in it.
    Push(view, label());
    Mark(view);
}

// Opens the file-local RunHelper to other layers; a null helper does nothing.
void RunHelperDialog(CScopeView* view, int (*helper)(PackedDib**, CScopeView*), bool relayout)
{
    RunHelper(view, helper, relayout);
}

// Differs from RunHelper in the test it asks of the view and in never laying the view out again.
void RunColorBitsCommand(CScopeView* view, int (*helper)(PackedDib**, CScopeView*))
{
    if (!helper || !view->CanEditImage())
        return;
    SaveOriginal(view);
    if (!view->RunOnImageSlot([view, helper](PackedDib** slot) { return helper(slot, view); }))
        return;
    Mark(view);
}

void RunChannelCommand(CScopeView* view, bool extract, int (*chooseChannel)(int, int*))
{
    if (!chooseChannel || !(extract ? view->CanProcessImage() : view->CanEditImage()))
        return;
    int channel = 1;
    // The channel is asked before anything is saved, so a cancelled choice leaves the history as
    // it was.
    if (chooseChannel(1, &channel) != IDOK)
        return;
    SaveOriginal(view);
    const int done = view->RunOnImageSlot([&](PackedDib** slot) {
        // Extraction gets the slot and can replace the block, while removal changes the existing
        // pixels in place.
        return extract ? DibExtractChannel(slot, channel) : DibRemoveChannel(*slot, channel);
    });
    if (!done)
        return; // a failed step never reaches the history
    Push(view, QStringLiteral("%1: %2").arg(Text(extract ? u"ids_pdextractcolor" : u"ids_pdfiltercolor"),
                                           ChannelText(channel)));
    Mark(view);
}

void RunFilterSheetCommand(CScopeView* view,
                           int (*sheet)(const ImageDialogContext&, const QString&, std::size_t, int))
{
    if (!sheet || !view->CanProcessImage())
        return;
    SaveOriginal(view);
    // The flag lives in the shared record and may still be set from an earlier sheet, so it is
    // cleared before this one opens.
    UndoCallbacks().SheetApplied = 0;
    const std::size_t blockSize = DibBlockSize(view->Document()->Image());
    const int result = view->RunOnImageSlot([&](PackedDib**) {
        return sheet(ContextOf(view), Text(u"ids_pdfilters"), blockSize, int(FilterSheetPage()));
    });
    // A sheet closed without IDOK still marks the image when it set SheetApplied along the way. No
    // entry is pushed here.
    if (result == IDOK || UndoCallbacks().SheetApplied)
        Mark(view);
}

void RunSurfacePlotCommand(CScopeView* view, int (*plot)(PackedDib*))
{
    if (!plot || !view->HasImage() || view->Document()->Image()->biBitCount != 24)
        return;
    // The handle frees the copy when this function ends, so the plot must not keep the pointer
    // after it returns. If no copy can be made, nothing opens.
    DibHandle copy(DibDuplicate(view->Document()->Image()));
    if (copy)
        plot(copy.get());
}

void RunRotateDialogCommand(CScopeView* view, int (*rotate)(int*, float*, int*))
{
    // Any code but 90, 180 and 270 asks the dialog.
    OnRotate(view, 50, rotate);
}

bool ProfileCommandAllowed(const CScopeView* view)
{
    const CScopeFrame* frame = view->Frame();
    // A view without a frame counts as having no open source.
    return ProfileRuleEnables(int(view->Kind()), view->HasImage(), frame && frame->HasOpenSource());
}

namespace {

// --- Registration ---------------------------------------------------------------------

ImageCommandState StateOf(const CScopeView* view)
{
    // HasImage is joined to canProcess so that rules such as U8, which go on to inspect the image,
    // do so only for a view that has one.
    return {view->Document()->Image(), view->CanEditImage(), view->HasImage() && view->CanProcessImage(),
            (view->Flags() & CScopeView::FlagSelection) != 0};
}

// One row of the built-in table. The rule is ignored when hasUpdate is false, so the U1 in the
// rows for Invert and the flips has no effect. As run is a plain function pointer, the lambdas in
// the table cannot capture anything.
struct Registration
{
    UINT id;
    bool hasUpdate;
    ImageUpdateRule rule;
    void (*run)(CScopeView* view);
};

using R = ImageUpdateRule;

// The commands that need no dialog.
const Registration kCommands[] = {
    {ID_IMAGE_AUTO_CONTRAST, true, R::U1, [](CScopeView* v) { OnAutoTone(v, true); }},
    {ID_IMAGE_AUTO_LEVEL, true, R::U1, [](CScopeView* v) { OnAutoTone(v, false); }},
    {ID_IMAGE_INVERT, false, R::U1, [](CScopeView* v) { RunDirectEditable(v, &DibInvert, Text(u"ids_pdinvert")); }},
    {ID_IMAGE_GRAY_SCALE, true, R::U8, [](CScopeView* v) { RunDirect(v, &DibToGray, Text(u"ids_pdgray")); }},
    {ID_IMAGE_DECOLORIZATION, true, R::U6, &OnDecolorize},
    {ID_IMAGE_FLIP_HORIZONTAL, false, R::U1,
     [](CScopeView* v) { RunDirectEditable(v, &DibFlipHorizontal, Text(u"ids_pdfliphorz")); }},
    {ID_IMAGE_FLIP_VERTICAL, false, R::U1,
     [](CScopeView* v) { RunDirectEditable(v, &DibFlipVertical, Text(u"ids_pdflipvert")); }},
    {ID_IMAGE_ROTATE_90, true, R::U1, [](CScopeView* v) { OnRotate(v, 90); }},
    {ID_IMAGE_ROTATE_180, true, R::U1,
     [](CScopeView* v) {
         // Here RunDirect pushes the entry, while 90 goes through RunRotateCommand, which pushes
         // its own. Both use the same label and the same method value, so a change to one belongs
         // in the other too.
         RunDirect(v, [](PackedDib** s) { return DibRotate(s, 3, 180.0f); }, TurnLabel(180), true);
     }},
    {ID_IMAGE_ROTATE_270, true, R::U1,
     [](CScopeView* v) {
         RunDirect(v, [](PackedDib** s) { return DibRotate(s, 3, 270.0f); }, TurnLabel(270), true);
     }},
    {ID_IMAGE_CROP, true, R::U7, &OnCrop},
    {ID_PROCESS_AMSR, true, R::U3, [](CScopeView* v) { RunLibraryFilter(v, &olvo_amsr, Text(u"ids_amsr")); }},
    {ID_PROCESS_ADAPTIVE_WIENER_FILTER, true, R::U3, [](CScopeView* v) { RunLibraryFilter(v, &olvo_awf, Text(u"ids_den")); }},
    {ID_PROCESS_LAPLACIAN_SHARPEN, true, R::U3,
     [](CScopeView* v) { RunLibraryFilter(v, &olvo_laplaciansharp, Text(u"ids_sharpen")); }},
    {ID_PROCESS_DEINTERLACE, true, R::U3,
     [](CScopeView* v) { RunLibraryFilter(v, &olvo_deinterlace, Text(u"ids_deinterlace"), false); }},
};

void AddCommand(CScopeView* view, UINT id, bool hasUpdate, ImageUpdateRule rule,
                std::function<void(CScopeView*)> run)
{
    view->OnCommand(ViewCommandContext::Imaging, id, [view, run = std::move(run)] { run(view); });
    // The state is gathered at each update and not once here, so the menu item follows the image
    // and the selection as they change.
    if (hasUpdate)
        view->OnUpdateCommand(ViewCommandContext::Imaging, id, [view, rule](CommandUi& ui) { ui.Enable(ImageRuleEnables(rule, StateOf(view))); });
}

} // namespace

void RefreshViewImage(CScopeView* view)
{
    // The function is handed out as a callback, so a null view is accepted and ignored.
    if (!view)
        return;
    view->UpdateAfterImageChange(0);
    // A preview drawn into the pixels: what shows them follows, nothing is marked.
    view->Document()->NotifyPixelsRedrawn();
}

bool IsRgb24OrGray8(const CScopeView* view) { return IsRgb24OrGray8Image(view->Document()->Image()); }

bool IsFilterableImage(const CScopeView* view) { return IsFilterableDib(view->Document()->Image()); }

void ShowProcessingError(int result)
{
    // The memory code is negative as well, so it has to be tested before the general case.
    if (result == OSTIMAR_E_MEMORY) {
        ShowOutOfMemoryBox();
        return;
    }
    if (result < 0)
        AfxMessageBox(Text(u"ids_actionfailed"), MB_OK | MB_ICONEXCLAMATION);
}

int RunRotateCommand(PackedDib** slot, CScopeView* view, int code, int (*rotate)(int*, float*, int*))
{
    if (code == 90 || code == 180 || code == 270) {
        if (!DibRotate(slot, 3, float(code)))
            return 0;
        // Pushes what the slot holds after the turn, since the rotation may have put a new block
        // there.
        view->Document()->Undo().Push(TurnLabel(code), *slot, 0, 0);
        return 1;
    }
    if (!rotate)
        return 0;
    // The dialog opens with clockwise, 0 degrees and the method from the settings, and overwrites
    // these through the pointers.
    int direction = 1;
    float angle = 0.0f;
    int method = RotateQuality();
    // A method other than 0 or 1 is treated like a cancelled dialog.
    if (rotate(&direction, &angle, &method) != IDOK || (method != 0 && method != 1))
        return 0;
    // The direction acts as a factor on the angle: with -1, an angle of 30 turns by -30.
    if (!DibRotate(slot, method, float(direction) * angle))
        return 0;
    // The label shows the angle without the direction's sign, as the wording already tells which
    // way. With a comma as the separator, 12.5 becomes "12,50".
    const QString number =
        QString::asprintf("%.2f", double(angle)).replace(QLatin1Char('.'), MeasureOptions().decimalSeparator);
    const QString label = QStringLiteral("%1: %2%3")
                              .arg(Text(direction == 1 ? u"ids_pdrotatecw" : u"ids_pdrotateccw"), number,
                                   Text(u"ids_anglesym1"));
    view->Document()->Undo().Push(label, *slot, 0, 0);
    return 1;
}

namespace {

bool SameBlock(const PackedDib* a, const PackedDib* b)
{
    // Comparing the sizes first keeps memcmp inside both blocks. A missing block counts as
    // different.
    return a && b && DibBlockSize(a) == DibBlockSize(b) && std::memcmp(a, b, DibBlockSize(a)) == 0;
}

} // namespace

int RunPreviewDialog(PackedDib** slot, CScopeView* view, const std::function<int()>& dialog,
                     const std::function<void()>& keep, bool restore)
{
    // The record is shared, so preview dialogs must not nest: an inner run would replace
    // SavedImage and leave it null for the outer one.
    UndoCallbacksRecord& state = UndoCallbacks();
    if (!slot || !*slot)
        return 0;
    state.SavedImageSize = std::int32_t(DibBlockSize(*slot));
    state.SavedImage = DibDuplicate(*slot);
    if (!state.SavedImage)
        return 0;
    state.PreviewView = view;
    // Cleared here and returned at the end, so the dialog or `keep` has to set it. Otherwise the
    // caller takes the run as having kept nothing.
    state.Applied = 0;
    if (dialog() == IDOK) {
        // Runs while SavedImage still exists, so the final result can be computed from the
        // untouched pixels.
        keep();
    } else if (!restore) {
        // The dialog has put the saved copy back itself.
        RefreshViewImage(state.PreviewView);
    } else if (!SameBlock(*slot, state.SavedImage)) {
        // Only a preview that changed the image is undone: restoring marks the
        // window modified, which a dialog cancelled untouched must not do.
        state.PreviewView->Document()->Undo().RestoreCurrent();
        RefreshViewImage(state.PreviewView);
    }
    DibFree(state.SavedImage);
    // Emptied along with the free, so that nobody finds a dangling pointer in the shared record.
    state.SavedImage = nullptr;
    return state.Applied;
}

void AddImageCommands(CScopeView* view, const ImageCommandTable& registered)
{
    AddGridBurnCommands(view);
    for (const Registration& r : kCommands)
        AddCommand(view, r.id, r.hasUpdate, r.rule, r.run);
    for (const ImageCommand& c : registered) {
        // The rule is dropped when the command brings its own update handler, so the id does not
        // get two. The handlers hold copies of the functions, so a later replacement in the table
        // reaches only views made after it.
        AddCommand(view, c.id, c.hasUpdate && !c.update, c.rule, c.run);
        if (c.update)
            view->OnUpdateCommand(ViewCommandContext::Imaging, c.id, [view, update = c.update](CommandUi& ui) { update(view, ui); });
    }
}

void RegisterImageCommands(ImageCommandTable& registered, const std::vector<ImageCommand>& commands)
{
    for (const ImageCommand& command : commands) {
        DeclareCommandHandlers(command.id, command.id);
        const auto same = std::find_if(registered.begin(), registered.end(),
                                       [&command](const ImageCommand& c) { return c.id == command.id; });
        // A replacement keeps the earlier command's place in the table. For an id given twice in
        // one batch, the later one wins.
        if (same != registered.end())
            *same = command;
        else
            registered.push_back(command);
    }
}

void InstallImageCommands(const ImageCommandTable& registered)
{
    for (const Registration& r : kCommands)
        DeclareCommandHandlers(r.id, r.id);
    // The table is captured by reference and read whenever a view is made, so commands registered
    // after this call still reach later views.
    ViewEvents::Instance().Listen("image commands", &ViewEvents::viewMade,
                                  [&registered](CScopeView* view) { AddImageCommands(view, registered); });
    InstallLineProfile();
    InstallGridBurning();
}

// Stops the hook for new views and empties two service pointers; handlers already attached to
// existing views stay. The name must match the one given to Listen.
void RemoveImageCommands()
{
    ViewEvents::Instance().Forget("image commands");
    ViewServices& services = ViewServicesTable();
    services.lineProfile = nullptr;
    services.burnGridLines = nullptr;
}

// The view's side of its document's undo history: putting a state back, and the
// entry points that the history and the processing dialogs call.

#include "view/ViewUndo.h"

#include "core/BrandInfo.h"
#include "imaging/DibGeometry.h"
#include "ui/Texts.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/ViewEvents.h"
#include "view/ViewCounting.h"
#include "view/ViewServices.h"

#include <cstring>

void StartViewUndoHistory(CScopeView* view, int undoKind)
{
    UndoHistory& history = view->Document()->Undo();
    history.Start(view->Document()->Path(), ViewUndoCallbacks(view));
    if (undoKind == UndoImageState)
        history.Push(Text(u"ids_open"), view->Document()->Image(), UndoImageState, 0);
    else
        history.Push(QString(), nullptr, unsigned(undoKind), 0);
    emit ViewEvents::Instance().undoHistoryShown(&history);
}

UndoHistory* UndoHistoryOf(CScopeView* view)
{
    return view ? &view->Document()->Undo() : nullptr;
}

UndoHistoryCallbacks ViewUndoCallbacks(CScopeView* view)
{
    // The callbacks never reach a view that is gone: closing the view closes the
    // document, which clears the history and these callbacks with it.
    UndoHistoryCallbacks callbacks = view->Document()->ImageUndoCallbacks();
    callbacks.applyEntry = [view](const UndoEntry& entry) { return ApplyViewUndoEntry(view, entry); };
    callbacks.restoreImage = [view](const std::uint8_t* bytes, std::size_t size) {
        return RestoreViewUndoImage(view, bytes, size);
    };
    callbacks.openImage = &OpenUndoImageInNewWindow;
    callbacks.splitRemoved = [view](unsigned kind, unsigned id) { RemoveViewUndoSplit(view, kind, id); };
    return callbacks;
}

int ApplyViewUndoEntry(CScopeView* view, const UndoEntry& entry)
{
    if (!view)
        return 0;
    const unsigned kind = entry.kind;
    const unsigned id = entry.id;
    const PackedDib* image = entry.image.get();
    const std::size_t size = image ? DibBlockSize(image) : 0;
    ViewCounting& counting = view->Counting();
    if (kind == UndoObjectSplit || kind == UndoSegmentationStart) {
        // The library keeps every state of the segmentation under its id.
        if (counting.SegmHandle() != 0 && view->Document()->Image())
            olvo_segm_split_uid(counting.SegmHandle(), view->Document()->Image(), std::int32_t(id));
        counting.Refresh(true);
        return 1;
    }
    if (!image || size == 0)
        return 0;
    DibHandle copy(DibAllocate(size));
    if (!copy)
        return 1; // the view keeps its image; the history moves on as asked
    std::memcpy(copy.get(), image, size);
    ImageDocument& document = *view->Document();
    document.SetImage(std::move(copy));
    view->InvalidateImageCaches();

    const QPoint origin(entry.originX, entry.originY);
    if (origin != document.ImageOrigin() && document.CarriesMeasurements()) {
        // The measurement objects keep their place on the picture when a state of
        // another crop comes back; the astronomy edition has none.
        LayerSetOffsetShapes(&document.Layers(), origin.x() - document.ImageOrigin().x(),
                             origin.y() - document.ImageOrigin().y());
        document.SetLayersModifiedFlag(true);
    }
    document.SetImageOrigin(origin);
    document.MarkImageChanged();
    view->UpdateAfterImageChange(CScopeView::UpdateGeometry | CScopeView::UpdateCalibration);
    view->viewport()->update();
    return 1;
}

int RestoreViewUndoImage(CScopeView* view, const std::uint8_t* bytes, std::size_t size)
{
    if (!view || !bytes || size == 0)
        return 0;
    DibHandle image(DibAllocate(size));
    if (!image)
        return 0;
    std::memcpy(image.get(), bytes, size);
    view->Document()->SetImage(std::move(image));
    view->UpdateAfterImageChange(CScopeView::UpdateGeometry | CScopeView::UpdateCalibration);
    view->Document()->MarkImageChanged();
    return 1;
}

void RemoveViewUndoSplit(CScopeView* view, unsigned kind, unsigned id)
{
    // Only single split entries are deleted from a segmentation.
    if (!view || kind != UndoObjectSplit)
        return;
    ViewCounting& counting = view->Counting();
    if (counting.SegmHandle() != 0 && view->Document()->Image())
        olvo_segm_split_del(counting.SegmHandle(), view->Document()->Image(), std::int32_t(id));
    counting.Refresh(true);
}

void RefreshViewCallback(CScopeView* view)
{
    if (view)
        view->UpdateAfterImageChange(0);
}

PackedDib* CopyViewImage(const CScopeView* view)
{
    return view && view->Document()->Image() ? DibDuplicate(view->Document()->Image()) : nullptr;
}

CScopeView* OpenUndoImageInNewWindow(const PackedDib* image)
{
    const UndoCallbacksRecord& callbacks = UndoCallbacks();
    return callbacks.openImage ? callbacks.openImage(image) : nullptr;
}

int LineProfileCallback(CScopeView* view, void* samples)
{
    const auto sample = ViewServicesTable().lineProfile;
    return view && sample ? sample(view, samples) : -1;
}

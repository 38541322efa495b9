// The view's side of the undo history: putting a state back, and the entry points
// that the history and the processing dialogs call.

#include "view/ScopeView.h"

#include "app/BrandInfo.h"
#include "view/UndoHistory.h"
#include "view/ViewServices.h"

#include <QScrollBar>

#include <cstring>

int CScopeView::ApplyUndoEntry(CScopeView* view, const QString& label, const PackedDib* image, std::size_t size,
                               unsigned kind, int originX, int originY, unsigned id)
{
    Q_UNUSED(label);
    if (!view)
        return 0;
    if (kind == UndoObjectSplit || kind == UndoSegmentationStart) {
        // The library keeps every state of the segmentation under its id.
        if (view->m_counting.SegmHandle() != 0 && view->Image())
            olvo_segm_split_uid(view->m_counting.SegmHandle(), view->Image(), std::int32_t(id));
        view->m_counting.Refresh(true);
        return 1;
    }
    if (!image || size == 0)
        return 0;
    DibHandle copy(DibAllocate(size));
    if (!copy)
        return 1; // the view keeps its image; the history moves on as asked
    std::memcpy(copy.get(), image, size);
    view->m_document->SetImage(std::move(copy));
    view->InvalidateImageCaches();

    const QPoint origin(originX, originY);
    if (origin != view->m_document->ImageOrigin() && !g_bAstronomy) {
        // The measurement objects keep their place on the picture when a state of
        // another crop comes back; the astronomy edition has none.
        LayerSetOffsetShapes(&view->Layers(), origin.x() - view->m_document->ImageOrigin().x(),
                             origin.y() - view->m_document->ImageOrigin().y());
        view->m_document->SetLayersModifiedFlag(true);
    }
    view->m_document->SetImageOrigin(origin);
    view->m_document->MarkImageChanged();
    view->UpdateAfterImageChange(UpdateGeometry | UpdateCalibration);
    view->viewport()->update();
    return 1;
}

void CScopeView::OnUndoSplitRemoved(CScopeView* view, unsigned kind, unsigned id)
{
    // Only single split entries are deleted from a segmentation.
    if (!view || kind != UndoObjectSplit)
        return;
    if (view->m_counting.SegmHandle() != 0 && view->Image())
        olvo_segm_split_del(view->m_counting.SegmHandle(), view->Image(), std::int32_t(id));
    view->m_counting.Refresh(true);
}

int CScopeView::GetLineProfile(void* samples) const
{
    const auto sample = ViewServicesTable().lineProfile;
    return sample ? sample(const_cast<CScopeView*>(this), samples) : -1;
}

int LineProfileCallback(CScopeView* view, void* samples)
{
    return view ? view->GetLineProfile(samples) : -1;
}

// The view's side of the undo history: putting a state back, and the entry points
// that the history and the processing dialogs call.

#include "view/ScopeView.h"

#include "app/BrandInfo.h"
#include "view/UndoHistory.h"

#include <QScrollBar>

#include <cstring>

int CScopeView::ApplyUndoEntry(CScopeView* view, const QString& label, const PackedDib* image, std::size_t size,
                               unsigned kind, int originX, int originY, unsigned id)
{
    Q_UNUSED(label);
    Q_UNUSED(id);
    if (!view)
        return 0;
    if (kind != UndoImageState) {
        // The segmentation's own states are set back by the counting, which keeps
        // them; until it exists there is nothing of the view to change.
        return 1;
    }
    if (!image || size == 0)
        return 0;
    DibHandle copy(DibAllocate(size));
    if (!copy)
        return 0; // the view keeps its image, and Redo leaves the mark where it is
    std::memcpy(copy.get(), image, size);
    view->m_image = std::move(copy);
    view->InvalidateImageCaches();

    const QPoint origin(originX, originY);
    if (origin != view->m_imageOrigin && !g_bAstronomy) {
        // The measurement objects keep their place on the picture when a state of
        // another crop comes back; the astronomy edition has none.
        LayerSetOffsetShapes(&view->m_layerSet, origin.x() - view->m_imageOrigin.x(),
                             origin.y() - view->m_imageOrigin.y());
        view->m_flags |= FlagLayersModified;
    }
    view->m_imageOrigin = origin;
    view->MarkModifiedKinds();
    view->UpdateAfterImageChange(UpdateGeometry | UpdateCalibration);
    view->viewport()->update();
    return 1;
}

void CScopeView::OnUndoSplitRemoved(CScopeView* view, unsigned kind, unsigned id)
{
    Q_UNUSED(id);
    // Only splits are removed from a segmentation, which the counting keeps; until
    // it exists no view holds one.
    if (!view || kind != UndoObjectSplit)
        return;
}

int CScopeView::GetLineProfile(void* samples) const
{
    Q_UNUSED(samples);
    // There is no line selection to sample yet.
    return -1;
}

int LineProfileCallback(CScopeView* view, void* samples)
{
    return view ? view->GetLineProfile(samples) : -1;
}

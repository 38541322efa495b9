/*
 * Draws the objects of a set layer by layer in list order, so later layers and later objects cover
 * earlier ones.
 */
#include "measure/objects/LayerSetRender.h"

#include "measure/objects/LabelFonts.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/Shape.h"
#include "platform/Dpi.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

void LayerSetRender(LayerSet* set, QPainter* painter, bool exportMode, int fontPoints, int fontWeightCode)
{
    if (!set || !set->selection || !painter || !painter->isActive())
        return;
    if (painter->hasClipping() && painter->clipBoundingRect().isEmpty())
        return;
    painter->save();
    QFont exportFont;
    if (exportMode) {
        exportFont = QFont(LabelFont().family());
        exportFont.setPixelSize(std::max(1, PointsToPixelsY(fontPoints)));
        exportFont.setWeight(fontWeightCode == 1 ? QFont::Bold : fontWeightCode == 2 ? QFont::Black : QFont::Normal);
        // Points to a local font that the shapes can reach through the set while they draw. It has
        // to be reset to null before this function returns, so no return may be added in between.
        set->exportFont = &exportFont;
    }
    const ShapeSelection& selection = *set->selection;
    for (CLayer* layer : set->layers) {
        if (!layer->visible && !exportMode)
            continue;
        for (Shape* shape : layer->shapes) {
            shape->DrawGdi(painter, exportMode);
            // Handles follow directly after their own object, so an object drawn later can cover
            // them.
            if (!exportMode && selection.enabled
                && std::find(selection.selected.begin(), selection.selected.end(), shape) != selection.selected.end())
                shape->DrawHandlesGdi(painter);
        }
    }
    set->exportFont = nullptr;
    painter->restore();
}

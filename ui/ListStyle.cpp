/*
 * Both functions edit a copy of the widget's own palette and set it back, so the roles they do not
 * name keep their colours.
 */
#include "ui/ListStyle.h"

#include "ui/UiStyle.h"
#include "ui/VisualManager.h"

#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QPalette>

void SetListColors(QAbstractScrollArea* list, const QColor& text, const QColor& background)
{
    QPalette palette = list->palette();
    if (background.isValid()) {
        palette.setColor(QPalette::Base, background);
        // Alternate rows get the same colour, so a list with alternating rows still shows one even
        // background.
        palette.setColor(QPalette::AlternateBase, background);
    }
    if (text.isValid())
        palette.setColor(QPalette::Text, text);
    list->setPalette(palette);
    list->viewport()->update();
}

void ApplyVisualHeaderStyle(QHeaderView* header)
{
    const VisualColors& colors = InstalledVisualManager().Colors();
    QPalette palette = header->palette();
    // Visual colours without a valid header colour fall back to the general face colour.
    const QColor face = colors.headerNormal.isValid() ? colors.headerNormal : colors.face;
    palette.setColor(QPalette::Button, face);
    palette.setColor(QPalette::ButtonText, colors.faceText);
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::WindowText, colors.faceText);
    header->setPalette(palette);
}

/*
 * Builds the label font afresh on each call from the application font's family and the size
 * setting.
 */
#include "measure/objects/LabelFonts.h"

#include "measure/objects/MeasureSettings.h"
#include "platform/Dpi.h"

#include <QFont>
#include <QGuiApplication>

#include <algorithm>

QFont LabelFont()
{
    QFont font(QGuiApplication::font().family());
    // Qt rejects pixel sizes of zero or less, so 1 is the floor.
    font.setPixelSize(std::max(1, PointsToPixelsY(MeasureOptions().labelFontSize)));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

QString LabelFaceName()
{
    return QGuiApplication::font().family();
}

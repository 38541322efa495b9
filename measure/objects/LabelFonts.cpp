#include "measure/objects/LabelFonts.h"

#include "measure/objects/MeasureSettings.h"
#include "platform/Dpi.h"

#include <QFont>
#include <QGuiApplication>

namespace {

QFont& Font()
{
    static QFont font;
    return font;
}

bool& Built()
{
    static bool built = false;
    return built;
}

} // namespace

void CreateLabelFonts()
{
    QFont font(QGuiApplication::font().family());
    font.setPixelSize(std::max(1, PointsToPixelsY(MeasureOptions().labelFontSize)));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    Font() = font;
    Built() = true;
}

const QFont& LabelFont()
{
    if (!Built())
        CreateLabelFonts();
    return Font();
}

QString LabelFaceName()
{
    return QGuiApplication::font().family();
}

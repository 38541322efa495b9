#pragma once
// The font of object labels: the application font's family at "Label_FontSize"
// points, rebuilt whenever the size changes.

class QFont;
class QString;

// Rebuilds the label font from the settings.
void CreateLabelFonts();
// The label font; built on first use.
const QFont& LabelFont();
// The face of the scale bar's text: the label font's family.
QString LabelFaceName();

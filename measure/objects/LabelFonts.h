#pragma once
// The font of object labels: the application font's family at "Label_FontSize"
// points.

class QFont;
class QString;

// The label font as the settings give it now, so that a changed size shows at the
// next drawing without anyone rebuilding it.
QFont LabelFont();
// The face of the scale bar's text: the label font's family.
QString LabelFaceName();

#pragma once
// The texts of the status-bar panes that describe the active view's image: its
// file, zoom, size, selection, resolution and bits per pixel.

#include "app/Magnifications.h"
#include "view/ZoomSteps.h"

#include <QChar>
#include <QRect>
#include <QString>

struct LengthUnit;

struct ViewStatusFacts
{
    bool hasImage = false;
    QString path;
    ZoomRatio zoom;
    int width = 0;
    int height = 0;
    bool hasSelection = false;
    QRect selection; // its width and height are the selection's
    int bitCount = 0;
    double resolution = 0; // pixels per metre; 0 or below when not calibrated
};

struct ViewStatusTexts
{
    QString file, zoom, size, selection, resolution, bits;
};

// The resolution as the pane shows it: "ids_na" when not calibrated, else the value
// in pixels per unit (pixels per metre with the pixel unit, unit null), led by the
// name of the magnification of exactly that resolution when there is one.
QString ResolutionPaneText(double resolution, const MagnificationTable& magnifications, int decimals,
                           const LengthUnit* unit, QChar decimalSeparator);

// Every pane's text; all empty without an image.
ViewStatusTexts MakeViewStatusTexts(const ViewStatusFacts& facts, const MagnificationTable& magnifications,
                                    int decimals, const LengthUnit* unit, QChar decimalSeparator);

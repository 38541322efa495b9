#pragma once
// The texts of the status-bar panes that describe the active view's image: its
// file, zoom, size, selection, resolution and bits per pixel.

#include "core/Magnifications.h"
#include "view/ZoomSteps.h"

#include <QChar>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

struct LengthUnit;

// Looks a translated text up by its key; the panes use parlo_string.
using StatusTextLookup = std::function<QString(const char* key)>;
StatusTextLookup DefaultStatusTexts();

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

// The video-marker pane of a video file: position and duration in 100 ns units.
QString FormatPlaybackPosition(std::int64_t position, std::int64_t duration);

// The live view's magnification pane: the current magnification's name and pixels
// per metre; an empty name means none. `unitFactor` <= 0 means no length unit.
QString FormatMagnificationPane(const QString& name, double pixelsPerMetre, double unitFactor,
                                const QString& unitAbbreviation, unsigned decimals, const StatusTextLookup& text);

// The live view's image-size pane; empty for a view without a capture handle.
QString FormatImageSizePane(bool live, unsigned width, unsigned height, const StatusTextLookup& text);

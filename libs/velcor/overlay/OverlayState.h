#pragma once
// The overlays of one source: the marker and text overlay (copied from the
// settings when the source opens, replaced by velcor_put_markergeo/-txt), the
// keyboard nudges of the marker, the scale bars and tick distance, the water mark
// and the clarity of the last frame. The UI thread writes, the drawing and the
// capture read a snapshot.

#include "libs/velcor/velcor.h"

#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QString>

#include <mutex>
#include <optional>

namespace velcor {

struct WaterMark
{
    QImage picture;                       // premultiplied ARGB, top row first
    std::optional<QPainterPath> drawing;  // millimetres, y up
    double pixelsPerMetre = 0;
    int liveWidth = 0;
    int liveHeight = 0;
    QPoint offset;                        // displayed pixels from the image centre
    int angle = 0;                        // thousandths of a degree
    bool IsSet() const { return !picture.isNull() || drawing.has_value(); }
};

struct OverlaySnapshot
{
    MarkerGeo geo{};
    MarkerText text{};
    QPoint markerNudge;
    double videoBarPixels = 0;
    QString videoBarText;
    int stillBarPixels = 0;
    QString stillBarText;
    QString magnification;
    double tickPixels = 0;
    WaterMark water;
    double clarity = -1; // -1 unknown
    // Whether anything is drawn at all.
    bool IsActive() const;
};

class OverlayState
{
public:
    OverlayState();

    OverlaySnapshot Snapshot() const;
    bool IsActive() const;
    bool WantsClarity() const;

    void SetGeo(const MarkerGeo& geo);
    void SetText(const MarkerText& text);
    // Moves the marker; answers its offset from the image centre in pixels for an
    // image of that size.
    QPoint MoveMarker(int dx, int dy, int imageWidth, int imageHeight);
    bool HasMarker() const;
    void SetScale(double videoPixels, const QString& videoText, int stillPixels, const QString& stillText,
                  const QString& magnification);
    void SetTick(double pixels);
    void SetWater(WaterMark water);
    bool HasWater() const;
    QPoint MoveWater(int dx, int dy);
    int RotateWater(int delta);
    void SetClarity(double clarity);

private:
    mutable std::mutex m_mutex;
    OverlaySnapshot m_data;
};

// The marker's centre in image pixels.
QPointF MarkerCentre(const OverlaySnapshot& s, double imageWidth, double imageHeight);

} // namespace velcor

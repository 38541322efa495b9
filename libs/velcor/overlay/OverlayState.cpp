/*
 * Keeps the overlay data of one source behind a mutex, so that a reader never meets a half-written
 * change. After construction every OverlayState method takes the lock for its own length, and
 * Snapshot returns a whole copy to draw from once the lock is gone. The mutex is not recursive, so
 * the locked methods call only the free function and the snapshot's own methods, never each other.
 */
#include "libs/velcor/overlay/OverlayState.h"

#include "libs/velcor/overlay/MarkerSettings.h"

namespace velcor {

bool OverlaySnapshot::IsActive() const
{
    // A scale bar counts only once it has a length, and the magnification only once it has text,
    // so switching them on alone leaves the overlay inactive.
    const bool textShown = text.dateFormat != 0 || text.showClarity != 0 ||
                           (text.showScale != 0 && videoBarPixels > 0) ||
                           (text.showMagnification != 0 && !magnification.isEmpty());
    return geo.type != 0 || textShown || water.IsSet();
}

QPointF MarkerCentre(const OverlaySnapshot& s, double imageWidth, double imageHeight)
{
    // Offsets are percentages of the image size, the nudge is in pixels: width 2000, offsetX 10
    // and a nudge of 5 give 1000 + 200 + 5 = 1205.
    const MarkerGeo g = MarkerSettings::Clamped(s.geo);
    return QPointF(imageWidth / 2 + g.offsetX * imageWidth / 100 + s.markerNudge.x(),
                   imageHeight / 2 + g.offsetY * imageHeight / 100 + s.markerNudge.y());
}

OverlayState::OverlayState()
{
    m_data.geo = MarkerSettings::Instance().Geo();
    m_data.text = MarkerSettings::Instance().Text();
}

OverlaySnapshot OverlayState::Snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_data;
}

bool OverlayState::IsActive() const
{
    std::lock_guard lock(m_mutex);
    return m_data.IsActive();
}

bool OverlayState::WantsClarity() const
{
    std::lock_guard lock(m_mutex);
    return m_data.text.showClarity != 0;
}

void OverlayState::SetGeo(const MarkerGeo& geo)
{
    std::lock_guard lock(m_mutex);
    m_data.geo = geo;
    // The nudge was relative to the old geometry, so a new one starts without it.
    m_data.markerNudge = QPoint();
}

void OverlayState::SetText(const MarkerText& text)
{
    std::lock_guard lock(m_mutex);
    m_data.text = text;
}

QPoint OverlayState::MoveMarker(int dx, int dy, int imageWidth, int imageHeight)
{
    std::lock_guard lock(m_mutex);
    m_data.markerNudge += QPoint(dx, dy);
    // The answer holds the percentage offset as well as the nudges, not just this move.
    const QPointF c = MarkerCentre(m_data, imageWidth, imageHeight);
    return QPoint(qRound(c.x() - imageWidth / 2.0), qRound(c.y() - imageHeight / 2.0));
}

bool OverlayState::HasMarker() const
{
    std::lock_guard lock(m_mutex);
    return m_data.geo.type != 0;
}

void OverlayState::SetScale(double videoPixels, const QString& videoText, int stillPixels, const QString& stillText,
                            const QString& magnification)
{
    std::lock_guard lock(m_mutex);
    m_data.videoBarPixels = videoPixels;
    m_data.videoBarText = videoText;
    m_data.stillBarPixels = stillPixels;
    m_data.stillBarText = stillText;
    m_data.magnification = magnification;
}

void OverlayState::SetTick(double pixels)
{
    std::lock_guard lock(m_mutex);
    m_data.tickPixels = pixels;
}

void OverlayState::SetWater(WaterMark water)
{
    std::lock_guard lock(m_mutex);
    // A new water mark keeps where the user had moved and turned the last one.
    water.offset = m_data.water.offset;
    water.angle = m_data.water.angle;
    m_data.water = std::move(water);
}

bool OverlayState::HasWater() const
{
    std::lock_guard lock(m_mutex);
    return m_data.water.IsSet();
}

QPoint OverlayState::MoveWater(int dx, int dy)
{
    std::lock_guard lock(m_mutex);
    m_data.water.offset += QPoint(dx, dy);
    return m_data.water.offset;
}

int OverlayState::RotateWater(int delta)
{
    std::lock_guard lock(m_mutex);
    // The second modulo brings negative angles back into 0..359999: 5000 turned by -10000 gives
    // -5000, then 355000.
    m_data.water.angle = ((m_data.water.angle + delta) % 360000 + 360000) % 360000;
    return m_data.water.angle;
}

void OverlayState::SetClarity(double clarity)
{
    std::lock_guard lock(m_mutex);
    m_data.clarity = clarity;
}

} // namespace velcor

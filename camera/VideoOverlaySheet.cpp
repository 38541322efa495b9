/*
 * Builds the overlay sheet from a text page and a marker page and sizes the page list to their
 * captions. Both pages exist before the constructor body runs, because the list width is measured
 * from them.
 */
#include "camera/VideoOverlaySheet.h"

#include "camera/MarkerGeoPage.h"
#include "camera/MarkerTxtPage.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>

// The 64 floor is unscaled and applies before the cap, so an empty list at 100% scaling gives 64 +
// 8 + 20 = 92.
int OverlayListWidth(const QStringList& titles)
{
    const QFontMetrics metrics(QApplication::font());
    int widest = 64;
    for (const QString& title : titles)
        widest = std::max(widest, metrics.horizontalAdvance(title));
    return std::min(widest, DpiScaleX(256)) + DpiScaleX(8) + 20;
}

CVideoOverlaySheet::CVideoOverlaySheet(bool astronomy, std::function<QWidget*()> mainFrame, QWidget* parent)
    : CMFCPropertySheet(parlo_string(QStringLiteral("ids_videooverlay")), parent),
      m_text(std::make_unique<CMarkerTxtPage>(astronomy, mainFrame)),
      m_marker(std::make_unique<CMarkerGeoPage>(mainFrame))
{
    SetListWidth(OverlayListWidth({m_text->Caption(), m_marker->Caption()}));
    AddPage(m_text.get());
    AddPage(m_marker.get());
}

// The pages go before the sheet's widgets that show them.
CVideoOverlaySheet::~CVideoOverlaySheet()
{
    m_marker.reset();
    m_text.reset();
}

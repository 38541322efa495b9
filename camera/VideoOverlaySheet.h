#pragma once
// The video overlay sheet: the text overlay page, then the marker page, listed at
// the left. It lives only while shown, so it always opens with the capture
// library's current overlays; Cancel hands nothing back.

#include "ui/PropertySheet.h"

#include <functional>
#include <memory>

class CMarkerGeoPage;
class CMarkerTxtPage;

class CVideoOverlaySheet : public CMFCPropertySheet
{
    Q_OBJECT
public:
    // `mainFrame` gives the window the pages tell about applied changes.
    CVideoOverlaySheet(bool astronomy, std::function<QWidget*()> mainFrame, QWidget* parent = nullptr);
    ~CVideoOverlaySheet() override;

    CMarkerTxtPage* TextPage() const { return m_text.get(); }
    CMarkerGeoPage* MarkerPage() const { return m_marker.get(); }

private:
    std::unique_ptr<CMarkerTxtPage> m_text;
    std::unique_ptr<CMarkerGeoPage> m_marker;
};

// The width of the page list for these titles: the widest of 64 and the titles,
// at most 256 pixels scaled, then 8 pixels scaled and 20 more.
int OverlayListWidth(const QStringList& titles);

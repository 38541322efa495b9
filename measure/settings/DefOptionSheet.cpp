/*
 * Builds and runs the measurement options sheet. The constructor makes the five pages, captions
 * them, sizes the navigation list to those captions and adds the pages in the order of PageIndex.
 * ShowMeasurementOptions is the way in: it runs the sheet modally and redraws the layers after OK.
 */
#include "measure/settings/DefOptionSheet.h"

#include "measure/objects/MeasurementContext.h"
#include "measure/settings/MeasureListPage.h"
#include "measure/settings/MeasureOptionPages.h"
#include "measure/settings/MeasurementModule.h"
#include "measure/settings/PropPage.h"
#include "platform/Dpi.h"
#include "ui/Texts.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>
#include <utility>

CDefOptionSheet::CDefOptionSheet(MeasurementContext& context, int startPage, QWidget* parent)
    : CMFCPropertySheet(Text(u"ids_measurement"), parent, startPage),
      m_general(std::make_unique<CGeneralPage>()),
      m_unit(std::make_unique<CUnitPage>()),
      m_angle(std::make_unique<CAunitPage>()),
      m_list(std::make_unique<CMeasureListPage>(context.columns, context.tables)),
      m_object(std::make_unique<CPropPage>(context))
{
    m_general->SetCaption(Text(u"ids_general"));
    m_unit->SetCaption(Text(u"ids_lengthunit"));
    m_angle->SetCaption(Text(u"ids_angleunit"));
    m_list->SetCaption(Text(u"ids_measurelist"));
    m_object->SetCaption(ObjectPageCaption());
    // Needs the captions set above, since NavigationWidth measures them.
    SetListWidth(NavigationWidth());
    // The order must match PageIndex, because startPage selects a page by its position.
    for (CMFCPropertyPage* page : {static_cast<CMFCPropertyPage*>(m_general.get()),
                                   static_cast<CMFCPropertyPage*>(m_unit.get()),
                                   static_cast<CMFCPropertyPage*>(m_angle.get()),
                                   static_cast<CMFCPropertyPage*>(m_list.get()),
                                   static_cast<CMFCPropertyPage*>(m_object.get())})
        AddPage(page);
}

CDefOptionSheet::~CDefOptionSheet()
{
    // The pages go before the sheet's widgets, the last made first.
    m_object.reset();
    m_list.reset();
    m_angle.reset();
    m_unit.reset();
    m_general.reset();
}

// Lengths are compared in characters: if "ids_cobject" has 18, unit titles of 11 and 10 give the
// shorter title, while one unit title of 18 or more keeps the long one.
QString CDefOptionSheet::ObjectPageCaption()
{
    const QString object = Text(u"ids_cobject");
    if (Text(u"ids_lengthunit").size() < object.size() && Text(u"ids_angleunit").size() < object.size())
        return Text(u"ids_object");
    return object;
}

int CDefOptionSheet::NavigationWidth() const
{
    const QFontMetrics metrics(QApplication::font());
    int widest = 0;
    for (const CMFCPropertyPage* page : {static_cast<const CMFCPropertyPage*>(m_general.get()),
                                         static_cast<const CMFCPropertyPage*>(m_unit.get()),
                                         static_cast<const CMFCPropertyPage*>(m_angle.get()),
                                         static_cast<const CMFCPropertyPage*>(m_list.get()),
                                         static_cast<const CMFCPropertyPage*>(m_object.get())})
        widest = std::max(widest, metrics.horizontalAdvance(page->Caption()));
    // At 96 dpi a widest caption of 100 pixels gives 100 + 8 + 20 = 128; one of 300 is cut to 256
    // and gives 284.
    return std::clamp(widest, 64, DpiScaleY(256)) + DpiScaleY(8) + 20;
}

void ShowMeasurementOptions(MeasurementContext& context, int startPage)
{
    // A page number out of range opens the nearest page: -1 gives page 0, and 9 gives page 4.
    CDefOptionSheet sheet(context, std::clamp(startPage, 0, CDefOptionSheet::kPageCount - 1),
                          QApplication::activeWindow());
    const int result = sheet.DoModal();
    if (result == IDOK)
        RedrawAllLayerSets();
}

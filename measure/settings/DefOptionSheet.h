#pragma once
// The measurement options sheet: general options, length units, angle unit,
// measurement list and the defaults of new objects, on pages 0 to 4.

#include "measure/settings/MeasurementOptions.h"
#include "ui/PropertySheet.h"

#include <QString>

#include <memory>

class CAunitPage;
class CGeneralPage;
class CMeasureListPage;
class CPropPage;
class CUnitPage;
struct MeasurementContext;

class CDefOptionSheet : public CMFCPropertySheet
{
    Q_OBJECT
public:
    enum PageIndex { kGeneralPage, kUnitPage, kAngleUnitPage, kListPage, kObjectPage, kPageCount };

    // The pages edit the context's settings.
    explicit CDefOptionSheet(MeasurementContext& context, int startPage = kGeneralPage, QWidget* parent = nullptr);
    ~CDefOptionSheet() override;

    CGeneralPage* GeneralPage() const { return m_general.get(); }
    CUnitPage* UnitPage() const { return m_unit.get(); }
    CAunitPage* AngleUnitPage() const { return m_angle.get(); }
    CMeasureListPage* ListPage() const { return m_list.get(); }
    CPropPage* ObjectPage() const { return m_object.get(); }

    // The object page's title: "ids_cobject", or "ids_object" when both unit titles
    // are shorter than it.
    static QString ObjectPageCaption();

private:
    int NavigationWidth() const;

    std::unique_ptr<CGeneralPage> m_general;
    std::unique_ptr<CUnitPage> m_unit;
    std::unique_ptr<CAunitPage> m_angle;
    std::unique_ptr<CMeasureListPage> m_list;
    std::unique_ptr<CPropPage> m_object;
};

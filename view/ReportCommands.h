#pragma once
// The image windows' report commands hand their image and measurement rows to the
// report driver, which lies above the view and registers itself at start-up.

#include "imaging/PackedDib.h"
#include "view/Registered.h"

#include <QString>
#include <QStringList>

#include <vector>

struct MeasureRowTable;
class QMenu;

// The report driver above the view. The measurement module implements it and
// registers it at start-up; the astronomy edition has no reports and registers none.
class IReportDriver
{
public:
    virtual ~IReportDriver() = default;
    // Fills a report from the template (the default one when null); the images are
    // the driver's from here on and freed when the report is done.
    virtual void Run(std::vector<DibHandle> images, const std::vector<MeasureRowTable>& tables,
                     const QString* templateName) = 0;
    // The template names the report popup lists, in its order.
    virtual QStringList TemplateNames() const = 0;
};

// The registered driver; null before start-up registers it and in the astronomy
// edition.
inline IReportDriver* ReportDriver() { return Registered<IReportDriver>::Get(); }
inline void SetReportDriver(IReportDriver* driver) { Registered<IReportDriver>::Set(driver); }

// Fills a Report popup with one item per template name (ID_FILE_REPORT_FIRST + i,
// "&" doubled), greyed unless `enabled`; one disabled "None" item when there is none.
void FillReportPopup(QMenu* popup, const QStringList& names, bool enabled);

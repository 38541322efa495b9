#pragma once
// The image windows' report commands hand their image and measurement rows to the
// report driver, which lies above the view and sets these entries at start-up.

#include "imaging/PackedDib.h"

#include <QString>
#include <QStringList>

#include <vector>

struct MeasureRowTable;
class QMenu;

struct ViewReportHooks
{
    // Fills a report from the template (the default one when null) and frees the
    // images.
    void (*runReport)(std::vector<PackedDib*>& images, const std::vector<MeasureRowTable>& tables,
                      const QString* templateName) = nullptr;
    // The template names the report popup lists, in its order.
    QStringList (*listTemplates)() = nullptr;
    // Fills a Report popup with one item per template, greyed unless `enabled`.
    void (*buildMenu)(QMenu* popup, bool enabled) = nullptr;
};

ViewReportHooks& ViewReports();

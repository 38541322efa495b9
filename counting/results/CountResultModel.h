#pragma once
// The count result without widgets: the counted objects of a view with the
// statistics of each category, sorted and formatted into the rows and headers the
// result list shows, one row per object (with average and total rows) or one row
// per category. The list and the exports read the same rows.

#include "libs/ostimar/olvo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

struct CountCategoryStats
{
    std::int32_t index = 0;
    std::int32_t count = 0;
    double perimeterMean = 0, perimeterStd = 0;
    double intensityMean = 0, intensityStd = 0;
    double areaMean = 0, areaStd = 0;
};

// Tags of the two summary rows; object rows carry the object's id.
inline constexpr int kCountTotalRowTag = -1;
inline constexpr int kCountAverageRowTag = -2;

struct CountResultRow
{
    QStringList cells;
    int tag = 0;
};

class CountResultModel
{
public:
    // Takes the objects in the library's order with the pixel area of the counted
    // region and the names of the view's categories, and works out the statistics
    // (mean and population spread). Objects of a category the view does not have
    // are left out.
    void Load(std::vector<CountObject> objects, double totalArea, const std::vector<QString>& categoryNames);
    void Clear();

    // Per object (true) or per category.
    void SetPerObject(bool perObject) { m_perObject = perObject; }
    bool PerObject() const { return m_perObject; }
    // The fitted shape of the settings (0 none, 1 circle, 2 ellipse).
    void SetShape(int shape) { m_shape = shape; }
    int Shape() const { return m_shape; }
    // The list's sort: a column (-1 none) and its direction.
    void SetSort(int column, bool ascending);
    int SortColumn() const { return m_sortColumn; }
    bool SortAscending() const { return m_sortAscending; }

    // The shown copies, sorted by the current column.
    void RefreshSorted();

    // 7 or 8 columns per object (the shape column 3 with a shape), 10 per category.
    int ColumnCount() const;
    QStringList Headers() const;
    // The rows of the current mode with lengths times f, areas times f squared.
    std::vector<CountResultRow> Rows(double f) const;
    // Shown objects or categories; 0 disables the exports.
    int GetRowCount() const;

    const std::vector<CountObject>& Objects() const { return m_objects; }
    const std::vector<CountObject>& ShownObjects() const { return m_shownObjects; }
    const std::vector<CountCategoryStats>& Stats() const { return m_stats; }
    double TotalArea() const { return m_totalArea; }

private:
    std::vector<CountResultRow> ObjectRows(double f) const;
    std::vector<CountResultRow> CategoryRows(double f) const;

    bool m_perObject = true;
    int m_shape = 0;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    double m_totalArea = 0;
    std::vector<QString> m_names;
    std::vector<CountObject> m_objects;
    std::vector<CountObject> m_shownObjects;
    std::vector<CountCategoryStats> m_stats;
    std::vector<CountCategoryStats> m_shownStats;
};

// Column widths as fractions of the usable width, stored per column count as
// that many little-endian doubles. `Apply` gives the widths for a usable width:
// the stored ratios when the value holds exactly n of them, a ratio below 0.001 or
// missing as 1/n, at least `minimum` pixels each.
std::vector<int> CountColumnWidths(const std::optional<QByteArray>& stored, int columns, int usable, int minimum);
QByteArray CountColumnRatios(const std::vector<int>& widths, int usable);

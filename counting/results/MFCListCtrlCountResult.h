#pragma once
// The list of the count result pane: the rows of a CountResultModel for the one
// attached image view, shown through Qt's model/view road so that tens of
// thousands of objects stay fast. Header clicks sort; the selected object rows
// become the view's selected objects.

#include "counting/results/CountExports.h"
#include "counting/results/CountResultModel.h"
#include "view/counting/CountResultList.h"

#include <QAbstractTableModel>
#include <QTableView>

class CScopeView;
struct CountGlobals;

class CountResultTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    void Reset(QStringList headers, std::vector<CountResultRow> rows);
    void SetHeaders(QStringList headers);
    const std::vector<CountResultRow>& Rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_headers;
    std::vector<CountResultRow> m_rows;
};

class CMFCListCtrlCountResult : public QTableView, public ICountResultList
{
public:
    // `perObject` is the pane's mode byte, read on every fill.
    // The rows follow the shape `counting` names.
    CMFCListCtrlCountResult(const bool* perObject, const CountGlobals& counting, QWidget* parent);
    ~CMFCListCtrlCountResult() override;

    // ICountResultList
    CScopeView* AttachedView() const override { return m_view; }
    void SetView(CScopeView* view, bool attach) override;
    void LoadResults() override;
    void FillList() override;
    std::vector<int> SelectedRowTags() const override;

    void RefreshSorted();
    // The header's sort slot: shows the arrow, remembers the sort for the mode and
    // refreshes.
    void Sort(int column, bool ascending, bool add);
    // The columns of the current mode and shape, with their headers.
    void SetColumns();
    void SaveColumnWidths();
    void ApplyColumnWidths(bool force);
    // After the settings dialog's OK; `previousShape` is the shape before it.
    void ApplyGlobalSettings(int previousShape);
    int GetRowCount() const { return m_model.GetRowCount(); }
    // The shown rows to a CSV file or a new workbook; only with a view and rows.
    void ExportCsv();
    void ExportExcel();
    // The road of the CSV export: the save dialog unless a test sets its own.
    void SetCsvRoad(CountCsvRoad road) { m_csvRoad = std::move(road); }
    // The workbook the last workbook export wrote (empty before).
    const QString& LastWorkbook() const { return m_lastWorkbook; }

    bool IsFilling() const { return m_filling; }
    bool WidthsApplied() const { return m_widthsApplied; }
    const CountResultModel& Model() const { return m_model; }
    CountResultTableModel* TableModel() const { return m_table; }
    // The remembered sort of each mode.
    int RememberedSortColumn(bool perObject) const { return perObject ? m_objectSortColumn : m_categorySortColumn; }
    bool RememberedSortAscending(bool perObject) const
    {
        return perObject ? m_objectSortAscending : m_categorySortAscending;
    }
    // The pixel size of the attached view: unit factor / resolution, else 1.
    double PixelSize() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnHeaderClicked(int section);
    void OnSelectionChanged();
    int UsableWidth(int margin) const;

    const bool* m_perObject;
    const CountGlobals& m_counting;
    CScopeView* m_view = nullptr;
    bool m_filling = false;
    bool m_widthsApplied = false;
    int m_lastClientWidth = -1;
    int m_objectSortColumn = -1;
    int m_categorySortColumn = -1;
    bool m_objectSortAscending = true;
    bool m_categorySortAscending = true;
    CountResultModel m_model;
    CountResultTableModel* m_table;
    CountCsvRoad m_csvRoad;
    QString m_lastWorkbook;
};

#pragma once
// The measurement options page of the measurement list: which statistic rows it
// adds, and which columns it shows in which order, on a working copy of the column
// slots.

#include "measure/objects/MeasureTables.h"
#include "ui/PropertySheet.h"

#include <array>
#include <functional>

class QCheckBox;
class QListWidget;
class QPushButton;

class CMeasureListPage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    static constexpr int kListId = 1136;
    static constexpr int kUpId = 1092;
    static constexpr int kDownId = 1101;
    static constexpr int kDefaultId = 1131;
    static constexpr int kExportId = 1115;
    static constexpr int kImportId = 1123;
    static constexpr int kCustomObjectId = 1111;
    static constexpr int kCustomColumnId = 1095;
    static constexpr int kCustomRowId = 1636;
    static constexpr int kCustomCalculationId = 1093;
    // The statistic check boxes in the order of their store values.
    static constexpr std::array<int, 6> kStatisticIds = {1059, 1066, 1172, 1064, 1067, 1076};

    // The page edits a working copy of `columns`, the live layout, which Apply
    // replaces; the layout outlives the page.
    // The user tables the page's buttons edit are `tables`.
    CMeasureListPage(MeasureColumnTable& columns, MeasureTableSet& tables, QWidget* parent = nullptr);
    bool OnApply() override;

    QListWidget* List() const { return m_list; }
    QPushButton* Button(int id) const;
    const MeasureColumnTable& WorkingTable() const { return m_table; }

    void OnUp();
    void OnDown();
    void OnDefault();

    // The table editors; each changes the tables only on its OK.
    void OnCustomObject();
    void OnCustomColumn();
    void OnCustomRow();
    void OnCustomCalculation();
    // The table bundle: the tables with the page's column layout, applied or not.
    void OnExportTables();
    void OnImportTables();

    // Stands in for this page's save (true) and open dialogs of the bundle (tests):
    // the chosen path, or empty. Returns the one it replaces.
    using FileDialog = std::function<QString(bool save)>;
    FileDialog SetFileDialog(FileDialog dialog);

protected:
    void OnInitDialog() override;

private:
    // Refills the list from the working slots, first taking the list's checks into
    // them unless `keepFlags`; selects the first row of `kind` (none for -1).
    void FillColumnList(int kind, bool keepFlags);
    void ReadChecks();
    void UpdateButtons();
    void Move(int from, int to);
    // The page's layout as the measurement list's, the list rebuilt with it.
    void RefillFromLiveColumns();

    // Asks for the bundle's path; the file dialogs without one.
    QString AskBundlePath(bool save);

    MeasureColumnTable& m_columns;
    MeasureTableSet& m_tables;
    MeasureColumnTable m_table;
    FileDialog m_fileDialog;
    QListWidget* m_list;
    std::array<QCheckBox*, 6> m_statistics{};
};

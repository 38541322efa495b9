#pragma once
// The measurement options page of the measurement list: which statistic rows it
// adds, and which columns it shows in which order, on a working copy of the column
// slots.

#include "measure/settings/MeasureTables.h"
#include "ui/PropertySheet.h"

#include <array>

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
    // The statistic check boxes in the order of their store values.
    static constexpr std::array<int, 6> kStatisticIds = {1059, 1066, 1172, 1064, 1067, 1076};

    explicit CMeasureListPage(QWidget* parent = nullptr);
    bool OnApply() override;

    QListWidget* List() const { return m_list; }
    QPushButton* Button(int id) const;
    const MeasureColumnTable& WorkingTable() const { return m_table; }

    void OnUp();
    void OnDown();
    void OnDefault();

protected:
    void OnInitDialog() override;

private:
    // Refills the list from the working slots, first taking the list's checks into
    // them unless `keepFlags`; selects the first row of `kind` (none for -1).
    void FillColumnList(int kind, bool keepFlags);
    void ReadChecks();
    void UpdateButtons();
    void Move(int from, int to);

    MeasureColumnTable m_table;
    QListWidget* m_list;
    std::array<QCheckBox*, 6> m_statistics{};
};

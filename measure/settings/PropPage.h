#pragma once
// The object defaults page of the measurement options sheet: one property-grid
// group per object type with its pen, fill, label items, arrows, switches and the
// prefix of automatic names. The grid holds the edited values; the defaults and
// the prefixes change only on Apply or OK.

#include "ui/PropertySheet.h"

#include <cstdint>

class CMFCPropertyGridCtrl;
class CMFCPropertyGridProperty;
class QPushButton;
struct MeasurementContext;

// The grid's name column becomes percent of its client width (truncated).
void SetNameColumnPercent(CMFCPropertyGridCtrl* grid, int percent);

class CPropPage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 546;
    static constexpr int kDefaultsId = 1092;
    static constexpr int kGridId = 1548;
    static constexpr int kGroupCount = 29;

    // Groups the tests and the sheet's users address by index.
    enum Group {
        kPointGroup = 0,
        kLineGroup = 1,
        kParallelGroup = 5,
        kParallel4Group = 6,
        kCircleGroup = 13,
        kScalebarGroup = 22,
        kTextGroup = 23,
        kArrowGroup = 24,
    };

    // The page edits the context's object records and name prefixes.
    explicit CPropPage(MeasurementContext& context, QWidget* parent = nullptr);
    ~CPropPage() override;

    bool OnApply() override;
    // Every item back to the built-in value; stored only by a later Apply or OK.
    void OnDefaults();

    CMFCPropertyGridCtrl* Grid() const { return m_grid; }
    QPushButton* DefaultsButton() const { return m_defaults; }
    CMFCPropertyGridProperty* GroupItem(int group) const;
    CMFCPropertyGridProperty* SubItem(int group, int index) const;
    // The index of the group's name-prefix item, -1 for groups without one.
    static int NamePrefixIndex(int group);

protected:
    void OnInitDialog() override;

private:
    void BuildGroup(int group);
    void ApplyGroup(int group, bool& refused, bool& prefixChanged);
    void DefaultGroup(int group);

    std::uint64_t ReadLabelItems(int group, int typeId) const;
    std::uint8_t ReadLabelPosition(int group) const;
    void SetLabelItems(int group, int typeId, std::uint64_t mask);
    // 0 refused, 1 changed, -1 unchanged.
    int ApplyNamePrefix(int group, int index, int slot);

    MeasurementContext& m_context;
    CMFCPropertyGridCtrl* m_grid;
    QPushButton* m_defaults;
};

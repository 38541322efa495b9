#pragma once
// The grid of the property pane. It shows what is selected in the active image:
// one object (its properties, measured values, intensity statistics and
// coordinates, the properties and coordinates editable in place), one whole typed
// group (its name and script values) or a pair of objects (the values measured
// between them); any other selection leaves it empty.
//
// The details the grid was last filled from are kept, so that a refresh can tell a
// change of values (updated in place) from a change of structure (rebuilt).

#include "measure/objects/Layer.h"
#include "measure/objects/ShapeDetails.h"
#include "platform/PostedMessage.h"
#include "ui/PropertyGridCtrl.h"

#include <functional>
#include <vector>

class Shape;

class CPropertyList : public MessageReceiver<CMFCPropertyGridCtrl>
{
    Q_OBJECT
public:
    // The four groups, made with the grid and never removed.
    enum GroupIndex
    {
        kAppearance = 0,
        kGeometry = 1,
        kIntensity = 2,
        kCoordinates = 3,
    };
    // The families of the items' data words; the low 28 bits are the index of the
    // entry in its list of the shown details.
    static constexpr DWORD kPropertyFamily = 0x10000000;
    static constexpr DWORD kCoordinateFamily = 0x20000000;
    static constexpr DWORD kResultFamily = 0x40000000;
    static constexpr DWORD kIndexMask = 0x0FFFFFFF;

    explicit CPropertyList(QWidget* parent = nullptr);
    ~CPropertyList() override;

    CMFCPropertyGridProperty* Group(int index) const { return GetProperty(index); }

    // Decides from the active set's selection what to show and rebuilds when that
    // changed.
    void UpdateFromSelection();
    // Re-reads the values of what is shown; `keep` lets the objects use their caches.
    void RefreshValues(int keep);
    // Re-reads after a change of unit, decimals or resolution.
    void RefreshProperties();
    // Takes new result rows: rebuilt when their number or kinds differ.
    void RefreshResults(ShapeDetails& fresh);
    // The reaction to a change code while the pane is visible.
    void OnMeasureChange(int code, const void* detail);
    // The user changed an item: writes it into the shown object.
    void ApplyEdit(CMFCPropertyGridProperty* item);

    // Empties the four groups; with `dropDetails` the shown details go too.
    void EmptyGroups(bool dropDetails);
    // Forgets the shown object, pair and group (the grid is then rebuilt by the
    // next UpdateFromSelection whatever it showed).
    void ForgetShown();

    ::Shape* ShownObject() const { return m_shape; }
    ::Shape* ShownFirst() const { return m_first; }
    ::Shape* ShownSecond() const { return m_second; }
    bool IsGroupShown() const { return m_group.meaobjId != nullptr; }
    const ShapeGroup& ShownGroup() const { return m_group; }
    const ShapeDetails& ShownDetails() const { return m_details; }

    // The name of a property id 0-35 as the grid shows it; empty above.
    static QString PropertyName(int id);

    // How the segment list's CSV export chooses its file: returns the path, empty
    // for Cancel. Tests answer without a dialog; an empty chooser restores the
    // dialog.
    using CsvExportChooser = std::function<QString()>;
    void SetCsvExportChooser(CsvExportChooser chooser) { m_csvExportChooser = std::move(chooser); }

    LRESULT OnMessage(Message& m) override;

private:
    void ShowObject(::Shape* shape);
    void ShowGroup(const ShapeGroup& group);
    void ShowPair(::Shape* first, ::Shape* second);
    void BuildGroupDetails(ShapeDetails& details, int flags);

    void AddPropertyItems();
    void AddResultRows();
    void AddIntensityTexts();
    void AddCoordinateItems();
    void FillSegmentList(CMFCPropertyGridProperty* item, const ResultRow& row) const;

    void UpdatePropertyValues(const ShapeDetails& fresh);
    void UpdateResultRows(const ShapeDetails& fresh);
    void UpdateIntensityTexts(const ShapeDetails& fresh);
    void UpdateCoordinates(const ShapeDetails& fresh);
    // Takes the details of a fresh read as the shown ones, with their own stats.
    void KeepDetails(ShapeDetails& fresh, std::vector<QString>& stats);

    void ApplyPropertyEdit(CMFCPropertyGridProperty* item, int index);
    void ApplyCoordinateEdit(CMFCPropertyGridProperty* item, int index);
    void ApplyResultEdit(CMFCPropertyGridProperty* item, int index);
    void EditName();

    ::Shape* m_shape = nullptr;
    ::Shape* m_first = nullptr;
    ::Shape* m_second = nullptr;
    // A copy of the shown group; a group is shown while its type link is set.
    ShapeGroup m_group;
    ShapeDetails m_details;
    std::vector<QString> m_stats;
    CsvExportChooser m_csvExportChooser;
};

// Whether two property lists report the same ids in the same order.
bool SamePropertyIds(const std::vector<PropertyItem>& a, const std::vector<PropertyItem>& b);

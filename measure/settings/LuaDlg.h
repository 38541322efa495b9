#pragma once
// Defines one script object: the column it fills, the objects or row it is for,
// the type of its value and the script file. OK reads the file whole, checks that
// the script loads and its top level runs, and refuses a second script for the
// same column and objects.

#include "measure/objects/MeasureTables.h"
#include "ui/Dialog.h"

#include <list>

class CMFCEditBrowseCtrlEx;
class QComboBox;
class QPushButton;

class CLuaDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kColumnId = 1152;
    static constexpr int kObjectId = 1147;
    static constexpr int kTypeId = 1143;
    static constexpr int kPathId = 1041;

    // `scripts` is the list the new record joins (read for the duplicate test);
    // `record` is filled on OK.
    CLuaDlg(const MeasureTableSet& tables, const std::list<Luaobj>& scripts, Luaobj& record, QWidget* parent = nullptr);

    QComboBox* ColumnBox() const { return m_column; }
    QComboBox* ObjectBox() const { return m_object; }
    QComboBox* TypeBox() const { return m_type; }
    CMFCEditBrowseCtrlEx* PathEdit() const { return m_path; }
    QPushButton* OkButton() const { return m_ok; }

    void OnColumnChange();
    void UpdateOkButton();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void FillLists();

    const MeasureTableSet& m_tables;
    const std::list<Luaobj>& m_scripts;
    Luaobj& m_record;
    QComboBox* m_column;
    QComboBox* m_object;
    QComboBox* m_type;
    CMFCEditBrowseCtrlEx* m_path;
    QPushButton* m_ok = nullptr;
};

#pragma once
// The dialogs of the measurement list's column presets: naming a new preset, and
// renaming and removing presets on a working copy of the list.

#include "measure/objects/MeasureTables.h"
#include "ui/NameDlg.h"
#include "ui/ResizableDialog.h"

#include <vector>

class QTreeWidget;

// The name of a new preset: refused while a stored preset has exactly that name.
class CColumnPresetNameDlg : public CNameDlg
{
    Q_OBJECT
public:
    // Checks the name against the presets of `tables`.
    explicit CColumnPresetNameDlg(const MeasureTableSet& tables, QWidget* parent = nullptr);

protected:
    void OnOK() override;

private:
    const MeasureTableSet& m_tables;
};

// A preset's new name: refused when another preset of the working copy has it;
// keeping the old name needs no check.
class CColpresetRenameDlg : public CNameDlg
{
    Q_OBJECT
public:
    CColpresetRenameDlg(const QString& oldName, const std::vector<Colpreset>& presets, QWidget* parent = nullptr);

protected:
    void OnOK() override;

private:
    QString m_oldName;
    const std::vector<Colpreset>& m_presets;
};

// Renames and removes presets; OK makes the working copy the preset list (none
// when it is empty) and saves it.
class CColpresetManDlg : public CResizableDialog
{
    Q_OBJECT
public:
    static constexpr int kListId = 1136;
    static constexpr int kRenameId = 1340;
    static constexpr int kRemoveId = 1343;

    // Works on a copy of the presets of `tables`.
    explicit CColpresetManDlg(MeasureTableSet& tables, QWidget* parent = nullptr);

    std::vector<Colpreset>& Presets() { return m_presets; }
    QTreeWidget* List() const { return m_list; }

    void OnRename();
    void OnRemove();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void FillList();
    void UpdateButtons();
    int SelectedRow() const;

    MeasureTableSet& m_tables;
    std::vector<Colpreset> m_presets;
    QTreeWidget* m_list;
};

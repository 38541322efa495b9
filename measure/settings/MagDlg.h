#pragma once
// The magnification manager: lists, edits, reorders, deletes, imports and exports
// the stored magnifications on a working copy of the application's table.

#include "core/Magnifications.h"
#include "ui/ResizableDialog.h"

#include <functional>
#include <memory>

class QPushButton;
class QTreeWidget;

class CMagDlg : public CResizableDialog
{
    Q_OBJECT
public:
    // The table's list and its buttons.
    static constexpr int kListId = 1136, kDownId = 1111, kUpId = 1097, kDeleteId = 1101, kClearAllId = 1092,
                         kEditId = 1093, kExportId = 1115, kImportId = 1123;

    explicit CMagDlg(QWidget* parent = nullptr);
    ~CMagDlg() override;

    // The table the dialog edits; the caller fills it before DoModal. OK copies it
    // back into the application's table; Cancel leaves that table untouched.
    MagnificationTable& WorkingTable() { return *m_table; }

    QTreeWidget* List() const { return m_list; }

    void OnEdit();
    void OnDelete();
    void OnClearAll();
    void OnUp();
    void OnDown();
    void OnExport();
    void OnImport();
    // Export... and Clear All follow whether the working table has entries.
    void UpdateButtons();

    // Asks this dialog's file to export to (`save`) or to import; an empty path
    // when the user cancels. Tests replace it.
    using FileChooser = std::function<QString(QWidget* parent, bool save, const QString& defaultName)>;
    FileChooser& ChooseFile() { return m_chooseFile; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void FillList();
    void OnItemChanged();
    int SelectedRow() const;
    void SelectRow(int row);
    void MoveSelected(int step);

    std::unique_ptr<MagnificationTable> m_table;
    FileChooser m_chooseFile;
    QTreeWidget* m_list;
    QPushButton* m_down;
    QPushButton* m_up;
    QPushButton* m_delete;
    QPushButton* m_clearAll;
    QPushButton* m_edit;
    QPushButton* m_export;
    QPushButton* m_import;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

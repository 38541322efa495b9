#pragma once
// The magnification manager: lists, edits, reorders, deletes, imports and exports
// the stored magnifications on a working copy of the application's table.

#include "app/Magnifications.h"
#include "platform/MessageBox.h"

#include <memory>

class QWidget;

class CMagDlg
{
public:
    explicit CMagDlg(QWidget* parent = nullptr);
    ~CMagDlg();

    // The table the dialog edits; the caller fills it before DoModal.
    MagnificationTable& WorkingTable() { return *m_table; }

    // Runs the dialog. IDOK once the working table has been copied back into the
    // application's table; IDCANCEL leaves that table untouched.
    int DoModal();

private:
    QWidget* m_parent;
    std::unique_ptr<MagnificationTable> m_table;
};

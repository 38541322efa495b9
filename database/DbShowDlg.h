#pragma once
// The column chooser: one check box per column of the current database, checked
// while the column is shown. At least two columns stay shown. OK stores each
// changed visibility at once and tells the caller whether anything changed.

#include "ui/ResizableDialog.h"

class CDb;
class QListWidget;
class QPushButton;

class CDbShowDlg : public CResizableDialog
{
    Q_OBJECT
public:
    enum { kListId = 1136 };

    // Shows and sets the visibility of the columns of `db` (none without one).
    CDbShowDlg(CDb* db, bool* changed, QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void UpdateOk();

    CDb* const m_db;
    bool* m_changed;
    QListWidget* m_list;
    QPushButton* m_ok = nullptr;
};

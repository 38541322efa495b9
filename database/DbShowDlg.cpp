/*
 * Lets the user tick which columns the database shows. The list is filled in column order, so row
 * i stands for columns[i] both when the ticks are set and when they are read back. Ticks stay in
 * the list until OnOK, which alone changes the columns.
 */
#include "database/DbShowDlg.h"

#include "database/Db.h"
#include "database/DbFrame.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CDbShowDlg::CDbShowDlg(CDb* db, bool* changed, QWidget* parent)
    : CResizableDialog(parent), m_db(db), m_changed(changed)
{
    setWindowTitle(QStringLiteral("Show/Hide Column"));
    m_list = new QListWidget(this);
    m_list->setObjectName(ControlName(kListId));
    m_list->setMinimumSize(DpiScaleX(300), DpiScaleY(260));
    QDialogButtonBox* buttons = MakeOkCancelButtons(&m_ok);
    buttons->setCenterButtons(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
}

void CDbShowDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_DBSHOW"));
    if (m_db) {
        for (const DbColumn& column : m_db->columns) {
            auto* item = new QListWidgetItem(column.title, m_list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(column.visible ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Connected only after the filling, since each setCheckState would otherwise run UpdateOk on a
    // half-filled list; the call below sets the first state.
    connect(m_list, &QListWidget::itemChanged, this, &CDbShowDlg::UpdateOk);
    UpdateOk();
}

void CDbShowDlg::UpdateOk()
{
    int checked = 0;
    for (int i = 0; i < m_list->count(); ++i)
        checked += m_list->item(i)->checkState() == Qt::Checked ? 1 : 0;
    // At least two columns must stay ticked.
    m_ok->setEnabled(checked > 1);
}

void CDbShowDlg::OnOK()
{
    // The caller's flag ends up true only if some column's visibility really differs.
    if (m_changed)
        *m_changed = false;
    if (m_db) {
        auto& columns = m_db->columns;
        for (int i = 0; i < m_list->count() && std::size_t(i) < columns.size(); ++i) {
            const bool visible = m_list->item(i)->checkState() == Qt::Checked;
            // Unchanged columns are skipped, so only real changes are saved.
            if (visible == columns[std::size_t(i)].visible)
                continue;
            columns[std::size_t(i)].visible = visible;
            if (m_changed)
                *m_changed = true;
            SaveColumnVisibility(m_db, i);
        }
    }
    CResizableDialog::OnOK();
}

/*
 * Three dialogs that change the names in the column preset list and which presets it holds. The
 * two name dialogs read the field, compare it with the list, and either stay open after a message
 * or pass on to CNameDlg::OnOK. The manager edits m_presets, a copy made in its constructor, and
 * keeps the tree in the same order, so a row number is also an index into the vector. The table
 * set is written in the manager's OnOK alone, so Cancel drops its changes.
 */
#include "measure/settings/ColumnPresetDlgs.h"

#include "libs/parlo/parlo.h"
#include "measure/settings/ColumnPresets.h"
#include "measure/settings/MeasureTableFiles.h"
#include "platform/Dpi.h"
#include "ui/Texts.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

CColumnPresetNameDlg::CColumnPresetNameDlg(const MeasureTableSet& tables, QWidget* parent)
    : CNameDlg(QString(), 256, true, parent), m_tables(tables)
{
}

void CColumnPresetNameDlg::OnOK()
{
    // Comes before the test, which looks at m_name and not at the edit field.
    ReadName();
    if (HasPresetNamed(m_tables.ColpresetTable, m_name)) {
        AfxMessageBox(Text(u"ids_errsamename"), MB_ICONINFORMATION);
        return;
    }
    CNameDlg::OnOK();
}

// Holds a reference to the caller's vector, which must outlive the dialog; OnRename changes that
// vector only after DoModal has returned.
CColpresetRenameDlg::CColpresetRenameDlg(const QString& oldName, const std::vector<Colpreset>& presets,
                                         QWidget* parent)
    : CNameDlg(oldName, 260, true, parent), m_oldName(oldName), m_presets(presets)
{
}

void CColpresetRenameDlg::OnOK()
{
    ReadName();
    // The old name is itself still in m_presets, so without the first condition confirming it
    // unchanged would be refused. With presets A and B, renaming A to A passes and A to B is
    // refused.
    if ((m_oldName.isEmpty() || m_name != m_oldName) && HasPresetNamed(&m_presets, m_name)) {
        AfxMessageBox(Text(u"ids_errsamename"), MB_ICONINFORMATION);
        return;
    }
    CNameDlg::OnOK();
}

// A null preset table becomes an empty working copy, so the other methods need no null test.
CColpresetManDlg::CColpresetManDlg(MeasureTableSet& tables, QWidget* parent)
    : CResizableDialog(parent), m_tables(tables),
      m_presets(tables.ColpresetTable ? *tables.ColpresetTable : std::vector<Colpreset>{}),
      m_list(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("Management"));
    resize(DpiScaleX(420), DpiScaleY(280));
    m_list->setObjectName(ControlName(kListId));
    // At a width of 420 the list spans x 8 to 304 and the buttons 312 to 412, which leaves 8
    // pixels on either side of them.
    m_list->setGeometry(8, 8, width() - 124, height() - 16);
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setColumnCount(2);
    m_list->header()->setStretchLastSection(false);
    m_list->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(mid);"
                                         " border-bottom: 1px solid palette(mid); }"));
    const struct
    {
        int id;
        const char* text;
        int y;
    } buttons[] = {{kRenameId, "Rename...", 8}, {kRemoveId, "Remove", 42}, {IDOK, "OK", height() - 76},
                   {IDCANCEL, "Cancel", height() - 42}};
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        button->setObjectName(ControlName(b.id));
        button->setGeometry(width() - 108, b.y, 100, 26);
        // Qt makes dialog buttons auto-default unless told otherwise; with this off, a focused
        // Remove does not take over the Enter key from OK.
        button->setAutoDefault(b.id == IDOK);
        button->setDefault(b.id == IDOK);
    }
    connect(Item<QPushButton>(kRenameId), &QPushButton::clicked, this, &CColpresetManDlg::OnRename);
    connect(Item<QPushButton>(kRemoveId), &QPushButton::clicked, this, &CColpresetManDlg::OnRemove);
    connect(Item<QPushButton>(IDOK), &QPushButton::clicked, this, &QDialog::accept);
    connect(Item<QPushButton>(IDCANCEL), &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CColpresetManDlg::UpdateButtons);
}

void CColpresetManDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_COLPRESETMAN"));
    AnchorDlgItem(kListId, kAnchorTopLeft, kAnchorBottomRight);
    AnchorDlgItem(kRenameId, kAnchorTopRight);
    AnchorDlgItem(kRemoveId, kAnchorTopRight);
    AnchorDlgItem(IDOK, kAnchorBottomRight);
    AnchorDlgItem(IDCANCEL, kAnchorBottomRight);
    m_list->setHeaderLabels({Text(u"ids_index"), Text(u"ids_name")});
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_list->setColumnWidth(0, DpiScaleX(50));
    // The name column gets what the index column and a vertical scroll bar leave, and never a
    // negative width.
    m_list->setColumnWidth(1, std::max(0, m_list->viewport()->width() - DpiScaleX(50) - scrollBar - 8));
    FillList();
}

void CColpresetManDlg::FillList()
{
    m_list->clear();
    for (std::size_t i = 0; i < m_presets.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_list, {QString::number(i + 1), m_presets[i].name});
        item->setToolTip(1, m_presets[i].name);
    }
    UpdateButtons();
}

// The list allows several rows to be selected, but the commands work on one: none or several give
// -1, which also disables both buttons.
int CColpresetManDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.size() == 1 ? m_list->indexOfTopLevelItem(selected.front()) : -1;
}

void CColpresetManDlg::UpdateButtons()
{
    const bool one = SelectedRow() >= 0;
    Item<QPushButton>(kRenameId)->setEnabled(one);
    Item<QPushButton>(kRemoveId)->setEnabled(one);
}

void CColpresetManDlg::OnRename()
{
    const int row = SelectedRow();
    if (row < 0 || row >= int(m_presets.size()))
        return;
    CColpresetRenameDlg dialog(m_presets[std::size_t(row)].name, m_presets, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_presets[std::size_t(row)].name = dialog.Name();
    m_list->topLevelItem(row)->setText(1, dialog.Name());
}

void CColpresetManDlg::OnRemove()
{
    const int row = SelectedRow();
    if (row < 0 || row >= int(m_presets.size()))
        return;
    m_presets.erase(m_presets.begin() + row);
    // Filled again rather than losing one row, because the index column changes: with the first of
    // three presets gone, rows 2 and 3 become 1 and 2.
    FillList();
}

void CColpresetManDlg::OnOK()
{
    // A reference to the pointer itself, so that deleting or creating the list reaches the table
    // set. An empty list is kept as null.
    std::vector<Colpreset>*& table = m_tables.ColpresetTable;
    if (table) {
        if (m_presets.empty()) {
            delete table;
            table = nullptr;
        } else {
            // Swapping keeps the vector object at its address; the old presets end up in m_presets
            // and go with the dialog.
            table->swap(m_presets);
        }
    } else if (!m_presets.empty()) {
        table = new std::vector<Colpreset>(std::move(m_presets));
    }
    // Saves from the table set, so it has to follow the exchange above.
    SaveColumnPresets(m_tables);
    CResizableDialog::OnOK();
}

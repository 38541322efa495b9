/*
 * Edits a table of magnifications through a list and a column of buttons. The commands work on
 * m_table, a copy on the heap, and then bring the list into line, so that row i shows entry i and
 * a selected row can be used as a table index. The global table from Magnifications() is replaced
 * in OnOK alone; Cancel leaves it as it was. OnItemChanged enables the buttons that depend on the
 * selected row, UpdateButtons those that depend on whether the table has entries.
 */
#include "measure/settings/MagDlg.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/settings/CalibrationText.h"
#include "measure/settings/MagEditDlg.h"
#include "measure/settings/MagnificationList.h"
#include "platform/Dpi.h"
#include "ui/FileFilter.h"
#include "ui/NamedControls.h"
#include "ui/Texts.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include <cstring>

namespace {

const QString kMagnFilter = QStringLiteral("Magn Files|*.magn");

// The file chooser m_chooseFile starts with. An empty string means that the user cancelled, and
// callers then stop without a message.
QString RunFileDialog(QWidget* parent, bool save, const QString& defaultName)
{
    QFileDialog dialog(parent);
    dialog.setNameFilters(QtNameFilters(MakeFileFilter(kMagnFilter)));
    // A name typed without an extension gets this one: "lab" is saved as "lab.magn".
    dialog.setDefaultSuffix(QStringLiteral("magn"));
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.selectFile(defaultName);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

} // namespace

CMagDlg::CMagDlg(QWidget* parent)
    : CResizableDialog(parent),
      m_table(std::make_unique<MagnificationTable>()),
      m_chooseFile(RunFileDialog),
      m_list(Named(new QTreeWidget(this), kListId)),
      m_down(Named(new QPushButton(this), kDownId)),
      m_up(Named(new QPushButton(this), kUpId)),
      m_delete(Named(new QPushButton(this), kDeleteId)),
      m_clearAll(Named(new QPushButton(this), kClearAllId)),
      m_edit(Named(new QPushButton(this), kEditId)),
      m_export(Named(new QPushButton(this), kExportId)),
      m_import(Named(new QPushButton(this), kImportId)),
      m_ok(Named(new QPushButton(this), IDOK)),
      m_cancel(Named(new QPushButton(this), IDCANCEL))
{
    // A table of zero bytes is an empty one; OnClearAll empties it the same way. Writing over the
    // entries like this requires them to be plain data.
    std::memset(static_cast<void*>(m_table->data()), 0, sizeof(MagnificationTable));

    // The opening size; the anchors of OnInitDialog keep the controls in place as
    // the dialog grows.
    const int margin = DpiScaleX(7), gap = DpiScaleY(4);
    const int buttonWidth = DpiScaleX(88), buttonHeight = DpiScaleY(26);
    const QSize client(DpiScaleX(440), DpiScaleY(340));
    resize(client);
    // At 96 dpi the buttons start at 440 - 7 - 88 = 345 and the list is 345 - 14 = 331 wide, so it
    // ends 7 pixels before them.
    const int buttonLeft = client.width() - margin - buttonWidth;
    m_list->setGeometry(margin, margin, buttonLeft - 2 * margin, client.height() - 2 * margin);
    m_ok->setGeometry(buttonLeft, margin, buttonWidth, buttonHeight);
    m_cancel->setGeometry(buttonLeft, margin + buttonHeight + gap, buttonWidth, buttonHeight);
    // The lower buttons stand from the bottom up.
    int y = client.height() - margin - buttonHeight;
    // Listed from the bottom up: at 96 dpi Import stands at y 307 and each next button 30 higher,
    // which puts Clear All at 127, clear of Cancel, which ends at 63.
    for (QPushButton* b : {m_import, m_export, m_down, m_up, m_delete, m_edit, m_clearAll}) {
        b->setGeometry(buttonLeft, y, buttonWidth, buttonHeight);
        y -= buttonHeight + gap;
    }
    m_ok->setDefault(true);
    // Keeps Enter on OK even when one of these buttons has the focus.
    for (QPushButton* b : {m_down, m_up, m_delete, m_clearAll, m_edit, m_export, m_import, m_cancel})
        b->setAutoDefault(false);

    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(2);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double click opens the edit dialog, so the list must not start its own editor in the cell.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformRowHeights(true);

    connect(m_ok, &QPushButton::clicked, this, &CMagDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CMagDlg::reject);
    connect(m_edit, &QPushButton::clicked, this, &CMagDlg::OnEdit);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CMagDlg::OnEdit);
    connect(m_delete, &QPushButton::clicked, this, &CMagDlg::OnDelete);
    connect(m_clearAll, &QPushButton::clicked, this, &CMagDlg::OnClearAll);
    connect(m_up, &QPushButton::clicked, this, &CMagDlg::OnUp);
    connect(m_down, &QPushButton::clicked, this, &CMagDlg::OnDown);
    connect(m_export, &QPushButton::clicked, this, &CMagDlg::OnExport);
    connect(m_import, &QPushButton::clicked, this, &CMagDlg::OnImport);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CMagDlg::OnItemChanged);
}

CMagDlg::~CMagDlg() = default;

void CMagDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_MAG"));
    // The list grows with the dialog in both directions; OK and Cancel follow the right edge, the
    // other buttons the lower right corner.
    AnchorControl(m_list, 0, 0, 100, 100);
    for (QPushButton* b : {m_ok, m_cancel})
        AnchorControl(b, 100, 0);
    for (QPushButton* b : {m_clearAll, m_delete, m_up, m_down, m_edit, m_export, m_import})
        AnchorControl(b, 100, 100);

    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({Text(u"ids_name"), Text(u"ids_res")});
    m_list->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    const int scrollWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Room for a vertical scroll bar is taken off first, so that a long list does not need a
    // horizontal one as well.
    const int columnWidth = (m_list->viewport()->width() - DpiScaleX(4) - scrollWidth) / 2;
    m_list->setColumnWidth(0, columnWidth);
    m_list->setColumnWidth(1, columnWidth);

    for (QPushButton* b : {m_delete, m_up, m_down, m_edit})
        b->setEnabled(false);
    FillList();
    UpdateButtons();
}

void CMagDlg::FillList()
{
    // Clearing the list can change the selection; the blocker keeps OnItemChanged from running on
    // a half-built list, and it is called once at the end instead.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    // Used entries are taken from the front of the table without gaps, which is what makes rows
    // and table indexes agree.
    const int used = UsedMagnificationCount(*m_table);
    const int decimals = MeasureOptions().decimals;
    for (int i = 0; i < used; ++i) {
        const MagEntry& entry = (*m_table)[std::size_t(i)];
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, MagnificationName(entry));
        item->setText(1, FormatFixedDecimals(entry.resolution, decimals, MeasureOptions().decimalSeparator));
        item->setTextAlignment(1, Qt::AlignCenter);
    }
    m_clearAll->setEnabled(m_list->topLevelItemCount() > 0);
    OnItemChanged();
}

int CMagDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.front());
}

// A row that does not exist selects nothing, but the buttons are still brought up to date.
void CMagDlg::SelectRow(int row)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(row)) {
        m_list->setCurrentItem(item);
        item->setSelected(true);
        m_list->setFocus();
    }
    OnItemChanged();
}

void CMagDlg::OnItemChanged()
{
    const int row = SelectedRow();
    const int rows = m_list->topLevelItemCount();
    m_delete->setEnabled(row >= 0);
    m_edit->setEnabled(row >= 0);
    // With three rows, the first can only move down and the last only up; a single row can do
    // neither.
    m_up->setEnabled(row >= 0 && rows >= 2 && row > 0);
    m_down->setEnabled(row >= 0 && rows >= 2 && row < rows - 1);
}

void CMagDlg::UpdateButtons()
{
    const bool any = UsedMagnificationCount(*m_table) > 0;
    m_export->setEnabled(any);
    m_clearAll->setEnabled(any);
}

void CMagDlg::OnEdit()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // Gets the working table itself and the row, so after OK the entry already has its new values
    // and only the texts of that row are renewed.
    CMagEditDlg dialog(*m_table, row, this);
    if (dialog.DoModal() != IDOK)
        return;
    const MagEntry& entry = (*m_table)[std::size_t(row)];
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    item->setText(0, MagnificationName(entry));
    const MeasureSettings& options = MeasureOptions();
    item->setText(1, FormatFixedDecimals(entry.resolution, options.decimals, options.decimalSeparator));
}

void CMagDlg::OnDelete()
{
    const int row = SelectedRow();
    if (row < 0 || AfxMessageBox(Text(u"ids_deleteitem"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Table and list drop the same row, which keeps the later rows and entries matched.
    DeleteMagnification(*m_table, row);
    {
        const QSignalBlocker blocker(m_list);
        // Taking an item out hands its ownership to the caller, hence the delete. Qt may move the
        // selection to a neighbour, so it is cleared below: a second Delete needs a new choice by
        // the user.
        delete m_list->takeTopLevelItem(row);
        m_list->clearSelection();
    }
    OnItemChanged();
    UpdateButtons();
}

void CMagDlg::OnClearAll()
{
    if (AfxMessageBox(Text(u"ids_deleteallitem"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    std::memset(static_cast<void*>(m_table->data()), 0, sizeof(MagnificationTable));
    FillList();
    UpdateButtons();
}

// Moves the selected entry by one place, with step -1 for up and 1 for down. When the swap is
// refused, list and selection stay as they are.
void CMagDlg::MoveSelected(int step)
{
    const int row = SelectedRow();
    if (row < 0 || !SwapMagnifications(*m_table, row, row + step))
        return;
    FillList();
    // Filling the list loses the selection, so the entry is selected again at its new place and
    // repeated clicks keep moving it: from row 2, Up leads to row 1 and then to row 0.
    SelectRow(row + step);
    UpdateButtons();
}

void CMagDlg::OnUp() { MoveSelected(-1); }
void CMagDlg::OnDown() { MoveSelected(1); }

void CMagDlg::OnExport()
{
    const QString path = ChooseFile()(this, true, Brand().productName);
    if (path.isEmpty())
        return;
    // The exported file names no current magnification of its own: index 0.
    if (!WriteMagnificationFile(*m_table, 0, path))
        AfxMessageBox(Text(u"ids_errorfile"), MB_OK | MB_ICONSTOP);
}

void CMagDlg::OnImport()
{
    // An empty table has nothing to lose, so the question is asked only when entries would be
    // replaced.
    if (UsedMagnificationCount(*m_table) > 0
        && AfxMessageBox(Text(u"ids_magimport"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const QString path = ChooseFile()(this, false, QString());
    if (path.isEmpty())
        return;
    // A file that cannot be read leaves the working table as it was.
    auto imported = std::make_unique<MagnificationTable>();
    // Receives the index stored in the file; the import takes over the entries alone.
    int index = -1;
    if (!ReadMagnificationFile(*imported, index, path)) {
        AfxMessageBox(Text(u"ids_errorfile"), MB_OK | MB_ICONSTOP);
        return;
    }
    *m_table = *imported;
    // The imported entries replace the former ones rather than joining them, so the whole list is
    // built again.
    FillList();
    UpdateButtons();
}

void CMagDlg::OnOK()
{
    EndDialog(IDOK);
    // Copies the table whole, unused entries included, so entries deleted in the dialog disappear
    // from the global table too.
    Magnifications() = *m_table;
}

/*
 * Edits a list of target names on a property page, working on a private copy until it is applied.
 * The buttons change m_targets and mark the page modified, and Fill rebuilds the visible list from
 * it, so row i of the list is always entry i of m_targets. Names and file paths come from askName
 * and askFile, which start out as the dialogs defined here. OnApply compares the copy with the
 * application's list and, if they differ, hands it over through the optional service callbacks.
 */
#include "capture/TargetPage.h"

#include "core/Magnifications.h"
#include "core/TextFormat.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "ui/FileFilter.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString TargetPageStr(const char* key) { return parlo_string(QString::fromLatin1(key)); }

const QString kTargetFilter = QStringLiteral("Target Files|*.tgt");
const QString kTargetExtension = QStringLiteral("tgt");

// Returns the chosen path, or an empty string after a cancel, which the callers take as nothing to
// do. The default suffix completes a typed name that has none.
QString AskTargetFile(bool save, QWidget* owner)
{
    QFileDialog dialog(owner);
    dialog.setNameFilters(QtNameFilters(MakeFileFilter(kTargetFilter)));
    dialog.setDefaultSuffix(kTargetExtension);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

// Leaves name untouched unless the dialog was accepted.
bool AskTargetName(QString& name, QWidget* owner)
{
    CTargetNameDlg dialog(owner);
    if (dialog.DoModal() != IDOK)
        return false;
    name = dialog.Name();
    return true;
}

} // namespace

// ---------------------------------------------------------------------------

CTargetNameDlg::CTargetNameDlg(QWidget* parent) : CDialog(parent)
{
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(ControlName(kName));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    // This call supplies m_ok, so it has to come before the first use of that pointer below.
    layout->addWidget(MakeOkCancelButtons(&m_ok));
    // The edit starts empty and textChanged has not fired yet, so the button is disabled by hand.
    m_ok->setEnabled(false);
    connect(m_edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_ok->setEnabled(!text.trimmed().isEmpty()); });
}

void CTargetNameDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_NAME"));
    setWindowTitle(TargetPageStr("ids_target"));
    m_edit->setFocus();
}

// Repeats the blank test, so acceptance does not depend on the button's state. The stored name is
// trimmed, and m_name changes only on acceptance.
void CTargetNameDlg::OnOK()
{
    const QString name = m_edit->text().trimmed();
    if (name.isEmpty())
        return;
    m_name = name;
    CDialog::OnOK();
}

// ---------------------------------------------------------------------------

CTargetPage::CTargetPage(const QStringList& targets, TargetPageServices services, QWidget* parent)
    : CMFCPropertyPage(parent), askName(&AskTargetName), askFile(&AskTargetFile), m_targets(targets),
      m_services(std::move(services))
{
    SetCaption(TargetPageStr("ids_target"));
    auto* layout = new QGridLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QString::number(kList));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAlternatingRowColors(false);
    // The list spans seven rows: six beside the buttons and one empty row, whose stretch keeps the
    // buttons at the top.
    layout->addWidget(m_list, 0, 0, 7, 1);
    const std::pair<int, const char*> buttons[] = {{kAdd, "Add..."},       {kRemove, "Remove"},
                                                    {kUp, "Up"},           {kDown, "Down"},
                                                    {kImport, "Import..."}, {kExport, "Export..."}};
    int row = 0;
    for (const auto& [id, text] : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        // The id doubles as the object name, which is how Button finds the widget again. The names
        // must be set before the connections below are made.
        button->setObjectName(QString::number(id));
        layout->addWidget(button, row++, 1);
    }
    layout->setRowStretch(row, 1);
    connect(Button(kAdd), &QPushButton::clicked, this, &CTargetPage::OnAdd);
    connect(Button(kRemove), &QPushButton::clicked, this, &CTargetPage::OnRemove);
    connect(Button(kUp), &QPushButton::clicked, this, &CTargetPage::OnUp);
    connect(Button(kDown), &QPushButton::clicked, this, &CTargetPage::OnDown);
    connect(Button(kImport), &QPushButton::clicked, this, &CTargetPage::OnImport);
    connect(Button(kExport), &QPushButton::clicked, this, &CTargetPage::OnExport);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CTargetPage::UpdateButtons);
    // Comes last because it ends in UpdateButtons, which uses the buttons without a null test.
    Fill();
}

QPushButton* CTargetPage::Button(int id) const { return findChild<QPushButton*>(QString::number(id)); }

void CTargetPage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_TARGET"));
    m_list->setHeaderLabels({TargetPageStr("ids_index"), TargetPageStr("ids_name")});
    const int index = DpiScaleX(50);
    m_list->setColumnWidth(0, index);
    const int scrollBar = m_list->horizontalScrollBar()->sizeHint().height();
    // The name column takes what the index column, a scroll bar's thickness and 8 pixels leave
    // over, but never less than 0. A viewport of 300 with an index column of 50 and a bar of 16
    // gives 226.
    m_list->setColumnWidth(1, std::max(0, m_list->viewport()->width() - index - scrollBar - 8));
    Fill();
}

// Rebuilds the rows with numbers counted from 1 and selects row select; a value outside the list
// selects nothing.
void CTargetPage::Fill(int select)
{
    // Clearing and selecting would otherwise emit itemSelectionChanged and run UpdateButtons on a
    // half-built list. It is called once at the end instead.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (int i = 0; i < m_targets.size(); ++i)
        m_list->addTopLevelItem(new QTreeWidgetItem({QString::number(i + 1), m_targets[i]}));
    if (select >= 0 && select < m_list->topLevelItemCount()) {
        QTreeWidgetItem* item = m_list->topLevelItem(select);
        item->setSelected(true);
        m_list->setCurrentItem(item);
    }
    UpdateButtons();
}

// The list allows several rows to be selected, but the edit commands act on one. No selection and
// a multiple selection both give -1.
int CTargetPage::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.size() == 1 ? m_list->indexOfTopLevelItem(selected.front()) : -1;
}

void CTargetPage::UpdateButtons()
{
    const bool one = SelectedRow() >= 0;
    Button(kRemove)->setEnabled(one);
    // Moving needs a second row to swap with. The ends of the list are not considered here: OnUp
    // and OnDown ignore a move past them.
    Button(kUp)->setEnabled(one && m_targets.size() >= 2);
    Button(kDown)->setEnabled(one && m_targets.size() >= 2);
}

void CTargetPage::OnAdd()
{
    QString name;
    if (!askName(name, this))
        return;
    // Case matters in this comparison, so "Moon" and "moon" can both be in the list.
    if (m_targets.contains(name, Qt::CaseSensitive)) {
        AfxMessageBox(FillTextFields(TargetPageStr("ids_sametarget"), {name}), MB_ICONINFORMATION);
        return;
    }
    m_targets.append(name);
    // The name is already appended, so the new size is the row's number counted from 1.
    m_list->addTopLevelItem(new QTreeWidgetItem({QString::number(m_targets.size()), name}));
    SetModified(true);
}

void CTargetPage::OnRemove()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    m_targets.removeAt(row);
    // A full rebuild, because the rows after the removed one need new numbers.
    Fill();
    SetModified(true);
}

// Both rows must be valid, which OnUp and OnDown check first. The selection follows the moved name
// to its new row, so pressing the button again moves it further.
void CTargetPage::Swap(int row, int other)
{
    m_targets.swapItemsAt(row, other);
    Fill(other);
    SetModified(true);
}

void CTargetPage::OnUp()
{
    const int row = SelectedRow();
    // One test covers both the first row and the -1 of no single selection.
    if (row > 0)
        Swap(row, row - 1);
}

void CTargetPage::OnDown()
{
    const int row = SelectedRow();
    // The lower bound is needed: -1 + 1 is 0 and would pass the second test in any list that is
    // not empty.
    if (row >= 0 && row + 1 < m_targets.size())
        Swap(row, row + 1);
}

void CTargetPage::OnImport()
{
    const QString path = askFile(false, this);
    if (path.isEmpty())
        return;
    // Read into a separate list, so a failed read leaves the page's names as they were. A
    // successful one replaces them and does not merge.
    QStringList read;
    if (!ReadTargetFile(path, read))
        return;
    m_targets = read;
    Fill();
    SetModified(true);
}

void CTargetPage::OnExport()
{
    // The list is written as it stands on the page, including edits not yet applied, and exporting
    // does not mark the page modified.
    const QString path = askFile(true, this);
    if (path.isEmpty())
        return;
    // A list the user believes saved must be: say so when it was not written.
    if (!WriteTargetFile(path, m_targets))
        AfxMessageBox(TargetPageStr("ids_erropenfile"), MB_ICONEXCLAMATION);
}

bool CTargetPage::OnApply()
{
    // Without the callback the application's list counts as empty, so an empty page is then taken
    // as unchanged.
    const QStringList current = m_services.appTargets ? m_services.appTargets() : QStringList();
    if (current == m_targets)
        return CMFCPropertyPage::OnApply();
    // Each service may be unset and is then skipped. The application's list is replaced first,
    // then the user's file is written if its path is not empty, and the combo is refreshed last.
    if (m_services.setAppTargets)
        m_services.setAppTargets(m_targets);
    const QString file = m_services.userTargetFile ? m_services.userTargetFile() : QString();
    if (!file.isEmpty())
        WriteTargetFile(file, m_targets);
    if (m_services.refreshTargetCombo)
        m_services.refreshTargetCombo();
    return CMFCPropertyPage::OnApply();
}

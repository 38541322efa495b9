/*
 * Runs the two-page wizard and hands its answers to the creation of the database. The first page
 * takes its fields and their loading from its COdbcSourceImpl base; the second edits `columns`,
 * and its table only mirrors that vector: row i shows columns[i]. A handler therefore changes the
 * vector first, then rewrites the rows it touched. Both pages report through completeChanged,
 * which makes the wizard ask isComplete again and set Next or Finish. OnDbNew reads the pages only
 * after Finish, while the wizard object still exists.
 */
#include "database/DbSheet.h"

#include "database/DbColumnDlg.h"
#include "database/DbCreate.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString DbSheetText(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

} // namespace

CDbStep1Page::CDbStep1Page(QWidget* parent) : QWizardPage(parent)
{
    owner = this;
    setObjectName(QStringLiteral("step1"));
    setTitle(DbSheetText("ids_dbstep1"));
    auto* form = new QFormLayout;
    AddFields(form);
    auto* hint = new QLabel(QStringLiteral("Alphabets (A~Z, a~z) or digits (0~9); cannot begin with digits."), this);
    hint->setObjectName(QStringLiteral("hint"));
    // Translations run longer than the English: the sentence wraps instead of
    // being cut at the page's edge.
    hint->setWordWrap(true);
    form->addRow(QString(), hint);

    auto* autoConnect = new QCheckBox(QStringLiteral("Connect automatically when the Application startup"), this);
    autoConnect->setObjectName(QString::number(kAutoConnectId));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(autoConnect);
    layout->addStretch(1);
}

void CDbStep1Page::initializePage()
{
    // The wizard can initialise a page more than once. Only the first time loads the stored
    // settings; later ones keep what the user has entered and just recheck it.
    if (m_loaded) {
        UpdateOkState();
        return;
    }
    m_loaded = true;
    parlo_dialog(this, QStringLiteral("IDD_DBSTEP1"));
    setTitle(DbSheetText("ids_dbstep1"));
    Load();
}

bool CDbStep1Page::validatePage()
{
    return ReadControls();
}

void CDbStep1Page::EnableOk(bool enable)
{
    // The new state is stored before the signal, because the wizard calls isComplete while
    // handling it. An unchanged state sends nothing.
    if (m_complete == enable)
        return;
    m_complete = enable;
    emit completeChanged();
}

// ---------------------------------------------------------------------------

CDbStep2Page::CDbStep2Page(QWidget* parent) : QWizardPage(parent)
{
    setObjectName(QStringLiteral("step2"));
    setTitle(DbSheetText("ids_dbstep2"));
    // The fixed columns go in first and take indexes 0 to 2; the row limits in the handlers below
    // rest on that.
    AddFixedColumns(columns);

    m_list = new QTableWidget(this);
    m_list->setObjectName(QString::number(kListId));
    m_list->setColumnCount(3);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->setWordWrap(false);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(false);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->setMinimumSize(DpiScaleX(360), DpiScaleY(200));

    auto button = [this](int id, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::number(id));
        // Otherwise Enter in the dialog could press one of these buttons instead of the wizard's
        // own default button.
        b->setAutoDefault(false);
        return b;
    };
    m_add = button(kAddId, "Add...");
    m_delete = button(kDeleteId, "Delete");
    m_edit = button(kEditId, "Edit...");
    m_up = button(kUpId, "Up");
    m_down = button(kDownId, "Down");

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {m_add, m_delete, m_edit, m_up, m_down})
        side->addWidget(b);
    side->addStretch(1);
    // Finish stays disabled until the table has a column of the user's: the page
    // says so while it is.
    m_finishHint = new QLabel(DbSheetText("ids_dbneedcolumn"), this);
    m_finishHint->setObjectName(QStringLiteral("finishHint"));
    m_finishHint->setWordWrap(true);
    auto* row = new QHBoxLayout;
    row->addWidget(m_list, 1);
    row->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(m_finishHint);

    connect(m_add, &QPushButton::clicked, this, &CDbStep2Page::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &CDbStep2Page::OnDelete);
    connect(m_edit, &QPushButton::clicked, this, &CDbStep2Page::OnEdit);
    connect(m_up, &QPushButton::clicked, this, &CDbStep2Page::OnUp);
    connect(m_down, &QPushButton::clicked, this, &CDbStep2Page::OnDown);
    connect(m_list, &QTableWidget::itemSelectionChanged, this, &CDbStep2Page::UpdateButtons);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this] { OnEdit(); });
}

QPushButton* CDbStep2Page::Button(int id) const
{
    return findChild<QPushButton*>(QString::number(id));
}

void CDbStep2Page::initializePage()
{
    // An empty table marks the first visit. After Back and Next the rows are still there and match
    // `columns`, so the user's columns survive.
    if (m_list->rowCount() == 0) {
        parlo_dialog(this, QStringLiteral("IDD_DBSTEP2"));
        setTitle(DbSheetText("ids_dbstep2"));
        m_list->setHorizontalHeaderLabels({QStringLiteral("ID"), DbSheetText("ids_name"), DbSheetText("ids_type")});
        FillRows();
        SizeColumns();
    }
    UpdateButtons();
}

void CDbStep2Page::resizeEvent(QResizeEvent* event)
{
    QWizardPage::resizeEvent(event);
    SizeColumns();
}

// The result is the same with and without a vertical scroll bar, so the columns don't jump when it
// appears. With a bar of 17 and a scaled margin of 8, a viewport of 400 gives (400 - 8 - 17) / 3 =
// 125; once the bar shows, the viewport is 383 and (383 + 17 - 8 - 17) / 3 is 125 again. A very
// narrow page gives 0, not a negative width.
void CDbStep2Page::SizeColumns()
{
    // Each column takes a third of the usable width.
    const int usable = m_list->viewport()->width() + (m_list->verticalScrollBar()->isVisible()
                                                          ? m_list->verticalScrollBar()->width()
                                                          : 0) -
                       DpiScaleX(8) - m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int i = 0; i < 3; ++i)
        m_list->setColumnWidth(i, std::max(0, usable / 3));
}

// Gives -1 unless exactly one row is selected. The handlers' lower limits turn -1 away together
// with the rows they don't accept.
int CDbStep2Page::SelectedRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = m_list->selectedRanges();
    if (ranges.size() != 1 || ranges.front().rowCount() != 1)
        return -1;
    return ranges.front().topRow();
}

void CDbStep2Page::WriteRow(int row)
{
    const DbColumn& column = columns[std::size_t(row)];
    const QString texts[3] = {column.name, column.title, DbTypeDisplayName(column.type)};
    for (int i = 0; i < 3; ++i) {
        // Items already in the table are reused, so the same call fills a new row and refreshes
        // one after an edit or a swap.
        QTableWidgetItem* item = m_list->item(row, i);
        if (!item) {
            item = new QTableWidgetItem;
            m_list->setItem(row, i, item);
        }
        item->setText(texts[i]);
    }
}

void CDbStep2Page::FillRows()
{
    m_list->setRowCount(int(columns.size()));
    for (int row = 0; row < int(columns.size()); ++row)
        WriteRow(row);
}

void CDbStep2Page::SelectRow(int row)
{
    m_list->clearSelection();
    m_list->setCurrentCell(row, 0);
    m_list->selectRow(row);
    m_list->setFocus();
}

// The fixed rows 0 to 2 can be edited but neither deleted nor moved. Row 3 is the first user
// column and can't go up, as that would put it among the fixed ones. With 5 columns, row 3 allows
// Delete and Down, row 4 Delete and Up.
void CDbStep2Page::UpdateButtons()
{
    const int i = SelectedRow();
    const int count = int(columns.size());
    m_edit->setEnabled(i >= 0);
    m_delete->setEnabled(i > 2);
    m_up->setEnabled(i > 3);
    m_down->setEnabled(i > 2 && i + 1 < count);
    m_finishHint->setVisible(!isComplete());
}

void CDbStep2Page::AppendColumn(const DbColumn& column)
{
    // WriteRow reads the vector and needs the table row to exist, so both grow before it runs. The
    // fourth column is the one that completes the page.
    columns.push_back(column);
    m_list->setRowCount(int(columns.size()));
    WriteRow(int(columns.size()) - 1);
    UpdateButtons();
    emit completeChanged();
}

void CDbStep2Page::OnAdd()
{
    DbColumn column;
    // The index -1 says that no existing column is being edited; OnEdit passes its row there.
    CDbColumnDlg dialog(true, columns, column, -1, this);
    if (dialog.DoModal() == IDOK)
        AppendColumn(column);
}

void CDbStep2Page::OnEdit()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The dialog works on a copy, so Cancel leaves the column as it was. The number of columns
    // stays the same, hence no completeChanged.
    DbColumn copy = columns[std::size_t(row)];
    CDbColumnDlg dialog(true, columns, copy, row, this);
    if (dialog.DoModal() != IDOK)
        return;
    columns[std::size_t(row)] = copy;
    WriteRow(row);
}

void CDbStep2Page::OnDelete()
{
    const int row = SelectedRow();
    if (row < 3)
        return;
    columns.erase(columns.begin() + row);
    // The next column moves into the deleted row's place. Clearing the selection keeps a second
    // press of Delete from removing it unasked; all rows are rewritten because those below have
    // shifted.
    m_list->clearSelection();
    FillRows();
    UpdateButtons();
    emit completeChanged();
}

void CDbStep2Page::OnUp()
{
    const int row = SelectedRow();
    // Row 4 is the first that can move up: it swaps with row 3 and stays among the user's columns.
    if (row < 4)
        return;
    std::swap(columns[std::size_t(row)], columns[std::size_t(row - 1)]);
    WriteRow(row);
    WriteRow(row - 1);
    // The selection follows the moved column, so pressing Up again carries the same one further.
    SelectRow(row - 1);
    UpdateButtons();
}

void CDbStep2Page::OnDown()
{
    const int row = SelectedRow();
    // The last row has nothing below it to swap with.
    if (row < 3 || row + 1 >= int(columns.size()))
        return;
    std::swap(columns[std::size_t(row)], columns[std::size_t(row + 1)]);
    WriteRow(row);
    WriteRow(row + 1);
    SelectRow(row + 1);
    UpdateButtons();
}

// ---------------------------------------------------------------------------

CDbSheet::CDbSheet(QWidget* parent) : QWizard(parent), m_step1(new CDbStep1Page), m_step2(new CDbStep2Page)
{
    setWindowTitle(DbSheetText("ids_db"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage, false);
    // The pages are created without a parent; addPage hands them to the wizard, which then deletes
    // them. The order of the calls is the order of the pages.
    addPage(m_step1);
    addPage(m_step2);
}

int CDbSheet::DoModal()
{
    return exec() == QDialog::Accepted ? kWizardFinish : IDCANCEL;
}

void OnDbNew(DbSession& session)
{
    CDbSheet sheet(QApplication::activeWindow());
    if (sheet.DoModal() != kWizardFinish)
        return;
    // A reference into the wizard: `sheet` must outlive the creation below, which reads both
    // pages.
    const CDbStep1Page& source = *sheet.Step1();
    source.Save();
    // Creates the database on its server where needed, then the schema.
    CreateImageDatabase(session, source, sheet.Step2()->columns);
}

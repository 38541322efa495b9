/*
 * Modal dialogs that edit the measurement types, column types, row types and script objects. The
 * four list dialogs work on a copy of their table's records, so Cancel leaves the table as it was.
 * Add opens a smaller dialog for the new record; Delete takes the same position out of the widget
 * and the record list, or, for script objects, the record with the row's GUID. On OK the
 * measurement types and script objects are installed and saved, and the measurement rows are
 * rebuilt; the column and row dialogs leave the result in their own lists.
 */
#include "measure/settings/TableEditDlgs.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureRows.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/ScriptDefinitions.h"
#include "measure/panes/MeasureList.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/settings/LuaDlg.h"
#include "measure/settings/MeasureTableEdit.h"
#include "measure/settings/MeasureTableFiles.h"
#include "platform/Dpi.h"
#include "ui/Texts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The button gets no text and no connection here, only the name that CDialog derives from its id.
// The dialogs' Button() functions ask for it by the same id.
QPushButton* NamedButton(QWidget* parent, int id)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(CDialog::ControlName(id));
    return button;
}

// A list in report view with grid-like rows, whole-row selection and tips for cut
// texts.
QTreeWidget* MakeReportList(QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(CDialog::ControlName(1136));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setTextElideMode(Qt::ElideRight);
    // The last column must not stretch, or it would override the widths that the dialogs set in
    // showEvent().
    list->header()->setStretchLastSection(false);
    list->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(mid);"
                                       " border-bottom: 1px solid palette(mid); }"));
    return list;
}

// The width left for the columns of a report list: the client width less a margin
// and the vertical scroll bar.
int ColumnSpace(const QTreeWidget* list, int margin96)
{
    // The scroll bar's width is taken off even while no bar is shown, so that the columns still
    // fit when more rows bring one up. With a viewport of 400 pixels, a scaled margin of 8 and a
    // bar of 17, 375 pixels are left.
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return std::max(0, list->viewport()->width() - DpiScaleX(margin96) - scrollBar);
}

// The list and its buttons beside it, OK and Cancel below.
void LayOut(CDialog* dialog, QWidget* list, std::initializer_list<QPushButton*> buttons)
{
    auto* side = new QVBoxLayout;
    for (QPushButton* button : buttons)
        side->addWidget(button);
    side->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(list, 1);
    row->addLayout(side);
    // CAddMeatypeDlg comes with a layout that already holds its name row, and the list goes below
    // that. For the other dialogs the layout is made here, which is why they can call
    // layout()->addWidget() only after LayOut().
    auto* layout = qobject_cast<QVBoxLayout*>(dialog->layout());
    if (!layout)
        layout = new QVBoxLayout(dialog);
    layout->addLayout(row, 1);
}

// The kinds of a measurement type by name, joined with "; ".
QString KindNames(const std::vector<std::int32_t>& kinds)
{
    QStringList names;
    for (std::int32_t kind : kinds)
        names << GetShapeKindName(kind);
    return names.join(QStringLiteral("; "));
}

bool IsBuiltInColumnTitle(const QString& name)
{
    // A title is compared in the form parlo_string() returns, not by its key, and case counts.
    for (int kind = 0; kind < 26; ++kind)
        if (parlo_string(ColumnKindName(kind)) == name)
            return true;
    return false;
}

} // namespace

void RebuildMeasureRows()
{
    // The caches are cleared even when there is no pane. The rows have to be rebuilt after that,
    // or they could be filled from results of the former scripts, and the selected shape is looked
    // up only in the finished rows.
    ClearScriptCaches();
    CMeasurementPane* pane = CMeasurementPane::Instance();
    if (CMeasureList* list = pane ? pane->List() : nullptr) {
        list->RebuildRows();
        list->TrackSelectedShape();
    }
}

QString ScriptColumnText(const Luaobj& script)
{
    return LuaObjectDisplayName(script);
}

QString ScriptObjectText(const Luaobj& script)
{
    // The measurement type wins over the row type, and the object kind counts only when both
    // pointers are null. The names are read through the pointers, so the records they point to
    // must still exist.
    if (script.measurementType)
        return script.measurementType->name;
    if (script.rowType)
        return script.rowType->name;
    return GetShapeKindName(script.objectKind);
}

// ---- object kinds ----

CLuaobjDlg::CLuaobjDlg(QWidget* parent) : CDialog(parent), m_list(new QListWidget(this))
{
    m_list->setObjectName(ControlName(kListId));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(MakeOkCancelButtons());
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

void CLuaobjDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_LUAOBJ"));
    for (std::int32_t kind : kLuaobjObjectKinds) {
        auto* item = new QListWidgetItem(GetShapeKindName(kind), m_list);
        // The kind travels with the item, so OnOK() needs neither the row number nor the displayed
        // name to find it.
        item->setData(Qt::UserRole, kind);
    }
    // The fourth kind is selected from the start, so OK works without a click in the list.
    m_list->setCurrentRow(3);
}

void CLuaobjDlg::OnOK()
{
    const QListWidgetItem* item = m_list->currentItem();
    // An item can be current without being selected, for example after a Ctrl+click on it. OK then
    // does nothing and the dialog stays open.
    if (!item || !item->isSelected())
        return;
    m_kind = item->data(Qt::UserRole).toInt();
    CDialog::OnOK();
}

// ---- new measurement type ----

CAddMeatypeDlg::CAddMeatypeDlg(const MeasureTableSet& tables, QWidget* parent)
    : CDialog(parent), m_tables(tables), m_list(new QListWidget(this))
{
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("nameLabel"));
    auto* name = new QLineEdit(this);
    name->setObjectName(ControlName(kNameId));
    m_list->setObjectName(ControlName(kListId));
    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(label);
    nameRow->addWidget(name, 1);
    layout->addLayout(nameRow);
    LayOut(this, m_list, {NamedButton(this, kAddId), NamedButton(this, kDeleteId)});
    // This call sets m_ok, which UpdateOk() uses without a null check, so it must come before the
    // name field can report a change.
    layout->addWidget(MakeOkCancelButtons(&m_ok));
    connect(Button(kAddId), &QPushButton::clicked, this, &CAddMeatypeDlg::OnAdd);
    connect(Button(kDeleteId), &QPushButton::clicked, this, &CAddMeatypeDlg::OnDelete);
    connect(m_list, &QListWidget::itemSelectionChanged, this,
            [this] { Button(kDeleteId)->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(name, &QLineEdit::textChanged, this, &CAddMeatypeDlg::UpdateOk);
}

QPushButton* CAddMeatypeDlg::Button(int id) const
{
    return Item<QPushButton>(id);
}

void CAddMeatypeDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_ADDMEATYPE"));
    Button(kDeleteId)->setEnabled(false);
    UpdateOk();
}

void CAddMeatypeDlg::UpdateOk()
{
    // OK needs a name that is more than blanks and at least two kinds. With one kind in the list
    // it stays disabled; adding a second enables it, and deleting one of the two disables it
    // again.
    m_ok->setEnabled(!Item<QLineEdit>(kNameId)->text().trimmed().isEmpty() && m_kinds.size() >= 2);
}

void CAddMeatypeDlg::OnAdd()
{
    CLuaobjDlg dialog(this);
    if (dialog.DoModal() != IDOK)
        return;
    // m_kinds and the list widget grow in step, since OnDelete() uses the widget's row as the
    // index into m_kinds. The same kind may be added more than once, and the order of adding is
    // kept.
    m_kinds.push_back(dialog.Kind());
    m_list->addItem(GetShapeKindName(dialog.Kind()));
    UpdateOk();
}

void CAddMeatypeDlg::OnDelete()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    const int row = selected.isEmpty() ? -1 : m_list->row(selected.front());
    if (row < 0 || row >= int(m_kinds.size()))
        return;
    m_kinds.erase(m_kinds.begin() + row);
    // takeItem() only detaches the item and passes it to the caller, so it has to be deleted here.
    delete m_list->takeItem(row);
    // Qt may select a neighbour when the selected row goes. Clearing that makes the user choose
    // again before the next deletion.
    m_list->clearSelection();
    Button(kDeleteId)->setEnabled(false);
    UpdateOk();
}

void CAddMeatypeDlg::OnOK()
{
    auto* edit = Item<QLineEdit>(kNameId);
    m_name = edit->text().trimmed();
    // Names of object kinds are refused as well, because ScriptObjectText() shows type names and
    // kind names in the same column, where equal ones could not be told apart.
    bool taken = std::any_of(std::begin(kLuaobjObjectKinds), std::end(kLuaobjObjectKinds),
                             [this](std::int32_t kind) { return GetShapeKindName(kind) == m_name; });
    // The stored types only: names given in this run of the list may repeat.
    if (!taken && m_tables.MeatypeTable)
        taken = std::any_of(m_tables.MeatypeTable->begin(), m_tables.MeatypeTable->end(),
                            [this](const Meatype& type) { return type.name == m_name; });
    if (taken) {
        edit->setFocus();
        AfxMessageBox(Text(u"ids_errsamename"), MB_ICONINFORMATION);
        return;
    }
    CDialog::OnOK();
}

// ---- measurement types ----

CMeatypeDlg::CMeatypeDlg(MeasureTableSet& tables, QWidget* parent)
    : CDialog(parent),
      m_tables(tables),
      m_types(tables.MeatypeTable ? *tables.MeatypeTable : std::list<Meatype>{}),
      m_list(MakeReportList(this))
{
    m_list->setColumnCount(2);
    LayOut(this, m_list, {NamedButton(this, kAddId), NamedButton(this, kDeleteId)});
    layout()->addWidget(MakeOkCancelButtons());
    connect(Button(kAddId), &QPushButton::clicked, this, &CMeatypeDlg::OnAdd);
    connect(Button(kDeleteId), &QPushButton::clicked, this, &CMeatypeDlg::OnDelete);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { Button(kDeleteId)->setEnabled(!m_list->selectedItems().isEmpty()); });
    resize(DpiScaleX(420), DpiScaleY(260));
}

QPushButton* CMeatypeDlg::Button(int id) const
{
    return Item<QPushButton>(id);
}

void CMeatypeDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_MEATYPE"));
    m_list->setHeaderLabels({Text(u"ids_name"), Text(u"ids_type")});
    for (const Meatype& type : m_types)
        AddRow(type);
    Button(kDeleteId)->setEnabled(false);
}

void CMeatypeDlg::showEvent(QShowEvent* event)
{
    CDialog::showEvent(event);
    // The list has its opening size once the dialog is laid out for showing.
    const int space = ColumnSpace(m_list, 8);
    // The list takes 30 and 70 percent with integer division: 375 pixels give 112 and 262, and the
    // odd pixel stays free.
    m_list->setColumnWidth(0, space * 30 / 100);
    m_list->setColumnWidth(1, space * 70 / 100);
}

void CMeatypeDlg::AddRow(const Meatype& type)
{
    auto* item = new QTreeWidgetItem(m_list, {type.name, KindNames(type.steps)});
    item->setToolTip(0, item->text(0));
    item->setToolTip(1, item->text(1));
}

void CMeatypeDlg::OnAdd()
{
    // The dialog gets the stored tables, not m_types, so it compares a new name with the stored
    // types only.
    CAddMeatypeDlg dialog(m_tables, this);
    if (dialog.DoModal() != IDOK)
        return;
    // The GUID is made here, once the dialog was confirmed; the dialog itself supplies just the
    // name and the kinds.
    m_types.push_back({NewRecordGuid(), dialog.Name(), dialog.Kinds()});
    AddRow(m_types.back());
}

void CMeatypeDlg::OnDelete()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    const int row = selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.front());
    if (row < 0 || row >= int(m_types.size()))
        return;
    // Rows are added in the order of m_types, so the row number is also the record's position.
    // Erasing from a std::list leaves the other records at their addresses.
    m_types.erase(std::next(m_types.begin(), row));
    delete m_list->takeTopLevelItem(row);
    m_list->clearSelection();
    Button(kDeleteId)->setEnabled(false);
}

void CMeatypeDlg::OnOK()
{
    CDialog::OnOK();
    // The script objects first, against the working records, which become the
    // table's records below without moving.
    if (m_tables.LuaobjTable) {
        RepointScriptMeatypes(m_tables, &m_types);
        SaveLuaobjs(m_tables);
    }
    m_retired = InstallRecordList(m_tables.MeatypeTable, m_types);
    SaveMeatypes(m_tables);
    // The rows come last because they are to be built from the newly installed types and the
    // repointed scripts.
    RebuildMeasureRows();
}

// ---- column and row names ----

template <class Record>
CRecordNameDlg<Record>::CRecordNameDlg(const std::list<Record>& records, QWidget* parent)
    : CNameDlg(QString(), 128, true, parent), m_records(records)
{
}

template <class Record>
void CRecordNameDlg<Record>::OnOK()
{
    // The name has to be read before the test, since CNameDlg::OnOK() runs only for a free name.
    // m_records comes from the calling dialog's working list, so a name added earlier in the same
    // run is taken too, while one deleted in that run is free again.
    ReadName();
    const bool taken = IsBuiltInColumnTitle(m_name) ||
                       std::any_of(m_records.begin(), m_records.end(),
                                   [this](const Record& record) { return record.name == m_name; });
    if (taken) {
        AfxMessageBox(Text(u"ids_errsamename"), MB_ICONINFORMATION);
        return;
    }
    CNameDlg::OnOK();
}

// The member functions are defined in this source file, so both record types must be instantiated
// here for other files to link against them.
template class CRecordNameDlg<Coltype>;
template class CRecordNameDlg<Rowtype>;

// ---- column and row types ----

CNamedRecordDlg::CNamedRecordDlg(const char* templateName, QWidget* parent)
    : CDialog(parent), m_list(new QListWidget(this)), m_template(templateName)
{
    m_list->setObjectName(ControlName(kListId));
    LayOut(this, m_list, {NamedButton(this, kAddId), NamedButton(this, kDeleteId)});
    layout()->addWidget(MakeOkCancelButtons());
    connect(Button(kAddId), &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(Button(kDeleteId), &QPushButton::clicked, this, &CNamedRecordDlg::OnDelete);
    connect(m_list, &QListWidget::itemSelectionChanged, this,
            [this] { Button(kDeleteId)->setEnabled(!m_list->selectedItems().isEmpty()); });
}

QPushButton* CNamedRecordDlg::Button(int id) const
{
    return Item<QPushButton>(id);
}

void CNamedRecordDlg::OnInitDialog()
{
    parlo_dialog(this, QLatin1String(m_template));
    // Names() comes from the derived class, whose records do not exist yet while the base
    // constructor runs. The list is therefore filled here and not there.
    m_list->addItems(Names());
    m_list->setCurrentRow(-1);
    Button(kDeleteId)->setEnabled(false);
}

void CNamedRecordDlg::OnDelete()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = m_list->row(selected.front());
    // RemoveAt() gets the row number before the widget changes; both lists hold the entries in the
    // same order, so it is also the record's index.
    RemoveAt(row);
    delete m_list->takeItem(row);
    m_list->clearSelection();
    Button(kDeleteId)->setEnabled(false);
}

CColtypeDlg::CColtypeDlg(const MeasureTableSet& tables, QWidget* parent)
    : CNamedRecordDlg("IDD_COLTYPE", parent),
      m_types(tables.ColtypeTable ? *tables.ColtypeTable : std::list<Coltype>{})
{
}

QStringList CColtypeDlg::Names() const
{
    QStringList names;
    for (const Coltype& type : m_types)
        names << type.name;
    return names;
}

void CColtypeDlg::RemoveAt(int index)
{
    if (index < int(m_types.size()))
        m_types.erase(std::next(m_types.begin(), index));
}

void CColtypeDlg::OnAdd()
{
    // The working list is passed, so names added since the dialog opened count in the check for
    // duplicates.
    CColumnNameDlg dialog(m_types, this);
    if (dialog.DoModal() != IDOK)
        return;
    Coltype type;
    type.guid = NewRecordGuid();
    type.name = dialog.Name();
    m_types.push_back(type);
    m_list->addItem(type.name);
}

CRowtypeDlg::CRowtypeDlg(const MeasureTableSet& tables, QWidget* parent) : CNamedRecordDlg("IDD_ROWTYPE", parent)
{
    // Statistic rows are kept out of the list, so they can be neither seen nor deleted here.
    // OnOK() puts them back.
    if (tables.RowtypeTable)
        for (const Rowtype& row : *tables.RowtypeTable)
            if (!IsStatisticRowGuid(row.guid))
                m_rows.push_back(row);
}

QStringList CRowtypeDlg::Names() const
{
    QStringList names;
    for (const Rowtype& row : m_rows)
        names << row.name;
    return names;
}

void CRowtypeDlg::RemoveAt(int index)
{
    if (index < int(m_rows.size()))
        m_rows.erase(std::next(m_rows.begin(), index));
}

void CRowtypeDlg::OnAdd()
{
    CRowNameDlg dialog(m_rows, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_rows.push_back({NewRecordGuid(), dialog.Name()});
    m_list->addItem(dialog.Name());
}

void CRowtypeDlg::OnOK()
{
    CDialog::OnOK();
    // The constructor left the statistic rows out, so adding them here cannot double them. m_rows
    // is a whole row table only after this call; after Cancel it holds the user's rows alone.
    AddStatisticRows(m_rows);
}

// ---- script objects ----

CLuamanDlg::CLuamanDlg(MeasureTableSet& tables, QWidget* parent)
    : CDialog(parent),
      m_tables(tables),
      m_scripts(tables.LuaobjTable ? *tables.LuaobjTable : std::list<Luaobj>{}),
      m_list(MakeReportList(this))
{
    m_list->setColumnCount(3);
    LayOut(this, m_list, {NamedButton(this, kAddId), NamedButton(this, kDeleteId)});
    layout()->addWidget(MakeOkCancelButtons());
    connect(Button(kAddId), &QPushButton::clicked, this, &CLuamanDlg::OnAdd);
    connect(Button(kDeleteId), &QPushButton::clicked, this, &CLuamanDlg::OnDelete);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this] { Button(kDeleteId)->setEnabled(!m_list->selectedItems().isEmpty()); });
    resize(DpiScaleX(460), DpiScaleY(280));
}

QPushButton* CLuamanDlg::Button(int id) const
{
    return Item<QPushButton>(id);
}

void CLuamanDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_LUAMAN"));
    m_list->setHeaderLabels({Text(u"ids_column"), Text(u"ids_cobject"), Text(u"ids_type")});
    m_list->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    m_list->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    for (const Luaobj& script : m_scripts)
        AddRow(script);
    Button(kDeleteId)->setEnabled(false);
}

void CLuamanDlg::showEvent(QShowEvent* event)
{
    CDialog::showEvent(event);
    // Three equal columns: 400 pixels give 133 each, and the one left over stays free.
    const int third = ColumnSpace(m_list, 6) / 3;
    for (int column = 0; column < 3; ++column)
        m_list->setColumnWidth(column, third);
}

void CLuamanDlg::AddRow(const Luaobj& script)
{
    auto* item = new QTreeWidgetItem(
        m_list, {ScriptColumnText(script), ScriptObjectText(script), Text(LuaValueTypeKey(script.valueType))});
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setTextAlignment(2, Qt::AlignCenter);
    // OnDelete() finds the record by this GUID, so the row's position does not matter, nor do
    // scripts with the same texts.
    item->setData(0, Qt::UserRole, QString::fromStdString(script.guid));
    for (int column = 0; column < 3; ++column)
        item->setToolTip(column, item->text(column));
}

void CLuamanDlg::OnAdd()
{
    // The dialog works on this local object, and a cancelled one is simply dropped without
    // touching m_scripts.
    Luaobj script;
    CLuaDlg dialog(m_tables, m_scripts, script, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_scripts.push_back(script);
    AddRow(m_scripts.back());
}

void CLuamanDlg::OnDelete()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* item = selected.front();
    if (AfxMessageBox(Text(u"ids_deleteitem"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const std::string guid = item->data(0, Qt::UserRole).toString().toStdString();
    m_scripts.remove_if([&](const Luaobj& script) { return script.guid == guid; });
    // The destructor of a tree item takes it out of its tree, so no takeTopLevelItem() is needed.
    delete item;
    m_list->clearSelection();
    Button(kDeleteId)->setEnabled(false);
}

void CLuamanDlg::OnOK()
{
    CDialog::OnOK();
    InstallRecordList(m_tables.LuaobjTable, m_scripts);
    SaveLuaobjs(m_tables);
    // This also clears the script caches, so that results of deleted scripts do not linger in the
    // list.
    RebuildMeasureRows();
}

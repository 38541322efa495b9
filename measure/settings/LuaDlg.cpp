/*
 * Collects one script definition and writes it into the caller's record. The lines of the column
 * and object lists carry either a kind or the address of a table record, each under its own item
 * role, and OnOK reads these roles back. The OK button only follows the column and the path; the
 * file, the script and a duplicate target are tested in OnOK. The record is filled step by step,
 * so its contents count only when the dialog ends with IDOK. The tables must not change meanwhile,
 * as the lists hold addresses into them.
 */
#include "measure/settings/LuaDlg.h"

#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureScript.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/ScriptDefinitions.h"
#include "measure/settings/MeasureTableEdit.h"
#include "ui/FileFilter.h"
#include "ui/NamedControls.h"
#include "ui/Texts.h"
#include "ui/ThemedControls.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// What a line of the column and object lists stands for: a kind, or a record.
enum ItemRole
{
    // Equal to Qt::UserRole because QComboBox::addItem stores its data argument under that role.
    KindRole = Qt::UserRole,
    ColtypeRole,
    MeatypeRole,
    RowtypeRole,
};

// Stores the bare address as an integer, so the record type needs no registration with QVariant.
// The list does not own the record.
template <class Record>
QVariant RecordData(const Record* record)
{
    return QVariant::fromValue(reinterpret_cast<quintptr>(record));
}

// A line without data under this role yields 0 and so a null pointer, which OnOK uses to tell
// measurement types from rows.
template <class Record>
const Record* DataRecord(const QComboBox* box, int role)
{
    return reinterpret_cast<const Record*>(box->currentData(role).value<quintptr>());
}

QComboBox* NamedCombo(QWidget* parent, int id)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(CDialog::ControlName(id));
    return box;
}

} // namespace

CLuaDlg::CLuaDlg(const MeasureTableSet& tables, const std::list<Luaobj>& scripts, Luaobj& record, QWidget* parent)
    : CDialog(parent),
      m_tables(tables),
      m_scripts(scripts),
      m_record(record),
      m_column(NamedCombo(this, kColumnId)),
      m_object(NamedCombo(this, kObjectId)),
      m_type(NamedCombo(this, kTypeId)),
      m_path(new CMFCEditBrowseCtrlEx(this))
{
    m_path->setObjectName(ControlName(kPathId));
    auto* form = new QFormLayout;
    form->addRow(LabelNamed(QStringLiteral("columnLabel"), this), m_column);
    form->addRow(LabelNamed(QStringLiteral("objectLabel"), this), m_object);
    form->addRow(LabelNamed(QStringLiteral("typeLabel"), this), m_type);
    form->addRow(LabelNamed(QStringLiteral("codeLabel"), this), m_path);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    // Sets m_ok, which UpdateOkButton uses without a null test.
    layout->addWidget(MakeOkCancelButtons(&m_ok));
    connect(m_column, &QComboBox::currentIndexChanged, this, &CLuaDlg::OnColumnChange);
    connect(m_path->Edit(), &QLineEdit::textChanged, this, &CLuaDlg::UpdateOkButton);
}

void CLuaDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_LUA"));
    m_path->SetDefaultExtension(QStringLiteral("lua"));
    m_path->SetFilter(QtNameFilters(MakeFileFilter(QStringLiteral("Lua Files|*.lua"))).join(QStringLiteral(";;")));
    FillLists();
    UpdateOkButton();
}

void CLuaDlg::FillLists()
{
    // The first line added to an empty combo box becomes current and would run OnColumnChange
    // while the type list is still empty. As the blocker lasts to the end of the function,
    // OnInitDialog updates the OK button itself.
    const QSignalBlocker blocker(m_column);
    for (std::int32_t kind : kLuaobjColumnKinds)
        m_column->addItem(parlo_string(ColumnKindName(kind)), kind);
    if (m_tables.ColtypeTable)
        for (const Coltype& type : *m_tables.ColtypeTable) {
            // Added without data, so KindRole stays invalid; that is how a user column is
            // recognised later.
            m_column->addItem(type.name);
            m_column->setItemData(m_column->count() - 1, RecordData(&type), ColtypeRole);
        }
    // Undoes the automatic choice of the first line, so the user has to pick a column before OK is
    // enabled.
    m_column->setCurrentIndex(-1);

    for (std::int32_t kind : kLuaobjObjectKinds)
        m_object->addItem(GetShapeKindName(kind), kind);
    if (m_tables.MeatypeTable)
        for (const Meatype& type : *m_tables.MeatypeTable) {
            m_object->addItem(type.name);
            m_object->setItemData(m_object->count() - 1, RecordData(&type), MeatypeRole);
        }
    if (m_tables.RowtypeTable)
        for (const Rowtype& row : *m_tables.RowtypeTable) {
            if (IsStatisticRowGuid(row.guid))
                continue;
            m_object->addItem(row.name);
            m_object->setItemData(m_object->count() - 1, RecordData(&row), RowtypeRole);
        }
    m_object->setCurrentIndex(3);

    // Lines are added in the order of the type values, so the line index serves as the value type
    // in OnOK. This relies on LuaReal being 0.
    for (int type = LuaReal; type <= LuaString; ++type)
        m_type->addItem(Text(LuaValueTypeKey(type)));
    m_type->setCurrentIndex(LuaReal);
}

void CLuaDlg::OnColumnChange()
{
    if (m_column->currentIndex() >= 0) {
        const QVariant kind = m_column->currentData(KindRole);
        // Only a suggestion: the user may choose another type, but changing the column sets it
        // again.
        m_type->setCurrentIndex(kind.isValid() ? DefaultValueTypeOfColumn(kind.toInt()) : LuaReal);
    }
    UpdateOkButton();
}

void CLuaDlg::UpdateOkButton()
{
    m_ok->setEnabled(m_column->currentIndex() >= 0 && !m_path->Edit()->text().trimmed().isEmpty());
}

void CLuaDlg::OnOK()
{
    // Cleared on each attempt, because a refused one leaves its choices behind: after a
    // measurement type was refused as a duplicate, choosing a row would otherwise leave
    // measurementType set.
    m_record.columnType = nullptr;
    m_record.measurementType = nullptr;
    m_record.rowType = nullptr;
    m_record.objectKind = 0;
    m_record.valueType = LuaReal;
    m_record.column = 0;

    if (m_column->currentIndex() < 0) {
        m_column->setFocus();
        AfxMessageBox(Text(u"ids_errnullname"), MB_ICONINFORMATION);
        return;
    }
    const QVariant kind = m_column->currentData(KindRole);
    // Either column or columnType is set, and the other keeps its cleared value.
    if (kind.isValid())
        m_record.column = kind.toInt();
    else
        m_record.columnType = DataRecord<Coltype>(m_column, ColtypeRole);

    const QString path = m_path->Edit()->text().trimmed();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        m_path->Edit()->setFocus();
        AfxMessageBox(Text(u"ids_erropenfile"), MB_ICONINFORMATION);
        return;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) {
        m_path->Edit()->setFocus();
        AfxMessageBox(Text(u"ids_errfileformat"), MB_ICONINFORMATION);
        return;
    }
    // The length is passed explicitly, so a zero byte in the file does not cut the script short.
    m_record.code.assign(bytes.constData(), std::size_t(bytes.size()));

    QByteArray message;
    if (!TestMeasureScript(m_record.code, message) && !message.isEmpty()) {
        AfxMessageBox(QString::fromLocal8Bit(message), MB_ICONINFORMATION);
        return;
    }

    // With no line selected the index is -1, which would turn into 255 in the eight-bit field.
    m_record.valueType = std::uint8_t(std::max(0, m_type->currentIndex()));
    const QVariant objectKind = m_object->currentData(KindRole);
    if (objectKind.isValid()) {
        m_record.objectKind = objectKind.toInt();
    } else if (const Meatype* type = DataRecord<Meatype>(m_object, MeatypeRole)) {
        // Measurement types share this one object kind and differ by the pointer; a row leaves
        // objectKind at 0.
        m_record.objectKind = 42;
        m_record.measurementType = type;
    } else {
        m_record.rowType = DataRecord<Rowtype>(m_object, RowtypeRole);
    }

    // Comes after the column and object fields are complete, since they make up the target that is
    // compared.
    for (const Luaobj& script : m_scripts) {
        if (SameScriptTarget(script, m_record)) {
            AfxMessageBox(Text(u"ids_sameluaerr"), MB_ICONINFORMATION);
            return;
        }
    }
    // Assigned only once every test has passed, so a refused attempt creates no guid.
    m_record.guid = NewRecordGuid();
    CDialog::OnOK();
}

/*
 * Lets the user define a database column through three nested modal dialogs: the column itself,
 * its list of values, and one new value. The column dialog works on the caller's record: opening
 * fills the controls from it, each change of type or text recomputes what is enabled, and OK runs
 * the checks before writing back. The value list travels as one text in the record and is split
 * into a vector while it is edited. The text readers near the top decide which numbers count as
 * valid, for defaults and list values alike.
 */
#include "database/DbColumnDlg.h"

#include "database/Db.h"
#include "database/DbFrame.h"
#include "database/DbSearch.h"
#include "database/OdbcSource.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "ui/SpinButtonCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Longest value of a value list.
constexpr int kValueMaxLength = 260;
// Bounds both the spin button and the check in OnOK. The scale field takes two characters, so a
// larger bound of three digits would need a longer field as well.
constexpr int kMaxScale = 20;

QString Text(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

bool IsIntegerColumnType(int type)
{
    return type == DbTypeSmallInt || type == DbTypeInteger || type == DbTypeBigInt;
}

// The "[...]" entry of the default box: the value entered last.
QString LastInputEntry()
{
    return QStringLiteral("[%1]").arg(Text("ids_lastinput"));
}

} // namespace

// A type without a case of its own is shown as text.
QString DbTypeDisplayName(int type)
{
    switch (type) {
    case DbTypeSmallInt: return Text("ids_smallint");
    case DbTypeInteger: return Text("ids_int32");
    case DbTypeBigInt: return Text("ids_bigint");
    case DbTypeDouble: return Text("ids_floatn");
    case DbTypeDecimal: return Text("ids_fixn");
    case DbTypeFile: return Text("ids_file");
    case DbTypeTimestamp: return Text("ids_timestamp");
    case DbTypeDate: return Text("ids_date");
    case DbTypeBit: return Text("ids_bool");
    default: return Text("ids_text");
    }
}

// The order is that of the type box. Text must stay first, because a new column starts on entry 0
// and SelectType falls back to it.
const std::vector<int>& DbColumnTypeChoices()
{
    static const std::vector<int> types{DbTypeText,    DbTypeSmallInt, DbTypeInteger,   DbTypeBigInt,
                                        DbTypeDouble,  DbTypeDecimal,  DbTypeFile,      DbTypeTimestamp,
                                        DbTypeDate,    DbTypeBit};
    return types;
}

// Undoes JoinValueList: ";" separates values and "$$" stands for a semicolon inside one, so
// "a$$b;c" gives "a;b" and "c". An empty text gives no values, where a plain split would give one
// empty value.
std::vector<QString> SplitValueList(const QString& text)
{
    std::vector<QString> values;
    if (text.isEmpty())
        return values;
    for (QString part : text.split(u';'))
        values.push_back(part.replace(QStringLiteral("$$"), QStringLiteral(";")));
    return values;
}

QString JoinValueList(const std::vector<QString>& values)
{
    QStringList parts;
    for (QString value : values)
        parts.append(value.replace(u';', QStringLiteral("$$")));
    return parts.join(u';');
}

// Accepts decimal digits with an optional sign and nothing around them. The conversion itself
// skips outer blanks, so the comparison with the trimmed text is what refuses " 12".
std::optional<std::int64_t> ReadDbIntegerText(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok || text.isEmpty() || text.trimmed() != text)
        return std::nullopt;
    return value;
}

std::optional<double> ReadDbRealText(const QString& text)
{
    QLocale c = QLocale::c();
    // Without this option the C locale would read "1,000" as 1000; here it is refused.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(text, &ok);
    // A database stores no infinity: such a text is no number here.
    if (!ok || text.isEmpty() || text.trimmed() != text || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Turns a number typed in the user's notation into text with a decimal point. C notation is tried
// first and wins: with German settings "1.234" stays 1.234, while "1.234,5" fails that test and
// becomes "1234.5".
std::optional<QString> ReadDbLocalNumber(const QString& text)
{
    if (ReadDbRealText(text))
        return text;
    const QLocale locale;
    bool ok = false;
    locale.toDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    QString point = text;
    // The group separators must go before the decimal point is replaced. In the other order the
    // German "1.234,5" would become "1.234.5" and then lose both points, giving 12345.
    point.remove(locale.groupSeparator());
    point.replace(locale.decimalPoint(), QStringLiteral("."));
    // The locale's reader is more lenient, for example about outer blanks, so the rewritten text
    // has to pass the strict reader too.
    if (!ReadDbRealText(point))
        return std::nullopt;
    return point;
}

bool CheckDbIntRange(int type, std::int64_t value)
{
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    // The overload with four arguments also delivers the bounds of the type, which the message
    // needs.
    if (CheckDbIntRange(type, value, minimum, maximum))
        return true;
    // The looked-up text serves as the printf format, so each translation must take two long long
    // values, the minimum first.
    AfxMessageBox(QString::asprintf(Text("ids_intminmax").toUtf8().constData(), static_cast<long long>(minimum),
                                    static_cast<long long>(maximum)),
                  MB_ICONEXCLAMATION);
    return false;
}

// Checks number types only; a text of another type passes as it is. A refusal shows its message
// here, so callers just stop. `field` may be null, and then no focus moves.
bool CheckDbValueText(int type, const QString& text, QWidget* field)
{
    auto refuse = [field](const char* key) {
        if (field)
            field->setFocus();
        AfxMessageBox(Text(key), MB_ICONEXCLAMATION);
        return false;
    };
    if (type == DbTypeDecimal || type == DbTypeDouble) {
        if (!ReadDbRealText(text))
            return refuse("ids_inputv");
    } else if (IsIntegerColumnType(type)) {
        const std::optional<std::int64_t> value = ReadDbIntegerText(text);
        if (!value)
            return refuse("ids_integerinvalid");
        // The range check shows its own message, so the focus has to move before it. It therefore
        // moves for a value within the range too.
        if (field)
            field->setFocus();
        if (!CheckDbIntRange(type, *value))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

CDbColumnDlg::CDbColumnDlg(bool identityEditable, const std::vector<DbColumn>& columns, DbColumn& column, int index,
                           QWidget* parent)
    : CDialog(parent), m_identityEditable(identityEditable), m_columns(columns), m_column(column),
      m_indexInTable(index)
{
    // A negative index means a new column. These starting values go straight into the caller's
    // record when the dialog is constructed, not on OK.
    if (index < 0) {
        m_column.visible = true;
        m_column.isEnum = false;
        m_column.indexed = false;
        m_column.width = 0;
        m_column.order = -1;
        m_column.scale = 0;
    }
    setWindowTitle(QStringLiteral("Column"));

    m_identifier = new QLineEdit(this);
    m_identifier->setObjectName(ControlName(kIdentifierId));
    m_identifier->setMinimumWidth(DpiScaleX(320));
    auto* hint = new QLabel(QStringLiteral("Alphabets (A~Z, a~z) or digits (0~9); cannot begin with digits."), this);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    m_title = new QLineEdit(this);
    m_title->setObjectName(ControlName(kTitleId));
    m_type = new QComboBox(this);
    m_type->setObjectName(ControlName(kTypeId));
    m_define = new QPushButton(QStringLiteral("Define..."), this);
    m_define->setObjectName(ControlName(kDefineId));
    // Keeps Enter in a field for the OK button; a push button in a Qt dialog is otherwise a
    // candidate for it.
    m_define->setAutoDefault(false);
    m_scale = new QLineEdit(this);
    m_scale->setObjectName(ControlName(kScaleId));
    // Lets in digits or nothing, so no sign can be typed. The upper bound is left to OnOK.
    m_scale->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_scale));
    m_scale->setFixedWidth(DpiScaleX(48));
    m_scaleSpin = new CSpinButtonCtrl(this);
    m_scaleSpin->setObjectName(ControlName(kScaleSpinId));
    m_scaleSpin->SetBuddy(m_scale);
    m_default = new QComboBox(this);
    m_default->setObjectName(ControlName(kDefaultId));
    m_default->setEditable(true);
    // Typed text never becomes an entry, so the last-input entry added in OnInitDialog remains the
    // only one, at index 0, where OnOK looks for it.
    m_default->setInsertPolicy(QComboBox::NoInsert);
    m_index = new QCheckBox(QStringLiteral("Create index to speed up searches and sort"), this);
    m_index->setObjectName(ControlName(kIndexId));

    auto label = [this](const char* name, const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setBuddy(buddy);
        return l;
    };
    auto* form = new QFormLayout;
    auto* identifierColumn = new QVBoxLayout;
    identifierColumn->addWidget(m_identifier);
    identifierColumn->addWidget(hint);
    form->addRow(label("identifierLabel", "Identifier:", m_identifier), identifierColumn);
    form->addRow(label("titleLabel", "Display name:", m_title), m_title);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(m_type, 1);
    typeRow->addWidget(m_define);
    form->addRow(label("typeLabel", "Data type:", m_type), typeRow);
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(m_scale);
    scaleRow->addWidget(m_scaleSpin);
    scaleRow->addStretch(1);
    form->addRow(label("scaleLabel", "Decimal places:", m_scale), scaleRow);
    form->addRow(label("defaultLabel", "Default value:", m_default), m_default);

    QDialogButtonBox* buttons = MakeOkCancelButtons(&m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_index);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_define, &QPushButton::clicked, this, &CDbColumnDlg::OnDefine);
}

void CDbColumnDlg::SelectType(int type)
{
    // findData gives -1 for a type that is not offered, which becomes entry 0, text.
    m_type->setCurrentIndex(std::max(0, m_type->findData(type)));
}

int CDbColumnDlg::SelectedType() const
{
    return m_type->currentIndex() >= 0 ? m_type->currentData().toInt() : DbTypeText;
}

void CDbColumnDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_DBCOLUMN"));
    // The type code is kept as item data, so selection does not depend on the translated names.
    for (const int type : DbColumnTypeChoices())
        m_type->addItem(DbTypeDisplayName(type), type);
    m_type->setCurrentIndex(0);
    m_default->addItem(LastInputEntry());
    // Adding the first entry to an empty box selects it. Clearing index and text makes a column
    // start without a default instead of with the last input.
    m_default->setCurrentIndex(-1);
    m_default->setEditText(QString());
    m_scale->setMaxLength(2);
    m_scaleSpin->SetRange32(0, kMaxScale);

    if (m_indexInTable < 0) {
        m_scale->setText(QStringLiteral("2"));
        UpdateControls();
        m_ok->setEnabled(false);
    } else {
        m_identifier->setText(m_column.name);
        // A title equal to the name is left blank, and OnOK fills a blank title from the name. A
        // column "Cell" titled "Cell" that is renamed "Area" thus gets the title "Area" as well.
        if (m_column.title != m_column.name)
            m_title->setText(m_column.title);
        m_index->setChecked(m_column.indexed);
        // For a fixed column the type box stays on its first entry, whatever the real type, so
        // OnOK takes the type from the record instead.
        if (!IsFixedColumn()) {
            SelectType(m_column.type);
            if (IsValueColumnType(m_column.type)) {
                // "~" is the stored form of the last-input entry; any other text is a literal
                // default.
                if (m_column.defaultValue == u"~")
                    m_default->setCurrentIndex(0);
                else
                    m_default->setEditText(m_column.defaultValue);
            }
            if (m_column.type == DbTypeDecimal)
                m_scale->setText(QString::number(m_column.scale));
        }
        UpdateControls();
    }
    // Connected only after the controls are filled, so that filling does not trigger an update for
    // each change; the branches above call UpdateControls once themselves.
    connect(m_type, &QComboBox::currentIndexChanged, this, &CDbColumnDlg::UpdateControls);
    connect(m_identifier, &QLineEdit::textChanged, this, &CDbColumnDlg::UpdateControls);
    connect(m_title, &QLineEdit::textChanged, this, &CDbColumnDlg::UpdateControls);
    m_ok->setFocus();
}

// Recomputes every enabled state from the current type and texts, so it can run at any time and in
// any order of edits.
void CDbColumnDlg::UpdateControls()
{
    if (IsFixedColumn()) {
        // Only the title of CID, CTIME and CIMAGE can change.
        for (QWidget* control : std::initializer_list<QWidget*>{m_identifier, m_type, m_default, m_index, m_define,
                                                                 m_scale, m_scaleSpin})
            control->setEnabled(false);
    } else {
        const int type = SelectedType();
        const bool valueType = IsValueColumnType(type);
        m_define->setEnabled(valueType);
        m_default->setEnabled(valueType);
        m_index->setEnabled(type != DbTypeFile);
        // The decimal places can be edited for the decimal type only, and a locked scale holds
        // back existing columns, not new ones.
        const bool scale = type == DbTypeDecimal && !(m_scaleLocked && m_indexInTable >= 0);
        m_scale->setEnabled(scale);
        m_scaleSpin->setEnabled(scale);
        // Name and type of an existing column open up only when the caller allowed it; a new
        // column can always set them.
        m_identifier->setEnabled(m_identityEditable || m_indexInTable < 0);
        m_type->setEnabled(m_identityEditable || m_indexInTable < 0);
    }
    if (m_ok) {
        const QString name = m_identifier->text().trimmed();
        m_ok->setEnabled(!name.isEmpty() && IsValidDbName(name));
    }
}

void CDbColumnDlg::OnDefine()
{
    if (!IsValueColumnType(SelectedType()))
        return;
    // The value dialog changes the vector with each addition and deletion, so it gets copies of
    // the list and the flag. Cancel then leaves the record as it was, while OK writes both into it
    // at once, before this dialog's own OK.
    std::vector<QString> values = SplitValueList(m_column.valueList);
    bool isEnum = m_column.isEnum;
    CDbValueDlg dialog(SelectedType(), values, &isEnum, this);
    if (dialog.DoModal() != IDOK)
        return;
    m_column.valueList = JoinValueList(values);
    m_column.isEnum = isEnum;
}

// Gives the focus first, so that the user is back at the offending control when the box closes.
// The result is false in every case, which lets a check return it directly.
bool CDbColumnDlg::Refuse(QWidget* control, const QString& text)
{
    control->setFocus();
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    return false;
}

bool CDbColumnDlg::CheckDefault(int type, const QString& text)
{
    if (!CheckDbValueText(type, text, m_default))
        return false;
    if (m_column.isEnum) {
        const std::vector<QString> values = SplitValueList(m_column.valueList);
        // With an enumeration the default must equal a listed value character for character. For a
        // list "1;2" of decimals, "1.0" passes the number check but is refused here.
        if (std::find(values.begin(), values.end(), text) == values.end())
            return Refuse(m_default, Text("ids_inputv"));
    }
    return true;
}

void CDbColumnDlg::OnOK()
{
    const QString name = m_identifier->text().trimmed();
    if (name.isEmpty())
        return;
    // Leaves out the edited column, so that it does not clash with itself. For a new column the
    // index is negative and all existing ones are compared.
    auto isOther = [this](std::size_t i) { return int(i) != m_indexInTable; };
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (isOther(i) && m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            Refuse(m_identifier, Text("ids_errsameid"));
            return;
        }
    QString title = m_title->text().trimmed();
    // Filled in before the title check, so a name used as the title must also differ from the
    // titles of the other columns.
    if (title.isEmpty())
        title = name;
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (isOther(i) && m_columns[i].title.compare(title, Qt::CaseInsensitive) == 0) {
            Refuse(m_title, Text("ids_errsamename"));
            return;
        }
    // Nothing is stored in the record until every check has passed.
    const int type = IsFixedColumn() ? m_column.type : SelectedType();
    int scale = m_column.scale;
    // A locked scale keeps the record's value, and the text of the field is not read at all.
    const bool scaleLocked = m_scaleLocked && m_indexInTable >= 0 && m_column.type == DbTypeDecimal;
    if (!IsFixedColumn() && type == DbTypeDecimal && !scaleLocked) {
        const std::optional<std::int64_t> digits = ReadDbIntegerText(m_scale->text().trimmed());
        if (!digits) {
            Refuse(m_scale, Text("ids_integerinvalid"));
            return;
        }
        // The field can hold up to 99, so typed values from 21 on are caught here.
        if (*digits < 0 || *digits > kMaxScale) {
            Refuse(m_scale, Text("ids_outofrange"));
            return;
        }
        scale = int(*digits);
    }
    QString defaultValue = m_column.defaultValue;
    QString valueList = m_column.valueList;
    if (!IsFixedColumn()) {
        if (IsValueColumnType(type)) {
            // Typing into an editable box can leave its index at 0. Only index and unchanged text
            // together mean the last-input entry; otherwise the text is a literal default.
            if (m_default->currentIndex() == 0 && m_default->currentText() == m_default->itemText(0)) {
                defaultValue = QStringLiteral("~");
            } else {
                defaultValue = m_default->currentText().trimmed();
                // An empty default is allowed and skips the checks, even for number types and
                // enumerations.
                if (!defaultValue.isEmpty() && !CheckDefault(type, defaultValue))
                    return;
            }
        } else {
            // A type without values keeps no list, and its default becomes the last-input mark.
            valueList.clear();
            defaultValue = QStringLiteral("~");
        }
    }
    m_column.name = name;
    m_column.title = title;
    m_column.type = std::int16_t(type);
    m_column.scale = scale;
    m_column.defaultValue = defaultValue;
    m_column.valueList = valueList;
    if (!IsValueColumnType(type))
        m_column.isEnum = false;
    // A file column never gets an index, even if the box was ticked before the type changed.
    if (!IsFixedColumn())
        m_column.indexed = type != DbTypeFile && m_index->isChecked();
    CDialog::OnOK();
}

// ---------------------------------------------------------------------------

CDbValueDlg::CDbValueDlg(int type, std::vector<QString>& values, bool* isEnum, QWidget* parent)
    : CDialog(parent), m_type(type), m_values(values), m_isEnum(isEnum)
{
    setWindowTitle(QStringLiteral("Value"));
    m_list = new QListWidget(this);
    m_list->setObjectName(ControlName(kListId));
    // Row numbers double as positions in `m_values`, so the list must keep the order of insertion;
    // OnDelete relies on it.
    m_list->setSortingEnabled(false);
    m_add = new QPushButton(QStringLiteral("Add..."), this);
    m_add->setObjectName(ControlName(kAddId));
    m_add->setAutoDefault(false);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_delete->setObjectName(ControlName(kDeleteId));
    m_delete->setAutoDefault(false);
    m_enum = new QCheckBox(QStringLiteral("Enum type"), this);
    m_enum->setObjectName(ControlName(kEnumId));

    QDialogButtonBox* buttons = MakeOkCancelButtons(&m_ok);
    auto* side = new QVBoxLayout;
    side->addWidget(m_add);
    side->addWidget(m_delete);
    side->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_enum);
    layout->addWidget(buttons);

    connect(m_add, &QPushButton::clicked, this, &CDbValueDlg::OnAdd);
    connect(m_delete, &QPushButton::clicked, this, &CDbValueDlg::OnDelete);
    // The clicked signal comes from user action and not from setChecked, which is why OnInitDialog
    // calls UpdateOk itself.
    connect(m_enum, &QCheckBox::clicked, this, &CDbValueDlg::UpdateOk);
}

void CDbValueDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_DBVALUE"));
    for (const QString& value : m_values)
        m_list->addItem(value);
    // A null flag pointer shows the box unticked, and OnOK then stores no flag.
    m_enum->setChecked(m_isEnum && *m_isEnum);
    UpdateOk();
}

void CDbValueDlg::UpdateOk()
{
    // An enumeration without values would admit nothing, so OK stays disabled until a value is
    // added or the box is unticked.
    m_ok->setEnabled(!(m_enum->isChecked() && m_list->count() == 0));
}

// Extends vector and list together to keep their positions equal. It does not check the value: the
// name dialog has already refused wrong types and duplicates.
void CDbValueDlg::AppendValue(const QString& value)
{
    m_values.push_back(value);
    m_list->addItem(value);
    UpdateOk();
}

void CDbValueDlg::OnAdd()
{
    CDbValueNameDlg dialog(m_type, m_values, this);
    if (dialog.DoModal() == IDOK)
        AppendValue(dialog.Name());
}

void CDbValueDlg::OnDelete()
{
    const int row = m_list->currentRow();
    // A list can have a current row that is not selected; nothing is deleted then.
    if (row < 0 || row >= int(m_values.size()) || !m_list->currentItem() || !m_list->currentItem()->isSelected())
        return;
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete m_list->takeItem(row);
    m_values.erase(m_values.begin() + row);
    UpdateOk();
}

void CDbValueDlg::OnOK()
{
    // Only the flag is still to be delivered; the values went into the caller's vector as they
    // were edited.
    if (m_isEnum)
        *m_isEnum = m_enum->isChecked();
    CDialog::OnOK();
}

// ---------------------------------------------------------------------------

CDbValueNameDlg::CDbValueNameDlg(int type, const std::vector<QString>& values, QWidget* parent)
    : CNameDlg(QString(), kValueMaxLength, true, parent), m_type(type), m_values(values)
{
}

void CDbValueNameDlg::OnInitDialog()
{
    CNameDlg::OnInitDialog();
    setWindowTitle(Text("ids_enum"));
}

void CDbValueNameDlg::OnOK()
{
    ReadName();
    // An empty name keeps the dialog open without a message.
    if (m_name.isEmpty())
        return;
    if (!CheckDbValueText(m_type, m_name, NameEdit()))
        return;
    // The comparison is exact, so "a" and "A" can stand side by side, unlike column names, which
    // are compared without regard to case.
    if (std::find(m_values.begin(), m_values.end(), m_name) != m_values.end()) {
        AfxMessageBox(Text("ids_errsamename"), MB_ICONINFORMATION);
        return;
    }
    CNameDlg::OnOK();
}

/*
 * Builds the record entry dialog from the session's database columns and turns the finished rows
 * back into field values. OnInitDialog makes one grid row per column from the fourth on, so row k
 * belongs to column k + 3, and CollectValues and RememberLastInputs rely on that same offset. Date
 * rows lend their value to a picker widget, and Enter, loss of focus, a click in the grid or the
 * end of the edit bring it back through CommitEdit. OnOK must end the open edit, collect and then
 * remember, in that order. The dialog holds the session by reference, so the session has to
 * outlive it.
 */
#include "database/DbInsertDlg.h"

#include "database/Db.h"
#include "database/DbColumnDlg.h"
#include "database/DbQuery.h"
#include "database/DbFrame.h"
#include "database/DbSchema.h"
#include "database/DbSettings.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/Texts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// The profile section is shared by InitialValue, which reads it, and RememberLastInputs, which
// writes it; both use the column's name as the key.
const QString kDbDef = QStringLiteral("DbDef");
// Matched as the whole default, so a default such as "~x" is ordinary text.
const QString kLastInput = QStringLiteral("~");

bool IsNumberType(int type)
{
    // These types may carry a fraction; CollectValues turns an empty entry of theirs into "0.0".
    return type == DbTypeDecimal || type == DbTypeDouble;
}

bool IsWholeNumberType(int type)
{
    // Entries of these types are parsed as 64-bit integers and then checked against the range of
    // the column's own type; an empty one becomes "0".
    return type == DbTypeSmallInt || type == DbTypeInteger || type == DbTypeBigInt;
}

} // namespace

QString ChooseDbFileToOpen(QWidget* parent)
{
    // The ReadOnly option keeps the user from renaming, deleting or creating things inside the
    // chooser.
    return QFileDialog::getOpenFileName(parent, QString(), QString(), QString(), nullptr, QFileDialog::ReadOnly);
}

QString ChooseDbFileToSave(QWidget* parent, const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // The test is for a dot after the first character: "scan.tif" gives "tif", while ".profile"
    // (dot at 0) and "scan" (-1) give no extension.
    const QString extension = dot > 0 ? name.mid(dot + 1) : QString();
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The suffix is added when the user types a name without one, so replacing "scan.tif" by
    // "page" yields "page.tif".
    dialog.setDefaultSuffix(extension);
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

QString DbPickerFormat(int dateFormat, bool timestamp)
{
    static const char* const kDates[] = {"yyyy-MM-dd", "yyyy/MM/dd", "yy-MM-dd",   "yy/MM/dd", "MM/dd/yyyy",
                                         "MM/dd/yy",   "yyyy.MM.dd", "yy.MM.dd",   "yy.MM.dd"};
    // Keeps the index inside the nine table entries: -1 is read as 0 and 12 as 8.
    const int index = std::clamp(dateFormat, 0, 8);
    QString format = QString::fromLatin1(kDates[index]);
    if (timestamp)
        format += QStringLiteral(" HH:mm:ss");
    return format;
}

// --- The date picker -----------------------------------------------------------

CDateTimePropertyCtrl::CDateTimePropertyCtrl(CPropertyGridDateTimeProperty* property, QWidget* parent)
    : QDateTimeEdit(parent), m_property(property)
{
    setCalendarPopup(true);
}

CDateTimePropertyCtrl::~CDateTimePropertyCtrl()
{
    // The picker is a child of the grid's viewport and can be deleted with it while the property
    // lives on. Telling the property clears its pointer, so its destructor does not delete the
    // picker again.
    if (m_property)
        m_property->OnPickerDestroyed();
}

void CDateTimePropertyCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_property)
            m_property->CommitEdit();
        // Accepting the key stops it here; passed on to the dialog, Enter would press the default
        // OK button while the user only meant to finish the date.
        event->accept();
        return;
    }
    QDateTimeEdit::keyPressEvent(event);
}

void CDateTimePropertyCtrl::focusOutEvent(QFocusEvent* event)
{
    QDateTimeEdit::focusOutEvent(event);
    // The calendar's own pop-up takes the focus without ending the edit.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    // Only the picker of the property being edited ends that edit: the one before
    // loses the focus while the next one opens.
    auto* grid = m_property ? qobject_cast<CDbPropertyGridCtrl*>(m_property->GetOwnerList()) : nullptr;
    // The commit goes through the grid, which commits whichever date property is selected. Without
    // this comparison, a late focus loss of the old picker would close the one just opened for the
    // next row.
    if (grid && grid->SelectedDateProperty() == m_property)
        grid->OnChildKillFocus();
}

// --- The date property ---------------------------------------------------------

CPropertyGridDateTimeProperty::CPropertyGridDateTimeProperty(const QString& name, const QDateTime& value,
                                                             int columnType, int controlId,
                                                             const DbDisplayFormats& formats)
    : CMFCPropertyGridProperty(name, QVariant(value)), m_columnType(columnType), m_controlId(controlId),
      m_formats(formats)
{
}

CPropertyGridDateTimeProperty::~CPropertyGridDateTimeProperty()
{
    if (m_picker) {
        // The picker's destructor calls back into OnPickerDestroyed, so the pointer is cleared
        // first and deletion works on a local copy. This property is still alive during that call.
        CDateTimePropertyCtrl* picker = m_picker;
        m_picker = nullptr;
        delete picker;
    }
}

QString CPropertyGridDateTimeProperty::FormatProperty() const
{
    // For a plain date column only the display drops the time of day; m_value and DateTime() keep
    // it.
    const QDateTime value = m_value.toDateTime();
    return m_columnType == DbTypeTimestamp ? FormatDateTimeText(m_formats, value)
                                            : FormatDateText(m_formats, value.date());
}

bool CPropertyGridDateTimeProperty::OnEdit(const QPoint*)
{
    CMFCPropertyGridCtrl* grid = GetOwnerList();
    if (!grid)
        return false;
    QRect rect = ValueRect();
    // The picker never starts left of the value column, so it cannot cover the names.
    rect.setLeft(std::max(rect.left(), grid->GetLeftColumnWidth()));
    if (!m_picker) {
        // Made once per property and reused: CommitEdit merely hides it. The viewport as parent
        // makes it scroll area content and also its owner.
        auto* picker = new CDateTimePropertyCtrl(this, grid->viewport());
        picker->setObjectName(QString::number(m_controlId));
        picker->setDisplayFormat(DbPickerFormat(m_formats.dateFormat, m_columnType == DbTypeTimestamp));
        picker->setFont(grid->font());
        m_picker = picker;
    }
    m_picker->setGeometry(rect);
    // Reloaded at each edit, since a reused picker still shows what it held last time.
    m_picker->setDateTime(m_value.toDateTime());
    m_picker->show();
    m_picker->setFocus();
    return true;
}

void CPropertyGridDateTimeProperty::CommitEdit()
{
    // Several events can end the same edit. The first one hides the picker, so later calls return
    // here and do not report the change twice.
    if (!m_picker || !m_picker->isVisible())
        return;
    const QDateTime value = m_picker->dateTime();
    // An unchanged date is not reported to the grid, though the picker is still hidden below.
    if (value.isValid() && value != m_value.toDateTime()) {
        m_value = value;
        if (GetOwnerList())
            GetOwnerList()->OnPropertyChanged(this);
    }
    m_picker->hide();
    Redraw();
}

bool CPropertyGridDateTimeProperty::OnUpdateValue()
{
    // Always reports success: an invalid picker value is dropped and the old one kept, so there is
    // nothing to refuse.
    CommitEdit();
    return true;
}

void CPropertyGridDateTimeProperty::OnEndEdit()
{
    CommitEdit();
}

// --- The file property ---------------------------------------------------------

CDbFileProperty::CDbFileProperty(const QString& name) : CMFCPropertyGridProperty(name, QVariant(QString())) {}

void CDbFileProperty::OnClickButton(const QPoint&)
{
    CMFCPropertyGridCtrl* grid = GetOwnerList();
    // A cancelled chooser returns an empty path, which leaves the row's present entry as it was.
    const QString path = ChooseDbFileToOpen(grid ? grid->window() : nullptr);
    if (path.isEmpty())
        return;
    SetInPlaceText(path);
    if (grid)
        grid->EndEditItem(true);
}

// --- The grid ------------------------------------------------------------------

CDbPropertyGridCtrl::CDbPropertyGridCtrl(QWidget* parent) : CMFCPropertyGridCtrl(parent) {}

CPropertyGridDateTimeProperty* CDbPropertyGridCtrl::SelectedDateProperty() const
{
    // Null both when nothing is selected and when the selected row is of another kind.
    return dynamic_cast<CPropertyGridDateTimeProperty*>(GetCurSel());
}

void CDbPropertyGridCtrl::OnChildKillFocus()
{
    if (CPropertyGridDateTimeProperty* date = SelectedDateProperty())
        date->CommitEdit();
}

void CDbPropertyGridCtrl::mousePressEvent(QMouseEvent* event)
{
    // Taken before the base class handles the click, which may move the selection. If it moves to
    // a date row, the two pointers differ and the picker opened there stays open.
    CPropertyGridDateTimeProperty* date = SelectedDateProperty();
    CMFCPropertyGridCtrl::mousePressEvent(event);
    // A click that kept the date property selected still ends its edit.
    if (date && date == SelectedDateProperty())
        date->CommitEdit();
}

void CDbPropertyGridCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    CMFCPropertyGridCtrl::mouseDoubleClickEvent(event);
    RedrawAll();
}

// --- The dialog ----------------------------------------------------------------

CDbInserDlg::CDbInserDlg(const DbSession& session, QWidget* parent) : CResizableDialog(parent), m_session(session)
{
    setWindowTitle(QStringLiteral("Insert into database"));
    // 354 x 200 dialog units.
    resize(DpiScaleX(620), DpiScaleY(325));
    m_grid = new CDbPropertyGridCtrl(this);
    m_grid->setObjectName(ControlName(kGridId));
    m_grid->setGeometry(DpiScaleX(11), DpiScaleY(11), DpiScaleX(598), DpiScaleY(268));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(ControlName(IDOK));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(ControlName(IDCANCEL));
    const int buttonWidth = DpiScaleX(88);
    const int buttonHeight = DpiScaleY(24);
    const int top = DpiScaleY(290);
    // The buttons stand 6 units either side of 310, the middle of the 620 width: before scaling,
    // OK spans 216 to 304 and Cancel 316 to 404.
    ok->setGeometry(DpiScaleX(310) - DpiScaleX(6) - buttonWidth, top, buttonWidth, buttonHeight);
    cancel->setGeometry(DpiScaleX(310) + DpiScaleX(6), top, buttonWidth, buttonHeight);
    connect(ok, &QPushButton::clicked, this, &CDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CDialog::reject);
}

QVariant CDbInserDlg::InitialValue(const DbColumn& column)
{
    QString value = column.defaultValue;
    if (value == kLastInput)
        value = AppProfile().GetString(kDbDef, column.name, QString());
    // Anything but "0" counts as true, including an empty text. A bit column with "~" and no
    // remembered entry therefore starts as true.
    if (column.type == DbTypeBit)
        return QVariant(column.defaultValue == kLastInput ? value != u"0" : column.defaultValue != u"0");
    return QVariant(value);
}

void CDbInserDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_DBINSERT"));
    AnchorDlgItem(kGridId, 0, 0, 100, 100);
    AnchorDlgItem(IDOK, 50, 100);
    AnchorDlgItem(IDCANCEL, 50, 100);
    SetNameColumnWidth();
    m_grid->SetBoolLabels(Text(u"ids_true"), Text(u"ids_false"));
    m_grid->SetVSDotNetLook(true);
    m_grid->EnableHeaderCtrl(false);
    // Without a database the grid stays empty, and CollectValues later succeeds with no values.
    if (!m_session.db)
        return;
    const std::vector<DbColumn>& columns = m_session.db->columns;
    // Read once, so that all date rows start from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    // The first three columns get no row. Each pass must add exactly one property, or the rows no
    // longer match their columns in CollectValues.
    for (std::size_t i = 3; i < columns.size(); ++i) {
        const DbColumn& column = columns[i];
        CMFCPropertyGridProperty* property = nullptr;
        switch (column.type) {
        case DbTypeTimestamp:
        case DbTypeDate:
            // Date rows start at the current time and do not consult the column's default. The
            // control id is 997 + i, so the first possible one is 1000.
            property = new CPropertyGridDateTimeProperty(column.title, now, column.type,
                                                         kDateControlBase + int(i), m_session.formats);
            break;
        case DbTypeFile:
            property = new CDbFileProperty(column.title);
            break;
        case DbTypeBit:
            property = new CMFCPropertyGridProperty(column.title, InitialValue(column));
            break;
        default: {
            QString value = InitialValue(column).toString();
            const std::vector<QString> options = IsValueColumnType(column.type) ? SplitValueList(column.valueList)
                                                                                : std::vector<QString>();
            property = new CMFCPropertyGridProperty(column.title, QVariant(value));
            for (const QString& option : options)
                property->AddOption(option);
            // An enum row accepts listed values only, so a start value outside the list is
            // replaced by the first option: with options A and B, a remembered C becomes A. An
            // enum column with an empty list stays freely editable.
            if (column.isEnum && !options.empty()) {
                property->AllowEdit(false);
                if (std::find(options.begin(), options.end(), value) == options.end())
                    property->SetValue(QVariant(options.front()));
            }
            break;
        }
        }
        m_grid->AddProperty(property);
    }
    m_grid->AdjustLayout();
}

void CDbInserDlg::resizeEvent(QResizeEvent* event)
{
    CResizableDialog::resizeEvent(event);
    // Qt delays the resize event of a widget that is not shown yet, so the resize() in the
    // constructor does not get here before m_grid is set.
    SetNameColumnWidth();
}

void CDbInserDlg::SetNameColumnWidth()
{
    // Multiplying first matters in integer arithmetic: a width of 590 gives 17700 / 100 = 177,
    // whereas 30 / 100 on its own would be 0.
    m_grid->SetLeftColumnWidth(m_grid->viewport()->width() * 30 / 100);
}

void CDbInserDlg::OnOK()
{
    // Brings the text of an editor that is still open into its property before the values are
    // read.
    m_grid->EndEditItem(true);
    if (!CollectValues())
        return;
    // Needs the values just collected, and runs only once every row has passed, so a refused
    // attempt leaves the profile untouched.
    RememberLastInputs();
    CResizableDialog::OnOK();
}

bool CDbInserDlg::CollectValues()
{
    // A refused attempt leaves the values of the rows before the bad one; keeping them would shift
    // every value of the next attempt.
    m_values.clear();
    if (!m_session.db)
        return true;
    const std::vector<DbColumn>& columns = m_session.db->columns;
    // Selects the offending row, shows the message if there is one, and returns false so that a
    // caller can return its result directly.
    auto refuse = [this](CMFCPropertyGridProperty* property, const QString& text) {
        m_grid->setCurrentItem(property->TreeItem());
        if (!text.isEmpty())
            AfxMessageBox(text, MB_ICONEXCLAMATION);
        return false;
    };
    // Each pass either appends one value or returns false, which keeps m_values[k] matched to
    // column k + 3.
    for (int k = 0; k < m_grid->GetPropertyCount() && std::size_t(k) + 3 < columns.size(); ++k) {
        CMFCPropertyGridProperty* property = m_grid->GetProperty(k);
        const DbColumn& column = columns[std::size_t(k) + 3];
        const int type = column.type;
        if (auto* date = dynamic_cast<CPropertyGridDateTimeProperty*>(property)) {
            m_values.push_back(DbFieldValue::Date(date->DateTime()));
            continue;
        }
        if (type == DbTypeBit) {
            m_values.push_back(DbFieldValue::Bool(property->GetValue().toBool()));
            continue;
        }
        const QString text = property->GetValue().toString();
        if (IsNumberType(type)) {
            if (text.isEmpty()) {
                m_values.push_back(DbFieldValue::Text(QStringLiteral("0.0")));
                continue;
            }
            const std::optional<QString> number = ReadDbLocalNumber(text);
            if (!number)
                return refuse(property, Text(u"ids_inputv"));
            // Stores the converted number, not the text as typed.
            m_values.push_back(DbFieldValue::Text(*number));
        } else if (IsWholeNumberType(type)) {
            if (text.isEmpty()) {
                m_values.push_back(DbFieldValue::Text(QStringLiteral("0")));
                continue;
            }
            const std::optional<std::int64_t> number = ReadDbIntegerText(text);
            if (!number)
                return refuse(property, Text(u"ids_integerinvalid"));
            // Selected before the range check, so the row is already marked if the check fails;
            // the selection also moves here when it passes.
            m_grid->setCurrentItem(property->TreeItem());
            if (!CheckDbIntRange(type, *number))
                return false;
            m_values.push_back(DbFieldValue::Text(QString::number(*number)));
        } else if (type == DbTypeFile) {
            if (text.isEmpty()) {
                m_values.push_back(DbFieldValue::Empty());
                continue;
            }
            // The file is read while the dialog is still open, so a failed load lets the user pick
            // another one. Each press of OK reads the chosen files again.
            DbFieldValue value = DbFieldValue::Path(text);
            value.file.fileName = DbFileNameOfPath(text);
            const FileLoad loaded = ReadFileBytes(value.file, text);
            if (loaded != FileLoad::Ok) {
                m_grid->setCurrentItem(property->TreeItem());
                ShowFileLoadFailure(loaded, text);
                return false;
            }
            m_values.push_back(std::move(value));
        } else {
            // The remaining types are passed on as typed, without a check.
            m_values.push_back(DbFieldValue::Text(text));
        }
    }
    return true;
}

void CDbInserDlg::RememberLastInputs()
{
    if (!m_session.db)
        return;
    const std::vector<DbColumn>& columns = m_session.db->columns;
    // The second bound guards the lookup below, as m_values may be shorter than the column list.
    for (std::size_t i = 3; i < columns.size() && i - 3 < m_values.size(); ++i) {
        const DbColumn& column = columns[i];
        if (column.defaultValue != kLastInput)
            continue;
        // Only text and yes/no values are written. Numbers are remembered in their stored form, so
        // an integer row left empty comes back as "0" next time.
        const DbFieldValue& value = m_values[i - 3];
        if (value.kind == DbFieldValue::Kind::Text)
            AppProfile().WriteString(kDbDef, column.name, value.text);
        else if (value.kind == DbFieldValue::Kind::Bool)
            AppProfile().WriteString(kDbDef, column.name, value.flag ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

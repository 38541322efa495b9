// The record list's in-place editing of cells and its header's notifications.

#include "database/Db.h"
#include "database/DbColumnDlg.h"
#include "database/DbColumnStatements.h"
#include "database/DbFrame.h"
#include "database/DbQuery.h"
#include "database/DbSearch.h"
#include "database/DbSettings.h"
#include "database/odbc/OdbcRecordset.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>
#include <array>

namespace {

// Longest cell text an editor starts from.
constexpr int kMaxCellText = 255;

// The words for a set and an unset bit come from this one lookup in BeginCellEdit, EndCellEdit and
// UpdateCell, so EndCellEdit can recognize an unchanged bit by comparing texts.
QString DbListCtrlText(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

// A cell text as a date: the formats the list writes, then the user's locale.
QDateTime ReadCellDate(const QString& text)
{
    if (text.isEmpty())
        return {};
    // The database's own timestamp form is tried first; the display patterns and the locale are
    // fallbacks for other texts.
    if (const std::optional<QDateTime> value = ParseDbTimestamp(text))
        return *value;
    static const char* const formats[] = {"yyyy-MM-dd", "yyyy/MM/dd", "yy-MM-dd", "yy/MM/dd",
                                          "MM/dd/yyyy", "MM/dd/yy",   "yyyy.MM.dd", "yy.MM.dd"};
    for (const char* format : formats) {
        const QString date = QString::fromLatin1(format);
        // The whole text has to match, so the longer patterns go first. If it gets this far,
        // "2024/05/03 14:30" fails every dash pattern, then "yyyy/MM/dd HH:mm:ss", and is read by
        // "yyyy/MM/dd HH:mm".
        for (const QString& pattern : {date + QStringLiteral(" HH:mm:ss"), date + QStringLiteral(" HH:mm"), date}) {
            QDateTime value = QDateTime::fromString(text, pattern);
            if (value.isValid()) {
                // Qt places a two-digit year in the 1900s: "24-05-03" is read as 1924, and the
                // added century makes it 2024.
                if (pattern.startsWith(u"yy") && !pattern.startsWith(u"yyyy"))
                    value = value.addYears(100);
                return value;
            }
        }
    }
    const QLocale locale;
    for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QDateTime value = locale.toDateTime(text, type);
        if (value.isValid())
            return value;
    }
    return {};
}

} // namespace

// The three editor classes share one id as their object name. BeginCellEdit deletes the old editor
// before it makes the next, so the id stands for the one current editor.
CDbEdit::CDbEdit(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QString::number(CDbListCtrl::kEditorId));
}

CDbDateTimeCtrl::CDbDateTimeCtrl(QWidget* parent) : QDateTimeEdit(parent)
{
    setObjectName(QString::number(CDbListCtrl::kEditorId));
}

CDbComboBox::CDbComboBox(QWidget* parent) : QComboBox(parent)
{
    setObjectName(QString::number(CDbListCtrl::kEditorId));
}

// ---------------------------------------------------------------------------

CDbListCtrl::~CDbListCtrl()
{
    editEnding = true; // editors going with the list store nothing
    // Runs while the list's pointers and event filter still exist; left to the base classes, the
    // viewport would delete its child editors after this class's part of the object is gone.
    DestroyEditors();
}

void CDbListCtrl::WireHeader()
{
    QHeaderView* header = horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &CDbListCtrl::OnHeaderRClick);
    connect(header, &QHeaderView::sectionMoved, this, [this] { OnHeaderEndDrag(); });
    // The signal comes for every step of a drag. The lambda just remembers the latest section and
    // width; eventFilter passes them to OnHeaderEndTrack when the button is released, so one drag
    // costs one UPDATE.
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Only a divider the user drags counts; the list's own resizing does not.
        if (!m_headerPressed)
            return;
        if (!m_tracking) {
            m_tracking = true;
            OnHeaderBeginTrack();
        }
        m_trackSection = section;
        m_trackWidth = size;
    });
    // A header is a scroll area, so its mouse events arrive at its viewport; a filter on the
    // header itself would miss the press and release that frame a drag.
    header->viewport()->installEventFilter(this);
}

int CDbListCtrl::UsableWidth() const
{
    // Room for a vertical scroll bar is taken off whether or not one is showing, so stored widths
    // do not depend on the number of rows.
    return width() - DpiScaleX(8) - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

// Expresses a column width as millionths of the usable width, so that it does not depend on the
// window's size: 200 of 800 pixels gives 250000. The division drops any fraction.
std::int32_t DbWidthPerMillion(int width, int usableWidth)
{
    if (usableWidth <= 0)
        return 0;
    // The product needs 64 bits: 3000 pixels times 1000000 is already beyond a 32-bit integer.
    return std::int32_t(std::int64_t(width) * 1000000 / usableWidth);
}

void CDbListCtrl::OnHeaderBeginTrack()
{
    // An editor gets its rectangle once, when it opens, and would not follow a column whose width
    // changes. The entry is stored before the drag goes on.
    EndCellEdit(true);
}

void CDbListCtrl::OnHeaderEndTrack(int position, int width)
{
    if (!m_session.db || width < 0)
        return;
    const int index = DbColumnAtListPosition(m_session.db, position);
    if (index < 0)
        return;
    DbColumn& column = m_session.db->columns[std::size_t(index)];
    if (!column.visible)
        return;
    // The column takes its new width first, because BuildWidthUpdate is handed the column and not
    // the width.
    column.width = DbWidthPerMillion(width, UsableWidth());
    DbWaitCursor cursor;
    const DbError error = m_session.db->ExecuteSQL(BuildWidthUpdate(column, m_session.db->kind));
    if (error.Failed())
        ReportDbException(error);
}

void CDbListCtrl::OnHeaderEndDrag()
{
    if (!m_session.db || !m_session.db->IsOpen())
        return;
    // The open cell is stored before the frame is told of the new order, since editColumn is a
    // position in the list and not a column's identity.
    EndCellEdit(true);
    PostToFrame(wm::DbColumnsReordered, 0, 0);
}

void CDbListCtrl::OnHeaderRClick(const QPoint& pos)
{
    auto* frame = qobject_cast<CDbFrame*>(parentWidget());
    if (!frame)
        return;
    // Set before the menu is built, so the frame knows which column was clicked. It is -1 when the
    // click falls beyond the last section.
    frame->menuColumn = horizontalHeader()->logicalIndexAt(pos);
    std::unique_ptr<QMenu> menu = frame->BuildColumnMenu();
    if (menu)
        menu->exec(horizontalHeader()->mapToGlobal(pos));
}

void CDbListCtrl::PostToFrame(UINT id, WPARAM wParam, LPARAM lParam)
{
    // A list without a parent drops the message.
    if (QWidget* frame = parentWidget())
        PostMessage(frame, id, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Editing

void CDbListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    const int row = index.row();
    const int position = index.column();
    // A press in the cell already being edited goes to the table, so the running edit is not ended
    // and opened again.
    const bool editing = row == editRow && position == editColumn;
    const int column = DbColumnAtListPosition(m_session.db, position);
    if (editing || !m_session.db || !m_session.db->IsOpen() || column < 3 ||
        m_session.db->columns[std::size_t(column)].type == DbTypeFile) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    // The previous cell is stored first, because BeginCellEdit overwrites editRow and editColumn
    // and deletes the old editor. The table's own handler is not called on this path, so the press
    // that opens an editor does not go through its selection handling.
    EndCellEdit(true);
    BeginCellEdit(visualRect(index), row, position);
}

QString CDbListCtrl::CellText(int row, int position) const
{
    const QTableWidgetItem* cell = item(row, position);
    // A cell without an item reads as empty, the same as one with empty text.
    return cell ? cell->text() : QString();
}

void CDbListCtrl::ShowCellText(int row, int position, const QString& text)
{
    QTableWidgetItem* cell = item(row, position);
    if (!cell) {
        cell = new QTableWidgetItem;
        // The table takes ownership of the new item.
        setItem(row, position, cell);
    }
    cell->setText(text);
}

void CDbListCtrl::DestroyEditors()
{
    // An editor's destructor still sends it focus and hide events. Each leaves
    // the pointers and the event filter first, so the filter never sees, nor
    // casts back to its editor class, an editor already half destroyed.
    QWidget* comboLine = m_combo ? m_combo->lineEdit() : nullptr;
    // The pointers are copied here because the members are cleared before the widgets are deleted.
    const std::array<QWidget*, 3> editors{m_edit.data(), m_date.data(), m_combo.data()};
    m_edit.clear();
    m_date.clear();
    m_combo.clear();
    if (comboLine)
        comboLine->removeEventFilter(this);
    for (QWidget* editor : editors) {
        if (editor)
            editor->removeEventFilter(this);
    }
    for (QWidget* editor : editors)
        delete editor;
    // EndCellEdit leaves this flag set after a line edit or a combo box; clearing it here lets the
    // next editor be ended in its turn.
    editEnding = false;
}

// Last step for each kind of editor. The caller has already set value and geometry, so the widget
// appears complete and in place, and the filter is on before it gets the focus.
void CDbListCtrl::WatchEditor(QWidget* editor)
{
    editor->installEventFilter(this);
    editor->setFont(font());
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
}

bool CDbListCtrl::IsEditor(QObject* object) const
{
    // Needed because cleared editor pointers are null too: without this test a null object would
    // compare equal to them.
    if (!object)
        return false;
    if (object == m_edit || object == m_date || object == m_combo)
        return true;
    return m_combo && m_combo->lineEdit() && object == m_combo->lineEdit();
}

// Picks the editor by column type: a date control for timestamps and dates, a combo box for bits
// and for columns with a value list, and a line edit for the rest. The caller must have ended the
// previous edit, since an editor still open here is deleted without being stored.
void CDbListCtrl::BeginCellEdit(const QRect& rect, int row, int position)
{
    if (!m_session.db)
        return;
    const int index = DbColumnAtListPosition(m_session.db, position);
    if (index < 0)
        return;
    const DbColumn& column = m_session.db->columns[std::size_t(index)];
    editRow = row;
    editColumn = position;
    const QString text = CellText(row, position).left(kMaxCellText);
    // Comes after the new position is set and before any editor is made. It also clears
    // editEnding, without which EndCellEdit would ignore the new editor.
    DestroyEditors();

    if (column.type == DbTypeTimestamp || column.type == DbTypeDate) {
        m_date = new CDbDateTimeCtrl(viewport());
        m_date->setDisplayFormat(column.type == DbTypeDate ? QStringLiteral("yyyy-MM-dd")
                                                            : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QDateTime value = ReadCellDate(text);
        // The date control cannot be blank, so an empty or unreadable cell starts from the present
        // moment.
        m_date->setDateTime(value.isValid() ? value : QDateTime::currentDateTime());
        m_date->setGeometry(rect);
        WatchEditor(m_date);
        return;
    }
    const bool bit = column.type == DbTypeBit;
    const std::vector<QString> values = bit ? std::vector<QString>{} : SplitValueList(column.valueList);
    if (bit || !values.empty()) {
        m_combo = new CDbComboBox(viewport());
        // A bit or an enumeration accepts just the listed values; other value lists are
        // suggestions, and free text may be typed.
        const bool typing = !bit && !column.isEnum;
        m_combo->setEditable(typing);
        // Without this, Enter in an editable combo box would add the typed text to the list.
        if (typing)
            m_combo->setInsertPolicy(QComboBox::NoInsert);
        if (bit) {
            // The order matters: EndCellEdit takes index 0 as true.
            m_combo->addItem(DbListCtrlText("ids_true"));
            m_combo->addItem(DbListCtrlText("ids_false"));
        } else {
            for (const QString& value : values)
                m_combo->addItem(value);
        }
        // An empty cell chooses nothing: leaving it stores nothing.
        const int selected = text.isEmpty() ? -1 : m_combo->findText(text, Qt::MatchStartsWith);
        m_combo->setCurrentIndex(selected);
        // A text that matches no entry is still put into the edit field, so that it can be changed
        // instead of being lost.
        if (typing && selected < 0)
            m_combo->setEditText(text);
        // In an editable combo box the inner line edit has the keyboard, so Enter, Escape and the
        // loss of focus are seen there and not on the combo box.
        if (m_combo->lineEdit())
            m_combo->lineEdit()->installEventFilter(this);
        // A combo box may need more height than a row has: with a row of 18 pixels and a hint of
        // 24 it gets 24 and covers part of the next row.
        m_combo->setGeometry(rect.x(), rect.y(), rect.width(), std::max(rect.height(), m_combo->sizeHint().height()));
        WatchEditor(m_combo);
        return;
    }
    m_edit = new CDbEdit(viewport());
    m_edit->setText(text);
    m_edit->setCursorPosition(int(text.size()));
    m_edit->setGeometry(rect);
    WatchEditor(m_edit);
}

// Ends the current edit and, if asked, stores the entry through UpdateCell. The editor is hidden,
// not deleted, because the call may come from that editor's own event; DestroyEditors removes it
// later. A second call for the same edit does nothing while editEnding is set.
void CDbListCtrl::EndCellEdit(bool commit)
{
    if (editEnding)
        return;
    const int row = editRow;
    const int position = editColumn;
    const int index = DbColumnAtListPosition(m_session.db, position);
    // Rows and columns may have gone since the editor was opened, so the remembered cell is
    // checked against the present size.
    const bool cellSet = row >= 0 && position >= 0 && row < rowCount() && position < columnCount();
    // The cell changes only if UpdateCell succeeds, and it gets the text UpdateCell returns, which
    // can differ from the entry: an emptied number shows 0.
    auto store = [&](const QVariant& value) {
        QString text;
        if (UpdateCell(row, position, value, text)) {
            ShowCellText(row, position, text);
            viewport()->update(visualRect(model()->index(row, position)));
        }
    };
    if (m_edit) {
        // Set before anything is stored or hidden: both can move the focus, and the resulting
        // FocusOut leads eventFilter back to this method.
        editEnding = true;
        if (commit && cellSet) {
            const QString text = m_edit->text().trimmed();
            // An unchanged text sends no statement to the database.
            if (text != CellText(row, position))
                store(text);
        }
        m_edit->hide();
    } else if (m_combo) {
        editEnding = true;
        if (commit && cellSet && index >= 0 && m_session.db) {
            const DbColumn& column = m_session.db->columns[std::size_t(index)];
            if (column.type == DbTypeBit) {
                const int selected = m_combo->currentIndex();
                // An index of -1 means that nothing was chosen, so the cell stays as it is.
                if (selected >= 0) {
                    const bool value = selected == 0;
                    if (DbListCtrlText(value ? "ids_true" : "ids_false") != CellText(row, position))
                        store(value);
                }
            } else {
                // Typed text loses its outer blanks; an entry from a fixed list is taken exactly
                // as listed.
                const QString text = m_combo->isEditable() ? m_combo->currentText().trimmed()
                                                           : m_combo->currentText();
                if (text != CellText(row, position))
                    store(text);
            }
        }
        m_combo->hide();
    } else if (m_date && m_date->isVisible()) {
        editEnding = true;
        if (commit && cellSet && index >= 0 && m_session.db && m_date->dateTime().isValid()) {
            const bool dateOnly = m_session.db->columns[std::size_t(index)].type == DbTypeDate;
            const QDateTime value = m_date->dateTime();
            // The value is formatted with the same functions UpdateCell uses for the cell, so the
            // two texts can be compared.
            const QString text = dateOnly ? FormatDateText(m_session.formats, value.date())
                                          : FormatDateTimeText(m_session.formats, value);
            if (text != CellText(row, position))
                store(dateOnly ? QVariant(value.date()) : QVariant(value));
        }
        m_date->hide();
        // The flag can be cleared at once here, because a hidden date control no longer counts as
        // an open editor, neither in this method nor in eventFilter.
        editEnding = false;
    }
    // No cell is being edited from here on, so mousePressEvent will open an editor on this same
    // cell again.
    editRow = -1;
    editColumn = -1;
}

bool CDbListCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_headerPressed = true;
            // A press starts without a drag; the first sectionResized sets the flag. A plain click
            // on the header thus stores no width.
            m_tracking = false;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_headerPressed = false;
            if (m_tracking) {
                m_tracking = false;
                OnHeaderEndTrack(m_trackSection, m_trackWidth);
            }
        }
        return QTableWidget::eventFilter(watched, event);
    }
    if (!IsEditor(watched))
        return QTableWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter || key == Qt::Key_Escape) {
            if (event->type() == QEvent::KeyPress) {
                // Enter stores the entry and Escape drops it. Both press and release are
                // swallowed, but just the press ends the edit.
                EndCellEdit(enter);
                setFocus();
            }
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        const auto* focus = static_cast<QFocusEvent*>(event);
        // The value list's own drop-down takes the focus without ending the edit.
        if (focus->reason() == Qt::PopupFocusReason)
            return QTableWidget::eventFilter(watched, event);
        QWidget* next = QApplication::focusWidget();
        // Focus moving to a widget inside the list leaves the edit open; moving to the list itself
        // or out of it ends the edit. With no focus widget at all, the entry is stored as well.
        const bool insideList = next && (next == this || isAncestorOf(next)) && next != this;
        const auto* editor = qobject_cast<QWidget*>(watched);
        // The combo box and its inner line edit count as one editor, so focus passing between them
        // does not end the edit.
        const bool sameEditor = next && editor && (next == editor || editor->isAncestorOf(next) ||
                                                   (m_combo && watched == m_combo->lineEdit() && next == m_combo));
        if (!sameEditor && !insideList) {
            // A date control that is already hidden has been dealt with; its late FocusOut must
            // not end an edit again.
            if (watched != m_date || m_date->isVisible())
                EndCellEdit(true);
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

// Writes one cell to the database and returns in text what the list should show. On false, text is
// untouched, and the caller leaves the cell alone.
bool CDbListCtrl::UpdateCell(int row, int position, const QVariant& value, QString& text)
{
    if (!m_session.db || !m_session.db->IsOpen())
        return false;
    const int index = DbColumnAtListPosition(m_session.db, position);
    // The first three columns are not editable; mousePressEvent applies the same limit.
    if (index < 3)
        return false;
    const QTableWidgetItem* first = item(row, 0);
    if (!first)
        return false;
    // The record's CID is kept as user data on the row's first cell, so that item has to exist for
    // a row to be updated.
    const int id = first->data(Qt::UserRole).toInt();
    const DbColumn& column = m_session.db->columns[std::size_t(index)];
    const DbmsKind kind = m_session.db->kind;
    const QString entered = value.toString();

    // A column name cannot be a parameter, so it is quoted into the text; the switch then adds the
    // value with its parameters.
    DbStatement statement(QStringLiteral("UPDATE TBMAINZY SET %1 = ").arg(QuoteIdentifier(column.name, kind)));
    QString shown = entered;
    switch (column.type) {
    case DbTypeDecimal:
    case DbTypeDouble: {
        QString number = QStringLiteral("0");
        if (!entered.isEmpty()) {
            const std::optional<QString> read = ReadDbLocalNumber(entered);
            if (!read) {
                // The last argument tells the frame the reason: 0 for text that is no number, 1
                // for an integer outside the column's range.
                PostToFrame(wm::DbValueRefused, WPARAM(column.type), 0);
                return false;
            }
            number = *read;
        } else {
            shown = QStringLiteral("0");
        }
        // A number written with an exponent, such as 1e5, is sent as a double even to a decimal
        // column.
        const bool exponent = number.contains(u'e', Qt::CaseInsensitive);
        statement.text += u'?';
        statement.parameters.push_back(column.type == DbTypeDecimal && !exponent
                                           ? DbValue::Decimal(number)
                                           : DbValue::Double(*ReadDbRealText(number)));
        break;
    }
    case DbTypeSmallInt:
    case DbTypeInteger:
    case DbTypeBigInt: {
        std::int64_t number = 0;
        if (!entered.isEmpty()) {
            const std::optional<std::int64_t> read = ReadDbIntegerText(entered);
            if (!read) {
                PostToFrame(wm::DbValueRefused, WPARAM(column.type), 0);
                return false;
            }
            std::int64_t minimum = 0;
            std::int64_t maximum = 0;
            if (!CheckDbIntRange(column.type, *read, minimum, maximum)) {
                PostToFrame(wm::DbValueRefused, WPARAM(column.type), 1);
                return false;
            }
            number = *read;
        } else {
            shown = QStringLiteral("0");
        }
        statement.text += u'?';
        statement.parameters.push_back(DbValue::Integer(number));
        break;
    }
    case DbTypeText:
        statement.text += u'?';
        statement.parameters.push_back(DbValue::Text(entered));
        break;
    case DbTypeBit:
        statement.text += u'?';
        statement.parameters.push_back(DbValue::Bit(value.toBool()));
        shown = DbListCtrlText(value.toBool() ? "ids_true" : "ids_false");
        break;
    case DbTypeTimestamp: {
        const QDateTime time = value.toDateTime();
        const DbStatement literal = MakeTimestampLiteralFromDate(time, kind);
        statement.text += literal.text;
        // The literal brings its own SQL text and perhaps parameters; they are appended together
        // so that placeholders and values stay in step.
        statement.parameters.insert(statement.parameters.end(), literal.parameters.begin(), literal.parameters.end());
        shown = FormatDateTimeText(m_session.formats, time);
        break;
    }
    case DbTypeDate: {
        const QDate date = value.toDate();
        const DbStatement literal = MakeDateLiteralFromDate(date, kind);
        statement.text += literal.text;
        statement.parameters.insert(statement.parameters.end(), literal.parameters.begin(), literal.parameters.end());
        shown = FormatDateText(m_session.formats, date);
        break;
    }
    default:
        return false;
    }
    statement.text += QStringLiteral(" WHERE CID = %1").arg(id);
    {
        DbWaitCursor cursor;
        if (const DbError error = m_session.db->ExecuteSQL(statement); error.Failed()) {
            ReportDbException(error);
            return false;
        }
    }
    // The database fits a decimal to the column's scale: two decimal places cannot hold 1.239 as
    // typed. The stored value is read back for display; if that fails, the typed text is shown and
    // the update still counts as done.
    if (column.type == DbTypeDecimal) {
        QString stored;
        if (ReadCellText(m_session, stored, column, id, m_decimalSeparator))
            shown = stored;
    }
    text = shown;
    return true;
}

bool ReadCellText(const DbSession& session, QString& text, const DbColumn& column, int id, QChar decimalSeparator)
{
    if (!session.db || !session.db->IsOpen())
        return false;
    OdbcRecordset recordset(session.db->Connection());
    const DbStatement select(QStringLiteral("SELECT %1 FROM TBMAINZY WHERE CID = %2")
                                 .arg(QuoteIdentifier(column.name, session.db->kind))
                                 .arg(id));
    // A record that no longer exists is treated like a failed query, and text keeps its old value.
    if (recordset.Open(select).Failed() || recordset.IsEOF())
        return false;
    DbError error;
    const QString read =
        FormatFieldText(session.formats, recordset, 0, column, session.db->kind, decimalSeparator, &error);
    if (error.Failed())
        return false;
    text = read;
    return true;
}

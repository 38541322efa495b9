#pragma once
// The dialog in which the user fills in the user columns of a record before its
// images are stored: one row of a property grid per user column, with an editor
// that suits the column's type (text with proposed values, yes or no, a date
// picker, a file chooser). OK checks the entries, loads the chosen files and
// remembers the entries of columns whose default is the last input ("~").

#include "database/DbSession.h"
#include "database/DbStorage.h"
#include "ui/PropertyGridCtrl.h"
#include "ui/ResizableDialog.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QPointer>

#include <functional>
#include <vector>

class CPropertyGridDateTimeProperty;
struct DbColumn;

// The file choosers of the database windows. An existing file to open; empty when
// cancelled.
QString ChooseDbFileToOpen(QWidget* parent);
// A file to write, proposing `name` with its extension; empty when cancelled.
QString ChooseDbFileToSave(QWidget* parent, const QString& name);

// The display format of the date picker for a date format index (DbDateFormat),
// with the time for a timestamp column.
QString DbPickerFormat(int dateFormat, bool timestamp);

// The in-place picker of one date property; it tells its property when it goes.
class CDateTimePropertyCtrl : public QDateTimeEdit
{
    Q_OBJECT
public:
    CDateTimePropertyCtrl(CPropertyGridDateTimeProperty* property, QWidget* parent);
    ~CDateTimePropertyCtrl() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    CPropertyGridDateTimeProperty* m_property;
};

// A date (column type 91) or date and time (11) value, edited with a picker made
// at the first edit and reused afterwards.
class CPropertyGridDateTimeProperty : public CMFCPropertyGridProperty
{
public:
    // Dates are shown in `formats`' date format.
    CPropertyGridDateTimeProperty(const QString& name, const QDateTime& value, int columnType, int controlId,
                                  const DbDisplayFormats& formats);
    ~CPropertyGridDateTimeProperty() override;

    int ColumnType() const { return m_columnType; }
    int ControlId() const { return m_controlId; }
    QDateTime DateTime() const { return m_value.toDateTime(); }
    CDateTimePropertyCtrl* Picker() const { return m_picker; }

    QString FormatProperty() const override;
    bool OnEdit(const QPoint* point) override;
    bool OnUpdateValue() override;
    void OnEndEdit() override;
    // Takes a valid time from a visible picker, hides it and redraws.
    void CommitEdit();
    // The picker's window is gone.
    void OnPickerDestroyed() { m_picker = nullptr; }

private:
    int m_columnType;
    int m_controlId;
    DbDisplayFormats m_formats;
    CDateTimePropertyCtrl* m_picker = nullptr;
};

// A file column's value: a path chosen with the open dialog.
class CDbFileProperty : public CMFCPropertyGridProperty
{
public:
    explicit CDbFileProperty(const QString& name);
    bool HasButton() const override { return true; }
    void OnClickButton(const QPoint& point) override;
};

// The grid: a click, or a child losing the focus, commits the selected date
// property; a double click redraws everything.
class CDbPropertyGridCtrl : public CMFCPropertyGridCtrl
{
    Q_OBJECT
public:
    explicit CDbPropertyGridCtrl(QWidget* parent = nullptr);
    // The date property being edited, or null.
    CPropertyGridDateTimeProperty* SelectedDateProperty() const;
    // A child reported losing the focus.
    void OnChildKillFocus();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class CDbInserDlg : public CResizableDialog
{
    Q_OBJECT
public:
    static constexpr int kGridId = 1548;
    // Control ids of date properties: this plus the column's index.
    static constexpr int kDateControlBase = 997;

    // The values of the session's user columns.
    explicit CDbInserDlg(const DbSession& session, QWidget* parent = nullptr);

    CDbPropertyGridCtrl* Grid() const { return m_grid; }
    // One value per user column after OK.
    std::vector<DbFieldValue>& Values() { return m_values; }

    // The initial value of a bit or value-type column: the default rules, with "~"
    // read from the profile section "DbDef".
    static QVariant InitialValue(const DbColumn& column);

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool CollectValues();
    void RememberLastInputs();
    void SetNameColumnWidth();

    const DbSession& m_session;
    CDbPropertyGridCtrl* m_grid = nullptr;
    std::vector<DbFieldValue> m_values;
};

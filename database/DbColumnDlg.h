#pragma once
// Defining one user column of the image database: its identifier, title, type,
// decimal places, default value, list of proposed values and index
// (CDbColumnDlg); the value list (CDbValueDlg) and one value (CDbValueNameDlg).
// The dialogs check their input against the other columns of the table and write
// nothing to a database: the caller applies the edited record.

#include "database/DbSchema.h"
#include "ui/Dialog.h"
#include "ui/NameDlg.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class CSpinButtonCtrl;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// The translated display name of a column type ("ids_text" for unknown codes).
QString DbTypeDisplayName(int type);
// The values of a value list text: split at ";", "$$" read back as ";".
std::vector<QString> SplitValueList(const QString& text);
// The value list text of values: ";" inside a value written as "$$".
QString JoinValueList(const std::vector<QString>& values);
// Whether an integer fits the column type; when not, "ids_intminmax" with the
// type's range is shown in an exclamation box.
bool CheckDbIntRange(int type, std::int64_t value);

// A whole base-10 64-bit number with nothing after it; none otherwise.
std::optional<std::int64_t> ReadDbIntegerText(const QString& text);
// A finite floating-point number written with a point, with nothing after it.
std::optional<double> ReadDbRealText(const QString& text);

// A number typed with the user's decimal separator or a point, in the point form
// statements bind; none when it is no number.
std::optional<QString> ReadDbLocalNumber(const QString& text);

// The column types in the order the type list offers them.
const std::vector<int>& DbColumnTypeChoices();

class CDbColumnDlg : public CDialog
{
    Q_OBJECT
public:
    enum {
        kIdentifierId = 1039,
        kTitleId = 1041,
        kTypeId = 1143,
        kDefineId = 1092,
        kScaleId = 1050,
        kScaleSpinId = 1149,
        kDefaultId = 1147,
        kIndexId = 1059,
    };

    // `identityEditable`: whether the identifier and type may change. `columns`
    // is the table the column is checked against; `index` is the column's place
    // in it, below 0 for a new column (the record is then reset to a new one).
    CDbColumnDlg(bool identityEditable, const std::vector<DbColumn>& columns, DbColumn& column, int index,
                 QWidget* parent = nullptr);

    // The decimal places of an existing column cannot change (a database that
    // cannot alter a column's type).
    void LockScale() { m_scaleLocked = true; }

    QLineEdit* IdentifierEdit() const { return m_identifier; }
    QLineEdit* TitleEdit() const { return m_title; }
    QComboBox* TypeList() const { return m_type; }
    QPushButton* DefineButton() const { return m_define; }
    QLineEdit* ScaleEdit() const { return m_scale; }
    QComboBox* DefaultBox() const { return m_default; }
    QCheckBox* IndexBox() const { return m_index; }
    QPushButton* OkButton() const { return m_ok; }

    // Selects the type of a code in the list.
    void SelectType(int type);
    int SelectedType() const;

    // "Define...": edits the value list.
    void OnDefine();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    bool IsFixedColumn() const { return m_indexInTable >= 0 && m_indexInTable < 3; }
    void UpdateControls();
    // Shows the message with the focus on the control; always false.
    bool Refuse(QWidget* control, const QString& text);
    bool CheckDefault(int type, const QString& text);

    bool m_identityEditable;
    const std::vector<DbColumn>& m_columns;
    DbColumn& m_column;
    int m_indexInTable;
    bool m_scaleLocked = false;

    QLineEdit* m_identifier;
    QLineEdit* m_title;
    QComboBox* m_type;
    QPushButton* m_define;
    QLineEdit* m_scale;
    CSpinButtonCtrl* m_scaleSpin;
    QComboBox* m_default;
    QCheckBox* m_index;
    QPushButton* m_ok = nullptr;
};

// The list of proposed values of a column, edited in place, and whether only
// they are allowed.
class CDbValueDlg : public CDialog
{
    Q_OBJECT
public:
    enum { kListId = 1136, kAddId = 1092, kDeleteId = 1101, kEnumId = 1059 };

    CDbValueDlg(int type, std::vector<QString>& values, bool* isEnum, QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }
    QCheckBox* EnumBox() const { return m_enum; }

    // Adds a value the user names (CDbValueNameDlg); Delete removes the selected one.
    void OnAdd();
    void OnDelete();
    // Adds a value without asking; used after the name dialog.
    void AppendValue(const QString& value);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void UpdateOk();

    int m_type;
    std::vector<QString>& m_values;
    bool* m_isEnum;
    QListWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_delete;
    QCheckBox* m_enum;
    QPushButton* m_ok = nullptr;
};

// One proposed value, checked against the column type and the values already
// listed.
class CDbValueNameDlg : public CNameDlg
{
    Q_OBJECT
public:
    CDbValueNameDlg(int type, const std::vector<QString>& values, QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    int m_type;
    const std::vector<QString>& m_values;
};

// Whether a value text suits a column type; when not, the message is shown
// (focus on `field`) and false returned. Types 3 and 8 need a number, 5, -16 and
// -25 a whole number within the type's range; other types take any text.
bool CheckDbValueText(int type, const QString& text, QWidget* field);

#pragma once
// The editors of the user's measurement tables: measurement types (with the
// dialogs that name a type and pick its object kinds), column types, row types
// (with their name dialogs) and the list of script objects. Each works on a copy
// of its table; only the OK steps of the callers change the tables.

#include "measure/objects/MeasureTables.h"
#include "ui/Dialog.h"
#include "ui/NameDlg.h"

#include <functional>
#include <list>
#include <vector>

class QListWidget;
class QPushButton;
class QTreeWidget;

// Picks one object kind for a measurement type.
class CLuaobjDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kListId = 1136;

    explicit CLuaobjDlg(QWidget* parent = nullptr);
    int Kind() const { return m_kind; }
    QListWidget* List() const { return m_list; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QListWidget* m_list;
    int m_kind = 0;
};

// Names a new measurement type and lists its object kinds in drawing order.
class CAddMeatypeDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kNameId = 1039;
    static constexpr int kListId = 1136;
    static constexpr int kAddId = 1092;
    static constexpr int kDeleteId = 1101;

    // The name is checked against the measurement types of `tables`.
    explicit CAddMeatypeDlg(const MeasureTableSet& tables, QWidget* parent = nullptr);

    const QString& Name() const { return m_name; }
    const std::vector<std::int32_t>& Kinds() const { return m_kinds; }
    QListWidget* List() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* Button(int id) const;

    void OnAdd();
    void OnDelete();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void UpdateOk();

    const MeasureTableSet& m_tables;
    QString m_name;
    std::vector<std::int32_t> m_kinds;
    QListWidget* m_list;
    QPushButton* m_ok = nullptr;
};

// The measurement types: their names and object kinds, Add and Delete. OK puts
// the list in place of the table, mends the script objects and writes the files;
// the records the table held stay alive in RetiredTypes() until the caller has
// mended the groups that point into them.
class CMeatypeDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kListId = 1136;
    static constexpr int kAddId = 1092;
    static constexpr int kDeleteId = 1101;

    explicit CMeatypeDlg(MeasureTableSet& tables, QWidget* parent = nullptr);

    std::list<Meatype>& Types() { return m_types; }
    QTreeWidget* List() const { return m_list; }
    QPushButton* Button(int id) const;

    void OnAdd();
    void OnDelete();

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void showEvent(QShowEvent* event) override;

private:
    void AddRow(const Meatype& type);

    MeasureTableSet& m_tables;
    std::list<Meatype> m_types;
    std::list<Meatype> m_retired;
    QTreeWidget* m_list;
};

// Names a user column or row: refused when the working list or the built-in
// column titles hold the name already.
template <class Record>
class CRecordNameDlg : public CNameDlg
{
public:
    CRecordNameDlg(const std::list<Record>& records, QWidget* parent = nullptr);

protected:
    void OnOK() override;

private:
    const std::list<Record>& m_records;
};
using CColumnNameDlg = CRecordNameDlg<Coltype>;
using CRowNameDlg = CRecordNameDlg<Rowtype>;

// The list of user columns or user rows with Add and Delete.
class CNamedRecordDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kListId = 1136;
    static constexpr int kAddId = 1092;
    static constexpr int kDeleteId = 1101;

    QListWidget* List() const { return m_list; }
    QPushButton* Button(int id) const;

    virtual void OnAdd() = 0;
    void OnDelete();

protected:
    CNamedRecordDlg(const char* templateName, QWidget* parent);
    void OnInitDialog() override;
    virtual QStringList Names() const = 0;
    virtual void RemoveAt(int index) = 0;

    QListWidget* m_list;

private:
    const char* m_template;
};

class CColtypeDlg : public CNamedRecordDlg
{
    Q_OBJECT
public:
    explicit CColtypeDlg(const MeasureTableSet& tables, QWidget* parent = nullptr);
    std::list<Coltype>& Types() { return m_types; }
    void OnAdd() override;

protected:
    QStringList Names() const override;
    void RemoveAt(int index) override;

private:
    std::list<Coltype> m_types;
};

// Works on the user rows only; OK puts the enabled statistic rows in front, so
// that the list has the form of the table.
class CRowtypeDlg : public CNamedRecordDlg
{
    Q_OBJECT
public:
    explicit CRowtypeDlg(const MeasureTableSet& tables, QWidget* parent = nullptr);
    std::list<Rowtype>& Rows() { return m_rows; }
    void OnAdd() override;

protected:
    QStringList Names() const override;
    void RemoveAt(int index) override;
    void OnOK() override;

private:
    std::list<Rowtype> m_rows;
};

// The script objects: column, objects and value type of each, Add (the script
// dialog) and Delete. OK puts the list in place of the table and writes its file.
class CLuamanDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kListId = 1136;
    static constexpr int kAddId = 1101;
    static constexpr int kDeleteId = 1092;

    explicit CLuamanDlg(MeasureTableSet& tables, QWidget* parent = nullptr);

    std::list<Luaobj>& Scripts() { return m_scripts; }
    QTreeWidget* List() const { return m_list; }
    QPushButton* Button(int id) const;

    void OnAdd();
    void OnDelete();

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void showEvent(QShowEvent* event) override;

private:
    void AddRow(const Luaobj& script);

    MeasureTableSet& m_tables;
    std::list<Luaobj> m_scripts;
    QTreeWidget* m_list;
};

// The measurement list's rows again, without the script results computed with
// the old tables.
void RebuildMeasureRows();

// The column title of a script object and the name of the objects it is for.
QString ScriptColumnText(const Luaobj& script);
QString ScriptObjectText(const Luaobj& script);

#pragma once
// The new-database wizard: the connection on the first page, the columns of the
// record table on the second. It creates nothing itself; the New command reads
// both pages after Finish and creates the database.

#include "database/DbSchema.h"
#include "database/OdbcSource.h"

#include <QWizard>
#include <QWizardPage>

#include <vector>

class DbSession;
class QLabel;
class QPushButton;
class QTableWidget;

// The wizard's result for Finish.
constexpr int kWizardFinish = 12325;

class CDbStep1Page : public QWizardPage, public COdbcSourceImpl
{
    Q_OBJECT
public:
    explicit CDbStep1Page(QWidget* parent = nullptr);

    void initializePage() override;
    bool isComplete() const override { return m_complete; }
    // Leaving the page reads its fields; without a driver the page stays.
    bool validatePage() override;

protected:
    void EnableOk(bool enable) override;

private:
    bool m_complete = false;
    bool m_loaded = false;
};

class CDbStep2Page : public QWizardPage
{
    Q_OBJECT
public:
    enum { kListId = 1136, kAddId = 1092, kDeleteId = 1101, kEditId = 1131, kUpId = 1097, kDownId = 1111 };

    explicit CDbStep2Page(QWidget* parent = nullptr);

    // The three fixed columns, then the user's in the order of the new table.
    std::vector<DbColumn> columns;

    void initializePage() override;
    // Finish needs at least one user column.
    bool isComplete() const override { return columns.size() > 3; }

    QTableWidget* List() const { return m_list; }
    QPushButton* Button(int id) const;

    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnUp();
    void OnDown();
    // Adds a column already defined (after the column dialog's OK).
    void AppendColumn(const DbColumn& column);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int SelectedRow() const;
    void WriteRow(int row);
    void FillRows();
    void SelectRow(int row);
    void UpdateButtons();
    void SizeColumns();

    QTableWidget* m_list;
    QLabel* m_finishHint;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_edit;
    QPushButton* m_up;
    QPushButton* m_down;
};

class CDbSheet : public QWizard
{
    Q_OBJECT
public:
    explicit CDbSheet(QWidget* parent = nullptr);

    // kWizardFinish for Finish, IDCANCEL otherwise.
    int DoModal();

    CDbStep1Page* Step1() const { return m_step1; }
    CDbStep2Page* Step2() const { return m_step2; }

private:
    CDbStep1Page* m_step1;
    CDbStep2Page* m_step2;
};

// The New command (ID_DATABASE_NEW): the wizard, then the settings are saved and
// the database is created and connected.
void OnDbNew(DbSession& session);

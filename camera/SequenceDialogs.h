#pragma once
// The small dialogs of the trigger sequence page: the name of a saved sequence,
// the management of the saved sequences and the delay of one step.

#include "core/SequenceList.h"
#include "ui/NameDlg.h"
#include "ui/ResizableDialog.h"

#include <cstdint>
#include <vector>

class QLineEdit;
class QPushButton;
class QTreeWidget;

// A name for a saved sequence: required, at most 255 characters, and not the name
// of another sequence of the library (compared exactly, case included). Renaming
// a sequence to its own old name is accepted.
class CSequenceNameDlg : public CNameDlg
{
    Q_OBJECT
public:
    CSequenceNameDlg(const std::vector<SequenceItem>& library, const QString& oldName, QWidget* parent = nullptr);

protected:
    void OnOK() override;

private:
    const std::vector<SequenceItem>& m_library;
    QString m_oldName;
};

// The saved sequences in a list, renamed and removed one at a time; OK stores the
// library, Cancel forgets the changes.
class CSequenceManDlg : public CResizableDialog
{
    Q_OBJECT
public:
    static constexpr int TemplateId() { return 1693; }
    static constexpr int kListId = 1136, kRenameId = 1340, kRemoveId = 1343;

    explicit CSequenceManDlg(std::vector<SequenceItem> library, QWidget* parent = nullptr);
    const std::vector<SequenceItem>& Library() const { return m_library; }

    void OnRename();
    void OnRemove();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void FillList();
    void UpdateButtons();
    int SelectedRow() const;

    std::vector<SequenceItem> m_library;
    QTreeWidget* m_list;
    QPushButton* m_rename;
    QPushButton* m_remove;
};

// A step's delay: seconds with a fraction plus whole milliseconds.
class CDelayDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int TemplateId() { return 1714; }
    static constexpr int kSecondsId = 1434, kSecondsUpDownId = 1431;
    static constexpr int kMillisecondsId = 1480, kMillisecondsUpDownId = 1436;

    explicit CDelayDlg(QWidget* parent = nullptr);
    // Milliseconds, after IDOK.
    std::uint32_t Delay() const { return m_delay; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QLineEdit* m_seconds;
    QLineEdit* m_milliseconds;
    std::uint32_t m_delay = 0;
};

#pragma once
// The astronomy targets page of the preferences: the user's list of observed
// objects, added, removed, reordered, imported and exported here. The page works
// on a copy; Apply hands a changed list to the application, its ".tgt" file and
// the toolbar's target box. CTargetNameDlg asks for one new name.

#include "ui/Dialog.h"
#include "ui/PropertySheet.h"

#include <QStringList>

#include <functional>

class QLineEdit;
class QPushButton;
class QTreeWidget;

class CTargetNameDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int TemplateId() { return 524; }
    static constexpr int kName = 1039;

    explicit CTargetNameDlg(QWidget* parent = nullptr);

    // The entered name, trimmed (after OK).
    QString Name() const { return m_name; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QLineEdit* m_edit;
    QPushButton* m_ok = nullptr;
    QString m_name;
};

// What the page reaches outside itself. The application installs all of it.
struct TargetPageServices
{
    std::function<QStringList()> appTargets;
    std::function<void(const QStringList&)> setAppTargets;
    std::function<void()> refreshTargetCombo;
    // The user's ".tgt" file; empty when it cannot be had.
    std::function<QString()> userTargetFile;
};

class CTargetPage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1387;
    static constexpr int kList = 1136, kAdd = 1175, kRemove = 1343, kUp = 1346, kDown = 1350, kImport = 1334,
                         kExport = 1329;

    CTargetPage(const QStringList& targets, TargetPageServices services, QWidget* parent = nullptr);

    bool OnApply() override;

    const QStringList& Targets() const { return m_targets; }
    QTreeWidget* List() const { return m_list; }
    QPushButton* Button(int id) const;

    // The dialogs the page opens; tests replace them. The name prompt answers
    // false for Cancel; the file prompts an empty path for Cancel.
    std::function<bool(QString& name, QWidget* owner)> askName;
    std::function<QString(bool save, QWidget* owner)> askFile;

    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();
    void OnImport();
    void OnExport();

protected:
    void OnInitDialog() override;

private:
    void Fill(int select = -1);
    void UpdateButtons();
    int SelectedRow() const;
    void Swap(int row, int other);

    QStringList m_targets;
    TargetPageServices m_services;
    QTreeWidget* m_list;
};

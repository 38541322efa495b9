#pragma once
// The preferences page of the report templates: picks the default template, opens
// one for editing in the desktop's application, clones, deletes and restores the
// shipped set.

#include "measure/settings/ReportTemplates.h"
#include "ui/NameDlg.h"
#include "ui/PropertySheet.h"

#include <QString>

#include <functional>
#include <utility>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

// The name of a cloned template: a valid file name, completed with the kind's
// extension, not yet used in the template folder.
class CReportNameDlg : public CNameDlg
{
    Q_OBJECT
public:
    static constexpr int kNameLimit = 256;

    explicit CReportNameDlg(bool excel, QWidget* parent = nullptr);

protected:
    void OnOK() override;

private:
    bool m_excel;
};

class CReportPage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    static constexpr int kListId = 1143;
    static constexpr int kEditId = 1092;
    static constexpr int kCloneId = 1101;
    static constexpr int kDeleteId = 1131;
    static constexpr int kResetId = 1097;
    static constexpr int kTipsId = 1141;

    // Reset installs the templates of the shipped folder.
    explicit CReportPage(QWidget* parent = nullptr, QString shippedFolder = ShippedReportTemplateFolder());

    bool OnApply() override;

    QComboBox* List() const { return m_list; }
    QPushButton* Button(int id) const;

    // Runs the clone's name dialog in place of its modal loop (tests answer it);
    // returns its result. Empty: the dialog runs modal.
    using NameDialogRunner = std::function<int(CReportNameDlg& dialog)>;
    void SetNameDialogRunner(NameDialogRunner runner) { m_nameRunner = std::move(runner); }

    void OnEdit();
    void OnClone();
    void OnDelete();
    void OnReset();

protected:
    void OnInitDialog() override;

private:
    void FillTemplateList();
    void AddSorted(const QString& path);
    void UpdateButtons();
    QString SelectedPath() const;

    QComboBox* m_list;
    QPushButton* m_edit;
    QPushButton* m_clone;
    QPushButton* m_delete;
    QPushButton* m_reset;
    QPlainTextEdit* m_tips;
    NameDialogRunner m_nameRunner;
    QString m_shippedFolder;
};

// Opens a template with the desktop's application for its kind; "ids_noword" when
// there is none.
void OpenReportTemplate(const QString& path);

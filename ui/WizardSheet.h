#pragma once
// A wizard whose pages set its buttons themselves, as the program's wizards do:
// each page, when it becomes active, says which of Back, Next and Finish are
// available, and names the page Next goes to by its template id (the wizard's
// page ids are the pages' template ids). A page stores what it edits whenever it
// is left, by Next, Back or Finish.

#include <QWizard>
#include <QWizardPage>

class CWizardPage : public QWizardPage
{
    Q_OBJECT
public:
    static constexpr int PSWIZB_BACK = 1;
    static constexpr int PSWIZB_NEXT = 2;
    static constexpr int PSWIZB_FINISH = 4;

    explicit CWizardPage(QWidget* parent = nullptr) : QWizardPage(parent) {}

    // The buttons the wizard offers on this page now.
    void SetWizardButtons(int buttons);
    int WizardButtons() const { return m_buttons; }

    // Called when the page becomes active; sets the buttons.
    virtual void OnSetActive() {}
    // Called when the page is left in any direction; stores what it edits. False
    // keeps the page (Next and Finish only).
    virtual bool OnKillActive() { return true; }
    // The template id Next goes to, -1 for none.
    virtual int NextPageId() const { return -1; }

    // Next and Finish are offered only as the page set them.
    bool isComplete() const override { return (m_buttons & (PSWIZB_NEXT | PSWIZB_FINISH)) != 0; }
    int nextId() const override;
    bool validatePage() override { return OnKillActive(); }
    void cleanupPage() override { OnKillActive(); }

signals:
    void wizardButtonsChanged();

private:
    int m_buttons = 0;
};

class CWizardSheet : public QWizard
{
    Q_OBJECT
public:
    static constexpr int ID_WIZFINISH = 0x3025;

    explicit CWizardSheet(const QString& caption, QWidget* parent = nullptr);

    // Adds a page under its template id.
    void AddPage(int templateId, CWizardPage* page);
    // Runs modally: ID_WIZFINISH for Finish, IDCANCEL otherwise.
    int DoModal();

private:
    void OnPageChanged(int id);
    void ApplyBackButton();
};

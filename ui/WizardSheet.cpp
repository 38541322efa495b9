#include "ui/WizardSheet.h"

#include "platform/MessageBox.h"

#include <QAbstractButton>

void CWizardPage::SetWizardButtons(int buttons)
{
    m_buttons = buttons;
    // Setting the final flag makes the wizard ask the page again for Next and
    // Finish.
    setFinalPage((buttons & PSWIZB_FINISH) != 0);
    emit completeChanged();
    emit wizardButtonsChanged();
}

int CWizardPage::nextId() const
{
    return (m_buttons & PSWIZB_NEXT) ? NextPageId() : -1;
}

CWizardSheet::CWizardSheet(const QString& caption, QWidget* parent) : QWizard(parent)
{
    setWindowTitle(caption);
    setWizardStyle(QWizard::ClassicStyle);
    setOptions(QWizard::HaveFinishButtonOnEarlyPages | QWizard::NoBackButtonOnStartPage);
    connect(this, &QWizard::currentIdChanged, this, &CWizardSheet::OnPageChanged);
}

void CWizardSheet::AddPage(int templateId, CWizardPage* page)
{
    setPage(templateId, page);
    // After the wizard's own update of its buttons: Back as the page set it.
    connect(page, &CWizardPage::wizardButtonsChanged, this, &CWizardSheet::ApplyBackButton);
}

void CWizardSheet::OnPageChanged(int)
{
    if (auto* page = qobject_cast<CWizardPage*>(currentPage()))
        page->OnSetActive();
    ApplyBackButton();
}

void CWizardSheet::ApplyBackButton()
{
    auto* page = qobject_cast<CWizardPage*>(currentPage());
    if (QAbstractButton* back = button(QWizard::BackButton))
        back->setEnabled(page && (page->WizardButtons() & CWizardPage::PSWIZB_BACK) && visitedIds().size() > 1);
}

int CWizardSheet::DoModal()
{
    return exec() == QDialog::Accepted ? ID_WIZFINISH : IDCANCEL;
}

/*
 * Lets the user edit the connection settings through the fields, loading and saving inherited from
 * COdbcSourceImpl. The constructor builds the controls, OnInitDialog fills them, and OnOK reads
 * them back and saves before closing.
 */
#include "database/DbConnectDlg.h"

#include "libs/parlo/parlo.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

CDbConnectDlg::CDbConnectDlg(QWidget* parent) : CDialog(parent)
{
    owner = this;
    setWindowTitle(QStringLiteral("Connect to database"));
    auto* form = new QFormLayout;
    AddFields(form);

    auto* autoConnect = new QCheckBox(QStringLiteral("Connect automatically when the Application startup"), this);
    autoConnect->setObjectName(ControlName(kAutoConnectId));

    QDialogButtonBox* buttons = MakeOkCancelButtons(&m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(autoConnect);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CDbConnectDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_DBSTEP1"));
    Load();
}

void CDbConnectDlg::OnOK()
{
    // When the fields cannot be read, the dialog stays open and nothing is saved.
    if (!ReadControls())
        return;
    Save();
    CDialog::OnOK();
}

void CDbConnectDlg::EnableOk(bool enable)
{
    // Null until the constructor has made the buttons, which happens after AddFields.
    if (m_ok)
        m_ok->setEnabled(enable);
}

#include "database/DbConnectDlg.h"

#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDbConnectDlg::CDbConnectDlg(QWidget* parent) : CDialog(parent)
{
    owner = this;
    setWindowTitle(QStringLiteral("Connect to database"));
    auto* form = new QFormLayout;
    auto addRow = [&](int id, const char* labelName, const char* labelText, QWidget* field) {
        field->setObjectName(ControlName(id));
        auto* label = new QLabel(QString::fromUtf8(labelText), this);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setBuddy(field);
        form->addRow(label, field);
    };
    auto* drivers = new QComboBox(this);
    drivers->setMinimumWidth(DpiScaleX(300));
    addRow(kDriverId, "driverLabel", "ODBC Driver:", drivers);
    auto* hostEdit = new QLineEdit(this);
    addRow(kHostId, "hostLabel", "Server:", hostEdit);
    auto* userEdit = new QLineEdit(this);
    addRow(kUserId, "userLabel", "User:", userEdit);
    auto* passwordEdit = new QLineEdit(this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    addRow(kPasswordId, "passwordLabel", "Password:", passwordEdit);
    auto* databaseEdit = new QLineEdit(this);
    addRow(kDatabaseId, "databaseLabel", "Database:", databaseEdit);

    auto* autoConnect = new QCheckBox(QStringLiteral("Connect automatically when the Application startup"), this);
    autoConnect->setObjectName(ControlName(kAutoConnectId));

    QDialogButtonBox* buttons = MakeOkCancelButtons(&m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(autoConnect);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(drivers, &QComboBox::currentIndexChanged, this, [this] { UpdateOkState(); });
    for (QLineEdit* edit : {hostEdit, userEdit, passwordEdit, databaseEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateOkState(); });
}

void CDbConnectDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_DBSTEP1"));
    Load();
}

void CDbConnectDlg::OnOK()
{
    if (!ReadControls())
        return;
    Save();
    CDialog::OnOK();
}

void CDbConnectDlg::EnableOk(bool enable)
{
    if (m_ok)
        m_ok->setEnabled(enable);
}

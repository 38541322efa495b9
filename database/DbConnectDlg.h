#pragma once
// "Connect to database": the driver, server, user, password and database name of
// the image database, and whether to connect at start-up. OK saves the settings;
// the caller then connects with them.

#include "database/OdbcSource.h"
#include "ui/Dialog.h"

class QPushButton;

class CDbConnectDlg : public CDialog, public COdbcSourceImpl
{
    Q_OBJECT
public:
    explicit CDbConnectDlg(QWidget* parent = nullptr);

    QPushButton* OkButton() const { return m_ok; }

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void EnableOk(bool enable) override;

private:
    QPushButton* m_ok = nullptr;
};

#pragma once
// Asks for the address of a stream or image on the network. After IDOK, Url() holds
// the typed address without white space at its ends (empty when only white space
// was typed; callers ignore an empty address).

#include "ui/Dialog.h"

class QLineEdit;

class COpenurlDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 477;
    static constexpr int kUrlEditId = 1039;

    explicit COpenurlDlg(QWidget* parent = nullptr);

    QString Url() const { return m_url; }
    QLineEdit* UrlEdit() const { return m_edit; }

protected:
    void OnOK() override;

private:
    QString m_url;
    QLineEdit* m_edit;
};

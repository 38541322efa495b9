#pragma once
// "Options" of the image database: how a text search is written, the decimals of
// floating-point cells and the date format. OK stores them and brings the open
// database window up to date.

#include "ui/Dialog.h"

class DbSession;
class QComboBox;
class QPushButton;
class QRadioButton;

class CDbOptionDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kNormalModeId = 1197;
    static constexpr int kSqlModeId = 1207;
    static constexpr int kSqlLikeTextId = 1141;
    static constexpr int kDecimalsId = 1143;
    static constexpr int kFormatId = 1147;

    // Changes the session's formats; its open window shows the change.
    explicit CDbOptionDlg(DbSession& session, QWidget* parent = nullptr);

    QPushButton* OkButton() const { return m_ok; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    DbSession& m_session;
    QRadioButton* m_normal = nullptr;
    QRadioButton* m_sql = nullptr;
    QComboBox* m_decimals = nullptr;
    QComboBox* m_format = nullptr;
    QPushButton* m_ok = nullptr;
};

#pragma once
// The DPI stored with an image: a whole number from 0 to 2147483647, typed or
// stepped with the arrows. After IDOK, Value() holds the entered number.

#include "ui/Dialog.h"

#include <cstdint>
#include <optional>

class CSpinButtonCtrl;
class QLineEdit;

class CDpiDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kValueEditId = 1039;
    static constexpr int kSpinId = 1149;

    explicit CDpiDlg(std::int32_t value, QWidget* parent = nullptr);

    std::int32_t Value() const { return m_value; }
    QLineEdit* ValueEdit() const { return m_edit; }
    CSpinButtonCtrl* Spin() const { return m_spin; }

    // The typed text as a number from 0 to 2147483647, blanks around it allowed;
    // nothing for any other text.
    static std::optional<std::int32_t> ParseValue(const QString& text);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::int32_t m_value;
    QLineEdit* m_edit;
    CSpinButtonCtrl* m_spin;
};

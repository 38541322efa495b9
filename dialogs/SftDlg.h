#pragma once
// The warning that the chosen file format cannot keep the image's measurements. It
// lists the formats that can keep a block of that size and lets the user go on
// without the measurements, stop, or choose another format. Its check box stops
// the warning for good ("Settings", "RemindSaveNotSft").

#include "ui/Dialog.h"

#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;

class CSftDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kTextId = 1141;
    static constexpr int kDontRemindId = 1059;
    static constexpr int kReselectId = 1092;

    // DoModal's answers.
    enum Result { kContinue = 1, kCancel = 2, kReselect = 3 };

    explicit CSftDlg(std::uint32_t blockSize, QWidget* parent = nullptr);

    QLabel* TextLabel() const { return m_text; }
    QCheckBox* DontRemind() const { return m_dontRemind; }
    QPushButton* ReselectButton() const { return m_reselect; }

protected:
    void OnInitDialog() override;

private:
    void OnDontRemindClicked();

    std::uint32_t m_blockSize;
    bool m_remind = true;
    QLabel* m_text;
    QCheckBox* m_dontRemind;
    QPushButton* m_reselect;
};

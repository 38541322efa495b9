#pragma once
// The defaults of SER recordings: the byte order of 16-bit samples and whether 9-
// to 15-bit samples are stretched to 16 bits. Both live with the capture library,
// which writes the files ("SerByteOrder", "SerStretch" of its own settings).

#include "ui/Dialog.h"

class QComboBox;
class QPushButton;

class CSerDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kByteOrderId = 1143;
    static constexpr int kStretchId = 1046;
    static constexpr int kDefaultsId = 1019;

    explicit CSerDlg(QWidget* parent = nullptr);

    QComboBox* ByteOrderBox() const { return m_byteOrder; }
    QComboBox* StretchBox() const { return m_stretch; }
    QPushButton* DefaultsButton() const { return m_defaults; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void OnDefaults();

    QComboBox* m_byteOrder;
    QComboBox* m_stretch;
    QPushButton* m_defaults;
};

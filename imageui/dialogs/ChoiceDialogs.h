#pragma once
// The dialogs that only return a choice: the target depth of colour quantisation
// (CClrQuantDlg), the new depth before filtering (CColorBitsDlg) and the colour
// channel to extract or filter (CColorDlg).

#include "ui/Dialog.h"

#include <QButtonGroup>

class CClrQuantDlg : public CDialog
{
public:
    enum : int { kTemplateId = 530, k24Bits = 1196, k8Bits = 1210, k1Bit = 1231 };

    // Opens with the image's bit count: 1 and 8 select their button, anything else
    // becomes 24.
    explicit CClrQuantDlg(int bits, QWidget* parent = nullptr);
    int Bits() const { return m_bits; }

protected:
    void OnInitDialog() override;

private:
    int m_bits;
    QButtonGroup m_group;
};

class CColorBitsDlg : public CDialog
{
public:
    enum : int { kTemplateId = 528, k24Bits = 1539, k8Bits = 1540, k1Bit = 1544 };

    // Opens with 1, 8 or 24 selected; any other count selects no button.
    explicit CColorBitsDlg(int bits, QWidget* parent = nullptr);
    int Bits() const { return m_bits; }

protected:
    void OnInitDialog() override;

private:
    int m_bits;
    QButtonGroup m_group;
};

class CColorDlg : public CDialog
{
public:
    enum : int { kTemplateId = 529, kRed = 1091, kGreen = 1100, kBlue = 1107 };

    // channel: 1 red, 2 green, 3 blue.
    explicit CColorDlg(int channel = 1, QWidget* parent = nullptr);
    int Channel() const { return m_channel; }

protected:
    void OnInitDialog() override;

private:
    int m_channel;
    QButtonGroup m_group;
};

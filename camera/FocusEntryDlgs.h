#pragma once
// The lens groups' entry dialogs: a focus distance in millimetres, a focus
// position, a zoom factor. A refused entry is said in an information box, the
// focus goes back to the edit and the dialog stays open.

#include "ui/Dialog.h"

#include <QChar>

class QHBoxLayout;
class QLineEdit;
class CSpinButtonCtrl;

class CFocusEntryDlgBase : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kEditId = 1039;
    static constexpr int kSpinId = 1149;

    // The range and the current value.
    void SetValues(int greatest, int smallest, int value)
    {
        m_greatest = greatest;
        m_smallest = smallest;
        m_value = value;
    }
    int Value() const { return m_value; }

protected:
    CFocusEntryDlgBase(const QString& templateName, const QString& unit, QWidget* parent);
    void OnInitDialog() override;
    void Refuse(const char16_t* textId);
    QLineEdit* Edit() const { return m_edit; }

    QString m_templateName;
    QLineEdit* m_edit = nullptr;
    QHBoxLayout* m_row = nullptr; // the edit, its spin or unit
    int m_greatest = 0;
    int m_smallest = 0;
    int m_value = 0;
};

// A distance in millimetres; the value is in micrometres.
class CAf1Dlg : public CFocusEntryDlgBase
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1601;
    // The distance is read with `decimalSeparator`.
    explicit CAf1Dlg(QChar decimalSeparator, QWidget* parent = nullptr);
    // The distance as the group shows it, without "mm"; after OK the result text.
    void SetText(const QString& text) { m_text = text; }
    QString Text() const { return m_text; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QString m_text;
    const QChar m_decimalSeparator;
};

// A focus position within the range, with a spin.
class CAf2Dlg : public CFocusEntryDlgBase
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1606;
    explicit CAf2Dlg(QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    CSpinButtonCtrl* m_spin = nullptr;
};

// A zoom factor; the value is in tenths.
class CZoomDlg : public CFocusEntryDlgBase
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 1722;
    // The factor is read with `decimalSeparator`.
    explicit CZoomDlg(QChar decimalSeparator, QWidget* parent = nullptr);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    const QChar m_decimalSeparator;
};

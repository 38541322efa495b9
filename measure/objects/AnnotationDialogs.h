#pragma once
// The dialogs that ask for the content of the annotation objects: a scale bar's
// length in a length unit or in pixels, and a text annotation's text.

#include "ui/Dialog.h"

class QComboBox;
class QLineEdit;

// Control ids.
inline constexpr int kIdcScalebarLength = 1039;
inline constexpr int kIdcScalebarUnit = 1143;
inline constexpr int kIdcScalebarSpin = 1149;
inline constexpr int kIdcTextEdit = 1048;

// Pixel lengths the pixel dialog accepts.
inline constexpr int kScalebarPixelsMin = 10;
inline constexpr int kScalebarPixelsMax = 10000;

// The length of a scale bar in one of the defined units (the pixel is not one
// of them); the value goes in and out in metres, 0 for a new bar.
class CScalebarlenDlg : public CDialog
{
    Q_OBJECT
public:
    explicit CScalebarlenDlg(double length, QWidget* parent = nullptr);
    double Length() const { return m_length; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void UpdateOk();

    double m_length;
    QLineEdit* m_edit;
    QComboBox* m_unit;
    QPushButton* m_ok = nullptr;
};

// The length of a scale bar in pixels, 10 to 10000.
class CScalebarpxdlg : public CDialog
{
    Q_OBJECT
public:
    explicit CScalebarpxdlg(int pixels, QWidget* parent = nullptr);
    int Pixels() const { return m_pixels; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void Step(int delta);

    int m_pixels;
    QLineEdit* m_edit;
};

// The text of a text annotation; line breaks are kept.
class CTextDlg : public CDialog
{
    Q_OBJECT
public:
    explicit CTextDlg(const QString& text, QWidget* parent = nullptr);
    QString Text() const { return m_text; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QString m_text;
    class QPlainTextEdit* m_edit;
};

// Run the dialogs modally on a value; true, with the value replaced, on OK.
bool AskScalebarLength(QWidget* parent, double& metres);
bool AskScalebarPixels(QWidget* parent, int& pixels);
bool AskText(QWidget* parent, QString& text);

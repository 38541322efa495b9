#pragma once
// The preferences page of the capture options: how a capture treats the live
// view's measurements and grids, the marker and watermark overlay, the focus on
// new images, the resolution written into captures, and the monochrome and 48-bit
// capture forms. The profile keeps the options ("Settings"), the capture library
// the overlay flag; the capture reads both each time.

#include "ui/PropertySheet.h"

#include <functional>

class CSpinButtonCtrl;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CCapturePage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 413;

    // `mainFrame` gives the window told that the capture options changed.
    explicit CCapturePage(std::function<QWidget*()> mainFrame, QWidget* parent = nullptr);

    // Refuses a resolution that is not a whole number; otherwise stores everything.
    bool OnApply() override;

    QComboBox* MeasurementList() const { return m_measurement; }
    QCheckBox* GridBox() const { return m_grid; }
    QCheckBox* MarkerBox() const { return m_marker; }
    QCheckBox* FocusBox() const { return m_focusNew; }
    QLineEdit* DpiEdit() const { return m_dpi; }
    QCheckBox* MonoBox() const { return m_mono; }
    QCheckBox* Rgb48Box() const { return m_rgb48; }

protected:
    void OnInitDialog() override;

private:
    std::function<QWidget*()> m_mainFrame;
    QComboBox* m_measurement;
    QCheckBox* m_grid;
    QCheckBox* m_marker;
    QCheckBox* m_focusNew;
    QLineEdit* m_dpi;
    CSpinButtonCtrl* m_dpiSpin;
    QCheckBox* m_mono;
    QCheckBox* m_rgb48;
};

// The resolution typed: an unsigned whole number up to the spin's end.
bool ParseCaptureDpi(const QString& text, int& dpi);

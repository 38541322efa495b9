#pragma once
// The advanced page of the trigger options sheet: the shutter mode, the camera's
// exposure-active signal with its lines, the switch that keeps the software
// trigger buttons on in external trigger mode, and the camera's serial port.

#include "camera/TriggerSheetContext.h"
#include "ui/PropertySheet.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class CIoAdvancedPage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    static constexpr int TemplateId() { return 1691; }
    explicit CIoAdvancedPage(const TriggerSheetContext& context, QWidget* parent = nullptr);

    bool OnApply() override;
    void OnExposureActiveModeChanged();
    void OnUartEnable();
    void OnBaudRate();
    void OnLineMode();
    void OnSend();
    void OnReceive();

protected:
    void OnInitDialog() override;

private:
    template <class T>
    T* Item(int id) const { return findChild<T*>(QString::number(id)); }
    void WriteIo(unsigned type, int value) const;
    void UpdateLineEdits();
    void UpdateUartControls();

    const TriggerSheetContext& m_context;
};

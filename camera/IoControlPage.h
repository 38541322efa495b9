#pragma once
// The input/output page of the trigger options sheet: one line of the camera at a
// time (isolated input, isolated output, GPIO 0, GPIO 1) with its direction,
// input filtering, output mode and strobe, and the camera's counter and PWM.

#include "camera/TriggerSheetContext.h"
#include "platform/WinTypes.h"
#include "ui/PropertySheet.h"

#include <cstdint>
#include <optional>

class QComboBox;
class QLineEdit;

class CIoControlPage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    static constexpr int TemplateId() { return 174; }
    explicit CIoControlPage(const TriggerSheetContext& context, QWidget* parent = nullptr);

    bool OnApply() override;
    // The handlers, as the controls reach them.
    void OnLineSelect();
    void OnGpioModeChanged();
    void OnOutputModeChanged();
    void OnCounterReset();

protected:
    void OnInitDialog() override;

private:
    QComboBox* Combo(int id) const;
    QLineEdit* Edit(int id) const;
    HRESULT Io(unsigned line, unsigned type, int value, int* out = nullptr) const;
    void ReadInto(unsigned line, unsigned type, QComboBox* combo) const;
    void ReadInto(unsigned line, unsigned type, QLineEdit* edit) const;
    bool SelectedLineIsInput() const;
    void UpdateEnabling();

    const TriggerSheetContext& m_context;
};

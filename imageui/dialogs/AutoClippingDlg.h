#pragma once
// The clip fractions of Auto Level and Auto Contrast: four values stored in the
// processing key ("Adjust": "low_level", "high_level", "low_contrast",
// "high_contrast", in units of 1/10000), edited as fractions from 0 to 0.0999.

#include "imageui/dialogs/NumEdit.h"
#include "ui/Dialog.h"

#include <array>

class QPushButton;

class CAutoClippingDlg : public CDialog
{
public:
    enum : int { kTemplateId = 521, kLevelLowEdit = 1427, kLevelHighEdit = 1472, kLevelLowSpin = 1469,
                 kLevelHighSpin = 1475, kContrastLowEdit = 1479, kContrastHighEdit = 1485,
                 kContrastLowSpin = 1481, kContrastHighSpin = 1489 };
    // The range of every field.
    static constexpr float kMaximum = 0.0999f;

    explicit CAutoClippingDlg(QWidget* parent = nullptr);

    // Level low, level high, contrast low, contrast high.
    const std::array<float, 4>& Values() const { return m_values; }
    CNumEdit* Edit(int index) const { return m_edits[std::size_t(index)]; }
    CNumSpinCtrl* Spin(int index) const { return m_spins[std::size_t(index)]; }
    QPushButton* OkButton() const { return m_ok; }

    // The stored form of a fraction: trunc(value × 10000) in single precision.
    static std::uint32_t StoredValue(float fraction);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    // Reads the four edits; false (with the range message, the field focused) when
    // one holds no number from 0 to kMaximum.
    bool Exchange();

    std::array<CNumSpinCtrl*, 4> m_spins{};
    std::array<CNumEdit*, 4> m_edits{};
    std::array<float, 4> m_values{};
    QPushButton* m_ok = nullptr;
};

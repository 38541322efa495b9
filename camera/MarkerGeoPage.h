#pragma once
// The marker page of the video overlay sheet: the marker's type, its sizes by type,
// offsets, rotation, colour and graduated scale. It reads the capture library's
// marker when made and hands the edited marker back on Apply.

#include "libs/velcor/velcor.h"
#include "ui/PropertySheet.h"

#include <array>
#include <functional>

class CColorButton;
class CSpinButtonCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class CMarkerGeoPage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 223;
    static constexpr COLORREF kMarkerColor = 0x0000FF; // red, the automatic colour

    // `mainFrame` gives the window told that the marker changed.
    explicit CMarkerGeoPage(std::function<QWidget*()> mainFrame, QWidget* parent = nullptr);

    bool OnApply() override;

    const MarkerGeo& Marker() const { return m_geo; }
    QComboBox* TypeList() const { return m_type; }
    QLineEdit* SizeEdit(int field) const { return m_sizes[std::size_t(field)].edit; }
    QLabel* SizeLabel(int field) const { return m_sizes[std::size_t(field)].label; }
    QLineEdit* OffsetXEdit() const { return m_offsetX.edit; }
    QLineEdit* OffsetYEdit() const { return m_offsetY.edit; }
    QLineEdit* RotationEdit() const { return m_rotation.edit; }
    QLabel* Preview() const { return m_preview; }
    QCheckBox* ScaleBox() const { return m_scale; }
    CColorButton* ColorButton() const { return m_color; }

protected:
    void OnInitDialog() override;

private:
    struct Field
    {
        QLabel* label = nullptr;
        QLineEdit* edit = nullptr;
        CSpinButtonCtrl* spin = nullptr;
        void Show(bool on) const;
    };
    Field MakeField(const char* name, int maxLength, int lower, int upper);
    // Shows the fields, labels and preview of the chosen type.
    void ShowType();

    std::function<QWidget*()> m_mainFrame;
    MarkerGeo m_geo{};
    QComboBox* m_type;
    std::array<Field, 4> m_sizes;
    Field m_offsetX;
    Field m_offsetY;
    Field m_rotation;
    QLabel* m_preview;
    QCheckBox* m_scale;
    CColorButton* m_color;
};

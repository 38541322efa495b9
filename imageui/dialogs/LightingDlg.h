#pragma once
// The lighting page of the 3D surface dialog: the light switched on or off (kept as
// ("3DDlg", "EnableLight")), the ambient, specular and shininess coefficients and
// the light's position. Lighting needs true colour: switching it on checks the
// render-mode page's "True Color".

#include <QWidget>

#include <array>

class C3DDlg;
class QCheckBox;
class QLabel;
class QSlider;

class CLightingDlg : public QWidget
{
public:
    enum
    {
        kEnableLight = 1660,
        kAmbientSlider = 1662,
        kSpecularSlider = 1664,
        kShininessSlider = 1666,
        kShininessText = 1667,
        kSpecularText = 1668,
        kAmbientText = 1669,
        kXSlider = 1671,
        kXText = 1672,
        kYSlider = 1674,
        kYText = 1675,
        kZSlider = 1677,
        kZText = 1678,
    };

    explicit CLightingDlg(C3DDlg* owner, QWidget* parent = nullptr);

    // Translation, the stored "EnableLight", first values; applies and writes it back.
    void OnInitDialog();
    // The controls from the surface (also after a reset).
    void UpdateControls();
    // Enables or disables the six sliders.
    void EnableSliders(bool enable);

    QCheckBox* EnableLightBox() const { return m_enable; }
    QSlider* Slider(int id) const;
    void OnEnableLight();

private:
    void OnSlider(int index, int position);

    C3DDlg* m_owner;
    QCheckBox* m_enable;
    std::array<QSlider*, 6> m_sliders{};
    std::array<QLabel*, 6> m_texts{};
};

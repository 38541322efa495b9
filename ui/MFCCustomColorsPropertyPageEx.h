#pragma once
// The custom page of the colour dialog: a hue and saturation field with a
// luminance bar, and the hue, saturation, luminance, red, green and blue values
// (each 0-255) to type. Its labels are translated in every language.

#include "platform/WinTypes.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QSpinBox;

class CMFCCustomColorsPropertyPageEx : public QWidget
{
public:
    explicit CMFCCustomColorsPropertyPageEx(QWidget* parent = nullptr);

    // Translates the page's labels (in every language, unlike the dialog's own).
    void OnInitDialog();

    void SetColor(COLORREF color);
    COLORREF GetColor() const;
    // Called whenever the user changes the colour on the page.
    void SetOnColorChanged(std::function<void(COLORREF)> callback) { m_onChanged = std::move(callback); }

    QSpinBox* HueBox() const { return m_hue; }
    QSpinBox* RedBox() const { return m_red; }

private:
    void FromHsl();
    void FromRgb();
    void Show(const QColor& color);
    void Changed();

    QColor m_color;
    bool m_updating = false;
    QSpinBox *m_hue, *m_saturation, *m_luminance, *m_red, *m_green, *m_blue;
    QWidget* m_plane;
    QWidget* m_bar;
    std::function<void(COLORREF)> m_onChanged;
};

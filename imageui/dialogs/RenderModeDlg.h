#pragma once
// The render-mode page of the 3D surface dialog: Line, Quads or Triangle, filled
// polygons, true colour or intensity bands, and the horizontal and vertical
// sampling steps. It writes the surface's fields and invalidates it.

#include <QWidget>

class C3DDlg;
class QCheckBox;
class QLabel;
class QRadioButton;
class QSlider;

class CRenderModeDlg : public QWidget
{
public:
    enum
    {
        kLine = 1649,
        kQuads = 1650,
        kTriangle = 1651,
        kPolygon = 1652,
        kVerticalSlider = 1653,
        kHorizontalSlider = 1654,
        kHorizontalLabel = 1655,
        kVerticalLabel = 1656,
        kHorizontalText = 1657,
        kVerticalText = 1658,
        kTrueColor = 1659,
    };

    explicit CRenderModeDlg(C3DDlg* owner, QWidget* parent = nullptr);

    // Translation and first values.
    void OnInitDialog();
    // The controls from the surface (also after a reset).
    void UpdateControls();

    QCheckBox* TrueColorBox() const { return m_trueColor; }
    QCheckBox* PolygonBox() const { return m_polygon; }

private:
    void OnTrueColor();
    void OnPolygon();
    void OnMode(int mode);
    void OnSlider(QSlider* slider, int position);

    C3DDlg* m_owner;
    QRadioButton* m_modes[3];
    QCheckBox* m_trueColor;
    QCheckBox* m_polygon;
    QSlider* m_horizontal;
    QSlider* m_vertical;
    QLabel* m_horizontalText;
    QLabel* m_verticalText;
};

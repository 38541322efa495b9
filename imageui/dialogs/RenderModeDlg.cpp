/*
 * Chooses how the 3D surface is drawn: lines, quads or triangles, true colour, filled polygons and
 * the two slice steps. The page keeps no settings of its own: UpdateControls reads them from the
 * owner's C3DSurface, and the handlers write them back and call Invalidate. Two settings reach
 * further: true colour governs the light controls on the lighting page, and line mode governs the
 * polygon box. The owner, its surface and its lighting page are used without null checks, so they
 * must exist by the time the page is initialised or clicked.
 */
#include "imageui/dialogs/RenderModeDlg.h"

#include "imageui/dialogs/3DDlg.h"
#include "imageui/dialogs/DialogUnits.h"
#include "imageui/dialogs/LightingDlg.h"
#include "imageui/dialogs/Surface3D.h"
#include "libs/parlo/parlo.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>

namespace {

// Names and places a new control and hands it back, so that it can be created and stored in one
// expression. The rectangle is in dialog units, mapped for the page; an id of -1 leaves the object
// name unset.
template <class T>
T* Place(QWidget* page, T* control, int id, int x, int y, int w, int h)
{
    if (id != -1)
        control->setObjectName(QString::number(id));
    control->setGeometry(MapDialogRect(page, x, y, w, h));
    return control;
}

QSlider* Slider(QWidget* page) { return new QSlider(Qt::Horizontal, page); }

} // namespace

CRenderModeDlg::CRenderModeDlg(C3DDlg* owner, QWidget* parent) : QWidget(parent), m_owner(owner)
{
    setObjectName(QStringLiteral("IDD_RENDER_MODE"));
    resize(MapDialogRect(this, 0, 0, 179, 273).size());
    auto* mode = Place(this, new QGroupBox(QStringLiteral("Mode"), this), -1, 7, 9, 165, 59);
    mode->setObjectName(QStringLiteral("modeGroup"));
    // The index in m_modes is also the surface's renderMode: 0 lines, 1 quads, 2 triangles.
    // UpdateControls and OnMode rely on this order.
    m_modes[0] = Place(this, new QRadioButton(QStringLiteral("Line"), this), kLine, 17, 26, 48, 10);
    m_modes[1] = Place(this, new QRadioButton(QStringLiteral("Quads"), this), kQuads, 71, 26, 45, 10);
    m_modes[2] = Place(this, new QRadioButton(QStringLiteral("Triangle"), this), kTriangle, 120, 26, 48, 10);
    m_trueColor = Place(this, new QCheckBox(QStringLiteral("True Color"), this), kTrueColor, 17, 46, 69, 10);
    m_polygon = Place(this, new QCheckBox(QStringLiteral("Polygon"), this), kPolygon, 110, 46, 58, 10);
    auto* slice = Place(this, new QGroupBox(QStringLiteral("Slice"), this), -1, 7, 78, 165, 101);
    slice->setObjectName(QStringLiteral("sliceGroup"));
    Place(this, new QLabel(QStringLiteral("Horizontal"), this), kHorizontalLabel, 17, 98, 92, 10);
    m_horizontal = Place(this, Slider(this), kHorizontalSlider, 15, 112, 149, 12);
    m_horizontalText = Place(this, new QLabel(this), kHorizontalText, 127, 97, 32, 13);
    Place(this, new QLabel(QStringLiteral("Vertical"), this), kVerticalLabel, 17, 139, 92, 10);
    m_vertical = Place(this, Slider(this), kVerticalSlider, 14, 152, 151, 12);
    m_verticalText = Place(this, new QLabel(this), kVerticalText, 127, 137, 32, 13);
    // The group boxes stay behind the controls they frame.
    mode->lower();
    slice->lower();
    for (QSlider* slider : {m_horizontal, m_vertical}) {
        // Starting at 1 keeps the sliders from handing the surface a step of 0.
        slider->setRange(1, 10);
        slider->setTickInterval(2);
        slider->setTickPosition(QSlider::TicksBelow);
    }

    connect(m_trueColor, &QCheckBox::clicked, this, [this] { OnTrueColor(); });
    connect(m_polygon, &QCheckBox::clicked, this, [this] { OnPolygon(); });
    for (int i = 0; i < 3; ++i)
        connect(m_modes[i], &QRadioButton::clicked, this, [this, i] { OnMode(i); });
    connect(m_horizontal, &QSlider::valueChanged, this, [this](int v) { OnSlider(m_horizontal, v); });
    connect(m_vertical, &QSlider::valueChanged, this, [this](int v) { OnSlider(m_vertical, v); });
}

void CRenderModeDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_RENDER_MODE"));
    UpdateControls();
}

void CRenderModeDlg::UpdateControls()
{
    const C3DSurface* surface = m_owner->Surface();
    // setValue emits valueChanged, which would run OnSlider and write to the surface while it is
    // being read. The boxes and radio buttons need no blocker: they are connected to clicked,
    // which setChecked does not emit.
    const QSignalBlocker blockH(m_horizontal);
    const QSignalBlocker blockV(m_vertical);
    m_trueColor->setChecked(surface->trueColor);
    m_polygon->setChecked(surface->filled);
    // Exclusive buttons cannot all be unchecked one by one: lift it while setting.
    for (QRadioButton* button : m_modes)
        button->setAutoExclusive(false);
    for (int i = 0; i < 3; ++i)
        m_modes[i]->setChecked(surface->renderMode == i);
    for (QRadioButton* button : m_modes)
        button->setAutoExclusive(true);
    m_horizontal->setValue(surface->columnStep);
    m_horizontalText->setText(QString::number(surface->columnStep));
    m_vertical->setValue(surface->rowStep);
    m_verticalText->setText(QString::number(surface->rowStep));
}

void CRenderModeDlg::OnTrueColor()
{
    C3DSurface* surface = m_owner->Surface();
    const bool checked = m_trueColor->isChecked();
    surface->trueColor = checked;
    surface->Invalidate();
    CLightingDlg* lighting = m_owner->LightingPage();
    // Ticking true colour only makes the light box available; it does not switch the shading on.
    lighting->EnableLightBox()->setEnabled(checked);
    if (!checked) {
        // Shading acts on true colour only. The stored choice stays as it was.
        lighting->EnableLightBox()->setChecked(false);
        surface->lighting = false;
        surface->Invalidate();
        lighting->EnableSliders(false);
    }
}

void CRenderModeDlg::OnPolygon()
{
    m_owner->Surface()->filled = m_polygon->isChecked();
    m_owner->Surface()->Invalidate();
}

void CRenderModeDlg::OnMode(int mode)
{
    C3DSurface* surface = m_owner->Surface();
    surface->renderMode = mode;
    for (int i = 0; i < 3; ++i)
        if (i != mode)
            m_modes[i]->setChecked(false);
    if (mode == 0) {
        // Lines have no faces: the polygon box keeps its mark but has no say.
        surface->filled = false;
        m_polygon->setEnabled(false);
    } else {
        m_polygon->setEnabled(true);
        // The box still holds the earlier choice: with it ticked, going from quads to lines and
        // back sets filled to true, false and true again.
        surface->filled = m_polygon->isChecked();
    }
    surface->Invalidate();
}

void CRenderModeDlg::OnSlider(QSlider* slider, int position)
{
    C3DSurface* surface = m_owner->Surface();
    // The vertical slider sets the step between rows, the horizontal one the step between columns.
    if (slider == m_vertical) {
        surface->rowStep = position;
        m_verticalText->setText(QString::number(position));
    } else {
        surface->columnStep = position;
        m_horizontalText->setText(QString::number(position));
    }
    surface->Invalidate();
}

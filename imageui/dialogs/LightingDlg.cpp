/*
 * Builds the lighting page and keeps its controls and the 3D surface of the owner in step. The
 * surface holds the actual light values: UpdateControls copies them into the controls, while
 * OnSlider and OnEnableLight write user changes back and invalidate the surface. The six sliders
 * are handled by index, and that one order runs through the row table, the widget arrays and the
 * settings in UpdateControls. OnInitDialog reaches through the owner to the surface and possibly
 * to the render-mode page, so both must exist before it is called.
 */
#include "imageui/dialogs/LightingDlg.h"

#include "imageui/commands/ProcessingSettings.h"
#include "imageui/dialogs/3DDlg.h"
#include "imageui/dialogs/DialogUnits.h"
#include "imageui/dialogs/RenderModeDlg.h"
#include "imageui/dialogs/Surface3D.h"
#include "libs/parlo/parlo.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>

namespace {

// The six sliders in their order: ambient, specular, shininess, light x, y, z.
struct SliderRow
{
    int slider;
    int text;
    int labelId;
    const char* label;
    int labelY;
    int sliderY;
    int textY;
    int textX;
    int textHeight;
};
// The row number is the slider's index everywhere in this class. OnSlider treats rows 0 to 2 as
// coefficients and rows 3 to 5 as light coordinates, so reordering rows here also means changing
// its field tables and the settings in UpdateControls.
constexpr SliderRow kRows[6] = {
    {CLightingDlg::kAmbientSlider, CLightingDlg::kAmbientText, 1661, "Ambient", 39, 48, 35, 133, 13},
    {CLightingDlg::kSpecularSlider, CLightingDlg::kSpecularText, 1663, "Specular", 69, 80, 66, 133, 13},
    {CLightingDlg::kShininessSlider, CLightingDlg::kShininessText, 1665, "Shininess", 104, 115, 101, 133, 13},
    {CLightingDlg::kXSlider, CLightingDlg::kXText, 1670, "X", 163, 172, 159, 134, 14},
    {CLightingDlg::kYSlider, CLightingDlg::kYText, 1673, "Y", 192, 203, 190, 134, 14},
    {CLightingDlg::kZSlider, CLightingDlg::kZText, 1676, "Z", 226, 235, 222, 134, 14},
};
// Slider positions that make up a coefficient of 1.0, for the first three rows. Position 25 of the
// specular slider therefore means 25 / 50 = 0.50. UpdateControls repeats these numbers as maxima
// and factors, so they have to change together.
constexpr int kSpans[3] = {100, 50, 100};

} // namespace

CLightingDlg::CLightingDlg(C3DDlg* owner, QWidget* parent) : QWidget(parent), m_owner(owner)
{
    setObjectName(QStringLiteral("IDD_LIGHTING"));
    resize(MapDialogRect(this, 0, 0, 179, 276).size());
    m_enable = new QCheckBox(QStringLiteral("Enable Light"), this);
    m_enable->setObjectName(QString::number(kEnableLight));
    m_enable->setGeometry(MapDialogRect(this, 10, 11, 143, 10));
    auto* parameters = new QGroupBox(QStringLiteral("Light Parameters"), this);
    parameters->setObjectName(QStringLiteral("parametersGroup"));
    parameters->setGeometry(MapDialogRect(this, 7, 26, 165, 111));
    auto* position = new QGroupBox(QStringLiteral("Light Position"), this);
    position->setObjectName(QStringLiteral("positionGroup"));
    position->setGeometry(MapDialogRect(this, 7, 147, 165, 114));
    for (int i = 0; i < 6; ++i) {
        const SliderRow& row = kRows[i];
        auto* label = new QLabel(QString::fromLatin1(row.label), this);
        label->setObjectName(QString::number(row.labelId));
        label->setGeometry(MapDialogRect(this, 16, row.labelY, 108, 10));
        m_sliders[i] = new QSlider(Qt::Horizontal, this);
        m_sliders[i]->setObjectName(QString::number(row.slider));
        m_sliders[i]->setGeometry(MapDialogRect(this, 14, row.sliderY, 151, 13));
        m_sliders[i]->setTickPosition(QSlider::TicksBelow);
        m_texts[i] = new QLabel(this);
        m_texts[i]->setObjectName(QString::number(row.text));
        m_texts[i]->setGeometry(MapDialogRect(this, row.textX, row.textY, 32, row.textHeight));
        connect(m_sliders[i], &QSlider::valueChanged, this, [this, i](int v) { OnSlider(i, v); });
    }
    // The group boxes are siblings of the controls rather than their parents, so they go to the
    // bottom of the stacking order, where they cannot cover the controls.
    parameters->lower();
    position->lower();
    // The clicked signal comes from user clicks but not from setChecked, so UpdateControls can set
    // the box without storing the setting or forcing true colour.
    connect(m_enable, &QCheckBox::clicked, this, [this] { OnEnableLight(); });
}

// Looks up a slider by its control id, not its row index; an id that belongs to no slider gives
// null.
QSlider* CLightingDlg::Slider(int id) const
{
    for (int i = 0; i < 6; ++i)
        if (kRows[i].slider == id)
            return m_sliders[i];
    return nullptr;
}

void CLightingDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_LIGHTING"));
    // The stored choice goes to the surface before the controls are set from it, so
    // that they show it rather than the default.
    const bool stored = ReadProcessingDword(QStringLiteral("3DDlg"), QStringLiteral("EnableLight"), 0) == 1;
    m_owner->Surface()->lighting = stored;
    UpdateControls();
    m_enable->setChecked(stored);
    // Called by hand because setChecked emits no clicked signal. This applies the stored choice in
    // full, including the switch to true colour when the light is on.
    OnEnableLight();
}

void CLightingDlg::UpdateControls()
{
    const C3DSurface* surface = m_owner->Surface();
    const int w = surface->ImageWidth();
    const int h = surface->ImageHeight();
    // The height axis of the light runs to twice the surface's peak luma, so the light can be
    // placed well above the highest point. X and z stay within the image's width and height.
    const int peak2 = 2 * surface->peakLuma;
    struct Setting
    {
        int maximum;
        int tick;
        int position;
    } const settings[6] = {
        {100, 10, int(100 * surface->ambient)},
        {50, 5, int(50 * surface->specular)},
        {100, 10, int(100 * surface->shininess)},
        {w, w / 10, int(surface->lightPosition.x)},
        {peak2, peak2 / 10, int(surface->lightPosition.y)},
        {h, h / 10, int(surface->lightPosition.z)},
    };
    for (int i = 0; i < 6; ++i) {
        // Without the blocker, setRange and setValue would call OnSlider, which would overwrite
        // the surface's values with the truncated or clamped slider positions while they are still
        // being read.
        const QSignalBlocker block(m_sliders[i]);
        m_sliders[i]->setRange(0, settings[i].maximum);
        m_sliders[i]->setTickInterval(settings[i].tick);
        m_sliders[i]->setValue(settings[i].position);
        // The text is taken from the slider after setValue, so it shows the position as clamped to
        // the range, which can differ from the surface's own value.
        m_texts[i]->setText(i < 3 ? QString::number(double(float(m_sliders[i]->value()) / float(kSpans[i])), 'f', 2)
                                  : QString::number(m_sliders[i]->value()));
    }
    m_enable->setChecked(surface->lighting);
    EnableSliders(surface->lighting);
}

void CLightingDlg::EnableSliders(bool enable)
{
    for (QSlider* slider : m_sliders)
        slider->setEnabled(enable);
}

void CLightingDlg::OnEnableLight()
{
    const bool checked = m_enable->isChecked();
    WriteProcessingDword(QStringLiteral("3DDlg"), QStringLiteral("EnableLight"), checked ? 1 : 0);
    C3DSurface* surface = m_owner->Surface();
    surface->lighting = checked;
    surface->Invalidate();
    EnableSliders(checked);
    // Only switching on touches the colour mode; switching the light off leaves true colour as it
    // is. The box and the surface flag are both set here so that the page and the drawing agree.
    if (checked) {
        m_owner->RenderModePage()->TrueColorBox()->setChecked(true);
        surface->trueColor = true;
        surface->Invalidate();
    }
}

void CLightingDlg::OnSlider(int index, int position)
{
    C3DSurface* surface = m_owner->Surface();
    if (index < 3) {
        const float value = float(position) / float(kSpans[index]);
        m_texts[index]->setText(QString::number(double(value), 'f', 2));
        // The table follows the order of the first three rows, so the index picks the coefficient
        // directly; the light coordinates below use the index less 3.
        float* fields[3] = {&surface->ambient, &surface->specular, &surface->shininess};
        *fields[index] = value;
    } else {
        float* fields[3] = {&surface->lightPosition.x, &surface->lightPosition.y, &surface->lightPosition.z};
        *fields[index - 3] = float(position);
        m_texts[index]->setText(QString::number(position));
    }
    surface->Invalidate();
}

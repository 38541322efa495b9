/*
 * Runs a modal dialog around a 3D surface view of a 24-bit image. RunSurfacePlot checks the image
 * and the display first; the constructor then builds and wires the controls, and OnInitDialog
 * fills and folds the dialog. The surface object holds the view state (angles, scale, drag flags):
 * the slider, mouse and wheel handlers write to it and ask for a repaint. Where the dialog copies
 * angles back into the sliders it blocks their signals, so that the copy does not return as a
 * user's change.
 */
#include "imageui/dialogs/3DDlg.h"

#include "imageui/commands/ProcessingSettings.h"
#include "imageui/dialogs/DialogUnits.h"
#include "imageui/dialogs/LightingDlg.h"
#include "imageui/dialogs/RenderModeDlg.h"
#include "imageui/dialogs/Surface3D.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "ui/Texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QWheelEvent>

#include <cstdint>

namespace {

// Takes the position in dialog units, which MapDialogRect turns into pixels. The id becomes the
// object name in decimal; with -1 the name is left alone, so one set beforehand, as RightLabel
// does, survives.
template <class T>
T* SurfaceDlgPlace(QWidget* dialog, T* control, int id, int x, int y, int w, int h)
{
    if (id != -1)
        control->setObjectName(QString::number(id));
    control->setGeometry(MapDialogRect(dialog, x, y, w, h));
    return control;
}

QLabel* RightLabel(QWidget* dialog, const QString& text, const char* name)
{
    auto* label = new QLabel(text, dialog);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

// Lays the dialog out at its full, unfolded size, which OnInitDialog relies on when it measures
// the two widths. The signals are connected last, when every control a handler touches exists.
C3DDlg::C3DDlg(const PackedDib* image, QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QStringLiteral("3D Surface"));
    setFixedSize(MapDialogRect(this, 0, 0, 599, 364).size());
    m_surface = SurfaceDlgPlace(this, new C3DSurface(image, this), kView, 2, 2, 394, 305);
    m_toggle = SurfaceDlgPlace(this, new QPushButton(QStringLiteral(">>"), this), kToggle, 397, 170, 13, 15);
    m_tab = SurfaceDlgPlace(this, new QTabWidget(this), kTab, 411, 13, 187, 305);
    auto* axis = SurfaceDlgPlace(this, new QGroupBox(QStringLiteral("Axis"), this), -1, 67, 309, 266, 51);
    axis->setObjectName(QStringLiteral("axisGroup"));
    m_axisBox = SurfaceDlgPlace(this, new QCheckBox(QStringLiteral("Shown"), this), kAxisShown, 75, 321, 37, 10);
    SurfaceDlgPlace(this, RightLabel(this, QStringLiteral("X:"), "tiltLabel"), -1, 122, 325, 8, 13);
    m_tiltSlider = SurfaceDlgPlace(this, new QSlider(Qt::Horizontal, this), kTiltSlider, 137, 320, 143, 13);
    m_tiltText = SurfaceDlgPlace(this, new QLabel(this), kTiltText, 287, 323, 32, 13);
    SurfaceDlgPlace(this, RightLabel(this, QStringLiteral("Z:"), "turnLabel"), -1, 122, 344, 8, 13);
    m_turnSlider = SurfaceDlgPlace(this, new QSlider(Qt::Horizontal, this), kTurnSlider, 137, 339, 143, 13);
    m_turnText = SurfaceDlgPlace(this, new QLabel(this), kTurnText, 287, 342, 32, 13);
    auto* reset = SurfaceDlgPlace(this, new QPushButton(QStringLiteral("Reset"), this), kReset, 458, 338, 50, 14);
    auto* close = SurfaceDlgPlace(this, new QPushButton(QStringLiteral("Close"), this), IDCANCEL, 512, 338, 50, 14);
    // The group box is a sibling of the controls it frames, not their parent, so it goes to the
    // bottom of the stacking order to keep it from covering them or taking their clicks.
    axis->lower();
    for (QSlider* slider : {m_tiltSlider, m_turnSlider})
        slider->setTickPosition(QSlider::TicksBelow);
    // The pages stay hidden children of the dialog until the tab takes them.
    m_renderPage = new CRenderModeDlg(this, this);
    m_lightingPage = new CLightingDlg(this, this);
    m_renderPage->hide();
    m_lightingPage->hide();
    // The mouse over the view comes to the dialog, also without a button down.
    setMouseTracking(true);

    connect(m_toggle, &QPushButton::clicked, this, [this] { OnToggleOptions(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    // A check box emits clicked for a user's click but not for setChecked, so code that ticks the
    // box must call OnAxisShown itself. The sliders' valueChanged does fire on setValue.
    connect(m_axisBox, &QCheckBox::clicked, this, [this] { OnAxisShown(); });
    connect(m_turnSlider, &QSlider::valueChanged, this, [this](int v) { OnTurnSlider(v); });
    connect(m_tiltSlider, &QSlider::valueChanged, this, [this](int v) { OnTiltSlider(v); });
}

C3DDlg::~C3DDlg() = default;

void C3DDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_3DDLG"));
    m_surface->ResetView();
    UpdateViewControls();

    // Both sizes must be taken before the dialog is folded below. The tab's left edge is the
    // folded width, since everything from there on is to be hidden.
    m_fullSize = size();
    m_collapsedWidth = m_tab->x();

    m_tab->addTab(m_renderPage, parlo_string(QStringLiteral("ids_3drender")));
    m_tab->addTab(m_lightingPage, parlo_string(QStringLiteral("ids_3dlight")));
    // The pages sit in the tab and are not run as modal dialogs, so their set-up is called by
    // hand.
    m_renderPage->OnInitDialog();
    m_lightingPage->OnInitDialog();
    m_tab->setCurrentIndex(0);

    // The dialog opens folded: the tab lies beyond its right edge.
    setFixedSize(m_collapsedWidth, m_fullSize.height());

    // Replaces the tick that UpdateViewControls took from the surface. Only a stored 1 ticks the
    // box; OnAxisShown then passes the state to the surface and writes it back, so a stored 5
    // leaves the box clear and becomes 0.
    m_axisBox->setChecked(ReadProcessingDword(QStringLiteral("3DDlg"), QStringLiteral("Axis"), 0) == 1);
    OnAxisShown();

    if (const QWidget* owner = parentWidget()) {
        // Has to follow the folding, because rect() must already have the folded width for the
        // visible part to be centred.
        move(owner->window()->geometry().center() - rect().center());
    } else if (const QScreen* screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

// Shows the surface's initial angles, not its current ones, so it belongs right after ResetView.
// The blocked signals matter for setRange too, which can move a slider's value and would otherwise
// change the surface's angle.
void C3DDlg::UpdateViewControls()
{
    const QSignalBlocker blockTilt(m_tiltSlider);
    const QSignalBlocker blockTurn(m_turnSlider);
    m_tiltSlider->setTickInterval(8);
    m_tiltSlider->setRange(-90, -10);
    m_tiltSlider->setValue(int(m_surface->initialTilt));
    m_tiltText->setText(QString::number(int(m_surface->initialTilt)));
    m_turnSlider->setTickInterval(18);
    m_turnSlider->setRange(-90, 90);
    m_turnSlider->setValue(int(m_surface->initialTurn));
    m_turnText->setText(QString::number(int(m_surface->initialTurn)));
    m_axisBox->setChecked(m_surface->axesShown);
    m_tiltSlider->setEnabled(true);
    m_turnSlider->setEnabled(true);
}

void C3DDlg::OnToggleOptions()
{
    m_expanded = !m_expanded;
    m_toggle->setText(m_expanded ? QStringLiteral("<<") : QStringLiteral(">>"));
    setFixedSize(m_expanded ? m_fullSize.width() : m_collapsedWidth, m_fullSize.height());
}

void C3DDlg::OnReset()
{
    // "Axis" and "EnableLight" keep their stored values: the boxes show the defaults.
    m_surface->ResetView();
    UpdateViewControls();
    m_renderPage->UpdateControls();
    m_lightingPage->UpdateControls();
}

void C3DDlg::OnAxisShown()
{
    const bool checked = m_axisBox->isChecked();
    m_surface->axesShown = checked;
    m_surface->Invalidate();
    // The result is ignored: while the settings key is not open, the choice still applies to this
    // dialog but is not remembered.
    WriteProcessingDword(QStringLiteral("3DDlg"), QStringLiteral("Axis"), checked ? 1 : 0);
}

void C3DDlg::OnTurnSlider(int position)
{
    m_surface->turn = float(position);
    m_surface->Invalidate();
    m_turnText->setText(QString::number(position));
}

void C3DDlg::OnTiltSlider(int position)
{
    m_surface->tilt = float(position);
    m_surface->Invalidate();
    m_tiltText->setText(QString::number(position));
}

// The point is in dialog coordinates, as is the geometry of the surface, a direct child of the
// dialog.
bool C3DDlg::IsInSurface(QPoint point) const { return m_surface->geometry().contains(point); }

void C3DDlg::mousePressEvent(QMouseEvent* event)
{
    CDialog::mousePressEvent(event);
    const QPoint point = event->position().toPoint();
    if (!IsInSurface(point))
        return;
    if (event->button() == Qt::LeftButton) {
        // The start of the drag is kept in dialog coordinates, the same ones mouseMoveEvent hands
        // to TrackMouse, so the first move is measured from the press. Each button has its own
        // flag and start point.
        m_surface->lastTurnX = point.x();
        m_surface->lastTurnY = point.y();
        m_surface->turning = true;
    } else if (event->button() == Qt::RightButton) {
        m_surface->lastPanX = point.x();
        m_surface->lastPanY = point.y();
        m_surface->panning = true;
    }
}

void C3DDlg::mouseReleaseEvent(QMouseEvent* event)
{
    CDialog::mouseReleaseEvent(event);
    // A button released outside the view leaves its drag running.
    if (!IsInSurface(event->position().toPoint()))
        return;
    if (event->button() == Qt::LeftButton)
        m_surface->turning = false;
    else if (event->button() == Qt::RightButton)
        m_surface->panning = false;
}

void C3DDlg::mouseMoveEvent(QMouseEvent* event)
{
    CDialog::mouseMoveEvent(event);
    // Remembered even outside the view, because wheelEvent decides by this position whether to
    // zoom.
    m_lastMouse = event->position().toPoint();
    if (IsInSurface(m_lastMouse))
        m_surface->TrackMouse(m_lastMouse.x(), m_lastMouse.y());
    if (m_surface->turning) {
        // Without the blockers OnTiltSlider and OnTurnSlider would write the slider's whole number
        // back into the surface: a tilt of -45.7 would become -45, and a slow drag would lose its
        // fractions at each move.
        const QSignalBlocker blockTilt(m_tiltSlider);
        const QSignalBlocker blockTurn(m_turnSlider);
        m_tiltSlider->setValue(int(m_surface->tilt));
        m_tiltText->setText(QString::number(int(m_surface->tilt)));
        m_turnSlider->setValue(int(m_surface->turn));
        m_turnText->setText(QString::number(int(m_surface->turn)));
    }
}

void C3DDlg::wheelEvent(QWheelEvent* event)
{
    if (!IsInSurface(m_lastMouse)) {
        event->ignore();
        return;
    }
    // An ordinary wheel gives 120 per notch, positive when turned away from the user.
    const int delta = std::int16_t(event->angleDelta().y());
    // ApplyWheel works on a copy of the zoom state and returns the new one. Scale, level and step
    // are written back together, since the next wheel event starts from all three.
    WheelZoom zoom{m_surface->scale, m_surface->wheelLevel, m_surface->wheelStep};
    zoom = ApplyWheel(zoom, delta, m_surface->width(), C3DSurface::kDefaultWheelStep);
    m_surface->scale = zoom.scale;
    m_surface->wheelLevel = zoom.level;
    m_surface->wheelStep = zoom.step;
    m_surface->Invalidate();
    event->accept();
}

bool SurfaceCanBeDrawn()
{
    // A window holding a QOpenGLWidget crashes Qt when it is painted on a display
    // without OpenGL (a remote X server without GLX); a context that cannot be made
    // is the sign of it. Qt's offscreen and minimal platforms draw windows into
    // memory without OpenGL surfaces, even where they can make a context.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    // Only the success of create() matters; the trial context is destroyed on return.
    QOpenGLContext trial;
    return trial.create();
}

// A null image or one that is not 24 bits gives IDCANCEL without a message, a display without
// OpenGL the same after one. The display test must come before the dialog is constructed, because
// the constructor already creates the surface widget.
int RunSurfacePlot(PackedDib* copy)
{
    if (!copy || copy->biBitCount != 24)
        return IDCANCEL;
    if (!SurfaceCanBeDrawn()) {
        AfxMessageBox(Text(u"ids_3dnoopengl"), MB_OK | MB_ICONEXCLAMATION);
        return IDCANCEL;
    }
    // The active window becomes the parent on which OnInitDialog centres the dialog; with no
    // active window the parent is null and the primary screen is used.
    C3DDlg dialog(copy, QApplication::activeWindow());
    return dialog.DoModal();
}

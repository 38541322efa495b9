#pragma once
// The 3D surface dialog: shows a 24-bit image as a 3D surface, turned and tilted
// by the left mouse button or two sliders, panned by the right button, zoomed by the
// wheel, with the axes shown or hidden, a reset, and the render-mode and lighting
// pages on a tab that ">>" folds out. The mouse over the view belongs to the dialog.

#include "imaging/PackedDib.h"
#include "ui/Dialog.h"

#include <QPoint>
#include <QSize>

class C3DSurface;
class CLightingDlg;
class CRenderModeDlg;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QTabWidget;

class C3DDlg : public CDialog
{
public:
    enum
    {
        kView = 1679,
        kToggle = 1680,
        kReset = 1681,
        kAxisShown = 1682,
        kTurnText = 1683,
        kTurnSlider = 1684,
        kTiltText = 1685,
        kTiltSlider = 1686,
        kTab = 1687,
    };

    // The dialog reads `image` and never changes or frees it.
    explicit C3DDlg(const PackedDib* image, QWidget* parent = nullptr);
    ~C3DDlg() override;

    C3DSurface* Surface() const { return m_surface; }
    CRenderModeDlg* RenderModePage() const { return m_renderPage; }
    CLightingDlg* LightingPage() const { return m_lightingPage; }
    bool IsExpanded() const { return m_expanded; }
    int CollapsedWidth() const { return m_collapsedWidth; }
    QTabWidget* Tab() const { return m_tab; }

    // Sliders, their texts and the axis box from the surface.
    void UpdateViewControls();

protected:
    void OnInitDialog() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void OnToggleOptions();
    void OnReset();
    void OnAxisShown();
    void OnTurnSlider(int position);
    void OnTiltSlider(int position);
    bool IsInSurface(QPoint point) const;

    C3DSurface* m_surface;
    QSlider* m_tiltSlider;
    QSlider* m_turnSlider;
    QLabel* m_tiltText;
    QLabel* m_turnText;
    QCheckBox* m_axisBox;
    QPushButton* m_toggle;
    QPoint m_lastMouse;
    bool m_expanded = false;
    QSize m_fullSize;
    int m_collapsedWidth = 0;
    QTabWidget* m_tab;
    CRenderModeDlg* m_renderPage;
    CLightingDlg* m_lightingPage;
};

// The surface plot entry of the Process commands: the dialog on the command's copy.
// False where the display offers no OpenGL: the surface plot then says so instead of opening.
bool SurfaceCanBeDrawn();
int RunSurfacePlot(PackedDib* copy);

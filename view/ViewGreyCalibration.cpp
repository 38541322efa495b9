// Setup > Gray Calibration: the grey read from a still image or the live picture,
// its command and its label.

#include "view/ViewGreyCalibration.h"

#include "libs/parlo/parlo.h"
#include "platform/CommandRouter.h"
#include "platform/WinTypes.h"
#include "res/CommandIds.h"
#include "view/CameraRectRules.h"
#include "view/LiveViewPart.h"
#include "view/ScopeView.h"
#include "view/ViewPicture.h"
#include "view/ImageDocument.h"
#include "view/ViewDialogs.h"
#include "view/ViewZoom.h"

#include <QPainter>

#include <cmath>

ViewGreyCalibration::ViewGreyCalibration(CScopeView& view)
    : ViewCollaborator(view)
{
}

void ViewGreyCalibration::RegisterCommand()
{
    m_view.OnCommand(ViewCommandContext::View, ID_VIEW_GRAY_CALIBRATION, [this] { Toggle(); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_VIEW_GRAY_CALIBRATION, [this](CommandUi& ui) {
        ui.Enable(CanStart());
        ui.SetCheck(m_on ? 1 : 0);
    });
}

QRect ViewGreyCalibration::Rect() const
{
    const QSize size = m_view.FrameSize();
    if (size.width() <= 0 || size.height() <= 0)
        return QRect();
    const CameraRectF thirds = ThirdsRect(size.width(), size.height());
    // This QRect constructor takes inclusive corners, so an exclusive edge of 400 makes 399 the
    // last column. The result is in frame pixels, not zoomed ones.
    return QRect(QPoint(int(thirds[0]), int(thirds[1])), QPoint(int(thirds[2]) - 1, int(thirds[3]) - 1));
}

bool ViewGreyCalibration::FormatText(QString& text) const
{
    const QRect area = Rect();
    if (area.isEmpty())
        return false;
    // The grey is measured anew on each call. A negative value means there is no reading, and the
    // caller's text stays unchanged.
    const int value = m_view.Picture().MeasureGrey(area);
    if (value < 0)
        return false;
    // The value counts tenths: 1285 is shown as 128.5.
    text = QString::asprintf("%s (%s: %.1f)", qUtf8Printable(parlo_string(QStringLiteral("ids_toolbargray"))),
                             qUtf8Printable(parlo_string(QStringLiteral("ids_avg"))), value / 10.0);
    return true;
}

bool ViewGreyCalibration::CanStart() const
{
    // While the readout is on, the command has to stay enabled, or it could not be switched off
    // again.
    if (m_on)
        return true;
    return m_view.Picture().CanStartGreyReadout();
}

void ViewGreyCalibration::Toggle()
{
    if (m_on) {
        m_on = false;
        m_view.viewport()->update();
        return;
    }
    // The readout shares the picture with no tool dialog, here or elsewhere.
    CloseModelessViewDialogsFor(m_view);
    // Asked only after the dialogs are closed, so the answer reflects the view without them. On a
    // refusal they stay closed and the readout stays off.
    if (!m_view.Picture().CanShowGreyReadout())
        return;
    m_on = true;
    m_view.viewport()->update();
}

void ViewGreyCalibration::Draw(QPainter& painter, const QRect& imageRect) const
{
    QString greyText;
    // The flag is tested first, so a paint with the readout off measures nothing.
    if (!m_on || !FormatText(greyText))
        return;
    const ZoomRatio zoom = m_view.Zooming().DisplayRatio();
    const QRect area = Rect();
    // Exclusive edges are scaled first and made inclusive afterwards: left 100 and width 200 at
    // 1/2 give 50 to 149. Scaling the inclusive edge would shift the border at larger zooms.
    const QRect shown(QPoint(MulDiv(area.left(), zoom.num, zoom.den), MulDiv(area.top(), zoom.num, zoom.den)),
                      QPoint(MulDiv(area.left() + area.width(), zoom.num, zoom.den) - 1,
                             MulDiv(area.top() + area.height(), zoom.num, zoom.den) - 1));
    // The scaled rectangle starts from the image's own corner, so the image's position in the view
    // is added last.
    DrawOverlayRect(painter, imageRect, QColor(255, 128, 128), greyText, shown.translated(imageRect.topLeft()));
}

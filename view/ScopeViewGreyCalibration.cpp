// Setup > Gray Calibration: the mean grey of the thirds area of the picture, shown
// as a labelled rectangle over still images and live pictures alike.

#include "view/ScopeView.h"

#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "view/CameraRectRules.h"
#include "view/LiveViewPart.h"

#include <QPainter>

#include <cmath>

namespace {

bool IsGreyReadableDepth(int bits) { return DibIsHighDepth(bits) || bits == 8 || bits == 24 || bits == 32; }

} // namespace

QRect CScopeView::GreyCalibrationRect() const
{
    const QSize size = FrameSize();
    if (size.width() <= 0 || size.height() <= 0)
        return QRect();
    const CameraRectF thirds = ThirdsRect(size.width(), size.height());
    // The far edges from ThirdsRect are exclusive, whereas this QRect constructor takes the last
    // pixel inside. Edges at 400 and 800 give 400 to 799, a width of 400.
    return QRect(QPoint(int(thirds[0]), int(thirds[1])), QPoint(int(thirds[2]) - 1, int(thirds[3]) - 1));
}

bool CScopeView::FormatGreyCalibrationText(QString& text) const
{
    const QRect area = GreyCalibrationRect();
    if (area.isEmpty())
        return false;
    // Stays negative if neither branch measures anything, which the test below turns into "no
    // text".
    int value = -1;
    if (m_live && m_live->HasCaptureHandle()) {
        value = m_live->MeasureGrey(area);
    } else if (Image() && !m_live) {
        const int bits = Image()->biBitCount;
        if (!IsGreyReadableDepth(bits))
            return false;
        // Back to exclusive far edges, as left plus width and top plus height.
        const VelcorRect rect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
        value = velcor_greycalibration(DibBits(Image()), bits, Image()->biWidth, std::abs(Image()->biHeight),
                                       &rect, bits == 8 ? DibColorTable(Image()) : nullptr);
    }
    if (value < 0)
        return false;
    // The measurement comes in tenths of a grey level: 1284 is shown as 128.4.
    text = QString::asprintf("%s (%s: %.1f)", qUtf8Printable(parlo_string(QStringLiteral("ids_toolbargray"))),
                             qUtf8Printable(parlo_string(QStringLiteral("ids_avg"))), value / 10.0);
    return true;
}

bool CScopeView::CanGreyCalibrate() const
{
    // While the display is on the command stays enabled, so it can be switched off even after the
    // stream has stopped.
    if (m_greyCalibration)
        return true;
    if (m_live)
        return m_live->IsStreaming();
    return HasImage() && IsGreyReadableDepth(Image()->biBitCount);
}

void CScopeView::OnGreyCalibration()
{
    if (m_greyCalibration) {
        m_greyCalibration = false;
        viewport()->update();
        return;
    }
    // The calibration dialog closes even if the test below then refuses to start.
    m_calibration.CloseDialog();
    if (m_live ? !m_live->HasCaptureHandle() : !CanGreyCalibrate())
        return;
    m_greyCalibration = true;
    viewport()->update();
}

void CScopeView::DrawGreyCalibration(QPainter& painter, const QRect& imageRect)
{
    QString greyText;
    if (!m_greyCalibration || !FormatGreyCalibrationText(greyText))
        return;
    const ZoomRatio zoom = DisplayZoom();
    const QRect area = GreyCalibrationRect();
    // The exclusive edges are scaled and only then reduced by one, so the size follows the zoom:
    // 400 to 800 at 1:2 becomes 200 to 399.
    const QRect shown(QPoint(MulDiv(area.left(), zoom.num, zoom.den), MulDiv(area.top(), zoom.num, zoom.den)),
                      QPoint(MulDiv(area.left() + area.width(), zoom.num, zoom.den) - 1,
                             MulDiv(area.top() + area.height(), zoom.num, zoom.den) - 1));
    DrawOverlayRect(painter, imageRect, QColor(255, 128, 128), greyText, shown.translated(imageRect.topLeft()));
}

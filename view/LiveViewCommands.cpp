// What the view's commands and keys ask of the live source: frames grabbed for a
// copy, a drag out or counting, the camera's guide port, whether a calibration
// line drawn on the live picture may be trusted, and the marker and water mark
// moved by the arrow keys.

#include "view/LiveViewPart.h"

#include "core/LiveGeometry.h"
#include "core/TextFormat.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/velcor/velcor.h"
#include "platform/MessageBox.h"
#include "ui/Texts.h"
#include "view/CameraRoi.h"
#include "view/InteractionGeometry.h"
#include "view/OpenImageRef.h"
#include "view/LiveDragFormat.h"
#include "view/LiveWindowServices.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/VideoFrame.h"

#include <QByteArray>
#include <QMimeData>

#include <cstdint>

namespace {

// The models whose first flag word has this bit have a guide port.
constexpr std::uint32_t kGuidingModelFlag = 0x200;

// Ctrl+Shift+Left and +Right turn the water mark by this many thousandths of a
// degree.
constexpr std::int32_t kWaterTurn = 1000;

void PutLe32(QByteArray& bytes, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((v >> (8 * i)) & 0xFF));
}

} // namespace

bool LiveViewPart::ShowsCamera() const { return m_view.Kind() == ViewKindLive; }

bool LiveViewPart::CanGrabFrame() const { return CanGrabLiveFrame(m_frame); }

DibHandle LiveViewPart::GrabFrame() const
{
    // The camera pane's capture format, as a Quick Save would store the frame.
    const LiveWindowServices& live = m_frame->LiveServices();
    const int format = live.captureFormat ? live.captureFormat(m_frame) : 0;
    return DibHandle(m_frame->GrabLiveFrame(false, format, nullptr, nullptr, true));
}

bool LiveViewPart::CanCopy(bool) const
{
    return HasCaptureHandle() && m_frame && !m_frame->IsCaptureBusy() && CanGrabFrame();
}

const PackedDib* LiveViewPart::CopySource(DibHandle& grabbed) const
{
    if (!CanCopy(false))
        return nullptr;
    grabbed = GrabFrame();
    return grabbed.get();
}

PackedDib** LiveViewPart::CompareSlot(ImageDocument&) const { return LiveImageMarker(); }

bool LiveViewPart::CanGrabCountFrame() const
{
    const auto* video = qobject_cast<const CVideoFrame*>(m_frame);
    const HVELCOR handle = video ? video->CaptureHandle() : nullptr;
    return handle && velcor_can_grab(handle, 0) != 0;
}

bool LiveViewPart::HasGuidePort() const
{
    if (!ShowsCamera() || !m_frame)
        return false;
    const LiveCameraLink& link = m_frame->CameraLink();
    return link.sourceKind == kSourceSdkCamera && link.camera && (link.modelFlags & kGuidingModelFlag) != 0;
}

bool LiveViewPart::CanDragOut(bool still) const
{
    if (!m_frame || m_frame->IsCaptureBusy())
        return false;
    return still ? CanGrabLiveStill(m_frame) : CanGrabLiveFrame(m_frame);
}

bool LiveViewPart::CanDragOut(Qt::KeyboardModifiers modifiers, bool& still) const
{
    still = modifiers.testFlag(Qt::ShiftModifier);
    return CanDragOut(still);
}

QMimeData* LiveViewPart::DragOutData(bool still) const
{
    if (!m_frame)
        return nullptr;
    // The window it is dropped on grabs the frame from this live window itself.
    QByteArray record;
    PutLe32(record, FrameDragHandle(m_frame));
    PutLe32(record, still ? 1u : 0u);
    auto* data = new QMimeData;
    data->setData(kLiveDragFormat, record);
    return data;
}

bool LiveViewPart::AllowsCalibration() const
{
    // A live picture that is not the sensor's full frame at one camera pixel per
    // picture pixel would store a pixel size off by the scale between them.
    const LiveGeometry& g = m_geometry;
    bool fullSensor = g.sensorWidth > 0 && g.sensorHeight > 0;
    auto* video = qobject_cast<CVideoFrame*>(m_frame);
    auto* camera = video && video->IsSdkCamera() ? static_cast<camsdk::ICameraDevice*>(video->GetCaptureInterface())
                                                : nullptr;
    if (camera) {
        // The preview resolution's ratio to the sensor: 1:1 is the whole sensor.
        unsigned index = 0;
        int first = 0, second = 0;
        fullSensor = camera->GetResolutionIndex(&index) >= 0 &&
                     camera->GetResolutionRatio(index, &first, &second) >= 0 && first == second;
    } else {
        fullSensor = fullSensor && g.videoWidth == g.sensorWidth && g.videoHeight == g.sensorHeight;
    }
    if (!fullSensor) {
        AfxMessageBox(FillTextFields(Text(u"ids_videocalibratemax1"),
                                     {QString::number(g.videoWidth), QString::number(g.videoHeight),
                                      QString::number(g.sensorWidth), QString::number(g.sensorHeight)}),
                      MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (g.binning > 1) {
        AfxMessageBox(FillTextFields(Text(u"ids_calibratebin"), {QString::number(g.binning)}),
                      MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // A line drawn on a shrunk picture is imprecise; the user may go on.
    if (const int percent = m_geometry.ZoomPercent(); percent < 100)
        return AfxMessageBox(FillTextFields(Text(u"ids_videozoomint"), {QString::number(percent)}),
                             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    return true;
}

bool LiveViewPart::OnPictureKey(int key, Qt::KeyboardModifiers modifiers) { return OnOverlayKey(key, modifiers); }

bool LiveViewPart::OnOverlayKey(int key, Qt::KeyboardModifiers modifiers)
{
    const auto* video = qobject_cast<const CVideoFrame*>(m_frame);
    const HVELCOR handle = video ? video->CaptureHandle() : nullptr;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const QPoint step = ArrowKeyStep(key);
    if (!handle || (!ctrl && !shift) || step.isNull())
        return false;
    if (ctrl && shift) {
        // Up and down have no turn.
        if (step.x() != 0 && velcor_water_can(handle))
            velcor_water_rotate(handle, step.x() * kWaterTurn);
    } else if (ctrl) {
        if (velcor_markergeo_can(handle))
            velcor_markergeo_move(handle, step.x(), step.y());
    } else {
        velcor_water_move(handle, step.x(), step.y());
    }
    // A paused source shows its last frame again with the overlay where it is now.
    m_view.viewport()->update();
    return true;
}

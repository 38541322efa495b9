/*
 * Delivers the frames of a network camera that its SDK announces through a callback. Start
 * registers the callback; OnEvent lets it through while the source is running, and Deliver pulls
 * the image into m_buffer, copies it into a pool frame and passes it to the sink. m_callbackMutex
 * is held throughout, so m_buffer has one user at a time and Stop can wait for a delivery to
 * finish.
 */
#include "libs/velcor/sources/NetworkCameraSource.h"

#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/velcor/core/ResultCodes.h"
#include "imaging/PackedDib.h"

#include <cstring>

namespace velcor {

// Takes over the camera handle, which the destructor closes; null is accepted and makes Start
// fail.
NetworkCameraSource::NetworkCameraSource(QuorbelCamera* camera) : m_camera(camera) {}

NetworkCameraSource::~NetworkCameraSource()
{
    Stop();
    if (m_camera && Quorbel().CloseCamera)
        Quorbel().CloseCamera(m_camera);
}

HResult NetworkCameraSource::Start(FrameSink& sink)
{
    if (!m_camera)
        return VELCOR_E_NOT_FOUND;
    m_sink = &sink;
    // Set before the SDK is started, since a callback may come before StartPullMode returns and
    // would be ignored.
    m_running = true;
    const int r = Quorbel().StartPullMode(m_camera, &NetworkCameraSource::EventCallback, this);
    if (r < 0)
        m_running = false;
    return r < 0 ? HResult(r) : 0;
}

void NetworkCameraSource::Stop()
{
    // The SDK stops its stream only when the camera closes; until then the
    // callbacks find the source stopped and do nothing. A callback already past
    // that check is waited for, unless it is the caller itself.
    m_running = false;
    // Locking again on the callback's own thread would deadlock when the sink calls Stop from
    // inside a delivery.
    if (m_callbackThread.load() != std::this_thread::get_id())
        std::lock_guard wait(m_callbackMutex);
}

void NetworkCameraSource::EventCallback(int event, int value, void* context)
{
    static_cast<NetworkCameraSource*>(context)->OnEvent(event, value);
}

void NetworkCameraSource::OnEvent(int event, int value)
{
    std::lock_guard gate(m_callbackMutex);
    if (!m_running.load())
        return;
    m_callbackThread = std::this_thread::get_id();
    Deliver(event, value);
    m_callbackThread = std::thread::id();
}

void NetworkCameraSource::Deliver(int event, int value)
{
    if (event != kQuorbelEventImage) {
        m_sink->OnCameraEvent(event, value);
        return;
    }
    int w = 0, h = 0;
    if (!VideoSize(w, h))
        return;
    const std::size_t stride = DibStride(w, 24);
    m_buffer.resize(stride * std::size_t(h));
    int pw = w, ph = h;
    // The resolution may change between asking the size and pulling; an image of another size does
    // not fit the frame and is dropped.
    if (Quorbel().PullImage(m_camera, m_buffer.data(), &pw, &ph) != 0 || pw != w || ph != h)
        return;
    FramePtr frame = m_sink->Pool().Acquire(w, h, 8);
    if (!frame)
        return;
    std::memcpy(frame->Data(), m_buffer.data(), frame->Bytes());
    m_sink->OnFrame(std::move(frame));
}

bool NetworkCameraSource::VideoSize(int& width, int& height) const
{
    int w = 0, h = 0;
    if (!m_camera || !Quorbel().get_Size || Quorbel().get_Size(m_camera, &w, &h) < 0 || w <= 0 || h <= 0)
        return false;
    width = w;
    height = h;
    return true;
}

HResult NetworkCameraSource::SelectFormat(int index, bool still)
{
    if (still || !m_camera || !Quorbel().put_Para)
        return kNotImplemented;
    const int r = Quorbel().put_Para(m_camera, camsdk::kNetResolution, index);
    return r < 0 ? HResult(r) : 0;
}

HResult NetworkCameraSource::SetCodec(int codec)
{
    if (!m_camera || !Quorbel().put_Para)
        return kWrongState;
    const int r = Quorbel().put_Para(m_camera, camsdk::kNetCodec, codec);
    return r < 0 ? HResult(r) : 0;
}

} // namespace velcor

/*
 * Turns the callbacks of a camera's SDK into frames for a sink. Start hands the SDK a static
 * callback with the source itself as context; it leads to OnEvent, which calls Pull for an image
 * or still and passes the result on. Pull either takes the mosaic and demosaics it for the screen
 * or has the SDK deliver finished colour. The running flag gates events and still requests, and
 * the wanted formats are atomics because the callback reads them while callers may set them.
 */
#include "libs/velcor/sources/CameraSdkSource.h"

#include "libs/velcor/core/Library.h"
#include "libs/velcor/core/PixelOps.h"
#include "libs/velcor/core/ResultCodes.h"
#include "libs/velcor/sources/CameraSdks.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velcor {

namespace {
// The SDK names mosaics by the bottom-up buffer read column by column; the frames
// keep the top-down name of the picture's top-left cell.
std::uint32_t TopDownPattern(std::uint32_t code, int height)
{
    if (code == camsdk::kFourCcMono)
        return kPatternMono;
    const char c[4] = {char(code), char(code >> 8), char(code >> 16), char(code >> 24)};
    // c: (bottom row, col 0), (next row, col 0), (bottom row, col 1), (next row, col 1).
    const int p = (height - 1) & 1; // parity of the bottom row
    // Cells are laid out at row * 2 + column. With height 4 the bottom row is 3, so p is 1 and the
    // SDK's GBRG becomes BGGR; with height 3, p is 0 and the same code becomes GRBG.
    char cell[4];
    cell[p * 2] = c[0];
    cell[p * 2 + 1] = c[2];
    cell[(1 - p) * 2] = c[1];
    cell[(1 - p) * 2 + 1] = c[3];
    return MakeFourcc(cell[0], cell[1], cell[2], cell[3]);
}
} // namespace

CameraSdkSource::CameraSdkSource(camsdk::ICameraDevice* camera) : m_camera(camera) {}

CameraSdkSource::~CameraSdkSource()
{
    // The SDK holds this object as its callback context, so callbacks must have ended before the
    // camera and the object go.
    Stop();
    if (m_camera)
        m_camera->Release();
}

QString CameraSdkSource::Describe() const
{
    const camsdk::CameraModel* model = m_camera ? m_camera->GetModel() : nullptr;
    return QStringLiteral("Camera: ") +
           (model && model->name ? QString::fromUtf16(model->name) : QStringLiteral("(unknown model)"));
}

HResult CameraSdkSource::Start(FrameSink& sink)
{
    if (!m_camera)
        return VELCOR_E_NOT_FOUND;
    // Ends a running stream before the sink is replaced, so that no callback sees it change.
    Stop();
    m_sink = &sink;
    // Set before the SDK starts, since an event may arrive before StartPullMode returns and
    // OnEvent drops whatever comes while the flag is false.
    m_running = true;
    const HResult r = m_camera->StartPullMode(&CameraSdkSource::EventCallback, this);
    if (r < 0)
        m_running = false;
    return r;
}

void CameraSdkSource::Stop()
{
    // The exchange makes a repeated Stop do nothing. The flag falls first, so events that arrive
    // while the SDK winds down are dropped in OnEvent.
    if (!m_running.exchange(false) || !m_camera)
        return;
    // Once Stop returns the SDK calls back no more.
    m_camera->Stop();
}

void CameraSdkSource::EventCallback(int event, int value, void* context)
{
    static_cast<CameraSdkSource*>(context)->OnEvent(event, value);
}

// Returns null when a step fails, and the caller then passes nothing on. It needs a camera and a
// sink, which Start has set, and runs under the pull mutex.
FramePtr CameraSdkSource::Pull(bool still)
{
    int w = 0, h = 0;
    if (still) {
        camsdk::CameraRef<camsdk::ICameraStillResolution> stills;
        if (m_camera->QueryInterface(camsdk::kIidCameraStillResolution, stills.out()) < 0 || !stills ||
            stills->GetStillSize(&w, &h) < 0)
            return nullptr;
    } else if (m_camera->GetFrameSize(&w, &h) < 0) {
        return nullptr;
    }
    if (w <= 0 || h <= 0)
        return nullptr;
    int high = 0;
    m_camera->GetHighBitDepth(&high);
    // In high mode the camera's depth is held to 9..16; otherwise it is 8. A 12-bit camera gives
    // 12 and so gets a frame with 16 bits a channel.
    const int depth = high ? std::max(9, std::min(16, m_camera->GetMaxBitDepth())) : 8;
    const bool wantRaw = still ? m_stillRaw.load() : m_captureFormat.load() == VELCOR_FORMAT_RAW;
    unsigned fourcc = 0, rawBits = 0;
    // A monochrome camera, or one that reports no raw format, takes the colour branch even when
    // RAW is wanted.
    const bool raw = wantRaw && !m_camera->IsMonochrome() && m_camera->GetRawFormat(&fourcc, &rawBits) >= 0 &&
                     rawBits > 0;
    FramePtr frame = m_sink->Pool().Acquire(w, h, depth > 8 ? 16 : 8);
    if (!frame)
        return nullptr;
    camsdk::FrameInfo info{};
    if (raw) {
        // The mosaic, bottom row first as the SDK gives it, then our top-down copy.
        const int bytes = rawBits > 8 ? 2 : 1;
        std::vector<std::uint8_t> buffer(std::size_t(w) * h * bytes);
        const HRESULT r = still ? m_camera->PullStillImage(buffer.data(), camsdk::kPullRaw, -w * bytes, &info)
                                : m_camera->PullImage(buffer.data(), camsdk::kPullRaw, -w * bytes, &info);
        if (r != S_OK)
            return nullptr;
        const std::uint32_t pattern = TopDownPattern(fourcc, h);
        if (!frame->AttachRaw(pattern, int(rawBits)))
            return nullptr;
        const std::size_t row = std::size_t(w) * bytes;
        // Reverses the rows: with h = 4, row 0 of the copy comes from row 3 of the buffer. Rows
        // are packed on both sides, without padding.
        for (int y = 0; y < h; ++y)
            std::memcpy(frame->Raw() + row * y, buffer.data() + row * std::size_t(h - 1 - y), row);
        // For the screen: the program's demosaicing when it gave one, the SDK's,
        // else our own.
        const auto demosaic = Library::Instance().Config().demosaic;
        const int outBits = frame->BitsPerPixel();
        bool done = false;
        // Both outside demosaicers get the SDK's own code with the bottom-up buffer, while the
        // bilinear fallback gets the top-down pattern with the flipped copy. Mixing the pairs
        // would swap colours.
        if (demosaic)
            done = demosaic(fourcc, w, h, buffer.data(), frame->Data(), rawBits, std::uint32_t(outBits)) == 0;
        if (!done && Wrenlox().deBayerV2)
            done = Wrenlox().deBayerV2(fourcc, w, h, buffer.data(), frame->Data(), std::uint8_t(rawBits),
                                     std::uint8_t(outBits)) == 0;
        if (!done)
            DemosaicBilinear(frame->Raw(), w, h, int(rawBits), pattern, *frame);
        else if (outBits == 48 && rawBits < 16)
            for (int y = 0; y < h; ++y) {
                // Moves samples of the sensor's depth to the top of the 16-bit range: at 12 bits,
                // 4095 << 4 gives 65520.
                auto* q = reinterpret_cast<std::uint16_t*>(frame->Data() + frame->Stride() * y);
                for (int i = 0; i < w * 3; ++i)
                    q[i] = std::uint16_t(q[i] << (16 - rawBits));
            }
    } else {
        const int bits = depth > 8 ? camsdk::kPullRgb48 : camsdk::kPullRgb24;
        const HRESULT r = still ? m_camera->PullStillImage(frame->Data(), bits, -int(frame->Stride()), &info)
                                : m_camera->PullImage(frame->Data(), bits, -int(frame->Stride()), &info);
        if (r != S_OK)
            return nullptr;
        // The SDK's colour needs the same scaling: at 10 bits, 1023 << 6 gives 65472. At 16 bits
        // the range is already filled.
        if (depth > 8 && depth < 16)
            for (int y = 0; y < h; ++y) {
                auto* q = reinterpret_cast<std::uint16_t*>(frame->Data() + frame->Stride() * y);
                for (int i = 0; i < w * 3; ++i)
                    q[i] = std::uint16_t(q[i] << (16 - depth));
            }
    }
    // Fields the SDK does not flag are not copied, so the frame keeps the values it had.
    if (info.flags & camsdk::kFrameInfoTimestamp) {
        frame->sequence = info.sequence;
        frame->timestampUs = info.timestampUs;
    }
    if (info.flags & camsdk::kFrameInfoExposure)
        frame->exposureUs = info.exposureUs;
    if (info.flags & camsdk::kFrameInfoGain)
        frame->gain = info.gain;
    return frame;
}

void CameraSdkSource::OnEvent(int event, int value)
{
    if (!m_running.load())
        return;
    if (event == camsdk::kCameraEventImage) {
        // Held through the sink's call too, so video and still pulls never overlap and pictures
        // are handed over one at a time.
        std::lock_guard lock(m_pullMutex);
        if (FramePtr frame = Pull(false))
            m_sink->OnFrame(std::move(frame));
        return;
    }
    if (event == camsdk::kCameraEventStillImage) {
        std::lock_guard lock(m_pullMutex);
        if (FramePtr frame = Pull(true))
            m_sink->OnStill(std::move(frame));
        return;
    }
    m_sink->OnCameraEvent(event, value);
}

bool CameraSdkSource::VideoSize(int& width, int& height) const
{
    // The current resolution, before the camera's region, binning and rotation.
    unsigned index = 0;
    // Read into locals first, so the caller's width and height stay untouched on failure.
    int w = 0, h = 0;
    if (!m_camera || m_camera->GetResolutionIndex(&index) < 0 || m_camera->GetResolution(index, &w, &h) < 0 ||
        w <= 0 || h <= 0)
        return false;
    width = w;
    height = h;
    return true;
}

bool CameraSdkSource::HasStill() const
{
    camsdk::CameraRef<camsdk::ICameraStillResolution> stills;
    return m_camera && m_camera->QueryInterface(camsdk::kIidCameraStillResolution, stills.out()) >= 0 && stills &&
           stills->GetStillResolutionCount() > 0;
}

bool CameraSdkSource::StillSize(int& width, int& height) const
{
    camsdk::CameraRef<camsdk::ICameraStillResolution> stills;
    int w = 0, h = 0;
    if (!m_camera || m_camera->QueryInterface(camsdk::kIidCameraStillResolution, stills.out()) < 0 || !stills ||
        stills->GetStillResolutionCount() <= 0 || stills->GetStillSize(&w, &h) < 0 || w <= 0)
        return false;
    width = w;
    height = h;
    return true;
}

HResult CameraSdkSource::SelectFormat(int index, bool still)
{
    if (!m_camera || index < 0)
        return kWrongState;
    if (!still)
        return m_camera->SetResolution(unsigned(index));
    camsdk::CameraRef<camsdk::ICameraStillResolution> stills;
    const HResult r = m_camera->QueryInterface(camsdk::kIidCameraStillResolution, stills.out());
    if (r < 0 || !stills)
        return r < 0 ? r : kWrongState;
    return stills->SetStillResolution(unsigned(index));
}

void CameraSdkSource::ApplyDefaultRois(const VelcorRect* rois)
{
    unsigned index = 0;
    if (!m_camera || !rois || m_camera->GetResolutionIndex(&index) < 0 ||
        int(index) >= m_camera->GetResolutionCount())
        return;
    // The table is indexed by resolution, so it must reach at least the current index. An empty or
    // negative rectangle leaves the camera's region alone; left 100 and right 740 give a width of
    // 640.
    const VelcorRect& r = rois[index];
    if (r.right > r.left && r.bottom > r.top && r.left >= 0 && r.top >= 0)
        m_camera->SetRoi(unsigned(r.left), unsigned(r.top), unsigned(r.right - r.left), unsigned(r.bottom - r.top));
}

HResult CameraSdkSource::RequestStill(bool raw)
{
    if (!m_running.load())
        return kWrongState;
    // Stored before the snap, because the still arrives on the SDK's thread, where Pull reads the
    // flag.
    m_stillRaw = raw;
    return m_camera->Snap(0xFFFFFFFFu);
}

bool CameraSdkSource::CanProcessRawOnCamera() const { return m_camera && m_camera->IsIspCapable() != 0; }

void* CameraSdkSource::CameraObject()
{
    if (!m_camera)
        return nullptr;
    // The caller gets a reference of its own and must release it.
    m_camera->AddRef();
    return m_camera;
}

} // namespace velcor

/*
 * Sends measuring areas and the autofocus zone to the camera that a LiveCameraLink describes. The
 * link's source kind picks the route: the SDK camera object, bridge registers of a capture device,
 * or parameters of a network camera. Areas arrive as QRect, and far edges are reckoned as position
 * plus size throughout. A negative answer from a device means failure; the area functions turn it
 * into false, which also stands for an unsupported source or a refused size.
 */
#include "view/CameraRoi.h"

#include "libs/camsdk/CameraDevice.h"

namespace {

// Bridge register ids.
constexpr std::int32_t kFbsWbLeft = 113, kFbsWbRight = 114, kFbsWbTop = 115, kFbsWbBottom = 116;
constexpr std::int32_t kSamWbLeft = 14, kSamWbTop = 15, kSamWbRight = 16, kSamWbBottom = 17;
constexpr std::int32_t kSamAeLeft = 9, kSamAeTop = 10, kSamAeRight = 11, kSamAeBottom = 12;
// This chip takes position and size instead of four edges, and its ids are not consecutive: the
// height is 10, not 9.
constexpr std::int32_t kHisWbLeft = 6, kHisWbWidth = 7, kHisWbTop = 8, kHisWbHeight = 10;
// Autofocus: the mode (1 picks zones) and the zone.
constexpr std::int32_t kHisFocusMode = 34, kHisAfZone = 35;
constexpr int kNetFocusMode = 26, kNetAfZone = 27;
// AutofocusDisplay.cpp has the same limit under a name of its own for the focus state; keep the
// two equal.
constexpr int kFirstZonedVersion = 40;
// Network camera parameters of the white-balance area.
constexpr int kNetWbLeft = 32, kNetWbTop = 33, kNetWbWidth = 34, kNetWbHeight = 35;

// The far edge may equal the sensor size: on a sensor 1920 wide, x 1872 with width 48 still fits.
bool Inside(const QRect& r, const QSize& sensor)
{
    return r.x() >= 0 && r.y() >= 0 && r.x() + r.width() <= sensor.width() && r.y() + r.height() <= sensor.height();
}

bool AtLeast(const QRect& r, int width, int height)
{
    return r.width() >= width && r.height() >= height;
}

// QRect::right() is one less than x + width, so it is not used: QRect(10, 20, 100, 50) becomes
// {10, 20, 110, 70}.
camsdk::CameraRect ToCameraRect(const QRect& r)
{
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

// The chips take each edge as one register; a failed write ends the row.
template <class Put>
bool PutAll(Put put, HVELCOR h, std::initializer_list<std::pair<std::int32_t, std::int32_t>> values)
{
    // Registers written before a failure keep their new values; nothing is rolled back.
    for (const auto& [id, value] : values)
        if (put(h, id, value) < 0)
            return false;
    return true;
}

// Takes the rectangle by value because it may be rescaled. Without put_Para nothing can be sent,
// whereas get_CapSize is optional.
bool SendToNetworkCamera(const LiveCameraLink& link, QRect r)
{
    const QuorbelEntryPoints* sdk = link.networkSdk;
    if (!link.network || !sdk || !sdk->put_Para)
        return false;
    // The camera measures in its capture size, which may differ from the video's.
    int capWidth = 0, capHeight = 0;
    // Scales only when both sizes are known, positive and different; otherwise the rectangle goes
    // out in video pixels.
    if (sdk->get_CapSize && sdk->get_CapSize(link.network, &capWidth, &capHeight) >= 0 && capWidth > 0
        && capHeight > 0 && link.sensor.width() > 0 && link.sensor.height() > 0
        && QSize(capWidth, capHeight) != link.sensor) {
        // The product is formed in 64 bits before the division, which truncates: 101 in a
        // 1920-wide video is 67 at a capture width of 1280.
        const auto sx = [&](int v) { return int(std::int64_t(v) * capWidth / link.sensor.width()); };
        const auto sy = [&](int v) { return int(std::int64_t(v) * capHeight / link.sensor.height()); };
        r = QRect(sx(r.x()), sy(r.y()), sx(r.width()), sy(r.height()));
    }
    for (const auto& [id, value] :
         {std::pair{kNetWbLeft, r.x()}, {kNetWbTop, r.y()}, {kNetWbWidth, r.width()}, {kNetWbHeight, r.height()}})
        if (sdk->put_Para(link.network, id, value) < 0)
            return false;
    return true;
}

} // namespace

// The network argument matters for network cameras only: false keeps the area from being sent to
// them.
bool SendWhiteBalanceRect(const LiveCameraLink& link, const QRect& r, bool network)
{
    const int right = r.x() + r.width(), bottom = r.y() + r.height();
    switch (link.sourceKind) {
    case kSourceSdkCamera: {
        if (!link.camera)
            return false;
        const camsdk::CameraRect area = ToCameraRect(r);
        return link.camera->SetWhiteBalanceRect(&area) >= 0;
    }
    case kSourceCaptureDevice:
        if (!link.capture)
            return false;
        // The bridge kinds are tested before the version, so a bridge that also has a non-zero
        // deviceVersion still gets its own registers.
        if (link.subKind == kSubKindFbsBridge) {
            if (!AtLeast(r, 48, 32) || !Inside(r, link.sensor))
                return false;
            return PutAll(velcor_put_fbs, link.capture,
                          {{kFbsWbLeft, r.x()}, {kFbsWbRight, right}, {kFbsWbTop, r.y()}, {kFbsWbBottom, bottom}});
        }
        // This chip accepts 32 x 32, where the other two branches ask for at least 48 x 32.
        if (link.subKind == kSubKindSamBridge) {
            if (!AtLeast(r, 32, 32) || !Inside(r, link.sensor))
                return false;
            return PutAll(velcor_put_sam, link.capture,
                          {{kSamWbLeft, r.x()}, {kSamWbRight, right}, {kSamWbTop, r.y()}, {kSamWbBottom, bottom}});
        }
        if (link.deviceVersion != 0) {
            if (!AtLeast(r, 48, 32) || !Inside(r, link.sensor))
                return false;
            return PutAll(velcor_put_his, link.capture,
                          {{kHisWbLeft, r.x()}, {kHisWbWidth, r.width()}, {kHisWbTop, r.y()}, {kHisWbHeight, r.height()}});
        }
        return false;
    case kSourceNetworkCamera:
        // Needs both the caller's consent and the camera's own flag for such an area.
        if (!network || !(link.deviceFlags & kNetWhiteBalanceArea))
            return false;
        return SendToNetworkCamera(link, r);
    default:
        return false;
    }
}

// Only SDK cameras take this area, and its size is not checked here.
bool SendBlackBalanceRect(const LiveCameraLink& link, const QRect& r)
{
    if (link.sourceKind != kSourceSdkCamera || !link.camera)
        return false;
    const camsdk::CameraRect area = ToCameraRect(r);
    return link.camera->SetBlackBalanceRect(&area) >= 0;
}

// Of the bridge chips only the sam one has exposure registers here, with the same limits as its
// white-balance window.
bool SendExposureRect(const LiveCameraLink& link, const QRect& r)
{
    if (link.sourceKind == kSourceSdkCamera && link.camera) {
        const camsdk::CameraRect area = ToCameraRect(r);
        return link.camera->SetExposureRect(&area) >= 0;
    }
    if (link.sourceKind == kSourceCaptureDevice && link.capture && link.subKind == kSubKindSamBridge) {
        if (!AtLeast(r, 32, 32) || !Inside(r, link.sensor))
            return false;
        return PutAll(velcor_put_sam, link.capture,
                      {{kSamAeLeft, r.x()}, {kSamAeRight, r.x() + r.width()}, {kSamAeTop, r.y()},
                       {kSamAeBottom, r.y() + r.height()}});
    }
    // Other sources measure exposure their own way.
    return false;
}

// Returns the zone the camera accepted, or -1. The pick callback runs last, after the camera has
// been found able and in the zone mode, so it is not called for a click that cannot be sent.
int SendAutofocusZone(const LiveCameraLink& link, int (*pick)(int columns, int rows, void* context), void* context)
{
    // A network camera needs a grid value above 2, while a capture device qualifies by its version
    // alone.
    const bool network = link.sourceKind == kSourceNetworkCamera && link.network && link.networkSdk
                         && link.networkSdk->get_Para && link.networkSdk->put_Para && link.afZoneGrid > 2;
    const bool device =
        link.sourceKind == kSourceCaptureDevice && link.capture && link.deviceVersion >= kFirstZonedVersion;
    if (!pick || (!network && !device))
        return -1;
    // The grid is packed as in AutofocusDisplay.cpp: 0x000B0007 means 11 columns and 7 rows.
    const int columns = int((link.afZoneGrid >> 16) & 0xFF), rows = int(link.afZoneGrid & 0xFFFF);
    int mode = 0;
    if (network) {
        if (link.networkSdk->get_Para(link.network, kNetFocusMode, &mode) < 0)
            return -1;
    } else {
        std::int32_t value = 0;
        if (velcor_get_his(link.capture, kHisFocusMode, &value) < 0)
            return -1;
        mode = value;
    }
    if (mode != 1)
        return -1;
    // A negative pick means no zone was chosen, and nothing is written.
    const int zone = pick(columns, rows, context);
    if (zone < 0)
        return -1;
    const int sent = network ? link.networkSdk->put_Para(link.network, kNetAfZone, zone)
                             : int(velcor_put_his(link.capture, kHisAfZone, zone));
    // The zone is reported only after a successful write, so a caller can tell a zone in force
    // from a failed one.
    return sent < 0 ? -1 : zone;
}

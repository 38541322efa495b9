/*
 * Lists the capture devices and builds the frame source for a chosen one. Enumeration gives each
 * device a path whose form tells its origin, and CreateDeviceSource takes such a path back, with
 * its kind, to open the camera or wrap the device. Both reach the SDKs through the same tables of
 * entry points, loaded on first use, and check their loaded flag before calling in. Stream
 * addresses and files are not enumerated; they go straight to an FFmpeg source.
 */
#include "libs/velcor/sources/DeviceCatalog.h"

#include "libs/velcor/core/Library.h"
#include "libs/velcor/core/LiveSession.h"
#include "libs/velcor/sources/CameraSdkSource.h"
#include "libs/velcor/sources/CameraSdks.h"
#include "libs/velcor/sources/FfmpegSource.h"
#include "libs/velcor/sources/NetworkCameraSource.h"
#include "libs/velcor/sources/SimulatedVideoClass.h"
#include "libs/velcor/sources/V4l2Device.h"
#include "libs/velcor/sources/VideoClassSource.h"

#include <QStringList>

namespace velcor {

namespace {

// The simulated video-class cameras that VELCOR_UVC_MODELS asks for.
std::vector<const SimulatedCameraModel*> SimulatedCameras()
{
    // Unset or blank means no simulated cameras. Otherwise the value is "all", in any case, or
    // keys separated by commas; blanks around a key are trimmed, unknown keys are skipped, and a
    // key given twice is listed twice.
    const QString setting = qEnvironmentVariable("VELCOR_UVC_MODELS").trimmed();
    std::vector<const SimulatedCameraModel*> models;
    if (setting.isEmpty())
        return models;
    // A camera whose cable is pulled is not listed.
    const auto plugged = [](const SimulatedCameraModel& m) { return !SimulatedLineOf(m.key)->unplugged; };
    if (setting.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        for (const auto& m : SimulatedCameraCatalogue())
            if (plugged(m))
                models.push_back(&m);
        return models;
    }
    for (const QString& key : setting.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const SimulatedCameraModel* m = FindSimulatedCamera(key.trimmed()); m && plugged(*m))
            models.push_back(m);
    return models;
}

// Cuts at the first colon, so "quorbel:a:b" gives "a:b". Without a colon indexOf answers -1 and
// the whole path comes back.
QString AfterColon(const QString& path) { return path.mid(path.indexOf(QLatin1Char(':')) + 1); }

} // namespace

std::vector<DeviceEntry> EnumerateCaptureDevices()
{
    const LibraryConfig config = Library::Instance().Config();
    // Factory mode lists network and video-class cameras even when the configuration turns them
    // off.
    const bool all = Library::Instance().FactoryMode();
    std::vector<DeviceEntry> devices;

    const WrenloxSdk& wrenlox = Wrenlox();
    if (wrenlox.loaded) {
        WrenloxDeviceEntry list[kWrenloxMaxDevices] = {};
        // The count is capped at the array's size, so the loop stays inside the list whatever the
        // SDK answers.
        const unsigned count = std::min<unsigned>(wrenlox.EnumV2(list), kWrenloxMaxDevices);
        for (unsigned i = 0; i < count; ++i)
            devices.push_back({QStringLiteral("wrenlox:") + QString::fromLatin1(list[i].id),
                               QString::fromUtf16(list[i].displayName), VELCOR_KIND_CAMERA_SDK, 0,
                               const_cast<camsdk::CameraModel*>(list[i].model)});
    }
    const QuorbelSdk& quorbel = Quorbel();
    if (quorbel.loaded && (config.networkCameras || all)) {
        QuorbelDeviceEntry list[kQuorbelMaxDevices] = {};
        const unsigned count = std::min<unsigned>(quorbel.Enum(list), kQuorbelMaxDevices);
        for (unsigned i = 0; i < count; ++i)
            devices.push_back({QStringLiteral("quorbel:") + QString::fromLatin1(list[i].id),
                               QString::fromUtf16(list[i].displayName), VELCOR_KIND_NETWORK, 0, nullptr});
    }
    if (config.videoClassCameras || all) {
        for (const V4l2DeviceInfo& info : EnumerateV4l2Devices()) {
            // A zero uvcsam turns the match off, so a device that reports vendor 0 is not taken
            // for a bridge.
            const int bridge =
                config.uvcsam != 0 && info.vendor == config.uvcsam ? VELCOR_BRIDGE_SAM : VELCOR_BRIDGE_NONE;
            devices.push_back({V4l2DevicePath(info), info.name, VELCOR_KIND_VIDEO_CLASS, bridge, nullptr});
        }
        for (const SimulatedCameraModel* m : SimulatedCameras())
            devices.push_back({SimulatedDevicePath(*m), m->name, VELCOR_KIND_VIDEO_CLASS, m->bridge, nullptr});
    }
    return devices;
}

// On success error is 0; when null is returned it holds the reason.
std::unique_ptr<FrameSource> CreateDeviceSource(const SessionIdentity& identity, HResult& error)
{
    error = 0;
    const QString& path = identity.path;
    switch (identity.kind) {
    case VELCOR_KIND_CAMERA_SDK: {
        const WrenloxSdk& sdk = Wrenlox();
        // The loaded flag vouches for Open, which is among the entry points it requires. The
        // temporary Latin-1 string lives until the call has returned.
        camsdk::ICameraDevice* camera =
            sdk.loaded ? sdk.Open(AfterColon(path).toLatin1().constData()) : nullptr;
        if (!camera) {
            error = VELCOR_E_NOT_FOUND;
            return nullptr;
        }
        // The source takes over the reference that Open gave, and releases it when destroyed.
        return std::make_unique<CameraSdkSource>(camera);
    }
    case VELCOR_KIND_NETWORK: {
        const QuorbelSdk& sdk = Quorbel();
        QuorbelCamera* camera = sdk.loaded ? sdk.OpenCamera(AfterColon(path).toLatin1().constData()) : nullptr;
        if (!camera) {
            error = VELCOR_E_NOT_FOUND;
            return nullptr;
        }
        return std::make_unique<NetworkCameraSource>(camera);
    }
    case VELCOR_KIND_VIDEO_CLASS: {
        // Simulated paths are tried first, and one with an unknown key fails here rather than
        // being tried as a V4L2 device. The bridge comes from the model, whereas a real device
        // takes it from the identity's subKind.
        const QString key = SimulatedKeyFromPath(path);
        if (!key.isEmpty()) {
            const SimulatedCameraModel* model = FindSimulatedCamera(key);
            if (!model) {
                error = VELCOR_E_NOT_FOUND;
                return nullptr;
            }
            return std::make_unique<VideoClassSource>(std::make_unique<SimulatedVideoClassDevice>(*model),
                                                      model->bridge, model->hisVersion);
        }
        QString node = V4l2NodeFromPath(path);
        // A plain node such as "/dev/video0" is accepted as well as a path from the enumeration.
        if (node.isEmpty() && path.startsWith(QLatin1String("/dev/")))
            node = path;
        if (node.isEmpty()) {
            error = VELCOR_E_NOT_FOUND;
            return nullptr;
        }
        return std::make_unique<VideoClassSource>(std::make_unique<V4l2Device>(node), identity.subKind, 1);
    }
    case VELCOR_KIND_STREAM:
    case VELCOR_KIND_URL:
        if (path.trimmed().isEmpty()) {
            error = VELCOR_E_NOT_FOUND;
            return nullptr;
        }
        // The transport flag is read now, so a later change of the SDK's flags does not reach a
        // source already made. Without the network SDK it is false.
        return std::make_unique<FfmpegSource>(path.trimmed(), FfmpegSource::Kind::Stream, RtspOverTcp());
    default:
        error = VELCOR_E_UNSUPPORTED;
        return nullptr;
    }
}

std::unique_ptr<FrameSource> CreateFileSource(const QString& path)
{
    // The path is passed on as it is, without the trimming a stream address gets, and no error is
    // reported here.
    return std::make_unique<FfmpegSource>(path, FfmpegSource::Kind::File);
}

} // namespace velcor

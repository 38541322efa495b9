#include "app/CaptureDevices.h"

#include "libs/velcor/velcor.h"

namespace {

QString FromLibrary(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// The brand's name of a video-class camera: the first non-empty name whose id
// occurs in the path.
QString BrandName(const QString& path, const std::vector<UvcCamera>& names)
{
    for (const UvcCamera& camera : names)
        if (!camera.name.isEmpty() && !camera.pidVid.isEmpty() && path.contains(camera.pidVid))
            return camera.name;
    return {};
}

} // namespace

CaptureDeviceList MakeCaptureDeviceList(const VelcorSourceDesc* devices, const std::vector<UvcCamera>& names)
{
    if (!devices || !devices->path)
        return std::nullopt;
    std::vector<CaptureDevice> list;
    for (const VelcorSourceDesc* d = devices; d->path; ++d) {
        CaptureDevice entry;
        entry.path = FromLibrary(d->path);
        entry.name = FromLibrary(d->name);
        if (d->kind == VELCOR_KIND_VIDEO_CLASS) {
            if (const QString brand = BrandName(entry.path, names); !brand.isEmpty())
                entry.name = brand;
        }
        entry.kind = d->kind;
        entry.subKind = d->subKind;
        entry.model = d->model;
        list.push_back(std::move(entry));
    }
    return list;
}

bool EnumerateCameras(CaptureDevices& devices, const std::vector<UvcCamera>& names)
{
    // The program runs on no system that needs the old sam bridge's USB3 step.
    VelcorSourceDesc* found = velcor_enum_device();
    CaptureDeviceList list = MakeCaptureDeviceList(found, names);
    velcor_free_dsvi(found);
    return devices.Replace(std::move(list));
}

#pragma once
// Which capture devices there are, and the source that opens each: cameras of the
// camera SDK ("wrenlox:<id>"), network cameras ("quorbel:<id>"), video-class
// cameras through V4L2 ("v4l2:/dev/videoN#vid_xxxx&pid_yyyy") and the simulated
// video-class cameras ("sim:vid_5a50&pid_yyyy#key"), and streams by URL.

#include "libs/velcor/sources/FrameSource.h"

#include <QString>

#include <memory>
#include <vector>

namespace velcor {

struct SessionIdentity;

struct DeviceEntry
{
    QString path;
    QString name;
    int kind = 0;
    int subKind = 0;
    void* model = nullptr;
};

std::vector<DeviceEntry> EnumerateCaptureDevices();

// The source of a device or stream (kinds 1, 2, 3, 5, 6), or null with the reason
// in `error` (what velcor_start then reports).
std::unique_ptr<FrameSource> CreateDeviceSource(const SessionIdentity& identity, HResult& error);
std::unique_ptr<FrameSource> CreateFileSource(const QString& path);

} // namespace velcor

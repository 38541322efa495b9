#pragma once
// What the camera pane reads at construction: the device type, format type and
// capability flags of the last camera seen, so that the pane shows that camera's
// layout before any camera is open.

#include "camera/CameraGroups.h"

#include <QString>

class ProfileStore;

struct CameraPaneSettings
{
    CameraDeviceType deviceType = 0;
    std::uint8_t formatType = 1;
    CameraCapabilities flags = DefaultCapabilities();
};

// The device type a brand's "camerasidebar" keyword presets; 0 for none or an
// unknown keyword (compared exactly).
CameraDeviceType DeviceTypeOfKeyword(const QString& keyword);

// Reads section "CameraPane". In the astronomy edition only the device types 0, 8
// and 13 are taken; any refused value gives the keyword's type.
CameraPaneSettings ReadCameraPaneSettings(const ProfileStore& profile, const QString& keyword, bool astronomy);

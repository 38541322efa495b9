#pragma once
// Asks the attached camera, through its SDK or the capture library, what the
// pane's capability rules need to know (CameraAttachRules.h).

#include "camera/CameraAttachRules.h"
#include "libs/velcor/velcor.h"

#include <QString>

#include <cstdint>
#include <vector>

struct CameraProbeRequest
{
    HVELCOR handle = nullptr;
    void* camera = nullptr; // kind 1: the ICameraDevice
    int kind = 0;
    std::uint32_t bridgeFlags = 0;
    std::uint64_t modelFlags = 0;
    // The live frame's device path, and whether a live frame exists.
    QString devicePath;
    bool liveFrame = false;
};

CameraProbeAnswers ProbeCamera(const CameraProbeRequest& request);

// The codec list of a video-class camera: the distinct FourCCs of its capability
// list in the order they first appear.
std::vector<std::uint32_t> VideoClassCodecList(HVELCOR handle);

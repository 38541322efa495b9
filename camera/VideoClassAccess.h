#pragma once
// Reading and writing the controls of a video-class camera through the
// interfaces the capture library hands out: the maker's interface first, the
// standard property set when the camera has none. Each interface is asked for
// the one call and released after it. Every read answers whether it worked.

#include "libs/velcor/VideoClassInterfaces.h"

#include <cstdint>

struct VelcorSession;

namespace videoclass {

struct Range
{
    std::int32_t minimum = 0, maximum = 0, step = 0, defaultValue = 0, caps = 0;
};

bool ExposureRange(VelcorSession* capture, Range& range);
bool ReadExposure(VelcorSession* capture, std::int32_t& value, std::int32_t& flags);
void WriteExposure(VelcorSession* capture, std::int32_t value, std::int32_t flags);

bool GainRange(VelcorSession* capture, Range& range);
bool ReadGain(VelcorSession* capture, std::int32_t& value);
void WriteGain(VelcorSession* capture, std::int32_t value, std::int32_t flags);

// Low-light compensation: the standard camera-control set only.
bool CompensationRange(VelcorSession* capture, Range& range);
bool ReadCompensation(VelcorSession* capture, std::int32_t& value);
void WriteCompensation(VelcorSession* capture, std::int32_t value, std::int32_t flags);

// Power-line frequency: 0 off, 1 50 Hz, 2 60 Hz.
bool PowerLineRange(VelcorSession* capture, Range& range);
bool ReadPowerLine(VelcorSession* capture, std::int32_t& value);
void WritePowerLine(VelcorSession* capture, std::int32_t value, std::int32_t flags);

} // namespace videoclass

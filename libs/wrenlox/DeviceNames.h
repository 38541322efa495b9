#pragma once
// Names the user gave to cameras (SetName), by device id, for the life of the
// library: enumeration shows them instead of the model name.

#include <string>
#include <vector>

namespace wrenlox {

struct ModelSpec;

// A camera plugged in now: its id names the model and, for a second camera of
// one model, its number.
struct PresentDevice
{
    std::string id;
    const ModelSpec* model;
};
std::vector<PresentDevice> PresentDevices();

void SetDeviceName(const std::string& id, const std::string& name);
// Empty when the camera was never renamed.
std::string DeviceName(const std::string& id);
// The camera of that id is plugged in now.
bool IsDevicePresent(const std::string& id);

} // namespace wrenlox

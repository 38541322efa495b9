#pragma once
// The simulated network cameras: their device records and what they show. Which
// are present is chosen by QUORBEL_MODELS (comma-separated names, "all"; none by
// default, since a network camera is something one sets up on purpose).

#include "libs/camsdk/NetDeviceInfo.h"
#include "libs/wrenlox/ModelCatalogue.h"

#include <string>
#include <vector>

namespace quorbel {

struct NetModel
{
    std::string name;
    camsdk::NetDeviceInfo info{};
    wrenlox::ModelSpec sensor;           // what the frame pipeline renders
    std::vector<std::string> codecs;
    bool jpegStills = false;             // stills sent as a JPEG stream, not as pixels
    bool namedOnly = false;              // present only when named, never through "all"
};

// Every model, built once.
const std::vector<NetModel>& AllNetModels();
std::vector<const NetModel*> PresentNetModels();

} // namespace quorbel

#include "libs/quorbel/NetModels.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace quorbel {

using namespace camsdk;

namespace {

void Text(char* field, std::size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(size - 1, text.size()));
}

void Entry(NetDeviceInfo& info, int id, int minimum, int maximum, int defaultValue)
{
    info.params[id] = {0, minimum, maximum, defaultValue};
}

struct Recipe
{
    const char* name;
    std::uint32_t flags;
    bool compensation;
    bool bitRate;
    bool codecs;
    bool lightSource;
    bool uvcFlips;       // flips through the dedicated calls
    std::uint32_t stillWidth, stillHeight;
    bool jpegStills;     // stills come JPEG-compressed
    bool autoOnly;       // automatic exposure only: no manual time or gain
    bool compensationFixed; // reports compensation, yet its parameter cannot be set
    bool temperatureFixed;  // lists colour temperature and tint, yet its temperature cannot be set
    bool noAntiFlicker = false; // the record marks anti-flicker unsupported
    bool chromeCallsOnly = false; // grey or colour only through the dedicated calls, not parameter 38
    bool colourFixed = false;     // the record marks contrast, hue, saturation, brightness and gamma unsupported
    bool namedOnly = false;       // left out of "all"
    bool unnamedCodecs = false;   // offers the codec parameter, yet names no codec
    bool vflipFixed = false;      // the record marks the vertical flip unsupported
};

constexpr Recipe kRecipes[] = {
    {"QNC200", kNetFlagStill, false, false, false, false, false, 0, 0, false, false, false, false},
    {"QNC210C", kNetFlagStill | kNetFlagWbCheck, true, true, false, false, false, 0, 0, false, false, false, false},
    {"QNC300U", kNetFlagUvc, false, true, true, false, true, 0, 0, false, false, false, false},
    {"QNC400G", kNetFlagStill | kNetFlagWbGain | kNetFlagAutoExposureOn, false, false, true, true, false, 0, 0, false, false, false, false},
    {"QNC410CG", kNetFlagStill | kNetFlagWbCheck | kNetFlagWbGain, true, false, false, false, false, 0, 0, false, false, false, false},
    {"QNC4K", kNetFlagStill | kNetFlagWbGain | kNetFlagWbHis | kNetFlagAutoFocus | kNetFlagAutoFocusZoom, false,
     true, true, false, false, 3840, 2160, true, false, false, false},
    {"QNC150A", kNetFlagStill, false, false, false, false, false, 0, 0, false, true, false, false},
    // A one-push camera whose temperature entry is marked not supported.
    // It cannot follow the mains frequency nor take colour adjustments either.
    {"QNC205", kNetFlagStill, false, false, false, false, false, 0, 0, false, false, false, true, true, false, true},
    // Grey or colour through Quorbel_get_Chrome / put_Chrome only.
    {"QNC206", kNetFlagStill, false, false, false, false, false, 0, 0, false, false, false, false, false, true},
    {"QNC220C", kNetFlagStill | kNetFlagWbCheck, true, false, false, false, false, 0, 0, false, false, true, false},
    // A camera the program lists but does not open ("(!)" in its name); only named
    // ones are present, not "all".
    {"QNC100(!)", kNetFlagStill, false, false, false, false, false, 0, 0, false, false, false, false},
    // Autofocus without zoom: the focus group of its own, not the one with the zoom.
    {"QNC1080AF", kNetFlagStill | kNetFlagAutoFocus, false, false, false, false, false, 0, 0, false, false, false,
     false, false, false, false, true},
    // The codec parameter without codec names: nothing to list, nothing to choose.
    {"QNC260", kNetFlagStill, false, false, true, false, false, 0, 0, false, false, false, false, false, false,
     false, true, true},
    // Video-class controls whose temperature entry is marked not supported.
    {"QNC305U", kNetFlagUvc, false, false, false, false, false, 0, 0, false, false, false, true, false, false,
     false, true},
    // Its record marks the vertical flip unsupported; the horizontal one works.
    {"QNC207", kNetFlagStill, false, false, false, false, false, 0, 0, false, false, false, false, false, false,
     false, true, false, true},
};

NetModel Build(const Recipe& r, int index)
{
    NetModel m;
    m.name = r.name;
    NetDeviceInfo& info = m.info;
    std::memset(&info, 0, sizeof info);
    Text(info.name, sizeof info.name, r.name);
    Text(info.serial, sizeof info.serial, "QB" + std::to_string(100000 + index * 7919));
    Text(info.model, sizeof info.model, r.name);
    Text(info.firmware, sizeof info.firmware, "3.1.4");
    Text(info.address, sizeof info.address, "192.168.7." + std::to_string(20 + index));
    info.flags = r.flags;
    info.compensation = r.compensation ? 1 : 0;
    info.antiFlickerUnsupported = r.noAntiFlicker ? 1 : 0;
    info.hflipCalls = info.vflipCalls = r.uvcFlips ? 1 : 0;
    info.afGrid = (r.flags & (kNetFlagAutoFocus | kNetFlagAutoFocusZoom)) ? (4u << 16 | 4u) : 0;
    const bool big = r.stillWidth != 0;
    const NetSize sizes[] = {{big ? 1920u : 1280u, big ? 1080u : 960u}, {big ? 1280u : 640u, big ? 720u : 480u}};
    info.sizeCount = 2;
    info.sizes[0] = sizes[0];
    info.sizes[1] = sizes[1];
    info.stillWidth = r.stillWidth;
    info.stillHeight = r.stillHeight;
    m.jpegStills = r.jpegStills;
    m.namedOnly = r.namedOnly;

    for (auto& e : info.params)
        e = {1, 0, 0, 0};
    Entry(info, kNetExposureTime, 100, 1000000, 20000);
    Entry(info, kNetGain, 100, 1600, 100);
    Entry(info, kNetAeTarget, 16, 220, 120);
    Entry(info, kNetContrast, -100, 100, 0);
    Entry(info, kNetHue, -180, 180, 0);
    Entry(info, kNetSaturation, 0, 255, 128);
    Entry(info, kNetBrightness, -64, 64, 0);
    Entry(info, kNetGamma, 20, 180, 100);
    Entry(info, kNetAutoExposure, 0, 1, 1);
    Entry(info, kNetSampling, 0, 1, 0);
    Entry(info, kNetAntiFlicker, 0, 2, 1);
    Entry(info, kNetSharpness, 0, 7, 3);
    Entry(info, kNetDenoise, 0, 7, 2);
    Entry(info, kNetVFlip, 0, 1, 0);
    Entry(info, kNetHFlip, 0, 1, 0);
    Entry(info, kNetChrome, 0, 1, 0);
    Entry(info, kNetResolution, 0, int(info.sizeCount) - 1, 0);
    if (r.flags & kNetFlagWbGain) {
        Entry(info, kNetRedGain, 0, 255, 128);
        Entry(info, kNetGreenGain, 0, 255, 128);
        Entry(info, kNetBlueGain, 0, 255, 128);
        Entry(info, kNetWhiteBalanceMode, 0, (r.flags & kNetFlagWbHis) ? 2 : 1, 0);
    } else {
        Entry(info, kNetTemperature, 2000, 15000, 6503);
        Entry(info, kNetTint, 200, 2500, 1000);
        Entry(info, kNetWhiteBalanceMode, 0, 1, 0);
        if (r.temperatureFixed)
            info.params[kNetTemperature].fixed = 1;
    }
    if (r.vflipFixed)
        info.params[kNetVFlip].fixed = 1;
    if (r.chromeCallsOnly)
        info.params[kNetChrome].fixed = 1;
    if (r.colourFixed)
        for (int id : {kNetContrast, kNetHue, kNetSaturation, kNetBrightness, kNetGamma})
            info.params[id].fixed = 1;
    if (r.compensation && !r.compensationFixed)
        Entry(info, kNetCompensation, -10, 10, 0);
    if (r.autoOnly) {
        info.noManualExposure = 1;
        Entry(info, kNetAutoExposure, 1, 1, 1);
    }
    if (r.bitRate)
        Entry(info, kNetBitRate, 512, 16384, 4096);
    if (r.codecs) {
        if (!r.unnamedCodecs)
            m.codecs = {"H264", "H265", "MJPEG"};
        Entry(info, kNetCodec, 0, 2, 0);
    }
    if (r.lightSource)
        Entry(info, kNetLightSource, 0, 100, 50);
    if (r.flags & kNetFlagWbHis) {
        Entry(info, kNetWbRoiX, 0, int(sizes[0].width) - 48, int(sizes[0].width) * 2 / 5);
        Entry(info, kNetWbRoiY, 0, int(sizes[0].height) - 32, int(sizes[0].height) * 2 / 5);
        Entry(info, kNetWbRoiWidth, 48, int(sizes[0].width), int(sizes[0].width) / 5);
        Entry(info, kNetWbRoiHeight, 32, int(sizes[0].height), int(sizes[0].height) / 5);
    }
    if (r.flags & (kNetFlagAutoFocus | kNetFlagAutoFocusZoom)) {
        Entry(info, kNetFocusPosition, 0, 1000, 500);
        Entry(info, kNetFocusMode, 0, 3, 0);
        Entry(info, kNetAfZone, 0, 15, 5);
        Entry(info, kNetAfState, 0, 5, 0);
        Entry(info, kNetFocusDistance, 20000, 150000, 60000);
    }
    if (r.flags & kNetFlagAutoFocusZoom)
        Entry(info, kNetZoom, 10, 100, 10);

    wrenlox::ModelSpec& s = m.sensor;
    s.name = r.name;
    s.name16 = std::u16string(m.name.begin(), m.name.end());
    s.scene = wrenlox::SceneKind::Cells;
    s.flags = kModelFlagCmos | kModelFlagRaw8;
    s.resolutions = {{sizes[0].width, sizes[0].height}, {sizes[1].width, sizes[1].height}};
    if (big)
        s.stills = {{r.stillWidth, r.stillHeight}};
    s.pixelSizeX = s.pixelSizeY = 2.9f;
    s.bitDepth = 8;
    s.pattern = "RGGB";
    s.gainMin = 100;
    s.gainMax = 1600;
    s.gainDefault = 100;
    s.exposureMin = 100;
    s.exposureMax = 1000000;
    s.exposureDefault = 20000;
    s.maxFps = 25;
    // The light source lights the scene in proportion to its level (parameter 40).
    if (r.lightSource) {
        s.flags |= kModelFlagLightSource;
        s.lightSourceMax = 100;
    }
    return m;
}

} // namespace

const std::vector<NetModel>& AllNetModels()
{
    static const std::vector<NetModel> models = [] {
        std::vector<NetModel> out;
        int i = 0;
        for (const auto& r : kRecipes)
            out.push_back(Build(r, i++));
        return out;
    }();
    return models;
}

std::vector<const NetModel*> PresentNetModels()
{
    std::vector<const NetModel*> out;
    const char* wanted = std::getenv("QUORBEL_MODELS");
    if (!wanted || !*wanted)
        return out;
    std::stringstream ss(wanted);
    std::string item;
    while (std::getline(ss, item, ',')) {
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        for (const auto& m : AllNetModels())
            if (((item == "all" && !m.namedOnly && m.name.find("(!)") == std::string::npos) || item == m.name) && out.size() < 16)
                out.push_back(&m);
    }
    return out;
}

} // namespace quorbel

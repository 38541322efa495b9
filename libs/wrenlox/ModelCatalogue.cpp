/*
 * Turns a JSON catalogue into camera model specs and answers which of them exist and which are
 * present. Text passes through parse, which checks each model with validate; ensureLoaded then
 * moves the results to the heap and fills their public records. The lookups share one mutex, and
 * all but findByRecord call ensureLoaded first, so a changed environment variable takes effect at
 * the next call. Replaced specs stay in m_owned, which keeps old pointers valid, while m_models
 * lists only the current catalogue.
 */
#include "libs/wrenlox/ModelCatalogue.h"

#include "libs/wrenlox/EmbeddedCatalogue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace wrenlox {

using namespace camsdk;

namespace {

struct FlagName
{
    const char* name;
    std::uint64_t bit;
};

// The exact, case-sensitive spellings a catalogue may use in "flags". An unknown spelling makes
// parse refuse the whole catalogue, so a new flag needs its entry here first.
constexpr FlagName kFlagNames[] = {
    {"Cmos", kModelFlagCmos}, {"Interlaced", kModelFlagInterlaced}, {"Mono", kModelFlagMono},
    {"BinSkip", kModelFlagBinSkip}, {"Tec", kModelFlagTec}, {"LevelRangeV2", kModelFlagLevelRangeV2},
    {"GetTemperature", kModelFlagGetTemperature}, {"HighFullWell", kModelFlagHighFullWell},
    {"Raw10", kModelFlagRaw10}, {"Raw12", kModelFlagRaw12}, {"Raw14", kModelFlagRaw14},
    {"Raw16", kModelFlagRaw16}, {"Fan", kModelFlagFan}, {"TecOnOff", kModelFlagTecOnOff},
    {"Isp", kModelFlagIsp}, {"TriggerSoftware", kModelFlagTriggerSoftware},
    {"TriggerExternal", kModelFlagTriggerExternal}, {"TriggerSingle", kModelFlagTriggerSingle},
    {"BlackLevel", kModelFlagBlackLevel}, {"AutoFocus", kModelFlagAutoFocus}, {"Cg", kModelFlagCg},
    {"Yuv411", kModelFlagYuv411}, {"Yuv422", kModelFlagYuv422}, {"Rgb888", kModelFlagRgb888},
    {"Raw8", kModelFlagRaw8}, {"Raw10Pack", kModelFlagRaw10Pack}, {"Raw12Alt", kModelFlagRaw12Alt},
    {"Raw12Pack", kModelFlagRaw12Pack}, {"CgHdr", kModelFlagCgHdr}, {"LiveStitch", kModelFlagLiveStitch},
    {"FocusMotor", kModelFlagFocusMotor}, {"Precise", kModelFlagPrecise}, {"Heater", kModelFlagHeater},
    {"LowNoise", kModelFlagLowNoise}, {"LevelRange", kModelFlagLevelRange},
    {"LightSource", kModelFlagLightSource},
};

std::u16string toUtf16(const std::string& s)
{
    // Model names are ASCII; anything else is replaced so the record stays valid.
    std::u16string out;
    // Reading the bytes as unsigned keeps those from 0x80 up from turning negative and passing the
    // test. Each such byte gives its own '?', so a two-byte UTF-8 letter becomes two.
    for (unsigned char c : s)
        out.push_back(c < 0x80 ? char16_t(c) : u'?');
    return out;
}

// Reads [[width, height], ...]. A missing element or a wrong type throws, which parse catches and
// turns into its error message.
std::vector<CameraResolution> readSizes(const nlohmann::json& j)
{
    std::vector<CameraResolution> out;
    for (const auto& pair : j)
        out.push_back({pair.at(0).get<std::uint32_t>(), pair.at(1).get<std::uint32_t>()});
    return out;
}

// Checks the limits that later code builds on: at least one resolution, no more than
// kMaxResolutions of them, and minimum <= default <= maximum for gain and exposure. The first
// broken rule sets the error, prefixed with the model's name, and ends the check.
bool validate(const ModelSpec& m, std::string& error)
{
    auto fail = [&](const char* why) {
        error = m.name + ": " + why;
        return false;
    };
    if (m.name.empty() || m.name.size() > 63)
        return fail("the name must have 1 to 63 characters");
    if (m.resolutions.empty() || m.resolutions.size() > kMaxResolutions)
        return fail("1 to 16 resolutions are needed");
    // The lowest bit of width | height is set as soon as either of them is odd, so 1920 x 1081 is
    // refused.
    for (const auto& r : m.resolutions)
        if (r.width < 64 || r.height < 64 || r.width > 8192 || r.height > 8192 || (r.width | r.height) & 1)
            return fail("resolutions must be even and within 64..8192");
    if (m.stills.size() > kMaxResolutions)
        return fail("at most 16 still resolutions");
    if (m.bitDepth < 8 || m.bitDepth > 16)
        return fail("the bit depth must lie within 8..16");
    if (m.pattern != "MONO" && m.pattern != "RGGB" && m.pattern != "GRBG" && m.pattern != "GBRG"
        && m.pattern != "BGGR")
        return fail("unknown pattern");
    // Both directions are refused: MONO without the flag, and a colour pattern with it. Code may
    // therefore rely on either one alone.
    if ((m.pattern == "MONO") != m.isMono())
        return fail("a MONO pattern goes with the Mono flag and only with it");
    if (m.gainMin < 100 || m.gainMin > m.gainDefault || m.gainDefault > m.gainMax)
        return fail("gain range");
    if (m.exposureMin < 1 || m.exposureMin > m.exposureDefault || m.exposureDefault > m.exposureMax)
        return fail("exposure range");
    if (m.maxFps < 1 || m.maxFps > 240)
        return fail("maxFps must lie within 1..240");
    return true;
}

// Builds the public record from the spec. Call it only once the spec sits at its final address,
// because the record points into the spec's own string.
void fillRecord(ModelSpec& m)
{
    CameraModel& r = m.record;
    r = CameraModel{};
    // A borrowed pointer: moving the spec or changing name16 afterwards can leave it dangling,
    // since short strings keep their characters inside the string object.
    r.name = m.name16.c_str();
    r.flags = m.flags;
    r.maxSpeed = std::uint32_t(m.maxSpeed);
    r.previewCount = std::uint32_t(m.resolutions.size());
    r.stillCount = std::uint32_t(m.stills.size());
    r.maxFanSpeed = std::uint32_t(m.fanMaxSpeed);
    r.ioLineCount = std::uint32_t(m.ioLines);
    r.pixelSizeX = m.pixelSizeX;
    r.pixelSizeY = m.pixelSizeY;
    // The copy relies on validate having limited the list to kMaxResolutions. Of the stills, only
    // the count goes into the record.
    std::copy(m.resolutions.begin(), m.resolutions.end(), r.res);
}

// Splits at commas, trims blanks and tabs and drops empty items: " A, B,," gives "A" and "B". An
// item of blanks only is emptied by the first erase, and the second then has nothing to remove.
std::vector<std::string> splitNames(const char* text)
{
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (!item.empty())
            out.push_back(item);
    }
    return out;
}

} // namespace

// Works all or nothing: models gather in a local list, and `out` is replaced only after every one
// has passed. Required keys are read with at(), which throws when they are missing; optional ones
// use value() with a default. Exceptions end in the catch below, so a single bad model rejects the
// whole catalogue.
bool ModelCatalogue::parse(const std::string& json, std::vector<ModelSpec>& out, std::string& error)
{
    try {
        const auto doc = nlohmann::json::parse(json);
        std::vector<ModelSpec> models;
        for (const auto& j : doc.at("models")) {
            ModelSpec m;
            m.name = j.at("name").get<std::string>();
            m.isDefault = j.value("default", false);
            // Only the exact text "stars" selects the star scene; any other string gives cells.
            m.scene = j.value("scene", std::string("cells")) == "stars" ? SceneKind::Stars : SceneKind::Cells;
            for (const auto& f : j.at("flags")) {
                const auto name = f.get<std::string>();
                auto it = std::find_if(std::begin(kFlagNames), std::end(kFlagNames),
                                       [&](const FlagName& n) { return name == n.name; });
                if (it == std::end(kFlagNames)) {
                    error = m.name + ": unknown flag " + name;
                    return false;
                }
                m.flags |= it->bit;
            }
            m.resolutions = readSizes(j.at("resolutions"));
            if (j.contains("stills"))
                m.stills = readSizes(j.at("stills"));
            m.pixelSizeX = j.at("pixelSize").at(0).get<float>();
            m.pixelSizeY = j.at("pixelSize").at(1).get<float>();
            m.bitDepth = j.at("bitDepth").get<int>();
            m.pattern = j.at("pattern").get<std::string>();
            // The catalogue lists minimum, maximum, default in this order, for gain as well as
            // exposure: [100, 1600, 200] means a default of 200.
            m.gainMin = j.at("gain").at(0).get<unsigned short>();
            m.gainMax = j.at("gain").at(1).get<unsigned short>();
            m.gainDefault = j.at("gain").at(2).get<unsigned short>();
            m.exposureMin = j.at("exposure").at(0).get<unsigned>();
            m.exposureMax = j.at("exposure").at(1).get<unsigned>();
            m.exposureDefault = j.at("exposure").at(2).get<unsigned>();
            m.maxFps = j.at("maxFps").get<int>();
            m.maxSpeed = j.value("maxSpeed", 0);
            m.fanMaxSpeed = j.value("fanMaxSpeed", 0);
            m.ioLines = j.value("ioLines", 0);
            m.lineCaps = j.value("lineCaps", std::vector<int>());
            m.heaterMax = j.value("heaterMax", 0);
            m.lightSourceMax = j.value("lightSourceMax", 0);
            m.tecVoltageMax = j.value("tecVoltageMax", 0);
            // The lower bound keeps the time constant above zero, whatever the catalogue says.
            m.coolerTimeConstant = std::max(0.01, j.value("coolerTimeConstant", 4.0));
            m.sequencer = j.value("sequencer", false);
            m.loseTrigger = std::max(0, j.value("loseTrigger", 0));
            m.loseSilently = j.value("loseSilently", false);
            m.startFailure = j.value("startFailure", std::uint32_t(0));
            m.revision = j.value("revision", m.revision);
            m.settingsMemory = j.value("settingsMemory", true);
            m.presets = j.value("presets", true);
            if (j.contains("focus"))
                for (int i = 0; i < 5; ++i)
                    m.focus[i] = j.at("focus").at(i).get<int>();
            m.focusModeFails = j.value("focusModeFails", false);
            if (!validate(m, error))
                return false;
            m.name16 = toUtf16(m.name);
            models.push_back(std::move(m));
        }
        out = std::move(models);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

// The local static is built on the first call, and the language makes that safe when several
// threads arrive together.
ModelCatalogue& ModelCatalogue::instance()
{
    static ModelCatalogue catalogue;
    return catalogue;
}

// Must run with m_mutex held. It reloads only when the path in the variable differs from the one
// last used; editing the file under the same path has no effect.
void ModelCatalogue::ensureLoaded()
{
    const char* path = std::getenv("WRENLOX_CATALOGUE");
    const std::string source = path && *path ? path : std::string();
    if (m_loaded && source == m_loadedFrom)
        return;
    // The built-in text is the starting point, so a file that cannot be opened simply leaves it in
    // place.
    std::string json = kEmbeddedCatalogue;
    if (!source.empty()) {
        std::ifstream in(source, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        if (in)
            json = ss.str();
    }
    std::vector<ModelSpec> parsed;
    std::string error;
    // A file that was read but does not parse falls back to the built-in catalogue as well. If
    // that fails too, the catalogue is empty.
    if (!parse(json, parsed, error) && !parse(kEmbeddedCatalogue, parsed, error))
        parsed.clear();
    // Earlier records stay allocated until the library is unloaded: callers may
    // still hold their pointers.
    std::vector<ModelSpec*> models;
    for (auto& m : parsed) {
        // Each spec gets its own allocation, so its address survives growth of m_owned. The move
        // comes before fillRecord because the record points into the spec.
        m_owned.push_back(std::make_unique<ModelSpec>(std::move(m)));
        fillRecord(*m_owned.back());
        models.push_back(m_owned.back().get());
    }
    m_models = std::move(models);
    // The path is remembered even when its file was unusable, so the fallback stays until the
    // variable changes.
    m_loadedFrom = source;
    m_loaded = true;
}

std::vector<const ModelSpec*> ModelCatalogue::allModels()
{
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    return {m_models.begin(), m_models.end()};
}

// An unset or empty variable selects the models marked as default, the single word "all" selects
// the whole catalogue, and anything else is a comma-separated list of names.
std::vector<const ModelSpec*> ModelCatalogue::presentModels()
{
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    std::vector<const ModelSpec*> out;
    const char* wanted = std::getenv("WRENLOX_MODELS");
    if (!wanted || !*wanted) {
        for (auto* m : m_models)
            if (m->isDefault)
                out.push_back(m);
        return out;
    }
    const auto names = splitNames(wanted);
    // "all" counts only when it stands alone; in a longer list it is looked up like a model name.
    if (names.size() == 1 && names[0] == "all")
        return {m_models.begin(), m_models.end()};
    // The result follows the order of the list in the variable. Unknown names are skipped, a name
    // given twice appears twice, and this path stops at 16 entries.
    for (const auto& n : names)
        for (auto* m : m_models)
            if (m->name == n && out.size() < 16)
                out.push_back(m);
    return out;
}

const ModelSpec* ModelCatalogue::findByName(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    for (auto* m : m_models)
        if (m->name == name)
            return m;
    return nullptr;
}

// Compares addresses, not contents, so a copy of a record is not found. It searches the list as
// the last load left it, without calling ensureLoaded.
const ModelSpec* ModelCatalogue::findByRecord(const camsdk::CameraModel* record)
{
    std::lock_guard lock(m_mutex);
    for (auto* m : m_models)
        if (&m->record == record)
            return m;
    return nullptr;
}

} // namespace wrenlox

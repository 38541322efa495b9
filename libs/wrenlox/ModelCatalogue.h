#pragma once
// The simulated camera models: read from the built-in catalogue (or the file named
// by WRENLOX_CATALOGUE), and the subset that is present (WRENLOX_MODELS). Model
// records live as long as the library, so their pointers may be kept anywhere.

#include "libs/camsdk/CameraModel.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace wrenlox {

enum class SceneKind { Cells, Stars };

struct ModelSpec
{
    std::string name;
    std::u16string name16;
    bool isDefault = false;
    SceneKind scene = SceneKind::Cells;
    std::uint64_t flags = 0;
    std::vector<camsdk::CameraResolution> resolutions;
    std::vector<camsdk::CameraResolution> stills;
    float pixelSizeX = 0, pixelSizeY = 0;
    int bitDepth = 8;
    // Top-down colour of the sensor's top-left 2 x 2 cell, row by row ("RGGB"), or
    // "MONO".
    std::string pattern = "RGGB";
    unsigned short gainMin = 100, gainMax = 1600, gainDefault = 100;
    unsigned exposureMin = 100, exposureMax = 1000000, exposureDefault = 20000;
    int maxFps = 30;
    int maxSpeed = 0;
    int fanMaxSpeed = 0;
    int ioLines = 0;
    // Capabilities of each input/output line (bit 0 input, bit 1 output) where the
    // catalogue gives them; a line without an entry is input-only (line 0),
    // output-only (line 1) or both (the GPIO lines).
    std::vector<int> lineCaps;
    int heaterMax = 0;
    int lightSourceMax = 0;
    int tecVoltageMax = 0;
    // Seconds the sensor takes to close 63 % of the way to the cooler's aim.
    double coolerTimeConstant = 4.0;
    bool sequencer = false;
    // Every n-th software trigger brings no frame (0: none is lost). The camera
    // then reports the lost trigger (event 7), or says nothing when `loseSilently`.
    int loseTrigger = 0;
    bool loseSilently = false;
    // The code StartPullMode fails with (0x800700AA busy, 0x80070017 data error), or 0.
    std::uint32_t startFailure = 0;
    // Focus motor: smallest, greatest, default position, distances (µm) at the
    // smallest and at the greatest position.
    int focus[5] = {0, 0, 0, 0, 0};
    // The focus mode (option 37) answers E_FAIL instead of E_NOTIMPL: a lens
    // whose modes cannot be reached although the camera does not say so.
    bool focusModeFails = false;
    // The firmware date GetRevisionDate answers; empty: the camera has no revision
    // interface.
    std::string revision = "20210415";
    // Without settings memory ReadBytes and the export into the camera fail.
    bool settingsMemory = true;
    // Without presets the camera has no preset interface.
    bool presets = true;

    camsdk::CameraModel record{};

    bool has(std::uint64_t flag) const { return (flags & flag) != 0; }
    // The lens is sharpest at its factory position, so the factory picture stays sharp.
    int bestFocus() const { return focus[2]; }
    bool isMono() const { return has(camsdk::kModelFlagMono); }
};

class ModelCatalogue
{
public:
    // The one catalogue of the library.
    static ModelCatalogue& instance();

    // Models present now, in catalogue order (re-reads the environment).
    std::vector<const ModelSpec*> presentModels();
    const ModelSpec* findByName(const std::string& name);
    const ModelSpec* findByRecord(const camsdk::CameraModel* record);
    std::vector<const ModelSpec*> allModels();

    // Parses a catalogue; false with a message when it is not usable.
    static bool parse(const std::string& json, std::vector<ModelSpec>& out, std::string& error);

private:
    ModelCatalogue() = default;
    void ensureLoaded();

    std::vector<std::unique_ptr<ModelSpec>> m_owned; // every record ever made
    std::vector<ModelSpec*> m_models;                // the current catalogue
    std::string m_loadedFrom;
    bool m_loaded = false;
    std::mutex m_mutex; // guards the catalogue against the camera threads
};

} // namespace wrenlox

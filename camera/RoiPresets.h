#pragma once
// Region presets: named sensor regions of one camera model at one preview
// resolution. The presets of a model and resolution travel as one blob (the
// profile value ("Roi", "<model name><index>") and ".roi" files alike): the format
// id, the model name in UTF-16 with its NUL, the resolution index and a JSON array.
// One preset per resolution may be the default region, which the live source
// applies at its start and at a resolution change.

#include "libs/velcor/velcor.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <vector>

namespace camsdk {
struct CameraModel;
class ICameraDevice;
} // namespace camsdk

struct RoiPreset
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;  // exclusive: width = right - left
    std::int32_t bottom = 0;
    std::int32_t def = 0;    // non-zero: the default region of its resolution
    QString name;
};
using RoiPresetList = std::vector<RoiPreset>;

// The reader's answers besides 0 (the preset error codes).
constexpr int kRoiPresetBadFormat = -5;
constexpr int kRoiPresetOtherModel = -6;
constexpr int kRoiPresetOtherResolution = -8;

// The blob of a list for a model and resolution index.
QByteArray WriteRoiPresets(const camsdk::CameraModel& model, unsigned index, const RoiPresetList& list);
// 0 with `list` replaced by the valid presets of the blob (invalid ones are dropped
// silently), or kRoiPresetBadFormat, kRoiPresetOtherModel or
// kRoiPresetOtherResolution with `list` unchanged.
int ReadRoiPresets(const QByteArray& blob, const camsdk::CameraModel& model, unsigned index, RoiPresetList& list);

// A preset is valid with all four edges 0 (the whole frame), or when it lies within
// the model's size at the resolution index and is more than 15 pixels wide and high.
bool RoiPresetIsInvalid(const RoiPreset& preset, const camsdk::CameraModel& model, unsigned index);

// One preset as its JSON object and back. The reader wants an object with all six
// keys: any JSON number or a boolean for the edges and def, as long as it fits an
// int32, and a string name; false for anything else.
void RoiPresetToJson(nlohmann::json& j, const RoiPreset& preset);
bool RoiPresetFromJson(const nlohmann::json& j, RoiPreset& preset);

// The profile value's name: the model name directly followed by the index.
QString RoiPresetValueName(const camsdk::CameraModel& model, unsigned index);
// The presets stored for the model at the index; empty when there is no value or
// the value is refused (nothing is shown).
RoiPresetList LoadRoiPresets(unsigned index, const camsdk::CameraModel* model);
// The same for the camera's current resolution and model.
RoiPresetList LoadRoiPresetsForCamera(camsdk::ICameraDevice* camera);
// Writes the list as the value of the camera's current resolution and model.
bool SaveRoiPresets(const RoiPresetList& list, camsdk::ICameraDevice* camera);
// One rectangle per preview resolution of the model: its first default preset, or
// all zero.
std::vector<VelcorRect> GetDefaultRois(const camsdk::CameraModel* model);

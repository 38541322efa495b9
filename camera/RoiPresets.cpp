/*
 * Turns lists of region presets into blobs and back, and keeps them in the profile under a name
 * made of model and resolution index. Saving goes from the camera's model and index through
 * WriteRoiPresets to the profile; loading takes the same way back through ReadRoiPresets, which
 * compares the blob's header with the expected model and index before it parses the JSON. Writer
 * and reader share NameBytes, so a change to the header layout has to be made in both.
 * GetDefaultRois loads the list of each resolution and picks out its default region.
 */
#include "camera/RoiPresets.h"

#include "core/TextConversion.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "platform/ProfileStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

// {80E5E669-DFD8-4B2F-A880-D473AB58DA2E} in memory order.
constexpr unsigned char kFormatId[16] = {0x69, 0xE6, 0xE5, 0x80, 0xD8, 0xDF, 0x2F, 0x4B,
                                         0xA8, 0x80, 0xD4, 0x73, 0xAB, 0x58, 0xDA, 0x2E};

// In the order of the `fields` array in RoiPresetFromJson, which is paired with it by position.
// RoiPresetToJson spells the same keys itself, so both places must agree.
const char* const kEdgeKeys[] = {"left", "top", "right", "bottom", "def"};

// The model name with its NUL, UTF-16LE.
QByteArray NameBytes(const camsdk::CameraModel& model)
{
    QByteArray bytes;
    // A model without a name yields just the two NUL bytes. The NUL also keeps a name from
    // matching a longer one that begins with it: "M1" differs from "M10" at the third character.
    if (model.name)
        for (const char16_t* c = model.name; *c; ++c) {
            bytes.append(char(*c & 0xFF));
            bytes.append(char(*c >> 8));
        }
    bytes.append(2, '\0');
    return bytes;
}

// Low byte first whatever the host's byte order: 258 becomes 02 01 00 00.
void AppendU32(QByteArray& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

std::uint32_t ReadU32(const char* p)
{
    std::uint32_t value = 0;
    // Going through uint8 first keeps a byte of 0x80 or more from being sign-extended over the
    // higher bytes.
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(std::uint8_t(p[i])) << (8 * i);
    return value;
}

// A JSON number or boolean as int32; false for other types and for values that do
// not fit (a floating value is truncated toward zero first).
bool ToInt32(const nlohmann::json& j, std::int32_t& out)
{
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    if (j.is_boolean()) {
        out = j.get<bool>() ? 1 : 0;
        return true;
    }
    // Must come before the signed case, because is_number_integer is true for unsigned values too.
    // Read as int64, 18446744073709551615 would turn into -1 and pass the range check.
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > std::uint64_t(hi))
            return false;
        out = std::int32_t(v);
        return true;
    }
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if (v < lo || v > hi)
            return false;
        out = std::int32_t(v);
        return true;
    }
    if (j.is_number_float()) {
        const double v = std::trunc(j.get<double>());
        // NaN compares false with both limits, so it needs the isfinite test. 2147483647.9 is
        // accepted, as it has already been cut to 2147483647.
        if (!std::isfinite(v) || v < double(lo) || v > double(hi))
            return false;
        out = std::int32_t(v);
        return true;
    }
    return false;
}

// The index has to lie below the model's own count and below the capacity of the `res` array.
bool ModelSizeAt(const camsdk::CameraModel& model, unsigned index, std::int64_t& width, std::int64_t& height)
{
    if (index >= model.previewCount || index >= unsigned(camsdk::kMaxResolutions))
        return false;
    width = model.res[index].width;
    height = model.res[index].height;
    return true;
}

} // namespace

void RoiPresetToJson(nlohmann::json& j, const RoiPreset& preset)
{
    j = nlohmann::json{{"left", preset.left},     {"top", preset.top}, {"right", preset.right},
                       {"bottom", preset.bottom}, {"def", preset.def}, {"name", WideToUtf8(preset.name)}};
}

bool RoiPresetFromJson(const nlohmann::json& j, RoiPreset& preset)
{
    if (!j.is_object())
        return false;
    // Filled on the side, so that `preset` is untouched when a later key is missing or of the
    // wrong type.
    RoiPreset read;
    std::int32_t* fields[] = {&read.left, &read.top, &read.right, &read.bottom, &read.def};
    for (int i = 0; i < 5; ++i) {
        const auto it = j.find(kEdgeKeys[i]);
        if (it == j.end() || !ToInt32(*it, *fields[i]))
            return false;
    }
    const auto name = j.find("name");
    if (name == j.end() || !name->is_string())
        return false;
    try {
        read.name = Utf8ToWide(name->get_ref<const std::string&>());
    } catch (const std::exception&) {
        return false;
    }
    preset = std::move(read);
    return true;
}

bool RoiPresetIsInvalid(const RoiPreset& p, const camsdk::CameraModel& model, unsigned index)
{
    // Tested before the size lookup: the whole frame is valid even at an index the model does not
    // have.
    if (p.left == 0 && p.top == 0 && p.right == 0 && p.bottom == 0)
        return false;
    std::int64_t w = 0, h = 0;
    if (!ModelSizeAt(model, index, w, h))
        return true;
    // 64-bit differences: edges far apart must not wrap into a small width.
    const std::int64_t width = std::int64_t(p.right) - p.left;
    const std::int64_t height = std::int64_t(p.bottom) - p.top;
    // Right and bottom are exclusive and may equal the frame size. At 1920 x 1080, {100, 100, 116,
    // 116} is 16 x 16 and passes, while a right edge of 115 leaves a width of 15 and fails.
    const bool valid = p.left >= 0 && p.top >= 0 && width > 15 && height > 15 && width <= w && height <= h &&
                       p.right <= w && p.bottom <= h;
    return !valid;
}

QByteArray WriteRoiPresets(const camsdk::CameraModel& model, unsigned index, const RoiPresetList& list)
{
    nlohmann::json array = nlohmann::json::array();
    for (const RoiPreset& preset : list) {
        nlohmann::json object;
        RoiPresetToJson(object, preset);
        array.push_back(std::move(object));
    }
    std::string text;
    try {
        text = array.dump(4);
    } catch (const std::exception&) {
        text = "[]"; // not reached: every name converts to valid UTF-8
    }
    QByteArray blob(reinterpret_cast<const char*>(kFormatId), 16);
    blob.append(NameBytes(model));
    AppendU32(blob, index);
    blob.append(text.data(), qsizetype(text.size()));
    return blob;
}

int ReadRoiPresets(const QByteArray& blob, const camsdk::CameraModel& model, unsigned index, RoiPresetList& list)
{
    // The expected name, not the blob, determines where index and text begin. For the name "AB" it
    // takes 6 bytes, the header is 16 + 6 + 4 = 26, and a blob needs at least 27. This size check
    // must precede the comparisons, which read up to that offset.
    const QByteArray name = NameBytes(model);
    // Format id, name and index must all lie within the blob, with text after them.
    const qsizetype header = 16 + name.size() + 4;
    if (blob.size() <= header)
        return kRoiPresetBadFormat;
    if (std::memcmp(blob.constData(), kFormatId, 16) != 0)
        return kRoiPresetBadFormat;
    if (std::memcmp(blob.constData() + 16, name.constData(), std::size_t(name.size())) != 0)
        return kRoiPresetOtherModel;
    if (ReadU32(blob.constData() + 16 + name.size()) != index)
        return kRoiPresetOtherResolution;

    // The last argument turns parser exceptions off; broken text gives a discarded value instead.
    const nlohmann::json parsed =
        nlohmann::json::parse(blob.constData() + header, blob.constData() + blob.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return kRoiPresetBadFormat;
    RoiPresetList read;
    read.reserve(parsed.size());
    for (const nlohmann::json& item : parsed) {
        RoiPreset preset;
        // One malformed entry refuses the entire blob, whereas a well-formed region that does not
        // fit the model is merely left out.
        if (!RoiPresetFromJson(item, preset))
            return kRoiPresetBadFormat;
        if (!RoiPresetIsInvalid(preset, model, index))
            read.push_back(std::move(preset));
    }
    list = std::move(read);
    return 0;
}

QString RoiPresetValueName(const camsdk::CameraModel& model, unsigned index)
{
    const QString name = model.name ? QString::fromUtf16(model.name) : QString();
    return name + QString::number(index);
}

RoiPresetList LoadRoiPresets(unsigned index, const camsdk::CameraModel* model)
{
    RoiPresetList list;
    if (!model)
        return list;
    const std::optional<QByteArray> blob =
        AppProfile().GetBinary(QStringLiteral("Roi"), RoiPresetValueName(*model, index));
    // The result code can be ignored: a refused blob leaves `list` as it was, which is empty here.
    if (blob)
        ReadRoiPresets(*blob, *model, index, list);
    return list;
}

RoiPresetList LoadRoiPresetsForCamera(camsdk::ICameraDevice* camera)
{
    unsigned index = 0;
    if (!camera || camera->GetResolutionIndex(&index) < 0)
        return {};
    return LoadRoiPresets(index, camera->GetModel());
}

bool SaveRoiPresets(const RoiPresetList& list, camsdk::ICameraDevice* camera)
{
    unsigned index = 0;
    const camsdk::CameraModel* model = camera ? camera->GetModel() : nullptr;
    if (!model || camera->GetResolutionIndex(&index) < 0)
        return false;
    // An empty list is written too, as a header followed by an empty array.
    return AppProfile().WriteBinary(QStringLiteral("Roi"), RoiPresetValueName(*model, index),
                                    WriteRoiPresets(*model, index, list));
}

std::vector<VelcorRect> GetDefaultRois(const camsdk::CameraModel* model)
{
    std::vector<VelcorRect> rois;
    if (!model)
        return rois;
    const unsigned count = std::min<unsigned>(model->previewCount, unsigned(camsdk::kMaxResolutions));
    // One entry per resolution, set beforehand, so that a position in the result equals the
    // resolution index even where no default exists. A default covering the whole frame gives the
    // same zero rectangle.
    rois.assign(count, VelcorRect{0, 0, 0, 0});
    for (unsigned i = 0; i < count; ++i)
        for (const RoiPreset& preset : LoadRoiPresets(i, model))
            if (preset.def != 0) {
                // The first default wins should a stored list contain several; the break leaves
                // only the loop over the presets.
                rois[i] = VelcorRect{preset.left, preset.top, preset.right, preset.bottom};
                break;
            }
    return rois;
}

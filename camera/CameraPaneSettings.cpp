/*
 * Works out what the camera pane shows before a camera is open, by checking stored profile values
 * against the device type that the brand keyword presets.
 */
#include "camera/CameraPaneSettings.h"

#include "platform/ProfileStore.h"

namespace {

const QString kCameraPaneSettingsSection = QStringLiteral("CameraPane");

} // namespace

CameraDeviceType DeviceTypeOfKeyword(const QString& keyword)
{
    // The keywords in the order they are tried, with their device types.
    static const struct
    {
        const char* keyword;
        CameraDeviceType type;
    } kKeywords[] = {
        {"uvc", 1},        {"uvcwithoutwb", 9},     {"fbs", 5},       {"sam", 12},      {"nxp", 10},
        {"quorbel", 2},    {"quorbelcheck", 3},     {"netuvc", 4},    {"quorbelgain", 6},
        {"quorbelcheckgain", 7}, {"trigger1", 8},   {"trigger2", 13}, {"4k", 11},       {"his", 14},
    };
    if (keyword.isEmpty())
        return 0;
    for (const auto& k : kKeywords)
        if (keyword == QLatin1String(k.keyword))
            return k.type;
    return 0;
}

CameraPaneSettings ReadCameraPaneSettings(const ProfileStore& profile, const QString& keyword, bool astronomy)
{
    CameraPaneSettings s;
    const CameraDeviceType preset = DeviceTypeOfKeyword(keyword);
    // The preset is also the default, so an absent entry ends up as the preset either way. The
    // preset itself is not checked against the edition: with keyword "4k" in the astronomy
    // edition, a stored 5 is refused and 11 is taken.
    const int stored = profile.GetInt(kCameraPaneSettingsSection, QStringLiteral("DeviceType"), preset);
    const bool accepted = astronomy ? (stored == 0 || stored == 8 || stored == 13)
                                    : (stored >= 0 && stored < kDeviceTypeCount);
    s.deviceType = accepted ? stored : preset;
    // Only the low byte of the stored value counts.
    const auto format = std::uint8_t(profile.GetInt(kCameraPaneSettingsSection, QStringLiteral("FormatType"), 1));
    // Values above 2 are lowered to 2 after the cut to a byte: a stored 257 gives 1, while -1
    // becomes 255 and so gives 2.
    s.formatType = format > 2 ? 2 : format;
    for (int i = 0; i < CapCount; ++i) {
        const auto flag = CameraCapability(i);
        s.flags[size_t(i)] = profile.GetInt(kCameraPaneSettingsSection, QLatin1String(CapabilityKey(flag)), CapabilityDefault(flag)) != 0;
    }
    return s;
}

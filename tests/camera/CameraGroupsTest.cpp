/*
 * Checks two pure steps with no pane on screen: laying out the groups from a device type, an
 * edition and capability flags, and reading the stored pane settings that name the device type.
 * The layout tests build an input with the helpers below, lay it out and compare ids, dialogs and
 * recorded indexes. The settings tests write integers to a profile in a temporary folder and read
 * them back through ReadCameraPaneSettings. Both halves are mostly tables, so a new rule usually
 * needs just a new row.
 */
#include "camera/CameraGroups.h"
#include "camera/CameraPaneSettings.h"
#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <set>

namespace {

// Reduces a layout to its ids in display order, so one vector comparison covers both which groups
// are present and where they stand.
std::vector<int> Ids(const CameraLayout& layout)
{
    std::vector<int> ids;
    for (const CameraLayoutGroup& g : layout.groups)
        ids.push_back(g.id);
    return ids;
}

// Gives the plain input for one device type and edition; whatever is not set here keeps the
// defaults of CameraLayoutInput. The lambda takes astronomy by value because it is called after
// this function has returned.
CameraLayoutInput Input(CameraDeviceType type, bool astronomy = false)
{
    CameraLayoutInput in;
    in.deviceType = type;
    in.astronomy = astronomy;
    // The windows an edition makes (as the pane decides).
    in.exists = [astronomy](CameraDialog d) {
        // The two white balance dialogs exclude each other by edition, which is why group 3 can be
        // expected with a different dialog in each.
        switch (d) {
        case CameraDialog::WBRgbgain: return astronomy;
        case CameraDialog::WBTemptint: return !astronomy;
        case CameraDialog::MiscAstro: case CameraDialog::LiveStack: return astronomy;
        case CameraDialog::Ls: case CameraDialog::AbbRgb: case CameraDialog::AbbMono: case CameraDialog::MiscMicro:
        case CameraDialog::LsUvc: case CameraDialog::ExposureUvc: case CameraDialog::ExposureFbsHisSam:
        case CameraDialog::WBUvc: case CameraDialog::WBSam: case CameraDialog::HSBUvc: case CameraDialog::MiscUvcNet:
        case CameraDialog::Format: case CameraDialog::NetCheckWB: case CameraDialog::NetCheckGainWB:
            return !astronomy;
        // A dialog not named above counts as made in both editions. A new dialog that belongs to
        // one edition needs its own case, or the tests will accept it in the other.
        default: return true;
        }
    };
    return in;
}

// One row of the layout table: the input and the exact id sequence it must give. The name becomes
// part of the test's name, so it must be unique and hold only letters, digits and underscores.
struct LayoutCase
{
    const char* name;
    CameraLayoutInput input;
    std::vector<int> ids; // the capture group (0) first
};

class LayoutTable : public testing::TestWithParam<LayoutCase>
{};

TEST_P(LayoutTable, OrdersTheGroups)
{
    // The whole sequence is compared, so a missing, extra or misplaced group each fails the row.
    EXPECT_EQ(Ids(LayOutCameraGroups(GetParam().input)), GetParam().ids);
}

// Works on its own copy and returns it, so calls can be nested to set several flags, as the motor
// and autofocus case does.
CameraLayoutInput WithFlag(CameraLayoutInput in, CameraCapability flag)
{
    in.flags[flag] = true;
    return in;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutTable,
    testing::Values(
        LayoutCase{"ordinaryType0", Input(0),
                   {0, 1, 3, 23, 4, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 25, 15, 17, 29, 26, 32, 18, 19}},
        LayoutCase{"astronomyType0", Input(0, true),
                   {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 25, 15, 16, 17, 29, 26, 32, 18, 19}},
        // The capture group holds the trigger group; no exposure group.
        LayoutCase{"type8", Input(8),
                   {0, 3, 23, 4, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 25, 15, 17, 29, 26, 32, 18, 19}},
        LayoutCase{"type1", Input(1), {0, 1, 3, 4, 5, 7, 8, 14, 18, 21}},
        LayoutCase{"type9", Input(9), {0, 1, 4, 5, 7, 8, 14, 18, 21}},
        LayoutCase{"type4", Input(4), {0, 1, 3, 4, 5, 7, 8, 14, 18}},
        LayoutCase{"type12", Input(12), {0, 1, 3, 4, 5, 7, 8, 11, 13, 14, 25, 18}},
        LayoutCase{"type12Codec", WithFlag(Input(12), CapSupportCodec), {0, 1, 3, 4, 5, 7, 30, 8, 11, 13, 14, 25, 18}},
        // The codec group exists only in the sam and his bridge layouts.
        LayoutCase{"type10Codec", WithFlag(Input(10), CapSupportCodec), {0, 1, 3, 4, 5, 7, 8, 14, 18}},
        LayoutCase{"type14Bps", WithFlag(Input(14), CapSupportBps), {0, 1, 3, 4, 5, 7, 8, 14, 25, 20, 18}},
        LayoutCase{"type2", Input(2), {0, 1, 3, 4, 5, 7, 8, 14, 18}},
        LayoutCase{"type3Lights", WithFlag(Input(3), CapSupportLightSource), {0, 1, 3, 4, 5, 7, 8, 14, 31, 18}},
        LayoutCase{"type5", Input(5), {0, 1, 3, 4, 5, 7, 8, 14, 18}},
        // Monochrome: the black balance of its kind, no white balance and no colour/grey.
        LayoutCase{"monochromeType0",
                   [] {
                       // Against ordinaryType0, clearing this flag removes ids 3 and 7 and leaves
                       // the order of the others unchanged.
                       CameraLayoutInput in = Input(0);
                       in.flags[CapColorMode] = false;
                       return in;
                   }(),
                   {0, 1, 23, 4, 2, 5, 6, 8, 9, 10, 11, 12, 13, 14, 25, 15, 17, 29, 26, 32, 18, 19}},
        // Format type 2 gives the pixel-format group in place of the bit depth.
        LayoutCase{"pixelFormat",
                   [] {
                       // Id 24 takes the very place of id 2, between 4 and 5.
                       CameraLayoutInput in = Input(0);
                       in.formatType = 2;
                       return in;
                   }(),
                   {0, 1, 3, 23, 4, 24, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 25, 15, 17, 29, 26, 32, 18, 19}},
        // Hidden groups are left out, but never the capture and exposure groups.
        LayoutCase{"hiddenGroups",
                   [] {
                       // Type 1 normally gives 0, 1, 3, 4, 5, 7, 8, 14, 18, 21. The filter refuses
                       // 0, 1, 3 and 21, yet only 3 and 21 disappear.
                       CameraLayoutInput in = Input(1);
                       in.shown = [](int id) { return id != 0 && id != 1 && id != 3 && id != 21; };
                       return in;
                   }(),
                   {0, 1, 4, 5, 7, 8, 14, 18}},
        // An unknown device type has only its capture group.
        LayoutCase{"unknownType", Input(15), {0}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Watched indexes count the camera list as 0, so the capture group is 1. For types 8 and 13 that
// same group holds the trigger dialog and serves as the exposure group, hence 1; type 0 has a
// separate exposure group after it, hence 2.
TEST(Layouts, TriggerTypesRecordTheCaptureGroupAsTheExposureGroup)
{
    for (auto [type, trigger] : {std::pair{8, CameraDialog::Trigger1}, std::pair{13, CameraDialog::Trigger2}}) {
        const CameraLayout layout = LayOutCameraGroups(Input(type));
        EXPECT_EQ(layout.groups.front().dialog, trigger) << type;
        EXPECT_EQ(layout.watched[WatchExposure], 1) << type;
        EXPECT_EQ(layout.lsExposure, trigger) << type;
    }
    const CameraLayout type0 = LayOutCameraGroups(Input(0));
    EXPECT_EQ(type0.groups.front().dialog, CameraDialog::Preview);
    EXPECT_EQ(type0.watched[WatchExposure], 2);
    EXPECT_EQ(type0.lsExposure, CameraDialog::Exposure);
}

TEST(Layouts, RecordsTheWatchedGroupsAndTheIndexesTheirGroupsKeep)
{
    CameraLayoutInput in = WithFlag(Input(0), CapSupportAF);
    // Autofocus puts its group between exposure and white balance, so white balance moves from
    // index 3 to 4 and black balance from 4 to 5.
    const CameraLayout layout = LayOutCameraGroups(in);
    // Task groups: 0 camera list, 1 capture, 2 exposure, 3 focus, 4 white balance, 5 black balance.
    EXPECT_EQ(layout.afIndex, 3);
    EXPECT_EQ(layout.watched[WatchWhiteBalance], 4);
    EXPECT_EQ(layout.watched[WatchAbbRgb], 5);
    // An index of -1 means that the layout has no such group.
    EXPECT_EQ(layout.watched[WatchAbbMono], -1);
    // Recorded indexes include the camera list but layout.groups does not, so one is subtracted to
    // find the group.
    EXPECT_EQ(layout.groups[size_t(layout.watched[WatchHistogram] - 1)].id, 13);
    EXPECT_EQ(layout.groups[size_t(layout.watched[WatchRoi] - 1)].id, 11);
    EXPECT_EQ(layout.groups[size_t(layout.coolIndex - 1)].id, 17);
    EXPECT_EQ(layout.lightSourceIndex, -1);

    // The two autofocus flags are recorded apart: CapSupportAFDM fills afdmIndex and leaves
    // afIndex at -1.
    const CameraLayout bridge = LayOutCameraGroups(WithFlag(Input(12), CapSupportAFDM));
    EXPECT_EQ(bridge.afdmIndex, 3);
    EXPECT_EQ(bridge.afIndex, -1);
    // The exposure dialog recorded here depends on the device type: types 12 and 2 name different
    // ones, and type 1 names none.
    EXPECT_EQ(bridge.lsUvcExposure, CameraDialog::ExposureFbsHisSam);
    EXPECT_EQ(LayOutCameraGroups(Input(2)).lsUvcExposure, CameraDialog::Exposure);
    EXPECT_EQ(LayOutCameraGroups(Input(1)).lsUvcExposure, CameraDialog::None);
}

TEST(Layouts, PicksTheDialogOfEachVariant)
{
    // Lays out the input and returns the dialog and caption key of the group with this id, or None
    // and an empty string if it is absent. An absent group therefore fails the comparison instead
    // of ending the test.
    auto dialogOf = [](const CameraLayoutInput& in, int id) {
        for (const CameraLayoutGroup& g : LayOutCameraGroups(in).groups)
            if (g.id == id)
                return std::pair{g.dialog, g.captionKey};
        return std::pair{CameraDialog::None, QString()};
    };
    // One id can stand for several dialogs: types 3, 7, 11 and 14 each put a different one behind
    // group 3.
    EXPECT_EQ(dialogOf(Input(3), 3).first, CameraDialog::NetCheckWB);
    EXPECT_EQ(dialogOf(Input(7), 3).first, CameraDialog::NetCheckGainWB);
    EXPECT_EQ(dialogOf(Input(11), 3).first, CameraDialog::NetHisWB);
    EXPECT_EQ(dialogOf(Input(14), 3).first, CameraDialog::WBHis);
    EXPECT_EQ(dialogOf(Input(0, true), 3).first, CameraDialog::WBRgbgain);
    EXPECT_EQ(dialogOf(Input(0), 3).first, CameraDialog::WBTemptint);
    // Motor and autofocus share id 27, so only the dialog and the caption key tell them apart.
    EXPECT_EQ(dialogOf(WithFlag(Input(0), CapSupportMotor), 27),
              (std::pair{CameraDialog::Motor, QString("ids_focus")}));
    // The motor wins over autofocus.
    EXPECT_EQ(dialogOf(WithFlag(WithFlag(Input(0), CapSupportMotor), CapSupportAF), 27).first, CameraDialog::Motor);
    EXPECT_EQ(dialogOf(WithFlag(Input(0), CapSupportAF), 27), (std::pair{CameraDialog::Af, QString("ids_af")}));
    EXPECT_EQ(dialogOf(WithFlag(Input(0), CapPrecise), 6).first, CameraDialog::Precise);
}

// Goes through each device type in both editions with the flags from CapColorMode up to CapCount
// switched on, so that optional groups compete for their places. This catches a layout rule that
// forgets to ask exists, or two rules that add the same id.
TEST(Layouts, NeverAddsAGroupWhoseWindowWasNotMade)
{
    for (CameraDeviceType type = 0; type < kDeviceTypeCount; ++type) {
        for (bool astronomy : {false, true}) {
            CameraLayoutInput in = Input(type, astronomy);
            const auto exists = in.exists;
            for (CameraCapability f = CapColorMode; f < CapCount; f = CameraCapability(f + 1))
                in.flags[f] = true;
            for (const CameraLayoutGroup& g : LayOutCameraGroups(in).groups)
                EXPECT_TRUE(exists(g.dialog)) << type << " " << astronomy << " group " << g.id;
            // No group twice.
            std::set<int> seen;
            // insert reports false in second when the id is already in the set.
            for (const CameraLayoutGroup& g : LayOutCameraGroups(in).groups)
                EXPECT_TRUE(seen.insert(g.id).second) << type << " group " << g.id;
        }
    }
}

// One row of the settings table: the keyword, the edition and the stored integers go in, and the
// last two fields are the expected result. An empty stored list stands for a profile with nothing
// written yet.
struct SettingsCase
{
    const char* name;
    const char* keyword;
    bool astronomy;
    std::vector<std::pair<const char*, int>> stored;
    CameraDeviceType deviceType;
    int formatType;
};

class SettingsTable : public testing::TestWithParam<SettingsCase>
{
protected:
    // Each row runs with its own fixture object, so it starts from an empty folder and cannot see
    // values stored by another row.
    QTemporaryDir folder;
};

TEST_P(SettingsTable, ReadsTheLastCamerasLayout)
{
    const SettingsCase& c = GetParam();
    ProfileStore profile(std::make_shared<RegistryFile>(folder.path() + "/p.reg"), "Norvane");
    for (auto [key, value] : c.stored)
        profile.WriteInt("CameraPane", key, value);
    const CameraPaneSettings s = ReadCameraPaneSettings(profile, c.keyword, c.astronomy);
    EXPECT_EQ(s.deviceType, c.deviceType);
    // Converted to int so that the comparison and any failure message use plain numbers.
    EXPECT_EQ(int(s.formatType), c.formatType);
}

// A stored device type wins if the edition accepts it; otherwise the keyword decides, and without
// a match the result is 0. So a stored 15 with "fbs" gives 5, and a stored 7 in astronomy with
// "sam" gives 12. The format results fit taking the low byte first and then limiting it to 2: 258
// becomes 2, 256 becomes 0, and 5 becomes 2.
INSTANTIATE_TEST_SUITE_P(
    Construction, SettingsTable,
    testing::Values(SettingsCase{"samKeyword", "sam", false, {}, 12, 1},
                    SettingsCase{"storedWinsOverKeyword", "sam", false, {{"DeviceType", 3}}, 3, 1},
                    SettingsCase{"ordinaryOutOfRange", "fbs", false, {{"DeviceType", 15}}, 5, 1},
                    SettingsCase{"ordinaryNegative", "", false, {{"DeviceType", -1}}, 0, 1},
                    SettingsCase{"astronomyRefuses7", "", true, {{"DeviceType", 7}}, 0, 1},
                    SettingsCase{"astronomyRefuses7WithKeyword", "sam", true, {{"DeviceType", 7}}, 12, 1},
                    SettingsCase{"astronomyTakes13", "sam", true, {{"DeviceType", 13}}, 13, 1},
                    SettingsCase{"keywordIsCaseSensitive", "SAM", false, {}, 0, 1},
                    SettingsCase{"keywordInOrder", "quorbelcheckgain", false, {}, 7, 1},
                    SettingsCase{"format5", "", false, {{"FormatType", 5}}, 0, 2},
                    SettingsCase{"format258", "", false, {{"FormatType", 258}}, 0, 2},
                    SettingsCase{"format256", "", false, {{"FormatType", 256}}, 0, 0},
                    SettingsCase{"format2", "", false, {{"FormatType", 2}}, 0, 2}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

TEST(Construction, CapabilityFlagsAreReadAsBooleansWithTheirDefaults)
{
    QTemporaryDir folder;
    ProfileStore profile(std::make_shared<RegistryFile>(folder.path() + "/p.reg"), "Norvane");
    // Must run before the writes below, while the profile is still empty and each flag falls back
    // to its default.
    EXPECT_EQ(ReadCameraPaneSettings(profile, "", false).flags, DefaultCapabilities());
    profile.WriteInt("CameraPane", "IsCool", 0);
    // Any nonzero number counts as true, so 7 is used instead of 1.
    profile.WriteInt("CameraPane", "SupportMotor", 7);
    const CameraCapabilities flags = ReadCameraPaneSettings(profile, "", false).flags;
    EXPECT_FALSE(flags[CapIsCool]);
    EXPECT_TRUE(flags[CapSupportMotor]);
    // These last two flags were never written, so they show that storing some flags leaves the
    // defaults of others in force, one true and one false.
    EXPECT_TRUE(flags[CapColorMode]);
    EXPECT_FALSE(flags[CapSupportAF]);
}

} // namespace

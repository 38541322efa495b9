// What the pane makes of a camera at attach, and where a camera's notices go.

#include "camera/CameraAttachRules.h"
#include "camera/CameraNoticeRoutes.h"
#include "libs/parlo/parlo.h"
#include "tests/support/TestEnvironment.h"
#include "ui/FileFilter.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Checks, with tables of hand-made inputs and no camera, the rules that turn what is known of a
// camera into its settings. Each attach row becomes a CameraAttachInput, DeriveCameraAttach works
// out the format type, device type, capability flags and bridge flags, and the test compares them
// with the row. The notice rows go through RouteCameraNotice, which picks a dialog and an action
// from the camera kind, the network record and the notice id. Expected flags start from ResetFlags
// and are compared as whole sets, so a flag switched on by mistake fails as surely as a missing
// one. The file filter test at the end needs the language files loaded first.
constexpr std::int32_t kNotImplemented = std::int32_t(0x80004001u);
// The codes are written unsigned because they do not fit a positive 32-bit int; the cast makes
// them negative, here -2147467259. The probe answers are signed 32-bit values, so the comparison
// needs this form.
constexpr std::int32_t kFail = std::int32_t(0x80004005u);

// The flags after a new camera's reset: colour, nothing else.
CameraCapabilities ResetFlags()
{
    // The empty braces value-initialise the set, so colour is the one entry switched on. Expected
    // sets are built from this, and leftover values would make the comparisons random.
    CameraCapabilities flags{};
    flags[CapColorMode] = true;
    return flags;
}

// Builds the common starting point of the attach tests: a kind and the reset flags, with the
// remaining fields at the defaults of CameraAttachInput. A test then sets just the fields its rule
// reads, which also shows that the others do not matter.
CameraAttachInput CameraAttachRulesInput(int kind)
{
    CameraAttachInput input;
    input.kind = kind;
    input.flags = ResetFlags();
    return input;
}

// Makes a network camera's record with the given flags and marks the listed parameters as fixed,
// which the rules under test take as not offered. The ids index the params array directly, so they
// must lie within it.
camsdk::NetDeviceInfo NetRecord(std::uint32_t flags, std::initializer_list<int> unsupported = {})
{
    camsdk::NetDeviceInfo info{};
    info.flags = flags;
    for (int id : unsupported)
        info.params[id].fixed = 1;
    return info;
}

// The rows fit a count of pixel formats less one, never below zero: 0x1000 with 0x2000 gives 1,
// adding 0x8000 gives 2, and 0x1000 alone gives 0. The flag 0x200000000 gives 1 whether or not
// other formats stand beside it.
TEST(CameraAttachRules, FormatTypeCountsTheModelsPixelFormats)
{
    const struct { std::uint64_t flags; int formatType; } rows[] = {
        {0x1000 | 0x2000, 1},
        {0x1000 | 0x2000 | 0x8000, 2},
        {0x200000000, 1},
        {0x200000000 | 0x1000 | 0x2000, 1}, // the bit-depth flag decides alone
        {0x1000, 0},
        {0, 0},
        {0x80000000 | 0x400000000, 1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FormatTypeOfModel(row.flags), row.formatType) << std::hex << row.flags;
        CameraAttachInput input = CameraAttachRulesInput(1);
        input.modelFlags = row.flags;
        // The input starts at 2, so a result of 0 or 1 proves that the attach rules replaced the
        // old value for kind 1 instead of passing it through.
        input.formatType = 2;
        EXPECT_EQ(DeriveCameraAttach(input).formatType, row.formatType);
    }
    // Other kinds keep the format type they had.
    CameraAttachInput network = CameraAttachRulesInput(2);
    network.formatType = 2;
    EXPECT_EQ(DeriveCameraAttach(network).formatType, 2);
}

// The rows also fix which rule wins when several could apply. For kind 1 a still count of 2 turns
// 8 into 13 with flag 0x100000, but does nothing for a model without it. For kind 2, 0x30 gives 4
// where 0x10 alone gives 3, and 0x840 gives 11 where 0x40 alone gives 6.
TEST(CameraAttachRules, DeviceTypeByKindAndFlags)
{
    struct Row
    {
        int kind;
        std::uint64_t modelFlags;
        std::uint32_t stillCount;
        std::uint32_t recordFlags;
        std::uint32_t bridgeFlags;
        std::int32_t whiteBalanceCaps;
        int deviceType;
    };
    // For kind 3 without bridge flags the white balance answer decides: 1 and 2 give device type
    // 1, while 0 and 4 give 9. A nonzero answer is therefore not enough; it has to hold one of the
    // two lowest bits.
    const Row rows[] = {
        {1, 0x100000, 0, 0, 0, 0, 8},
        {1, 0x80000, 0, 0, 0, 0, 8},
        {1, 0x100000, 2, 0, 0, 0, 13},
        {1, 0x10 | 0x80, 2, 0, 0, 0, 0},
        {3, 0, 0, 0, 0x11, 0, 5},
        {3, 0, 0, 0, 0x12, 0, 14},
        {3, 0, 0, 0, 0x32, 0, 14},
        {3, 0, 0, 0, 0x2, 0, 10},
        {3, 0, 0, 0, 0x6, 0, 10},
        {3, 0, 0, 0, 0x8, 0, 12},
        {3, 0, 0, 0, 0, 1, 1},
        {3, 0, 0, 0, 0, 2, 1},
        {3, 0, 0, 0, 0, 0, 9},
        {3, 0, 0, 0, 0, 4, 9},
        {2, 0, 0, 0x30, 0, 0, 4},
        {2, 0, 0, 0x50, 0, 0, 7},
        {2, 0, 0, 0x10, 0, 0, 3},
        {2, 0, 0, 0x840, 0, 0, 11},
        {2, 0, 0, 0x40, 0, 0, 6},
        {2, 0, 0, 0, 0, 0, 2},
    };
    for (const Row& row : rows) {
        // The input keeps a pointer to this record, so the record must live until
        // DeriveCameraAttach has returned. Kinds 1 and 3 get one too, with flags of 0.
        const camsdk::NetDeviceInfo record = NetRecord(row.recordFlags);
        CameraAttachInput input = CameraAttachRulesInput(row.kind);
        input.modelFlags = row.modelFlags;
        input.stillCount = row.stillCount;
        input.netDevice = &record;
        input.bridgeFlags = row.bridgeFlags;
        input.probes.whiteBalanceCaps = row.whiteBalanceCaps;
        EXPECT_EQ(DeriveCameraAttach(input).deviceType, row.deviceType)
            << "kind " << row.kind << std::hex << " model " << row.modelFlags << " record " << row.recordFlags
            << " bridge " << row.bridgeFlags;
    }
}

// Each row switches on one source, a model bit, record bit, bridge bit or probe answer, and names
// the single flag it should add to the reset flags. Where two flags are related the richer one
// replaces the other: record flags 0x100 give CapSupportAF, but 0x8100 give CapSupportAFDM without
// CapSupportAF.
TEST(CameraAttachRules, EveryCapabilityFlagFromItsBitOrProbe)
{
    struct Row
    {
        const char* what;
        int kind;
        std::uint64_t modelFlags;
        std::uint32_t recordFlags;
        std::uint32_t bridgeFlags;
        CameraProbeAnswers probes;
        std::vector<int> unsupported;
        CameraCapability flag;
        bool colourOff = false;
    };
    // Lets a row state its probe answers in place: the passed lambda changes a default
    // CameraProbeAnswers, and the changed copy goes into the row.
    auto probes = [](auto set) {
        CameraProbeAnswers answers;
        set(answers);
        return answers;
    };
    const CameraProbeAnswers none;
    // A network camera has bit rate (15), codec (24) and light source (40) unless its record marks
    // them as fixed. Each kind 2 row therefore marks the ones it is not about, so that one flag is
    // left. A new row of kind 2 has to mark all three or expect their flags.
    const std::vector<Row> rows = {
        {"mono", 1, 0x10, 0, 0, none, {}, CapCount, true},
        {"tec", 1, 0x80, 0, 0, none, {}, CapIsCool},
        {"fan", 1, 0x10000, 0, 0, none, {}, CapIsCool},
        {"bin/skip", 1, 0x20, 0, 0, none, {}, CapIsSampling},
        {"black level", 1, 0x400000, 0, 0, none, {}, CapIsBlackLevel},
        {"heater", 1, 0x8000000000, 0, 0, none, {}, CapIsHeat},
        {"conversion gain", 1, 0x4000000, 0, 0, none, {}, CapSupportCG},
        {"precise", 1, 0x4000000000, 0, 0, none, {}, CapPrecise},
        {"light source", 1, 0x80000000000, 0, 0, none, {}, CapSupportLightSource},
        {"option 53", 1, 0, 0, 0, probes([](auto& a) { a.noiseReductionOption = true; }), {}, CapSupportNR},
        {"option 87", 1, 0, 0, 0, probes([](auto& a) { a.hdrOption = true; }), {}, CapSupportHDR},
        {"net bit rate", 2, 0, 0, 0, none, {24, 40}, CapSupportBps},
        {"net codec", 2, 0, 0, 0, none, {15, 40}, CapSupportCodec},
        {"net light source", 2, 0, 0, 0, none, {15, 24}, CapSupportLightSource},
        {"net af", 2, 0, 0x100, 0, none, {15, 24, 40}, CapSupportAF},
        {"net af zoom", 2, 0, 0x8100, 0, none, {15, 24, 40}, CapSupportAFDM},
        {"his bit rate", 3, 0, 0, 0x12, probes([](auto& a) { a.hisBitRateRange = true; }), {}, CapSupportBps},
        {"his af", 3, 0, 0, 0x52, none, {}, CapSupportAF},
        {"his af zoom", 3, 0, 0, 0xd2, none, {}, CapSupportAFDM},
        {"his light source", 3, 0, 0, 0x32, probes([](auto& a) { a.hisLightSourceRange = true; }), {},
         CapSupportLightSource},
        {"sam light source", 3, 0, 0, 0x8, probes([](auto& a) { a.samLightSourceRange = true; }), {},
         CapSupportLightSource},
        {"sam codecs", 3, 0, 0, 0x8, probes([](auto& a) { a.samCodecCount = 2; }), {}, CapSupportCodec},
        {"a547", 3, 0, 0, 0x6, probes([](auto& a) { a.vendorA547 = true; }), {}, CapSupportCodec},
    };
    for (const Row& row : rows) {
        camsdk::NetDeviceInfo record = NetRecord(row.recordFlags);
        for (int id : row.unsupported)
            record.params[id].fixed = 1;
        CameraAttachInput input = CameraAttachRulesInput(row.kind);
        input.modelFlags = row.modelFlags;
        input.netDevice = &record;
        input.bridgeFlags = row.bridgeFlags;
        input.probes = row.probes;
        CameraCapabilities expected = ResetFlags();
        // CapCount stands for "no flag expected" in the mono row. It is not a capability, so it
        // must not be used as an index into the set.
        if (row.flag != CapCount)
            expected[row.flag] = true;
        if (row.colourOff)
            expected[CapColorMode] = false;
        EXPECT_EQ(DeriveCameraAttach(input).flags, expected) << row.what;
    }

    // Probes that do not hold switch nothing on: a single sam codec, a his range
    // that does not open, white balance on a bridge camera.
    CameraAttachInput sam = CameraAttachRulesInput(3);
    sam.bridgeFlags = 0x8;
    // One codec leaves nothing to choose, so the flag stays off; the table above switches it on
    // with a count of 2.
    sam.probes.samCodecCount = 1;
    EXPECT_EQ(DeriveCameraAttach(sam).flags, ResetFlags());
    // Only the nxp family looks at the vendor, and it gets bridge flag 0x100.
    CameraAttachInput nxp = CameraAttachRulesInput(3);
    nxp.bridgeFlags = 0x6;
    nxp.probes.vendorA547 = true;
    EXPECT_EQ(DeriveCameraAttach(nxp).bridgeFlags, 0x106u);
    // The vendor answer is still true from the check before, so an unchanged 0x8 shows that the
    // family bits decide whether it is looked at. With 0x6 the same answer added 0x100 and gave
    // 0x106.
    nxp.bridgeFlags = 0x8;
    EXPECT_EQ(DeriveCameraAttach(nxp).bridgeFlags, 0x8u);
}

// With the model's focus flag set, one exact answer means a motor. Success, a general failure and
// the positive code 1 all mean ordinary autofocus, so the rule cannot be reduced to a test for a
// negative answer.
TEST(CameraAttachRules, OnlyNotImplementedMeansAFocusMotor)
{
    const struct { std::int32_t answer; CameraCapability flag; } rows[] = {
        {kNotImplemented, CapSupportMotor}, {0, CapSupportAF}, {kFail, CapSupportAF}, {1, CapSupportAF}};
    for (const auto& row : rows) {
        CameraAttachInput input = CameraAttachRulesInput(1);
        input.modelFlags = 0x2000000000;
        input.probes.focusModeAnswer = row.answer;
        CameraCapabilities expected = ResetFlags();
        expected[row.flag] = true;
        EXPECT_EQ(DeriveCameraAttach(input).flags, expected) << std::hex << row.answer;
    }
    // Without the model's focus flag the answer does not count.
    CameraAttachInput input = CameraAttachRulesInput(1);
    input.probes.focusModeAnswer = kNotImplemented;
    EXPECT_EQ(DeriveCameraAttach(input).flags, ResetFlags());
}

// The same notice id can belong to different groups, depending on the record's flags. Id 4 goes to
// NetOnceWB with flags 0, to NetCheckWB with 0x10, to WBUvc with 0x20 and nowhere with 0x40. A
// parameter marked as fixed is ignored even where its flags would give it a group, as the three
// rows with {4} show.
TEST(CameraNoticeRoutes, EachNoticeGoesToTheGroupThatShowsIt)
{
    using D = CameraDialog;
    using A = NoticeAction;
    struct Row
    {
        int kind;
        std::uint32_t flags;
        std::vector<int> unsupported;
        int id;
        D dialog;
        A action;
    };
    const std::vector<Row> rows = {
        {1, 0, {}, 132, D::Af, A::FocusChanged},
        {1, 0, {}, 25, D::None, A::Ignore},
        {1, 0, {}, 4, D::None, A::Ignore},
        {3, 0, {}, 132, D::None, A::Ignore},
        {2, 0, {}, 1, D::Exposure, A::NetParam},
        {2, 0x20, {}, 17, D::ExposureUvc, A::NetParam},
        {2, 0x20, {}, 4, D::WBUvc, A::TemperatureSlider},
        {2, 0x20, {}, 5, D::None, A::Ignore},
        {2, 0x40, {}, 4, D::None, A::Ignore},
        {2, 0x10, {}, 5, D::NetCheckWB, A::NetParam},
        {2, 0, {}, 4, D::NetOnceWB, A::NetParam},
        {2, 0x20, {4}, 4, D::None, A::Ignore},
        {2, 0x10, {4}, 4, D::None, A::Ignore},
        {2, 0, {4}, 4, D::None, A::Ignore},
        {2, 0, {}, 8, D::HSB, A::NetParam},
        {2, 0x20, {}, 10, D::HSBUvc, A::NetParam},
        {2, 0, {}, 13, D::Sample, A::SamplingRadios},
        {2, 0, {}, 14, D::LsUvc, A::AntiFlickerRadios},
        {2, 0, {}, 15, D::Bps, A::BitRate},
        {2, 0, {}, 18, D::MiscUvcNet, A::NetParam},
        {2, 0, {}, 19, D::None, A::Ignore},
        {2, 0x50, {}, 20, D::NetCheckGainWB, A::NetGain},
        {2, 0x840, {}, 21, D::NetHisWB, A::NetGain},
        {2, 0x40, {}, 19, D::NetOnceGainWB, A::NetGain},
        {2, 0, {}, 24, D::Codec, A::Codec},
        {2, 0x8000, {}, 25, D::Afdm, A::FocusSlider},
        {2, 0, {}, 25, D::Af, A::FocusChanged},
        {2, 0, {}, 36, D::Flip, A::FlipBoxes},
        {2, 0, {36}, 37, D::Flip, A::FlipBoxes},
        {2, 0, {}, 38, D::Mode, A::ColourRadios},
        {2, 0, {}, 39, D::Preview, A::Resolution},
        {2, 0, {}, 40, D::LightSource, A::NetLevel},
        {2, 0x8000, {}, 41, D::Afdm, A::ZoomSlider},
        {2, 0, {}, 41, D::None, A::Ignore},
        {2, 0, {}, 28, D::None, A::Ignore},
        // Ids outside the record's entries are ignored, not read past its end.
        {2, 0, {}, 64, D::None, A::Ignore},
        {2, 0, {}, -5, D::None, A::Ignore},
        {2, 0, {}, 0x7fffffff, D::None, A::Ignore},
    };
    for (const Row& row : rows) {
        const camsdk::NetDeviceInfo record = NetRecord(row.flags, {});
        // The marks go on a copy of the record, which is then handed to the router. The last
        // argument of the call is false here; the astronomy edition is tried after the loop.
        camsdk::NetDeviceInfo marked = record;
        for (int id : row.unsupported)
            marked.params[id].fixed = 1;
        const NoticeRoute route = RouteCameraNotice(row.kind, marked, row.id, false);
        EXPECT_EQ(route.dialog, row.dialog) << "kind " << row.kind << " id " << row.id;
        EXPECT_EQ(route.action, row.action) << "kind " << row.kind << " id " << row.id;
    }
    // The astronomy edition has neither the video-class anti-flicker nor misc group.
    EXPECT_EQ(RouteCameraNotice(2, NetRecord(0), 14, true).action, NoticeAction::Ignore);
    // In the table above the same two ids, 14 and 18, reach LsUvc and MiscUvcNet, so the edition
    // argument alone turns them off.
    EXPECT_EQ(RouteCameraNotice(2, NetRecord(0), 18, true).action, NoticeAction::Ignore);
}

// With flag 0x10 the number is shown as it is. Without it the value is divided by 1024 and shown
// with one decimal and the given separator: 1536 gives 1.5 and 10240 gives 10,0. Zero is plain "0"
// in both cases, not "0.0".
TEST(CameraNoticeRoutes, BitRateTextAndLiveViewRepaints)
{
    EXPECT_EQ(BitRateText(0, 0, u'.'), "0");
    EXPECT_EQ(BitRateText(0, 0x10, u','), "0");
    EXPECT_EQ(BitRateText(3000, 0x12, u','), "3000");
    EXPECT_EQ(BitRateText(-7, 0x10, u','), "-7");
    EXPECT_EQ(BitRateText(1536, 0, u'.'), "1.5");
    EXPECT_EQ(BitRateText(1536, 0x2, u','), "1,5");
    EXPECT_EQ(BitRateText(10240, 0, u','), "10,0");

    // Goes through all 20 pairs of kind and event. Two of them repaint: event 28 for kind 2 and
    // event 131 for kind 1. The same events for another kind do not.
    for (int kind = 0; kind <= 3; ++kind)
        for (int event : {28, 131, 132, 1, -1})
            EXPECT_EQ(CameraEventRepaintsLiveView(event, kind), (event == 28 && kind == 2) || (event == 131 && kind == 1))
                << event << " " << kind;
}

TEST(FileFilter, TheAllFilesEntryFollowsAndQtGetsNameFilters)
{
    // "All Files" is a translated text, so the language has to be loaded before the filter is
    // made.
    parlo_init(SourceDir() + "/res/parlo", "en");
    const QString filter = MakeFileFilter(QStringLiteral("Ini Files|*.ini|JSON Files|*.json"));
    EXPECT_EQ(filter, "Ini Files|*.ini|JSON Files|*.json|All Files|*.*||");
    EXPECT_EQ(QtNameFilters(filter),
              QStringList({"Ini Files (*.ini)", "JSON Files (*.json)", "All Files (*.*)"}));
    // The closing bars add no empty entry, and semicolons between patterns become the spaces that
    // Qt expects.
    EXPECT_EQ(QtNameFilters(QStringLiteral("Images|*.bmp;*.png||")), QStringList({"Images (*.bmp *.png)"}));
}

} // namespace

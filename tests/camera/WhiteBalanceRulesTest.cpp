// The enable rules, packing and ranges of the white- and black-balance groups.

#include "camera/WhiteBalanceRules.h"

#include <gtest/gtest.h>

using namespace wb;

namespace {

// The last value is the default. For a mode entry 1 stands for automatic and 0 for manual.
NetEntry Supported(int def = 0)
{
    return {true, 0, 100, def};
}
// Not supported means the value cannot be changed, but the default still counts: for the mode
// entry it tells which mode the camera is fixed to.
NetEntry Unsupported(int def = 0)
{
    return {false, 0, 0, def};
}

// Builds a camera of kind 2, the network kind; the tests set kind 1 themselves for the Sdk form.
WbCamera Net(std::uint32_t flags, NetEntry temperature, NetEntry tint, NetEntry mode, bool usable = true)
{
    WbCamera c;
    c.kind = 2;
    c.usable = usable;
    c.netFlags = flags;
    c.temperature = temperature;
    c.tint = tint;
    c.mode = mode;
    return c;
}

} // namespace

// Temperature and tint must both be supported. The mode blocks manual setting only when it is
// fixed to automatic: the first row has default 1 but a mode that can be changed, so it is still
// allowed.
TEST(WhiteBalanceRules, ManualTemperatureNeedsBothEntriesAndNoForcedAutomatic)
{
    struct Row
    {
        NetEntry temperature, tint, mode;
        bool allowed;
    } rows[] = {
        {Supported(), Supported(), Supported(1), true},
        {Unsupported(), Supported(), Supported(), false},
        {Supported(), Unsupported(), Supported(), false},
        {Supported(), Supported(), Unsupported(0), true},  // fixed manual
        {Supported(), Supported(), Unsupported(1), false}, // fixed automatic
    };
    for (const Row& r : rows)
        EXPECT_EQ(NetManualAllowed(Net(0, r.temperature, r.tint, r.mode)), r.allowed);
}

// Each form answers only for its own sort of camera, so a camera passed to another form gets its
// controls disabled. The flags choose between the network forms: 0 belongs to NetOnce and
// kNetCheck to NetCheck.
TEST(WhiteBalanceRules, TemperatureTintEnablesPerForm)
{
    WbCamera sdk;
    sdk.kind = 1;
    sdk.usable = true;
    TempTintEnables e = TempTintEnablesFor(sdk, TempTintForm::Sdk);
    EXPECT_TRUE(e.sliders && e.whiteBalance && e.manualAllowed);
    sdk.usable = false; // monochrome or no camera object
    e = TempTintEnablesFor(sdk, TempTintForm::Sdk);
    EXPECT_FALSE(e.sliders || e.whiteBalance);

    const WbCamera once = Net(0, Supported(), Supported(), Supported());
    e = TempTintEnablesFor(once, TempTintForm::NetOnce);
    EXPECT_TRUE(e.sliders && e.whiteBalance);
    EXPECT_FALSE(TempTintEnablesFor(once, TempTintForm::Sdk).whiteBalance);
    EXPECT_FALSE(TempTintEnablesFor(once, TempTintForm::NetCheck).autoBox) << "needs flag 0x10";

    const WbCamera check = Net(kNetCheck, Supported(), Supported(), Supported());
    e = TempTintEnablesFor(check, TempTintForm::NetCheck);
    EXPECT_TRUE(e.sliders && e.autoBox);
    EXPECT_FALSE(TempTintEnablesFor(check, TempTintForm::NetOnce).whiteBalance);

    // Temperature not supported: nothing to set by hand, no one push either.
    const WbCamera fixed = Net(0, Unsupported(), Supported(), Supported());
    e = TempTintEnablesFor(fixed, TempTintForm::NetOnce);
    EXPECT_FALSE(e.sliders || e.whiteBalance || e.manualAllowed);

    // A gain camera is not served by these groups.
    e = TempTintEnablesFor(Net(wb::kNetGain, Supported(), Supported(), Supported()), TempTintForm::NetOnce);
    EXPECT_FALSE(e.sliders || e.whiteBalance);
}

// A channel needs both the gain flag and its own settable mark. One push also needs at least one
// settable channel, and gives way to the automatic box when kNetCheck is set.
TEST(WhiteBalanceRules, NetworkGainEnables)
{
    const bool all[3] = {true, true, true}, none[3] = {false, false, false}, red[3] = {true, false, false};
    NetGainEnables e = NetGainEnablesFor(Net(wb::kNetGain, {}, {}, Supported()), all);
    EXPECT_TRUE(e.settable[0] && e.settable[1] && e.settable[2] && e.defaults && e.whiteBalance);
    EXPECT_FALSE(e.autoBox || e.radios);

    e = NetGainEnablesFor(Net(wb::kNetGain | kNetCheck, {}, {}, Supported()), red);
    EXPECT_TRUE(e.autoBox && e.settable[0]);
    EXPECT_FALSE(e.whiteBalance || e.settable[1]);

    e = NetGainEnablesFor(Net(wb::kNetGain, {}, {}, Unsupported()), none);
    EXPECT_FALSE(e.defaults || e.whiteBalance);
    e = NetGainEnablesFor(Net(wb::kNetGain, {}, {}, Supported()), none);
    EXPECT_TRUE(e.defaults) << "the mode entry alone gives Defaults";
    EXPECT_FALSE(e.whiteBalance) << "no settable channel";

    EXPECT_TRUE(NetGainEnablesFor(Net(wb::kNetGain | kNetHis, {}, {}, Supported()), all).radios);
    e = NetGainEnablesFor(Net(0, {}, {}, Supported()), all);
    EXPECT_FALSE(e.settable[0] || e.defaults) << "without flag 0x40 no channel is settable";
}

// Bit 1 stands for automatic and bit 2 for manual. The box is offered only when both are there, as
// otherwise there is nothing to choose, and a checked box then locks the slider. With neither bit
// the box is forced off.
TEST(WhiteBalanceRules, VideoClassCapabilities)
{
    struct Row
    {
        std::uint32_t bits;
        bool checked;
        bool box, forcedOff, slider, defaults;
    } rows[] = {
        {0, true, false, true, false, false},
        {1, false, false, false, false, false}, // automatic only
        {2, false, false, false, true, true},   // manual only
        {3, false, true, false, true, true},
        {3, true, true, false, false, true},
    };
    for (const Row& r : rows) {
        const UvcEnables e = UvcEnablesFor(r.bits, r.checked);
        EXPECT_EQ(e.box, r.box) << r.bits;
        EXPECT_EQ(e.boxForcedOff, r.forcedOff) << r.bits;
        EXPECT_EQ(e.slider, r.slider) << r.bits;
        EXPECT_EQ(e.defaults, r.defaults) << r.bits;
    }
    // A default inside the range is used as it is. One outside is not moved to the nearer limit:
    // 9000 and 2000 both give 6503.
    EXPECT_EQ(UvcDefault(4600, 2800, 6500), 4600);
    EXPECT_EQ(UvcDefault(9000, 2800, 6500), 6503);
    EXPECT_EQ(UvcDefault(2000, 2800, 6500), 6503);

    // The mode is fixed to automatic, so neither box nor slider is offered although the
    // temperature is supported; Defaults stays available. In the next case nothing is supported
    // and Defaults goes too.
    UvcEnables e = NetUvcEnablesFor(Net(kNetUvc, Supported(), {}, Unsupported(1)), true);
    EXPECT_FALSE(e.box || e.slider);
    EXPECT_TRUE(e.defaults);
    e = NetUvcEnablesFor(Net(kNetUvc, Unsupported(), {}, Unsupported()), false);
    EXPECT_FALSE(e.defaults || e.slider);
}

// Manual gives the sliders, the region mode gives the one push, and global automatic gives
// neither. Defaults in region mode is where the two rule sets differ.
TEST(WhiteBalanceRules, BridgeModes)
{
    EXPECT_TRUE(FbsHisEnablesFor(kModeManual).sliders);
    EXPECT_FALSE(FbsHisEnablesFor(kModeManual).whiteBalance);
    EXPECT_TRUE(FbsHisEnablesFor(kModeRoi).whiteBalance);
    EXPECT_FALSE(FbsHisEnablesFor(kModeGlobalAuto).sliders || FbsHisEnablesFor(kModeGlobalAuto).whiteBalance);
    EXPECT_TRUE(FbsHisEnablesFor(kModeRoi).defaults);
    // The sam chip keeps Defaults to Manual and Global Auto.
    EXPECT_TRUE(SamEnablesFor(kModeGlobalAuto).defaults);
    EXPECT_FALSE(SamEnablesFor(kModeRoi).defaults);
    EXPECT_TRUE(SamEnablesFor(kModeSamOnePush).whiteBalance);
}

TEST(WhiteBalanceRules, NxpPackingAndBlackRange)
{
    // Red is the low byte and blue the high byte. For red 200 and blue 17 the packed value is 17 *
    // 256 + 200 = 4552.
    static_assert(PackNxp(0x12, 0x34) == 0x3412);
    EXPECT_EQ(NxpRed(PackNxp(200, 17)), 200);
    EXPECT_EQ(NxpBlue(PackNxp(200, 17)), 17);
    // Shifting 0x1ff00 right by eight leaves 0x1ff, so the result must also be masked to one byte.
    EXPECT_EQ(NxpBlue(0x1ff00), 0xff) << "bits above 15 are not blue";

    struct Row
    {
        bool high;
        // The maximum is 2^depth - 1 for the depths 8, 10, 12, 14 and 16, but only with the high
        // flag. Without it, or at a depth such as 11, it stays 255.
        int depth, maximum;
    } rows[] = {{false, 12, 255}, {true, 8, 255}, {true, 10, 1023}, {true, 12, 4095},
                {true, 14, 16383}, {true, 16, 65535}, {true, 11, 255}};
    for (const Row& r : rows)
        EXPECT_EQ(BlackBalanceMaximum(r.high, r.depth), r.maximum) << r.depth;
}

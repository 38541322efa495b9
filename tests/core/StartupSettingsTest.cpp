/*
 * Stores raw values in a registry file in a temporary folder and checks what the settings readers
 * make of them. Each test gets a fresh store from the fixture, writes the entries it needs and
 * reads them back through the reader for that group. The rules differ by value: some are cut to
 * the nearest limit, others fall back to a default. The check of the UI version also writes to the
 * store, so the order of its calls matters.
 */
#include "core/StartupSettings.h"
#include "platform/ProfileStore.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

namespace {

struct SettingsFixture : testing::Test
{
    // Must stay above profile: members are initialised in this order and the store's path comes
    // from dir. On the way out profile is destroyed first, then the folder.
    QTemporaryDir dir;
    ProfileStore profile{std::make_shared<RegistryFile>(dir.path() + "/p.reg"), "Norvane"};
};

// One row: a stored value, and what the start-up reading makes of it.
struct ClampRow
{
    const char* section;
    const char* name;
    int stored;
    int expected;
};

TEST_F(SettingsFixture, EachValueIsClampedByItsRule)
{
    const AeDefaults sdk{0, 0}; // the SDK gave no defaults
    // An exposure time of 800 and a gain of 300 as the SDK's defaults, to show that they replace
    // the built-in 350 and 500 as fallbacks.
    const AeDefaults sdk800{800, 300};
    using Reader = std::function<int(const ProfileStore&)>;
    struct Case
    {
        ClampRow row;
        Reader read;
    };
    // These helpers turn a pointer to a member into a reader, so that a row can name the field it
    // checks. The returned lambda captures by copy because field and ae are gone once the helper
    // has returned.
    auto startup = [&](int StartupSettings::*field, AeDefaults ae = {0, 0}) {
        return [=](const ProfileStore& p) { return ReadStartupSettings(p, false, ae, false).*field; };
    };
    auto astro = [](int AstroRecordSettings::*field) {
        return [=](const ProfileStore& p) { return ReadAstroRecordSettings(p).*field; };
    };
    auto view = [](int ViewSettings::*field) {
        return [=](const ProfileStore& p) { return ReadViewSettings(p, false).*field; };
    };
    // The gain has its own helper, which converts the field to int to fit Reader.
    auto gain = [](AeDefaults ae) {
        return [=](const ProfileStore& p) { return int(ReadStartupSettings(p, false, ae, false).aeMaxGain); };
    };
    // AeThreshold falls back to 5 on either side of its range, so 16 does not become 15. The gain
    // rows fit a ceiling of ten times the default: with 500, 5000 stays and 5001 is refused; with
    // 300, 3001 is refused. A negative LimitTime becomes 0 but 0 becomes 1. Subdir goes to 7 from
    // both sides, and -1 for AutoastroTimes becomes 99999. A bad EndPoint gives 1 even though
    // these readers pass false, for which the default is 0.
    const Case cases[] = {
        {{"Settings", "AeThreshold", 16, 5}, startup(&StartupSettings::aeThreshold)},
        {{"Settings", "AeThreshold", 15, 15}, startup(&StartupSettings::aeThreshold)},
        {{"Settings", "AeThreshold", 1, 5}, startup(&StartupSettings::aeThreshold)},
        {{"Settings", "AeMaxExpTime", 9, 350}, startup(&StartupSettings::aeMaxExpTime, sdk)},
        {{"Settings", "AeMaxExpTime", 5001, 350}, startup(&StartupSettings::aeMaxExpTime, sdk)},
        {{"Settings", "AeMaxExpTime", 5001, 800}, startup(&StartupSettings::aeMaxExpTime, sdk800)},
        {{"Settings", "AeMaxExpTime", 10, 10}, startup(&StartupSettings::aeMaxExpTime, sdk)},
        {{"Settings", "AeMaxExpTime", 5000, 5000}, startup(&StartupSettings::aeMaxExpTime, sdk)},
        {{"Settings", "AeMaxGain", 99, 500}, gain(sdk)},
        {{"Settings", "AeMaxGain", 5000, 5000}, gain(sdk)},
        {{"Settings", "AeMaxGain", 5001, 500}, gain(sdk)},
        {{"Settings", "AeMaxGain", 3001, 300}, gain(sdk800)},
        {{"Settings", "AutoExpoPolicy", 4, 1}, startup(&StartupSettings::autoExpoPolicy)},
        {{"Settings", "AutoExpoPolicy", 3, 3}, startup(&StartupSettings::autoExpoPolicy)},
        {{"Settings", "EndPoint", 7, 1}, startup(&StartupSettings::endPoint)},
        {{"Settings", "EndPoint", -1, 1}, startup(&StartupSettings::endPoint)},
        {{"Record", "LimitTime", -5, 0}, astro(&AstroRecordSettings::limitTime)},
        {{"Record", "LimitTime", 0, 1}, astro(&AstroRecordSettings::limitTime)},
        {{"Record", "LimitTime", 40000, 36000}, astro(&AstroRecordSettings::limitTime)},
        {{"Record", "LimitFrame", 2000000, 1000000}, astro(&AstroRecordSettings::limitFrame)},
        {{"Record", "Format", -2, 0}, astro(&AstroRecordSettings::format)},
        {{"Record", "Format", 6, 6}, astro(&AstroRecordSettings::format)},
        {{"Record", "Format", 7, 6}, astro(&AstroRecordSettings::format)},
        {{"Record", "Ext", 3, 2}, astro(&AstroRecordSettings::ext)},
        {{"Record", "Subdir", 8, 7}, astro(&AstroRecordSettings::subfolder)},
        {{"Record", "Subdir", -1, 7}, astro(&AstroRecordSettings::subfolder)},
        {{"Autoastro", "AutoastroTimes", 0, 1}, astro(&AstroRecordSettings::autoAstroTimes)},
        {{"Autoastro", "AutoastroTimes", -1, 99999}, astro(&AstroRecordSettings::autoAstroTimes)},
        {{"Autoastro", "AutoastroInteval", 90000, 86400}, astro(&AstroRecordSettings::autoAstroInterval)},
        {{"imgMouse", "hv", -3, -1}, view(&ViewSettings::crossHair)},
        {{"imgMouse", "hv", 6, 5}, view(&ViewSettings::crossHair)},
        {{"Ruler", "GridStyle", 9, 3}, view(&ViewSettings::gridStyle)},
        {{"Stitch", "Background", -1, 0}, view(&ViewSettings::stitchBackground)},
    };
    for (const Case& c : cases) {
        profile.WriteInt(c.row.section, c.row.name, c.row.stored);
        EXPECT_EQ(c.read(profile), c.row.expected) << c.row.section << "/" << c.row.name << " = " << c.row.stored;
        // Without this, a row's value would still be in the store when the next rows are read.
        profile.DeleteEntry(c.row.section, c.row.name);
    }
}

TEST_F(SettingsFixture, DefaultsWhenNothingIsStored)
{
    // Zeros from the SDK mean no defaults, so the built-in 350 and 500 apply. The last argument
    // sets the default end point: 1 for true, 0 for false.
    const StartupSettings s = ReadStartupSettings(profile, false, {0, 0}, true);
    EXPECT_TRUE(s.ctrlZoom);
    EXPECT_EQ(s.endPoint, 1); // the nation with end marks
    EXPECT_EQ(s.aeMaxExpTime, 350);
    EXPECT_EQ(s.aeMaxGain, 500);
    EXPECT_EQ(s.aeThreshold, 5);
    EXPECT_FALSE(s.rgbGain);
    EXPECT_EQ(ReadStartupSettings(profile, false, {0, 0}, false).endPoint, 0);

    const CountGlobals c = ReadCountGlobals(profile);
    EXPECT_EQ(c.os, 1);
    EXPECT_EQ(c.withHoles, 0);
    const ViewSettings v = ReadViewSettings(profile, true);
    EXPECT_EQ(v.gridColor, 255u);
    EXPECT_EQ(v.reticuleColor, 255u);
    EXPECT_TRUE(v.stitchScrollMode);
}

TEST_F(SettingsFixture, AstronomyAlwaysUsesRgbGainWithoutReadingIt)
{
    // The stored 0 would turn the gain off if it were read, so a true result for astronomy shows
    // that the entry is ignored.
    profile.WriteInt("Settings", "RGBGain", 0);
    EXPECT_TRUE(ReadStartupSettings(profile, true, {}, false).rgbGain);
    EXPECT_FALSE(ReadStartupSettings(profile, false, {}, false).rgbGain);
}

TEST_F(SettingsFixture, CountOptionsClampAllButHoles)
{
    // os is cut from 5 to 2 and labeltype is raised from -4 to 0, but withholes comes back as the
    // stored 9. Code that uses withHoles cannot count on it being 0 or 1.
    profile.WriteInt("CountGlobal", "os", 5);
    profile.WriteInt("CountGlobal", "withholes", 9);
    profile.WriteInt("CountGlobal", "labeltype", -4);
    const CountGlobals c = ReadCountGlobals(profile);
    EXPECT_EQ(c.os, 2);
    EXPECT_EQ(c.withHoles, 9);
    EXPECT_EQ(c.labelType, 0);
}

TEST_F(SettingsFixture, RecordTitleLosesBlanksAndFileNameCharacters)
{
    profile.WriteString("Record", "Title", "  M<4>2: \"x\"/y\\z|?* ");
    EXPECT_EQ(ReadAstroRecordSettings(profile).title, "M42 xyz");
}

TEST_F(SettingsFixture, UiVersionDecidesWhetherTheSavedLayoutIsUsed)
{
    EXPECT_FALSE(CheckUiVersion(profile, "en")); // no version yet
    profile.WriteInt("Ui", "UiVersion", 21);
    EXPECT_TRUE(CheckUiVersion(profile, "en")); // no language stored: its default is the current one

    // This value in ResetLayout asks for a single reset: the check answers false and writes 0 over
    // it, so the same call succeeds the next time.
    profile.WriteInt("Ui", "ResetLayout", int(0x12345678));
    EXPECT_FALSE(CheckUiVersion(profile, "en"));
    EXPECT_EQ(profile.GetInt("Ui", "ResetLayout", -1), 0);
    EXPECT_TRUE(CheckUiVersion(profile, "en")); // the reset happens once

    profile.WriteString("Ui", "UiLangName", "en");
    EXPECT_FALSE(CheckUiVersion(profile, "de"));
    EXPECT_FALSE(CheckUiVersion(profile, "EN")); // compared exactly
    // The language matches again here, so the older version alone makes the check fail.
    profile.WriteInt("Ui", "UiVersion", 20);
    EXPECT_FALSE(CheckUiVersion(profile, "en"));
}

} // namespace

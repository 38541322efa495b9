// Trigger sequences without a window: effective step values, what the camera's
// sequencer is told, the library's cap, delay texts and entries, the serial
// port's transmit field, and the output page's file types and sample names.

#include "capture/SequenceRules.h"
#include "capture/TriggerOutput.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/ProfileStore.h"

#include <gtest/gtest.h>

namespace {

// In the first two fields a zero means "as the step before". Step 2 thus takes over both values of
// step 1 and step 3 only its second, while step 0 has nothing before it and keeps its zeros.
const std::vector<SequenceStep> kSteps = {{0, 0, 0}, {1000, 100, 0}, {0, 0, 500}, {2000, 0, 0}};

TEST(SequenceRulesTest, StepsKeepTheValuesOfTheStepsBefore)
{
    const std::pair<std::uint32_t, std::uint32_t> expected[] = {{0, 0}, {1000, 100}, {1000, 100}, {2000, 100}};
    for (std::size_t i = 0; i < kSteps.size(); ++i)
        EXPECT_EQ(EffectiveStepValues(kSteps, i), expected[i]) << i;
}

TEST(SequenceRulesTest, TheSequencerGetsModeCountAndEffectiveValuesOfStepsOneOn)
{
    // Option 51 carries the first argument less one but not below 0, so 2 gives 1 and both 1 and 0
    // give 0. Option 52 carries the number of steps. The pairs after them start at step 1: the
    // step index with 0x1000000 set for the first value and with 0x2000000 for the second,
    // inherited values already filled in.
    const std::vector<SequencerOption> expected = {
        {51, 1}, {52, 4}, {1 | 0x1000000u, 1000}, {1 | 0x2000000u, 100}, {2 | 0x1000000u, 1000},
        {2 | 0x2000000u, 100}, {3 | 0x1000000u, 2000}, {3 | 0x2000000u, 100}};
    EXPECT_EQ(SequencerOptions(2, kSteps), expected);
    EXPECT_EQ(SequencerOptions(1, kSteps).front(), (SequencerOption{51, 0}));
    EXPECT_EQ(SequencerOptions(0, {}), (std::vector<SequencerOption>{{51, 0}, {52, 0}}));
}

TEST(SequenceRulesTest, TheLibraryReadsAtMostThirtyTwoSequences)
{
    ProfileStore& profile = AppProfile();
    std::vector<SequenceItem> many(40);
    // Each name is its index, so "31" at the back shows that the first 32 of the 40 are kept and
    // the rest dropped.
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = {QString::number(i), {{0, 0, 0}}};
    StoreSavedSequences(profile, many);
    std::vector<SequenceItem> read;
    LoadSavedSequences(profile, read);
    ASSERT_EQ(read.size(), 32u);
    EXPECT_EQ(read.back().name, "31");
    // A refused list is no library.
    profile.WriteBinary("Sequencer", "save", QByteArray(40, 'x'));
    // The vector still holds 32 items here, so an empty one afterwards shows that a failed load
    // clears it.
    LoadSavedSequences(profile, read);
    EXPECT_TRUE(read.empty());
    profile.DeleteSection("Sequencer");
}

TEST(SequenceRulesTest, TheActiveSequenceIsOneItemOrAnEmptyValue)
{
    ProfileStore& profile = AppProfile();
    StoreActiveSequence(profile, "SCM2000T", SequenceItem{QString(), kSteps});
    const std::vector<SequenceItem> items = ReadSequenceList(*profile.GetBinary("Sequencer", "SCM2000T"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(SameSteps(items[0].steps, kSteps));
    // An item without steps leaves the key in place with an empty value, which is why the result
    // can be dereferenced below.
    StoreActiveSequence(profile, "SCM2000T", SequenceItem{});
    EXPECT_TRUE(profile.GetBinary("Sequencer", "SCM2000T")->isEmpty());
    profile.DeleteSection("Sequencer");
}

TEST(SequenceRulesTest, DelayTextsAndEntries)
{
    // A part that is zero is left out, except that 0 as a whole reads "0ms". Seconds are not
    // carried into minutes: 60001 gives "60s1ms".
    const struct
    {
        std::uint32_t ms;
        const char* text;
    } texts[] = {{1520, "1s520ms"}, {2000, "2s"}, {999, "999ms"}, {0, "0ms"}, {60001, "60s1ms"}};
    for (const auto& t : texts)
        EXPECT_EQ(FormatSequenceDelay(t.ms), t.text) << t.ms;

    using Field = DelayEntry::Field;
    // Seconds may have a fraction, milliseconds may not, and an empty field counts as 0. "1.5" and
    // "20" add up to 1500 + 20 = 1520. The milliseconds may exceed 999: 999999 * 1000 + 999999 =
    // 1000998999, which still fits 32 bits.
    const struct
    {
        const char* seconds;
        const char* ms;
        Field invalid;
        std::uint32_t total;
    } entries[] = {
        {"1.5", "20", Field::None, 1520}, {" 2 ", "", Field::None, 2000}, {"", "", Field::None, 0},
        {".25", "0", Field::None, 250},   {"x", "1", Field::Seconds, 0},  {"1", "1.5", Field::Milliseconds, 0},
        {"1.2.3", "", Field::Seconds, 0}, {"-1", "", Field::Seconds, 0},  {"1", "-2", Field::Milliseconds, 0},
        {"999999", "999999", Field::None, 1000998999u},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(std::string(e.seconds) + "|" + e.ms);
        const DelayEntry entry = ParseSequenceDelay(e.seconds, e.ms);
        EXPECT_EQ(entry.invalid, e.invalid);
        if (e.invalid == Field::None) {
            EXPECT_EQ(entry.milliseconds, e.total);
        }
    }
}

TEST(SequenceRulesTest, TheTransmitFieldIsHexadecimalAndSendsItsLowByte)
{
    // The prefix is optional in either case, and outer spaces are ignored but inner ones refused.
    // 0x1FF loses its high part and gives 0xFF. An empty text and a bare "0x" give 0, a valid
    // byte, so a refusal has to be an empty optional.
    const struct
    {
        const char* text;
        int byte; // -1: refused
    } rows[] = {{"0x41", 0x41}, {"42", 0x42}, {"1FF", 0xFF}, {"", 0}, {" 0X7f ", 0x7F}, {"zz", -1}, {"0x", 0},
                {"4 2", -1}, {"-1", -1}};
    for (const auto& r : rows) {
        const std::optional<std::uint8_t> byte = ParseUartByte(r.text);
        if (r.byte < 0)
            EXPECT_FALSE(byte) << r.text;
        else
            EXPECT_EQ(byte, std::optional<std::uint8_t>(std::uint8_t(r.byte))) << r.text;
    }
}

TEST(SequenceRulesTest, UnsignedFieldsAreDigitsOnly)
{
    // The flag tells an empty field from a wrong one, since both return no value.
    bool empty = false;
    EXPECT_EQ(ParseUnsignedField(" 20000 ", &empty), 20000u);
    EXPECT_FALSE(empty);
    EXPECT_FALSE(ParseUnsignedField("", &empty));
    EXPECT_TRUE(empty);
    // 4294967296 is 2^32, one more than 32 bits can hold; it must be refused, not wrapped to 0.
    for (const char* bad : {"1a", "+1", "-1", "1 2", "4294967296"})
        EXPECT_FALSE(ParseUnsignedField(bad, &empty)) << bad;
}

TEST(TriggerOutputTest, RawOffersOneTypeByEditionAndStoredTypesPickTheLastMatch)
{
    EXPECT_EQ(TriggerOutputFileTypes(true, false), QStringList{"dng (DNG)"});
    EXPECT_EQ(TriggerOutputFileTypes(true, true), QStringList{"fit (FITS)"});
    // "tif" fits both index 1 and index 2, and the later one wins. A type that is not in the list
    // gives 0, the same answer as a match on the first entry.
    const QStringList types = {"bmp (BMP)", "tif (TIFF)", "tiff (TIFF 16)", "png (PNG)"};
    EXPECT_EQ(FindStoredFileType(types, "tif"), 2);
    EXPECT_EQ(FindStoredFileType(types, "png"), 3);
    EXPECT_EQ(FindStoredFileType(types, "xyz"), 0);
    const QStringList all = TriggerOutputFileTypes(false, false);
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(ExtensionOfFormat(Tessaro_GetExtFmt("png")), "png");
}

TEST(TriggerOutputTest, TheSampleNumbersFromTheStartOrOne)
{
    OutputSample sample;
    sample.folder = " /data/out ";
    sample.nameFormat = 6;
    sample.number = 1;
    sample.extension = "png";
    EXPECT_EQ(BuildOutputSamplePath(sample, false), "/data/out/0001.png");
    sample.prefix = "trig";
    sample.number = 5;
    EXPECT_EQ(BuildOutputSamplePath(sample, false), "/data/out/trig0005.png");
    sample.nameFormat = 1;
    // Format 1 puts 14 characters where the number stood. Their text is not fixed, so only the
    // start and the length are compared.
    const QString stamped = BuildOutputSamplePath(sample, false);
    EXPECT_TRUE(stamped.startsWith("/data/out/trig")) << stamped.toStdString();
    EXPECT_EQ(stamped.size(), QString("/data/out/trig.png").size() + 14);
}

} // namespace

// The counting preset lists: their JSON blobs, the reader's refusals, the
// profile values and the file prefix.

#include "counting/presets/CountPresetRecords.h"

#include "core/Md5.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Checks the JSON preset lists by writing them to a blob, reading them back and damaging them on
// the way. A blob is the 16-byte MD5 digest of the JSON text followed by that text. Blob puts a
// valid digest before hand-written JSON, so that a refusal in those tests comes from the text
// itself, and Read hands the bytes to the reader, which answers a refused blob with an empty list.
// The golden files fix the exact text that is written. The last two tests follow a blob into a
// profile value and into a file with an extension prefix.
QByteArray Md5(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5);
}

QByteArray Blob(const QByteArray& text)
{
    return Md5(text) + text;
}

// The record type cannot be deduced from the bytes, so callers name it. The same blob can thus be
// read as two kinds, which the Otsu and colour cube test relies on.
template <class Save>
std::vector<Save> Read(const QByteArray& blob)
{
    return PresetListFromBlob<Save>(blob.constData(), std::size_t(blob.size()));
}

// Opened without the text flag, so line ends reach the comparison and the digest unchanged.
QByteArray Golden(const char* name)
{
    QFile file(SourceDir() + "/tests/data/counting/" + name);
    // EXPECT and not ASSERT, because an ASSERT needs a function that returns void. A missing file
    // gives an empty array here, and the comparison in the caller then fails as well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Sets the limit texts and leaves the numeric limits alone: the reader has to derive those from
// the texts, "10" as 10.0 and the empty text as no upper limit.
CountExtra SampleExtra()
{
    CountExtra e;
    e.labelcolor = 0x00FF00;
    e.bEnableArea = 1;
    e.strminArea = QStringLiteral("10");
    e.strmaxArea = QString();
    e.bEnablePerimeter = 0;
    return e;
}

// The name has a letter outside ASCII, so the golden text also fixes its encoding. The six range
// values differ from each other, so that two swapped fields would change the written text.
CountCategory SampleCategory()
{
    CountCategory c;
    c.name = QStringLiteral("Zellkern \u00e4");
    c.color = 0x0000FF;
    c.param.enable = 1;
    c.param.method = 2;
    c.param.range = {1, 2, 3, 4, 5, 6};
    c.param.cubes = {CountCubeRange{{10, 20, 30, 40, 50, 60}, 1}};
    c.extra = SampleExtra();
    return c;
}

// Even an empty list has a digest and a text: 16 bytes plus the two of "[]" make 18. A reader's
// empty result therefore does not tell an empty list from a refused one.
TEST(CountPresetBlob, AnEmptyListIsTheDigestOfTwoBrackets)
{
    const QByteArray blob = PresetListToBlob(std::vector<CountAutoSave>{});
    ASSERT_EQ(blob.size(), 18);
    EXPECT_EQ(blob.left(16).toHex(), "d751713988987e9331980363e24189ce");
    EXPECT_EQ(blob.mid(16), "[]");
    EXPECT_TRUE(Read<CountAutoSave>(blob).empty());
}

TEST(CountPresetBlob, EveryKindIsWrittenAsItsGoldenFile)
{
    CountAutoSave autoSave{QStringLiteral("a&b"), 24, {SampleCategory()}};
    CountColorCubeSave cube{QStringLiteral("cube"), QStringLiteral("red"), 8, 0x123456, SampleExtra(),
                            {CountCubeRange{{0, 255, 0, 10, 0, 10}, 0}}};
    CountOtsuSave otsu{QStringLiteral("otsu"), QStringLiteral("dark"), 0xFF, SampleExtra()};
    CountHistogramSave histogram{QStringLiteral("hist"), QStringLiteral("blue"), 48, 0xFF0000, {1, 2, 3},
                                 {65535, 200, 100}, SampleExtra()};
    CountOptionsSave options{QStringLiteral("opt"), 0x808080, SampleExtra()};

    // The order matters: the read-back below picks the automatic count as element 0 and the
    // histogram as element 3.
    const std::pair<const char*, QByteArray> cases[] = {
        {"auto.json", PresetListToBlob(std::vector{autoSave})},
        {"colorcube.json", PresetListToBlob(std::vector{cube})},
        {"otsu.json", PresetListToBlob(std::vector{otsu})},
        {"histogram.json", PresetListToBlob(std::vector{histogram})},
        {"options.json", PresetListToBlob(std::vector{options})},
    };
    for (const auto& [name, blob] : cases) {
        // The digest is taken over the whole golden file, so a line end added to the file by an
        // editor would fail both comparisons.
        const QByteArray golden = Golden(name);
        EXPECT_EQ(blob.mid(16), golden) << name;
        EXPECT_EQ(blob.left(16), Md5(golden)) << name;
    }

    // And each reads back to what was written.
    const auto autoBack = Read<CountAutoSave>(cases[0].second);
    // ASSERT guards the indexing that follows; with EXPECT a refused blob would go on to read
    // element 0 of an empty vector.
    ASSERT_EQ(autoBack.size(), 1u);
    EXPECT_EQ(autoBack[0].name, autoSave.name);
    ASSERT_EQ(autoBack[0].categories.size(), 1u);
    const CountCategory& c = autoBack[0].categories[0];
    EXPECT_EQ(c.name, SampleCategory().name);
    EXPECT_EQ(c.param.cubes.size(), 1u);
    EXPECT_EQ(c.param.cubes[0].range.bmax, 60);
    EXPECT_EQ(c.extra.minArea, 10.0);
    EXPECT_EQ(c.extra.maxArea, kCountNoLimit);
    const auto histBack = Read<CountHistogramSave>(cases[3].second);
    ASSERT_EQ(histBack.size(), 1u);
    // 65535 is the largest 16-bit level, so a level narrowed to a byte or read as signed would
    // show up here.
    EXPECT_EQ(histBack[0].high[0], 65535);
    EXPECT_EQ(histBack[0].low[2], 3);
}

// U+1F52C takes two UTF-16 units (D83D DD2C) and four bytes in UTF-8 (F0 9F 94 AC). A writer or
// reader that converts unit by unit would break the name.
TEST(CountPresetBlob, ANameAboveTheBasicPlaneSurvivesARoundTrip)
{
    const QString name = QStringLiteral("Probe ") + QString::fromUcs4(U"\U0001F52C") + QStringLiteral(" 1");
    const auto back = Read<CountOptionsSave>(PresetListToBlob(std::vector{CountOptionsSave{name, 1, {}}}));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].name, name);
}

// An Otsu record with a "extra" object whose keys are given by the case.
QByteArray OtsuText(const char* extra, const char* more = "")
{
    return QByteArray(R"([{"name": "n", "category": "c", "color": 1)") + more + R"(, "extra": )" + extra + "}]";
}

// One bad member refuses the whole list, so an accepted row gives one record and a refused row
// none.
TEST(CountPresetBlob, TheReaderTakesOrRefusesTheListAsAWhole)
{
    // With both filters off the four limit texts may be missing; switching the area filter on
    // makes both area texts necessary.
    const char* okExtra = R"({"labelcolor": 5, "bEnableArea": 0, "bEnablePerimeter": 0})";
    struct Row
    {
        const char* what;
        QByteArray text;
        bool accepted;
    };
    // Key order, unknown keys and white space between tokens are free. Limits are stricter: the
    // "10 " with a trailing blank is refused, although a leading blank is accepted in the
    // separator test below. The byte 0xFF cannot occur in UTF-8, so the last row fails as text
    // before its keys matter.
    const Row rows[] = {
        {"other order, extra keys, other white space",
         R"([ {"extra":{"bEnablePerimeter":0,"zz":1,"labelcolor":5,"bEnableArea":0},"color":1,"category":"c","name":"n","x":[]} ])",
         true},
        {"area filter off without texts", OtsuText(okExtra), true},
        {"area filter on with a text missing",
         OtsuText(R"({"labelcolor": 5, "bEnableArea": 1, "strminArea": "1", "bEnablePerimeter": 0})"), false},
        {"a limit followed by a blank",
         OtsuText(R"({"labelcolor": 5, "bEnableArea": 1, "strminArea": "10 ", "strmaxArea": "", "bEnablePerimeter": 0})"),
         false},
        {"a word as a limit",
         OtsuText(R"({"labelcolor": 5, "bEnableArea": 1, "strminArea": "ten", "strmaxArea": "", "bEnablePerimeter": 0})"),
         false},
        {"a name that is not a string", R"([{"name": 1, "category": "c", "color": 1, "extra": {}}])", false},
        {"not an array", R"({"name": "n"})", false},
        {"text after the value", OtsuText(okExtra) + " []", false},
        {"a syntax error", "[{]", false},
        {"invalid UTF-8", QByteArray("[{\"name\": \"\xff\", \"category\": \"c\", \"color\": 1, \"extra\": ") + okExtra + "}]",
         false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Read<CountOtsuSave>(Blob(row.text)).size(), row.accepted ? 1u : 0u) << row.what;

    // A changed byte after the digest refuses even valid JSON.
    QByteArray changed = Blob(OtsuText(okExtra));
    // The search finds the value, not the key, since in "name" the n is not followed by a quote.
    // The + 1 steps over the opening quote, so n becomes m and the JSON stays valid with the same
    // length; the digest alone is wrong now.
    changed[changed.indexOf("\"n\"") + 1] = 'm';
    EXPECT_TRUE(Read<CountOtsuSave>(changed).empty());
}

// Wraps one category in one preset. The parameter object and the colour are pasted in as raw JSON,
// so a caller can try number forms that the writer would not produce.
QByteArray CategoryText(const char* param, const char* color = "1")
{
    return QByteArray(R"([{"name": "n", "bits": 24, "vec": [{"category": "c", "color": )") + color +
           R"(, "extra": {"labelcolor": 0, "bEnableArea": 0, "bEnablePerimeter": 0}, "param": )" + param + "}]}]";
}

// The enable key takes true and gives 1, while the record with enable 1 and method true is
// refused. Fractions are cut towards zero: 4.7 gives 4, -1.9 gives -1 and 255.9 gives 255.
TEST(CountPresetBlob, ValueClassesFollowTheirKeys)
{
    EXPECT_TRUE(Read<CountAutoSave>(Blob(CategoryText(R"({"enable": 1, "method": true, "r": {"rmin": 0, "rmax": 0, "gmin": 0, "gmax": 0, "bmin": 0, "bmax": 0}, "v": []})"))).empty());
    const auto list = Read<CountAutoSave>(Blob(CategoryText(
        R"({"enable": true, "method": 4.7, "r": {"rmin": -1.9, "rmax": 0, "gmin": 0, "gmax": 0, "bmin": 0, "bmax": 0}, "v": []})",
        "255.9")));
    ASSERT_EQ(list.size(), 1u);
    const CountCategory& c = list[0].categories[0];
    EXPECT_EQ(c.param.enable, 1);
    EXPECT_EQ(c.param.method, 4);
    EXPECT_EQ(c.param.range.rmin, -1);
    EXPECT_EQ(c.color, 255u);
}

// Keeps the high levels valid, so that the low levels given by the caller decide the outcome.
QByteArray HistogramText(const char* low)
{
    return QByteArray(R"([{"name": "n", "category": "c", "bits": 8, "color": 1, "high": [1, 2, 3], "low": )") + low +
           R"(, "extra": {"labelcolor": 0, "bEnableArea": 0, "bEnablePerimeter": 0}}])";
}

// Two elements refuse the list, while a fourth is ignored. A level keeps its low 16 bits: 65537 is
// 65536 + 1 and reads as 1.
TEST(CountPresetBlob, LevelsNeedThreeElements)
{
    EXPECT_TRUE(Read<CountHistogramSave>(Blob(HistogramText("[1, 2]"))).empty());
    const auto list = Read<CountHistogramSave>(Blob(HistogramText("[65537, 2, 3, 4]")));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].low, (std::array<std::uint16_t, 3>{1, 2, 3}));
}

// The limits are stored as the user typed them, so their value depends on the default locale at
// the time of reading.
TEST(CountPresetBlob, LimitTextsReadWithTheUsersSeparator)
{
    const auto limits = [](const char* min, const char* max) {
        const QByteArray extra = QByteArray(R"({"labelcolor": 5, "bEnableArea": 1, "strminArea": ")") + min +
                                 R"(", "strmaxArea": ")" + max + R"(", "bEnablePerimeter": 0})";
        return Read<CountOtsuSave>(Blob(OtsuText(extra.constData())));
    };
    // A default-constructed QLocale copies the current default. It is kept to be set again at the
    // end, because the default is shared by the whole process.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // With the filter on, empty texts still count as present: no minimum gives 0 and no maximum
    // gives kCountNoLimit.
    auto list = limits("", "");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].extra.minArea, 0.0);
    EXPECT_EQ(list[0].extra.maxArea, kCountNoLimit);
    list = limits(" 1.5", "10");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].extra.minArea, 1.5);
    EXPECT_EQ(list[0].extra.maxArea, 10.0);
    // The comma is no decimal separator in the US locale, and the text is refused rather than read
    // as 1 or 15. The German locale below reads the same text as 1.5.
    EXPECT_TRUE(limits("1,5", "").empty());

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    list = limits("1,5", "");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].extra.minArea, 1.5);
    QLocale::setDefault(previous);
}

// A colour cube record has the members an Otsu record needs, and its additional ones are ignored
// as unknown keys. The other way round the colour cube's own members are missing, which refuses
// the list.
TEST(CountPresetBlob, OtsuReadsColourCubePresetsButNotTheReverse)
{
    const QByteArray cube = PresetListToBlob(std::vector{CountColorCubeSave{QStringLiteral("c"), {}, 8, 1, {}, {}}});
    EXPECT_EQ(Read<CountOtsuSave>(cube).size(), 1u);
    const QByteArray otsu = PresetListToBlob(std::vector{CountOtsuSave{QStringLiteral("o"), {}, 1, {}}});
    EXPECT_TRUE(Read<CountColorCubeSave>(otsu).empty());
}

// Three outcomes differ: no value or one of up to 16 bytes, which has no room for text after the
// digest, leaves the caller's list as it was; a longer value with a wrong digest empties it.
TEST(CountPresetProfile, ShortValuesLeaveTheListAndBadOnesEmptyIt)
{
    ProfileStore& profile = AppProfile();
    std::vector<CountOptionsSave> list{CountOptionsSave{QStringLiteral("kept"), 0, {}}};
    // Removes a value that an earlier test may have stored, so that the first load meets a missing
    // entry.
    profile.DeleteEntry(QStringLiteral("CountOption"), QStringLiteral("preset"));
    LoadPresetList(profile, list);
    EXPECT_EQ(list.size(), 1u);
    profile.WriteBinary(QStringLiteral("CountOption"), QStringLiteral("preset"), QByteArray(16, 'x'));
    LoadPresetList(profile, list);
    EXPECT_EQ(list.size(), 1u);
    // 17 bytes are a digest and one byte of text. That is long enough to be examined, and the
    // digest does not match.
    profile.WriteBinary(QStringLiteral("CountOption"), QStringLiteral("preset"), QByteArray(17, 'x'));
    LoadPresetList(profile, list);
    EXPECT_TRUE(list.empty());

    // The histogram's lists are kept by mode.
    std::vector<CountHistogramSave> hsv{CountHistogramSave{}};
    profile.WriteBinary(QStringLiteral("CountHistogramHSVDlg"), QStringLiteral("preset1"), PresetListToBlob(hsv));
    std::vector<CountHistogramSave> read;
    // The false selects the HSV section written above. The list starts empty, so the one record
    // proves where it was read from.
    LoadPresetList(profile, read, false);
    EXPECT_EQ(read.size(), 1u);
    EXPECT_FALSE(profile.GetBinary(QStringLiteral("CountHistogramRGBDlg"), QStringLiteral("preset1")));
}

// The six characters of ".capst" take 12 bytes as little-endian UTF-16 without a terminator, and
// the blob follows directly.
TEST(CountPresetFile, ThePrefixIsTheExtensionInUtf16AndCaseCounts)
{
    const QByteArray blob = PresetListToBlob(std::vector{CountAutoSave{QStringLiteral("p"), 8, {}}});
    const QByteArray file = PresetFileBytes(u".capst", blob);
    EXPECT_EQ(file.left(12).toHex(), "2e0063006100700073007400");
    EXPECT_EQ(CheckPresetFilePrefix(file, u".capst"), PresetFileCheck::Accepted);
    EXPECT_EQ(CheckPresetFilePrefix(PresetFileBytes(u".CAPST", blob), u".capst"), PresetFileCheck::WrongFormat);
    // 12 prefix bytes and 16 digest bytes make 28, which leaves no text. With 29 bytes the check
    // accepts although the JSON is cut off: it looks at length and prefix and leaves the digest to
    // the blob reader.
    EXPECT_EQ(CheckPresetFilePrefix(file.left(28), u".capst"), PresetFileCheck::TooShort);
    EXPECT_EQ(CheckPresetFilePrefix(file.left(29), u".capst"), PresetFileCheck::Accepted);
}

} // namespace

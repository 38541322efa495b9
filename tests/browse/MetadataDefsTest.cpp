// The metadata store: edition defaults, the two profile values with their escaping,
// user fields, and the number and angle reader of the values.

#include "core/BrandInfo.h"
#include "imagefiles/MetadataDefs.h"
#include "platform/ProfileStore.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Tests write the raw "save" and "save2" values under this section before building a MetadataDefs,
// so it has to be the section that the store itself reads.
const QString kSection = QStringLiteral("Metadata");

// Lays the text out as the profile stores it: two bytes per UTF-16 unit, low byte first, with no
// terminator. "A" becomes 41 00 whatever the byte order of the host.
QByteArray Utf16(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Reverses Utf16. A trailing odd byte is left out, because the loop needs a complete pair.
QString FromUtf16(const QByteArray& bytes)
{
    QString text;
    // The quint8 casts matter where char is signed: without them a byte of 0x80 or more would
    // sign-extend and spoil the combined unit.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8)));
    return text;
}

// Clearing the section on both sides keeps a test from seeing values of an earlier run and from
// leaving its own behind, even when a fatal assertion ends the body early.
class MetadataStore : public testing::Test
{
protected:
    void SetUp() override { AppProfile().DeleteSection(kSection); }
    void TearDown() override { AppProfile().DeleteSection(kSection); }
};

struct StoreCase
{
    const char* name;
    bool astronomy;
    // For both values nullopt means that nothing is written, which leaves the store to its
    // defaults. That differs from writing an empty array.
    std::optional<QByteArray> save;
    std::optional<QByteArray> save2;
    std::function<void(const MetadataDefs&)> check;
};

int EnabledCount(const MetadataDefs& defs)
{
    int n = 0;
    for (const MetadataField& f : defs.Fields())
        n += f.enabled;
    return n;
}

TEST_F(MetadataStore, LoadsTheProfileValues)
{
    // In the odd-length case, 15 characters give 30 bytes and chopped(1) leaves 29. The whole
    // value is then ignored, although the text up to the last semicolon is still intact.
    const StoreCase cases[] = {
        {"ordinary defaults", false, std::nullopt, std::nullopt,
         [](const MetadataDefs& d) {
             // A fatal assertion here leaves only the lambda, so the loop still runs the remaining
             // cases. The ordinary set also holds all 61 fields in memory; it differs in the
             // switch of timestamp, hence 60 enabled.
             ASSERT_EQ(d.Fields().size(), 61u);
             EXPECT_EQ(EnabledCount(d), 60);
             EXPECT_FALSE(d.IsEnabled("timestamp"));
             EXPECT_TRUE(d.FindMetadataDef("model").IsAuto());
             EXPECT_TRUE(d.FindMetadataDef("observer").value.isEmpty());
             // Looking up an unknown key yields a definition with an empty key, which is how a
             // caller recognises a miss.
             EXPECT_TRUE(d.FindMetadataDef("nosuch").key.isEmpty());
             EXPECT_TRUE(d.UserFields().empty());
         }},
        {"astronomy defaults", true, std::nullopt, std::nullopt,
         [](const MetadataDefs& d) { EXPECT_EQ(EnabledCount(d), 61); }},
        {"escaped value, switch off", false, Utf16("observer=en=0;observer=val=x$1y$2z$3w;"), std::nullopt,
         [](const MetadataDefs& d) {
             EXPECT_FALSE(d.IsEnabled("observer"));
             // The escapes are $1 for $, $2 for a semicolon and $3 for =, so x$1y$2z$3w reads as
             // x$y;z=w. ValuesText must escape it again, or the separators inside the value would
             // split the entry.
             EXPECT_EQ(d.FindMetadataDef("observer").value, "x$y;z=w");
             EXPECT_TRUE(d.ValuesText().contains("observer=en=0;observer=val=x$1y$2z$3w;"));
         }},
        {"auto field keeps its marker", false, Utf16("model=val=Cam;timestamp=en=1;"), std::nullopt,
         [](const MetadataDefs& d) {
             // The stored "Cam" does not replace the marker of an auto field, and the timestamp
             // piece after it is still applied.
             EXPECT_TRUE(d.FindMetadataDef("model").IsAuto());
             EXPECT_TRUE(d.IsEnabled("timestamp"));
         }},
        {"malformed pieces", true, Utf16("title=val=a=b;focal=en=0=1;comment=en=0;=;;"),
         Utf16("FOCUS1=1=int;NOTE=1=weird=hello;"),
         [](const MetadataDefs& d) {
             // A piece counts only with exactly three parts. "title=val=a=b" and "focal=en=0=1"
             // have four and are skipped, so focal keeps its default of on, while the well-formed
             // comment piece between the bad ones still takes effect.
             EXPECT_TRUE(d.FindMetadataDef("title").value.isEmpty());
             EXPECT_TRUE(d.IsEnabled("focal"));
             EXPECT_FALSE(d.IsEnabled("comment"));
             // A user field needs four parts, so "FOCUS1=1=int" is dropped. An unknown type does
             // not drop the field: "weird" becomes "str".
             ASSERT_EQ(d.UserFields().size(), 1u);
             EXPECT_EQ(d.UserFields()[0].name, "NOTE");
             EXPECT_EQ(d.UserFields()[0].type, "str");
             EXPECT_EQ(d.UserFields()[0].value, "hello");
         }},
        {"odd byte count keeps defaults", false, Utf16("timestamp=en=1;").chopped(1), std::nullopt,
         [](const MetadataDefs& d) { EXPECT_FALSE(d.IsEnabled("timestamp")); }},
        {"user fields: built-in keyword and duplicates dropped", true, std::nullopt,
         Utf16("OBJECT=1=str=M42;FOCUS1=0=int=12;FOCUS1=1=real=3;T=1=real=a$3b;"),
         [](const MetadataDefs& d) {
             // OBJECT goes because a built-in field owns that keyword, and of the two FOCUS1
             // entries the first wins, with its own switch and type. The text of T is not checked
             // against its type "real" on loading.
             ASSERT_EQ(d.UserFields().size(), 2u);
             EXPECT_EQ(d.UserFields()[0].name, "FOCUS1");
             EXPECT_FALSE(d.UserFields()[0].enabled);
             EXPECT_EQ(d.UserFields()[0].type, "int");
             EXPECT_EQ(d.UserFields()[1].value, "a=b");
             EXPECT_EQ(d.UserFieldsText(), "FOCUS1=0=int=12;T=1=real=a$3b;");
         }},
    };
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test, not per case. Without this, a case that writes nothing would
        // read the values of the case before it.
        AppProfile().DeleteSection(kSection);
        if (c.save)
            AppProfile().WriteBinary(kSection, "save", *c.save);
        if (c.save2)
            AppProfile().WriteBinary(kSection, "save2", *c.save2);
        // Must follow the writes, since the constructor is what loads the profile.
        MetadataDefs defs(c.astronomy ? MetadataFieldSet::All : MetadataFieldSet::Exif);
        c.check(defs);
    }
}

TEST_F(MetadataStore, SavesWhatTheEditionShowsAndReadsItBack)
{
    for (const bool astronomy : {false, true}) {
        SCOPED_TRACE(astronomy ? "astronomy" : "ordinary");
        AppProfile().DeleteSection(kSection);
        MetadataDefs defs(astronomy ? MetadataFieldSet::All : MetadataFieldSet::Exif);
        defs.SaveValues();
        defs.SaveUserFields();
        const QString save = FromUtf16(*AppProfile().GetBinary(kSection, "save"));
        // One switch is written per field that the edition shows, so the ordinary set saves 13
        // although it holds 61 in memory.
        EXPECT_EQ(save.count("=en="), astronomy ? 61 : 13);
        EXPECT_TRUE(save.startsWith("model=en=1;sn=en=1;imageid=en=1;"));
        EXPECT_FALSE(save.contains("model=val"));
        EXPECT_TRUE(save.contains("copyright=en=1;copyright=val=;"));
        EXPECT_EQ(save.contains("rapnt=en=1;rapnt=val=;"), astronomy);
        // With no user fields "save2" is still written, with zero length, so fields removed
        // earlier cannot come back from an old value.
        EXPECT_EQ(AppProfile().GetBinary(kSection, "save2")->size(), 0);

        // The default is off in the ordinary set and on in the astronomy set, so one toggle gives
        // opposite results. That is why the reread below expects !astronomy.
        defs.ToggleEnabled(MetadataDefs::BuiltInId(12)); // timestamp
        // The text holds all three characters that need escaping, so it survives the round trip
        // only if writing and reading agree.
        defs.SetMetadataValue(MetadataDefs::BuiltInId(7), QStringLiteral("Jane; Doe = $"));
        defs.SetMetadataValue(MetadataDefs::BuiltInId(0), QStringLiteral("not auto"));
        ASSERT_TRUE(defs.AddUserFitsField("FOCUS1", "12", "int", true));
        defs.SaveValues();
        defs.SaveUserFields();
        MetadataDefs reread(astronomy ? MetadataFieldSet::All : MetadataFieldSet::Exif);
        EXPECT_EQ(reread.IsEnabled("timestamp"), !astronomy);
        EXPECT_EQ(reread.FindMetadataDef("observer").value, "Jane; Doe = $");
        EXPECT_TRUE(reread.FindMetadataDef("model").IsAuto());
        ASSERT_EQ(reread.UserFields().size(), 1u);
        EXPECT_EQ(reread.UserFieldsText(), defs.UserFieldsText());
        EXPECT_EQ(reread.ValuesText(), defs.ValuesText());
    }
}

TEST_F(MetadataStore, ChangesByIdAndUserFieldRules)
{
    MetadataDefs defs(MetadataFieldSet::All);
    // User fields have the ids 1 to 254, their index plus one. Built-in ids start above that
    // range, so a single id tells both kinds apart.
    const int observer = MetadataDefs::BuiltInId(7);
    EXPECT_GT(observer, 254);
    EXPECT_EQ(defs.BuiltInById(observer)->key, "observer");
    defs.SetMetadataValue(observer, QStringLiteral("Jane"));
    EXPECT_EQ(defs.FindMetadataDef("observer").value, "Jane");
    // For an ordinary field nullopt clears the value. An auto field keeps its marker whatever is
    // set, as the next call checks with an empty string.
    defs.SetMetadataValue(observer, std::nullopt);
    EXPECT_TRUE(defs.FindMetadataDef("observer").value.isEmpty());
    defs.SetMetadataValue(MetadataDefs::BuiltInId(0), QString());
    EXPECT_TRUE(defs.FindMetadataDef("model").IsAuto());

    EXPECT_FALSE(defs.AddUserFitsField("", "1", "int", true));
    EXPECT_FALSE(defs.AddUserFitsField("DATE-OBS", "1", "str", true));
    EXPECT_TRUE(defs.AddUserFitsField("A", "1", "int", true));
    EXPECT_FALSE(defs.AddUserFitsField("A", "2", "int", true));
    EXPECT_TRUE(defs.AddUserFitsField("a", "2", "int", true)); // names compare exactly
    // Id 2 is index 1, the field "a".
    defs.SetMetadataValue(2, QStringLiteral("7"));
    EXPECT_EQ(defs.UserFields()[1].value, "7");
    defs.SetMetadataValue(3, QStringLiteral("nothing")); // no third field
    defs.SetMetadataValue(kMetadataAddRowId, QStringLiteral("nothing"));
    // The result tells whether the id named a field to switch; the add row has none.
    EXPECT_TRUE(defs.ToggleEnabled(1));
    EXPECT_FALSE(defs.UserFields()[0].enabled);
    EXPECT_FALSE(defs.ToggleEnabled(kMetadataAddRowId));
    // Takes a zero-based index, unlike the calls above that take ids. The later fields move down,
    // so "a" now has index 0 and id 1.
    defs.RemoveUserFitsField(0);
    ASSERT_EQ(defs.UserFields().size(), 1u);
    EXPECT_EQ(defs.UserFields()[0].name, "a");

    // The page addresses at most 254 user fields.
    for (int i = int(defs.UserFields().size()); i < kMaxUserFitsFields; ++i)
        ASSERT_TRUE(defs.AddUserFitsField(QStringLiteral("K%1").arg(i), "", "str", true));
    // One field was left and the loop added K1 to K253, which makes 254, so even a new valid name
    // is refused.
    EXPECT_FALSE(defs.AddUserFitsField("ONEMORE", "", "str", true));

    const MetadataSnapshot snapshot = defs.SnapshotForSave();
    EXPECT_EQ(snapshot.userFields.size(), 254u);
    EXPECT_TRUE(snapshot.IsEnabled("observer"));
}

TEST(MetadataNumber, ReadsNumbersAndAngles)
{
    // NaN can mark a refusal because no accepted text is expected to yield it, whereas 0 or a
    // negative number would be a possible angle.
    const double kFalse = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        QString text;
        // Selects the letters that are allowed: N and S for a latitude, E and W for a longitude. S
        // and W make the result negative rather than flip it, so "-5W" stays -5. Two dots separate
        // degrees, minutes and seconds: 12.30.15 is 12 + 30/60 + 15/3600 = 12.504167, and S33.51.0
        // is -(33 + 51/60) = -33.85.
        bool latitude;
        double expected; // NaN: refused
    } cases[] = {
        {"-33.86", true, -33.86},
        {"   12.5", true, 12.5},
        {"12.5N", true, 12.5},
        {"12.5S", true, -12.5},
        {"12.5S", false, kFalse},
        {"151.2E", false, 151.2},
        {"151.2E", true, kFalse},
        {"151.2W", false, -151.2},
        {"-5W", false, -5},
        {"S33.51.0", true, -33.85},
        {QStringLiteral("N12\u00BA30'36\""), true, 12.51},
        {QStringLiteral("W8\u00BA15.0'"), false, -8.25},
        {"", true, kFalse},
        {"abc", true, kFalse},
        {"12.5X", true, kFalse},
        // Degrees first.
        {"12.30.15", true, 12.504166666},
        {QStringLiteral("52\u00BA31'12\"N"), true, 52.52},
        {QStringLiteral("52\u00BA31'12\"S"), true, -52.52},
        {QStringLiteral("8\u00BA15.0'W"), false, -8.25},
        {"12.30.15X", true, kFalse},
        {"12.30.15S", false, kFalse},
        {"12.30.15 ", true, kFalse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + (c.latitude ? " latitude" : " longitude"));
        double value = 0;
        const bool ok = ParseMetadataNumber(c.text, value, c.latitude);
        // NaN is not equal even to itself, so the marker has to be tested with isnan.
        if (std::isnan(c.expected)) {
            EXPECT_FALSE(ok);
        } else {
            ASSERT_TRUE(ok);
            EXPECT_NEAR(value, c.expected, 1e-6);
        }
    }
}

} // namespace

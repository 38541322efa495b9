// Region presets: the blob, its reader's answers, validity, the profile lookups.

#include "camera/RoiPresets.h"

#include "libs/camsdk/CameraModel.h"
#include "platform/ProfileStore.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The tests write region presets into a blob, read them back, judge their validity and look them
// up in the profile. A blob belongs to one model and one resolution index, and the reader has to
// be given the same two. It answers 0 on success, -5 for malformed data, -6 for another model and
// -8 for another index. After a refusal the caller's list is unchanged; after success it holds
// only what was read.
const char16_t kName[] = u"SCM1200C";

// The three resolutions give the indices 0 to 2. Most tests use index 1, which is 1024 x 768.
camsdk::CameraModel Model(const char16_t* name = kName)
{
    camsdk::CameraModel m{};
    m.name = name;
    m.previewCount = 3;
    m.res[0] = {2048, 1536};
    m.res[1] = {1024, 768};
    m.res[2] = {680, 510};
    return m;
}

// The edges come in the order left, top, right, bottom, and the size is their difference: 0 to 16
// is 16 wide. Four zeros stand for the whole frame.
RoiPreset Preset(int l, int t, int r, int b, int def = 0, const QString& name = QStringLiteral("p"))
{
    RoiPreset p;
    p.left = l;
    p.top = t;
    p.right = r;
    p.bottom = b;
    p.def = def;
    p.name = name;
    return p;
}

// A blob with the model's header and the given text after it.
QByteArray Blob(const QByteArray& text, unsigned index = 1, const char16_t* name = kName)
{
    // Writing an empty list gives the header followed by "[]". Cutting those two characters leaves
    // the bare header, after which a test can put any text, broken JSON included.
    QByteArray blob = WriteRoiPresets(Model(name), index, {});
    blob.chop(2); // "[]"
    return blob + text;
}

TEST(RoiPresetsTest, AListRoundTripsThroughTheBlob)
{
    const camsdk::CameraModel model = Model();
    // The second name holds two characters outside ASCII, so the round trip also covers the
    // encoding of names.
    const RoiPresetList list{Preset(0, 0, 0, 0, 0, QStringLiteral("Whole")),
                             Preset(100, 50, 612, 434, 1, QStringLiteral("Zelle \u00e4\u4e2d"))};
    const QByteArray blob = WriteRoiPresets(model, 1, list);

    // Format id, the name with its NUL, the index, then the JSON text.
    const unsigned char id[16] = {0x69, 0xE6, 0xE5, 0x80, 0xD8, 0xDF, 0x2F, 0x4B,
                                  0xA8, 0x80, 0xD4, 0x73, 0xAB, 0x58, 0xDA, 0x2E};
    ASSERT_GT(blob.size(), 38);
    EXPECT_EQ(std::memcmp(blob.constData(), id, 16), 0);
    // Nine UTF-16 units, eight letters and the NUL, make 18 bytes with the low byte first. The
    // literal is split because a digit right after \0 would be read as part of an octal escape,
    // and the length is given because the text contains NULs.
    EXPECT_EQ(blob.mid(16, 18), QByteArray("S\0C\0M\0" "1\0" "2\0" "0\0" "0\0C\0\0\0", 18));
    // The index starts at 16 + 18 = 34 and takes four bytes, low byte first, so the JSON text
    // begins at 38.
    EXPECT_EQ(blob.mid(34, 4), QByteArray("\1\0\0\0", 4));
    const QByteArray json = blob.mid(38);
    // The keys are written in alphabetical order with an indent of four spaces. The comparison is
    // by exact text, so a change of layout fails here even if the reader would accept it.
    EXPECT_TRUE(json.startsWith("[\n    {\n        \"bottom\": 0,\n        \"def\": 0,\n        \"left\": 0,\n"
                                "        \"name\": \"Whole\",\n        \"right\": 0,\n        \"top\": 0\n    },"))
        << json.constData();

    // The list starts with one entry, so a size of 2 shows that reading replaces the content and
    // does not append to it.
    RoiPresetList read{Preset(1, 1, 1, 1)};
    ASSERT_EQ(ReadRoiPresets(blob, model, 1, read), 0);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].left, 100);
    EXPECT_EQ(read[1].bottom, 434);
    EXPECT_EQ(read[1].def, 1);
    EXPECT_EQ(read[1].name, list[1].name);

    // An empty list is the text of an empty array.
    EXPECT_TRUE(WriteRoiPresets(model, 0, {}).endsWith(QByteArray("\0\0\0\0[]", 6)));
}

TEST(RoiPresetsTest, TheReaderRefusesWhatIsNotItsModelResolutionOrFormat)
{
    const camsdk::CameraModel model = Model();
    QByteArray badId = Blob("[]");
    badId[3] = 0;
    // 20 bytes hold the 16 of the id and two characters of the name, so the data ends before the
    // name's NUL.
    QByteArray truncatedName = Blob("[]").left(20);
    struct Case
    {
        const char* what;
        QByteArray blob;
        int result;
        size_t count;
    };
    const QByteArray longerName = Blob("[]", 1, u"SCM1200CX"); // differs at our NUL
    // The reader expects an array whose objects hold all six keys with fitting types. 4294967296
    // is 2 to the power of 32 and would turn into a harmless 0 if it were cut to 32 bits, so it
    // has to be refused. The order of the rows matters, because the last one is used again by its
    // index.
    const Case cases[] = {
        {"ends after the index", Blob(""), -5, 0},
        {"empty array", Blob("[]"), 0, 0},
        {"wrong id", badId, -5, 0},
        {"name runs past the data", truncatedName, -5, 0},
        {"empty blob", QByteArray(), -5, 0},
        {"another model", Blob("[]", 1, u"SCM1200M"), -6, 0},
        {"name differing by its NUL", longerName, -6, 0},
        {"another index", Blob("[]", 0), -8, 0},
        {"not JSON", Blob("[{"), -5, 0},
        {"an object, not an array", Blob("{}"), -5, 0},
        {"a key missing", Blob(R"([{"left":0,"top":0,"right":0,"bottom":0,"name":"a"}])"), -5, 0},
        {"numeric name", Blob(R"([{"left":0,"top":0,"right":0,"bottom":0,"def":0,"name":5}])"), -5, 0},
        {"string edge", Blob(R"([{"left":"0","top":0,"right":0,"bottom":0,"def":0,"name":"a"}])"), -5, 0},
        {"edge beyond int32", Blob(R"([{"left":4294967296,"top":0,"right":0,"bottom":0,"def":0,"name":"a"}])"), -5, 0},
        {"float beyond int32", Blob(R"([{"left":0,"top":0,"right":0,"bottom":0,"def":3e10,"name":"a"}])"), -5, 0},
        {"def true, float edges",
         Blob(R"([{"left":10.7,"top":20,"right":100,"bottom":120,"def":true,"name":"a"}])"), 0, 1},
    };
    for (const Case& c : cases) {
        // A known entry shows both outcomes: it survives a refusal, and it is gone after a
        // successful read of an empty array.
        RoiPresetList list{Preset(1, 2, 3, 4)};
        EXPECT_EQ(ReadRoiPresets(c.blob, model, 1, list), c.result) << c.what;
        if (c.result != 0) {
            ASSERT_EQ(list.size(), 1u) << c.what << ": the list stays";
            EXPECT_EQ(list[0].right, 3) << c.what;
        } else {
            EXPECT_EQ(list.size(), c.count) << c.what;
        }
    }
    RoiPresetList list;
    // Row 15 is the last one, with def true and left 10.7. True is read as 1, and the fraction is
    // cut off: 10, where rounding would give 11.
    ASSERT_EQ(ReadRoiPresets(cases[15].blob, model, 1, list), 0);
    EXPECT_EQ(list[0].def, 1);
    EXPECT_EQ(list[0].left, 10);
}

TEST(RoiPresetsTest, ValidityFollowsTheResolutionsSize)
{
    const camsdk::CameraModel model = Model();
    struct Case
    {
        RoiPreset preset;
        bool invalid;
    };
    // All rows are judged against 1024 x 768. A region needs at least 16 pixels each way, and its
    // edges have to lie inside the frame: 2 to 1026 is 1024 wide but ends 2 pixels outside. The
    // whole frame is valid only with all four edges at zero, so a single 1 at the bottom makes an
    // invalid region of no width.
    const Case cases[] = {
        {Preset(0, 0, 0, 0), false},          // the whole frame
        {Preset(0, 0, 15, 100), true},        // 15 wide
        {Preset(0, 0, 16, 100), false},       // 16 wide
        {Preset(0, 0, 100, 15), true},
        {Preset(-2, 0, 100, 100), true},      // negative left
        {Preset(0, -2, 100, 100), true},
        {Preset(0, 0, 1024, 768), false},     // the whole resolution
        {Preset(0, 0, 1026, 768), true},      // wider than resolution 1
        {Preset(2, 0, 1026, 700), true},      // fits in width but ends outside
        {Preset(0, 2, 100, 770), true},
        {Preset(100, 100, 50, 200), true},    // negative width
        {Preset(0, 0, 0, 1), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoiPresetIsInvalid(c.preset, model, 1), c.invalid)
            << c.preset.left << "," << c.preset.top << "," << c.preset.right << "," << c.preset.bottom;
    // Beyond the model's resolutions only the whole frame is valid.
    EXPECT_TRUE(RoiPresetIsInvalid(Preset(0, 0, 100, 100), model, 5));
    EXPECT_FALSE(RoiPresetIsInvalid(Preset(0, 0, 0, 0), model, 5));

    // Invalid presets are dropped on reading, the rest keep their order.
    RoiPresetList list;
    // "a" is only 15 wide and "c" starts at -2, so "b" and "d" remain. Reading still answers 0,
    // since an invalid preset is dropped and does not make the blob malformed.
    const RoiPresetList stored{Preset(0, 0, 15, 100, 0, "a"), Preset(0, 0, 16, 100, 0, "b"),
                               Preset(-2, 0, 100, 100, 0, "c"), Preset(0, 0, 0, 0, 0, "d")};
    ASSERT_EQ(ReadRoiPresets(WriteRoiPresets(model, 1, stored), model, 1, list), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "b");
    EXPECT_EQ(list[1].name, "d");
}

TEST(RoiPresetsTest, TheProfileHoldsOneValuePerModelAndResolution)
{
    // Cleared at the start as well as at the end, because a failed ASSERT leaves the test early
    // and its values would stay in the profile.
    AppProfile().DeleteSection("Roi");
    const camsdk::CameraModel model = Model();
    // The value's name is the model's name with the index directly after it.
    EXPECT_EQ(RoiPresetValueName(model, 1), "SCM1200C1");
    AppProfile().WriteBinary("Roi", "SCM1200C0",
                             WriteRoiPresets(model, 0, {Preset(0, 0, 200, 200, 1, "zero")}));
    AppProfile().WriteBinary("Roi", "SCM1200C1",
                             WriteRoiPresets(model, 1, {Preset(0, 0, 100, 100, 0, "plain"),
                                                        Preset(10, 20, 210, 220, 1, "first"),
                                                        Preset(30, 40, 230, 240, 1, "second")}));
    // A value of another type is refused without a message.
    AppProfile().WriteInt("Roi", "SCM1200C2", 7);

    EXPECT_EQ(LoadRoiPresets(0, &model).size(), 1u);
    EXPECT_EQ(LoadRoiPresets(1, &model).size(), 3u);
    // The caller gets an empty list and no error, whether the value has another type, as here, or
    // holds a blob the reader refuses, as below.
    EXPECT_TRUE(LoadRoiPresets(2, &model).empty());
    // The value of index 0 under the name of index 1 is another resolution.
    AppProfile().WriteBinary("Roi", "SCM1200C2", WriteRoiPresets(model, 0, {Preset(0, 0, 200, 200, 1)}));
    EXPECT_TRUE(LoadRoiPresets(2, &model).empty());

    const std::vector<VelcorRect> rois = GetDefaultRois(&model);
    // There is one region for each resolution of the model, including those without a usable
    // preset.
    ASSERT_EQ(rois.size(), 3u);
    EXPECT_EQ(rois[0].right, 200);
    // With two defaults the first wins; presets of index 0 are not offered at 1.
    EXPECT_EQ(rois[1].left, 10);
    // "plain" comes first in the list but is no default, so it is passed over for "first", whose
    // edges are 10, 20, 210, 220.
    EXPECT_EQ(rois[1].bottom, 220);
    // The edges are combined with OR, which gives 0 only if all four are 0. Without a usable
    // default the answer is the whole frame.
    EXPECT_EQ(rois[2].left | rois[2].top | rois[2].right | rois[2].bottom, 0);
    AppProfile().DeleteSection("Roi");
}

} // namespace

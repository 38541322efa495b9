// Which images the Image and Process commands accept and when their items are
// enabled; the processing key's values.

#include "imageui/commands/ImageFormats.h"
#include "imageui/commands/ProcessingSettings.h"
#include "platform/ProfileStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An image of the bit count; 8 bits "false colour" has a table other than the ramp.
DibHandle Image(int bits, bool falseColour = false)
{
    // The 16-bit image is put together by hand: two pixels of 2 bytes make a 4-byte row, so two
    // rows need the 8 bytes added to the 40-byte header and repeated in its size field.
    if (bits == 16) {
        DibHandle dib(DibAllocate(40 + 8));
        *dib = BITMAPINFOHEADER{40, 2, 2, 1, 16, BI_RGB, 8, 0, 0, 0, 0};
        return dib;
    }
    DibHandle dib(DibCreate(2, 2, bits));
    if (bits <= 8) {
        RGBQUAD* table = DibColorTable(dib.get());
        const std::uint32_t n = DibColorTableSize(dib.get());
        for (std::uint32_t i = 0; i < n; ++i) {
            // Spreads the entries evenly from black to white. With 16 entries the step is 17, so
            // entry 1 becomes 17 and entry 15 becomes 255; with two entries they are 0 and 255.
            // The divisor needs a table of at least two entries.
            const std::uint8_t v = std::uint8_t(i * 255 / (n - 1));
            table[i] = RGBQUAD{v, v, v, 0};
        }
        // One coloured entry is enough: in a 256-entry table, entry 1 turns from (1, 1, 1) to red
        // 200 with green and blue still 1, so the table is no longer the grey ramp.
        if (falseColour)
            table[1].rgbRed = 200;
    }
    return dib;
}

TEST(ImageUpdateRules, OneTableOverEveryImageKind)
{
    struct Case
    {
        const char* name;
        int bits;          // 0: no image
        bool falseColour;
        bool ser;
        const char* rules; // U1..U11 with a selection, '1' enabled
        bool filterable;
        bool rgb24OrGray8;
    };
    //                                                   U 1234567891011
    const Case cases[] = {
        {"no image", 0, false, false, "00000000000", false, false},
        {"SER view", 24, false, true, "00000000011", true, true},
        {"1-bit grey", 1, false, false, "10000010101", false, false},
        {"4-bit grey", 4, false, false, "10000010101", false, false},
        {"8-bit grey", 8, false, false, "11101010101", true, true},
        {"8-bit false colour", 8, true, false, "11100011001", false, false},
        {"16 bits", 16, false, false, "10001011001", true, false},
        {"24 bits", 24, false, false, "11111111011", true, true},
        {"32 bits", 32, false, false, "10001011001", true, false},
        {"30 bits", 30, false, false, "00111000000", true, false},
        {"36 bits", 36, false, false, "00111000000", true, false},
        {"42 bits", 42, false, false, "00111000000", true, false},
        {"48 bits", 48, false, false, "00111000000", true, false},
    };
    const ImageUpdateRule rules[] = {ImageUpdateRule::U1, ImageUpdateRule::U2, ImageUpdateRule::U3,
                                     ImageUpdateRule::U4, ImageUpdateRule::U5, ImageUpdateRule::U6,
                                     ImageUpdateRule::U7, ImageUpdateRule::U8, ImageUpdateRule::U9,
                                     ImageUpdateRule::U10, ImageUpdateRule::U11};
    for (const Case& c : cases) {
        // The row without an image leaves the handle empty, so the format checks and the rules
        // below are also called with a null image.
        DibHandle image = c.bits ? Image(c.bits, c.falseColour) : DibHandle();
        ImageCommandState state;
        state.image = image.get();
        state.canEdit = image && !c.ser;
        // High-depth RGB images can be edited but not processed, so the two flags differ for them.
        // A view with no image or a SER view has already lost canEdit, and the depth is then not
        // looked at.
        state.canProcess = state.canEdit && !IsHighDepthRgbImage(image.get());
        EXPECT_EQ(IsFilterableDib(image.get()), c.filterable) << c.name;
        EXPECT_EQ(IsRgb24OrGray8Image(image.get()), c.rgb24OrGray8) << c.name;
        for (const bool selection : {true, false}) {
            state.selection = selection;
            std::string got;
            for (ImageUpdateRule rule : rules)
                got += ImageRuleEnables(rule, state) ? '1' : '0';
            std::string want = c.rules;
            // Index 6 is U7, as the string counts from U1 at index 0. For 8-bit grey "11101010101"
            // becomes "11101000101"; a row that already has '0' there stays the same.
            if (!selection)
                want[6] = '0'; // U7 needs the selection
            EXPECT_EQ(got, want) << c.name << (selection ? " with" : " without") << " a selection";
        }
    }
}

TEST(ImageUpdateRules, ProfileFollowsTheViewKind)
{
    struct Case
    {
        int kind;
        bool image;
        bool source;
        bool enabled;
    };
    // Kinds 1 and 2 are decided by the source flag, the other kinds listed by the image flag. The
    // rows for kinds 0 and 1 set the flag that does not count, to show that it is ignored.
    const Case cases[] = {
        {0, true, false, true}, {0, false, true, false}, {3, true, false, true}, {4, false, false, false},
        {5, true, false, true}, {1, false, true, true}, {1, true, false, false}, {2, false, true, true},
        {2, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProfileRuleEnables(c.kind, c.image, c.source), c.enabled)
            << c.kind << " " << c.image << " " << c.source;
}

class ProcessingKeyTest : public ::testing::Test
{
protected:
    void SetUp() override { g_zentilKey.path = QStringLiteral("zentil"); }
    // The store keeps its values from one test to the next, so a subkey that a test writes must be
    // in this list; a value left behind would upset the test of the defaults.
    void TearDown() override
    {
        for (const char* sub : {"Adjust", "Rotate", "ImageScale", "Profile", "Share_Data"})
            for (const QString& name : AppUserStore().ValueNames(Key(sub)))
                AppUserStore().DeleteValue(Key(sub), name);
        g_zentilKey.path.clear();
    }
    static QString Key(const char* sub) { return QStringLiteral("zentil\\") + QLatin1String(sub); }
    static void Set(const char* sub, const char* name, RegValue v)
    {
        AppUserStore().SetValue(Key(sub), QLatin1String(name), v);
    }
};

TEST_F(ProcessingKeyTest, DefaultsWhenMissingNotADwordOrTheKeyIsClosed)
{
    EXPECT_DOUBLE_EQ(AutoContrastFractions().lower, 0.005);
    EXPECT_DOUBLE_EQ(AutoContrastFractions().upper, 0.995);
    EXPECT_EQ(RotateQuality(), 0);
    EXPECT_EQ(ImageScaleMethod(), 1);
    EXPECT_EQ(ProfileStatistics(), 1u);
    EXPECT_EQ(FilterSheetPage(), 0u);

    Set("Adjust", "low_contrast", RegValue::FromString(QStringLiteral("500")));
    Set("Adjust", "high_level", RegValue::FromDword(500));
    EXPECT_DOUBLE_EQ(AutoContrastFractions().lower, 0.005) << "text is not a DWORD";
    // The upper value is stored as a distance from the top in ten-thousandths: 1 - 500 / 10000 =
    // 0.95.
    EXPECT_DOUBLE_EQ(AutoLevelFractions().upper, 0.95);
    // The stored 500 is still in the store here; only the empty path makes the reader fall back to
    // 0.995.
    g_zentilKey.path.clear();
    EXPECT_DOUBLE_EQ(AutoLevelFractions().upper, 0.995) << "a closed key gives the defaults";
}

TEST_F(ProcessingKeyTest, ValuesAreUnsignedAndMethodsHeldToZeroOrOne)
{
    Set("Adjust", "low_contrast", RegValue::FromDword(0xFFFFFFFFu));
    // The fraction has no upper limit. Read as a signed number the same bits would give -0.0001.
    EXPECT_DOUBLE_EQ(AutoContrastFractions().lower, 4294967295.0 / 10000.0);
    struct Case
    {
        std::uint32_t stored;
        int held;
    };
    // 7 is held down to 1, while 0xFFFFFFFF ends at 0, just as -1 does when a signed number is
    // held to the range 0 to 1.
    for (const Case c : {Case{7, 1}, Case{0xFFFFFFFFu, 0}, Case{0, 0}, Case{1, 1}}) {
        Set("Rotate", "Quality", RegValue::FromDword(c.stored));
        Set("ImageScale", "Method", RegValue::FromDword(c.stored));
        EXPECT_EQ(RotateQuality(), c.held) << c.stored;
        EXPECT_EQ(ImageScaleMethod(), c.held) << c.stored;
    }
    // These two values are not held to 0 or 1. Both differ from their defaults, page 0 and
    // statistics 1, so a read that missed the stored value would fail.
    Set("Share_Data", "CurrentPage", RegValue::FromDword(3));
    Set("Profile", "Stat", RegValue::FromDword(0));
    EXPECT_EQ(FilterSheetPage(), 3u);
    EXPECT_EQ(ProfileStatistics(), 0u);
}

} // namespace

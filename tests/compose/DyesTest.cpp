/*
 * Checks how dye lists are read and how dye colours are applied to images. Dye text goes either
 * straight into ParseDyeText as bytes or through files on disk into LoadDyeNames, and the fixture
 * clears both possible files around each of its tests. The other tests need no files: they build
 * small images in memory to tint or to check, and compare the hue table with the search for the
 * nearest hue. Colours are COLORREF values with red in the lowest byte, while image pixels are
 * stored blue first.
 */
#include "compose/composite/Dyes.h"

#include "core/AppDataPath.h"
#include "core/SideFile.h"
#include "imaging/PackedDib.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The program's paths (user's and installed copy) need the application object.
class Dyes : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Qt allows one application object per process, so an existing one is kept. The arguments
        // are static because QCoreApplication goes on using them after its constructor returns.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "composite_math_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }
    void SetUp() override
    {
        ASSERT_TRUE(GetAppDataFilePath(m_user, ".dye"));
        ASSERT_TRUE(FindSideFile(m_installed, ".dye"));
        // Each test starts without either file, so one left by an earlier run can't decide a
        // result.
        QFile::remove(m_user);
        QFile::remove(m_installed);
    }
    void TearDown() override
    {
        QFile::remove(m_user);
        QFile::remove(m_installed);
    }
    static void Write(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString m_user, m_installed;
};

// Five numbers of -1 and no name. Both stop rules end here, since -1 is outside the wavelength
// range and is also the value the other rule looks for.
const QByteArray kEnd = "-1\t-1\t-1\t-1\t-1";

} // namespace

TEST_F(Dyes, ReadingRules)
{
    struct Case
    {
        const char* what;
        QByteArray text;
        DyeStopRule rule;
        QStringList names;
    };
    // The first line of each text is a header and gives no dye. In the malformed case the name
    // stands where the fifth number belongs, and the list ends there instead of going on to DAPI.
    // In the last case E4 followed by "u" is not valid UTF-8, so that name is read as
    // Windows-1252, where 80 is the euro sign.
    const Case cases[] = {
        {"header and end line only", "Header\r\n" + kEnd, DyeStopRule::WavelengthRange, {}},
        {"line ends removed, CR LF and LF", "H\r\n519\t495\t0\t255\t0\tFITC\r\n461\t358\t0\t0\t255\tDAPI\n" + kEnd,
         DyeStopRule::WavelengthRange, {"FITC", "DAPI"}},
        {"an empty name line keeps the dyes after it", "H\n519\t495\t0\t255\t0\t\r\n461\t358\t0\t0\t255\tDAPI\r\n" + kEnd,
         DyeStopRule::WavelengthRange, {"", "DAPI"}},
        {"a malformed line ends the list", "H\n519\t495\t0\t255\tFITC\n461\t358\t0\t0\t255\tDAPI\n",
         DyeStopRule::WavelengthRange, {}},
        {"wavelength out of range ends the editor's list", "H\n519\t495\t0\t255\t0\tA\n900\t358\t0\t0\t255\tB\n",
         DyeStopRule::WavelengthRange, {"A"}},
        {"the picker reads past out-of-range wavelengths", "H\n519\t495\t0\t255\t0\tA\n900\t358\t0\t0\t255\tB\n" + kEnd,
         DyeStopRule::MinusOneWavelength, {"A", "B"}},
        {"a -1 colour ends every list", "H\n519\t495\t0\t-1\t0\tA\n461\t358\t0\t0\t255\tB\n",
         DyeStopRule::MinusOneWavelength, {}},
        {"UTF-8 and Windows-1252 names", "H\n519\t495\t0\t255\t0\tGr\xc3\xbcn\n461\t358\t0\t0\t255\tBl\xe4u \x80\n",
         DyeStopRule::WavelengthRange, {QString::fromUtf8("Grün"), QString::fromUtf8("Bläu €")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList names;
        for (const DyeRecord& dye : ParseDyeText(c.text, c.rule))
            names << dye.name;
        // Comparing whole lists also checks the order and that no dye is added after the stop.
        EXPECT_EQ(names, c.names);
    }

    // Colours come from the low bytes; an over-long name is cut and the rest of its
    // line is skipped.
    const QByteArray longName(300, 'x');
    // 511 is 0x1FF, so red keeps FF; with green 2 and blue 3 the colour is 0x0302FF.
    const std::vector<DyeRecord> dyes =
        ParseDyeText("H\n519\t495\t511\t2\t3\t" + longName + "\n461\t358\t0\t0\t255\tNext\n", DyeStopRule::WavelengthRange);
    ASSERT_EQ(dyes.size(), 2u);
    EXPECT_EQ(dyes[0].Colour(), 0x0302FFu);
    EXPECT_EQ(dyes[0].name.size(), kDyeNameBytes);
    EXPECT_EQ(dyes[1].name, "Next");
    // A line break inside a name would split its line in the file, so it becomes a space. In the
    // next check 150 two-byte characters need 300 bytes, and the 198 kept are 99 whole ones.
    EXPECT_EQ(DyeNameBytes("a\nb\r"), "a b ");
    EXPECT_EQ(DyeNameBytes(QString(150, QChar(0xE9))).size(), 198) << "cut between characters";
}

TEST_F(Dyes, UserCopyWinsAndFirstNameOfAColourStays)
{
    std::map<COLORREF, QString> names;
    LoadDyeNames(names);
    EXPECT_TRUE(names.empty()) << "no file at all";

    Write(m_installed, "H\n519\t495\t0\t255\t0\tInstalled\n" + kEnd);
    LoadDyeNames(names);
    EXPECT_EQ(names[0x00FF00], "Installed");

    names.clear();
    // All three lines have the same colour as the installed dye, so the name found tells which
    // file and which line supplied it.
    Write(m_user, "H\n519\t495\t0\t255\t0\t\n510\t488\t0\t255\t0\tGFP\n520\t495\t0\t255\t0\tSecond\n" + kEnd);
    LoadDyeNames(names);
    EXPECT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0x00FF00], "GFP") << "empty names are skipped, the first name stays";
}

TEST(DyeTint, ScalesSamplesByTheColour)
{
    struct Case
    {
        COLORREF colour;
        std::uint8_t b, g, r;
    };
    // The pixel (blue 100, green 255, red 200).
    for (Case c : {Case{0xFFFFFF, 100, 255, 200}, Case{0x0000FF, 0, 0, 200}, Case{0x808080, 50, 128, 100}}) {
        DibHandle image(DibCreate(3, 2, 24));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                std::uint8_t* p = DibRow(image.get(), y) + x * 3;
                p[0] = 100, p[1] = 255, p[2] = 200;
            }
        TintImageWithDye(DibBits(image.get()), 3, 2, 8, c.colour);
        // The last pixel of row 1. Three pixels take 9 bytes but a DIB row is padded to 12, so the
        // tint has to step by the padded length. For 0x808080 the blue sample gives 100 x 128 /
        // 255 = 50.
        const std::uint8_t* p = DibRow(image.get(), 1) + 6;
        EXPECT_EQ(p[0], c.b);
        EXPECT_EQ(p[1], c.g);
        EXPECT_EQ(p[2], c.r);
    }

    DibHandle wide(DibCreate(2, 1, 48));
    auto* s = reinterpret_cast<std::uint16_t*>(DibBits(wide.get()));
    for (int i = 0; i < 6; ++i)
        s[i] = 65535;
    TintImageWithDye(DibBits(wide.get()), 2, 1, 16, 0x808080);
    EXPECT_EQ(s[3], 32896); // 65535 x 128 / 255
}

TEST(DyeCheck, CompositeSources)
{
    DibHandle ramp(DibCreate(2, 2, 8));
    DibHandle falseColour(DibCreate(2, 2, 8));
    // Changing the red of one palette entry is enough to get an 8-bit image refused.
    DibColorTable(falseColour.get())[7].rgbRed = 0;
    struct Case
    {
        const PackedDib* image;
        bool accepted;
    };
    // Owns the images made in the loop; the cases hold only raw pointers to them.
    std::vector<DibHandle> keep;
    std::vector<Case> cases = {{ramp.get(), true}, {falseColour.get(), false}, {nullptr, false}};
    for (int bits : {24, 30, 36, 42, 48, 16, 32}) {
        keep.emplace_back(DibCreate(2, 2, bits));
        cases.push_back({keep.back().get(), bits != 16 && bits != 32});
    }
    for (const Case& c : cases)
        EXPECT_EQ(CheckCompositeSourceImage(c.image), c.accepted) << (c.image ? c.image->biBitCount : 0);
}

TEST(DyeHue, TableAndNearestIndex)
{
    const std::array<COLORREF, 360> table = BuildHueTable(0x0000FF);
    EXPECT_EQ(table[0], 0x0000FFu) << "starts at red";
    EXPECT_EQ(table[120], 0x00FF00u);
    EXPECT_EQ(table[240], 0xFF0000u);
    EXPECT_EQ(NearestHueIndex(0x0000FF), 0);
    EXPECT_EQ(NearestHueIndex(0x00FF00), 120);
    // White is as far from every entry of some run of equal distances: the first wins.
    const int white = NearestHueIndex(0xFFFFFF);
    for (int i = 0; i < white; ++i) {
        auto distance = [](COLORREF a, COLORREF b) {
            long long sum = 0;
            for (int shift : {0, 8, 16}) {
                // The bytes become int before the subtraction, because a negative difference of
                // unsigned values would wrap.
                const long long d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
                sum += d * d;
            }
            return sum;
        };
        // Strictly greater, so an earlier entry at the same distance as the chosen one fails the
        // test. Pure red, for example, is 2 x 255 x 255 = 130050 from white.
        EXPECT_GT(distance(table[i], 0xFFFFFF), distance(table[white], 0xFFFFFF));
    }
}

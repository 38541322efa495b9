// The rulers' steps, ticks and labels, the unit caption, the divide spacing and
// the ".grid" file, without windows.

#include "core/LiveGeometry.h"
#include "view/GridPresets.h"
#include "view/LiveScale.h"
#include "view/RulerSteps.h"
#include "tests/support/EventLoop.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr double kMicrometre = 1e6; // units per metre

// The resolution (pixels per metre) at which 180 screen pixels at 1:1 span `units`.
double ResolutionSpanning(double units) { return 180.0 * kMicrometre / units; }

// Minor ticks are passed over, and the list comes out shorter than `count` when the ticks run out
// first.
QStringList MajorLabels(const std::vector<RulerTick>& ticks, int exponent, QChar separator, int count)
{
    QStringList labels;
    for (const RulerTick& t : ticks)
        if (t.major && labels.size() < count)
            labels << RulerLabelText(t.value, exponent, separator);
    return labels;
}

TEST(RulerStepsTest, PixelStepsFollowZoomAndDpi)
{
    // The step counts image pixels, so on screen it takes step * num / den: at 1/10 a step of 100
    // covers 10 screen pixels, at 4/1 a step of 5 covers 20.
    const struct { int num, den, dpi, step; } rows[] = {
        {1, 1, 96, 10}, {1, 10, 96, 100}, {16, 1, 96, 1}, {1, 5, 96, 50}, {4, 1, 96, 5}, {1, 1, 144, 20},
    };
    for (const auto& r : rows)
        EXPECT_EQ(RulerPixelStep(r.num, r.den, r.dpi), r.step) << r.num << "/" << r.den << " at " << r.dpi;
}

TEST(RulerStepsTest, CalibratedStepsLabelsAndCaptions)
{
    const struct
    {
        double units;         // spanned by 180 screen pixels
        // Two major ticks lie step * 10^exponent units apart: 2 and 4 mean 20000 units, 2 and -1
        // mean 0.2.
        int exponent, step;
        QStringList labels;   // the first three major labels
        QString caption;
    } rows[] = {
        {0.37, -1, 2, {"0", "0.2", "0.4"}, "um"},
        {0.37, -1, 2, {"0", "0,2", "0,4"}, "um"}, // a German locale's separator
        {42000, 4, 2, {"0", "2", "4"}, "um x10000"},
        {4200, 3, 2, {"0", "2000", "4000"}, "um x1000"},
        {0.0042, -3, 2, {"0", "0.002", "0.004"}, "um 1/1000"},
    };
    for (const auto& r : rows) {
        // The expected labels themselves tell which separator to pass. Rows of whole numbers get
        // the point, which their labels never show.
        const QChar separator = r.labels[1].contains(',') ? QChar(',') : QChar('.');
        int e = 0;
        EXPECT_EQ(NiceUnitStep(1, 1, ResolutionSpanning(r.units), 1, e, kMicrometre), r.step);
        EXPECT_EQ(e, r.exponent) << r.units;
        const RulerTickPlan plan = ImageRulerPlan(1, 1, ResolutionSpanning(r.units), kMicrometre);
        EXPECT_EQ(plan.exponent, r.exponent);
        // The ruler starts at 20 and runs to 2000. The last argument is the lowest position at
        // which a tick is kept; here it equals the start, so value 0 stays in.
        const auto ticks = RulerTicks(plan, 20, 2000, 20);
        EXPECT_EQ(MajorLabels(ticks, plan.exponent, separator, 3), r.labels) << r.units;
        // A major tick every t units of the decade: 180 px span `units`.
        ASSERT_GT(ticks.size(), 10u);
        // Ten ticks make one major step, so tick 10 is the second major one, measured from the
        // start at 20. For 42000 units that is 180 * 20000 / 42000, about 85.7 pixels; the
        // tolerance of 1 allows for whole-pixel positions.
        EXPECT_NEAR(ticks[10].position - 20, 180.0 * r.step * std::pow(10.0, r.exponent) / r.units, 1.0);
        EXPECT_EQ(ImageUnitCaption("um", "pixel", 1, 1, ResolutionSpanning(r.units), kMicrometre, true), r.caption);
    }
    // No unit chosen, or no resolution, shows pixels.
    EXPECT_EQ(ImageUnitCaption("um", "pixel", 1, 1, ResolutionSpanning(42000), kMicrometre, false), "pixel");
    EXPECT_EQ(ImageUnitCaption("um", "pixel", 1, 1, 0.0, kMicrometre, true), "pixel");
}

TEST(RulerStepsTest, UncalibratedTicksAndSkipping)
{
    // 100 %: a tick every 10 image pixels, labelled every 100.
    const auto ticks = RulerTicks(ImageRulerPlan(1, 1, 0.0, kMicrometre), 20, 400, 20);
    // Guards the indexing below, which would otherwise read past the end of a short list.
    ASSERT_GE(ticks.size(), 21u);
    EXPECT_EQ(ticks[0].position, 20);
    EXPECT_TRUE(ticks[0].major);
    EXPECT_EQ(ticks[10].position, 120);
    EXPECT_TRUE(ticks[10].major);
    EXPECT_EQ(ticks[10].value, 100);
    EXPECT_FALSE(ticks[5].major);
    // Scrolled by 55 pixels: the horizontal ruler passes over ticks left of R.
    const auto scrolled = RulerTicks(ImageRulerPlan(1, 1, 0.0, kMicrometre), 20 - 55, 400, 20);
    // Value 0 now lies at -35. Value 50 would fall at 15, left of the limit of 20, so the first
    // tick kept is 60, at -35 + 60 = 25.
    EXPECT_EQ(scrolled.front().position, 25);
    EXPECT_EQ(scrolled.front().value, 60);
    // A resolution that is not finite shows pixels and ends.
    const auto broken = RulerTicks(ImageRulerPlan(1, 1, std::numeric_limits<double>::infinity(), kMicrometre), 0, 400, 0);
    // Steps of 10 from 0 to 400 with both ends included make 41 ticks, which also shows that the
    // loop terminates on an infinite resolution.
    EXPECT_EQ(broken.size(), 41u);
}

TEST(RulerStepsTest, LiveStepsAndCaptionFollowTheLiveZoom)
{
    LiveGeometry g;
    // Sensor and video sizes are equal, so only the calibration and the zoom set below affect the
    // steps.
    g.sensorWidth = g.videoWidth = 640;
    g.sensorHeight = g.videoHeight = 480;
    g.calibration = ResolutionSpanning(42000);
    int e = 0;
    EXPECT_EQ(ComputeVideoRulerStepX(g, kMicrometre, e), 2);
    EXPECT_EQ(e, 4);
    EXPECT_EQ(VideoUnitCaption("um", "pixel", g, kMicrometre, false), "um x10000");
    g.calibration = ResolutionSpanning(4200);
    // The exponent is 3 here, so the live caption stays plain, while the still image's caption for
    // the same resolution reads "um x1000".
    EXPECT_EQ(VideoUnitCaption("um", "pixel", g, kMicrometre, false), "um"); // live captions switch at |e| >= 4
    EXPECT_EQ(VideoUnitCaption("um", "pixel", g, kMicrometre, true), "pixel");
    // Zoom 2: the same length takes twice the pixels.
    const auto at1 = RulerTicks(LiveRulerPlan(g, kMicrometre, false, true), 0, 5000, 0);
    g.zoomNumerator = 2;
    const auto at2 = RulerTicks(LiveRulerPlan(g, kMicrometre, false, true), 0, 5000, 0);
    ASSERT_GT(at1.size(), 10u);
    ASSERT_GT(at2.size(), 10u);
    // Doubling a whole-pixel position doubles its rounding too, hence the tolerance: the exact
    // places are about 85.7 and 171.4. The equal values below show that the step itself did not
    // change with the zoom.
    EXPECT_NEAR(at2[10].position, 2 * at1[10].position, 1);
    EXPECT_EQ(at1[10].value, at2[10].value);
    const auto pixels = RulerTicks(LiveRulerPlan(g, kMicrometre, true, true), 0, 500, 0);
    EXPECT_EQ(pixels[10].position, 200); // 200 %: a step of 10 live pixels, 20 on screen
    EXPECT_EQ(pixels[10].value, 100);
}

TEST(RulerStepsTest, DivideSpacing)
{
    // Pixel spacings run from 2 to 32767, and blanks around the number are accepted. A length must
    // be above zero, and its upper limit lies far below what a double can hold, since 1e45 is
    // refused. Text left over after the number makes the input invalid in both forms.
    const struct { const char* text; bool pixels; DivideInput result; int spacing; } rows[] = {
        {" 2 ", true, DivideInput::Ok, 2},       {"32767", true, DivideInput::Ok, 32767},
        {"1", true, DivideInput::OutOfRange, 0}, {"32768", true, DivideInput::OutOfRange, 0},
        {"2x", true, DivideInput::Invalid, 0},   {"  ", true, DivideInput::Invalid, 0},
        {"2.5", true, DivideInput::Invalid, 0},  {"12,5", false, DivideInput::Ok, 0},
        {"1e45", false, DivideInput::OutOfRange, 0}, {"0", false, DivideInput::OutOfRange, 0},
        {"3 um", false, DivideInput::Invalid, 0},
    };
    for (const auto& r : rows) {
        int spacing = 0;
        double length = 0.0;
        EXPECT_EQ(ParseDivideSpacing(r.text, r.pixels, kMicrometre, QChar(','), spacing, length), r.result) << r.text;
        // Only pixel input is compared with the table's spacing; the 0 in the length rows is a
        // filler. The length itself is checked after the loop.
        if (r.pixels) {
            EXPECT_EQ(spacing, r.spacing) << r.text;
        }
    }
    int spacing = 0;
    double length = 0.0;
    ASSERT_EQ(ParseDivideSpacing("12,5", false, kMicrometre, QChar(','), spacing, length), DivideInput::Ok);
    EXPECT_DOUBLE_EQ(length, 12.5e-6); // metres
}

// --- the ".grid" file ------------------------------------------------------------

class GridFileTest : public ::testing::Test
{
protected:
    QString Path(const char* name) const { return m_dir.filePath(name); }
    // Lines are given as flags, position, spacing. One preset places its lines by position and the
    // other by a spacing in metres; the long accented name makes the round trip cover text beyond
    // ASCII.
    static std::vector<GridPreset> Sample()
    {
        return {{QString("a"), {{1, 120, 0.0}, {0, 40, 0.0}}},
                {QString(255, QChar(0x00e9)), {{6, 0, 2.5e-5}}}};
    }
    // The test framework builds a new fixture for each test, so each gets its own empty directory,
    // deleted with the fixture.
    QTemporaryDir m_dir;
};

TEST_F(GridFileTest, EmptyFileAndRoundTripAgreeWithPython)
{
    const QByteArray empty = GridFileBytes({});
    // A 16-byte id, a 4-byte count and a 16-byte MD5 digest make up the 36 bytes. With no presets
    // the digest covers the count alone.
    ASSERT_EQ(empty.size(), 36);
    EXPECT_EQ(empty.right(16).toHex(), "f1d3ff8443297732862df21dc4e57262");
    EXPECT_EQ(empty.left(16).toHex(), "e99419291063654599902361484c99ca");

    ASSERT_EQ(WriteGridPresets(Path("p.grid"), Sample()), 0);
    std::vector<GridPreset> read;
    ASSERT_EQ(ReadGridFile(Path("p.grid"), read), 0);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "a");
    EXPECT_EQ(read[1].name, QString(255, QChar(0x00e9)));
    ASSERT_EQ(read[0].lines.size(), 2u);
    EXPECT_EQ(read[0].lines[0].position, 120);
    EXPECT_EQ(read[1].lines[0].flags, 6u);
    EXPECT_DOUBLE_EQ(read[1].lines[0].spacing, 2.5e-5);

    // An independent digest of the bytes from offset 16 to the digest.
    QProcess python;
    // With -c, Python puts the path in argv[1]. The slice drops the id in front and the stored
    // digest behind, so the id is not part of what is hashed.
    python.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
                 {"-c", "import hashlib,sys; d=open(sys.argv[1],'rb').read(); "
                        "print(hashlib.md5(d[16:-16]).hexdigest() == d[-16:].hex())",
                  Path("p.grid")});
    // The wait also fails when Python cannot be started, so this test needs an interpreter on the
    // machine.
    ASSERT_TRUE(python.waitForFinished(20000 * kSlowBuildFactor));
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), "True");
}

TEST_F(GridFileTest, DamagedFilesLeaveTheListAlone)
{
    const QByteArray good = GridFileBytes(Sample());
    const std::vector<GridPreset> before = {{QString("kept"), {{1, 5, 0.0}}}};
    // Truncating drops the bytes of the previous round, and closing before the read makes sure the
    // buffered bytes have reached the file.
    auto writeAndRead = [&](const QByteArray& bytes, std::vector<GridPreset>& list) {
        QFile f(Path("d.grid"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.close();
        return ReadGridFile(Path("d.grid"), list);
    };
    // Every byte after the id, and a count that claims more than the file holds.
    for (int i = 16; i < good.size(); i += 7) {
        // One flipped bit in a sampled byte, at offsets 16, 23, 30 and so on, hits either the
        // hashed part or the digest, so the two no longer agree. The list is filled anew each
        // round to show that a refused file leaves it untouched.
        QByteArray bad = good;
        bad[i] = char(bad[i] ^ 0x40);
        std::vector<GridPreset> list = before;
        EXPECT_EQ(writeAndRead(bad, list), -3) << i;
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].name, "kept");
    }
    QByteArray huge = good;
    // The count sits at offset 16, low byte first, so these bytes claim 0x7fffffff presets.
    huge[16] = char(0xff), huge[17] = char(0xff), huge[18] = char(0xff), huge[19] = char(0x7f);
    std::vector<GridPreset> list = before;
    EXPECT_EQ(writeAndRead(huge, list), -3);
    // Thirty bytes are fewer than even an empty file's 36.
    EXPECT_EQ(writeAndRead(good.left(30), list), -3);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(ReadGridFile(Path("missing.grid"), list), -2);
    EXPECT_EQ(LoadGridFile(Path("missing.grid"), list), -2);
    // A missing file has its own code, -2, and after these two calls the kept preset is gone,
    // unlike after the damaged files above.
    EXPECT_TRUE(list.empty());
    // The writer does not create missing directories; it reports the same -2.
    EXPECT_EQ(WriteGridPresets(m_dir.filePath("no/such/dir/x.grid"), Sample()), -2);
}

TEST_F(GridFileTest, OldFormLoadsWithZeroSpacings)
{
    // The old form: 8-byte lines under its own id, the same digest rule.
    QByteArray body;
    // Appends the value in the machine's own byte order, which matches the file on a little-endian
    // machine.
    auto put32 = [&](std::uint32_t v) { body.append(reinterpret_cast<const char*>(&v), 4); };
    put32(1);
    put32(2);
    // The name is two UTF-16 units after its length. The explicit 4 is needed because append would
    // otherwise stop at the first zero byte.
    body.append("o\0k\0", 4);
    put32(2);
    // Each old line is flags and position only.
    put32(1), put32(33);
    put32(2), put32(50);
    QByteArray file = QByteArray::fromHex("c6055b1e76920549be75adc1f4e84913") + body +
                      QCryptographicHash::hash(body, QCryptographicHash::Md5);
    QFile f(Path("old.grid"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    std::vector<GridPreset> list;
    // The strict reader refuses the old id with the code for damage; only LoadGridFile falls back
    // to this form.
    EXPECT_EQ(ReadGridFile(Path("old.grid"), list), -3);
    ASSERT_EQ(LoadGridFile(Path("old.grid"), list), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "ok");
    ASSERT_EQ(list[0].lines.size(), 2u);
    EXPECT_EQ(list[0].lines[0].flags, 1u);
    EXPECT_EQ(list[0].lines[0].position, 33);
    EXPECT_EQ(list[0].lines[1].position, 50);
    // The old lines store no spacing, so it has to come out as zero and not as leftover memory.
    EXPECT_EQ(list[0].lines[1].spacing, 0.0);
}

} // namespace

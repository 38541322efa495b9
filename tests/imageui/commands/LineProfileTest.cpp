// The points and pixel values along a view's profile line: the line walk, the
// three ways of reading (high-depth rows, indexed and RGB pixels, the live frame)
// and the answers without a line.

#include "tests/view/ViewFixtures.h"

#include "imageui/commands/ImageCommands.h"
#include "imageui/commands/LineProfile.h"
#include "libs/velcor/velcor.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/ShapeTypes.h"
#include "tests/measure/objects/TestShapes.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/ViewUndo.h"
#include "view/VideoFrame.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Points = std::vector<QPoint>;

// A measurement object of a chosen geometry.
class ProfileShape : public TestShape
{
public:
    // The base is always made as a Line kind; the type number alone decides how the profile code
    // sees the object.
    ProfileShape(int type, ShapeRect rect, std::vector<QPointF> corners = {})
        : TestShape(ShapeKind::Line, rect), type(type), corners(std::move(corners))
    {
    }
    // The base fills the geometry first, then the type and corners replace what it wrote. They are
    // read at each call, so a test can change the members of a shape that is already in the layer
    // set and sample it again.
    void GetGeometry(ShapeGeometry* geometry) const override
    {
        TestShape::GetGeometry(geometry);
        geometry->typeId = type;
        geometry->points = corners;
    }
    int type;
    std::vector<QPointF> corners;
};

// Builds the geometry without an object. Type 2 takes its two ends from the rectangle, which may
// run backwards, and the multi-corner types take theirs from the points.
ShapeGeometry Geometry(int type, ShapeRect rect, std::vector<QPointF> corners = {})
{
    ShapeGeometry g;
    g.typeId = type;
    g.bounds = rect;
    g.points = std::move(corners);
    return g;
}

TEST(LineWalk, EachSegmentLeavesOutItsEndAndRepeatsAreDropped)
{
    struct Case
    {
        const char* name;
        ShapeGeometry geometry;
        Points expected;
    };
    // The line from 10 to 13 gives 10, 11 and 12. In the closed polygon each corner left out as an
    // end comes back as the start of the next segment, and the closing segment adds (2, 2) and (1,
    // 1). Type 19 has no closing segment, so its last corner (2, 2) is missing.
    const std::vector<Case> cases = {
        {"line", Geometry(2, {10, 10, 13, 10}), {{10, 10}, {11, 10}, {12, 10}}},
        {"line backwards", Geometry(2, {13, 10, 10, 10}), {{13, 10}, {12, 10}, {11, 10}}},
        {"diagonal", Geometry(2, {0, 0, 3, 3}), {{0, 0}, {1, 1}, {2, 2}}},
        {"a point", Geometry(2, {5, 5, 5, 5}), {}},
        {"closed polygon", Geometry(6, {}, {{0, 0}, {2, 0}, {2, 2}}),
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 1}}},
        {"open multi-segment", Geometry(19, {}, {{0, 0}, {2, 0}, {2, 2}}), {{0, 0}, {1, 0}, {2, 0}, {2, 1}}},
        {"polygon without points", Geometry(26, {}, {}), {}},
        {"polyline of one point", Geometry(19, {}, {{4, 4}}), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProfileLinePoints(c.geometry), c.expected) << c.name;

    // A point is dropped only when it equals the one just before it: the second (1, 1) goes, but
    // the last one stays because (2, 1) lies between.
    Points collected;
    LineDdaCollect(1, 1, collected);
    LineDdaCollect(1, 1, collected);
    LineDdaCollect(2, 1, collected);
    LineDdaCollect(1, 1, collected);
    EXPECT_EQ(collected, (Points{{1, 1}, {2, 1}, {1, 1}}));
}

TEST(ImageSampling, FullScaleFollowsTheDepthAndRowsCountFromTheTop)
{
    struct Case
    {
        int bits;
        int fullScale;
    };
    // The full scale is the largest value of one channel: 42 bits are 14 per channel, giving
    // 16383, and 30 bits are 10 per channel, giving 1023.
    for (const Case c : {Case{48, 65535}, Case{42, 16383}, Case{36, 4095}, Case{30, 1023}, Case{24, 255}, Case{8, 255}}) {
        DibHandle image(DibCreate(4, 3, c.bits));
        ASSERT_TRUE(image);
        // Mark pixel (1, 0), the top row's second pixel.
        std::uint8_t* top = DibRow(image.get(), 0);
        // High-depth pixels take three 16-bit values whatever their nominal depth, so pixel 1
        // starts at byte 6. The samples must return these values unscaled, with red first.
        if (DibIsHighDepth(c.bits)) {
            const std::uint16_t v[3] = {100, 200, 300}; // blue, green, red
            std::memcpy(top + 6, v, sizeof v);
        } else if (c.bits == 24) {
            top[3] = 7;  // blue
            top[4] = 8;  // green
            top[5] = 9;  // red
        } else {
            top[1] = 255; // the grey ramp's white
        }
        std::vector<COLORREF16> samples;
        // (9, 9) and (-1, 0) lie outside the 4 by 3 image and are skipped without ending the walk,
        // which leaves two samples.
        EXPECT_EQ(SampleImageAlong(image.get(), {{0, 0}, {1, 0}, {9, 9}, {-1, 0}}, samples), c.fullScale) << c.bits;
        ASSERT_EQ(samples.size(), 2u) << c.bits;
        const COLORREF16 s = samples[1];
        if (DibIsHighDepth(c.bits))
            EXPECT_EQ((std::array<int, 3>{s.red, s.green, s.blue}), (std::array<int, 3>{300, 200, 100}));
        else if (c.bits == 24)
            EXPECT_EQ((std::array<int, 3>{s.red, s.green, s.blue}), (std::array<int, 3>{9, 8, 7}));
        else
            EXPECT_EQ((std::array<int, 3>{s.red, s.green, s.blue}), (std::array<int, 3>{255, 255, 255}));
    }

    DibHandle image(DibCreate(4, 3, 24));
    std::vector<COLORREF16> samples;
    // With no point inside the image the answer is 0 instead of the depth's full scale, and the
    // list stays empty.
    EXPECT_EQ(SampleImageAlong(image.get(), {{10, 10}, {11, 10}}, samples), 0);
    EXPECT_TRUE(samples.empty());
}

// The straight walk over the pixels gives the samples of the walk through the point
// list: widths that fill no whole word, rows in both orders, lines along and across
// the one-pixel border, leaving the picture and coming back.
TEST(ImageSampling, TheLineWalkGivesThePointListsSamples)
{
    // The image is 37 by 23, so 36 and 22 are its last column and row. The corners with fractions
    // check that both ways turn them into the same pixels.
    const std::vector<ShapeGeometry> lines = {
        Geometry(2, {0, 0, 36, 0}),                    // the top row, end to end
        Geometry(2, {36, 22, 0, 22}),                  // the bottom row backwards
        Geometry(2, {0, 22, 0, 0}),                    // the left column upwards
        Geometry(2, {36, 0, 36, 22}),                  // the right column
        Geometry(2, {0, 0, 36, 22}),                   // corner to corner
        Geometry(2, {36, 0, 0, 22}),                   // the other diagonal
        Geometry(2, {-5, -3, 41, 25}),                 // through the picture from outside
        Geometry(2, {5, 30, 30, -8}),                  // steep, both ends outside
        Geometry(2, {3, 4, 3, 5}),                     // one point
        Geometry(6, {}, {{0, 0}, {36, 7}, {36, 22}, {1, 21}}),
        Geometry(26, {}, {{18.4, 11.6}, {40, 11}, {18, -2}, {18, 11}, {-1, 22}}),
        Geometry(19, {}, {{0, 22}, {0, 22}, {36, 0}, {35, 1}, {2, 2}}), // a repeated corner
        Geometry(17, {}, {{-3, -3}, {-1, -1}}),        // wholly outside
    };
    // A fixed seed gives the same pixels on every run, so a mismatch can be repeated.
    std::mt19937 random(3);
    for (const int bits : {24, 32, 48, 36, 8}) {
        for (const int height : {23, -23}) {
            // At 24 bits a row of 37 pixels has 111 bytes and is padded to 112, so a walk that
            // steps by the pixel bytes instead of the stride drifts off its column.
            DibHandle image(DibCreate(37, 23, bits));
            ASSERT_TRUE(image);
            for (int y = 0; y < 23; ++y) {
                std::uint8_t* row = DibRow(image.get(), y);
                // The padding is filled with random bytes too, so a read that strays into it gives
                // a wrong sample instead of a harmless zero.
                for (std::size_t i = 0; i < DibStride(image.get()); ++i)
                    row[i] = std::uint8_t(random());
            }
            // The sign is changed after the filling: the bytes stay where they are, and a negative
            // height only means that the first stored row is the top one.
            image->biHeight = height;
            for (std::size_t k = 0; k < lines.size(); ++k) {
                // Both lists start with a leftover sample, so a difference in how the two
                // functions treat old contents shows up in the size or the values.
                std::vector<COLORREF16> listed{COLORREF16{1, 2, 3}}, walked{COLORREF16{1, 2, 3}};
                const int listedScale = SampleImageAlong(image.get(), ProfileLinePoints(lines[k]), listed);
                EXPECT_EQ(SampleLineProfile(image.get(), lines[k], walked), listedScale) << bits << " " << height << " " << k;
                // The sizes must agree before the loop below, which uses the index of one list in
                // the other.
                ASSERT_EQ(walked.size(), listed.size()) << bits << " " << height << " " << k;
                for (std::size_t i = 0; i < walked.size(); ++i)
                    EXPECT_EQ((std::array<int, 3>{walked[i].red, walked[i].green, walked[i].blue}),
                              (std::array<int, 3>{listed[i].red, listed[i].green, listed[i].blue}))
                        << bits << " " << height << " line " << k << " sample " << i;
            }
        }
    }
}

class ViewProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallImageCommands(commands);
    }
    void TearDown() override { RemoveImageCommands(); }

    // The table is a member because it has to outlast its installation: TearDown removes the
    // commands before the members are destroyed.
    ImageCommandTable commands;

    CScopeView* OpenImage(DibHandle image)
    {
        auto* frame = new CImageFrame(main.settings);
        main.Add(frame);
        frame->View()->SetImage(std::move(image), CScopeView::UpdateGeometry, 0);
        return frame->View();
    }
    // Makes the first layer on demand, as the document may have none yet. The shape is selected
    // with the third argument false; the case with two selected objects passes true to keep the
    // earlier selection.
    static ProfileShape* AddSelected(CScopeView* view, ProfileShape* shape)
    {
        LayerSet& set = view->Document()->Layers();
        if (!set.currentLayer)
            LayerSetAddLayer(&set);
        LayerSetAddShape(&set, shape);
        LayerSetSelect(&set, shape, false, false);
        return shape;
    }
    // Through the callback every view hands the profile dialog.
    static int Sample(CScopeView* view, std::vector<COLORREF16>& samples)
    {
        return LineProfileCallback(view, &samples);
    }

    // Declared after the command table, so it is destroyed before it.
    TestMainWindow main;
};

TEST_F(ViewProfileTest, AnswersMinusOneWithoutALineAndZeroWithNothingToSample)
{
    CScopeView* view = OpenImage(DibHandle(DibCreate(40, 30, 24)));
    std::vector<COLORREF16> samples;
    EXPECT_EQ(Sample(view, samples), -1);

    // A rectangle-like object is no profile line.
    ProfileShape* box = AddSelected(view, new ProfileShape(7, {1, 1, 5, 5}));
    EXPECT_FALSE(HasProfileLine(view));
    EXPECT_EQ(Sample(view, samples), -1);

    // Two objects selected: none is the line.
    ProfileShape* line = AddSelected(view, new ProfileShape(2, {10, 10, 13, 10}));
    LayerSetSelect(&view->Document()->Layers(), box, true, false);
    EXPECT_EQ(Sample(view, samples), -1);

    LayerSetClearSelection(&view->Document()->Layers());
    LayerSetSelect(&view->Document()->Layers(), line, false, false);
    EXPECT_EQ(Sample(view, samples), 255);
    EXPECT_EQ(samples.size(), 3u);

    // The object stays selected and is changed in place. It is still a profile line, so the answer
    // is 0, not -1, although x = 100 is far beyond the 40 by 30 image.
    line->bounds = {100, 100, 120, 100}; // wholly outside
    EXPECT_EQ(Sample(view, samples), 0);
    EXPECT_TRUE(samples.empty());

    // A single corner makes no segment and so no points, yet the object still counts as a line.
    line->type = 19;
    line->corners = {{3, 3}}; // one point
    EXPECT_EQ(Sample(view, samples), 0);
}

TEST_F(ViewProfileTest, ALineOnTheLiveWindowIsSampledFromTheCurrentFrame)
{
    auto* live = new CVideoFrame(main.settings);
    main.Add(live, QSize(640, 480));
    CScopeView* view = live->View();
    QObject sink;
    // The description keeps bare pointers into these two strings, so both must stay alive and
    // unchanged while it is used.
    std::u16string path = u"sim:vid_5a50&pid_0100#uvc", name = u"sim";
    VelcorSourceDesc desc{path.data(), name.data(), VELCOR_KIND_VIDEO_CLASS, 0, nullptr};
    HVELCOR capture = velcor_device(&sink, &sink, &desc);
    ASSERT_TRUE(capture);
    ASSERT_EQ(velcor_start(capture, nullptr), 0);
    live->SetCaptureHandle(capture);
    live->SetLiveSource(VELCOR_KIND_VIDEO_CLASS, 0, 0);

    AddSelected(view, new ProfileShape(2, {5, 5, 15, 5}));
    std::vector<COLORREF16> samples;
    QElapsedTimer timer;
    timer.start();
    int fullScale = 0;
    // The first frame arrives on the library's thread.
    while ((fullScale = Sample(view, samples)) <= 0 && timer.elapsed() < 20000) {
        // Events are kept running during the wait. After 20 seconds the loop gives up, and the
        // checks below fail instead of the test hanging.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    EXPECT_EQ(fullScale, 255);
    ASSERT_EQ(samples.size(), 10u);

    std::vector<VelcorPoint> at;
    // These are the ten pixels of the line from 5 to 15, whose end at 15 is left out.
    for (int x = 5; x < 15; ++x)
        at.push_back({x, 5});
    std::vector<std::uint16_t> rgb(at.size() * 3);
    std::uint16_t full = 0;
    velcor_put_state(capture, 2); // hold the frame so both reads see the same one
    // The line is sampled again after the hold, because the samples from the waiting loop may come
    // from an earlier frame.
    ASSERT_EQ(Sample(view, samples), 255);
    ASSERT_EQ(velcor_get_pixel(capture, at.data(), std::int32_t(at.size()), rgb.data(), &full), 10);
    for (std::size_t i = 0; i < at.size(); ++i)
        EXPECT_EQ((std::array<int, 3>{samples[i].red, samples[i].green, samples[i].blue}),
                  (std::array<int, 3>{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}));
    velcor_stop(capture, 0);
    // The window gives up the handle here so that it does not keep a stopped capture while the
    // main window is taken down.
    live->SetCaptureHandle(nullptr);
}

} // namespace

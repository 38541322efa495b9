// The 3D surface's mesh, colours, shading, normals, rulers and wheel, without a
// display.

#include "imageui/dialogs/SurfaceMesh.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A 24-bit image whose pixel (column, row) has the colour `color` gives (row 0 is
// the bottom row).
DibHandle MakeImage(int width, int height, const std::function<Rgb(int, int)>& color)
{
    DibHandle image(DibCreate(width, height, 24));
    for (int r = 0; r < height; ++r) {
        std::uint8_t* row = DibRow(image.get(), height - 1 - r);
        for (int c = 0; c < width; ++c) {
            const Rgb k = color(c, r);
            row[3 * c] = std::uint8_t(k.b);
            row[3 * c + 1] = std::uint8_t(k.g);
            row[3 * c + 2] = std::uint8_t(k.r);
        }
    }
    return image;
}

void ExpectNear(Vec3 a, Vec3 b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(SurfaceMesh, StepsOfTenOnAHundredPixelsSampleTenByTen)
{
    const DibHandle dib = MakeImage(100, 100, [](int c, int r) { return Rgb{float(c), float(r), 50.0f}; });
    const SurfaceImage image(dib.get());
    MeshOptions options;
    options.mode = RenderMode::Quads;
    SurfaceMesh mesh = BuildSurfaceMesh(image, options);
    EXPECT_EQ(mesh.vertices.size(), 9u * 9u * 4u);
    // The last quad: columns 80 and 90 of rows 80 and 90, its last corner (80, 90).
    ExpectNear(mesh.vertices.back().position, {80.0f, float(image.Luma(80, 90)), -90.0f});

    options.mode = RenderMode::Triangle;
    EXPECT_EQ(BuildSurfaceMesh(image, options).vertices.size(), 9u * 9u * 6u);

    options.mode = RenderMode::Line;
    options.lighting = true;
    mesh = BuildSurfaceMesh(image, options);
    EXPECT_EQ(mesh.strips, std::vector<int>(10, 10));
    ASSERT_EQ(mesh.vertices.size(), 100u);
    ExpectNear(mesh.vertices[11].position, {10.0f, float(image.Luma(10, 10)), -10.0f});
}

TEST(SurfaceMesh, StatisticsComeFromAllBytesAndEveryTenthPixel)
{
    // One bright pixel off the sampling grid counts for the value range only.
    const DibHandle dib = MakeImage(30, 20, [](int c, int r) {
        return c == 5 && r == 5 ? Rgb{250, 250, 250} : Rgb{float(10 + c), 20, 30};
    });
    const SurfaceStats stats = ComputeSurfaceStats(SurfaceImage(dib.get()));
    EXPECT_EQ(stats.valueMinimum, 10);
    EXPECT_EQ(stats.valueMaximum, 250);
    // Column 20: 0.587 x 20 + 0.299 x 30 + 0.114 x 30 = 24.13 -> 24.
    EXPECT_EQ(stats.peakLuma, 24);
}

TEST(SurfaceMesh, IntensityBandsByTheLargestChannel)
{
    struct Case
    {
        int maximum;
        Rgb band;
    } const cases[] = {
        {63, {0.2f, 0.2f, 0.2f}}, {64, {0, 0.2f, 0.7f}}, {84, {0, 0.2f, 0.7f}}, {85, {0, 0.6f, 0.5f}},
        {191, {1, 0, 0}},         {192, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        // The largest channel decides, whichever it is; the factors do not count.
        const std::uint8_t bgr[3] = {std::uint8_t(c.maximum), 0, std::uint8_t(c.maximum / 2)};
        const Rgb got = VertexColor(bgr, {0.1f, 0.1f, 0.1f}, false);
        EXPECT_FLOAT_EQ(got.r, c.band.r) << c.maximum;
        EXPECT_FLOAT_EQ(got.g, c.band.g) << c.maximum;
        EXPECT_FLOAT_EQ(got.b, c.band.b) << c.maximum;
    }
    const std::uint8_t bgr[3] = {255, 51, 102};
    const Rgb shaded = VertexColor(bgr, {2.0f, 1.0f, 0.5f}, true);
    EXPECT_FLOAT_EQ(shaded.r, 0.8f);
    EXPECT_FLOAT_EQ(shaded.g, 0.2f);
    EXPECT_FLOAT_EQ(shaded.b, 0.5f);
}

TEST(SurfaceMesh, ShadingTerms)
{
    const std::uint8_t white[3] = {255, 255, 255};
    ShadeParams params;
    params.light = {0, 100, 0};
    params.eye = {50, 10, 0};
    // Shininess 0: the specular term is 1 wherever the reflection points.
    params.shininess = 0.0f;
    for (Vec3 n : {Vec3{0, 1, 0}, Vec3{1, 0, 0}, Vec3{0, -1, 0}})
        EXPECT_FLOAT_EQ(ShadeVertex({0, 0, 0}, white, n, params).specular, 1.0f);
    // Light straight above a normal along +y: full diffuse; factor = dt x 0.8 + 1 + 1.
    const ShadeTerms up = ShadeVertex({0, 0, 0}, white, {0, 1, 0}, params);
    EXPECT_FLOAT_EQ(up.diffuse, 1.0f);
    EXPECT_FLOAT_EQ(up.factors.r, 2.8f);
}

TEST(SurfaceMesh, NormalsFollowNewellWithTheImagesOwnEdges)
{
    // Flat: +y from the quad and fan cycles, -y from the Line mode's diagonals, so
    // light from straight above gives no diffuse term in Line mode.
    const DibHandle flat = MakeImage(40, 40, [](int, int) { return Rgb{100, 100, 100}; });
    const SurfaceImage image(flat.get());
    ExpectNear(QuadNormal(image, 20, 20, 10, 10), {0, 1, 0});
    ExpectNear(FanNormal(image, 20, 20, 10, 10), {0, 1, 0});
    ExpectNear(DiagonalNormal(image, 20, 20, 10, 10), {0, -1, 0});
    ShadeParams above;
    above.light = {20, 500, -20};
    above.eye = above.light;
    const std::uint8_t grey[3] = {100, 100, 100};
    EXPECT_EQ(ShadeVertex({20, 100, -20}, grey, DiagonalNormal(image, 20, 20, 10, 10), above).diffuse, 0.0f);

    // A step up at the right edge: there the right neighbour is the vertex itself,
    // so only the left neighbour (100 lower) tilts the normal.
    const DibHandle step = MakeImage(31, 31, [](int c, int) { return c == 30 ? Rgb{100, 100, 100} : Rgb{}; });
    ExpectNear(QuadNormal(SurfaceImage(step.get()), 30, 10, 10, 10), Normalized({-10.0f, 1.0f, 0.0f}));
}

TEST(SurfaceMesh, RulerLabelsEveryTwoSpacings)
{
    EXPECT_EQ(AxisSpacing(1234, 800), 100);
    EXPECT_EQ(AxisSpacing(3470, 10), 300);
    EXPECT_EQ(AxisSpacing(9, 9), 0);
    EXPECT_EQ(AxisLabels(1234, 100), (std::vector<int>{200, 400, 600, 800, 1000, 1200}));
    EXPECT_EQ(AxisLabels(800, 100), (std::vector<int>{200, 400, 600}));
    EXPECT_TRUE(AxisLabels(9, 0).empty());
}

TEST(SurfaceMesh, WheelZoomsByLevels)
{
    constexpr int kWidth = 400; // smallest scale 0.0244
    WheelZoom zoom; // scale 0.1, level 0, step 12
    zoom = ApplyWheel(zoom, -120, kWidth);
    EXPECT_EQ(zoom.level, 1);
    EXPECT_FLOAT_EQ(zoom.step, 6.0f);
    EXPECT_NEAR(zoom.scale, 0.05f, 1e-6f);
    zoom = ApplyWheel(zoom, -120, kWidth);
    EXPECT_EQ(zoom.level, 2);
    EXPECT_FLOAT_EQ(zoom.step, 3.0f);
    EXPECT_NEAR(zoom.scale, 0.025f, 1e-6f);
    zoom = ApplyWheel(zoom, -120, kWidth);
    EXPECT_EQ(zoom.level, 3);
    EXPECT_FLOAT_EQ(zoom.scale, kWidth / 16384.0f);

    // Above 2 the scale stays.
    EXPECT_FLOAT_EQ(ApplyWheel({1.95f, 0, 12.0f}, 120, kWidth).scale, 1.95f);
    // The level has no bound: turning up near the smallest scales takes it below 0,
    // and the steps grow past the base.
    WheelZoom small{0.01f, -1, 12.0f};
    small = ApplyWheel(small, 120, kWidth);
    EXPECT_EQ(small.level, -2);
    EXPECT_FLOAT_EQ(small.step, 12.0f);
    small = ApplyWheel({0.01f, -2, 12.0f}, 120, kWidth);
    EXPECT_FLOAT_EQ(small.step, 24.0f);
}

TEST(SurfaceMesh, GlyphLevelsBecomeBytes)
{
    EXPECT_EQ(GlyphLevelToByte(0), 0);
    EXPECT_EQ(GlyphLevelToByte(1), 4);
    EXPECT_EQ(GlyphLevelToByte(63), 252);
    EXPECT_EQ(GlyphLevelToByte(64), 255);
}

} // namespace

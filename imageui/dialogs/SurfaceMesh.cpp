/*
 * Turns a 24-bit image into the coloured vertices of a height field and does the arithmetic for
 * its axes and zoom. BuildSurfaceMesh hands the work to a MeshBuilder, which walks the sampled
 * columns and rows, takes each height from the pixel's luma and, with lighting on, passes a normal
 * made from neighbouring samples through ShadeVertex before VertexColor picks the colour. No state
 * is kept between calls. The pixels are read in place, so the image block must outlive the
 * SurfaceImage.
 */
#include "imageui/dialogs/SurfaceMesh.h"

#include <algorithm>
#include <cmath>

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

Vec3 Normalized(Vec3 v)
{
    const float length = std::sqrt(Dot(v, v));
    return length > 0.0f ? v * (1.0f / length) : Vec3{};
}

// The pixels are taken to start right after the header, with no palette between. Rows are padded
// to 4 bytes: 5 pixels need 15, and (120 + 31) / 32 * 4 gives 16 in whole numbers.
SurfaceImage::SurfaceImage(const PackedDib* image)
    : m_width(image->biWidth), m_height(std::abs(image->biHeight)),
      m_stride(std::size_t((image->biWidth * 24 + 31) / 32) * 4),
      m_bits(reinterpret_cast<const std::uint8_t*>(image) + image->biSize)
{
}

int SurfaceImage::Luma(int column, int row) const
{
    const std::uint8_t* p = Pixel(column, row);
    const double luma = 0.587 * p[1] + 0.299 * p[2] + 0.114 * p[0];
    return int(luma < 0 ? luma - 0.5 : luma + 0.5);
}

SurfaceStats ComputeSurfaceStats(const SurfaceImage& image)
{
    SurfaceStats stats;
    if (image.Width() <= 0 || image.Height() <= 0)
        return stats;
    stats.valueMinimum = stats.valueMaximum = *image.Pixel(0, 0);
    for (int row = 0; row < image.Height(); ++row) {
        const std::uint8_t* p = image.Pixel(0, row);
        for (int i = 0; i < image.Width() * 3; ++i) {
            stats.valueMinimum = std::min<int>(stats.valueMinimum, p[i]);
            stats.valueMaximum = std::max<int>(stats.valueMaximum, p[i]);
        }
    }
    // The grid stays at 10 whatever steps the mesh uses, and a brighter pixel between the samples
    // does not count.
    for (int row = 0; row < image.Height(); row += 10)
        for (int column = 0; column < image.Width(); column += 10)
            stats.peakLuma = std::max(stats.peakLuma, image.Luma(column, row));
    return stats;
}

// The limits are 25, 33, 50 and 75 percent of 255, so 63 is still dark grey, 64 blue, 85 green,
// 128 red and 192 yellow.
Rgb BandColor(int m)
{
    if (m < 63.75)
        return {0.2f, 0.2f, 0.2f};
    if (m < 84.15)
        return {0.0f, 0.2f, 0.7f};
    if (m < 127.5)
        return {0.0f, 0.6f, 0.5f};
    if (m < 191.25)
        return {1.0f, 0.0f, 0.0f};
    return {1.0f, 1.0f, 0.0f};
}

Rgb VertexColor(const std::uint8_t* bgr, Rgb f, bool trueColor)
{
    if (trueColor)
        return {bgr[2] / 255.0f * f.r, bgr[1] / 255.0f * f.g, bgr[0] / 255.0f * f.b};
    return BandColor(std::max({bgr[0], bgr[1], bgr[2]}));
}

// The diffuse term is the cosine between normal and light, the specular one comes from the
// mirrored light direction and the eye; both are cut at 0. With the default settings a white pixel
// lit and seen along its normal gets 0.8 + 1 + 1 = 2.8 per channel, and nothing clamps that here.
ShadeTerms ShadeVertex(Vec3 p, const std::uint8_t* bgr, Vec3 n, const ShadeParams& params)
{
    const Rgb k{bgr[2] / 255.0f, bgr[1] / 255.0f, bgr[0] / 255.0f};
    const Vec3 l = Normalized(params.light - p);
    const Vec3 v = Normalized(params.eye - p);
    const float nl = Dot(n, l);
    ShadeTerms terms;
    terms.diffuse = std::max(nl, 0.0f);
    const Vec3 reflection = n * (2.0f * nl) - l;
    terms.specular = std::pow(std::max(Dot(reflection, v), 0.0f), params.shininess);
    const float s = terms.specular * (0.587f * k.g + 0.299f * k.r + 0.114f * k.b) * params.specular;
    const auto channel = [&](float c) { return c * terms.diffuse * params.diffuse + params.ambient * c + s; };
    terms.factors = {channel(k.r), channel(k.g), channel(k.b)};
    return terms;
}

namespace {

// Neighbour (column + dc × step, row + dr × step) relative to the vertex; outside
// the image the vertex's own column or row stands in.
Vec3 Neighbour(const SurfaceImage& image, int c, int r, int dc, int dr, int sh, int sv)
{
    int nc = c + dc * sh;
    int nr = r + dr * sv;
    if (nc < 0 || nc >= image.Width())
        nc = c;
    if (nr < 0 || nr >= image.Height())
        nr = r;
    return Vec3{float(nc - c), float(image.Luma(nc, nr) - image.Luma(c, r)), float(-(nr - r))};
}

// Adds the cross products of successive neighbours around the vertex; the order of the cycle
// decides which way the normal points. On a flat patch with step 1, QuadNormal's first pair (0, 0,
// -1) and (-1, 0, 0) gives (0, 1, 0), and the four pairs sum to (0, 4, 0) before normalising. A
// neighbour replaced by the vertex itself adds nothing, so a one-pixel image yields a zero normal.
Vec3 Newell(const SurfaceImage& image, int c, int r, int sh, int sv, const int (*cycle)[2], int count)
{
    Vec3 sum;
    for (int i = 0; i < count; ++i) {
        const Vec3 a = Neighbour(image, c, r, cycle[i][0], cycle[i][1], sh, sv);
        const int j = (i + 1) % count;
        const Vec3 b = Neighbour(image, c, r, cycle[j][0], cycle[j][1], sh, sv);
        sum = sum + Cross(a, b);
    }
    return Normalized(sum);
}

} // namespace

Vec3 QuadNormal(const SurfaceImage& image, int c, int r, int sh, int sv)
{
    static constexpr int kCycle[][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    return Newell(image, c, r, sh, sv, kCycle, 4);
}

// The six points are the ends of the edges that meet at a vertex when BuildCells cuts its cells
// from (c + step, r) to (c, r + step). Changing that diagonal means changing this cycle too.
Vec3 FanNormal(const SurfaceImage& image, int c, int r, int sh, int sv)
{
    static constexpr int kCycle[][2] = {{-1, 0}, {0, -1}, {1, -1}, {1, 0}, {0, 1}, {-1, 1}};
    return Newell(image, c, r, sh, sv, kCycle, 6);
}

Vec3 DiagonalNormal(const SurfaceImage& image, int c, int r, int sh, int sv)
{
    static constexpr int kCycle[][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    return Newell(image, c, r, sh, sv, kCycle, 4);
}

namespace {

class MeshBuilder
{
public:
    MeshBuilder(const SurfaceImage& image, const MeshOptions& options) : m_image(image), m_options(options)
    {
        // A step below 1 would divide by zero here and keep the sampling loops from advancing. The
        // counts round up to match those loops: width 25 with step 10 samples columns 0, 10 and
        // 20, and (25 + 9) / 10 is 3.
        m_sh = std::max(1, options.columnStep);
        m_sv = std::max(1, options.rowStep);
        m_columns = (image.Width() + m_sh - 1) / m_sh;
        m_rows = (image.Height() + m_sv - 1) / m_sv;
    }

    SurfaceMesh Build()
    {
        m_mesh.mode = m_options.mode;
        if (m_image.Width() <= 0 || m_image.Height() <= 0)
            return m_mesh;
        if (m_options.mode == RenderMode::Line)
            BuildLines();
        else
            BuildCells();
        return std::move(m_mesh);
    }

private:
    Vec3 Position(int c, int r) const { return {float(c), float(m_image.Luma(c, r)), float(-r)}; }

    void Emit(int c, int r, Vec3 normal)
    {
        const std::uint8_t* pixel = m_image.Pixel(c, r);
        const Vec3 p = Position(c, r);
        Rgb factors{1.0f, 1.0f, 1.0f};
        if (m_options.lighting)
            factors = ShadeVertex(p, pixel, normal, m_options.shade).factors;
        m_mesh.vertices.push_back({p, VertexColor(pixel, factors, m_options.trueColor)});
    }

    void BuildLines()
    {
        for (int r = 0; r < m_image.Height(); r += m_sv) {
            for (int c = 0; c < m_image.Width(); c += m_sh)
                Emit(c, r, m_options.lighting ? DiagonalNormal(m_image, c, r, m_sh, m_sv) : Vec3{});
            m_mesh.strips.push_back(m_columns);
        }
    }

    void BuildCells()
    {
        const bool quads = m_options.mode == RenderMode::Quads;
        // One normal a sampled vertex, row by row, only while the light is on.
        std::vector<Vec3> normals;
        // Neighbouring cells share vertices, so the normals are computed once and looked up by
        // sample index instead of being recomputed for each corner.
        if (m_options.lighting) {
            normals.reserve(std::size_t(m_columns) * m_rows);
            for (int r = 0; r < m_image.Height(); r += m_sv)
                for (int c = 0; c < m_image.Width(); c += m_sh)
                    normals.push_back(quads ? QuadNormal(m_image, c, r, m_sh, m_sv)
                                            : FanNormal(m_image, c, r, m_sh, m_sv));
        }
        const auto normal = [&](int c, int r) {
            return normals.empty() ? Vec3{} : normals[std::size_t(r / m_sv) * m_columns + std::size_t(c / m_sh)];
        };
        const auto corner = [&](int c, int r) { Emit(c, r, normal(c, r)); };
        // A cell is made only when its far corner lies inside the image. With width 25 and step 10
        // the cells start at 0 and 10, and columns 21 to 24 are not drawn; an image no larger than
        // one step gives no vertices.
        for (int r = 0; r + m_sv < m_image.Height(); r += m_sv) {
            for (int c = 0; c + m_sh < m_image.Width(); c += m_sh) {
                if (quads) {
                    corner(c, r);
                    corner(c + m_sh, r);
                    corner(c + m_sh, r + m_sv);
                    corner(c, r + m_sv);
                } else {
                    // Both triangles share the diagonal but wind in opposite directions, so face
                    // culling would drop one of them.
                    corner(c, r);
                    corner(c + m_sh, r);
                    corner(c, r + m_sv);
                    corner(c + m_sh, r);
                    corner(c, r + m_sv);
                    corner(c + m_sh, r + m_sv);
                }
            }
        }
    }

    const SurfaceImage& m_image;
    const MeshOptions& m_options;
    SurfaceMesh m_mesh;
    int m_sh = 1;
    int m_sv = 1;
    int m_columns = 0;
    int m_rows = 0;
};

} // namespace

SurfaceMesh BuildSurfaceMesh(const SurfaceImage& image, const MeshOptions& options)
{
    return MeshBuilder(image, options).Build();
}

// For a longer side of 3470, d is 347 and unit grows to 100, giving 300. A side below 10 gives 0,
// for which AxisLabels returns no labels.
int AxisSpacing(int width, int height)
{
    int d = std::max(width, height) / 10;
    int unit = 1;
    while (d / unit >= 10)
        unit *= 10;
    return d - d % unit;
}

std::vector<int> AxisLabels(int length, int spacing)
{
    std::vector<int> labels;
    if (spacing <= 0)
        return labels;
    // Length 3470 with spacing 300 gives 600, 1200, 1800, 2400 and 3000. A spacing of 0 would
    // never end this loop, hence the check above.
    for (int v = 2 * spacing; v < length; v += 2 * spacing)
        labels.push_back(v);
    return labels;
}

// A negative delta shrinks the scale. From 0.1 at level 0 with delta -120 and base 12, t is 0.1,
// so the level becomes 1, the step 6 and the scale 0.05; a full step would have reached 0. The
// next such turn uses step 3 and would give 0.025, but a view 800 wide stops it at about 0.049.
WheelZoom ApplyWheel(WheelZoom zoom, int delta, int viewWidth, float base)
{
    if (delta == 0)
        return zoom;
    const float smallest = float(viewWidth) / (2.0f * 8192.0f);
    const float t = base / float(std::abs(delta));
    float step = base;
    if (zoom.scale <= t && delta < 0) {
        zoom.level += 1;
        step = std::max(base / std::pow(2.0f, float(zoom.level)), 3.0f);
    } else if (zoom.scale <= t / 2 && delta > 0) {
        zoom.level -= 1;
        step = std::max(base / std::pow(2.0f, float(zoom.level + 2)), 3.0f);
    }
    zoom.step = step;
    const float next = std::max(zoom.scale + step / float(delta), smallest);
    // A scale beyond 2 is refused, not cut to 2: the old scale stays, though level and step have
    // already been updated.
    if (next <= 2.0f)
        zoom.scale = next;
    return zoom;
}

std::uint8_t GlyphLevelToByte(int level)
{
    // 64 * 4 is 256, which would wrap to 0 in a byte and turn full ink black.
    if (level >= 64)
        return 255;
    return std::uint8_t(std::max(0, level) * 4);
}

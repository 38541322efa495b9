#pragma once
// The geometry and colours of the 3D surface plot, without a window or a GL
// context: the image's statistics, the sampled mesh of each render mode with its
// per-vertex colours and shading, the Newell normals, the intensity bands, the axis
// spacing and labels, and the wheel's zoom arithmetic. The view hands the mesh to
// OpenGL as it is.

#include "imaging/PackedDib.h"

#include <cstdint>
#include <vector>

struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, float s);
float Dot(Vec3 a, Vec3 b);
Vec3 Cross(Vec3 a, Vec3 b);
// The unit vector along `v`; a zero vector stays zero.
Vec3 Normalized(Vec3 v);

struct Rgb
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

// A 24-bit image as the surface reads it: bottom-up rows, blue, green, red.
class SurfaceImage
{
public:
    explicit SurfaceImage(const PackedDib* image);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Row 0 is the bottom row of the picture.
    const std::uint8_t* Pixel(int column, int row) const
    {
        return m_bits + std::size_t(row) * m_stride + std::size_t(column) * 3;
    }
    // 0.587 G + 0.299 R + 0.114 B, rounded half away from zero.
    int Luma(int column, int row) const;

private:
    int m_width;
    int m_height;
    std::size_t m_stride;
    const std::uint8_t* m_bits;
};

struct SurfaceStats
{
    int valueMinimum = 0;   // smallest blue, green or red byte
    int valueMaximum = 0;
    int peakLuma = 0;       // over every 10th pixel of every 10th row
};
SurfaceStats ComputeSurfaceStats(const SurfaceImage& image);

// The colour of a vertex: the pixel's colour times the three factors, or without
// true colour the intensity band of its largest channel.
Rgb BandColor(int maximumChannel);
Rgb VertexColor(const std::uint8_t* bgr, Rgb factors, bool trueColor);

struct ShadeParams
{
    float ambient = 1.0f;
    float shininess = 1.0f;
    float specular = 1.0f;
    float diffuse = 0.8f;
    Vec3 light;
    Vec3 eye;
};
struct ShadeTerms
{
    float diffuse = 0.0f;
    float specular = 0.0f;
    Rgb factors;
};
// The light's effect on a vertex at `position` with colour bgr and unit normal n.
ShadeTerms ShadeVertex(Vec3 position, const std::uint8_t* bgr, Vec3 normal, const ShadeParams& params);

// The normals of a sampled vertex from its neighbours one step away (a neighbour
// outside the image takes the vertex's own column or row): the quad cycle, the
// six-point fan of the triangulation and the diagonal cycle of the Line mode, which
// runs the other way round (a flat patch gives -y there, +y in the other two).
Vec3 QuadNormal(const SurfaceImage& image, int column, int row, int columnStep, int rowStep);
Vec3 FanNormal(const SurfaceImage& image, int column, int row, int columnStep, int rowStep);
Vec3 DiagonalNormal(const SurfaceImage& image, int column, int row, int columnStep, int rowStep);

enum class RenderMode
{
    Line = 0,
    Quads = 1,
    Triangle = 2,
};

struct MeshVertex
{
    Vec3 position;   // (column, luma, -row)
    Rgb color;
};
struct SurfaceMesh
{
    // Line: one strip per sampled row (strips holds their lengths); Quads: four
    // vertices a quad; Triangle: three a triangle.
    RenderMode mode = RenderMode::Quads;
    std::vector<MeshVertex> vertices;
    std::vector<int> strips;
};
struct MeshOptions
{
    RenderMode mode = RenderMode::Quads;
    int columnStep = 10;
    int rowStep = 10;
    bool trueColor = true;
    bool lighting = false;
    ShadeParams shade;
};
SurfaceMesh BuildSurfaceMesh(const SurfaceImage& image, const MeshOptions& options);

// The ruler spacing d: max(W, H) / 10 cut to its leading digit (347 -> 300).
int AxisSpacing(int width, int height);
// The labelled values of a ruler of `length`: 2d, 4d, ... below the length.
std::vector<int> AxisLabels(int length, int spacing);

// The wheel's zoom: level and step change near the smallest scales, the scale never
// goes below the view's width / 16384 and never above 2.
struct WheelZoom
{
    float scale = 0.1f;
    int level = 0;
    float step = 12.0f;
};
WheelZoom ApplyWheel(WheelZoom zoom, int delta, int viewWidth, float baseStep = 12.0f);

// A grey level 0 .. 64 of a rasterised glyph as a texture byte: 64 is 255, any
// other level v is 4v.
std::uint8_t GlyphLevelToByte(int level);

#pragma once
// The 3D surface plot: a 24-bit image drawn as a height field with OpenGL 1.x,
// every sampled pixel a vertex whose height is its luma, as lines, quads or
// triangles, in its own colours or four intensity bands, optionally shaded per
// vertex by a light of its own, with rulers and letters for the three axes. The
// surface dialog owns it, forwards the mouse and the wheel to it, and it and its
// option pages set the public fields below, then invalidate.
//
// The view reads a private copy of the image that its creator made and frees.

#include "imaging/PackedDib.h"
#include "imageui/dialogs/SurfaceMesh.h"

#include <QOpenGLWidget>
#include <QRect>

#include <array>

class C3DSurface : public QOpenGLWidget
{
public:
    explicit C3DSurface(const PackedDib* image, QWidget* parent = nullptr);
    ~C3DSurface() override;

    // Every default back, turn and tilt 0; the next paint sets the viewport, adds the
    // initial angles and makes the glyph textures again.
    void ResetView();
    // A mouse move (owner coordinates): turns while turning, else pans while panning.
    void TrackMouse(int x, int y);
    void Invalidate() { update(); }

    const SurfaceImage& Image() const { return m_image; }
    int ImageWidth() const { return m_image.Width(); }
    int ImageHeight() const { return m_image.Height(); }
    // The viewport of the last setup (x, y, width, height).
    QRect Viewport() const { return m_viewport; }
    // The scene's mesh as the current settings sample it.
    SurfaceMesh Mesh() const;

    // What the image gives.
    int valueMinimum = 0;
    int valueMaximum = 0;
    int peakLuma = 0;

    int rowStep = 10;
    int columnStep = 10;
    int wheelLevel = 0;
    static constexpr int kDefaultColumnStep = 10;
    static constexpr int kDefaultRowStep = 10;
    static constexpr int kDefaultWheelLevel = 0;
    float background = 1.0f;
    float scale = 0.1f;
    float wheelStep = 12.0f;
    float heightFactor = 2.0f;
    float ambient = 1.0f;
    float shininess = 1.0f;
    float specular = 1.0f;
    float diffuse = 0.8f;
    float turn = 0.0f;
    float tilt = 0.0f;
    float initialTurn = 10.0f;
    float initialTilt = -44.0f;
    static constexpr float kViewportWidth = 8192.0f;
    float viewportHeight = 0.0f;
    static constexpr float kDefaultAmbient = 1.0f;
    static constexpr float kDefaultSpecular = 1.0f;
    static constexpr float kDefaultShininess = 1.0f;
    static constexpr float kDefaultDiffuse = 0.8f;
    static constexpr float kDefaultInitialTurn = 10.0f;
    static constexpr float kDefaultInitialTilt = -44.0f;
    static constexpr float kDefaultHeightFactor = 2.0f;
    static constexpr float kDefaultWheelStep = 12.0f;
    static constexpr float kDefaultBackground = 1.0f;
    static constexpr float kDefaultScale = 0.1f;
    bool trueColor = true;
    bool filled = true;
    bool setupPending = true;
    bool glyphsReady = false;
    bool turning = false;
    bool panning = false;
    bool lighting = false;
    bool axesShown = false;
    static constexpr bool kDefaultTrueColor = true;
    static constexpr bool kDefaultFilled = true;
    static constexpr bool kDefaultLighting = false;
    static constexpr bool kDefaultAxesShown = false;
    int lastTurnX = 0;
    int lastTurnY = 0;
    int lastPanX = 0;
    int lastPanY = 0;
    int panX = 0;
    int panY = 0;
    Vec3 lightPosition;
    Vec3 eyePosition;
    int renderMode = 1;
    static constexpr int kDefaultRenderMode = 1;

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void MakeGlyphTextures();
    void DeleteGlyphTextures();
    void DrawMesh() const;
    void DrawAxes() const;
    void DrawRuler(int length, char letter, float tx, float ty, int spacing) const;
    void DrawGlyphText(const char* text, float x, float y, float z, float tx, float ty, float grey) const;
    void ResetPositions();

    SurfaceImage m_image;
    QRect m_viewport;
    // The texture of each glyph character, in the order of kGlyphCharacters.
    std::array<unsigned, 13> m_glyphTextures{};
};

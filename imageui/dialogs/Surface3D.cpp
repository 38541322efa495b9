/*
 * Draws an image as a 3D surface with fixed-function OpenGL, taking heights from the pixel values.
 * ResetView and TrackMouse change the view's fields and request a repaint; paintGL turns those
 * fields into a viewport and a matrix, then draws the axes, if shown, and the mesh. Two flags put
 * work off until a paint, when the GL context is current: setupPending for the viewport and
 * starting angles, glyphsReady for the label textures.
 */
#include "imageui/dialogs/Surface3D.h"

#include "imageui/dialogs/SurfaceGlyphs.h"

#include <QSurfaceFormat>

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr float kRulerGrey = 0.46875f;
constexpr float kTickGrey = 0.90625f;

// The compatibility profile is required: glBegin, the matrix stack, GL_QUADS and GL_LUMINANCE do
// not exist in a core profile.
QSurfaceFormat SurfaceFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setDepthBufferSize(24);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return format;
}

void Vertex(Vec3 p) { glVertex3f(p.x, p.y, p.z); }

} // namespace

C3DSurface::C3DSurface(const PackedDib* image, QWidget* parent) : QOpenGLWidget(parent), m_image(image)
{
    setFormat(SurfaceFormat());
    const SurfaceStats stats = ComputeSurfaceStats(m_image);
    valueMinimum = stats.valueMinimum;
    valueMaximum = stats.valueMaximum;
    peakLuma = stats.peakLuma;
    ResetPositions();
    // The owner takes the mouse and the wheel over the view.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Textures can be deleted only while their context is current, so this happens before the base
// class destructor runs. A widget that was never shown has no context and no textures.
C3DSurface::~C3DSurface()
{
    if (context()) {
        makeCurrent();
        DeleteGlyphTextures();
        doneCurrent();
    }
}

// Light and eye share one point, at half the image's sides in whole pixels and at peakLuma: 641 x
// 480 gives x 320 and z 240. peakLuma must be known before the call.
void C3DSurface::ResetPositions()
{
    const float x = float(m_image.Width() / 2);
    const float z = float(m_image.Height() / 2);
    lightPosition = {x, float(peakLuma), z};
    eyePosition = lightPosition;
}

void C3DSurface::ResetView()
{
    columnStep = kDefaultColumnStep;
    rowStep = kDefaultRowStep;
    wheelLevel = kDefaultWheelLevel;
    background = kDefaultBackground;
    scale = kDefaultScale;
    wheelStep = kDefaultWheelStep;
    heightFactor = kDefaultHeightFactor;
    ambient = kDefaultAmbient;
    specular = kDefaultSpecular;
    shininess = kDefaultShininess;
    diffuse = kDefaultDiffuse;
    initialTurn = kDefaultInitialTurn;
    initialTilt = kDefaultInitialTilt;
    trueColor = kDefaultTrueColor;
    filled = kDefaultFilled;
    lighting = kDefaultLighting;
    axesShown = kDefaultAxesShown;
    renderMode = kDefaultRenderMode;
    panX = 0;
    panY = 0;
    // Both angles must return to 0 because the pending setup adds the initial angles to them
    // instead of assigning.
    turn = 0.0f;
    tilt = 0.0f;
    ResetPositions();
    setupPending = true;
    glyphsReady = false;
    update();
}

// Applies the movement since the last call, one degree per pixel when turning. The last positions
// must hold the drag's start before the first call, or the view jumps. They advance even at a
// limit: from a turn of 85, 10 pixels to the left stop at 90, and moving back takes effect at
// once.
void C3DSurface::TrackMouse(int x, int y)
{
    if (turning) {
        turn = std::clamp(turn + float(lastTurnX - x), -90.0f, 90.0f);
        tilt = std::clamp(tilt + float(lastTurnY - y), -90.0f, -10.0f);
        lastTurnX = x;
        lastTurnY = y;
        update();
    } else if (panning) {
        panX += x - lastPanX;
        panY += y - lastPanY;
        lastPanX = x;
        lastPanY = y;
        update();
    }
}

// renderMode is a plain number, clamped before the cast so that 7, for example, gives mode 2.
SurfaceMesh C3DSurface::Mesh() const
{
    MeshOptions options;
    options.mode = RenderMode(std::clamp(renderMode, 0, 2));
    options.columnStep = columnStep;
    options.rowStep = rowStep;
    options.trueColor = trueColor;
    options.lighting = lighting;
    options.shade.ambient = ambient;
    options.shade.shininess = shininess;
    options.shade.specular = specular;
    options.shade.diffuse = diffuse;
    options.shade.light = lightPosition;
    options.shade.eye = eyePosition;
    return BuildSurfaceMesh(m_image, options);
}

void C3DSurface::initializeGL() {}

void C3DSurface::paintGL()
{
    const int w = m_image.Width();
    const int h = m_image.Height();
    if (w <= 0 || h <= 0)
        return;
    // A uniform image has no value span: one unit keeps the scale finite, so the
    // flat surface and the axes are drawn.
    const int span = std::max(1, valueMaximum - valueMinimum);
    // Width and depth are scaled to the same length, which makes the base square; the viewport
    // restores the shape, being 0.75 times as high as wide for 640 x 480. The value span becomes
    // scale / heightFactor high.
    const float sx = scale / float(w);
    const float sy = scale / (float(span) * heightFactor);
    const float sz = scale / float(h);

    // Must run once per reset: left pending, it would add the initial angles again at every paint.
    // The viewport is centred in device pixels, so one that is 200 pixels wider than the widget
    // starts at x = -100.
    if (setupPending) {
        viewportHeight = float(h) * kViewportWidth / float(w);
        const qreal ratio = devicePixelRatio();
        const float right = float(width() * ratio);
        const float bottom = float(height() * ratio);
        m_viewport = QRect(int(-(kViewportWidth - right) / 2), int(-(viewportHeight - bottom) / 2),
                           int(kViewportWidth), int(viewportHeight));
        turn += initialTurn;
        tilt += initialTilt;
        setupPending = false;
    }
    if (!glyphsReady) {
        MakeGlyphTextures();
        glyphsReady = true;
    }
    // Qt sets its own viewport before every paint; the view keeps the one of its setup.
    glViewport(m_viewport.x(), m_viewport.y(), m_viewport.width(), m_viewport.height());
    // The projection stays the identity, so there is no perspective and whatever ends up outside
    // -1..1 is clipped.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);

    glClearColor(background, background, background, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glPushMatrix();
    glEnable(GL_DEPTH_TEST);
    // Vertices go through these calls from last to first: scaled, centred, tilted, turned, then
    // panned, so a pan follows the screen at any angle. Screen y grows downward, hence the minus.
    // The second translation centres x over 0..w, z over -h..0 and the values about their middle.
    glTranslatef(float(panX) * 0.5f * sx, -float(panY) * 0.5f * sz, 0.0f);
    glRotatef(turn, 0.0f, 1.0f, 0.0f);
    glRotatef(tilt, 1.0f, 0.0f, 0.0f);
    glTranslatef(-float(w) * 0.5f * sx, -float(valueMinimum + valueMaximum) * 0.5f * sy, float(h) * 0.5f * sz);
    glScalef(sx, sy, sz);

    glLineWidth(1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, filled ? GL_FILL : GL_LINE);
    if (axesShown && glyphsReady) {
        DrawAxes();
        // The mesh keeps the line width and polygon mode chosen above.
        glLineWidth(1.0f);
        glPolygonMode(GL_FRONT_AND_BACK, filled ? GL_FILL : GL_LINE);
    }
    DrawMesh();
    glPopMatrix();
    glFlush();
}

// In Line mode the strip lengths cut up the vertex list in order: lengths 3 and 2 take vertices 0
// to 2 and 3 to 4, so their sum must not exceed the list. The other modes send the whole list,
// four or three vertices to a shape.
void C3DSurface::DrawMesh() const
{
    const SurfaceMesh mesh = Mesh();
    const auto send = [](const MeshVertex& v) {
        glColor3f(v.color.r, v.color.g, v.color.b);
        Vertex(v.position);
    };
    if (mesh.mode == RenderMode::Line) {
        std::size_t next = 0;
        for (int length : mesh.strips) {
            glBegin(GL_LINE_STRIP);
            for (int i = 0; i < length; ++i)
                send(mesh.vertices[next++]);
            glEnd();
        }
        return;
    }
    glBegin(mesh.mode == RenderMode::Quads ? GL_QUADS : GL_TRIANGLES);
    for (const MeshVertex& v : mesh.vertices)
        send(v);
    glEnd();
}

// Draws along x from 0 up to length, with the plate and labels below. For a spacing d of 100,
// ticks are 14 long at 0 and 100, 7 at 50 and 150, and 3 at the other multiples of 10.
void C3DSurface::DrawRuler(int length, char letter, float tx, float ty, int d) const
{
    const GlyphMetrics& x = *FindGlyph('X');
    glColor3f(kRulerGrey, kRulerGrey, kRulerGrey);
    glBegin(GL_QUADS);
    glVertex3f(0, 0, 0);
    glVertex3f(float(length), 0, 0);
    glVertex3f(float(length), -14, 0);
    glVertex3f(0, -14, 0);
    glEnd();
    glLineWidth(3.0f);
    glColor3f(kTickGrey, kTickGrey, kTickGrey);
    glBegin(GL_LINES);
    const auto tick = [](int at, float to) {
        glVertex3f(float(at), 0, 0);
        glVertex3f(float(at), to, 0);
    };
    // A walk whose spacing is 0 is skipped.
    if (d > 0)
        for (int v = 0; v < length; v += d)
            tick(v, -14);
    if (d / 2 > 0)
        for (int v = d / 2; v < length; v += d)
            tick(v, -7);
    // This condition means d is at least 10, so the remainder by d / 2 cannot divide by zero.
    if (d / 10 > 0)
        for (int v = 0; v < length; v += d / 10)
            if (v % (d / 2) != 0)
                tick(v, -3);
    glEnd();
    const char text[2] = {letter, 0};
    DrawGlyphText(text, 3.0f * float(x.boxWidth) * tx, -30, 0, tx, ty, kRulerGrey);
    for (int v : AxisLabels(length, d)) {
        const QByteArray label = QByteArray::number(v);
        // Centres the label roughly, by whole X widths: 100 and 50 start about one width left of
        // their tick, 5 right at it.
        const float offset = float(int(float(label.size() / 2) * float(x.boxWidth) * tx));
        DrawGlyphText(label.constData(), float(v) - offset, -30, 0, tx, ty, kRulerGrey);
    }
}

void C3DSurface::DrawAxes() const
{
    const int w = m_image.Width();
    const int h = m_image.Height();
    const int d = AxisSpacing(w, h);
    // The rulers lean with the view: 60 degrees at a tilt of -90, 30 degrees at -10.
    const float psi = 26.25f - 0.375f * tilt;
    const GlyphMetrics& x = *FindGlyph('X');
    const float tx = float(d) * 0.1f / float(x.boxWidth);
    const float ty = 9.8f / float(x.boxHeight);

    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POLYGON_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    glPushMatrix();
    glTranslatef(0, 0, -float(h));
    glPushMatrix();
    glRotatef(psi, 1, 0, 0);
    DrawRuler(w, 'X', tx, ty, d);
    glPopMatrix();

    glPushMatrix();
    glTranslatef(float(w), 0, 0);
    // Sends the ruler's own x along +z, so it runs from -h to 0.
    glRotatef(-90, 0, 1, 0);
    glRotatef(psi, 1, 0, 0);
    DrawRuler(h, 'Z', tx, ty, d);
    glPopMatrix();

    // The value ruler's x points up y after the quarter turn. For d = 100, ticks are 25 long at
    // multiples of 50, 12 at the other multiples of 25, and 6 at the remaining steps of 5.
    const int j = d / 4;
    glPushMatrix();
    glRotatef(90, 0, 0, 1);
    glRotatef(20, 1, 0, 0);
    glColor3f(kRulerGrey, kRulerGrey, kRulerGrey);
    glBegin(GL_QUADS);
    glVertex3f(0, 0, 0);
    glVertex3f(255, 0, 0);
    glVertex3f(255, float(j), 0);
    glVertex3f(0, float(j), 0);
    glEnd();
    glLineWidth(3.0f);
    glColor3f(kTickGrey, kTickGrey, kTickGrey);
    glBegin(GL_LINES);
    for (int v = 0; v < 255; v += 5) {
        const int length = v % 50 == 0 ? j : v % 25 == 0 ? d / 8 : d / 16;
        glVertex3f(float(v), 0, 0);
        glVertex3f(float(v), float(length), 0);
    }
    glEnd();
    // tx and ty change places because the turned text has its width along the value axis.
    DrawGlyphText("Y", 0, float(2 * j + 2), 0, ty, tx, kRulerGrey);
    DrawGlyphText("100", 100, float(2 * j + 2), 0, ty, tx, kRulerGrey);
    DrawGlyphText("200", 200, float(2 * j + 2), 0, ty, tx, kRulerGrey);
    glPopMatrix();
    glPopMatrix();

    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_BLEND);
}

// A character without a glyph is skipped and takes no room. The blend weighs each texel by its own
// brightness, so black ones leave the picture behind them unchanged.
void C3DSurface::DrawGlyphText(const char* text, float x, float y, float z, float tx, float ty, float grey) const
{
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
    for (const char* c = text; *c; ++c) {
        const GlyphMetrics* g = FindGlyph(*c);
        if (!g)
            continue;
        const float left = x + float(g->originX) * tx;
        const float bottom = y - float(g->boxHeight - g->originY) * ty;
        const float top = bottom + float(g->boxHeight) * ty;
        const float right = left + float(g->boxWidth) * tx;
        glBindTexture(GL_TEXTURE_2D, m_glyphTextures[std::size_t(g->texture - 1)]);
        glColor3f(grey, grey, grey);
        glBegin(GL_QUADS);
        glTexCoord2d(0, 0);
        glVertex3f(left, top, z);
        glTexCoord2d(0, 1);
        glVertex3f(left, bottom, z);
        glTexCoord2d(1, 1);
        glVertex3f(right, bottom, z);
        glTexCoord2d(1, 0);
        glVertex3f(right, top, z);
        glEnd();
        // The advance is divided by 64 and then tightened by 0.8: 640 gives 10, so the next
        // character starts 8 tx further on.
        x += float(g->advance / 64) * tx * 0.8f;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

// Needs the context current. Slot i holds kGlyphCharacters[i] while DrawGlyphText looks it up as
// g->texture - 1, so the two orders must agree. Old textures go first, or a rebuild would leak
// them.
void C3DSurface::MakeGlyphTextures()
{
    DeleteGlyphTextures();
    const QFont font = SurfaceLabelFont();
    for (std::size_t i = 0; i < m_glyphTextures.size(); ++i) {
        const char character = kGlyphCharacters[i];
        const GlyphMetrics* g = FindGlyph(character);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        m_glyphTextures[i] = texture;
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // With the default alignment of 4, GL would expect 12 bytes for a 10-pixel row.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const std::vector<std::uint8_t> bytes = RasterizeGlyph(character, font);
        if (!bytes.empty())
            glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, g->boxWidth, g->boxHeight, 0, GL_LUMINANCE,
                         GL_UNSIGNED_BYTE, bytes.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }
}

// Needs the context current. Zeroing the names makes a second call delete nothing.
void C3DSurface::DeleteGlyphTextures()
{
    for (unsigned& texture : m_glyphTextures) {
        if (texture) {
            const GLuint name = texture;
            glDeleteTextures(1, &name);
        }
        texture = 0;
    }
}

#pragma once
// The drawing tools of the measurement layers: one instance of each in the
// program's MeasureToolSet, chosen by the current measurement kind. They turn the view's mouse and keys into new
// objects and into selection edits on the view's layer set.

#include "view/ViewTools.h"

#include <QPoint>
#include <QRect>

#include <vector>

class MeasureToolSet;
class MeasurementCursors;
class Shape;

// MK_ key flags of object operations, from the keyboard state of an event.
constexpr unsigned MK_SHIFT = 0x4;
constexpr unsigned MK_CONTROL = 0x8;
unsigned KeyFlags(Qt::KeyboardModifiers modifiers);

// The base of every measurement tool: the object it is creating, the cancel on the
// right button, and the keys (Delete, Ctrl+A, arrows).
class CMeasureTool : public CTool
{
public:
    CMeasureTool();
    ~CMeasureTool() override;
    CMeasureTool(const CMeasureTool&) = delete;
    CMeasureTool& operator=(const CMeasureTool&) = delete;

    void OnRButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    bool OnKeyDown(LayerSet* set, QWidget* view, int key, int repeat, Qt::KeyboardModifiers flags) override;

    // The object this tool is creating; it already lives in the current layer.
    Shape* pending = nullptr;
    // The set this tool belongs to, which lends it the other tools, its tool choice
    // and its cursors and ends the interactions of them all; null for a tool on
    // its own.
    MeasureToolSet* owner = nullptr;

    // The owner's cursors; a tool on its own has none loaded.
    const MeasurementCursors& Cursors() const;
    // The drawing cursor of the "Cursor" setting over the view.
    void SetDrawingCursor(QWidget* view) const;

    // The kind chosen in the set's tool choice (0 for a tool on its own), which the
    // tool narrows to what it draws; the tool changes it as it goes.
    int Kind() const;
    void SetKind(int kind);
};

// One click makes a finished point with the point defaults.
class CPointTool : public CMeasureTool
{
public:
    void OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void OnMouseMove(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
};

// Selects, moves, reshapes and relabels objects, and selects with a rubber band.
class CSelectTool : public CMeasureTool
{
public:
    enum SelectDrag : int
    {
        DragNone = 0,
        DragBand = 1,
        DragObjects = 2,
        DragHandle = 3,
        DragPart = 4,
        DragLabel = 5,
    };

    void OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void OnLButtonUp(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void OnMouseMove(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void DrawOverlayDC(LayerSet* set, QPainter* dc) override;

    // Ends a drag on the set as a release would, selecting what the band holds.
    void EndInteraction(LayerSet* set);
    int Drag() const { return m_drag; }
    bool ButtonDown() const { return m_buttonDown; }
    // The band in client pixels, normalised.
    QRect Band() const;

private:
    void SetDrag(int drag, bool buttonDown);
    void Hover(LayerSet* set, QWidget* view, const QPoint& point, const QPoint& imagePoint);
    void Finish(LayerSet* set, QWidget* view);

    int m_drag = DragNone;
    bool m_buttonDown = false;
    bool m_bandShown = false;
    int m_handle = 0;
    int m_labelPart = 0;
    unsigned m_pressFlags = 0;
    QPoint m_last;
    QPoint m_bandStart;
    QPoint m_bandEnd;
    LayerSet* m_set = nullptr;
};

// Two clicks make a rectangle, an ellipse, a line or an arrow: the first places
// both corners, moves track the second, the next click finishes it.
class CRectTool : public CMeasureTool
{
public:
    void OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void OnMouseMove(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
};

// Three clicks make a three-point line: the ends of the measured line, then the
// point that places its dimension line.
class CLine3pTool : public CMeasureTool
{
public:
    void OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void OnMouseMove(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;

    // 0 arbitrary, 1 horizontal, 2 vertical.
    int lineKind = 0;
};

class CHLine3pTool : public CLine3pTool
{
public:
    CHLine3pTool() { lineKind = 1; }
};

class CVLine3pTool : public CLine3pTool
{
public:
    CVLine3pTool() { lineKind = 2; }
};

// Circles, arcs, annuli and circle pairs: the first click places the first points,
// every further click fixes the moving point until the object has all of them.
class CCircleTool : public CMeasureTool
{
public:
    void OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void OnMouseMove(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
};

// Angles of three points (first arm end, vertex, second arm end) or of four (the
// ends of two lines), one click each.
class CAngleTool : public CMeasureTool
{
public:
    void OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void OnMouseMove(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
};

// Parallel and perpendicular lines, their lists and the two line comparisons: a
// click per point under the constraints of the kind. The list kinds take clicks
// until the right button ends them.
class CLine2Tool : public CMeasureTool
{
public:
    void OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void OnMouseMove(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void OnRButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
};

// Polygons, curves, multipoint lines, hollowness objects, three-point rectangles
// and fitted ellipses: a vertex per click (the last one follows the mouse) or, for
// the freehand kinds, a vertex on every long enough move while the button is held.
// The right button ends an outline or removes a vertex of the selected polygon.
class CPolyTool : public CMeasureTool
{
public:
    void OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void OnLButtonUp(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void OnMouseMove(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void OnRButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    bool OnKeyDown(LayerSet* set, QWidget* view, int key, int repeat, Qt::KeyboardModifiers flags) override;

    bool buttonDown = false;
    // The window point of the last vertex placed; (-1, -1) after a kind is chosen.
    QPoint lastClick{-1, -1};
};

// Two clicks span a text's box; the text dialog then asks for its text, and an
// empty text or Cancel takes the object away again.
class CTextTool : public CMeasureTool
{
public:
    void OnLButtonDown(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
    void OnMouseMove(LayerSet* set, QWidget* view, Qt::KeyboardModifiers flags, const QPoint& point) override;
};

// The client point lies on the image of the window's set; otherwise the arrow
// cursor is set.
bool IsPointInImage(const QPoint& windowPoint, QWidget* window);
// The beep of a press outside the image.
void ToolBeep();

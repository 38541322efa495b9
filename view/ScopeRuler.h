#pragma once
// A ruler along the top or down the left of an image or live view. It keeps the
// zoom, the calibration, the origin of the image on it and the cursor marker, as
// the frame passes them on from the view.

#include "platform/PostedMessage.h"
#include "view/ViewKind.h"

#include <QPoint>
#include <QWidget>

#include <climits>
#include <vector>

class CScopeFrame;
class CScopeView;

class CScopeRuler : public MessageReceiver<QWidget>
{
public:
    enum Orientation
    {
        Horizontal = 0, // along the top
        Vertical = 1,   // down the left
    };
    // The origin before the view has reported one.
    static constexpr int kUnknownOrigin = INT_MIN;

    CScopeRuler(Orientation orientation, ViewKind kind, CScopeFrame* frame, CScopeView* view);

    Orientation GetOrientation() const { return m_orientation; }
    ViewKind Kind() const { return m_kind; }

    void SetZoom(int num, int den);
    int ZoomNumerator() const { return m_zoomNum; }
    int ZoomDenominator() const { return m_zoomDen; }
    void SetResolution(double resolution);
    double Resolution() const { return m_resolution; }
    QPoint Origin() const { return QPoint(m_originX, m_originY); }
    bool IsCursorShown() const { return m_cursorShown; }
    QPoint CursorPosition() const { return m_cursor; }

    // WM_USER+200 (origin) and WM_USER+201 (cursor marker, screen coordinates).
    LRESULT OnMessage(Message& m) override;

    bool IsDragging() const { return m_dragging; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Grid lines can be dragged out of the rulers in grid style 2 only.
    bool GridMouseActive() const;
    // The ruler position (along it) of the image origin: x + R on the horizontal
    // ruler, y on the vertical one.
    int Base() const;
    void DrawTicks(QPainter& painter, const QRect& clip);
    void DrawLabel(QPainter& painter, const QRect& clip, int position, const QString& text, int exponent, bool zero);
    void DrawMarkers(QPainter& painter);
    void DrawMarker(QPainter& painter, int position);
    // Ruler positions of the grid lines that cross this ruler.
    std::vector<int> GridLinePositions() const;
    // What lies under a ruler point: -2 nothing, -1 the inner start, else the
    // number of the grid line among those shown.
    int HitTest(const QPoint& point) const;
    int Along(const QPoint& point) const { return m_orientation == Horizontal ? point.x() : point.y(); }
    int ToScreen(int along) const;
    int FromScreen(int screen) const;
    QRect MarkerBand(int position) const;
    void EndDrag(bool place);
    void ShowRulerMenu(const QPoint& screen);

    void SetOrigin(int x, int y);
    void SetCursorMarker(int screenX, int screenY);
    QRect CursorBand() const;

    Orientation m_orientation;
    ViewKind m_kind;
    CScopeFrame* m_frame;
    CScopeView* m_view;
    int m_zoomNum = 1;
    int m_zoomDen = 1;
    double m_resolution = 0.0; // <= 0: uncalibrated
    int m_originX = kUnknownOrigin;
    int m_originY = kUnknownOrigin;
    QPoint m_cursor;
    bool m_cursorShown = false;
    bool m_dragging = false;
    int m_dragPosition = 0; // along the ruler
    int m_dragIndex = -1;
};

#pragma once
// The grid a view draws over its picture: the style (none, automatic, manual lines
// or divided), the manual lines and the divide record, the line dragged out of a
// ruler, the presets and the Grid menu's commands. The view owns one, asks it to
// draw and hands it the rulers' drags; the style and the lines are kept in the
// profile under ("Ruler", "Grid") and ("Ruler", "GridLineV2").

#include "view/GridLine.h"
#include "view/ViewCollaborator.h"

#include <QPen>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

class QPainter;

class ViewZoom;

class ViewGrid : private ViewCollaborator
{
public:
    // Reads the style from the profile.
    // `zoom` is the view's: the overlay maps its image points with it.
    ViewGrid(CScopeView& view, const ViewZoom& zoom);

    // The Grid menu's commands, registered on the view.
    void RegisterCommands();
    // The lines of styles 2 and 3 as the profile holds them; a style keeps only
    // the records it shows.
    void LoadLines();

    int GridStyle() const { return m_style; }
    const std::vector<GridLine>& GridLines() const { return m_lines; }
    // Sets the grid style (0 none, 1 automatic, 2 manual lines, 3 divided), keeping
    // only the records the style shows, writes ("Ruler", "Grid") and repaints.
    void SetGridStyle(int style);
    // Writes the grid lines to ("Ruler", "GridLineV2").
    void SaveGridLines();
    // Replaces the grid lines (a preset, Divide); the caller stores them.
    void SetGridLines(std::vector<GridLine> lines) { m_lines = std::move(lines); }
    // Whether the grid draws anything now.
    bool IsShown() const;

    // Screen positions (x, or y) of the vertical (horizontal) lines inside the
    // image; false when there is none.
    bool GetVerticalGridLines(std::vector<int>& positions) const;
    bool GetHorizontalGridLines(std::vector<int>& positions) const;
    // The index of the n-th vertical (horizontal) line inside the image; -1 none.
    int GridLineIndex(int n, bool vertical) const;
    // A line dragged out of a ruler: its screen coordinate along the ruler.
    void BeginGridLineDrag(int screen, bool vertical);
    void TrackGridLine(int screen, int oldScreen, bool vertical);
    // Ends the drag: index -1 adds a line, else moves line index (or removes it
    // when dropped outside the image).
    void PlaceGridLine(int screen, int index, bool vertical);
    // Whether the guide line of a ruler drag is shown.
    bool GridDragActive() const { return m_drag.active; }
    // Divide: one record spacing the lines `pixels` apart, or `length` (metres)
    // apart when pixels is 0.
    void DivideGrid(int pixels, double length);
    // Applies the preset with this index of the process-wide list.
    void ApplyGridPreset(int index);
    // Whether Add Preset may run: a grid to keep and room in the menu.
    bool CanAddGridPreset() const;
    // Appends a preset with the view's lines under `name` and writes the list.
    void AddGridPreset(const QString& name);

    // The grid over the picture, whose display rectangle is `rect`: the automatic
    // grid, or the lines with the guide of a ruler drag.
    void Draw(QPainter& painter, const QRect& rect) const;

private:
    bool LinePositions(std::vector<int>& positions, bool vertical) const;
    QSize ImageSize() const;
    void DrawFixedGrid(QPainter& painter, const QRect& rect) const;
    void DrawLiveGridLines(QPainter& painter, const QRect& rect) const;
    void DrawLine(int position, bool vertical, const QRect& rect, QPainter& painter) const;
    QPen Pen() const;
    QRect GuideBand(const QPoint& point, bool vertical) const;

    const ViewZoom& m_zoom;
    int m_style = 0;
    std::vector<GridLine> m_lines;
    struct Drag
    {
        bool active = false;
        QPoint point; // document coordinates
        bool vertical = false;
    } m_drag;
};

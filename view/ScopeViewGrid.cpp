// The view's grid: the style commands, the lines dragged out of the rulers,
// Divide, the presets and the drawing of the grid over the picture.

#include "view/ScopeView.h"

#include "app/BrandInfo.h"
#include "app/LiveGeometry.h"
#include "app/ProcessState.h"
#include "app/StartupSettings.h"
#include "measure/settings/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "platform/WinTypes.h"
#include "res/CommandIds.h"
#include "view/GridDialogs.h"
#include "view/GridPresets.h"
#include "view/LiveScale.h"
#include "view/RulerSteps.h"
#include "view/ScopeFrame.h"
#include "view/ScopeRuler.h"

#include <QPainter>
#include <QScrollBar>

#include <cfloat>
#include <cmath>

namespace {

const QString kScopeViewGridRuler = QStringLiteral("Ruler");

int ScreenDpi()
{
    const int dpi = ScreenDpiY();
    // Falls back to 96 dpi if the screen reports nothing usable, since the ruler steps are worked
    // out from this value.
    return dpi > 0 ? dpi : 96;
}

bool IsVertical(const GridLine& line) { return (line.flags & GridLine::Vertical) != 0; }

double ScopeViewGridCurrentUnitFactor()
{
    const int unit = CurrentLengthUnit;
    // The result 0.0 stands for "no length unit"; DrawFixedGrid then counts in pixels.
    return unit > 0 && unit < kLengthUnitSlots ? LengthUnitTable[std::size_t(unit)].factor : 0.0;
}

} // namespace

// The commands switch between four styles: 0 for no grid, 1 for the automatic grid, 2 for lines
// placed by hand and 3 for Divide. Styles 2 and 3 share m_gridLines, and its first entry tells
// which of the two the list belongs to.
void CScopeView::RegisterGridCommands()
{
    OnCommand(ID_GRID_AUTO, [this] { SetGridStyle(1); });
    OnCommand(ID_GRID_NONE, [this] { SetGridStyle(0); });
    OnCommand(ID_GRID_MANUAL, [this] { SetGridStyle(2); });
    OnUpdateCommand(ID_GRID_AUTO, [this](CommandUi& ui) { ui.SetCheck(m_gridStyle == 1); });
    // A value outside 1 to 3 is shown as no grid, which matches DrawGridLines, where such a style
    // draws nothing.
    OnUpdateCommand(ID_GRID_NONE, [this](CommandUi& ui) { ui.SetCheck(m_gridStyle < 1 || m_gridStyle > 3); });
    OnUpdateCommand(ID_GRID_MANUAL, [this](CommandUi& ui) { ui.SetCheck(m_gridStyle == 2); });
    OnCommand(ID_GRID_REMOVE_ALL, [this] {
        if (m_gridStyle != 2 && m_gridStyle != 3)
            return;
        m_gridLines.clear();
        SaveGridLines();
        RepaintFrameRulersAndView();
    });
    OnUpdateCommand(ID_GRID_REMOVE_ALL, [this](CommandUi& ui) {
        ui.Enable((m_gridStyle == 2 || m_gridStyle == 3) && !m_gridLines.empty());
    });
    // The command itself comes with the image commands, which burn the grid.
    OnUpdateCommand(ID_GRID_MERGE_TO_IMAGE, [this](CommandUi& ui) {
        const bool rgb = Image() && (Image()->biBitCount == 24 || Image()->biBitCount == 30 ||
                                     Image()->biBitCount == 36 || Image()->biBitCount == 42 ||
                                     Image()->biBitCount == 48);
        // The automatic grid needs no stored lines, while the other two styles have something to
        // merge only if the list is not empty.
        const bool grid = m_gridStyle == 1 || ((m_gridStyle == 2 || m_gridStyle == 3) && !m_gridLines.empty());
        ui.Enable(IsImageViewKind(m_kind) && CanEditImage() && rgb && grid);
    });
    OnCommand(ID_GRID_DIVIDE, [this] {
        // Written as a negated comparison so that a resolution that is not a number also counts as
        // uncalibrated.
        const bool uncalibrated = g_bAstronomy || !(Resolution() > DBL_EPSILON) || IsVideoViewKind(m_kind);
        CDivideDlg dialog(uncalibrated, this);
        // A pixel spacing of 0 tells DivideGrid to use the length instead.
        if (dialog.DoModal() == IDOK)
            DivideGrid(dialog.PixelMode() ? dialog.PixelSpacing() : 0, dialog.LengthSpacing());
    });
    OnUpdateCommand(ID_GRID_DIVIDE, [this](CommandUi& ui) {
        ui.Enable(HasImageOrSource());
        ui.SetCheck(m_gridStyle == 3);
    });
    OnCommand(ID_GRID_ADD_PRESET, [this] {
        if (!g_gridPresets || !CanAddGridPreset())
            return;
        CGridPresetNameDlg dialog(*g_gridPresets, this);
        if (dialog.DoModal() == IDOK)
            AddGridPreset(dialog.Name());
    });
    OnUpdateCommand(ID_GRID_ADD_PRESET, [this](CommandUi& ui) { ui.Enable(CanAddGridPreset()); });
    // The preset commands have consecutive ids, and i is captured by value so that each handler
    // keeps its own index.
    for (int i = 0; i < kMenuGridPresets; ++i)
        OnCommand(UINT(ID_GRID_PRESET_NONE + i), [this, i] { ApplyGridPreset(i); });
}

void CScopeView::RepaintFrameRulersAndView()
{
    if (m_frame) {
        m_frame->update();
        if (m_frame->HorizontalRuler())
            m_frame->HorizontalRuler()->update();
        if (m_frame->VerticalRuler())
            m_frame->VerticalRuler()->update();
    }
    viewport()->update();
}

void CScopeView::SetGridStyle(int style)
{
    m_gridStyle = style;
    // A Divide entry describes a spacing, not a line at a position, so it cannot stay in a list of
    // hand-placed lines.
    if (style == 2 && !m_gridLines.empty() && m_gridLines.front().IsDivide())
        m_gridLines.clear();
    AppProfile().WriteInt(kScopeViewGridRuler, QStringLiteral("Grid"), style);
    RepaintFrameRulersAndView();
}

void CScopeView::SaveGridLines()
{
    QByteArray bytes;
    bytes.reserve(qsizetype(m_gridLines.size()) * kGridLineBytes);
    // The raw bytes of each GridLine are the stored format. Changing the order, size or meaning of
    // its fields changes how lists already in the profile would read.
    for (const GridLine& line : m_gridLines)
        bytes.append(reinterpret_cast<const char*>(&line), kGridLineBytes);
    AppProfile().WriteBinary(kScopeViewGridRuler, QStringLiteral("GridLineV2"), bytes);
}

QSize CScopeView::GridImageSize() const
{
    if (IsVideoViewKind(m_kind))
        return QSize(LiveImageWidth(), LiveImageHeight());
    return Image() ? QSize(Image()->biWidth, Image()->biHeight) : QSize();
}

// Gives the screen coordinates of the lines in one direction, leaving out those beyond the
// picture. The n-th result belongs to the n-th line counted by GridLineIndex, so both must keep
// the same filter and order.
bool CScopeView::GridLinePositions(std::vector<int>& positions, bool vertical) const
{
    positions.clear();
    const QSize size = GridImageSize();
    const int limit = vertical ? size.width() : size.height();
    const ZoomRatio zoom = DisplayZoom();
    const QRect display = GetImageDisplayRect();
    const QPoint scroll = ScrollPosition();
    for (const GridLine& line : m_gridLines) {
        if (IsVertical(line) != vertical || line.position >= limit)
            continue;
        // Image to client coordinates: position 300 at a zoom of 1:2 is 150; with the picture's
        // edge at 10 and a scroll offset of 100 it lies at client 60.
        const int s = MulDiv(line.position, zoom.num, zoom.den);
        const QPoint client = vertical ? QPoint(display.left() + s - scroll.x(), 0)
                                       : QPoint(0, display.top() + s - scroll.y());
        const QPoint screen = viewport()->mapToGlobal(client);
        positions.push_back(vertical ? screen.x() : screen.y());
    }
    return !positions.empty();
}

bool CScopeView::GetVerticalGridLines(std::vector<int>& positions) const { return GridLinePositions(positions, true); }
bool CScopeView::GetHorizontalGridLines(std::vector<int>& positions) const { return GridLinePositions(positions, false); }

// Translates a number among the visible lines of one direction into an index in m_gridLines. With
// a vertical, a horizontal and another vertical line in the list, vertical number 1 is index 2. A
// negative n is returned as it is, and PlaceGridLine takes a negative index as a new line.
int CScopeView::GridLineIndex(int n, bool vertical) const
{
    if (n < 0)
        return n;
    const QSize size = GridImageSize();
    const int limit = vertical ? size.width() : size.height();
    int seen = 0;
    for (std::size_t i = 0; i < m_gridLines.size(); ++i) {
        const GridLine& line = m_gridLines[i];
        if (IsVertical(line) != vertical || line.position >= limit)
            continue;
        if (seen++ == n)
            return int(i);
    }
    return -1;
}

QRect CScopeView::GridGuideBand(const QPoint& point, bool vertical) const
{
    // The guide line's band in client coordinates, wide enough for the widest pen.
    const QPoint client = point - ScrollPosition();
    const int half = 3;
    return vertical ? QRect(client.x() - half, 0, 2 * half + 1, ClientSize().height())
                    : QRect(0, client.y() - half, ClientSize().width(), 2 * half + 1);
}

// Takes a screen coordinate across the line's direction and stores the point with the scroll
// offset added. Over a still picture the drag shows only once the point lies strictly inside; a
// live view accepts any start.
void CScopeView::BeginGridLineDrag(int screen, bool vertical)
{
    const QPoint client = viewport()->mapFromGlobal(vertical ? QPoint(screen, 0) : QPoint(0, screen));
    const QPoint point = client + ScrollPosition();
    const QRect display = GetImageDisplayRect();
    // QRect::right() is the last pixel inside, so adding one gives the actual edge.
    const bool inside = vertical ? point.x() > display.left() && point.x() < display.right() + 1
                                 : point.y() > display.top() && point.y() < display.bottom() + 1;
    if (!IsVideoViewKind(m_kind) && !inside)
        return;
    m_gridDrag.active = true;
    m_gridDrag.point = point;
    m_gridDrag.vertical = vertical;
    viewport()->update(GridGuideBand(point, vertical));
}

// The previous position is taken from m_gridDrag, not from oldScreen. The call also switches the
// drag on, so a drag that BeginGridLineDrag turned down because it started outside the picture
// appears with the first move.
void CScopeView::TrackGridLine(int screen, int oldScreen, bool vertical)
{
    Q_UNUSED(oldScreen);
    const QPoint client = viewport()->mapFromGlobal(vertical ? QPoint(screen, 0) : QPoint(0, screen));
    const QPoint point = client + ScrollPosition();
    // Qt draws no XOR lines: the old band and the new one are painted again.
    if (m_gridDrag.active)
        viewport()->update(GridGuideBand(m_gridDrag.point, m_gridDrag.vertical));
    m_gridDrag.active = true;
    m_gridDrag.point = point;
    m_gridDrag.vertical = vertical;
    viewport()->update(GridGuideBand(point, vertical));
}

// Ends the drag. A negative index adds a line if it was dropped inside the picture; an existing
// index moves that line, or deletes it if it was dropped outside. An index past the end changes
// nothing.
void CScopeView::PlaceGridLine(int screen, int index, bool vertical)
{
    if (m_gridDrag.active)
        viewport()->update(GridGuideBand(m_gridDrag.point, m_gridDrag.vertical));
    m_gridDrag.active = false;
    const QPoint client = viewport()->mapFromGlobal(vertical ? QPoint(screen, 0) : QPoint(0, screen));
    const QPoint point = client + ScrollPosition();
    // QRect's right and bottom are the last pixel inside: the edges are left + width
    // and top + height, and a line on either edge is outside.
    const QRect display = GetImageDisplayRect();
    const int coordinate = vertical ? point.x() : point.y();
    const int low = vertical ? display.left() : display.top();
    const int high = low + (vertical ? display.width() : display.height());
    const bool inside = coordinate > low && coordinate < high;
    const ZoomRatio zoom = DisplayZoom();
    // Undoes the display zoom: 150 client pixels from the edge at 1:2 are image position 300. The
    // test keeps a zoom of zero out of the division.
    int position = zoom.num != 0 ? MulDiv(coordinate - low, zoom.den, zoom.num) : 0;
    if (IsVideoViewKind(m_kind)) {
        const LiveGeometry& g = g_liveGeometry;
        // A quarter turn swaps the picture's axes, so the region's vertical origin then belongs to
        // the vertical lines.
        const bool turned = g.rotation == 90 || g.rotation == 270;
        const int originX = turned ? g.roiY : g.roiX;
        const int originY = turned ? g.roiX : g.roiY;
        if (g.roiOn)
            position += vertical ? originX : originY;
    }
    if (index < 0) {
        if (inside) {
            m_gridLines.push_back(GridLine{vertical ? GridLine::Vertical : 0u, position, 0.0});
            SaveGridLines();
        }
    } else if (std::size_t(index) < m_gridLines.size()) {
        if (inside)
            m_gridLines[std::size_t(index)].position = position;
        else
            m_gridLines.erase(m_gridLines.begin() + index);
        SaveGridLines();
    }
    RepaintFrameRulersAndView();
}

void CScopeView::DivideGrid(int pixels, double length)
{
    // SetGridStyle empties the list only for style 2, so the old lines are removed here.
    SetGridStyle(3);
    m_gridLines.clear();
    // The whole division is one entry. In pixel mode its position field holds the spacing;
    // otherwise the length goes into the spacing field and the Calibrated flag tells DrawGridLines
    // to convert it.
    m_gridLines.push_back(pixels > 0 ? GridLine{GridLine::Divide, pixels, 0.0}
                                     : GridLine{GridLine::Divide | GridLine::Calibrated, 0, length});
    SaveGridLines();
    RepaintFrameRulersAndView();
}

bool CScopeView::CanAddGridPreset() const
{
    // The number of presets is limited to the menu's entries, since each preset is reached through
    // a menu id.
    return (m_gridStyle == 2 || m_gridStyle == 3) && !m_gridLines.empty() &&
           (!g_gridPresets || g_gridPresets->size() < std::size_t(kMenuGridPresets));
}

void CScopeView::AddGridPreset(const QString& name)
{
    if (!g_gridPresets)
        return;
    g_gridPresets->push_back(GridPreset{name, m_gridLines});
    SaveGridPresets(*g_gridPresets);
}

void CScopeView::ApplyGridPreset(int index)
{
    // The menu has an id for each possible preset, so an index without a preset behind it can
    // arrive and is ignored.
    if (!g_gridPresets || index < 0 || std::size_t(index) >= g_gridPresets->size())
        return;
    const GridPreset& preset = (*g_gridPresets)[std::size_t(index)];
    if (!preset.lines.empty() && preset.lines.front().IsDivide()) {
        SetGridStyle(3);
    } else {
        // A Divide entry is dropped before the change to style 2, as in SetGridStyle.
        if (!m_gridLines.empty() && m_gridLines.front().IsDivide())
            m_gridLines.clear();
        m_gridStyle = 2;
        AppProfile().WriteInt(kScopeViewGridRuler, QStringLiteral("Grid"), 2);
        RepaintFrameRulersAndView();
    }
    // The earlier repaint requests only schedule painting, so these lines are in place when the
    // view is actually drawn.
    m_gridLines = preset.lines;
    RepaintFrameRulersAndView();
}

// --- Drawing -------------------------------------------------------------------

QPen CScopeView::GridPen() const
{
    const std::uint32_t c = g_viewSettings.gridColor;
    // The colour is stored with red in the lowest byte: 0xFF8040 gives red 64, green 128 and blue
    // 255.
    QPen pen(QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff)));
    pen.setWidth(g_viewSettings.gridPixel);
    switch (g_viewSettings.gridStyle) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    return pen;
}

// Draws the grid for the current style into rect, the picture's area in the painter's coordinates.
// The painter's state is saved and restored, so the grid's pen does not carry over to whatever is
// painted next.
void CScopeView::DrawGridLines(QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.setPen(GridPen());
    painter.setBrush(Qt::NoBrush);
    if (m_gridStyle == 1) {
        if (IsVideoViewKind(m_kind))
            DrawLiveGridLines(painter, rect);
        else
            DrawFixedGrid(painter, rect);
    } else if (m_gridStyle == 2 || m_gridStyle == 3) {
        // The guide line of a running drag is drawn only strictly inside the picture, the same
        // condition under which PlaceGridLine keeps a line.
        if (m_gridDrag.active) {
            const QPoint p = m_gridDrag.point;
            if (m_gridDrag.vertical && p.x() > rect.left() && p.x() < rect.left() + rect.width())
                painter.drawLine(p.x(), rect.top(), p.x(), rect.top() + rect.height());
            else if (!m_gridDrag.vertical && p.y() > rect.top() && p.y() < rect.top() + rect.height())
                painter.drawLine(rect.left(), p.y(), rect.left() + rect.width(), p.y());
        }
        const QSize size = GridImageSize();
        for (const GridLine& line : m_gridLines) {
            if (!line.IsDivide()) {
                DrawGridLine(line.position, IsVertical(line), rect, painter);
                continue;
            }
            double spacing = line.position;
            // A calibrated length becomes pixels through the resolution: 0.0001 at 1000000 pixels
            // per unit is a spacing of 100. In astronomy mode the conversion is skipped, and the
            // position of 0 that DivideGrid stored for such an entry falls to the range test
            // below.
            if ((line.flags & GridLine::Calibrated) && !g_bAstronomy) {
                const double resolution = Resolution();
                if (!(resolution > DBL_EPSILON))
                    continue;
                spacing = line.spacing * resolution;
            }
            // A spacing outside 2..32767 (from a file or the profile) draws nothing:
            // the loops below advance by it.
            if (!(spacing >= 2.0 && spacing <= 32767.0))
                continue;
            // Each line is computed from k instead of being added up, so rounding errors do not
            // grow: a spacing of 33.3 gives 33, 67 and 100. The first pass yields position 0,
            // which DrawGridLine leaves out, so no line lies on the picture's edge.
            for (int k = 0; k * spacing < size.width(); ++k)
                DrawGridLine(int(k * spacing + 0.5), true, rect, painter);
            for (int k = 0; k * spacing < size.height(); ++k)
                DrawGridLine(int(k * spacing + 0.5), false, rect, painter);
        }
    }
    painter.restore();
}

// Takes a position in image pixels and scales it to the display; the line then spans the full
// width or height of rect.
void CScopeView::DrawGridLine(int position, bool vertical, const QRect& rect, QPainter& painter)
{
    if (position <= 0)
        return;
    const ZoomRatio zoom = DisplayZoom();
    const int s = MulDiv(position, zoom.num, zoom.den);
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    if (vertical)
        painter.drawLine(rect.left() + s, rect.top(), rect.left() + s, bottom);
    else
        painter.drawLine(rect.left(), rect.top() + s, right, rect.top() + s);
}

void CScopeView::DrawFixedGrid(QPainter& painter, const QRect& rect)
{
    if (!Image())
        return;
    const double factor = ScopeViewGridCurrentUnitFactor();
    const double resolution = Resolution();
    // Without a finite resolution and a length unit the grid falls back to round pixel steps.
    const bool calibrated = resolution > 0.0 && std::isfinite(resolution) && factor > 0.0;
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    auto draw = [&](int offset, bool vertical) {
        if (vertical)
            painter.drawLine(rect.left() + offset, rect.top(), rect.left() + offset, bottom);
        else
            painter.drawLine(rect.left(), rect.top() + offset, right, rect.top() + offset);
    };
    if (!calibrated) {
        // Ten ruler steps, in image pixels, make one grid cell.
        const int n = RulerPixelStep(m_zoom.num, m_zoom.den, ScreenDpi()) * 10;
        for (int k = 1;; ++k) {
            const int o = MulDiv(k * n, m_zoom.num, m_zoom.den);
            // The loop ends once both directions are past the picture. At 1000 by 500 with lines
            // every 200, horizontal lines stop after 400 while vertical ones go on to 800. An
            // offset of zero or less also ends it, as the loop has no other limit.
            if (o <= 0 || (rect.left() + o >= right && rect.top() + o >= bottom))
                break;
            if (rect.left() + o < right)
                draw(o, true);
            if (rect.top() + o < bottom)
                draw(o, false);
        }
        return;
    }
    int e = 0;
    const int t = NiceUnitStep(m_zoom.num, m_zoom.den, resolution, 1, e, factor, ScreenDpi());
    // Grid step on the screen: the round number t times 10 to the power e, scaled by the zoom and
    // by pixels per unit. With t = 5, e = 1, a zoom of 1:2, resolution 2000 and factor 1000 it is
    // 50 * 0.5 * 2 = 50 pixels.
    const double step = t * std::pow(10.0, e) * m_zoom.num / m_zoom.den * resolution / factor;
    // Steps below one pixel would cover the picture with lines, and a step of zero would never
    // reach the edge. The negated form also catches a value that is not a number.
    if (!(step >= 1.0))
        return;
    for (int k = 1;; ++k) {
        // Rounded from the exact multiple, so the lines stay evenly spread even with a fractional
        // step.
        const int o = int(k * step + 0.5);
        if (rect.left() + o >= right && rect.top() + o >= bottom)
            break;
        if (rect.left() + o < right)
            draw(o, true);
        if (rect.top() + o < bottom)
            draw(o, false);
    }
}

void CScopeView::DrawLiveGridLines(QPainter& painter, const QRect& rect)
{
    const LiveGeometry& g = g_liveGeometry;
    if (g.videoWidth <= 0 || g.videoHeight <= 0)
        return;
    const double factor = ScopeViewGridCurrentUnitFactor();
    const bool uncalibrated = IsLiveUncalibrated(g, factor, g_bAstronomy);
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    for (const bool vertical : {true, false}) {
        // Lines at the ruler's major ticks: every tenth tick from the first.
        const RulerTickPlan plan = LiveRulerPlan(g, factor, uncalibrated, vertical, ScreenDpi());
        int previous = 0;
        for (int k = 1;; ++k) {
            const int o = plan.offset(10 * k);
            // The offsets have to grow. If one does not move past the line before it, the loop
            // stops, since it might otherwise never reach the edge.
            if (o <= previous)
                break;
            previous = o;
            if (vertical) {
                if (rect.left() + o >= right)
                    break;
                painter.drawLine(rect.left() + o, rect.top(), rect.left() + o, bottom);
            } else {
                if (rect.top() + o >= bottom)
                    break;
                painter.drawLine(rect.left(), rect.top() + o, right, rect.top() + o);
            }
        }
    }
}

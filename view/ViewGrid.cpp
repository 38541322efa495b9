// The view's grid: the style commands, the lines dragged out of the rulers,
// Divide, the presets and the drawing of the grid over the picture.

#include "view/ViewGrid.h"

#include "core/BrandInfo.h"
#include "core/LiveGeometry.h"
#include "core/ProgramSettings.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/ProfileStore.h"
#include "platform/WinTypes.h"
#include "res/CommandIds.h"
#include "view/GridDialogs.h"
#include "view/GridPresets.h"
#include "view/ViewPicture.h"
#include "view/LiveScale.h"
#include "view/LiveViewPart.h"
#include "view/RulerSteps.h"
#include "view/ScopeFrame.h"
#include "view/ScopeRuler.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewZoom.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// The program's grid presets, which the view's frame was lent; null without them.
std::vector<GridPreset>* PresetsOf(const CScopeView& view)
{
    // The returned vector belongs to the frame's services and is shared, so callers test for null
    // and a change made through it is seen by other users of the list.
    return view.Frame()->Services().gridPresets;
}

const QString kScopeViewGridRuler = QStringLiteral("Ruler");

int ScreenDpi()
{
    // A DPI of 0 or less falls back to 96, so the ruler step calculations are not handed an
    // unusable value.
    const int dpi = ScreenDpiY();
    return dpi > 0 ? dpi : 96;
}

bool IsVertical(const GridLine& line) { return (line.flags & GridLine::Vertical) != 0; }

double ScopeViewGridCurrentUnitFactor()
{
    // Slot 0 and indexes beyond the table give 0.0. The drawing code reads a factor of 0 as "no
    // unit" and falls back to spacing in pixels.
    const int unit = CurrentLengthUnit;
    return unit > 0 && unit < kLengthUnitSlots ? LengthUnitTable[std::size_t(unit)].factor : 0.0;
}

} // namespace

// The stored style is clamped to 0..3, so a profile value of 7 becomes 3 and -1 becomes 0. The
// lines are not read here: LoadLines does that, and it relies on the style being set first.
ViewGrid::ViewGrid(CScopeView& view, const ViewZoom& zoom)
    : ViewCollaborator(view)
    , m_zoom(zoom)
    , m_style(std::clamp(AppProfile().GetInt(kScopeViewGridRuler, QStringLiteral("Grid"), 0), 0, 3))
{
}

void ViewGrid::LoadLines()
{
    // Styles 0 and 1 show no stored lines, so the profile's list is left unread and m_lines stays
    // as it was.
    if (m_style != 2 && m_style != 3)
        return;
    const auto stored = AppProfile().GetBinary(kScopeViewGridRuler, QStringLiteral("GridLineV2"));
    // A missing profile entry gives an empty list, which is treated as not divided.
    m_lines = stored ? ParseGridLines(*stored) : std::vector<GridLine>();
    // Manual lines and a divided grid do not mix: each style keeps only its own.
    const bool divided = !m_lines.empty() && m_lines.front().IsDivide();
    // The first record decides for the whole list: a divide record under style 2, or manual lines
    // under style 3, empties it. Only the memory copy is cleared; the profile keeps its bytes
    // until SaveGridLines runs.
    if (divided != (m_style == 3))
        m_lines.clear();
}

bool ViewGrid::IsShown() const
{
    // A running ruler drag counts as something to draw in styles 2 and 3, so the guide appears
    // even before the first line exists.
    return m_style == 1 || ((m_style == 2 || m_style == 3) && (!m_lines.empty() || m_drag.active));
}

void ViewGrid::RegisterCommands()
{
    CScopeView& view = m_view;
    view.OnCommand(ViewCommandContext::View, ID_GRID_AUTO, [this] { SetGridStyle(1); });
    view.OnCommand(ViewCommandContext::View, ID_GRID_NONE, [this] { SetGridStyle(0); });
    view.OnCommand(ViewCommandContext::View, ID_GRID_MANUAL, [this] { SetGridStyle(2); });
    view.OnUpdateCommand(ViewCommandContext::View, ID_GRID_AUTO, [this](CommandUi& ui) { ui.SetCheck(m_style == 1); });
    view.OnUpdateCommand(ViewCommandContext::View, ID_GRID_NONE, [this](CommandUi& ui) { ui.SetCheck(m_style < 1 || m_style > 3); });
    view.OnUpdateCommand(ViewCommandContext::View, ID_GRID_MANUAL, [this](CommandUi& ui) { ui.SetCheck(m_style == 2); });
    view.OnCommand(ViewCommandContext::View, ID_GRID_REMOVE_ALL, [this] {
        // The other styles may still hold lines in memory from an earlier manual grid; this test
        // keeps the command from wiping them while they are hidden.
        if (m_style != 2 && m_style != 3)
            return;
        m_lines.clear();
        // Saving the emptied list overwrites the stored one, otherwise LoadLines would bring the
        // removed lines back. The style itself is not changed.
        SaveGridLines();
        m_view.RepaintFrameRulersAndView();
    });
    view.OnUpdateCommand(ViewCommandContext::View, ID_GRID_REMOVE_ALL, [this](CommandUi& ui) {
        ui.Enable((m_style == 2 || m_style == 3) && !m_lines.empty());
    });
    // The command itself comes with the image commands, which burn the grid.
    view.OnUpdateCommand(ViewCommandContext::View, ID_GRID_MERGE_TO_IMAGE, [this](CommandUi& ui) {
        const PackedDib* image = m_view.Document()->Image();
        // Merging is offered only for these colour depths, so 8-bit and 32-bit images, for
        // example, leave the command disabled. A null image fails the same test.
        const bool rgb = image && (image->biBitCount == 24 || image->biBitCount == 30 || image->biBitCount == 36 ||
                                   image->biBitCount == 42 || image->biBitCount == 48);
        // Unlike IsShown, this ignores a running drag: a guide line alone is not a grid that can
        // be merged.
        const bool grid = m_style == 1 || ((m_style == 2 || m_style == 3) && !m_lines.empty());
        ui.Enable(m_view.ShowsOwnImage() && m_view.CanEditImage() && rgb && grid);
    });
    view.OnCommand(ViewCommandContext::View, ID_GRID_DIVIDE, [this] {
        // Written as a negated "greater than" so that a NaN resolution also counts as
        // uncalibrated.
        const bool uncalibrated = !m_view.Measures() || !(m_view.Document()->Resolution() > DBL_EPSILON) ||
                                  !m_view.Picture().CalibratedByDocument();
        CDivideDlg dialog(uncalibrated, !m_view.Measures(), &m_view);
        // A pixel count of 0 tells DivideGrid to use the length instead, so exactly one of the two
        // spacings takes effect.
        if (dialog.DoModal() == IDOK)
            DivideGrid(dialog.PixelMode() ? dialog.PixelSpacing() : 0, dialog.LengthSpacing());
    });
    view.OnUpdateCommand(ViewCommandContext::View, ID_GRID_DIVIDE, [this](CommandUi& ui) {
        ui.Enable(m_view.HasImageOrSource());
        ui.SetCheck(m_style == 3);
    });
    view.OnCommand(ViewCommandContext::View, ID_GRID_ADD_PRESET, [this] {
        std::vector<GridPreset>* presets = PresetsOf(m_view);
        // CanAddGridPreset accepts a missing list, so the null test is needed separately before
        // the dialog takes a reference to it.
        if (!presets || !CanAddGridPreset())
            return;
        CGridPresetNameDlg dialog(*presets, &m_view);
        if (dialog.DoModal() == IDOK)
            AddGridPreset(dialog.Name());
    });
    view.OnUpdateCommand(ViewCommandContext::View, ID_GRID_ADD_PRESET, [this](CommandUi& ui) { ui.Enable(CanAddGridPreset()); });
    // Relies on the preset command ids being consecutive from ID_GRID_PRESET_NONE. The index is
    // captured by value, so each handler keeps its own, and ApplyGridPreset ignores an index that
    // has no preset yet.
    for (int i = 0; i < kMenuGridPresets; ++i)
        view.OnCommand(ViewCommandContext::View, UINT(ID_GRID_PRESET_NONE + i), [this, i] { ApplyGridPreset(i); });
}

// Stores the style and repaints, but does not write the lines. Going to style 0 or 1 keeps manual
// lines in memory, so returning to 2 shows them again. DivideGrid and ApplyGridPreset put in their
// own records after setting style 3.
void ViewGrid::SetGridStyle(int style)
{
    m_style = style;
    // A divide record holds a spacing, not a place, so it must not survive into the manual style.
    if (style == 2 && !m_lines.empty() && m_lines.front().IsDivide())
        m_lines.clear();
    AppProfile().WriteInt(kScopeViewGridRuler, QStringLiteral("Grid"), style);
    m_view.RepaintFrameRulersAndView();
}

// Writes the records back to back as raw memory, kGridLineBytes each, so three lines take 3 *
// kGridLineBytes. The layout of GridLine is therefore the stored format: reordering or resizing
// its fields would make lists already in the profile unreadable. An empty list is written as empty
// data.
void ViewGrid::SaveGridLines()
{
    QByteArray bytes;
    bytes.reserve(qsizetype(m_lines.size()) * kGridLineBytes);
    for (const GridLine& line : m_lines)
        bytes.append(reinterpret_cast<const char*>(&line), kGridLineBytes);
    AppProfile().WriteBinary(kScopeViewGridRuler, QStringLiteral("GridLineV2"), bytes);
}

QSize ViewGrid::ImageSize() const
{
    return m_view.Picture().PictureSize();
}

// Turns stored picture pixels into screen coordinates by scaling, adding the display origin,
// taking off the scroll and mapping to global. The order of m_lines is kept, because GridLineIndex
// later counts through the same selection.
bool ViewGrid::LinePositions(std::vector<int>& positions, bool vertical) const
{
    positions.clear();
    const QSize size = ImageSize();
    const int limit = vertical ? size.width() : size.height();
    const ZoomRatio zoom = m_zoom.DisplayRatio();
    const QRect display = m_view.GetImageDisplayRect();
    const QPoint scroll = m_view.ScrollPosition();
    for (const GridLine& line : m_lines) {
        // Lines at or beyond the picture's size are skipped but stay stored. GridLineIndex uses
        // the same test, and the two must change together or a drag would pick the wrong line.
        if (IsVertical(line) != vertical || line.position >= limit)
            continue;
        // For example, position 300 at zoom 1/2 gives 150; with the display starting at 20 and a
        // scroll of 50, the client x is 120.
        const int s = MulDiv(line.position, zoom.num, zoom.den);
        const QPoint client = vertical ? QPoint(display.left() + s - scroll.x(), 0)
                                       : QPoint(0, display.top() + s - scroll.y());
        const QPoint screen = m_view.viewport()->mapToGlobal(client);
        positions.push_back(vertical ? screen.x() : screen.y());
    }
    return !positions.empty();
}

bool ViewGrid::GetVerticalGridLines(std::vector<int>& positions) const { return LinePositions(positions, true); }
bool ViewGrid::GetHorizontalGridLines(std::vector<int>& positions) const { return LinePositions(positions, false); }

int ViewGrid::GridLineIndex(int n, bool vertical) const
{
    // A negative n passes through unchanged, and PlaceGridLine takes a negative index as "add a
    // new line".
    if (n < 0)
        return n;
    const QSize size = ImageSize();
    const int limit = vertical ? size.width() : size.height();
    int seen = 0;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const GridLine& line = m_lines[i];
        if (IsVertical(line) != vertical || line.position >= limit)
            continue;
        // n counts only the matching lines. With vertical, horizontal, vertical stored, n = 1 for
        // vertical lines returns index 2.
        if (seen++ == n)
            return int(i);
    }
    return -1;
}

QRect ViewGrid::GuideBand(const QPoint& point, bool vertical) const
{
    // The guide line's band in client coordinates, wide enough for the widest pen.
    const QPoint client = point - m_view.ScrollPosition();
    // Three pixels on both sides plus the line itself make a band of 7: a client x of 100 repaints
    // 97 to 103. A wider pen would need a larger value, or a drag would leave traces.
    const int half = 3;
    return vertical ? QRect(client.x() - half, 0, 2 * half + 1, m_view.ClientSize().height())
                    : QRect(0, client.y() - half, m_view.ClientSize().width(), 2 * half + 1);
}

void ViewGrid::BeginGridLineDrag(int screen, bool vertical)
{
    // Only the coordinate across the line matters; the other one is passed as 0 and never used.
    const QPoint client = m_view.viewport()->mapFromGlobal(vertical ? QPoint(screen, 0) : QPoint(0, screen));
    const QPoint point = client + m_view.ScrollPosition();
    const QRect display = m_view.GetImageDisplayRect();
    // QRect's right and bottom are the last pixels inside, hence the + 1. Both edges themselves
    // count as outside, as they do in PlaceGridLine.
    const bool inside = vertical ? point.x() > display.left() && point.x() < display.right() + 1
                                 : point.y() > display.top() && point.y() < display.bottom() + 1;
    if (!inside && !m_view.Picture().FollowsLiveScale())
        return;
    m_drag.active = true;
    m_drag.point = point;
    m_drag.vertical = vertical;
    m_view.viewport()->update(GuideBand(point, vertical));
}

// Moves the guide. It also sets the drag active without an inside test, so a drag that
// BeginGridLineDrag ignored shows its guide from the first move; Draw hides it while it is outside
// the picture.
void ViewGrid::TrackGridLine(int screen, int oldScreen, bool vertical)
{
    Q_UNUSED(oldScreen);
    const QPoint client = m_view.viewport()->mapFromGlobal(vertical ? QPoint(screen, 0) : QPoint(0, screen));
    const QPoint point = client + m_view.ScrollPosition();
    // Qt draws no XOR lines: the old band and the new one are painted again.
    if (m_drag.active)
        m_view.viewport()->update(GuideBand(m_drag.point, m_drag.vertical));
    m_drag.active = true;
    m_drag.point = point;
    m_drag.vertical = vertical;
    m_view.viewport()->update(GuideBand(point, vertical));
}

// Turns the drop point into a picture position, then adds, moves or removes a line and saves the
// list if it changed. The view and the rulers are repainted in every case, which also clears the
// guide after a drop that changed nothing.
void ViewGrid::PlaceGridLine(int screen, int index, bool vertical)
{
    if (m_drag.active)
        m_view.viewport()->update(GuideBand(m_drag.point, m_drag.vertical));
    m_drag.active = false;
    const QPoint client = m_view.viewport()->mapFromGlobal(vertical ? QPoint(screen, 0) : QPoint(0, screen));
    const QPoint point = client + m_view.ScrollPosition();
    // QRect's right and bottom are the last pixel inside: the edges are left + width
    // and top + height, and a line on either edge is outside.
    const QRect display = m_view.GetImageDisplayRect();
    const int coordinate = vertical ? point.x() : point.y();
    const int low = vertical ? display.left() : display.top();
    const int high = low + (vertical ? display.width() : display.height());
    const bool inside = coordinate > low && coordinate < high;
    const ZoomRatio zoom = m_zoom.DisplayRatio();
    // The reverse of the drawing scale: a drop 150 display pixels from the edge at zoom 1/2
    // becomes 150 * 2 / 1 = 300. The test avoids dividing by a zero numerator.
    int position = zoom.num != 0 ? MulDiv(coordinate - low, zoom.den, zoom.num) : 0;
    // A live picture's grid lines are kept in the whole frame's pixels, whatever
    // region the sensor reads out.
    const QPoint origin = m_view.Picture().SensorRegionOrigin();
    position += vertical ? origin.x() : origin.y();
    // A new line dropped outside is discarded without saving, while an existing one dropped
    // outside is erased below. An index past the end changes nothing.
    if (index < 0) {
        if (inside) {
            m_lines.push_back(GridLine{vertical ? GridLine::Vertical : 0u, position, 0.0});
            SaveGridLines();
        }
    } else if (std::size_t(index) < m_lines.size()) {
        if (inside)
            m_lines[std::size_t(index)].position = position;
        else
            m_lines.erase(m_lines.begin() + index);
        SaveGridLines();
    }
    m_view.RepaintFrameRulersAndView();
}

// Leaves exactly one record in the list. 50 pixels gives a Divide record with position 50; 0
// pixels with a length of 0.001 gives a Divide and Calibrated record with position 0 and spacing
// 0.001. Draw converts the length at paint time, so it follows later changes of the resolution.
void ViewGrid::DivideGrid(int pixels, double length)
{
    SetGridStyle(3);
    m_lines.clear();
    m_lines.push_back(pixels > 0 ? GridLine{GridLine::Divide, pixels, 0.0}
                                     : GridLine{GridLine::Divide | GridLine::Calibrated, 0, length});
    SaveGridLines();
    m_view.RepaintFrameRulersAndView();
}

bool ViewGrid::CanAddGridPreset() const
{
    // The limit is the number of preset commands registered for the menu; a further preset could
    // not be chosen. A missing list does not count as full here.
    return (m_style == 2 || m_style == 3) && !m_lines.empty() &&
           (!PresetsOf(m_view) || PresetsOf(m_view)->size() < std::size_t(kMenuGridPresets));
}

void ViewGrid::AddGridPreset(const QString& name)
{
    std::vector<GridPreset>* presets = PresetsOf(m_view);
    if (!presets)
        return;
    // The preset gets its own copy of the lines, so later edits of this view's grid do not alter
    // it. The whole list is then written.
    presets->push_back(GridPreset{name, m_lines});
    SaveGridPresets(*presets);
}

void ViewGrid::ApplyGridPreset(int index)
{
    const std::vector<GridPreset>* presets = PresetsOf(m_view);
    if (!presets || index < 0 || std::size_t(index) >= presets->size())
        return;
    const GridPreset& preset = (*presets)[std::size_t(index)];
    // The first record decides the style, so a preset without lines is applied as an empty manual
    // grid.
    if (!preset.lines.empty() && preset.lines.front().IsDivide()) {
        SetGridStyle(3);
    } else {
        if (!m_lines.empty() && m_lines.front().IsDivide())
            m_lines.clear();
        m_style = 2;
        AppProfile().WriteInt(kScopeViewGridRuler, QStringLiteral("Grid"), 2);
        m_view.RepaintFrameRulersAndView();
    }
    // Assigned after the style is set, since SetGridStyle and the manual branch above may clear or
    // repaint the old lines. The second repaint shows the new ones.
    m_lines = preset.lines;
    m_view.RepaintFrameRulersAndView();
}

// --- Drawing -------------------------------------------------------------------

QPen ViewGrid::Pen() const
{
    // The colour is stored with red in the lowest byte, then green, then blue: 0x0000FF is pure
    // red.
    const std::uint32_t c = m_view.Settings().view.gridColor;
    QPen pen(QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff)));
    pen.setWidth(m_view.Settings().view.gridPixel);
    switch (m_view.Settings().view.gridStyle) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    return pen;
}

void ViewGrid::Draw(QPainter& painter, const QRect& rect) const
{
    // The saved state is restored at the end, so the grid's pen and brush do not reach whatever is
    // painted next.
    painter.save();
    painter.setPen(Pen());
    painter.setBrush(Qt::NoBrush);
    if (m_style == 1) {
        if (m_view.Picture().FollowsLiveScale())
            DrawLiveGridLines(painter, rect);
        else
            DrawFixedGrid(painter, rect);
    } else if (m_style == 2 || m_style == 3) {
        if (m_drag.active) {
            // The point is compared with rect without any scroll correction, so rect must be in
            // the document coordinates that the drag is kept in.
            const QPoint p = m_drag.point;
            if (m_drag.vertical && p.x() > rect.left() && p.x() < rect.left() + rect.width())
                painter.drawLine(p.x(), rect.top(), p.x(), rect.top() + rect.height());
            else if (!m_drag.vertical && p.y() > rect.top() && p.y() < rect.top() + rect.height())
                painter.drawLine(rect.left(), p.y(), rect.left() + rect.width(), p.y());
        }
        const QSize size = ImageSize();
        for (const GridLine& line : m_lines) {
            if (!line.IsDivide()) {
                DrawLine(line.position, IsVertical(line), rect, painter);
                continue;
            }
            // For a pixel divide, position is the spacing. A calibrated record has position 0, so
            // in a view that does not measure the spacing stays 0 and the range test below skips
            // it.
            double spacing = line.position;
            if ((line.flags & GridLine::Calibrated) && m_view.Measures()) {
                const double resolution = m_view.Document()->Resolution();
                if (!(resolution > DBL_EPSILON))
                    continue;
                // Length times pixels per metre: 0.0001 m at a resolution of 1000000 gives 100
                // pixels.
                spacing = line.spacing * resolution;
            }
            // A spacing outside 2..32767 (from a file or the profile) draws nothing:
            // the loops below advance by it.
            if (!(spacing >= 2.0 && spacing <= 32767.0))
                continue;
            // Each line is rounded from k * spacing, so errors do not add up: 33.4 gives 33, 67,
            // 100. The k = 0 line is dropped by DrawLine.
            for (int k = 0; k * spacing < size.width(); ++k)
                DrawLine(int(k * spacing + 0.5), true, rect, painter);
            for (int k = 0; k * spacing < size.height(); ++k)
                DrawLine(int(k * spacing + 0.5), false, rect, painter);
        }
    }
    painter.restore();
}

// Takes a position in picture pixels and scales it to the display: 300 at zoom 1/2 is drawn 150
// from the edge. Positions of 0 or less are skipped, so no line lies on the picture's left or top
// edge.
void ViewGrid::DrawLine(int position, bool vertical, const QRect& rect, QPainter& painter) const
{
    if (position <= 0)
        return;
    const ZoomRatio zoom = m_zoom.DisplayRatio();
    const int s = MulDiv(position, zoom.num, zoom.den);
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    if (vertical)
        painter.drawLine(rect.left() + s, rect.top(), rect.left() + s, bottom);
    else
        painter.drawLine(rect.left(), rect.top() + s, right, rect.top() + s);
}

// Draws the automatic grid of a still image with one offset for both directions, which makes the
// cells square. The spacing comes from the ruler's step functions, in pixels when there is no
// calibration, otherwise in the current length unit.
void ViewGrid::DrawFixedGrid(QPainter& painter, const QRect& rect) const
{
    if (!m_view.Document()->Image())
        return;
    const ZoomRatio zoom = m_zoom.Ratio();
    const double factor = ScopeViewGridCurrentUnitFactor();
    const double resolution = m_view.Document()->Resolution();
    // A zero, infinite or NaN resolution, or a unit without a factor, selects the pixel grid.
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
        const int n = RulerPixelStep(zoom.num, zoom.den, ScreenDpi()) * 10;
        for (int k = 1;; ++k) {
            const int o = MulDiv(k * n, zoom.num, zoom.den);
            // The loop ends only when the offset has passed both edges. With offsets of 50 on a
            // 300 by 200 display, horizontal lines stop after 150, vertical ones after 250, and k
            // = 6 ends it. The test for 0 or less also ends it when scaling yields no usable
            // offset.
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
    const int t = NiceUnitStep(zoom.num, zoom.den, resolution, 1, e, factor, ScreenDpi());
    // t * 10^e is the step in the current unit, resolution / factor the picture pixels per unit.
    // With t = 5, e = 1, equal resolution and factor, and zoom 1/2, the step is 25 display pixels.
    // The floating-point power comes early in the product, so the zoom division is not an integer
    // one.
    const double step = t * std::pow(10.0, e) * zoom.num / zoom.den * resolution / factor;
    // A step below one pixel, or NaN, draws nothing; with a step of 0 the loop below would never
    // reach an edge.
    if (!(step >= 1.0))
        return;
    for (int k = 1;; ++k) {
        const int o = int(k * step + 0.5);
        if (rect.left() + o >= right && rect.top() + o >= bottom)
            break;
        if (rect.left() + o < right)
            draw(o, true);
        if (rect.top() + o < bottom)
            draw(o, false);
    }
}

// Draws the automatic grid of a live picture. Each direction has its own tick plan and therefore
// its own loop, unlike the shared offset of DrawFixedGrid.
void ViewGrid::DrawLiveGridLines(QPainter& painter, const QRect& rect) const
{
    const LiveGeometry& g = GeometryOf(&m_view);
    // Without a known video size there is no scale to plan ticks with.
    if (g.videoWidth <= 0 || g.videoHeight <= 0)
        return;
    const double factor = ScopeViewGridCurrentUnitFactor();
    const bool uncalibrated = IsLiveUncalibrated(g, factor, !m_view.Measures());
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    for (const bool vertical : {true, false}) {
        // Lines at the ruler's major ticks: every tenth tick from the first.
        const RulerTickPlan plan = LiveRulerPlan(g, factor, uncalibrated, vertical, ScreenDpi());
        int previous = 0;
        for (int k = 1;; ++k) {
            const int o = plan.offset(10 * k);
            // Offsets must keep growing. If the plan returns 0 or repeats a value, the loop stops
            // here instead of running on without reaching the edge.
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

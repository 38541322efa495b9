/*
 * Lays thumbnails out in rows of equal cells and turns clicks and band drags into a selection.
 * Nothing is drawn here: positions are worked out from the index and the client width on each
 * call, so one gesture should use one width throughout. The click and band methods return the
 * union of the cells they changed, empty when there are none. They find entries through HitRect,
 * which leaves out each cell's margin, so a point between cells hits nothing.
 */
#include "browse/ThumbnailStrip.h"

#include <algorithm>
#include <cstdlib>

namespace {

int ScaleForDpi(int value, int dpi)
{
    // MulDiv's rounding: half away from zero.
    const long long product = static_cast<long long>(value) * dpi;
    // Adding half the divisor rounds to nearest for sizes of zero and up: 4 at 108 dpi is 432, and
    // (432 + 48) / 96 gives 5.
    return static_cast<int>((product + 48) / 96);
}

} // namespace

StripMetrics StripMetrics::ForDpi(int dpi, int textHeight)
{
    StripMetrics metrics;
    metrics.picture = ScaleForDpi(128, dpi);
    metrics.margin = ScaleForDpi(4, dpi);
    // The text height is added unscaled, so the caller must pass it in device pixels already.
    metrics.caption = textHeight + ScaleForDpi(4, dpi);
    return metrics;
}

QRect StripPictureRect(const QRect& cell, QSize image, const StripMetrics& metrics)
{
    const int side = metrics.picture;
    int width = image.width();
    int height = image.height();
    // Images are only shrunk, never enlarged. The larger ratio wins so that both sides fit: 300 x
    // 200 in a side of 128 has scale 2.34, becomes 128 x 85 and sits 21 pixels below the margin.
    if (width > side || height > side) {
        const double scale = std::max(double(width) / side, double(height) / side);
        width = static_cast<int>(image.width() / scale);
        height = static_cast<int>(image.height() / scale);
    }
    const int left = cell.left() + metrics.margin + (side - width) / 2;
    const int top = cell.top() + metrics.margin + (side - height) / 2;
    return QRect(left, top, width, height);
}

QRect StripCaptionRect(const QRect& cell, const StripMetrics& metrics)
{
    return QRect(cell.left() + metrics.margin, cell.top() + metrics.margin + metrics.picture,
                 cell.width() - 2 * metrics.margin, metrics.caption);
}

int ThumbnailStrip::IndexOf(const void* view) const
{
    for (int i = 0; i < Count(); ++i) {
        if (m_entries[std::size_t(i)].view == view)
            return i;
    }
    return -1;
}

bool ThumbnailStrip::Add(const void* view)
{
    // Refusing duplicates keeps each view at one entry, which lets IndexOf and Remove stop at the
    // first match.
    if (!view || IndexOf(view) >= 0)
        return false;
    m_entries.push_back(StripEntry{view, false, 0});
    return true;
}

bool ThumbnailStrip::Remove(const void* view)
{
    const int index = IndexOf(view);
    if (index < 0)
        return false;
    // Later entries move down by one, so an index held from before the call may name another
    // entry.
    m_entries.erase(m_entries.begin() + index);
    return true;
}

int ThumbnailStrip::Columns(int clientWidth) const
{
    // At least one column, even in a window narrower than a cell; otherwise TotalSize and CellRect
    // would divide by zero.
    return std::max(1, clientWidth / m_metrics.CellWidth());
}

QSize ThumbnailStrip::TotalSize(int clientWidth) const
{
    const int columns = Columns(clientWidth);
    // Rounds up: 7 entries in 3 columns take (7 + 2) / 3 = 3 rows, and no entries take 0.
    const int rows = (Count() + columns - 1) / columns;
    return QSize(columns * m_metrics.CellWidth(), rows * m_metrics.CellHeight());
}

QRect ThumbnailStrip::CellRect(int index, int clientWidth) const
{
    const int columns = Columns(clientWidth);
    // With 3 columns, index 7 falls in column 1 of row 2, both counted from 0.
    return QRect((index % columns) * m_metrics.CellWidth(), (index / columns) * m_metrics.CellHeight(),
                 m_metrics.CellWidth(), m_metrics.CellHeight());
}

QRect ThumbnailStrip::HitRect(int index, int clientWidth) const
{
    const int margin = m_metrics.margin;
    return CellRect(index, clientWidth).adjusted(margin, margin, -margin, -margin);
}

bool ThumbnailStrip::HitTest(int index, QPoint viewPoint, int clientWidth) const
{
    return HitRect(index, clientWidth).contains(viewPoint);
}

int ThumbnailStrip::FirstHit(QPoint viewPoint, int clientWidth) const
{
    for (int i = 0; i < Count(); ++i) {
        if (HitTest(i, viewPoint, clientWidth))
            return i;
    }
    return -1;
}

int ThumbnailStrip::SelectedCount() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const StripEntry& e) { return e.selected; }));
}

QString ThumbnailStrip::CountText() const
{
    return QStringLiteral("%1/%2").arg(SelectedCount()).arg(Count());
}

// The index must be valid; it is not checked. The cell is returned even if the state was already
// `on`, and selecting again takes a new order, so callers test `selected` first.
QRect ThumbnailStrip::Select(int index, bool on, int clientWidth)
{
    StripEntry& entry = m_entries[std::size_t(index)];
    entry.selected = on;
    if (on)
        entry.selectionOrder = NextOrder();
    return CellRect(index, clientWidth);
}

QRect ThumbnailStrip::ClickSelect(bool ctrl, QPoint viewPoint, int clientWidth, bool* startsBand)
{
    if (startsBand)
        *startsBand = true;
    const int hit = FirstHit(viewPoint, clientWidth);
    // A press on empty space leaves the selection alone for now. If the button comes up without a
    // band, BandSelect clears it, unless Ctrl is held.
    if (hit < 0)
        return {};
    QRect changed;
    if (!ctrl) {
        // The entry under the pointer is skipped, so if it was already selected it keeps its place
        // in the order.
        for (int i = 0; i < Count(); ++i) {
            if (m_entries[std::size_t(i)].selected && !HitTest(i, viewPoint, clientWidth))
                changed |= Select(i, false, clientWidth);
        }
        if (!m_entries[std::size_t(hit)].selected)
            changed |= Select(hit, true, clientWidth);
        return changed;
    }
    StripEntry& entry = m_entries[std::size_t(hit)];
    if (entry.selected) {
        // Toggled off, yet it still takes an order: picking it again later ranks it last.
        entry.selected = false;
        entry.selectionOrder = NextOrder();
        // No band may start here: BandSelect would find the entry unselected under the pointer and
        // select it again.
        if (startsBand)
            *startsBand = false;
        return CellRect(hit, clientWidth);
    }
    return Select(hit, true, clientWidth);
}

bool ThumbnailStrip::MeetsBand(int index, const QRect& band, int clientWidth) const
{
    const QRect hit = HitRect(index, clientWidth);
    // A band without width or height covers no area, so only its top-left point is tested.
    if (band.isEmpty())
        return hit.contains(band.topLeft());
    return hit.intersects(band);
}

QRect ThumbnailStrip::BandSelect(bool ctrl, QPoint anchor, QPoint current, bool released, int clientWidth)
{
    // Makes the band independent of the drag's direction: from (50,40) to (20,70) it starts at
    // (20,40) and measures 30 x 30.
    const QRect band(QPoint(std::min(anchor.x(), current.x()), std::min(anchor.y(), current.y())),
                     QSize(std::abs(current.x() - anchor.x()), std::abs(current.y() - anchor.y())));
    QRect changed;
    if (released && band.isEmpty()) {
        // A click without movement, or a drag along one axis only: a click at the anchor.
        if (ctrl)
            return {};
        // Every selected entry is cleared first, including one under the anchor, which is then
        // selected again with a new order.
        for (int i = 0; i < Count(); ++i) {
            if (m_entries[std::size_t(i)].selected)
                changed |= Select(i, false, clientWidth);
        }
        const int hit = FirstHit(anchor, clientWidth);
        if (hit >= 0)
            changed |= Select(hit, true, clientWidth);
        return changed;
    }
    // Without Ctrl the selection follows the band as it grows and shrinks. With Ctrl entries are
    // only added, so one the band has left stays selected.
    if (!ctrl) {
        for (int i = 0; i < Count(); ++i) {
            if (m_entries[std::size_t(i)].selected && !MeetsBand(i, band, clientWidth))
                changed |= Select(i, false, clientWidth);
        }
    }
    // Entries reached in the same call take their order by index, not by the drag's path; those
    // already selected keep theirs.
    for (int i = 0; i < Count(); ++i) {
        if (!m_entries[std::size_t(i)].selected && MeetsBand(i, band, clientWidth))
            changed |= Select(i, true, clientWidth);
    }
    return changed;
}

QRect ThumbnailStrip::RightClickSelect(QPoint viewPoint, int clientWidth)
{
    if (SelectedCount() == 0)
        return ClickSelect(false, viewPoint, clientWidth, nullptr);
    // A right click on a selected entry keeps the whole selection. Anywhere else the selection is
    // replaced by the entry hit, or just cleared if there is none.
    for (int i = 0; i < Count(); ++i) {
        if (m_entries[std::size_t(i)].selected && HitTest(i, viewPoint, clientWidth))
            return {};
    }
    QRect changed;
    for (int i = 0; i < Count(); ++i) {
        if (m_entries[std::size_t(i)].selected)
            changed |= Select(i, false, clientWidth);
    }
    const int hit = FirstHit(viewPoint, clientWidth);
    if (hit >= 0)
        changed |= Select(hit, true, clientWidth);
    return changed;
}

bool ThumbnailStrip::SelectAll()
{
    bool changed = false;
    for (StripEntry& entry : m_entries) {
        // Entries already selected keep their order; the others follow in index order.
        if (!entry.selected) {
            entry.selected = true;
            entry.selectionOrder = NextOrder();
            changed = true;
        }
    }
    return changed;
}

bool ThumbnailStrip::SelectNone()
{
    bool changed = false;
    for (StripEntry& entry : m_entries) {
        if (entry.selected) {
            // selectionOrder is left as it was, so it has to be read together with `selected`.
            entry.selected = false;
            changed = true;
        }
    }
    return changed;
}

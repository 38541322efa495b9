#pragma once
// The thumbnail strip's cells and selection, without a window: where each cell goes,
// which cell a point hits, and how clicks, rubber bands and the selection commands
// change the selection. The strip window paints and routes mouse messages through it.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

// Pixel sizes of a cell at the screen's DPI: the picture square, the margin around it
// and the caption's height under it.
struct StripMetrics
{
    int picture = 128;
    int margin = 4;
    int caption = 20;

    // 128, 4 and textHeight + 4 pixels at 96 dpi, scaled by dpi / 96.
    static StripMetrics ForDpi(int dpi, int textHeight);
    int CellWidth() const { return picture + 2 * margin; }
    int CellHeight() const { return picture + 2 * margin + caption; }
};

// The rectangle a picture of the given size is drawn into in the cell at `cell`:
// shrunk to fit the square when larger, never enlarged, centred.
QRect StripPictureRect(const QRect& cell, QSize image, const StripMetrics& metrics);
// The caption's rectangle under the picture square of `cell`.
QRect StripCaptionRect(const QRect& cell, const StripMetrics& metrics);

// One thumbnail: the window it shows (not owned), whether it is selected and the
// selection counter's value when it was last selected or toggled.
struct StripEntry
{
    const void* view = nullptr;
    bool selected = false;
    int selectionOrder = 0;
};

class ThumbnailStrip
{
public:
    explicit ThumbnailStrip(const StripMetrics& metrics = {}) : m_metrics(metrics) {}

    const StripMetrics& Metrics() const { return m_metrics; }
    void SetMetrics(const StripMetrics& metrics) { m_metrics = metrics; }

    // Entries in strip order: insertion order, removal shifts the later ones down.
    const std::vector<StripEntry>& Entries() const { return m_entries; }
    int Count() const { return int(m_entries.size()); }
    int IndexOf(const void* view) const;
    // Appends the view unless it is there; true when appended.
    bool Add(const void* view);
    // Removes the view's entry; true when it was there.
    bool Remove(const void* view);
    void Clear() { m_entries.clear(); }

    // Layout for a client area `clientWidth` wide: at least one column.
    int Columns(int clientWidth) const;
    // The scrollable size: columns × cell width by rows × cell height.
    QSize TotalSize(int clientWidth) const;
    // Cell `index` in unscrolled view coordinates.
    QRect CellRect(int index, int clientWidth) const;
    // The cell shrunk by the margin: the part a point must be in to hit the cell.
    QRect HitRect(int index, int clientWidth) const;
    bool HitTest(int index, QPoint viewPoint, int clientWidth) const;
    // The first cell in strip order hit by the point; -1 for none.
    int FirstHit(QPoint viewPoint, int clientWidth) const;

    int SelectedCount() const;
    // "%u/%u": selected and total count, for the strip's status pane.
    QString CountText() const;

    // Each of these returns the cells whose look changed, in view coordinates
    // (empty when nothing changed), so the caller repaints only those.

    // A left click at `viewPoint`. `startsBand` is false only when Ctrl toggled a
    // selected thumbnail off: then no rubber band follows.
    QRect ClickSelect(bool ctrl, QPoint viewPoint, int clientWidth, bool* startsBand);
    // The rubber band from `anchor` to `current` moved or was released. `released`
    // turns an empty band into a click at the anchor.
    QRect BandSelect(bool ctrl, QPoint anchor, QPoint current, bool released, int clientWidth);
    // The right button was released at `viewPoint`: the point joins the selection
    // unless it is on a selected thumbnail already.
    QRect RightClickSelect(QPoint viewPoint, int clientWidth);
    // Both true when anything changed.
    bool SelectAll();
    bool SelectNone();

private:
    int NextOrder() { return ++m_counter; }
    QRect Select(int index, bool on, int clientWidth);
    bool MeetsBand(int index, const QRect& band, int clientWidth) const;

    StripMetrics m_metrics;
    std::vector<StripEntry> m_entries;
    int m_counter = 0;  // never reset: orders only grow
};

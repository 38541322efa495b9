#pragma once
// The arithmetic of the compare window, apart from any widget: where the two or
// four cells lie, where an image sits in its cell at a zoom, the fit zooms, which
// scroll bars the zoomed images need, and whether a cell gets a display copy.

#include <QRect>
#include <QSize>

#include <cstdint>

// MulDiv: a * b / c rounded to the nearest integer (halves away from zero); -1 when
// c is 0.
int CompareMulDiv(int a, int b, int c);

struct CompareZoom
{
    int num = 1;
    int den = 1;
};

// The client area split by a splitter of `splitter` pixels into `cellCount` cells
// (2 side by side, any other count two by two).
struct CompareGrid
{
    QRect client;
    int splitter = 0;
    int cellCount = 2;

    int HalfWidth() const { return (client.width() - splitter) / 2; }
    int HalfHeight() const { return (client.height() - splitter) / 2; }
    QRect CellRect(int index) const;
    // The image rectangle of a cell for a zoomed image size: centred in a side
    // that is larger than the image, the whole side otherwise.
    QRect ImageRect(int index, const QSize& zoomed) const;
};

// The part of the image seen in an image rectangle at the scroll position, in
// image pixels with rows counted from the bottom (bottom-up images): left, top
// (= image height - visible bottom), width and height. `oneToOne` when the drawn
// image already has the zoomed size.
QRect CompareSourceRect(const QRect& imageRect, const QPoint& scroll, const CompareZoom& zoom,
                        const QSize& imageSize, bool oneToOne);

// The fit zoom in percent: mode -1 the width, -2 the height, -3 and -4 the whole
// image; -4 gives 0 (no change) when the fit exceeds 100 %.
int CompareFitPercent(int mode, const CompareGrid& grid, const QSize& common);

// Which scroll bars the zoomed images need in a client of `full` size (without
// bars), and the pages of the bars.
struct CompareScrollNeed
{
    bool horizontal = false;
    bool vertical = false;
    int visibleWidth = 0;
    int visibleHeight = 0;
    int hPage = 0;
    int vPage = 0;
};
CompareScrollNeed CompareScrollBars(const QSize& full, const QSize& zoomed, int splitter, int cellCount,
                                    int barWidth, int barHeight);

// What display copy an image cell gets.
enum class CompareCopyKind
{
    None,        // draw the image with the zoom
    Converted,   // a 24-bit conversion at the image's own size, drawn with the zoom
    Resampled,   // a 24-bit copy of the zoomed size, drawn 1:1
};
CompareCopyKind ChooseCompareCopy(int bitCount, bool highDepth, const QSize& image, const QSize& zoomed,
                                  const CompareZoom& zoom, bool liveCompare, std::uint64_t budget);

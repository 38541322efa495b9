#pragma once
// Mosaic pages (contact sheets): the chosen images laid out in a grid on pages of
// a fixed pixel size, each page drawn with a title, a caption under every image, a
// page number and a footer, and handed over as a 24-bit image.

#include "imaging/PackedDib.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The longest title or footer, in characters (the field holds 260 with the end).
constexpr int kMosaicTextMax = 259;

// The page values, kept for the program's run (by the application) and not stored.
struct MosaicPageSettings
{
    int PageWidth = 1024;
    int PageHeight = 1280;
    int ColSpacing = 10;
    int RowSpacing = 10;
    QString Title = QStringLiteral("Title");
    QString Footer;
};

// One image offered to or chosen for the mosaic. The image is read through the
// view's slot when the pages are drawn, so the view's image of that moment is used.
struct MosaicImageEntry
{
    QString Name;
    PackedDib** Image = nullptr;
};

// The grid of n images: floor(sqrt(n)) + 1 columns and as many rows as needed.
struct MosaicGrid
{
    int columns = 1;
    int rows = 1;
};
MosaicGrid MosaicGridRule(int n);

// The name an entry shows: the file-name part of a path or title.
QString MosaicEntryName(const QString& pathOrTitle);

struct MosaicLayout
{
    int columns = 0;
    int rows = 0;
    int pages = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    // Each page's cells, in slot order; as many as the page has images.
    std::vector<std::vector<QRect>> cells;
    // The cells would be under one pixel: nothing can be drawn.
    bool noSpace = false;
};
// Lays out n images. With `autoGrid` the grid rule decides and everything goes on
// one page; otherwise columns x rows per page.
MosaicLayout LayoutMosaic(int n, bool autoGrid, int columns, int rows, const MosaicPageSettings& page,
                          int titleHeight);

// Where a picture of `image` size lands in a cell, keeping its aspect ratio, above
// a caption strip of `captionHeight` pixels.
QRect MosaicPictureRect(const QSize& image, const QRect& cell, int captionHeight);

// The text height of the page font in pixels (the caption strip under each image).
int MosaicFontHeight(const QFont& font);

enum class MosaicRenderResult
{
    Done,
    NothingToRender,
    NoSpace,          // the spacing and the grid leave no room for the images
    OutOfMemory,      // a page could not be made; pages already handed over stay
};

// Draws every page and hands each over, in page order, before the next is drawn.
// The grid actually used is written back to columns and rows.
MosaicRenderResult RenderMosaicPages(const std::vector<MosaicImageEntry>& selected, const QFont& font, bool autoGrid,
                                     int& columns, int& rows, const MosaicPageSettings& page,
                                     const std::function<void(DibHandle)>& handOver);

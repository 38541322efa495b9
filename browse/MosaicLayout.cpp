/*
 * Computes the geometry of contact-sheet pages and paints them into 24-bit DIB blocks.
 * RenderMosaicPages drives the work: it measures the title, gets the cells from LayoutMosaic, fits
 * the pictures with MosaicPictureRect and turns a finished surface into a block with PageBlock
 * before handing it over. The layout functions keep no state and work on plain numbers, while the
 * images are reached through pointers at drawing time. Cells come in the order of the chosen
 * entries, so one running index pairs the two across the pages.
 */
#include "browse/MosaicLayout.h"

#include "ui/DrawDib.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

// For 9 images the square root is 3, so there are 4 columns, and the rounded-up division (9 + 3) /
// 4 gives 3 rows. A negative n counts as 0, which keeps the square root defined.
MosaicGrid MosaicGridRule(int n)
{
    MosaicGrid grid;
    grid.columns = int(std::floor(std::sqrt(double(std::max(n, 0))))) + 1;
    grid.rows = (std::max(n, 0) + grid.columns - 1) / grid.columns;
    return grid;
}

// Both separators are looked for and the later one wins. With neither present, slash is -1 and the
// string is taken from position 0.
QString MosaicEntryName(const QString& pathOrTitle)
{
    const int slash = int(std::max(pathOrTitle.lastIndexOf(QLatin1Char('/')), pathOrTitle.lastIndexOf(QLatin1Char('\\'))));
    return pathOrTitle.mid(slash + 1).left(kMosaicTextMax);
}

MosaicLayout LayoutMosaic(int n, bool autoGrid, int columns, int rows, const MosaicPageSettings& page, int titleHeight)
{
    MosaicLayout layout;
    if (n <= 0)
        return layout;
    if (autoGrid) {
        const MosaicGrid grid = MosaicGridRule(n);
        columns = grid.columns;
        rows = grid.rows;
    }
    // The grid is stored before the room is checked, so a noSpace result still tells the caller
    // which grid was tried.
    layout.columns = columns;
    layout.rows = rows;
    if (columns <= 0 || rows <= 0) {
        layout.noSpace = true;
        return layout;
    }
    // Rows and columns each go up to 100000: their product needs 64 bits.
    const std::int64_t perPage = std::int64_t(columns) * rows;
    // Rounds up: 10 images in a 2 x 2 grid need (10 + 3) / 4 = 3 pages, the last with 2 cells.
    layout.pages = autoGrid ? 1 : int((n + perPage - 1) / perPage);
    const std::int64_t cs = page.ColSpacing;
    const std::int64_t rs = page.RowSpacing;
    // There is one more gap than there are columns, since both edges get one: 1024 pixels with 4
    // columns and a spacing of 10 leave (1024 - 50) / 4 = 243 per cell.
    const std::int64_t cellW = (page.PageWidth - (columns + 1) * cs) / columns;
    // The title height is reserved at the top and again at the foot, and the 20 is a margin of 10
    // at both ends. The offset of top below must stay in step with this.
    const std::int64_t cellH = (page.PageHeight - 2 * std::int64_t(titleHeight) - (rows + 1) * rs - 20) / rows;
    if (cellW < 1 || cellH < 1) {
        layout.noSpace = true;
        return layout;
    }
    layout.cellWidth = int(cellW);
    layout.cellHeight = int(cellH);
    int next = 0;
    for (int p = 0; p < layout.pages; ++p) {
        std::vector<QRect> cells;
        for (std::int64_t k = 0; next < n && k < perPage; ++k, ++next) {
            const int r = int(k / columns);
            const int c = int(k % columns);
            const int left = c * layout.cellWidth + (c + 1) * page.ColSpacing;
            const int top = 10 + titleHeight + (r + 1) * page.RowSpacing + r * layout.cellHeight;
            cells.push_back(QRect(left, top, layout.cellWidth, layout.cellHeight));
        }
        layout.cells.push_back(std::move(cells));
    }
    return layout;
}

QRect MosaicPictureRect(const QSize& image, const QRect& cell, int captionHeight)
{
    const float aw = float(cell.width());
    const float ah = float(cell.height() - captionHeight);
    const float w = float(image.width());
    const float h = float(image.height());
    if (aw <= 0 || ah <= 0 || w <= 0 || h <= 0)
        return QRect();
    // The larger ratio marks the side that limits the picture. An 800 x 600 image in a 243 x 396
    // cell with a caption of 16 gives 3.29 against 1.58, so it fills the width, is 182 high and
    // sits 99 pixels below the cell's top.
    if (w / aw > h / ah) {
        const int drawnHeight = int(aw * h / w);
        return QRect(cell.left(), int((ah - float(drawnHeight)) * 0.5f + float(cell.top())), int(aw), drawnHeight);
    }
    const int drawnWidth = int(ah * w / h);
    return QRect(int((aw - float(drawnWidth)) * 0.5f + float(cell.left())), cell.top(), drawnWidth, int(ah));
}

int MosaicFontHeight(const QFont& font)
{
    // A font sized in points reports a pixelSize of -1; QFontInfo then supplies the resolved size.
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

namespace {

// The page as a 24-bit bottom-up block: a 40-byte header, then the rows.
DibHandle PageBlock(const QImage& surface)
{
    const int w = surface.width();
    const int h = surface.height();
    // DIB rows are padded to 4 bytes: a width of 1023 takes 3069 bytes of pixels and a stride of
    // 3072.
    const std::size_t stride = std::size_t(((std::int64_t(w) * 24 + 31) / 32) * 4);
    DibHandle block(DibAllocate(sizeof(BITMAPINFOHEADER) + stride * std::size_t(h)));
    if (!block)
        return block;
    std::memset(block.get(), 0, sizeof(BITMAPINFOHEADER));
    block->biSize = sizeof(BITMAPINFOHEADER);
    block->biWidth = w;
    block->biHeight = h;
    block->biPlanes = 1;
    block->biBitCount = 24;
    block->biCompression = BI_RGB;
    block->biSizeImage = std::uint32_t(stride * std::size_t(h));
    auto* bits = reinterpret_cast<std::uint8_t*>(block.get()) + sizeof(BITMAPINFOHEADER);
    for (int y = 0; y < h; ++y) {
        // A positive biHeight means the bottom row is stored first, so the surface is read from
        // its last line upwards. The QRgb cast relies on a 32-bit surface.
        const auto* source = reinterpret_cast<const QRgb*>(surface.constScanLine(h - 1 - y));
        std::uint8_t* row = bits + stride * std::size_t(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = std::uint8_t(qBlue(source[x]));
            row[3 * x + 1] = std::uint8_t(qGreen(source[x]));
            row[3 * x + 2] = std::uint8_t(qRed(source[x]));
        }
        std::memset(row + 3 * std::size_t(w), 0, stride - 3 * std::size_t(w));
    }
    return block;
}

void DrawCentred(QPainter& painter, const QFontMetrics& metrics, const QString& text, int centreX, int y, bool bottom)
{
    const int width = metrics.horizontalAdvance(text);
    const int x = centreX - width / 2;
    // With bottom set, y is the lower edge of the text, otherwise its upper edge.
    const int top = bottom ? y - metrics.height() : y;
    painter.drawText(QRect(x, top, width + 1, metrics.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     text);
}

} // namespace

MosaicRenderResult RenderMosaicPages(const std::vector<MosaicImageEntry>& selected, const QFont& font, bool autoGrid,
                                     int& columns, int& rows, const MosaicPageSettings& page,
                                     const std::function<void(DibHandle)>& handOver)
{
    const int n = int(selected.size());
    if (n == 0)
        return MosaicRenderResult::NothingToRender;
    const QFontMetrics metrics(font);
    const int tw = metrics.horizontalAdvance(page.Title);
    const int th = metrics.height();
    const MosaicLayout layout = LayoutMosaic(n, autoGrid, columns, rows, page, th);
    if (autoGrid) {
        columns = layout.columns;
        rows = layout.rows;
    }
    if (layout.noSpace)
        return MosaicRenderResult::NoSpace;
    const int W = page.PageWidth;
    const int H = page.PageHeight;
    const int caption = MosaicFontHeight(font);
    std::size_t next = 0;
    for (int p = 0; p < layout.pages; ++p) {
        QImage surface(W, H, QImage::Format_RGB32);
        if (surface.isNull())
            return MosaicRenderResult::OutOfMemory;
        surface.fill(Qt::white);
        {
            // The enclosing scope ends the painter before PageBlock reads the pixels.
            QPainter painter(&surface);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.setBackgroundMode(Qt::TransparentMode);
            painter.drawText(QRect(W / 2 - tw / 2, 0, tw + 1, metrics.height()), Qt::AlignLeft | Qt::AlignTop, page.Title);
            for (const QRect& cell : layout.cells[std::size_t(p)]) {
                // The index advances before the image check, so a missing image leaves its cell
                // blank, without a caption, and later entries keep their own cells.
                const MosaicImageEntry& entry = selected[next++];
                const PackedDib* image = entry.Image ? *entry.Image : nullptr;
                // The view may have let go of its image since it was chosen.
                if (!image)
                    continue;
                // A top-down DIB has a negative biHeight, hence the absolute value.
                const QSize size(image->biWidth, std::abs(image->biHeight));
                const QRect picture = MosaicPictureRect(size, cell, caption);
                if (!picture.isEmpty())
                    DrawDib(image, painter, picture, QRect(QPoint(0, 0), size));
                DrawCentred(painter, metrics, entry.Name, cell.left() + cell.width() / 2, cell.top() + cell.height(),
                            true);
            }
            const QString number = QStringLiteral("Pg.   %1/%2").arg(p + 1).arg(layout.pages);
            painter.drawText(QRect(0, 0, W, H), Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine, number);
            DrawCentred(painter, metrics, page.Footer, W / 2, H, true);
        }
        DibHandle block = PageBlock(surface);
        if (!block)
            return MosaicRenderResult::OutOfMemory;
        handOver(std::move(block));
    }
    return MosaicRenderResult::Done;
}

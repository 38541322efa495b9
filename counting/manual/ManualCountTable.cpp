/*
 * Turns the mark types of a manual count into painted glyphs and into a table of texts. Painting
 * runs from DrawManualCountMarks, which scales positions, sizes and number fonts to the device, to
 * DrawManualCountMark, which fills one pixel square. The table is built as rows of three texts,
 * and the clipboard text is those same rows joined, so both exports agree. No state is kept
 * between calls: everything comes from the type list passed in, and rows and sequence numbers
 * follow its order.
 */
#include "counting/manual/ManualCountTable.h"

#include "counting/CountPalette.h"
#include "platform/WinTypes.h"
#include "ui/Texts.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace {

// The lowest byte is red, so 0x00C0A8 becomes red 168, green 192, blue 0.
QColor FromColorRef(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The export dialog's weights 0-2 name the three font weights.
int FontWeightOf(int weight)
{
    switch (weight) {
    case 0: return 400;
    case 1: return 700;
    case 2: return 900;
    // A real weight such as 400 passes through; the clamp keeps it in the 1 to 1000 that QFont
    // accepts.
    default: return std::clamp(weight, 1, 1000);
    }
}

// The total must not be 0, which ManualCountShare checks first. Each share is rounded alone: three
// types with one mark each show 33.33% apiece beside a total of 100%.
QString ShareText(std::size_t count, std::size_t total)
{
    return QString::asprintf("%.2f%%", double(count) * 100.0 / double(total));
}

} // namespace

std::uint32_t ManualCountDefaultColor(int index)
{
    // A negative index gets the same fallback as one past the palette.
    if (index >= 0 && index < int(CountPalette.size()))
        return CountPalette[std::size_t(index)];
    return 0x00C0A8;
}

// Size 1 gives 2, size 5 gives 5 and size 12 gives 7.
int ManualCountHitRadius(int size) { return std::max(2, std::min(size, 7)); }

// The position of a name is the shape number DrawManualCountMark switches on, from 0 for Square to
// 6 for Diamond, so the two orders must change together.
QStringList ManualCountShapeNames()
{
    return {QStringLiteral("Square"),    QStringLiteral("Circle"),    QStringLiteral("Triangle0"),
            QStringLiteral("Triangle1"), QStringLiteral("Triangle2"), QStringLiteral("Triangle3"),
            QStringLiteral("Diamond")};
}

QStringList ManualCountSizeKeys()
{
    return {QStringLiteral("ids_smallest"), QStringLiteral("ids_smaller"), QStringLiteral("ids_small"),
            QStringLiteral("ids_medium"),   QStringLiteral("ids_large"),   QStringLiteral("ids_larger"),
            QStringLiteral("ids_largest")};
}

void DrawManualCountMark(QPainter& painter, const QRect& square, int shape, const QColor& color)
{
    // The square spans left..right and top..bottom with the right and bottom
    // edges outside, as a filled rectangle does.
    const int l = square.left(), t = square.top();
    // QRect::right() is the last column inside, so the outer edge is computed from the width: left
    // 0 and width 10 give r = 10, and the glyphs below end at r - 1 = 9.
    const int r = square.left() + square.width(), b = square.top() + square.height();
    const int mx = (l + r) / 2, my = (t + b) / 2;
    if (shape == 0) {
        painter.fillRect(square, color);
        return;
    }
    // A pen of width 0 stays one pixel wide under any painter scale. Pen and brush are left
    // changed, so a caller that needs its own must save them.
    painter.setPen(QPen(color, 0));
    painter.setBrush(color);
    QPolygon glyph;
    switch (shape) {
    case 1:
        // The outline adds a pixel to the right and bottom, hence the size one smaller than the
        // square.
        painter.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
        return;
    // Shapes 2 to 5 are the triangle pointing up, down, right and left.
    case 2: glyph << QPoint(mx, t) << QPoint(l, b - 1) << QPoint(r - 1, b - 1); break;
    case 3: glyph << QPoint(mx, b - 1) << QPoint(l, t) << QPoint(r - 1, t); break;
    case 4: glyph << QPoint(l, t) << QPoint(l, b - 1) << QPoint(r - 1, my); break;
    case 5: glyph << QPoint(r - 1, b - 1) << QPoint(r - 1, t) << QPoint(l, my); break;
    case 6: glyph << QPoint(l, my) << QPoint(mx, t) << QPoint(r - 1, my) << QPoint(mx, b - 1); break;
    default: return;
    }
    painter.drawPolygon(glyph);
}

void DrawManualCountMarks(QPainter& painter, const std::vector<ManualCountMarkType>& types,
                          const ManualCountDrawing& how)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (how.showSequence)
        painter.setBackgroundMode(Qt::TransparentMode);
    QFont font = how.baseFont;
    // Starts at a height no normal size gives, so the first type with marks sets the font; later
    // types of equal height reuse it.
    int fontHeight = -1;
    const int den = how.zoomDen != 0 ? how.zoomDen : 1;
    for (const ManualCountMarkType& type : types) {
        if (type.marks.empty())
            continue;
        // Half the side of the square, rounded at each step: size 5 at 150 percent is 7.5, so 8,
        // and at 96 dpi the square is 16 pixels wide.
        const int h = MulDiv(MulDiv(type.sizeIndex, how.percent, 100), how.dpiX, 96);
        const QColor color = FromColorRef(type.color);
        if (how.showSequence) {
            // The number's height counts as points, 72 to the inch: size 5 at 100 percent and 96
            // dpi gives 10 points, or 13 pixels.
            const int height = MulDiv(MulDiv(type.sizeIndex + 5, how.percent, 100), how.dpiY, 72);
            if (height != fontHeight) {
                fontHeight = height;
                font.setPixelSize(std::max(1, height));
                font.setWeight(QFont::Weight(FontWeightOf(how.weight)));
                painter.setFont(font);
            }
        }
        // Numbering restarts at 1 for each type and follows the order of its marks, so removing
        // one renumbers those after it.
        unsigned sequence = 0;
        for (const QPoint& mark : type.marks) {
            ++sequence;
            const QPoint centre(MulDiv(mark.x(), how.zoomNum, den), MulDiv(mark.y(), how.zoomNum, den));
            const QRect square(centre.x() - h, centre.y() - h, 2 * h, 2 * h);
            DrawManualCountMark(painter, square, type.shape, color);
            if (how.showSequence) {
                // The text starts one half side past the mark: centre 100 with h = 10 puts it at
                // 120. The box reaches a font height above and below the square, which keeps the
                // text centred on the mark.
                const int left = square.left() + square.width() + h;
                const QRect box(left, square.top() - fontHeight, 32 * fontHeight,
                                square.height() + 2 * fontHeight);
                // Needed for squares, whose glyph is filled without setting the pen.
                painter.setPen(color);
                painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                                 QString::number(sequence));
            }
        }
    }
    painter.restore();
}

std::size_t ManualCountTotal(const std::vector<ManualCountMarkType>& types)
{
    std::size_t total = 0;
    for (const ManualCountMarkType& type : types)
        total += type.marks.size();
    return total;
}

QString ManualCountShare(const std::vector<ManualCountMarkType>& types, std::size_t row)
{
    const std::size_t total = ManualCountTotal(types);
    if (total == 0 || row > types.size())
        return QString();
    if (row == types.size())
        return QStringLiteral("100%");
    return ShareText(types[row].marks.size(), total);
}

std::vector<QStringList> ManualCountTableRows(const std::vector<ManualCountMarkType>& types)
{
    std::vector<QStringList> rows;
    rows.push_back({Text(u"ids_type"), Text(u"ids_count"), Text(u"ids_perct")});
    const std::size_t total = ManualCountTotal(types);
    for (std::size_t row = 0; row < types.size(); ++row) {
        const ManualCountMarkType& type = types[row];
        rows.push_back({type.name.isEmpty() ? Text(u"ids_noname") : type.name, QString::number(type.marks.size()),
                        ManualCountShare(types, row)});
    }
    // With a single type the total row would only repeat its row.
    if (total != 0 && types.size() >= 2)
        rows.push_back({Text(u"ids_total"), QString::number(total), ManualCountShare(types, types.size())});
    return rows;
}

QString ManualCountClipboardText(const std::vector<ManualCountMarkType>& types)
{
    const std::vector<QStringList> rows = ManualCountTableRows(types);
    // Header, type rows and total make two rows more than there are types; without a total there
    // is one more, and then the last type's line also ends in a line break.
    const bool hasTotal = rows.size() == types.size() + 2;
    QString text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        text += rows[i].join(QLatin1Char('\t'));
        if (!(hasTotal && i + 1 == rows.size()))
            text += QStringLiteral("\r\n");
    }
    return text;
}

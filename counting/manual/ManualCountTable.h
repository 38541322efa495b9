#pragma once
// Manual counting without widgets: the default colours of the types, the hit
// radius of erasing, the marks drawn with a painter, and the type table as the
// exports write it (text for the clipboard, cells for a workbook).

#include "view/ViewDialogs.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QPainter;

// The colour a type at that index gets first: the count palette's colour of that
// index, the last palette colour from the 21st type on.
std::uint32_t ManualCountDefaultColor(int index);

// How near (in client pixels at 96 dpi) an erasing click must come to a mark of
// that size: at least 2, at most 7.
int ManualCountHitRadius(int size);

// The item texts of the seven mark shapes and the seven size keys, in list order.
QStringList ManualCountShapeNames();
QStringList ManualCountSizeKeys();

// Draws one mark glyph of a shape (0-6) filling `square` in the colour.
void DrawManualCountMark(QPainter& painter, const QRect& square, int shape, const QColor& color);

struct ManualCountDrawing
{
    int zoomNum = 1, zoomDen = 1;
    // A font weight (400 normal, 700 bold, 900 heavy) or the export's 0-2.
    int weight = 400;
    int percent = 100;
    bool showSequence = false;
    int dpiX = 96, dpiY = 96;
    // The font the sequence numbers are made from (its height and weight change).
    QFont baseFont;
};

// Draws every type's marks: squares of half side MulDiv(MulDiv(size, percent,
// 100), dpi, 96) around the zoomed image points, with the sequence numbers right
// of them when asked.
void DrawManualCountMarks(QPainter& painter, const std::vector<ManualCountMarkType>& types,
                          const ManualCountDrawing& how);

// The type table: a header, a row per type (the translated "ids_noname" for an
// empty name; the share only while the total is not 0) and, with a total and two
// types or more, the total row. Each row holds three texts.
std::vector<QStringList> ManualCountTableRows(const std::vector<ManualCountMarkType>& types);
// The table as tab-separated text: "\r\n" after each line but the total line.
QString ManualCountClipboardText(const std::vector<ManualCountMarkType>& types);
// The count of every type's marks.
std::size_t ManualCountTotal(const std::vector<ManualCountMarkType>& types);
// The share column of a type's row ("%.2f%%" of all marks), or of the total row
// (row == the number of types: "100%"); empty on every row while there is no mark.
QString ManualCountShare(const std::vector<ManualCountMarkType>& types, std::size_t row);

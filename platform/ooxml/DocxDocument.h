#pragma once
// A Word document (.docx) opened for filling: marks in its text replaced in place,
// and the cells, rows and columns of its tables edited. Text keeps the formatting
// of the run it starts in; new rows and columns copy the formatting of the ones
// they are made from. Nothing reaches the file until Save.

#include "platform/ooxml/OoxmlPackage.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Answers the text that replaces a mark ("{{YYYY}}"), or nothing when the mark is
// none of the caller's.
using MarkLookup = std::function<std::optional<QString>(const QString& mark)>;

// A picture of a document: its title (else its description), whether it stands in
// the text (else it floats), and its size and place in points.
struct DocumentPicture
{
    QString title;
    bool inlinePicture = false;
    double width = 0;
    double height = 0;
    double left = 0;
    double top = 0;
};

// English Metric Units per point.
inline constexpr double kEmuPerPoint = 12700.0;

class DocxDocument
{
public:
    DocxDocument();
    ~DocxDocument();
    DocxDocument(const DocxDocument&) = delete;
    DocxDocument& operator=(const DocxDocument&) = delete;

    // False with a reason when the file is no readable Word document.
    bool Open(const QString& path, QString* error = nullptr);
    bool Save(const QString& path, QString* error = nullptr);

    // Replaces every mark "{{...}}" that the lookup knows, in the body, the headers
    // and the footers, also when a mark is split over several runs of a paragraph.
    // Marks are matched with their exact characters and as whole words: a mark
    // that touches a letter or a digit on either side stays. Returns the number
    // replaced.
    int ReplaceMarks(const MarkLookup& lookup);

    // The text of body, headers and footers: paragraphs ended by '\n' (tests and
    // diagnostics).
    QString Text() const;

    // Tables of the body in document order, rows and columns counted from 1; the
    // column count is that of the table's grid.
    int TableCount() const;
    int RowCount(int table) const;
    int ColumnCount(int table) const;
    // The cell's text, paragraphs separated by '\r'; nothing when there is no such
    // cell.
    std::optional<QString> CellText(int table, int row, int column) const;
    // The cell holds one paragraph with one run of `text`, keeping the first
    // paragraph's and the first run's formatting.
    bool SetCellText(int table, int row, int column, const QString& text);
    // A new, empty row before `row`, formatted like it (row, cells, paragraphs and
    // runs).
    bool InsertRowBefore(int table, int row);
    // Splits the column of the cell into `parts` columns of equal width inside the
    // old width: the grid and one cell of every row.
    bool SplitColumn(int table, int row, int column, int parts);

    // The pictures of the body: those in the text first, then the floating ones, each
    // in document order. Indexes into this list stay valid across ReplacePicture.
    std::vector<DocumentPicture> Pictures() const;
    // Shows the PNG image in the picture's place at the given size in points; the
    // picture loses its title and description. False when there is no such picture.
    bool ReplacePicture(int index, const QByteArray& png, double width, double height);

    struct XmlParts;

private:
    OoxmlPackage m_package;
    std::unique_ptr<XmlParts> m_parts;
};

#pragma once
// A workbook (.xlsx) opened for filling: marks replaced inside the text and the
// formulas of cells, values written to cells (numbers as numbers), and rows
// inserted with the rows below shifted down, as the spreadsheet itself does it:
// their cells, merged ranges, conditional formats, pictures, the workbook's
// defined names and print areas, and the references of formulas on every sheet.
// Nothing reaches the file until Save, which has every formula computed again on
// opening.

#include "platform/ooxml/CellNumber.h"
#include "platform/ooxml/DocxDocument.h"
#include "platform/ooxml/OoxmlPackage.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class XlsxDocument
{
public:
    XlsxDocument();
    ~XlsxDocument();
    XlsxDocument(const XlsxDocument&) = delete;
    XlsxDocument& operator=(const XlsxDocument&) = delete;

    bool Open(const QString& path, QString* error = nullptr);
    bool Save(const QString& path, QString* error = nullptr);

    // Replaces the marks the lookup knows inside the text cells and the formulas of
    // the active sheet. A changed cell gets its own value: a shared string used
    // elsewhere stays as it is; a cell whose whole text now reads as a number
    // becomes a number. In a formula a value that is a number goes in as one, any
    // other as quoted text; inside quoted text it goes in as it stands.
    int ReplaceMarks(const MarkLookup& lookup, const NumberSeparators& separators = NumberSeparators::User());

    // The first sheet's cells by name ("B3"): the text of a text cell, nothing for
    // an empty cell or a number.
    std::optional<QString> CellText(const QString& name) const;
    // Writes text to a cell of the first sheet, keeping its style.
    bool SetCellText(const QString& name, const QString& text);
    // Writes a value to a cell of the first sheet as the spreadsheet would hold it
    // typed in: a number (ReadCellNumber) with its style and, unless that style
    // has a number format of its own, one showing the decimals of the text; else
    // the text. The number a numeric cell holds, for tests.
    bool SetCellValue(const QString& name, const QString& text,
                      const NumberSeparators& separators = NumberSeparators::User());
    std::optional<double> NumberInCell(const QString& name) const;
    // The formula of a cell of the first sheet, without "=".
    std::optional<QString> CellFormula(const QString& name) const;
    // Inserts `count` rows at `row` of the first sheet, formatted like that row
    // (height and cell styles), so that it and every row below move down by
    // `count`.
    bool InsertRows(int row, int count);

    // The pictures of the first sheet's drawing, in drawing order (none float in
    // text here: every one is placed on the sheet).
    std::vector<DocumentPicture> Pictures() const;
    // Shows the PNG image in the picture's place at the given size in points; the
    // picture loses its title and description.
    bool ReplacePicture(int index, const QByteArray& png, double width, double height);

    struct Sheets;

    // The package and part names, for the picture placement.
    OoxmlPackage& Package() { return m_package; }
    QString FirstSheetPart() const;

private:
    OoxmlPackage m_package;
    std::unique_ptr<Sheets> m_sheets;
};

// Moves the A1 references of a formula that point at or below `row` down by
// `count` rows, as inserting rows in the sheet named does: references naming that
// sheet, and with `unqualifiedIsSheet` those naming no sheet (the formula stands
// on it). Text in quotes stays; a reference pushed off the sheet becomes "#REF!".
QString ShiftFormulaRows(const QString& formula, int row, int count, const QString& sheet = QString(),
                         bool unqualifiedIsSheet = true);
// The same for a reference or a space-separated list of them ("A1:B4 C7").
QString ShiftReferenceRows(const QString& reference, int row, int count);
// The formula copied `rows` down and `columns` right: its relative references
// move, the absolute ("$") parts stay (how a shared formula reads in each cell).
QString OffsetFormula(const QString& formula, int rows, int columns);

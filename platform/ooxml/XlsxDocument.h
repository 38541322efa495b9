#pragma once
// A workbook (.xlsx) opened for filling: marks replaced inside the text of cells,
// text written to cells, and rows inserted with the rows below shifted down (their
// cells, merged ranges, pictures and the references of the sheet's formulas).
// Nothing reaches the file until Save.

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

    // Replaces the marks the lookup knows inside the text cells of the active sheet.
    // A changed cell gets its own text: a shared string used elsewhere stays as it is.
    int ReplaceMarks(const MarkLookup& lookup);

    // The first sheet's cells by name ("B3"): the text of a text cell, nothing for
    // an empty cell or a number.
    std::optional<QString> CellText(const QString& name) const;
    // Writes text to a cell of the first sheet, keeping its style.
    bool SetCellText(const QString& name, const QString& text);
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
// `count` rows; references to other sheets and text in quotes stay.
QString ShiftFormulaRows(const QString& formula, int row, int count);
// The same for a reference or a space-separated list of them ("A1:B4 C7").
QString ShiftReferenceRows(const QString& reference, int row, int count);

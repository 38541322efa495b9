/*
 * Builds the smallest Word and Excel packages the report tests need, and the rows that fill them.
 * Paragraph, Picture and Table return XML fragments for the body given to MakeDocx; InlineCell and
 * SheetPicture do the same for the sheet and drawing given to MakeXlsx. Those two wrap the
 * fragments in root elements that declare the prefixes, add content types and relationships, and
 * save the file. The ids written in the fragments have to match the relationships added there.
 * Rows and ValueRows make tables whose cell texts are known beforehand, so a test can look for
 * them in the filled report.
 */
#pragma once
// Tiny report templates built from XML text, and measurement tables to fill them.

#include "measure/objects/MeasureRows.h"
#include "platform/ooxml/OoxmlPackage.h"

#include <QString>

#include <cstring>
#include <vector>

namespace report_fixtures {

// Goes into the root element of both the document and the header. The fragments use these prefixes
// without declaring them, so a prefix missing here would make the XML invalid.
inline const char* kWordNamespaces =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";

// A Word document whose body holds `body` (and a header of `header` when given).
inline bool MakeDocx(const QString& path, const QString& body, const QString& header = QString())
{
    // The content types list the main part and the defaults for rels and xml; the image and the
    // header pass theirs to SetPart. The relationship with the empty source belongs to the package
    // itself and leads to the main part. rIdImage is the id that Picture embeds, and its target is
    // relative to word/. The image's bytes are plain text, not a PNG, so it serves as a part to be
    // replaced and not as one to be decoded.
    OoxmlPackage package;
    const QString ns = QString::fromLatin1(kWordNamespaces);
    package.SetPart(QStringLiteral("[Content_Types].xml"),
                    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                    "</Types>");
    package.AddRelationship(QString(), QStringLiteral("rId1"),
                            QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"),
                            QStringLiteral("word/document.xml"));
    package.SetPart(QStringLiteral("word/document.xml"),
                    (QStringLiteral("<?xml version=\"1.0\"?><w:document ") + ns + QStringLiteral("><w:body>") + body
                     + QStringLiteral("</w:body></w:document>")).toUtf8());
    package.AddRelationship(QStringLiteral("word/document.xml"), QStringLiteral("rIdImage"),
                            QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"),
                            QStringLiteral("media/placeholder.png"));
    package.SetPart(QStringLiteral("word/media/placeholder.png"), QByteArray("not shown"), QStringLiteral("image/png"));
    // No relationship is added for the header, so it can be found by its part name or content type
    // only.
    if (!header.isEmpty())
        package.SetPart(QStringLiteral("word/header1.xml"),
                        (QStringLiteral("<?xml version=\"1.0\"?><w:hdr ") + ns + QStringLiteral(">") + header
                         + QStringLiteral("</w:hdr>")).toUtf8(),
                        QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"));
    // False when the package could not be saved; the callers assert on it.
    return package.Save(path);
}

// One paragraph with a single run, so a placeholder is never split between runs.
// xml:space="preserve" keeps spaces at either end. The text is inserted as XML, not escaped.
inline QString Paragraph(const QString& text)
{
    return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>").arg(text);
}

// An inline (or floating) picture of the size in points titled `title`.
inline QString Picture(const QString& title, double width, double height, bool floating = false)
{
    // Office drawings measure in EMU, 12700 to the point: a width of 100 points becomes 1270000.
    // The cast drops any fraction of a unit.
    const QString extent = QStringLiteral("<wp:extent cx=\"%1\" cy=\"%2\"/>").arg(qint64(width * 12700)).arg(qint64(height * 12700));
    // The title carries the placeholder, such as {{IP1}}. The size asked for stands in wp:extent
    // alone, while the inner a:ext is 1 by 1, so a test can tell whether a fill has updated the
    // inner one too.
    const QString graphic = QStringLiteral(
        "<wp:docPr id=\"1\" name=\"p\" title=\"%1\"/><a:graphic><a:graphicData uri=\"pic\"><pic:pic><pic:blipFill>"
        "<a:blip r:embed=\"rIdImage\"/></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1\" cy=\"1\"/>"
        "</a:xfrm></pic:spPr></pic:pic></a:graphicData></a:graphic>").arg(title);
    // A floating picture sits in an anchor with fixed offsets of 127000 and 254000 EMU, which is
    // 10 points across and 20 points down; an inline one has no position.
    const QString frame = floating
        ? QStringLiteral("<wp:anchor><wp:positionH><wp:posOffset>127000</wp:posOffset></wp:positionH><wp:positionV>"
                         "<wp:posOffset>254000</wp:posOffset></wp:positionV>")
              + extent + graphic + QStringLiteral("</wp:anchor>")
        : QStringLiteral("<wp:inline>") + extent + graphic + QStringLiteral("</wp:inline>");
    return QStringLiteral("<w:p><w:r><w:drawing>") + frame + QStringLiteral("</w:drawing></w:r></w:p>");
}

// A table of rows of cell texts; every row is marked with a height so that copies
// can be recognised.
inline QString Table(const std::vector<std::vector<QString>>& rows, int columnWidth = 3000)
{
    // The grid takes its column count from the first row, so there must be at least one row, and
    // the others should have as many cells.
    QString xml = QStringLiteral("<w:tbl><w:tblPr/><w:tblGrid>");
    for (std::size_t c = 0; c < rows.front().size(); ++c)
        xml += QStringLiteral("<w:gridCol w:w=\"%1\"/>").arg(columnWidth);
    xml += QStringLiteral("</w:tblGrid>");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The height is 100 plus the row's index: the third row carries 102, and a copy of it
        // carries 102 as well.
        xml += QStringLiteral("<w:tr><w:trPr><w:trHeight w:val=\"%1\"/></w:trPr>").arg(100 + r);
        // Widths are in twentieths of a point, so the default of 3000 is 150 points. The text is
        // put in last, so a percent sign in it is not taken for a place marker. Its run is italic,
        // which gives a fill some formatting to keep.
        for (const QString& text : rows[r])
            xml += QStringLiteral("<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:rPr><w:i/></w:rPr>"
                                  "<w:t>%2</w:t></w:r></w:p></w:tc>").arg(columnWidth).arg(text);
        xml += QStringLiteral("</w:tr>");
    }
    return xml + QStringLiteral("</w:tbl>");
}

// A workbook of one sheet (sheetData and what follows it), with shared strings and
// a drawing when given.
inline bool MakeXlsx(const QString& path, const QString& sheetBody, const QStringList& shared = {},
                     const QString& drawing = QString(), const QString& secondSheetBody = QString(),
                     const QString& definedNames = QString())
{
    // The content types list the workbook and the first sheet, which are always written. Parts
    // that depend on an argument pass their type to SetPart when they are added.
    OoxmlPackage package;
    package.SetPart(QStringLiteral("[Content_Types].xml"),
                    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                    "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                    "</Types>");
    package.AddRelationship(QString(), QStringLiteral("rId1"),
                            QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"),
                            QStringLiteral("xl/workbook.xml"));
    // Each r:id must match a relationship of the workbook added below. The second sheet uses rId3
    // because rId2 belongs to the shared strings. Defined names are written after the sheets, the
    // order the workbook schema asks for.
    const QString sheets = secondSheetBody.isEmpty()
        ? QStringLiteral("<sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/>")
        : QStringLiteral("<sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Two\" sheetId=\"2\" r:id=\"rId3\"/>");
    package.SetPart(QStringLiteral("xl/workbook.xml"),
                    (QStringLiteral("<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>")
                     + sheets + QStringLiteral("</sheets>") + definedNames + QStringLiteral("</workbook>")).toUtf8());
    const QString sheetType = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet");
    package.AddRelationship(QStringLiteral("xl/workbook.xml"), QStringLiteral("rId1"), sheetType, QStringLiteral("worksheets/sheet1.xml"));
    // Declares the r prefix as well, so that a sheet body can refer to its drawing by relationship
    // id.
    const auto sheetXml = [](const QString& body) {
        return (QStringLiteral("<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">")
                + body + QStringLiteral("</worksheet>")).toUtf8();
    };
    package.SetPart(QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(sheetBody));
    if (!secondSheetBody.isEmpty()) {
        package.AddRelationship(QStringLiteral("xl/workbook.xml"), QStringLiteral("rId3"), sheetType, QStringLiteral("worksheets/sheet2.xml"));
        package.SetPart(QStringLiteral("xl/worksheets/sheet2.xml"), sheetXml(secondSheetBody),
                        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"));
    }
    // A cell of type s refers to these by position from 0, so the order of the list matters: value
    // 1 is the second text.
    if (!shared.isEmpty()) {
        QString sst = QStringLiteral("<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
        for (const QString& text : shared)
            sst += QStringLiteral("<si><t>%1</t></si>").arg(text);
        package.SetPart(QStringLiteral("xl/sharedStrings.xml"), (sst + QStringLiteral("</sst>")).toUtf8(),
                        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"));
        package.AddRelationship(QStringLiteral("xl/workbook.xml"), QStringLiteral("rId2"),
                                QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings"),
                                QStringLiteral("sharedStrings.xml"));
    }
    // The relationship belongs to the first sheet, and its target is relative to xl/worksheets,
    // which leads to xl/drawings/drawing1.xml. A sheet body that shows the drawing has to name it
    // as rIdD itself.
    if (!drawing.isEmpty()) {
        package.AddRelationship(QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("rIdD"),
                                QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing"),
                                QStringLiteral("../drawings/drawing1.xml"));
        package.SetPart(QStringLiteral("xl/drawings/drawing1.xml"),
                        (QStringLiteral("<?xml version=\"1.0\"?><xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                                        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">")
                         + drawing + QStringLiteral("</xdr:wsDr>")).toUtf8(),
                        QStringLiteral("application/vnd.openxmlformats-officedocument.drawing+xml"));
    }
    return package.Save(path);
}

// The text is held in the cell itself, so a workbook of such cells needs no shared strings. The
// style is an index into the cell formats, with 0 as the default.
inline QString InlineCell(const QString& name, const QString& text, int style = 0)
{
    return QStringLiteral("<c r=\"%1\" s=\"%2\" t=\"inlineStr\"><is><t>%3</t></is></c>").arg(name).arg(style).arg(text);
}

// A two-cell picture anchored from (column, row), 0-based, sized in points.
inline QString SheetPicture(const QString& title, int column, int row, double width, double height)
{
    // The picture always spans two columns and three rows: from (1, 5) it ends at (3, 8), whatever
    // size is given, and the size in points goes into a:ext as EMU. The placeholder stands in
    // descr, not in title as in Picture. The title is put in before the two sizes, so it must not
    // contain %6 or %7. MakeXlsx adds no relationship for the embedded id x.
    return QStringLiteral(
               "<xdr:twoCellAnchor><xdr:from><xdr:col>%1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%2</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
               "<xdr:to><xdr:col>%3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%4</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>"
               "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"p\" descr=\"%5\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"x\"/></xdr:blipFill>"
               "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%6\" cy=\"%7\"/></a:xfrm></xdr:spPr></xdr:pic><xdr:clientData/></xdr:twoCellAnchor>")
        .arg(column).arg(row).arg(column + 2).arg(row + 3).arg(title)
        .arg(qint64(width * 12700)).arg(qint64(height * 12700));
}

// `count` rows whose slot s holds "r<row>c<slot>".
inline MeasureRowTable Rows(int count, std::initializer_list<int> filled, bool calibrated = false)
{
    MeasureRowTable table;
    table.calibrated = calibrated;
    table.rows.resize(std::size_t(count));
    for (int r = 0; r < count; ++r) {
        // Zeroes the whole row before any cell is set, so slots that are not filled hold zero
        // bytes. This works only while MeasureRow is plain data without constructors or owned
        // memory.
        std::memset(&table.rows[std::size_t(r)], 0, sizeof(MeasureRow));
        // Rows count from 1 in the text and slots from 0: Rows(2, {0, 3}) gives "r1c0" and "r1c3",
        // then "r2c0" and "r2c3".
        for (int slot : filled)
            SetMeasureCell(table.rows[std::size_t(r)].cells[slot], QStringLiteral("r%1c%2").arg(r + 1).arg(slot));
    }
    return table;
}

// Rows whose cells in the slots hold the texts given, the same in every row.
inline MeasureRowTable ValueRows(int count, const std::vector<std::pair<int, QString>>& cells)
{
    MeasureRowTable table;
    table.rows.resize(std::size_t(count));
    // Every row gets the same texts, so a test can check any one of them, such as the last,
    // without working out its value. As in Rows, the row is zeroed first and slots not named stay
    // that way.
    for (MeasureRow& row : table.rows) {
        std::memset(&row, 0, sizeof(MeasureRow));
        for (const auto& [slot, text] : cells)
            SetMeasureCell(row.cells[slot], text);
    }
    return table;
}

} // namespace report_fixtures

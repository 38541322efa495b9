/*
 * Turns an .xlsx package into one map per sheet, from cell name to cell text. Open does all the
 * reading: it takes the sheet list from the workbook part, follows each sheet's relationship id to
 * its own part, and resolves shared strings by index, which is why those are loaded before any
 * sheet. Cells and Cell then only look up what the last Open stored, so the package need not stay
 * open.
 */
#include "platform/ooxml/XlsxReader.h"

#include "platform/ooxml/OoxmlPackage.h"

#include <pugixml.hpp>

namespace {

// False for an absent part as well as for malformed XML. load_buffer copies the bytes, so the
// document outlives the temporary passed in.
bool Parse(pugi::xml_document& document, const std::optional<QByteArray>& bytes)
{
    return bytes && document.load_buffer(bytes->constData(), std::size_t(bytes->size()));
}

// All text runs of a string item (<si> or <is>): plain <t> or rich-text <r><t>.
QString ItemText(const pugi::xml_node& item)
{
    // Rich-text runs are joined without a separator: "Net " and "total" give "Net total". Other
    // children are skipped.
    QString text;
    for (const pugi::xml_node& node : item.children()) {
        if (std::string_view(node.name()) == "t")
            text += QString::fromUtf8(node.text().get());
        else if (std::string_view(node.name()) == "r")
            text += QString::fromUtf8(node.child("t").text().get());
    }
    return text;
}

// "worksheets/sheet1.xml" relative to "xl/", or "/xl/worksheets/sheet1.xml".
QString ResolveTarget(const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

} // namespace

bool XlsxReader::Open(const QString& path, QString* error)
{
    // Cleared first, so that a failed Open leaves no sheets of an earlier workbook.
    m_names.clear();
    m_sheets.clear();
    OoxmlPackage package;
    if (!package.Open(path, error))
        return false;
    pugi::xml_document workbook;
    pugi::xml_document rels;
    if (!Parse(workbook, package.ReadPart(QStringLiteral("xl/workbook.xml")))
        || !Parse(rels, package.ReadPart(QStringLiteral("xl/_rels/workbook.xml.rels")))) {
        if (error)
            *error = QStringLiteral("The file holds no readable workbook.");
        return false;
    }
    QStringList shared;
    pugi::xml_document strings;
    // This part is optional. Empty items are appended too, since cells refer to strings by
    // position.
    if (Parse(strings, package.ReadPart(QStringLiteral("xl/sharedStrings.xml"))))
        for (const pugi::xml_node& item : strings.child("sst").children("si"))
            shared << ItemText(item);

    for (const pugi::xml_node& sheet : workbook.child("workbook").child("sheets").children("sheet")) {
        const char* id = sheet.attribute("r:id").value();
        const pugi::xml_node relationship = rels.child("Relationships").find_child_by_attribute("Relationship", "Id", id);
        pugi::xml_document data;
        QMap<QString, QString> cells;
        if (relationship
            && Parse(data, package.ReadPart(ResolveTarget(QString::fromUtf8(relationship.attribute("Target").value()))))) {
            for (const pugi::xml_node& row : data.child("worksheet").child("sheetData").children("row")) {
                for (const pugi::xml_node& cell : row.children("c")) {
                    const std::string_view type = cell.attribute("t").value();
                    QString text;
                    if (type == "s") {
                        const int index = cell.child("v").text().as_int(-1);
                        // With three shared strings, indexes 0 to 2 are valid; a missing value
                        // reads as -1 and leaves the text empty.
                        if (index >= 0 && index < shared.size())
                            text = shared[index];
                    } else if (type == "inlineStr") {
                        text = ItemText(cell.child("is"));
                    } else {
                        // The stored value without its number format: 0.5 shown as 50% reads
                        // "0.5".
                        text = QString::fromUtf8(cell.child("v").text().get());
                    }
                    if (!text.isEmpty())
                        cells.insert(QString::fromUtf8(cell.attribute("r").value()), text);
                }
            }
        }
        // Added even when the sheet's part could not be read, so that names and cell maps keep the
        // same index.
        m_names << QString::fromUtf8(sheet.attribute("name").value());
        m_sheets << cells;
    }
    return true;
}

QMap<QString, QString> XlsxReader::Cells(int sheet) const
{
    return sheet >= 0 && sheet < m_sheets.size() ? m_sheets[sheet] : QMap<QString, QString>();
}

QString XlsxReader::Cell(const QString& name, int sheet) const
{
    return Cells(sheet).value(name);
}

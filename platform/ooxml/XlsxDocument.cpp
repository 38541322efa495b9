/*
 * Edits an xlsx workbook as a set of parsed XML trees. Open parses the sheets and the parts that
 * depend on them into m_sheets, the editing methods change those trees, and Save writes them back
 * into the package. Without a successful Open the methods report failure or an empty result. Marks
 * are filled on the active sheet, while cell access, row insertion and pictures work on the first
 * sheet. References inside formulas are found by pattern and rewritten through a callback, for
 * both inserting rows and writing out shared formulas.
 */
#include "platform/ooxml/XlsxDocument.h"

#include "platform/ooxml/ColumnName.h"

#include <QDir>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

namespace {

// False for an absent part as well as for one that does not parse. parse_ws_pcdata_single keeps
// text made of spaces alone when it is an element's sole content; without it a string item of one
// space would load as empty. The default flags drop the XML declaration and comments, so a
// document's first child is its root element.
bool Load(pugi::xml_document& document, const std::optional<QByteArray>& bytes)
{
    return bytes && document.load_buffer(bytes->constData(), std::size_t(bytes->size()), pugi::parse_default | pugi::parse_ws_pcdata_single);
}

QByteArray XlsxDocumentXmlBytes(const pugi::xml_document& document)
{
    // format_raw adds no indentation or line breaks. pugixml supplies the XML declaration, since
    // Load kept none.
    std::ostringstream stream;
    document.save(stream, "", pugi::format_raw);
    const std::string text = stream.str();
    return QByteArray(text.data(), qsizetype(text.size()));
}

bool XlsxDocumentIsName(const pugi::xml_node& node, std::string_view name)
{
    return std::string_view(node.name()) == name;
}

// The text of a string item (<si> or <is>): plain <t> or rich-text runs.
QString XlsxDocumentItemText(const pugi::xml_node& item)
{
    // Other children are passed over, among them phonetic guides (rPh), whose text is not part of
    // the cell's value.
    QString text;
    for (const pugi::xml_node& node : item.children()) {
        if (XlsxDocumentIsName(node, "t"))
            text += QString::fromUtf8(node.text().get());
        else if (XlsxDocumentIsName(node, "r"))
            text += QString::fromUtf8(node.child("t").text().get());
    }
    return text;
}

// A relationship's target resolved against the folder of its source part.
QString XlsxDocumentResolveTarget(const QString& sourcePart, const QString& target)
{
    // Part names carry no leading slash, so an absolute target just loses it. Otherwise the
    // source's folder goes in front: from "xl/worksheets/sheet1.xml", the target
    // "../drawings/drawing1.xml" resolves to "xl/drawings/drawing1.xml".
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    const QString folder = sourcePart.left(sourcePart.lastIndexOf(QLatin1Char('/')) + 1);
    return QDir::cleanPath(folder + target);
}

// Looks a relationship up by its id, or by the end of its type when the id is empty, and gives the
// resolved target of the first match. An empty result means no match or no readable relationship
// part.
QString TargetOfType(const OoxmlPackage& package, const QString& sourcePart, const QString& idOrEmpty,
                     std::string_view typeSuffix)
{
    pugi::xml_document rels;
    if (!Load(rels, package.ReadPart(OoxmlPackage::RelationshipPartName(sourcePart))))
        return QString();
    for (const pugi::xml_node& relationship : rels.child("Relationships").children("Relationship")) {
        const std::string_view type = relationship.attribute("Type").value();
        const bool match = idOrEmpty.isEmpty() ? type.ends_with(typeSuffix)
                                               : idOrEmpty == QString::fromUtf8(relationship.attribute("Id").value());
        if (match)
            return XlsxDocumentResolveTarget(sourcePart, QString::fromUtf8(relationship.attribute("Target").value()));
    }
    return QString();
}

// Keeps the text in the cell itself, so the shared string table and the other cells that use it
// are not affected. A value or formula in the cell is removed, while the style attribute "s"
// remains. xml:space protects leading and trailing spaces.
void SetInlineText(pugi::xml_node cell, const QString& text)
{
    cell.remove_attribute("t");
    cell.append_attribute("t") = "inlineStr";
    while (pugi::xml_node child = cell.first_child())
        cell.remove_child(child);
    pugi::xml_node t = cell.append_child("is").append_child("t");
    t.append_attribute("xml:space") = "preserve";
    t.text().set(text.toUtf8().constData());
}

constexpr qint64 kSheetRows = 1048576;
constexpr int kSheetColumns = 16384;

// One end of a reference: a column and a row, each absolute ("$") or not; a row
// range ("$4:$9") has no column.
struct ReferenceEnd
{
    bool columnAbsolute = false;
    int column = -1; // 0-based, -1 for none
    bool rowAbsolute = false;
    qint64 row = -1; // 1-based
};

// A reference with its sheet: "B4", "Data!$A$1:$C$9", "'My data'!4:9".
const QRegularExpression& ReferencePattern()
{
    // Group 1 is the sheet prefix without its "!", group 2 the reference. The lookbehind stops a
    // match from starting inside a longer name, so "ABCD1" is not read as "BCD1"; the lookahead
    // refuses what goes on as a name, a call or a sheet prefix, so "LOG10(" is not taken for a
    // cell.
    static const QRegularExpression pattern(QStringLiteral(
        R"((?<![A-Za-z0-9_.$'!\]\\])(?:('(?:[^']|'')+'|[A-Za-z_\\][A-Za-z0-9_.]*)!)?)"
        R"((\$?[A-Z]{1,3}\$?[0-9]+(?::\$?[A-Z]{1,3}\$?[0-9]+)?|\$?[0-9]+:\$?[0-9]+)(?![0-9A-Za-z_(!]))"));
    return pattern;
}

const QRegularExpression& EndPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^(\$?)([A-Z]{0,3})(\$?)([0-9]+)$)"));
    return pattern;
}

QString SheetOfPrefix(const QString& prefix)
{
    if (prefix.size() >= 2 && prefix.startsWith(u'\'') && prefix.endsWith(u'\''))
        return prefix.mid(1, prefix.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return prefix;
}

// Borrows the cell name parser by adding a row: "C" is parsed as "C1" and gives 2. The result is
// -1 when the parser refuses the name.
int ColumnOfLetters(const QString& letters)
{
    int column = -1;
    int row = 0;
    return ParseCellName(letters + QStringLiteral("1"), column, row) ? column : -1;
}

QString EndText(const ReferenceEnd& end)
{
    QString text;
    if (end.column >= 0)
        text += (end.columnAbsolute ? QStringLiteral("$") : QString()) + ColumnName(end.column);
    return text + (end.rowAbsolute ? QStringLiteral("$") : QString()) + QString::number(end.row);
}

// Changes one end of a reference in the sheet named (empty: the formula's own
// sheet); true when it changed it.
using ReferenceChange = std::function<bool(const QString& sheet, ReferenceEnd& end)>;

// Applies the change to every reference of text outside quotes. A reference moved
// off the sheet becomes "#REF!", as the spreadsheet writes it.
QString MapPlain(const QString& text, const ReferenceChange& change)
{
    // The text between references is copied as it stands, sheet prefixes included, since only
    // group 2 is replaced. With two rows inserted at 4, the ends of "SUM(A2:A5)" are handled one
    // by one: A2 stays, A5 becomes A7, and the result is "SUM(A2:A7)". One end off the sheet turns
    // the whole range into "#REF!".
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = ReferencePattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += text.mid(last, match.capturedStart(2) - last);
        last = match.capturedEnd();
        const QString sheet = SheetOfPrefix(match.captured(1));
        QStringList ends = match.captured(2).split(u':');
        bool valid = true;
        bool changed = false;
        for (QString& endText : ends) {
            const QRegularExpressionMatch parts = EndPattern().match(endText);
            ReferenceEnd end;
            end.column = parts.captured(2).isEmpty() ? -1 : ColumnOfLetters(parts.captured(2));
            // In "$4" of a row range the "$" belongs to the row.
            end.columnAbsolute = end.column >= 0 && !parts.captured(1).isEmpty();
            end.rowAbsolute = !parts.captured(3).isEmpty() || (end.column < 0 && !parts.captured(1).isEmpty());
            end.row = parts.captured(4).toLongLong();
            if (change(sheet, end)) {
                changed = true;
                // A change may push an end off any side of the sheet. The last condition catches
                // letters whose column is negative, because they moved left of A or were not
                // parsed; without it the end would be written as a bare row number.
                valid = valid && end.row >= 1 && end.row <= kSheetRows && end.column < kSheetColumns
                     && (end.column >= 0 || parts.captured(2).isEmpty());
                endText = EndText(end);
            }
        }
        out += !changed || valid ? ends.join(u':') : QStringLiteral("#REF!");
    }
    return out + text.mid(last);
}

// Applies the change to the references of a formula; text in double quotes stays
// as it stands ("" inside it is an escaped quote, read as two quoted pieces).
QString MapFormula(const QString& formula, const ReferenceChange& change)
{
    QString out;
    qsizetype start = 0;
    bool quoted = false;
    // Runs one step past the end so that the last piece is flushed too. In A1&"A1" the first
    // piece, A1&, is mapped and the quoted A1 is copied. An escaped quote flips the state twice
    // and so leaves it as it was.
    for (qsizetype i = 0; i <= formula.size(); ++i) {
        if (i == formula.size() || formula[i] == u'"') {
            const QString piece = formula.mid(start, i - start);
            out += quoted ? piece : MapPlain(piece, change);
            if (i < formula.size())
                out += u'"';
            quoted = !quoted;
            start = i + 1;
        }
    }
    return out;
}

// Inserting `count` rows at `row` of the sheet `target`: rows at or below it move.
ReferenceChange RowInsertion(int row, int count, const QString& target, bool unqualifiedIsTarget)
{
    // Captures by value, because the callback outlives this call. Sheet names compare without
    // regard to case. An empty `target` matches no prefixed reference, so then just the unprefixed
    // ones can move.
    return [=](const QString& sheet, ReferenceEnd& end) {
        const bool onTarget = sheet.isEmpty() ? unqualifiedIsTarget
                                              : !target.isEmpty() && sheet.compare(target, Qt::CaseInsensitive) == 0;
        if (!onTarget || end.row < row)
            return false;
        end.row += count;
        return true;
    };
}

} // namespace

// `unqualifiedIsSheet` tells whether the formula itself stands on the changed sheet. With two rows
// inserted at 4 of "Data", "A5+Data!A5" becomes "A7+Data!A7" when it is true and "A5+Data!A7" when
// it is false.
QString ShiftFormulaRows(const QString& formula, int row, int count, const QString& sheet, bool unqualifiedIsSheet)
{
    return MapFormula(formula, RowInsertion(row, count, sheet, unqualifiedIsSheet));
}

// Takes a list of ranges separated by spaces, as a sqref attribute holds: "A1:A3 C5" with two rows
// inserted at 3 becomes "A1:A5 C7".
QString ShiftReferenceRows(const QString& reference, int row, int count)
{
    QStringList pieces = reference.split(u' ');
    for (QString& piece : pieces)
        piece = MapPlain(piece, RowInsertion(row, count, QString(), true));
    return pieces.join(u' ');
}

// Rewrites a formula as if it were copied `rows` down and `columns` to the right; parts marked "$"
// stay. "$A1+B$2" moved by three rows and one column becomes "$A4+C$2". Offsets may be negative,
// and a reference that leaves the sheet becomes "#REF!".
QString OffsetFormula(const QString& formula, int rows, int columns)
{
    return MapFormula(formula, [=](const QString&, ReferenceEnd& end) {
        bool changed = false;
        if (!end.rowAbsolute && rows != 0) {
            end.row += rows;
            changed = true;
        }
        if (end.column >= 0 && !end.columnAbsolute && columns != 0) {
            end.column += columns;
            changed = true;
        }
        return changed;
    });
}

// What is known of the open workbook beyond the raw package. Each Open starts with a fresh one, so
// trees and cached styles do not carry over from one file to the next.
struct XlsxDocument::Sheets
{
    static constexpr const char* kWorkbookPart = "xl/workbook.xml";
    static constexpr const char* kStylesPart = "xl/styles.xml";
    static constexpr const char* kCalcChainPart = "xl/calcChain.xml";

    QString firstSheetPart;
    QString firstSheetName;
    QString activeSheetPart;
    QString drawingPart; // of the first sheet, empty when it has none
    // An entry is empty when the sheet's relationship was not found; it is kept so that positions
    // still match the workbook's tab numbers.
    std::vector<QString> sheetParts; // every sheet's part, in workbook order
    QStringList sharedStrings;
    std::map<QString, std::unique_ptr<pugi::xml_document>> xml;
    // Styles made for number formats: (base style, format code) -> style.
    std::map<std::pair<int, QString>, int> numberStyles;

    // Checks before using operator[], which would leave a null entry for a missing part; Save
    // dereferences every entry of the map.
    pugi::xml_document* Part(const QString& name) { return xml.count(name) ? xml[name].get() : nullptr; }
    const pugi::xml_document* Part(const QString& name) const
    {
        const auto found = xml.find(name);
        return found != xml.end() ? found->second.get() : nullptr;
    }

    // A null node when the part was not parsed. pugixml lets callers iterate over it as over a
    // node without children.
    pugi::xml_node SheetData(const QString& part) const
    {
        const pugi::xml_document* document = Part(part);
        return document ? document->child("worksheet").child("sheetData") : pugi::xml_node();
    }

    // Walks the first sheet and compares names byte for byte, so "b4" or "$B$4" finds nothing. A
    // null node means that the sheet stores no such cell.
    pugi::xml_node FindCell(const QString& name) const
    {
        const QByteArray reference = name.toUtf8();
        for (const pugi::xml_node& row : SheetData(firstSheetPart).children("row"))
            for (const pugi::xml_node& cell : row.children("c"))
                if (reference == cell.attribute("r").value())
                    return cell;
        return pugi::xml_node();
    }

    // Type "s" holds an index into the shared strings, "inlineStr" its own text and "str" the text
    // result of a formula. A missing or out-of-range index gives an empty string, and so does a
    // number, boolean or error cell, so callers ask IsText first to tell those from an empty text.
    QString CellText(const pugi::xml_node& cell) const
    {
        const std::string_view type = cell.attribute("t").value();
        if (type == "s") {
            const int index = cell.child("v").text().as_int(-1);
            return index >= 0 && index < sharedStrings.size() ? sharedStrings[index] : QString();
        }
        if (type == "inlineStr")
            return XlsxDocumentItemText(cell.child("is"));
        if (type == "str")
            return QString::fromUtf8(cell.child("v").text().get());
        return QString();
    }

    static bool IsText(const pugi::xml_node& cell)
    {
        const std::string_view type = cell.attribute("t").value();
        return type == "s" || type == "inlineStr" || type == "str";
    }

    // The style of `base` with the number format `code`, made once; `base` itself
    // when it has a number format of its own or the workbook has no styles.
    int NumberStyle(int base, const QString& code);
    void SetNumber(pugi::xml_node cell, const ::CellNumber& number);
};

namespace {

// The built-in number formats that the spreadsheet knows by number.
int BuiltInFormat(const QString& code)
{
    // These numbers are fixed by the format and need no numFmt entry in the styles. A result of -1
    // sends NumberStyle to the custom formats.
    static const std::map<QString, int> formats{
        {QStringLiteral("0"), 1},        {QStringLiteral("0.00"), 2},  {QStringLiteral("#,##0"), 3},
        {QStringLiteral("#,##0.00"), 4}, {QStringLiteral("0%"), 9},    {QStringLiteral("0.00%"), 10},
        {QStringLiteral("0.00E+00"), 11}};
    const auto found = formats.find(code);
    return found != formats.end() ? found->second : -1;
}

void SetCount(pugi::xml_node list, const char* item)
{
    int count = 0;
    for (pugi::xml_node child = list.child(item); child; child = child.next_sibling(item))
        ++count;
    if (!list.attribute("count"))
        list.append_attribute("count");
    list.attribute("count") = count;
}

// Keeps the "r" and "s" attributes, so the cell stays in place with its look but loses its value,
// text or formula.
void ClearCell(pugi::xml_node cell)
{
    cell.remove_attribute("t");
    while (pugi::xml_node child = cell.first_child())
        cell.remove_child(child);
}

} // namespace

// Styles are positions in cellXfs, so a new one is appended and the existing numbers stay valid.
// Take five styles, `base` 2 in the General format, code "0.000" and no custom formats: the code
// gets id 164, a copy of style 2 is appended, and 5 is returned. Asking again for the same pair is
// answered from numberStyles.
int XlsxDocument::Sheets::NumberStyle(int base, const QString& code)
{
    const auto key = std::make_pair(base, code);
    if (const auto found = numberStyles.find(key); found != numberStyles.end())
        return found->second;
    int style = base;
    pugi::xml_document* styles = Part(QString::fromLatin1(kStylesPart));
    pugi::xml_node sheet = styles ? styles->child("styleSheet") : pugi::xml_node();
    pugi::xml_node xfs = sheet.child("cellXfs");
    std::vector<pugi::xml_node> list;
    for (pugi::xml_node xf : xfs.children("xf"))
        list.push_back(xf);
    if (!list.empty()) {
        const pugi::xml_node model = base >= 0 && base < int(list.size()) ? list[std::size_t(base)] : list.front();
        // 0 is the General format. Any other number is a format the workbook already gives the
        // cell, and that one is kept.
        if (model.attribute("numFmtId").as_int(0) == 0) {
            int id = BuiltInFormat(code);
            if (id < 0) {
                pugi::xml_node formats = sheet.child("numFmts");
                // The schema wants numFmts as the first child of styleSheet, hence the prepend.
                if (!formats)
                    formats = sheet.prepend_child("numFmts");
                // Ids below 164 are reserved for built-in formats, so the first custom one is 164.
                // An entry with the same code is reused rather than doubled.
                int highest = 163;
                for (pugi::xml_node format : formats.children("numFmt")) {
                    highest = std::max(highest, format.attribute("numFmtId").as_int());
                    if (code == QString::fromUtf8(format.attribute("formatCode").value()))
                        id = format.attribute("numFmtId").as_int();
                }
                if (id < 0) {
                    id = highest + 1;
                    pugi::xml_node format = formats.append_child("numFmt");
                    format.append_attribute("numFmtId") = id;
                    format.append_attribute("formatCode") = code.toUtf8().constData();
                    SetCount(formats, "numFmt");
                }
            }
            // The copy carries the model's font, fill, border and alignment, so only the number
            // format differs.
            pugi::xml_node copy = xfs.append_copy(model);
            if (!copy.attribute("numFmtId"))
                copy.prepend_attribute("numFmtId");
            copy.attribute("numFmtId") = id;
            if (!copy.attribute("applyNumberFormat"))
                copy.append_attribute("applyNumberFormat");
            copy.attribute("applyNumberFormat") = 1;
            SetCount(xfs, "xf");
            style = int(list.size());
        }
    }
    numberStyles[key] = style;
    return style;
}

// With no "t" attribute left, the value is read as a number. A cell without an "s" attribute gets
// none for style 0, which is what a missing one means.
void XlsxDocument::Sheets::SetNumber(pugi::xml_node cell, const ::CellNumber& number)
{
    const int style = NumberStyle(cell.attribute("s").as_int(0), number.format);
    ClearCell(cell);
    if (style != 0 || cell.attribute("s")) {
        if (!cell.attribute("s"))
            cell.append_attribute("s");
        cell.attribute("s") = style;
    }
    cell.append_child("v").text().set(FormulaNumberText(number.value).toUtf8().constData());
}

XlsxDocument::XlsxDocument() = default;
XlsxDocument::~XlsxDocument() = default;

QString XlsxDocument::FirstSheetPart() const
{
    return m_sheets ? m_sheets->firstSheetPart : QString();
}

// The workbook is gathered in a local Sheets and moved into m_sheets at the very end, so a failure
// on the way leaves the document closed, not half open. A workbook that was open before is gone in
// either case.
bool XlsxDocument::Open(const QString& path, QString* error)
{
    m_sheets.reset();
    if (!m_package.Open(path, error))
        return false;
    const auto fail = [&] {
        if (error)
            *error = QStringLiteral("The file holds no readable workbook.");
        return false;
    };
    const QString workbookPart = QString::fromLatin1(Sheets::kWorkbookPart);
    auto sheets = std::make_unique<Sheets>();
    auto workbook = std::make_unique<pugi::xml_document>();
    if (!Load(*workbook, m_package.ReadPart(workbookPart)))
        return fail();
    QStringList names;
    for (const pugi::xml_node& sheet : workbook->child("workbook").child("sheets").children("sheet")) {
        sheets->sheetParts.push_back(
            TargetOfType(m_package, workbookPart, QString::fromUtf8(sheet.attribute("r:id").value()), {}));
        names << QString::fromUtf8(sheet.attribute("name").value());
    }
    if (sheets->sheetParts.empty() || sheets->sheetParts.front().isEmpty())
        return fail();
    // activeTab counts from 0 and may be missing or out of range; the first sheet then stands in.
    const int active = workbook->child("workbook").child("bookViews").child("workbookView").attribute("activeTab").as_int(0);
    sheets->firstSheetPart = sheets->sheetParts.front();
    sheets->firstSheetName = names.front();
    sheets->activeSheetPart = active >= 0 && active < int(sheets->sheetParts.size()) && !sheets->sheetParts[std::size_t(active)].isEmpty()
                                  ? sheets->sheetParts[std::size_t(active)]
                                  : sheets->firstSheetPart;
    // The slash makes the suffix match a whole path segment, so a type ending in "/vmlDrawing"
    // does not qualify.
    sheets->drawingPart = TargetOfType(m_package, sheets->firstSheetPart, {}, "/drawing");
    sheets->xml[workbookPart] = std::move(workbook);

    pugi::xml_document strings;
    // The table is optional. An item without text still adds an entry, since cells refer to
    // strings by position.
    if (Load(strings, m_package.ReadPart(QStringLiteral("xl/sharedStrings.xml"))))
        for (const pugi::xml_node& item : strings.child("sst").children("si"))
            sheets->sharedStrings << XlsxDocumentItemText(item);

    // The first and the active sheet must be read; the other sheets, the drawing,
    // the styles and the calculation chain are changed only when they can be.
    QStringList parts{sheets->firstSheetPart, sheets->activeSheetPart};
    for (const QString& part : sheets->sheetParts)
        parts << part;
    parts << sheets->drawingPart << QString::fromLatin1(Sheets::kStylesPart) << QString::fromLatin1(Sheets::kCalcChainPart);
    for (int i = 0; i < parts.size(); ++i) {
        const QString& name = parts[i];
        if (name.isEmpty() || sheets->xml.count(name) || !m_package.HasPart(name))
            continue;
        auto document = std::make_unique<pugi::xml_document>();
        if (!Load(*document, m_package.ReadPart(name))) {
            if (i < 2)
                return fail();
            if (name == sheets->drawingPart)
                sheets->drawingPart.clear();
            continue;
        }
        sheets->xml[name] = std::move(document);
    }
    // A part missing from the package was skipped above without an error, so the required sheets
    // are checked once more. The first sheet also needs a sheetData element, to which the cell
    // methods add rows.
    if (!sheets->SheetData(sheets->firstSheetPart) || !sheets->Part(sheets->activeSheetPart))
        return fail();
    m_sheets = std::move(sheets);
    return true;
}

// Writes every parsed tree back, changed or not, and leaves the workbook open for further edits.
// The stored results of formulas are dropped from the trees themselves, so after a Save
// NumberInCell gives nothing for a formula cell.
bool XlsxDocument::Save(const QString& path, QString* error)
{
    if (!m_sheets) {
        if (error)
            *error = QStringLiteral("No workbook is open.");
        return false;
    }
    // The values filled in change what formulas compute: the spreadsheet computes
    // them all again when it opens the file, rather than show the template's.
    if (pugi::xml_document* workbook = m_sheets->Part(QString::fromLatin1(Sheets::kWorkbookPart))) {
        pugi::xml_node root = workbook->child("workbook");
        pugi::xml_node calc = root.child("calcPr");
        if (!calc) {
            // calcPr follows the defined names and comes before everything else
            // the schema allows after them.
            pugi::xml_node after = root.child("definedNames");
            if (!after)
                after = root.child("sheets");
            calc = after ? root.insert_child_after("calcPr", after) : root.append_child("calcPr");
        }
        if (!calc.attribute("fullCalcOnLoad"))
            calc.append_attribute("fullCalcOnLoad");
        calc.attribute("fullCalcOnLoad") = "1";
    }
    // Not every spreadsheet heeds that request (LibreOffice keeps the values it
    // finds), but every one computes a formula that comes without a value.
    for (const QString& part : m_sheets->sheetParts)
        if (pugi::xml_document* sheet = m_sheets->Part(part))
            for (pugi::xml_node row : sheet->child("worksheet").child("sheetData").children("row"))
                for (pugi::xml_node cell : row.children("c"))
                    if (cell.child("f")) {
                        // The "t" attribute describes the type of the value, so it goes with it.
                        cell.remove_child("v");
                        cell.remove_attribute("t");
                    }
    for (const auto& [name, xml] : m_sheets->xml)
        m_package.SetPart(name, XlsxDocumentXmlBytes(*xml));
    return m_package.Save(path, error);
}

namespace {

// A formula with the marks the lookup knows filled: a number as a number, other
// text as a quoted text, and inside quoted text the value as it stands.
QString FillFormula(const QString& formula, const MarkLookup& lookup, const NumberSeparators& separators, int& found)
{
    // Tracks whether the position is inside a string literal. When the value of x reads as minus
    // five, "10-{{x}}" becomes "10-(-5)": the parentheses keep the sign with the number whatever
    // operator stands beside it. Inside a literal the quotes of the value are doubled, so it
    // cannot end the literal early.
    QString out;
    bool quoted = false;
    qsizetype i = 0;
    while (i < formula.size()) {
        if (formula[i] == u'"') {
            quoted = !quoted;
            out += formula[i++];
            continue;
        }
        if (formula.mid(i, 2) == QLatin1String("{{")) {
            const qsizetype close = formula.indexOf(QLatin1String("}}"), i + 2);
            if (close >= 0) {
                if (std::optional<QString> value = lookup(formula.mid(i, close + 2 - i))) {
                    QString text = *value;
                    if (quoted) {
                        out += text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
                    } else if (const std::optional<CellNumber> number = ReadCellNumber(text, separators)) {
                        const QString digits = FormulaNumberText(number->value);
                        out += number->value < 0 ? QStringLiteral("(") + digits + QStringLiteral(")") : digits;
                    } else {
                        out += QStringLiteral("\"") + text.replace(QStringLiteral("\""), QStringLiteral("\"\""))
                             + QStringLiteral("\"");
                    }
                    ++found;
                    i = close + 2;
                    continue;
                }
            }
        }
        // A mark that is unknown or not closed is copied one character at a time, so a known mark
        // that starts further on is still found.
        out += formula[i++];
    }
    return out;
}

} // namespace

// Returns the number of marks filled, not of cells changed. Unknown marks stay in the text, and a
// cell without a known mark is left untouched.
int XlsxDocument::ReplaceMarks(const MarkLookup& lookup, const NumberSeparators& separators)
{
    if (!m_sheets)
        return 0;
    int count = 0;
    pugi::xml_node data = m_sheets->SheetData(m_sheets->activeSheetPart);
    for (pugi::xml_node row : data.children("row")) {
        for (pugi::xml_node cell : row.children("c")) {
            // A formula cell is dealt with here completely. Without the continue below, a formula
            // with a text result would pass IsText and could be overwritten by plain text.
            if (pugi::xml_node formula = cell.child("f")) {
                const QString text = QString::fromUtf8(formula.text().get());
                int found = 0;
                const QString filled = text.contains(QLatin1String("{{")) ? FillFormula(text, lookup, separators, found) : text;
                if (found) {
                    formula.text().set(filled.toUtf8().constData());
                    // The value kept from the last calculation no longer holds.
                    cell.remove_child("v");
                    count += found;
                }
                continue;
            }
            if (!Sheets::IsText(cell))
                continue;
            const QString text = m_sheets->CellText(cell);
            QString out;
            qsizetype from = 0;
            qsizetype copied = 0;
            int found = 0;
            // `from` is where the search goes on, `copied` how far the text has gone into `out`.
            // For "{{{a}}" the first try is the whole text; if that is unknown, the search moves
            // on by one character, finds "{{a}}" and keeps the leading brace. Filled values are
            // not searched again.
            while (true) {
                const qsizetype open = text.indexOf(QLatin1String("{{"), from);
                const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1String("}}"), open + 2);
                if (close < 0)
                    break;
                if (std::optional<QString> value = lookup(text.mid(open, close + 2 - open))) {
                    out += text.mid(copied, open - copied) + *value;
                    copied = from = close + 2;
                    ++found;
                } else {
                    from = open + 1;
                }
            }
            if (found) {
                const QString filled = out + text.mid(copied);
                // What counts is the filled text of the cell as a whole, not the value of a single
                // mark. Rich-text runs of a filled cell end up as one plain text.
                if (const std::optional<CellNumber> number = ReadCellNumber(filled, separators))
                    m_sheets->SetNumber(cell, *number);
                else
                    SetInlineText(cell, filled);
                count += found;
            }
        }
    }
    return count;
}

std::optional<QString> XlsxDocument::CellText(const QString& name) const
{
    if (!m_sheets)
        return std::nullopt;
    const pugi::xml_node cell = m_sheets->FindCell(name);
    return cell && Sheets::IsText(cell) ? std::optional<QString>(m_sheets->CellText(cell)) : std::nullopt;
}

// A missing type and "n" both mean a number. For a formula cell this is the result stored in the
// file, not one computed here.
std::optional<double> XlsxDocument::NumberInCell(const QString& name) const
{
    if (!m_sheets)
        return std::nullopt;
    const pugi::xml_node cell = m_sheets->FindCell(name);
    const std::string_view type = cell.attribute("t").value();
    if (!cell || !(type.empty() || type == "n") || !cell.child("v"))
        return std::nullopt;
    return cell.child("v").text().as_double();
}

std::optional<QString> XlsxDocument::CellFormula(const QString& name) const
{
    if (!m_sheets)
        return std::nullopt;
    const pugi::xml_node formula = m_sheets->FindCell(name).child("f");
    return formula ? std::optional<QString>(QString::fromUtf8(formula.text().get())) : std::nullopt;
}

namespace {

// The cell of the sheet, made in its place in row and column order when missing.
pugi::xml_node CellInSheet(pugi::xml_node data, int column, int rowNumber)
{
    // Relies on rows and cells standing in ascending order, and keeps it. With rows 1 and 3
    // present and 2 wanted, the loop stops at 3 and inserts the new row before it; when no greater
    // row exists, the new one is appended. A new element is recognized afterwards by its missing
    // "r".
    pugi::xml_node row;
    for (pugi::xml_node candidate : data.children("row")) {
        const int r = candidate.attribute("r").as_int();
        if (r == rowNumber) {
            row = candidate;
            break;
        }
        if (r > rowNumber) {
            row = data.insert_child_before("row", candidate);
            break;
        }
    }
    if (!row)
        row = data.append_child("row");
    if (!row.attribute("r"))
        row.append_attribute("r") = rowNumber;
    pugi::xml_node cell;
    // Columns are compared as numbers, since by text "AA" would sort before "B".
    for (pugi::xml_node candidate : row.children("c")) {
        int c = 0;
        int r = 0;
        ParseCellName(QString::fromUtf8(candidate.attribute("r").value()), c, r);
        if (c == column) {
            cell = candidate;
            break;
        }
        if (c > column) {
            cell = row.insert_child_before("c", candidate);
            break;
        }
    }
    if (!cell)
        cell = row.append_child("c");
    if (!cell.attribute("r"))
        cell.append_attribute("r") = CellName(column, rowNumber).toUtf8().constData();
    return cell;
}

} // namespace

// Stores text even when it looks like a number; SetCellValue is the one that converts. The cell is
// made when missing and keeps its style when present.
bool XlsxDocument::SetCellText(const QString& name, const QString& text)
{
    int column = 0;
    int rowNumber = 0;
    if (!m_sheets || !ParseCellName(name, column, rowNumber))
        return false;
    SetInlineText(CellInSheet(m_sheets->SheetData(m_sheets->firstSheetPart), column, rowNumber), text);
    return true;
}

// A text that reads as a number brings its own number format, which applies unless the cell's
// style already has one.
bool XlsxDocument::SetCellValue(const QString& name, const QString& text, const NumberSeparators& separators)
{
    int column = 0;
    int rowNumber = 0;
    if (!m_sheets || !ParseCellName(name, column, rowNumber))
        return false;
    pugi::xml_node cell = CellInSheet(m_sheets->SheetData(m_sheets->firstSheetPart), column, rowNumber);
    if (const std::optional<::CellNumber> number = ReadCellNumber(text, separators))
        m_sheets->SetNumber(cell, *number);
    else
        SetInlineText(cell, text);
    return true;
}

namespace {

// Every cell of a shared formula gets the formula written out, as it reads in that
// cell: inserted rows may fall between the cells that shared it.
void UnshareFormulas(pugi::xml_node data)
{
    // A master has a "ref" and the formula text; the other cells of its group refer to it by "si".
    // Masters are gathered first because the second pass strips these attributes. With the master
    // "A2*2" in B2, cell B4 lies two rows down and gets "A4*2", while the master is offset by zero
    // and keeps its text.
    struct Master
    {
        QString formula;
        int column = 0;
        int row = 0;
    };
    std::map<int, Master> masters;
    for (pugi::xml_node row : data.children("row"))
        for (pugi::xml_node cell : row.children("c")) {
            pugi::xml_node formula = cell.child("f");
            if (std::string_view(formula.attribute("t").value()) != "shared" || !formula.attribute("ref"))
                continue;
            Master master;
            master.formula = QString::fromUtf8(formula.text().get());
            ParseCellName(QString::fromUtf8(cell.attribute("r").value()), master.column, master.row);
            masters[formula.attribute("si").as_int()] = master;
        }
    for (pugi::xml_node row : data.children("row"))
        for (pugi::xml_node cell : row.children("c")) {
            pugi::xml_node formula = cell.child("f");
            if (std::string_view(formula.attribute("t").value()) != "shared")
                continue;
            const auto found = masters.find(formula.attribute("si").as_int());
            if (found != masters.end()) {
                int column = 0;
                int r = 0;
                ParseCellName(QString::fromUtf8(cell.attribute("r").value()), column, r);
                formula.text().set(OffsetFormula(found->second.formula, r - found->second.row,
                                                 column - found->second.column)
                                       .toUtf8()
                                       .constData());
            }
            formula.remove_attribute("t");
            formula.remove_attribute("ref");
            formula.remove_attribute("si");
        }
}

void ShiftText(pugi::xml_node node, const std::function<QString(const QString&)>& shift)
{
    if (node)
        node.text().set(shift(QString::fromUtf8(node.text().get())).toUtf8().constData());
}

void ShiftAttribute(pugi::xml_attribute attribute, int at, int count)
{
    if (attribute)
        attribute.set_value(ShiftReferenceRows(QString::fromUtf8(attribute.value()), at, count).toUtf8().constData());
}

// The formulas of a sheet's cells, conditional formats and validations.
void ShiftSheetFormulas(pugi::xml_node worksheet, const std::function<QString(const QString&)>& shift)
{
    // The same walk serves the changed sheet and the others; the shift passed in decides what
    // happens to references without a sheet name.
    for (pugi::xml_node row : worksheet.child("sheetData").children("row"))
        for (pugi::xml_node cell : row.children("c"))
            ShiftText(cell.child("f"), shift);
    for (pugi::xml_node format : worksheet.children("conditionalFormatting"))
        for (pugi::xml_node rule : format.children("cfRule"))
            for (pugi::xml_node formula : rule.children("formula"))
                ShiftText(formula, shift);
    for (pugi::xml_node validation : worksheet.child("dataValidations").children("dataValidation")) {
        ShiftText(validation.child("formula1"), shift);
        ShiftText(validation.child("formula2"), shift);
    }
}

} // namespace

// `at` is 1-based, and a row that stood there ends up at `at` + `count`. Formulas are adjusted
// first, then rows are renumbered and new ones made, and last come the ranges and the drawing.
bool XlsxDocument::InsertRows(int at, int count)
{
    if (!m_sheets || at < 1 || count < 0)
        return false;
    if (count == 0)
        return true;
    pugi::xml_node worksheet = m_sheets->Part(m_sheets->firstSheetPart)->child("worksheet");
    pugi::xml_node data = worksheet.child("sheetData");
    const QString sheetName = m_sheets->firstSheetName;

    // Must come before the shifts: the dependent cells of a shared formula hold no text to shift,
    // and their meaning rests on the distance to the master, which new rows may change.
    UnshareFormulas(data);
    // Formulas on this sheet: references to it with or without its name.
    ShiftSheetFormulas(worksheet, [&](const QString& formula) { return ShiftFormulaRows(formula, at, count, sheetName, true); });
    // After the unsharing, "ref" remains on array formulas and the like, whose range has to move
    // with the cells.
    for (pugi::xml_node row : data.children("row"))
        for (pugi::xml_node cell : row.children("c"))
            ShiftAttribute(cell.child("f").attribute("ref"), at, count);
    // Formulas elsewhere: the references that name this sheet.
    const auto named = [&](const QString& formula) { return ShiftFormulaRows(formula, at, count, sheetName, false); };
    for (const QString& part : m_sheets->sheetParts)
        if (part != m_sheets->firstSheetPart)
            if (pugi::xml_document* other = m_sheets->Part(part))
                ShiftSheetFormulas(other->child("worksheet"), named);
    if (pugi::xml_document* workbook = m_sheets->Part(QString::fromLatin1(Sheets::kWorkbookPart)))
        for (pugi::xml_node name : workbook->child("workbook").child("definedNames").children("definedName"))
            ShiftText(name, named);
    // Charts are parsed when first needed here and then kept among the trees, so that Save writes
    // them back. The prefix leaves out the style and colour parts beside them.
    for (const QString& part : m_package.PartNames()) {
        if (!part.startsWith(QLatin1String("xl/charts/chart")) || !part.endsWith(QLatin1String(".xml")))
            continue;
        if (!m_sheets->Part(part)) {
            auto chart = std::make_unique<pugi::xml_document>();
            if (!Load(*chart, m_package.ReadPart(part)))
                continue;
            m_sheets->xml[part] = std::move(chart);
        }
        std::vector<pugi::xml_node> formulas;
        // Matches by local name, since the namespace prefix is up to the program that wrote the
        // chart.
        for (pugi::xpath_node found : m_sheets->Part(part)->select_nodes("//*[local-name()='f']"))
            formulas.push_back(found.node());
        for (pugi::xml_node formula : formulas)
            ShiftText(formula, named);
    }
    // The calculation chain names the cells that hold formulas.
    if (pugi::xml_document* chain = m_sheets->Part(QString::fromLatin1(Sheets::kCalcChainPart))) {
        const int sheetIndex = 1;
        int current = 1;
        for (pugi::xml_node cell : chain->child("calcChain").children("c")) {
            // An entry without "i" belongs to the same sheet as the one before it, so the last
            // index read is carried on.
            if (pugi::xml_attribute index = cell.attribute("i"))
                current = index.as_int();
            if (current == sheetIndex)
                ShiftAttribute(cell.attribute("r"), at, count);
        }
    }

    // Rows from `at` down move by `count`, with every cell reference.
    pugi::xml_node model;
    // `model` is the row that stood at `at`. With `at` 5 and `count` 2, row 5 becomes 7 and its
    // cell B5 becomes B7, while rows 1 to 4 are passed over.
    for (pugi::xml_node row : data.children("row")) {
        const int r = row.attribute("r").as_int();
        if (r < at)
            continue;
        if (r == at)
            model = row;
        row.attribute("r") = r + count;
        for (pugi::xml_node cell : row.children("c"))
            ShiftAttribute(cell.attribute("r"), at, count);
    }
    // The new rows: the model row's height and styles, no values.
    for (int i = 0; i < count; ++i) {
        // Copies go in before the model one after another and so stand in ascending order: for
        // `at` 5 and `count` 2 they become rows 5 and 6, ahead of the old row 5, now 7. Cells take
        // their column from the copied name and the new row number.
        const int number = at + i;
        pugi::xml_node row = model ? data.insert_copy_before(model, model) : pugi::xml_node();
        if (!row) {
            // No row at `at` held anything: nothing to copy, nothing to make.
            break;
        }
        row.attribute("r") = number;
        for (pugi::xml_node cell = row.child("c"); cell;) {
            pugi::xml_node next = cell.next_sibling("c");
            int c = 0;
            int r = 0;
            ParseCellName(QString::fromUtf8(cell.attribute("r").value()), c, r);
            ClearCell(cell);
            cell.attribute("r").set_value(CellName(c, number).toUtf8().constData());
            cell = next;
        }
    }
    // Ranges and places that name rows.
    ShiftAttribute(worksheet.child("dimension").attribute("ref"), at, count);
    ShiftAttribute(worksheet.child("autoFilter").attribute("ref"), at, count);
    // A range that spans the insert row grows, since its end moves and its start does not: with
    // two rows inserted at 5, the merge "A4:C6" becomes "A4:C8". The new rows get no merges of
    // their own.
    for (pugi::xml_node merge : worksheet.child("mergeCells").children("mergeCell"))
        ShiftAttribute(merge.attribute("ref"), at, count);
    for (pugi::xml_node format : worksheet.children("conditionalFormatting"))
        ShiftAttribute(format.attribute("sqref"), at, count);
    for (pugi::xml_node validation : worksheet.child("dataValidations").children("dataValidation"))
        ShiftAttribute(validation.attribute("sqref"), at, count);
    for (pugi::xml_node link : worksheet.child("hyperlinks").children("hyperlink"))
        ShiftAttribute(link.attribute("ref"), at, count);
    ShiftAttribute(worksheet.child("sheetViews").child("sheetView").child("selection").attribute("sqref"), at, count);

    // Pictures and shapes anchored at or below the insert row (rows 0-based there).
    if (pugi::xml_document* drawing = m_sheets->Part(m_sheets->drawingPart)) {
        // A row stored as 4 is sheet row 5, so it moves when `at` is 5. When the top corner lies
        // above the insert row and the bottom corner does not, only the bottom moves and the shape
        // is stretched.
        for (pugi::xml_node anchor : drawing->first_child().children()) {
            for (const char* corner : {"xdr:from", "xdr:to"}) {
                pugi::xml_node rowNode = anchor.child(corner).child("xdr:row");
                if (rowNode && rowNode.text().as_int() + 1 >= at)
                    rowNode.text().set(rowNode.text().as_int() + count);
            }
        }
    }
    return true;
}

namespace {

// The anchors of a drawing that hold a picture.
std::vector<pugi::xml_node> PictureAnchors(const pugi::xml_document* drawing)
{
    // The document order gives the index that a caller reads off Pictures and passes to
    // ReplacePicture. A picture nested in a group is not a direct child of its anchor and is not
    // listed.
    std::vector<pugi::xml_node> anchors;
    if (!drawing)
        return anchors;
    for (pugi::xml_node anchor : drawing->first_child().children())
        if (anchor.child("xdr:pic"))
            anchors.push_back(anchor);
    return anchors;
}

// Sizes come in points and are stored as whole EMUs, rounded to the nearest.
void SetEmu(pugi::xml_node node, const char* name, double points)
{
    if (!node.attribute(name))
        node.append_attribute(name);
    node.attribute(name) = (long long)std::llround(points * kEmuPerPoint);
}

} // namespace

std::vector<DocumentPicture> XlsxDocument::Pictures() const
{
    std::vector<DocumentPicture> pictures;
    if (!m_sheets)
        return pictures;
    for (const pugi::xml_node& anchor : PictureAnchors(m_sheets->Part(m_sheets->drawingPart))) {
        const pugi::xml_node picture = anchor.child("xdr:pic");
        const pugi::xml_node properties = picture.child("xdr:nvPicPr").child("xdr:cNvPr");
        DocumentPicture out;
        out.title = QString::fromUtf8(properties.attribute("title").value());
        if (out.title.isEmpty())
            out.title = QString::fromUtf8(properties.attribute("descr").value());
        const pugi::xml_node transform = picture.child("xdr:spPr").child("a:xfrm");
        out.width = double(transform.child("a:ext").attribute("cx").as_llong(0)) / kEmuPerPoint;
        out.height = double(transform.child("a:ext").attribute("cy").as_llong(0)) / kEmuPerPoint;
        out.left = double(transform.child("a:off").attribute("x").as_llong(0)) / kEmuPerPoint;
        out.top = double(transform.child("a:off").attribute("y").as_llong(0)) / kEmuPerPoint;
        // The transform may lack a size; an anchor with an extent of its own then supplies it.
        if (const pugi::xml_node extent = anchor.child("xdr:ext"); extent && out.width <= 0) {
            out.width = double(extent.attribute("cx").as_llong(0)) / kEmuPerPoint;
            out.height = double(extent.attribute("cy").as_llong(0)) / kEmuPerPoint;
        }
        pictures.push_back(out);
    }
    return pictures;
}

// Width and height are in points. The image and its relationship go into the package at once,
// while the change to the drawing follows with the next Save. The old image part is not removed.
bool XlsxDocument::ReplacePicture(int index, const QByteArray& png, double width, double height)
{
    if (!m_sheets || png.isEmpty())
        return false;
    const std::vector<pugi::xml_node> anchors = PictureAnchors(m_sheets->Part(m_sheets->drawingPart));
    if (index < 0 || index >= int(anchors.size()))
        return false;
    pugi::xml_node anchor = anchors[std::size_t(index)];
    // Finds the first free name: with report1.png and report2.png present it is report3.png. The
    // relationship id takes the same number.
    int number = 1;
    while (m_package.HasPart(QStringLiteral("xl/media/report%1.png").arg(number)))
        ++number;
    const QString id = QStringLiteral("rIdReport%1").arg(number);
    // Comes before the image is stored, so a failure here leaves no image part without a
    // relationship.
    if (!m_package.AddRelationship(m_sheets->drawingPart, id,
                                   QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"),
                                   QStringLiteral("../media/report%1.png").arg(number)))
        return false;
    m_package.SetPart(QStringLiteral("xl/media/report%1.png").arg(number), png, QStringLiteral("image/png"));

    pugi::xml_node picture = anchor.child("xdr:pic");
    pugi::xml_node blip = picture.child("xdr:blipFill").child("a:blip");
    if (!blip)
        blip = picture.child("xdr:blipFill").append_child("a:blip");
    if (!blip.attribute("r:embed"))
        blip.append_attribute("r:embed");
    blip.attribute("r:embed") = id.toUtf8().constData();
    // The size is written here and in the anchor below, so that the two agree.
    pugi::xml_node extent = picture.child("xdr:spPr").child("a:xfrm").child("a:ext");
    if (extent) {
        SetEmu(extent, "cx", width);
        SetEmu(extent, "cy", height);
    }
    // A two-cell anchor sizes the picture by its cells: it becomes a one-cell anchor
    // that keeps its top-left cell and carries the size.
    if (XlsxDocumentIsName(anchor, "xdr:twoCellAnchor")) {
        anchor.set_name("xdr:oneCellAnchor");
        // editAs belongs to two-cell anchors, and the schema wants the extent directly after the
        // "from" corner.
        anchor.remove_attribute("editAs");
        anchor.remove_child("xdr:to");
        pugi::xml_node size = anchor.insert_child_after("xdr:ext", anchor.child("xdr:from"));
        SetEmu(size, "cx", width);
        SetEmu(size, "cy", height);
    } else if (pugi::xml_node size = anchor.child("xdr:ext")) {
        SetEmu(size, "cx", width);
        SetEmu(size, "cy", height);
    }
    pugi::xml_node properties = picture.child("xdr:nvPicPr").child("xdr:cNvPr");
    // From here on Pictures reports this picture with an empty title, at the same index.
    properties.remove_attribute("title");
    properties.remove_attribute("descr");
    return true;
}

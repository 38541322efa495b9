#include "platform/ooxml/XlsxDocument.h"

#include "platform/ooxml/ColumnName.h"

#include <QDir>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <cmath>
#include <sstream>
#include <vector>

namespace {

bool Load(pugi::xml_document& document, const std::optional<QByteArray>& bytes)
{
    return bytes && document.load_buffer(bytes->constData(), std::size_t(bytes->size()), pugi::parse_default | pugi::parse_ws_pcdata_single);
}

QByteArray XmlBytes(const pugi::xml_document& document)
{
    std::ostringstream stream;
    document.save(stream, "", pugi::format_raw);
    const std::string text = stream.str();
    return QByteArray(text.data(), qsizetype(text.size()));
}

bool IsName(const pugi::xml_node& node, std::string_view name)
{
    return std::string_view(node.name()) == name;
}

// The text of a string item (<si> or <is>): plain <t> or rich-text runs.
QString ItemText(const pugi::xml_node& item)
{
    QString text;
    for (const pugi::xml_node& node : item.children()) {
        if (IsName(node, "t"))
            text += QString::fromUtf8(node.text().get());
        else if (IsName(node, "r"))
            text += QString::fromUtf8(node.child("t").text().get());
    }
    return text;
}

// A relationship's target resolved against the folder of its source part.
QString ResolveTarget(const QString& sourcePart, const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    const QString folder = sourcePart.left(sourcePart.lastIndexOf(QLatin1Char('/')) + 1);
    return QDir::cleanPath(folder + target);
}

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
            return ResolveTarget(sourcePart, QString::fromUtf8(relationship.attribute("Target").value()));
    }
    return QString();
}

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

// One reference: "$C$20" moved when its row is at or below `row`.
const QRegularExpression& ReferencePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((?<![A-Za-z0-9_.!$'])(\$?)([A-Z]{1,3})(\$?)([0-9]+)(?![0-9A-Za-z_(!]))"));
    return pattern;
}

QString ShiftPlain(const QString& text, int row, int count)
{
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = ReferencePattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const qint64 number = match.captured(4).toLongLong();
        out += text.mid(last, match.capturedStart() - last);
        if (number >= row)
            out += match.captured(1) + match.captured(2) + match.captured(3) + QString::number(number + count);
        else
            out += match.captured(0);
        last = match.capturedEnd();
    }
    return out + text.mid(last);
}

} // namespace

QString ShiftFormulaRows(const QString& formula, int row, int count)
{
    // Text in double quotes is left as it stands; "" inside it is an escaped quote,
    // which the alternation handles as two quoted pieces.
    QString out;
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i <= formula.size(); ++i) {
        if (i == formula.size() || formula[i] == u'"') {
            const QString piece = formula.mid(start, i - start);
            out += quoted ? piece : ShiftPlain(piece, row, count);
            if (i < formula.size())
                out += u'"';
            quoted = !quoted;
            start = i + 1;
        }
    }
    return out;
}

QString ShiftReferenceRows(const QString& reference, int row, int count)
{
    return ShiftPlain(reference, row, count);
}

struct XlsxDocument::Sheets
{
    QString firstSheetPart;
    QString activeSheetPart;
    QString drawingPart; // of the first sheet, empty when it has none
    QStringList sharedStrings;
    std::map<QString, std::unique_ptr<pugi::xml_document>> xml;

    pugi::xml_document* Part(const QString& name) { return xml.count(name) ? xml[name].get() : nullptr; }
    const pugi::xml_document* Part(const QString& name) const
    {
        const auto found = xml.find(name);
        return found != xml.end() ? found->second.get() : nullptr;
    }

    QString CellText(const pugi::xml_node& cell) const
    {
        const std::string_view type = cell.attribute("t").value();
        if (type == "s") {
            const int index = cell.child("v").text().as_int(-1);
            return index >= 0 && index < sharedStrings.size() ? sharedStrings[index] : QString();
        }
        if (type == "inlineStr")
            return ItemText(cell.child("is"));
        if (type == "str")
            return QString::fromUtf8(cell.child("v").text().get());
        return QString();
    }

    static bool IsText(const pugi::xml_node& cell)
    {
        const std::string_view type = cell.attribute("t").value();
        return type == "s" || type == "inlineStr" || type == "str";
    }
};

XlsxDocument::XlsxDocument() = default;
XlsxDocument::~XlsxDocument() = default;

QString XlsxDocument::FirstSheetPart() const
{
    return m_sheets ? m_sheets->firstSheetPart : QString();
}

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
    const QString workbookPart = QStringLiteral("xl/workbook.xml");
    pugi::xml_document workbook;
    if (!Load(workbook, m_package.ReadPart(workbookPart)))
        return fail();
    auto sheets = std::make_unique<Sheets>();
    QStringList parts;
    for (const pugi::xml_node& sheet : workbook.child("workbook").child("sheets").children("sheet"))
        parts << TargetOfType(m_package, workbookPart, QString::fromUtf8(sheet.attribute("r:id").value()), {});
    if (parts.isEmpty() || parts.front().isEmpty())
        return fail();
    const int active = workbook.child("workbook").child("bookViews").child("workbookView").attribute("activeTab").as_int(0);
    sheets->firstSheetPart = parts.front();
    sheets->activeSheetPart = active >= 0 && active < parts.size() && !parts[active].isEmpty() ? parts[active] : parts.front();
    sheets->drawingPart = TargetOfType(m_package, sheets->firstSheetPart, {}, "/drawing");

    pugi::xml_document strings;
    if (Load(strings, m_package.ReadPart(QStringLiteral("xl/sharedStrings.xml"))))
        for (const pugi::xml_node& item : strings.child("sst").children("si"))
            sheets->sharedStrings << ItemText(item);

    for (const QString& name : {sheets->firstSheetPart, sheets->activeSheetPart, sheets->drawingPart}) {
        if (name.isEmpty() || sheets->xml.count(name))
            continue;
        auto document = std::make_unique<pugi::xml_document>();
        if (!Load(*document, m_package.ReadPart(name))) {
            if (name == sheets->drawingPart) {
                sheets->drawingPart.clear();
                continue;
            }
            return fail();
        }
        sheets->xml[name] = std::move(document);
    }
    if (!sheets->Part(sheets->firstSheetPart)->child("worksheet").child("sheetData"))
        return fail();
    m_sheets = std::move(sheets);
    return true;
}

bool XlsxDocument::Save(const QString& path, QString* error)
{
    if (!m_sheets) {
        if (error)
            *error = QStringLiteral("No workbook is open.");
        return false;
    }
    for (const auto& [name, xml] : m_sheets->xml)
        m_package.SetPart(name, XmlBytes(*xml));
    return m_package.Save(path, error);
}

int XlsxDocument::ReplaceMarks(const MarkLookup& lookup)
{
    if (!m_sheets)
        return 0;
    int count = 0;
    pugi::xml_node data = m_sheets->Part(m_sheets->activeSheetPart)->child("worksheet").child("sheetData");
    for (pugi::xml_node row : data.children("row")) {
        for (pugi::xml_node cell : row.children("c")) {
            if (!Sheets::IsText(cell) || cell.child("f"))
                continue;
            const QString text = m_sheets->CellText(cell);
            QString out;
            qsizetype from = 0;
            qsizetype copied = 0;
            int found = 0;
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
                SetInlineText(cell, out + text.mid(copied));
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
    const QByteArray reference = name.toUtf8();
    const pugi::xml_node data = m_sheets->Part(m_sheets->firstSheetPart)->child("worksheet").child("sheetData");
    for (const pugi::xml_node& row : data.children("row"))
        for (const pugi::xml_node& cell : row.children("c"))
            if (reference == cell.attribute("r").value())
                return Sheets::IsText(cell) ? std::optional<QString>(m_sheets->CellText(cell)) : std::nullopt;
    return std::nullopt;
}

bool XlsxDocument::SetCellText(const QString& name, const QString& text)
{
    int column = 0;
    int rowNumber = 0;
    if (!m_sheets || !ParseCellName(name, column, rowNumber))
        return false;
    pugi::xml_node data = m_sheets->Part(m_sheets->firstSheetPart)->child("worksheet").child("sheetData");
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
        cell.append_attribute("r") = name.toUtf8().constData();
    SetInlineText(cell, text);
    return true;
}

bool XlsxDocument::InsertRows(int at, int count)
{
    if (!m_sheets || at < 1 || count < 0)
        return false;
    if (count == 0)
        return true;
    pugi::xml_node worksheet = m_sheets->Part(m_sheets->firstSheetPart)->child("worksheet");
    pugi::xml_node data = worksheet.child("sheetData");

    // Rows from `at` down move by `count`, with every cell reference and formula.
    pugi::xml_node model;
    for (pugi::xml_node row : data.children("row")) {
        const int r = row.attribute("r").as_int();
        for (pugi::xml_node cell : row.children("c")) {
            if (pugi::xml_node formula = cell.child("f")) {
                formula.text().set(ShiftFormulaRows(QString::fromUtf8(formula.text().get()), at, count).toUtf8().constData());
                if (pugi::xml_attribute ref = formula.attribute("ref"))
                    ref.set_value(ShiftReferenceRows(QString::fromUtf8(ref.value()), at, count).toUtf8().constData());
            }
        }
        if (r < at)
            continue;
        if (r == at)
            model = row;
        row.attribute("r") = r + count;
        for (pugi::xml_node cell : row.children("c"))
            if (pugi::xml_attribute ref = cell.attribute("r"))
                ref.set_value(ShiftReferenceRows(QString::fromUtf8(ref.value()), at, count).toUtf8().constData());
    }
    // The new rows: the model row's height and styles, no values.
    for (int i = 0; i < count; ++i) {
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
            while (pugi::xml_node child = cell.first_child())
                cell.remove_child(child);
            cell.remove_attribute("t");
            cell.attribute("r").set_value(CellName(c, number).toUtf8().constData());
            cell = next;
        }
    }
    // Ranges and places that name rows.
    const auto shiftAttribute = [&](pugi::xml_attribute attribute) {
        if (attribute)
            attribute.set_value(ShiftReferenceRows(QString::fromUtf8(attribute.value()), at, count).toUtf8().constData());
    };
    shiftAttribute(worksheet.child("dimension").attribute("ref"));
    for (pugi::xml_node merge : worksheet.child("mergeCells").children("mergeCell"))
        shiftAttribute(merge.attribute("ref"));
    for (pugi::xml_node format : worksheet.children("conditionalFormatting"))
        shiftAttribute(format.attribute("sqref"));
    for (pugi::xml_node validation : worksheet.child("dataValidations").children("dataValidation"))
        shiftAttribute(validation.attribute("sqref"));
    for (pugi::xml_node link : worksheet.child("hyperlinks").children("hyperlink"))
        shiftAttribute(link.attribute("ref"));

    // Pictures and shapes anchored at or below the insert row (rows 0-based there).
    if (pugi::xml_document* drawing = m_sheets->Part(m_sheets->drawingPart)) {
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
    std::vector<pugi::xml_node> anchors;
    if (!drawing)
        return anchors;
    for (pugi::xml_node anchor : drawing->first_child().children())
        if (anchor.child("xdr:pic"))
            anchors.push_back(anchor);
    return anchors;
}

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
        if (const pugi::xml_node extent = anchor.child("xdr:ext"); extent && out.width <= 0) {
            out.width = double(extent.attribute("cx").as_llong(0)) / kEmuPerPoint;
            out.height = double(extent.attribute("cy").as_llong(0)) / kEmuPerPoint;
        }
        pictures.push_back(out);
    }
    return pictures;
}

bool XlsxDocument::ReplacePicture(int index, const QByteArray& png, double width, double height)
{
    if (!m_sheets || png.isEmpty())
        return false;
    const std::vector<pugi::xml_node> anchors = PictureAnchors(m_sheets->Part(m_sheets->drawingPart));
    if (index < 0 || index >= int(anchors.size()))
        return false;
    pugi::xml_node anchor = anchors[std::size_t(index)];
    int number = 1;
    while (m_package.HasPart(QStringLiteral("xl/media/report%1.png").arg(number)))
        ++number;
    const QString id = QStringLiteral("rIdReport%1").arg(number);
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
    pugi::xml_node extent = picture.child("xdr:spPr").child("a:xfrm").child("a:ext");
    if (extent) {
        SetEmu(extent, "cx", width);
        SetEmu(extent, "cy", height);
    }
    // A two-cell anchor sizes the picture by its cells: it becomes a one-cell anchor
    // that keeps its top-left cell and carries the size.
    if (IsName(anchor, "xdr:twoCellAnchor")) {
        anchor.set_name("xdr:oneCellAnchor");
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
    properties.remove_attribute("title");
    properties.remove_attribute("descr");
    return true;
}

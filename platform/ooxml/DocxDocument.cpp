/*
 * Edits a Word document as XML trees held beside the zip package they came from. Open parses the
 * body, headers and footers into m_parts; the editing methods change those trees, and Save
 * serializes them back into m_package before writing it. Pictures are the exception: their image
 * data and relationships go into the package at once, while the drawing that shows them changes in
 * the tree. Node handles point into the trees, so the many vectors of nodes are lists of places to
 * edit, not copies. Without a successful Open, the methods return empty results, zero or false.
 */
#include "platform/ooxml/DocxDocument.h"

#include <pugixml.hpp>

#include <cmath>
#include <sstream>
#include <vector>

namespace {

const QString kDocumentPart = QStringLiteral("word/document.xml");

// pugixml knows no namespaces, so the prefix is part of the name compared: "w:p" matches only
// where the document uses the prefix "w".
bool IsName(const pugi::xml_node& node, std::string_view name)
{
    return std::string_view(node.name()) == name;
}

// The paragraph a text node belongs to: its nearest <w:p> ancestor.
pugi::xml_node OwningParagraph(pugi::xml_node node)
{
    for (node = node.parent(); node; node = node.parent())
        if (IsName(node, "w:p"))
            return node;
    return {};
}

// Gathers the descendants in document order, without `root` itself. It also descends into matches,
// so a paragraph inside a text box is listed after the paragraph that holds it.
void CollectNodes(const pugi::xml_node& root, std::string_view name, std::vector<pugi::xml_node>& out)
{
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (IsName(node, name))
            out.push_back(node);
        CollectNodes(node, name, out);
    }
}

// The <w:t> nodes of one paragraph, without those of paragraphs nested inside it
// (text boxes), which are paragraphs of their own.
std::vector<pugi::xml_node> ParagraphTexts(const pugi::xml_node& paragraph)
{
    std::vector<pugi::xml_node> texts;
    CollectNodes(paragraph, "w:t", texts);
    // Comparing nodes compares their place in the tree, not their content, so two paragraphs with
    // equal text stay distinct.
    std::erase_if(texts, [&](const pugi::xml_node& t) { return OwningParagraph(t) != paragraph; });
    return texts;
}

QString NodeText(const pugi::xml_node& t)
{
    return QString::fromUtf8(t.text().get());
}

void SetNodeText(pugi::xml_node t, const QString& text)
{
    t.text().set(text.toUtf8().constData());
    // Without this attribute Word drops spaces at the ends of a run's text, and words of
    // neighbouring runs would join once a replacement moved the spaces there.
    if (!t.attribute("xml:space"))
        t.append_attribute("xml:space") = "preserve";
}

// A mark found in the joined text of a paragraph; `start` and `length` count characters of that
// joined text, not of a single run.
struct Match
{
    qsizetype start;
    qsizetype length;
    QString replacement;
};

// Replaces the marks of one paragraph. The text runs are read as one string; each
// mark's replacement goes into the run where the mark begins, and the mark's
// characters are cut from the runs it spans. Working from the last mark back keeps
// the offsets of the earlier ones valid.
int ReplaceInParagraph(const pugi::xml_node& paragraph, const MarkLookup& lookup)
{
    std::vector<pugi::xml_node> nodes = ParagraphTexts(paragraph);
    if (nodes.empty())
        return 0;
    std::vector<QString> texts;
    std::vector<qsizetype> starts;
    QString whole;
    for (const pugi::xml_node& node : nodes) {
        // starts[i] is the offset of run i in `whole`. The offsets are never updated, even while
        // the texts change below.
        starts.push_back(whole.size());
        texts.push_back(NodeText(node));
        whole += texts.back();
    }
    std::vector<Match> matches;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = whole.indexOf(QLatin1String("{{"), from);
        if (open < 0)
            break;
        const qsizetype close = whole.indexOf(QLatin1String("}}"), open + 2);
        if (close < 0)
            break;
        const QString mark = whole.mid(open, close + 2 - open);
        // A mark is a whole word: touching a letter or a digit, it is part of
        // some other text and stays.
        const auto isWordCharacter = [&](qsizetype at) {
            return at >= 0 && at < whole.size() && whole[at].isLetterOrNumber();
        };
        const bool wholeWord = !isWordCharacter(open - 1) && !isWordCharacter(close + 2);
        std::optional<QString> text = wholeWord ? lookup(mark) : std::nullopt;
        if (text) {
            matches.push_back({open, mark.size(), *text});
            from = close + 2;
        } else {
            // Moving on by one character finds a mark behind a stray brace: in "{{{YYYY}}" the
            // text from the first brace is unknown to the lookup, but the next search starts one
            // brace later and finds "{{YYYY}}".
            from = open + 1;
        }
    }
    // With the runs "Year {{YY" and "YY}} end", the mark starts at 5 and ends at 13. The first run
    // loses its characters 5 to 9 and receives the replacement, the second loses its first 4:
    // "Year 2024" and " end".
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        const qsizetype end = match->start + match->length;
        // Finds the run holding the mark's first character: the last one that starts at or before
        // it.
        std::size_t first = 0;
        while (first + 1 < texts.size() && starts[first + 1] <= match->start)
            ++first;
        // Skip empty runs that start at the same offset.
        while (first + 1 < texts.size() && starts[first] + texts[first].size() <= match->start)
            ++first;
        for (std::size_t i = first; i < texts.size() && starts[i] < end; ++i) {
            // The mark's range in this run's own offsets, clipped to the run. Later marks were cut
            // behind this one, so the characters up to this mark's end are still where `starts`
            // says.
            const qsizetype localStart = std::max<qsizetype>(match->start - starts[i], 0);
            const qsizetype localEnd = std::min<qsizetype>(end - starts[i], texts[i].size());
            // An empty run amid the mark has nothing to cut. The first run is never skipped, since
            // it must take the replacement.
            if (localEnd <= localStart && i != first)
                continue;
            texts[i].remove(localStart, localEnd - localStart);
            if (i == first)
                texts[i].insert(localStart, match->replacement);
        }
    }
    if (!matches.empty())
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (texts[i] != NodeText(nodes[i]))
                SetNodeText(nodes[i], texts[i]);
    return int(matches.size());
}

QByteArray DocxDocumentXmlBytes(const pugi::xml_document& document)
{
    std::ostringstream stream;
    // Raw format adds no indentation or line breaks, so no whitespace appears between elements
    // that had none.
    document.save(stream, "", pugi::format_raw);
    const std::string text = stream.str();
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Unlike CollectNodes this stays on one level, which keeps the rows and cells of nested tables out
// of the counts. A null node gives an empty list.
std::vector<pugi::xml_node> DirectChildren(const pugi::xml_node& node, std::string_view name)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (IsName(child, name))
            out.push_back(child);
    return out;
}

// Keeps a paragraph's properties and its first run's properties; drops the rest of
// its content. The first run is returned, made when there was none.
pugi::xml_node ResetParagraph(pugi::xml_node paragraph)
{
    // Only a run directly under the paragraph counts; one inside a hyperlink, for instance, is
    // dropped with its parent, and a plain run is made.
    pugi::xml_node run = paragraph.child("w:r");
    for (pugi::xml_node child = paragraph.first_child(); child;) {
        // The next sibling is taken before the removal, because remove_child destroys the node and
        // its links.
        pugi::xml_node next = child.next_sibling();
        if (!IsName(child, "w:pPr") && child != run)
            paragraph.remove_child(child);
        child = next;
    }
    if (!run)
        run = paragraph.append_child("w:r");
    for (pugi::xml_node child = run.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (!IsName(child, "w:rPr"))
            run.remove_child(child);
        child = next;
    }
    return run;
}

// A cell with one paragraph and one run of `text`, formatted like its first ones.
void ResetCell(pugi::xml_node cell, const QString& text)
{
    std::vector<pugi::xml_node> paragraphs = DirectChildren(cell, "w:p");
    // A cell without a paragraph is invalid in WordprocessingML, so one is made, and one is kept
    // even when the text is empty.
    if (paragraphs.empty())
        paragraphs.push_back(cell.append_child("w:p"));
    for (std::size_t i = 1; i < paragraphs.size(); ++i)
        cell.remove_child(paragraphs[i]);
    // Other block content (nested tables) goes too: the cell now holds the text.
    for (const pugi::xml_node& table : DirectChildren(cell, "w:tbl"))
        cell.remove_child(table);
    pugi::xml_node run = ResetParagraph(paragraphs.front());
    // Empty text leaves a run with at most its properties, so the formatting is there for a later
    // SetCellText.
    if (!text.isEmpty())
        SetNodeText(run.append_child("w:t"), text);
}

// The w:w attribute as an integer, in twentieths of a point for widths of type "dxa"; 0 when it is
// missing.
int TwipsOf(const pugi::xml_node& node)
{
    return node.attribute("w:w").as_int(0);
}

} // namespace

// The parsed parts and the lookups into the body's tables. Indexes count from 1, and one out of
// range gives a null node. Null nodes pass through the next lookup as empty lists, so Cell needs
// no check of its own between table, row and column.
struct DocxDocument::XmlParts
{
    struct XmlPart
    {
        QString name;
        pugi::xml_document xml;
    };
    // Held by pointer, so that a document stays at its address when the vector grows. Body() takes
    // the first element without a check, so the list must never be empty.
    std::vector<std::unique_ptr<XmlPart>> parts; // the body first

    pugi::xml_node Body() const { return parts.front()->xml.child("w:document").child("w:body"); }

    std::vector<pugi::xml_node> Tables() const { return DirectChildren(Body(), "w:tbl"); }

    pugi::xml_node Table(int index) const
    {
        const std::vector<pugi::xml_node> tables = Tables();
        return index >= 1 && index <= int(tables.size()) ? tables[std::size_t(index - 1)] : pugi::xml_node();
    }

    static pugi::xml_node Row(const pugi::xml_node& table, int row)
    {
        const std::vector<pugi::xml_node> rows = DirectChildren(table, "w:tr");
        return row >= 1 && row <= int(rows.size()) ? rows[std::size_t(row - 1)] : pugi::xml_node();
    }

    // `column` counts the cells present in the row, not grid columns: in a row whose first cell
    // spans two grid columns, the cell over the third grid column is number 2.
    pugi::xml_node Cell(int table, int row, int column) const
    {
        const std::vector<pugi::xml_node> cells = DirectChildren(Row(Table(table), row), "w:tc");
        return column >= 1 && column <= int(cells.size()) ? cells[std::size_t(column - 1)] : pugi::xml_node();
    }
};

DocxDocument::DocxDocument() = default;
DocxDocument::~DocxDocument() = default;

bool DocxDocument::Open(const QString& path, QString* error)
{
    // The old document goes first, so after a failed Open none is open, whatever was open before.
    m_parts.reset();
    if (!m_package.Open(path, error))
        return false;
    auto parts = std::make_unique<XmlParts>();
    // The body's name leads the list, and a body that cannot be parsed ends Open, which is what
    // puts it first in `parts`.
    QStringList names{kDocumentPart};
    for (const QString& name : m_package.PartNames())
        if (name.startsWith(QLatin1String("word/header")) || name.startsWith(QLatin1String("word/footer")))
            if (name.endsWith(QLatin1String(".xml")))
                names << name;
    for (const QString& name : names) {
        const std::optional<QByteArray> bytes = m_package.ReadPart(name);
        auto part = std::make_unique<XmlParts::XmlPart>();
        part->name = name;
        // By default pugixml drops text made only of whitespace. The extra flag keeps it where it
        // is an element's only child, so a run holding just a space between two words survives.
        if (!bytes || !part->xml.load_buffer(bytes->constData(), std::size_t(bytes->size()), pugi::parse_default | pugi::parse_ws_pcdata_single)) {
            if (name == kDocumentPart) {
                if (error)
                    *error = QStringLiteral("The file holds no readable Word document.");
                return false;
            }
            // A header or footer that cannot be parsed gets no tree, so Save writes its bytes as
            // they were read.
            continue;
        }
        parts->parts.push_back(std::move(part));
    }
    if (!parts->Body()) {
        if (error)
            *error = QStringLiteral("The file holds no readable Word document.");
        return false;
    }
    m_parts = std::move(parts);
    return true;
}

bool DocxDocument::Save(const QString& path, QString* error)
{
    if (!m_parts) {
        if (error)
            *error = QStringLiteral("No document is open.");
        return false;
    }
    // The parts keep their content types, as none is passed. The trees stay open, so editing can
    // go on after a Save and a later one writes the newer state.
    for (const auto& part : m_parts->parts)
        m_package.SetPart(part->name, DocxDocumentXmlBytes(part->xml));
    return m_package.Save(path, error);
}

int DocxDocument::ReplaceMarks(const MarkLookup& lookup)
{
    if (!m_parts)
        return 0;
    int count = 0;
    for (const auto& part : m_parts->parts) {
        // Paragraphs are listed before any is changed. Replacing sets only the text and attributes
        // of existing nodes, so the handles stay valid through the loop.
        std::vector<pugi::xml_node> paragraphs;
        CollectNodes(part->xml, "w:p", paragraphs);
        for (const pugi::xml_node& paragraph : paragraphs)
            count += ReplaceInParagraph(paragraph, lookup);
    }
    return count;
}

QString DocxDocument::Text() const
{
    QString text;
    if (!m_parts)
        return text;
    for (const auto& part : m_parts->parts) {
        std::vector<pugi::xml_node> paragraphs;
        CollectNodes(part->xml, "w:p", paragraphs);
        for (const pugi::xml_node& paragraph : paragraphs) {
            // Text of a nested paragraph is left out here and gets a line of its own, so it does
            // not appear twice.
            for (const pugi::xml_node& node : ParagraphTexts(paragraph))
                text += NodeText(node);
            text += QLatin1Char('\n');
        }
    }
    return text;
}

int DocxDocument::TableCount() const
{
    return m_parts ? int(m_parts->Tables().size()) : 0;
}

int DocxDocument::RowCount(int table) const
{
    return m_parts ? int(DirectChildren(m_parts->Table(table), "w:tr").size()) : 0;
}

int DocxDocument::ColumnCount(int table) const
{
    // Counts grid columns, so it can exceed the number of cells that CellText reaches in a row
    // with merged cells.
    return m_parts ? int(DirectChildren(m_parts->Table(table).child("w:tblGrid"), "w:gridCol").size()) : 0;
}

std::optional<QString> DocxDocument::CellText(int table, int row, int column) const
{
    const pugi::xml_node cell = m_parts ? m_parts->Cell(table, row, column) : pugi::xml_node();
    if (!cell)
        return std::nullopt;
    QStringList paragraphs;
    // Only the cell's own paragraphs are read; text in a table nested in the cell is not part of
    // the result. An existing empty cell gives an empty string, not nothing.
    for (const pugi::xml_node& paragraph : DirectChildren(cell, "w:p")) {
        QString text;
        for (const pugi::xml_node& node : ParagraphTexts(paragraph))
            text += NodeText(node);
        paragraphs << text;
    }
    return paragraphs.join(QLatin1Char('\r'));
}

bool DocxDocument::SetCellText(int table, int row, int column, const QString& text)
{
    const pugi::xml_node cell = m_parts ? m_parts->Cell(table, row, column) : pugi::xml_node();
    if (!cell)
        return false;
    ResetCell(cell, text);
    return true;
}

bool DocxDocument::InsertRowBefore(int table, int row)
{
    pugi::xml_node tableNode = m_parts ? m_parts->Table(table) : pugi::xml_node();
    const pugi::xml_node model = XmlParts::Row(tableNode, row);
    if (!model)
        return false;
    // The copy takes the number `row`, and the model row moves to `row + 1`. Copying the whole row
    // first and emptying its cells afterwards is what carries the formatting over.
    pugi::xml_node copy = tableNode.insert_copy_before(model, model);
    for (const pugi::xml_node& cell : DirectChildren(copy, "w:tc"))
        ResetCell(cell, QString());
    return true;
}

// Cuts one grid column into equal parts and then gives each row the matching cells. The checks
// come before the first change, so a false result leaves the table as it was.
bool DocxDocument::SplitColumn(int table, int row, int column, int parts)
{
    pugi::xml_node tableNode = m_parts ? m_parts->Table(table) : pugi::xml_node();
    if (!m_parts || parts < 1 || !m_parts->Cell(table, row, column))
        return false;
    if (parts == 1)
        return true;
    // The grid: the cell's grid column becomes `parts` columns.
    const std::vector<pugi::xml_node> gridColumns = DirectChildren(tableNode.child("w:tblGrid"), "w:gridCol");
    // Turns the cell's number into a grid column by adding up the spans of the cells before it:
    // after cells spanning 2 and 1, the third cell starts at grid index 3. A missing gridSpan
    // counts as 1.
    int gridIndex = 0;
    for (int i = 1; i < column; ++i) {
        const pugi::xml_node cell = m_parts->Cell(table, row, i);
        gridIndex += std::max(1, cell.child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int(1));
    }
    if (gridIndex >= int(gridColumns.size()))
        return false;
    const pugi::xml_node gridColumn = gridColumns[std::size_t(gridIndex)];
    // Whole twips: 1000 split in 3 gives three columns of 333. The width is set before the copying
    // below, so that the copies carry the new one.
    const int width = TwipsOf(gridColumn) / parts;
    gridColumn.attribute("w:w") = width;
    for (int i = 1; i < parts; ++i)
        tableNode.child("w:tblGrid").insert_copy_after(gridColumn, gridColumn);
    // Every row: the cell over that grid column (the last one of a shorter row) gets
    // the new width and `parts - 1` empty copies beside it.
    for (pugi::xml_node rowNode : DirectChildren(tableNode, "w:tr")) {
        const std::vector<pugi::xml_node> cells = DirectChildren(rowNode, "w:tc");
        if (cells.empty())
            continue;
        // Stays the choice when the row ends before the grid column; the loop replaces it with the
        // cell whose span covers gridIndex.
        pugi::xml_node target = cells.back();
        int start = 0;
        for (const pugi::xml_node& cell : cells) {
            const int span = std::max(1, cell.child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int(1));
            if (gridIndex >= start && gridIndex < start + span) {
                target = cell;
                break;
            }
            start += span;
        }
        pugi::xml_node properties = target.child("w:tcPr");
        // Cell properties have to come first in a cell, so a new element is put in front of the
        // content.
        if (!properties)
            properties = target.prepend_child("w:tcPr");
        pugi::xml_node cellWidth = properties.child("w:tcW");
        if (!cellWidth)
            cellWidth = properties.prepend_child("w:tcW");
        // A cell without a width of its own takes the grid column's. That was already divided
        // above, so multiplying by `parts` gives back the old width, less the rounding.
        const int oldWidth = TwipsOf(cellWidth) > 0 ? TwipsOf(cellWidth) : TwipsOf(gridColumn) * parts;
        if (!cellWidth.attribute("w:w"))
            cellWidth.append_attribute("w:w");
        if (!cellWidth.attribute("w:type"))
            cellWidth.append_attribute("w:type") = "dxa";
        cellWidth.attribute("w:w") = oldWidth / parts;
        for (int i = 1; i < parts; ++i) {
            // The copies are made after the width is set, so they share it. The original keeps its
            // text and stays leftmost.
            pugi::xml_node copy = rowNode.insert_copy_after(target, target);
            ResetCell(copy, QString());
        }
    }
    return true;
}

namespace {

// The <w:drawing> objects of the body that hold a picture: inline ones first, then
// anchored (floating) ones.
std::vector<pugi::xml_node> PictureFrames(const pugi::xml_node& body)
{
    std::vector<pugi::xml_node> frames;
    std::vector<pugi::xml_node> anchors;
    CollectNodes(body, "wp:inline", frames);
    // Collected apart and appended, so that the order is by kind first. An index depends only on
    // the drawings present, not on their titles or images.
    CollectNodes(body, "wp:anchor", anchors);
    frames.insert(frames.end(), anchors.begin(), anchors.end());
    // A drawing without an image reference, such as a chart or a plain shape, is no picture. Each
    // frame left has at least one a:blip, on which ReplacePicture relies.
    std::erase_if(frames, [](const pugi::xml_node& frame) {
        std::vector<pugi::xml_node> blips;
        CollectNodes(frame, "a:blip", blips);
        return blips.empty();
    });
    return frames;
}

// An extent of 914400 EMU is 72 points, one inch. A missing attribute gives 0.
double PointsOf(const pugi::xml_attribute& emu)
{
    return double(emu.as_llong(0)) / kEmuPerPoint;
}

void DocxDocumentSetEmu(pugi::xml_node node, const char* name, double points)
{
    if (!node)
        return;
    // Assigning to a missing attribute has no effect in pugixml, so it must be appended first.
    if (!node.attribute(name))
        node.append_attribute(name);
    node.attribute(name) = (long long)std::llround(points * kEmuPerPoint);
}

} // namespace

std::vector<DocumentPicture> DocxDocument::Pictures() const
{
    std::vector<DocumentPicture> pictures;
    if (!m_parts)
        return pictures;
    for (const pugi::xml_node& frame : PictureFrames(m_parts->Body())) {
        DocumentPicture picture;
        const pugi::xml_node properties = frame.child("wp:docPr");
        picture.title = QString::fromUtf8(properties.attribute("title").value());
        if (picture.title.isEmpty())
            picture.title = QString::fromUtf8(properties.attribute("descr").value());
        picture.inlinePicture = IsName(frame, "wp:inline");
        picture.width = PointsOf(frame.child("wp:extent").attribute("cx"));
        picture.height = PointsOf(frame.child("wp:extent").attribute("cy"));
        // An inline picture has no position elements, and a floating one that is aligned instead
        // of offset has no posOffset; both give 0.
        picture.left = double(frame.child("wp:positionH").child("wp:posOffset").text().as_llong(0)) / kEmuPerPoint;
        picture.top = double(frame.child("wp:positionV").child("wp:posOffset").text().as_llong(0)) / kEmuPerPoint;
        pictures.push_back(picture);
    }
    return pictures;
}

bool DocxDocument::ReplacePicture(int index, const QByteArray& png, double width, double height)
{
    if (!m_parts)
        return false;
    const std::vector<pugi::xml_node> frames = PictureFrames(m_parts->Body());
    if (index < 0 || index >= int(frames.size()) || png.isEmpty())
        return false;
    const pugi::xml_node frame = frames[std::size_t(index)];
    // A media part and a relationship of its own for every image placed.
    int number = 1;
    // The first number with no such part yet. Images placed earlier are already in the package, so
    // each call moves on: report1.png, then report2.png.
    while (m_package.HasPart(QStringLiteral("word/media/report%1.png").arg(number)))
        ++number;
    const QString id = QStringLiteral("rIdReport%1").arg(number);
    // Done before the image is stored, because it can fail on unreadable relationships; the
    // package then gains no unused image.
    if (!m_package.AddRelationship(kDocumentPart, id,
                                   QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"),
                                   QStringLiteral("media/report%1.png").arg(number)))
        return false;
    m_package.SetPart(QStringLiteral("word/media/report%1.png").arg(number), png, QStringLiteral("image/png"));

    std::vector<pugi::xml_node> blips;
    CollectNodes(frame, "a:blip", blips);
    pugi::xml_node blip = blips.front();
    if (!blip.attribute("r:embed"))
        blip.append_attribute("r:embed");
    blip.attribute("r:embed") = id.toUtf8().constData();
    // The picture may have been linked to an outside file; with the link gone, only the embedded
    // image is left to show.
    blip.remove_attribute("r:link");
    DocxDocumentSetEmu(frame.child("wp:extent"), "cx", width);
    DocxDocumentSetEmu(frame.child("wp:extent"), "cy", height);
    // The size stands twice, in the frame's wp:extent and in the shape's own a:ext, and both must
    // agree.
    std::vector<pugi::xml_node> extents;
    CollectNodes(frame, "a:ext", extents);
    for (const pugi::xml_node& extent : extents)
        if (extent.attribute("cx")) {
            DocxDocumentSetEmu(extent, "cx", width);
            DocxDocumentSetEmu(extent, "cy", height);
        }
    pugi::xml_node properties = frame.child("wp:docPr");
    // These described the old image. Pictures() reports an empty title for this picture from now
    // on, at an unchanged index.
    properties.remove_attribute("title");
    properties.remove_attribute("descr");
    return true;
}

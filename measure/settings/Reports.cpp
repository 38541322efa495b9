/*
 * Fills an opened Word or Excel template with the date, units, pictures and measurements of a
 * report. FillWordReport and FillExcelReport run the same steps: text marks, then pictures, then,
 * if there are rows, single-cell marks and whole tables, and last the save. The first and third
 * steps hand the document a lookup function that answers the marks it knows, so marks such as
 * "{{MT}}" are left to the table fillers. Which columns appear comes from the layout: single-cell
 * marks count through ReportExportedSlots, while tables use the shorter ReportTableSlots. Tables,
 * rows and columns in marks count from 1.
 */
#include "measure/settings/Reports.h"

#include "libs/parlo/parlo.h"
#include "libs/tessaro/ImageFileInfo.h"
#include "libs/tessaro/Tessaro.h"
#include "measure/objects/MeasureRows.h"
#include "measure/objects/MeasureTables.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/ooxml/ColumnName.h"
#include "platform/ooxml/XlsxDocument.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QRegularExpression>

#include <map>

namespace {

// Marks print their numbers as the Windows program did ("%u", "%d"): no leading
// zeros and no sign for positive numbers, so "{{MT.01}}" is no mark.
std::optional<qint64> ParseCanonical(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Printing the number again and comparing rejects "01", "+1" and "-0", while "-1" passes.
    if (!ok || QString::number(value) != text)
        return std::nullopt;
    return value;
}

// "{{MT.1.2}}" -> {1, 2}; nothing when the text is not "{{MT" followed by
// `count` dot-separated numbers.
std::optional<std::vector<qint64>> ParseTableMark(const QString& text, int count)
{
    const QLatin1String open("{{MT");
    const QLatin1String close("}}");
    if (!text.startsWith(open) || !text.endsWith(close))
        return std::nullopt;
    // For "{{MT.1.2}}", ten characters long, this takes the four from index 4, ".1.2"; without its
    // first dot it splits into "1" and "2".
    const QString inner = text.mid(open.size(), text.size() - open.size() - close.size());
    if (count == 0)
        return inner.isEmpty() ? std::optional(std::vector<qint64>{}) : std::nullopt;
    if (!inner.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const QStringList parts = inner.mid(1).split(QLatin1Char('.'));
    // The count must match exactly, so a text can be a mark with one, two or three numbers but not
    // two of these at once. The callers can therefore try the forms one after another.
    if (parts.size() != count)
        return std::nullopt;
    std::vector<qint64> numbers;
    for (const QString& part : parts) {
        const std::optional<qint64> number = ParseCanonical(part);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    return numbers;
}

// The rows of all tables together, which is what a "{{MT}}" mark writes out.
std::size_t TotalRows(const std::vector<MeasureRowTable>& tables)
{
    std::size_t total = 0;
    for (const MeasureRowTable& table : tables)
        total += table.rows.size();
    return total;
}

// Follows the order of the slots given, so titles and values line up when both get the same list.
QStringList ExportedTitles(const MeasureColumnTable& layout, const std::vector<int>& tableSlots)
{
    QStringList titles;
    for (int slot : tableSlots)
        titles << layout.title[std::size_t(slot)];
    return titles;
}

// The built-in columns of names: the object's name and its type. Their texts stay
// text in a workbook, also when they look like numbers ("001").
bool IsNameColumn(const MeasureColumnTable& layout, int slot)
{
    constexpr int kNameColumnKind = 1;
    constexpr int kTypeColumnKind = 25;
    const int kind = layout.kind[std::size_t(slot)];
    // Slot 0 is not treated as a name column, whatever its kind says.
    return slot != 0 && (kind == kNameColumnKind || kind == kTypeColumnKind);
}

// The pointer refers into the caller's vector and must not outlive it; null when there are no
// tables, which TextPlaceholderLookup treats like an uncalibrated one.
const MeasureRowTable* FirstTable(const std::vector<MeasureRowTable>& tables)
{
    return tables.empty() ? nullptr : &tables.front();
}

} // namespace

// Slot 0 needs no kind but, like the others, must be visible. The position in this list, from 1,
// is the column number in a "{{MT.t.r.c}}" mark.
std::vector<int> ReportExportedSlots(const MeasureColumnTable& layout)
{
    std::vector<int> exportedSlots;
    for (int slot = 0; slot < kColumnSlots; ++slot)
        if ((slot == 0 || layout.kind[std::size_t(slot)] != 0) && layout.visible[std::size_t(slot)])
            exportedSlots.push_back(slot);
    return exportedSlots;
}

// Drops exported columns whose cells are empty in every row of every table, so they take no room;
// slot 0 stays even when empty. If slots 0, 2 and 5 are exported and 2 is empty throughout, tables
// show 0 and 5, yet the third number 3 of a single-cell mark still means slot 5.
std::vector<int> ReportTableSlots(const MeasureColumnTable& layout, const std::vector<MeasureRowTable>& tables)
{
    std::vector<int> tableSlots;
    for (int slot : ReportExportedSlots(layout)) {
        bool filled = slot == 0;
        for (const MeasureRowTable& table : tables)
            for (const MeasureRow& row : table.rows)
                filled = filled || row.cells[slot][0] != 0;
        if (filled)
            tableSlots.push_back(slot);
    }
    return tableSlots;
}

// Values are worked out once, here; the returned function just looks them up. Marks are
// case-sensitive: "{{MM}}" is the minutes and "{{mm}}" the month. A mark that is not in the map
// gets no value.
MarkLookup TextPlaceholderLookup(const MeasureRowTable* firstTable, const QDateTime& now)
{
    const QDate date = now.date();
    const QTime time = now.time();
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // The length unit follows the first table alone. An uncalibrated or absent table, or a current
    // unit outside the table of units, gives the unit of slot 0.
    const int unitSlot = firstTable && firstTable->calibrated ? CurrentLengthUnit : 0;
    const LengthUnit unit = unitSlot >= 0 && unitSlot < kLengthUnitSlots ? LengthUnitTable[std::size_t(unitSlot)]
                                                                         : LengthUnitTable[0];
    QString angleName;
    QString angleSymbol;
    // For another value the angle marks are replaced by empty text.
    if (AngleUnit >= 0 && AngleUnit <= 2) {
        angleName = parlo_string(QStringLiteral("ids_angle%1").arg(AngleUnit));
        angleSymbol = parlo_string(QStringLiteral("ids_anglesym%1").arg(AngleUnit));
    }
    const QString square = parlo_string(QStringLiteral("ids_square"));
    const QLocale locale = QLocale::system();
    // Shared ownership keeps the map alive as long as the lookup, and copies of the function share
    // it instead of copying it.
    auto marks = std::make_shared<std::map<QString, QString>>(std::map<QString, QString>{
        {QStringLiteral("{{YYYY}}"), QString::number(date.year())},
        {QStringLiteral("{{YY}}"), QString::number(date.year() % 100)},
        {QStringLiteral("{{mm}}"), two(date.month())},
        {QStringLiteral("{{m}}"), QString::number(date.month())},
        {QStringLiteral("{{DD}}"), two(date.day())},
        {QStringLiteral("{{D}}"), QString::number(date.day())},
        {QStringLiteral("{{SD}}"), locale.toString(date, QLocale::ShortFormat)},
        {QStringLiteral("{{LD}}"), locale.toString(date, QLocale::LongFormat)},
        {QStringLiteral("{{HH}}"), two(time.hour())},
        {QStringLiteral("{{MM}}"), two(time.minute())},
        {QStringLiteral("{{SS}}"), two(time.second())},
        {QStringLiteral("{{LU}}"), unit.name},
        {QStringLiteral("{{lu}}"), unit.abbreviation},
        {QStringLiteral("{{SU}}"), unit.name + square},
        {QStringLiteral("{{su}}"), unit.abbreviation + square},
        {QStringLiteral("{{AU}}"), angleName},
        {QStringLiteral("{{au}}"), angleSymbol},
    });
    return [marks](const QString& mark) -> std::optional<QString> {
        const auto found = marks->find(mark);
        return found != marks->end() ? std::optional(found->second) : std::nullopt;
    };
}

void FillTextPlaceholders(DocxDocument& document, const MeasureRowTable* firstTable, const QDateTime& now)
{
    document.ReplaceMarks(TextPlaceholderLookup(firstTable, now));
}

void FillTextPlaceholders(XlsxDocument& document, const MeasureRowTable* firstTable, const QDateTime& now)
{
    document.ReplaceMarks(TextPlaceholderLookup(firstTable, now));
}

// Answers marks of the form "{{MT.t.r.c}}" with one cell's text and leaves everything else without
// a value.
MarkLookup CellPlaceholderLookup(const MeasureColumnTable& layout, const std::vector<MeasureRowTable>& tables)
{
    const std::vector<int> exportedSlots = ReportExportedSlots(layout);
    const int exported = int(exportedSlots.size());
    // The tables are captured by reference and must outlive the returned function; the slot list
    // is copied into it.
    return [&tables, exported, exportedSlots](const QString& mark) -> std::optional<QString> {
        const std::optional<std::vector<qint64>> numbers = ParseTableMark(mark, 3);
        if (!numbers)
            return std::nullopt;
        const qint64 t = (*numbers)[0];
        qint64 r = (*numbers)[1];
        const qint64 c = (*numbers)[2];
        // A number out of range gives no value, not an empty text.
        if (t < 1 || t > qint64(tables.size()) || c < 1 || c > exported)
            return std::nullopt;
        const qint64 count = qint64(tables[std::size_t(t - 1)].rows.size());
        // Rows count from 1, or from the end when negative (-1 the last).
        if (r < 0)
            r = count + r + 1;
        if (r < 1 || r > count || (*numbers)[1] == 0)
            return std::nullopt;
        return MeasureCellText(tables[std::size_t(t - 1)].rows[std::size_t(r - 1)].cells[exportedSlots[std::size_t(c - 1)]]);
    };
}

void FillCellPlaceholders(DocxDocument& document, const MeasureColumnTable& layout,
                          const std::vector<MeasureRowTable>& tables)
{
    document.ReplaceMarks(CellPlaceholderLookup(layout, tables));
}

void FillCellPlaceholders(XlsxDocument& document, const MeasureColumnTable& layout,
                          const std::vector<MeasureRowTable>& tables)
{
    document.ReplaceMarks(CellPlaceholderLookup(layout, tables));
}

// Reads a picture's title as a placeholder: "{{IP}}" gives 0, meaning unnumbered, "{{IP12}}" gives
// 12, and other titles give nothing. Unlike the table marks, leading zeros are accepted, so
// "{{IP01}}" gives 1.
std::optional<int> PicturePlaceholderNumber(const QString& title)
{
    if (title == QLatin1String("{{IP}}"))
        return 0;
    if (!title.startsWith(QLatin1String("{{IP")) || !title.endsWith(QLatin1String("}}")))
        return std::nullopt;
    const QString digits = title.mid(4, title.size() - 6);
    // Ten digits fit a 64-bit number, so the conversion below cannot overflow; the range check
    // then refuses 2147483648 and above.
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const qint64 number = digits.toLongLong();
    if (number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return int(number);
}

// Gives each placeholder the number of its image, from 1, or 0 for none. The placeholders' own
// numbers count just when all of them have one; a single unnumbered placeholder makes all go by
// position. Numbers 2 and 1 give images 2 and 1, but 2, 0 and 1 with three images give 1, 2 and 3.
std::vector<int> AssignPictureImages(const std::vector<PicturePlaceholder>& placeholders, int imageCount)
{
    const bool numbered = std::all_of(placeholders.begin(), placeholders.end(),
                                      [](const PicturePlaceholder& p) { return p.number >= 1; });
    std::vector<int> images;
    for (std::size_t i = 0; i < placeholders.size(); ++i) {
        const int image = numbered ? placeholders[i].number : int(i) + 1;
        // With three images, placeholder number 5 gets 0 and PlacePictures leaves it as it is.
        images.push_back(image >= 1 && image <= imageCount ? image : 0);
    }
    return images;
}

// Saves the image as a picture file in a temporary folder and reads it back. An empty result
// stands for each failure, including a null image or a size that is not positive.
QByteArray ReportPictureBytes(const PackedDib* image)
{
    if (!image || image->biWidth <= 0 || image->biHeight <= 0)
        return QByteArray();
    // The folder and its content are deleted on return, so the bytes must be read before that.
    QTemporaryDir folder;
    if (!folder.isValid())
        return QByteArray();
    const QString path = folder.filePath(QStringLiteral("picture.png"));
    ImageFileInfo info;
    ClearImageFileInfo(info);
    if (!Tessaro_Save(path, image, &info))
        return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

// Collects the placeholders among a document's pictures, gives each its image and
// puts the image, fitted into the placeholder's box, in its place.
template <class Document>
void PlacePictures(Document& document, const std::vector<PackedDib*>& images)
{
    std::vector<PicturePlaceholder> placeholders;
    const std::vector<DocumentPicture> pictures = document.Pictures();
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::optional<int> number = PicturePlaceholderNumber(pictures[i].title);
        // Pictures without an area are dropped before images are assigned, so they use up no
        // position.
        if (!number || pictures[i].width <= 0 || pictures[i].height <= 0)
            continue;
        PicturePlaceholder placeholder;
        placeholder.inlinePicture = pictures[i].inlinePicture;
        placeholder.number = *number;
        placeholder.width = float(pictures[i].width);
        placeholder.height = float(pictures[i].height);
        placeholder.left = float(pictures[i].left);
        placeholder.top = float(pictures[i].top);
        // The index in the document's full picture list, not among the placeholders, because
        // ReplacePicture is called with it.
        placeholder.index = int(i);
        placeholders.push_back(placeholder);
    }
    const std::vector<int> assigned = AssignPictureImages(placeholders, int(images.size()));
    for (std::size_t i = 0; i < placeholders.size(); ++i) {
        if (assigned[i] == 0)
            continue;
        const PackedDib* image = images[std::size_t(assigned[i] - 1)];
        // An empty result also covers null and zero-sized images, so the divisions below have a
        // valid image and a divisor above zero.
        const QByteArray png = ReportPictureBytes(image);
        if (png.isEmpty())
            continue; // the placeholder stays rather than leaving a hole
        // The smaller ratio keeps the proportions and fits both sides: an image of 400 by 400 in a
        // box of 200 by 100 gets min(0.5, 0.25) and becomes 100 by 100. Images smaller than the
        // box are enlarged.
        const double scale = std::min(double(placeholders[i].width) / image->biWidth,
                                      double(placeholders[i].height) / image->biHeight);
        document.ReplacePicture(placeholders[i].index, png, image->biWidth * scale, image->biHeight * scale);
    }
}

} // namespace

void PlaceWordPictures(DocxDocument& document, const std::vector<PackedDib*>& images)
{
    PlacePictures(document, images);
}

void PlaceExcelPictures(XlsxDocument& document, const std::vector<PackedDib*>& images)
{
    PlacePictures(document, images);
}

// Writes one value per slot from column first on and stops after column last, so surplus slots are
// dropped. Cells to the right of the last slot keep their content.
void FillWordTableRow(DocxDocument& document, int table, int row, int first, int last, const MeasureRow& values,
                      const std::vector<int>& tableSlots)
{
    int column = first;
    for (int slot : tableSlots) {
        if (column > last)
            break;
        document.SetCellText(table, row, column++, MeasureCellText(values.cells[slot]));
    }
}

// Looks in every Word table for a cell whose whole text is a table mark and writes measurements
// from there to the right and down. One mark per row is handled: after a match the rest of the row
// is skipped, since it may now hold values.
void FillWordTables(DocxDocument& document, const MeasureColumnTable& layout, const std::vector<MeasureRowTable>& tables)
{
    const std::vector<int> tableSlots = ReportTableSlots(layout, tables);
    const int exported = int(tableSlots.size());
    const std::size_t total = TotalRows(tables);
    for (int t = 1; t <= document.TableCount(); ++t) {
        int columns = document.ColumnCount(t);
        // Going from the bottom up, rows inserted at a mark move just rows that were already
        // visited.
        for (int n = document.RowCount(t); n >= 1; --n) {
            for (int k = 1; k <= columns; ++k) {
                std::optional<QString> text = document.CellText(t, n, k);
                if (!text)
                    continue;
                // Word ends a cell's text with a carriage return and a bell character; left in
                // place, they would keep the text from equalling a mark.
                while (text->endsWith(QChar(13)) || text->endsWith(QChar(7)))
                    text->chop(1);
                // A mark in the last column first makes room for every exported column.
                const auto makeRoom = [&] {
                    if (k == columns) {
                        document.SplitColumn(t, n, k, exported);
                        // Both the cell loop and the right limit for writing use this count, so it
                        // must follow the split.
                        columns = document.ColumnCount(t);
                    }
                };
                const auto writeRows = [&](const std::vector<const MeasureRow*>& rows) {
                    makeRoom();
                    // The mark's own row takes one of the values, so one row fewer is inserted.
                    // For three values at row 4, two rows go in before it, the values fill rows 4
                    // to 6 and the mark's row, now the sixth, takes the last.
                    for (std::size_t i = 1; i < rows.size(); ++i)
                        document.InsertRowBefore(t, n);
                    for (std::size_t i = 0; i < rows.size(); ++i)
                        FillWordTableRow(document, t, n + int(i), k, columns, *rows[i], tableSlots);
                };
                bool matched = false;
                if (*text == QLatin1String("{{MT}}")) {
                    matched = true;
                    std::vector<const MeasureRow*> rows;
                    for (const MeasureRowTable& table : tables)
                        for (const MeasureRow& row : table.rows)
                            rows.push_back(&row);
                    if (total >= 1)
                        writeRows(rows);
                } else if (const auto mark = ParseTableMark(*text, 1)) {
                    const qint64 index = (*mark)[0];
                    // A number without a table is not a match, so the search goes on with the next
                    // cell.
                    if (index >= 1 && index <= qint64(tables.size())) {
                        matched = true;
                        std::vector<const MeasureRow*> rows;
                        for (const MeasureRow& row : tables[std::size_t(index - 1)].rows)
                            rows.push_back(&row);
                        // An empty list must not reach writeRows, which would still split the last
                        // column.
                        if (!rows.empty())
                            writeRows(rows);
                    }
                } else if (const auto cell = ParseTableMark(*text, 2)) {
                    const qint64 index = (*cell)[0];
                    const qint64 r = (*cell)[1];
                    // Rows count from the start here; the negative numbers of the single-cell
                    // marks are not accepted.
                    if (index >= 1 && index <= qint64(tables.size()) && r >= 1
                        && r <= qint64(tables[std::size_t(index - 1)].rows.size())) {
                        matched = true;
                        makeRoom();
                        FillWordTableRow(document, t, n, k, columns, tables[std::size_t(index - 1)].rows[std::size_t(r - 1)],
                                         tableSlots);
                    }
                } else if (*text == QLatin1String("{{MH}}")) {
                    matched = true;
                    makeRoom();
                    int column = k;
                    // The same slots as for the values, so each title stands above its column.
                    for (const QString& title : ExportedTitles(layout, tableSlots)) {
                        if (column > columns)
                            break;
                        document.SetCellText(t, n, column++, title);
                    }
                }
                if (matched)
                    break;
            }
        }
    }
}

// Columns count from 0 and rows from 1 here. Unlike FillWordTableRow there is no right limit: each
// slot gets a cell.
void FillExcelRow(XlsxDocument& document, const MeasureColumnTable& layout, int firstColumn, int row,
                  const MeasureRow& values, const std::vector<int>& tableSlots)
{
    int column = firstColumn;
    for (int slot : tableSlots) {
        const QString text = MeasureCellText(values.cells[slot]);
        if (IsNameColumn(layout, slot))
            document.SetCellText(CellName(column++, row), text);
        else
            document.SetCellValue(CellName(column++, row), text);
    }
}

void InsertExcelRowsLike(XlsxDocument& document, int row, int count)
{
    // The mark's own row holds the first value, so three values need two more rows and one or none
    // needs no insertion.
    if (count < 2)
        return;
    document.InsertRows(row, count - 1);
}

// Searches a fixed area, rows 1 to 128 of the first 26 columns, for cells that are table marks as
// a whole; marks outside it are not filled.
void FillExcelSheet(XlsxDocument& document, const MeasureColumnTable& layout, const std::vector<MeasureRowTable>& tables)
{
    constexpr int kLastRow = 128;
    constexpr int kColumns = 26;
    const std::size_t total = TotalRows(tables);
    const std::vector<int> tableSlots = ReportTableSlots(layout, tables);
    // Rows are inserted below cells still to be visited, so going upwards keeps their numbers
    // valid.
    for (int row = kLastRow; row >= 1; --row) {
        for (int column = 0; column < kColumns; ++column) {
            const std::optional<QString> text = document.CellText(CellName(column, row));
            if (!text || text->isEmpty())
                continue;
            if (*text == QLatin1String("{{MH}}")) {
                int target = column;
                for (const QString& title : ExportedTitles(layout, tableSlots))
                    document.SetCellText(CellName(target++, row), title);
                // A title mark does not end the row; the search goes on with the next cell.
                continue;
            }
            if (const auto cell = ParseTableMark(*text, 2)) {
                const qint64 t = (*cell)[0];
                const qint64 r = (*cell)[1];
                if (t >= 1 && t <= qint64(tables.size()) && r >= 1 && r <= qint64(tables[std::size_t(t - 1)].rows.size())) {
                    FillExcelRow(document, layout, column, row, tables[std::size_t(t - 1)].rows[std::size_t(r - 1)],
                                 tableSlots);
                    // The row now holds values, so its remaining cells are not searched for marks.
                    break;
                }
            }
            if (const auto mark = ParseTableMark(*text, 1)) {
                const qint64 t = (*mark)[0];
                if (t >= 1 && t <= qint64(tables.size())) {
                    const std::vector<MeasureRow>& rows = tables[std::size_t(t - 1)].rows;
                    InsertExcelRowsLike(document, row, int(rows.size()));
                    for (std::size_t i = 0; i < rows.size(); ++i)
                        FillExcelRow(document, layout, column, row + int(i), rows[i], tableSlots);
                    break;
                }
            }
            if (*text == QLatin1String("{{MT}}")) {
                InsertExcelRowsLike(document, row, int(total));
                // Rows of all tables follow one another without a gap, as target runs on from
                // table to table.
                int target = row;
                for (const MeasureRowTable& table : tables)
                    for (const MeasureRow& values : table.rows)
                        FillExcelRow(document, layout, column, target++, values, tableSlots);
            }
        }
    }
}

bool FillWordReport(const QString& path, const std::vector<PackedDib*>& images, const MeasureColumnTable& layout,
                    const std::vector<MeasureRowTable>& tables, const QDateTime& now, QString* error)
{
    DocxDocument document;
    if (!document.Open(path, error))
        return false;
    // Runs before any measurement is written, so an object named like a text mark, such as
    // "{{YYYY}}", is not replaced by the year.
    FillTextPlaceholders(document, FirstTable(tables), now);
    PlaceWordPictures(document, images);
    // Without rows neither step runs, so the table marks, including the title mark "{{MH}}", stay
    // in the document.
    if (TotalRows(tables) >= 1) {
        FillCellPlaceholders(document, layout, tables);
        FillWordTables(document, layout, tables);
    }
    return document.Save(path, error);
}

bool FillExcelReport(const QString& path, const std::vector<PackedDib*>& images, const MeasureColumnTable& layout,
                     const std::vector<MeasureRowTable>& tables, const QDateTime& now, QString* error)
{
    XlsxDocument document;
    if (!document.Open(path, error))
        return false;
    // The first table decides the length unit for the whole workbook, also when later tables
    // differ in calibration.
    FillTextPlaceholders(document, FirstTable(tables), now);
    PlaceExcelPictures(document, images);
    if (TotalRows(tables) >= 1) {
        // Single cells go first, while the marks still stand where the template put them;
        // FillExcelSheet then inserts rows and overwrites cells.
        FillCellPlaceholders(document, layout, tables);
        FillExcelSheet(document, layout, tables);
    }
    return document.Save(path, error);
}

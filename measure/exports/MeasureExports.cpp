/*
 * Turns measurement rows into CSV, HTML and .xlsx files and hands the last two to the desktop.
 * Each format has a Write function that produces the content and reports the result, and an Export
 * function that gets the path, calls it and sees to any error box. CSV and HTML fetch the rows of
 * a layer set themselves and share the column choice of PrepareExportColumns and ExportedSlots;
 * the workbook gets its rows from the caller and hides unfilled columns on its own. CSV and HTML
 * failures travel as errno values, which ShowExportFailure reads.
 */
#include "measure/exports/MeasureExports.h"

#include "core/ErrorBoxes.h"
#include "core/ProgramTempFolder.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureChange.h"
#include "measure/objects/MeasureRows.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/MeasureText.h"
#include "measure/objects/ScriptDefinitions.h"
#include "measure/objects/Shape.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/KnownFolders.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/ShellOpen.h"
#include "platform/WholeFile.h"
#include "platform/ooxml/ColumnName.h"
#include "platform/ooxml/OpenWithDesktop.h"
#include "platform/ooxml/XlsxWriter.h"
#include "ui/FileFilter.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cfloat>
#include <cstring>
#include <memory>

namespace {

// The built-in columns of names: the object's name and its type.
constexpr int kNameColumnKind = 1;
constexpr int kTypeColumnKind = 25;

// Slot 0 (the row number) and the slots of a kind; shown and not hidden by the
// preparation.
bool IsExported(const MeasureColumnTable& columns, int slot)
{
    // Slot 0 has no need of a kind; in any other slot kind 0 means that no column is there, so its
    // visible flag alone does not count.
    return columns.visible[std::size_t(slot)] && (slot == 0 || columns.kind[std::size_t(slot)] != 0);
}

// The slots come in ascending order, and titles and cells are both written by walking this one
// list, which keeps them lined up.
std::vector<int> ExportedSlots(const MeasureColumnTable& columns)
{
    std::vector<int> exported;
    for (int slot = 0; slot < kColumnSlots; ++slot)
        if (IsExported(columns, slot))
            exported.push_back(slot);
    return exported;
}

// Qt keeps override cursors on a stack, so each one set needs exactly one restore; the destructor
// gives it on every return path.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time and take away one that an outer caller had
    // set.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QString ChooseCsvPath(const CsvExportPathChooser& choosePath)
{
    // A chooser passed in replaces the dialog altogether, and its empty answer means Cancel just
    // as the dialog's does.
    if (choosePath)
        return choosePath();
    const QStringList filters = QtNameFilters(MakeFileFilter(QStringLiteral("CSV Files|*.csv")));
    // The dialog adds the extension before it asks about overwriting, so that a
    // name typed without one never replaces an existing file unasked.
    QFileDialog dialog(QApplication::activeWindow(), QString(), QString(), filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty path if the list is empty, which callers then treat as Cancel.
    return dialog.selectedFiles().value(0);
}

// A failed export names its file and the system's reason (errno).
void ShowExportFailure(const QString& path)
{
    // Read before anything else, since the calls that build the message may change errno. A zero
    // becomes EIO, so the box always has a reason to show.
    const int code = errno != 0 ? errno : EIO;
    AfxMessageBox(parlo_string(QStringLiteral("ids_exportfail")).arg(path, QString::fromLocal8Bit(std::strerror(code))),
                  MB_ICONEXCLAMATION);
}

// A new file of that ending in the program's temporary folder, where it stays
// until the program it is handed to had the time to read it; empty after a
// reported failure.
QString NewTemporaryFile(const QString& suffix)
{
    const QString path = NewExportFile(suffix);
    // There is no file name to report at this point, so the box names the exports folder instead.
    if (path.isEmpty())
        ShowExportFailure(QDir(ProductTempFolder()).filePath(QStringLiteral("exports")));
    return path;
}

// An export no program could be found for stays with the user: it moves out of
// the temporary folder, which goes at exit, into the documents folder, and the
// box says where it is. Returns where it is.
QString KeepUnopenedExport(const QString& path, const QString& why)
{
    QString kept = QDir(DocumentsFolder(true)).filePath(QFileInfo(path).fileName());
    // QFile::rename does not overwrite: if the documents folder already has a file of that name,
    // the export stays where it is and the box and the result give the old path.
    if (!QFile::rename(path, kept))
        kept = path;
    AfxMessageBox(why + QLatin1Char('\n') + parlo_string(QStringLiteral("ids_exportkept")).arg(kept),
                  MB_ICONEXCLAMATION);
    return kept;
}

// A workbook the export wrote, handed to the desktop's spreadsheet application; a
// box when it could not be written (the file goes) or opened. Returns where the
// workbook is, empty when it was not written.
QString HandOverWorkbook(const QString& path, bool written, QString error)
{
    if (!written) {
        AfxMessageBox(parlo_string(QStringLiteral("ids_exportfail")).arg(path, error), MB_ICONEXCLAMATION);
        QFile::remove(path);
        return QString();
    }
    // Only a missing handler moves the file. After any other failure to open, the workbook stays
    // at its path, and that path is still returned because the file was written.
    switch (OpenWithDesktop(path, WorkbookMimeType())) {
    case DesktopOpenResult::Opened:
        return path;
    case DesktopOpenResult::NoHandler:
        return KeepUnopenedExport(path, parlo_string(QStringLiteral("ids_noexcel")));
    case DesktopOpenResult::Failed:
        break;
    }
    constexpr unsigned kGenericFailure = 0x80004005u;
    // The %s of asprintf takes UTF-8, hence toUtf8; the temporary bytes live until the whole call
    // is done. The box ends in "hr = 0x80004005".
    AfxMessageBox(QString::asprintf("%s. hr = 0x%08x",
                                    parlo_string(QStringLiteral("ids_errgeneric")).toUtf8().constData(),
                                    kGenericFailure),
                  MB_ICONINFORMATION);
    return path;
}

// The unit the lengths of the set are written in: the current one when the set is
// calibrated, else the pixel.
const LengthUnit& ExportLengthUnit(const LayerSet* set)
{
    // The index is checked against both ends of the table before the table is read with it. A
    // resolution of 0, which LayerSetInit sets, fails the first test and leads to slot 0.
    const bool calibrated = set && set->resolution > DBL_EPSILON && CurrentLengthUnit >= 0
        && CurrentLengthUnit < kLengthUnitSlots && LengthUnitTable[std::size_t(CurrentLengthUnit)].factor > 0;
    return LengthUnitTable[calibrated ? std::size_t(CurrentLengthUnit) : 0];
}

// The declared result type of a user column's script: 1 length, 2 angle, 3 area;
// 0 when no script fills it.
int UserColumnType(const MeasureTableSet& tables, int kind)
{
    if (!tables.LuaobjTable)
        return 0;
    // The first definition with this key decides; later ones with the same key are not looked at.
    for (const Luaobj& definition : *tables.LuaobjTable)
        if (ScriptColumnKey(definition) == kind)
            return definition.valueType;
    return 0;
}

// Built-in kinds are listed by number, and kinds above 127 belong to user columns, whose script
// tells the type. Kind 5 is a length at once; kind 130 is one only if its script declares type 1.
// The length, area and angle tests never overlap, so their order in a caller does not matter.
bool IsLengthColumn(const MeasureTableSet& tables, int kind)
{
    switch (kind) {
    case 3: case 5: case 9: case 10: case 11: case 14: case 16: case 21:
        return true;
    default:
        return kind > 127 && UserColumnType(tables, kind) == 1;
    }
}

bool IsAreaColumn(const MeasureTableSet& tables, int kind)
{
    // The test on 127 comes first, so the script definitions are not searched for built-in kinds.
    return kind == 4 || (kind > 127 && UserColumnType(tables, kind) == 3);
}

bool IsAngleColumn(const MeasureTableSet& tables, int kind)
{
    return kind == 6 || kind == 13 || (kind > 127 && UserColumnType(tables, kind) == 2);
}

// Adds the unit in brackets when the option asks for it. Angles get theirs with or without
// calibration, while lengths and areas need a calibrated table, and a column of another sort keeps
// its plain title.
QString WorkbookTitle(const MeasureColumnTable& columns, const MeasureTableSet& tables, int slot, bool calibrated)
{
    const QString title = columns.title[std::size_t(slot)];
    if (!MeasureOptions().showUnit)
        return title;
    const int kind = columns.kind[std::size_t(slot)];
    if (IsAngleColumn(tables, kind)) {
        const char* symbol = AngleUnit == 0 ? "ids_anglesym0" : AngleUnit == 1 ? "ids_anglesym1" : "ids_anglesym2";
        // Both values go in with one arg call, so a title that itself contains something like %2
        // is not filled in again.
        return QStringLiteral("%1(%2)").arg(title, parlo_string(QString::fromLatin1(symbol)));
    }
    QString unit;
    if (calibrated && IsLengthColumn(tables, kind))
        AppendLengthUnit(unit, true);
    else if (calibrated && IsAreaColumn(tables, kind))
        AppendAreaUnit(unit, true);
    else
        return title;
    return title + QLatin1Char('(') + unit + QLatin1Char(')');
}

// The value list of a row, up to its end mark.
QString ValueListText(const MeasureRow& row)
{
    qsizetype n = 0;
    // The length limit is tested before the character, since a full list may have no end mark. For
    // "4;7" followed by zero the loop stops at n = 3.
    while (n < kMeasureValueListChars && row.values[n])
        ++n;
    return QString::fromUtf16(row.values, n);
}

QString HtmlCell(const QString& text)
{
    // An empty cell gets a non-breaking space so that browsers still draw it with its border;
    // other text is escaped, so that < or & in a name cannot break the table.
    return text.isEmpty() ? QStringLiteral("&nbsp;") : text.toHtmlEscaped();
}

} // namespace

QString WorkbookMimeType()
{
    return QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
}

void FreeMeasureRowTable(MeasureRowTable& table)
{
    // Swapping with a new vector gives the memory back, which clear() would not do because it
    // keeps the capacity.
    std::vector<MeasureRow>().swap(table.rows);
}

bool HasMeasurementRows(LayerSet& set)
{
    // Builds the full row table just to see whether it is empty, so the cost grows with the set;
    // the later write builds the rows once more.
    MeasureRowTable table;
    LayerSetBuildResultRows(&set, table);
    return !table.rows.empty();
}

// Encodes all lines first and releases the rows, then writes line by line. An empty set returns
// before the device is touched, so not even a title line goes out.
MeasureExportResult WriteMeasurementsCsv(LayerSet& set, QIODevice& out, bool utf8, const CsvExportWriteFault& fault)
{
    MeasureRowTable table;
    LayerSetBuildResultRows(&set, table);
    if (table.rows.empty())
        return {MeasureExportStatus::NoRows, 0};
    auto columns = std::make_unique<MeasureColumnTable>();
    // Fills a table of its own from the context's layout, going by the rows of all layers, so this
    // has to follow LayerSetBuildResultRows.
    PrepareExportColumns(*columns, ContextOf(&set).columns, table);
    const std::vector<int> exported = ExportedSlots(*columns);
    auto encode = [utf8](const QString& line) { return utf8 ? line.toUtf8() : line.toLocal8Bit(); };

    QStringList cells;
    for (int slot : exported)
        cells << CsvCell(columns->title[std::size_t(slot)]);
    QList<QByteArray> lines;
    // The byte order mark stands once, in front of the title line. That line is number 0 for the
    // fault function, so the first data row is number 1.
    lines << (utf8 ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + encode(cells.join(QLatin1Char(',')) + QStringLiteral("\r\n"));
    for (const MeasureRow& row : table.rows) {
        cells.clear();
        for (int slot : exported)
            cells << CsvCell(MeasureCellText(row.cells[slot]));
        lines << encode(cells.join(QLatin1Char(',')) + QStringLiteral("\r\n"));
    }
    FreeMeasureRowTable(table);
    for (int line = 0; line < lines.size(); ++line) {
        // Cleared before each line so that an old errno is not taken for the cause; if the write
        // fails and sets none, EIO is reported.
        errno = 0;
        const int injected = fault ? fault(line) : 0;
        if (injected != 0 || !WriteAll(out, lines[line]))
            return {MeasureExportStatus::WriteFailed, injected != 0 ? injected : (errno != 0 ? errno : EIO)};
    }
    return {};
}

void ExportMeasurementsToCsv(const CsvExportPathChooser& choosePath, const CsvExportWriteFault& fault)
{
    LayerSet* set = ActiveLayerSet();
    // Checked before the dialog, so that the user is not asked for a file when there is nothing to
    // put in it.
    if (!set || !HasMeasurementRows(*set))
        return;
    const QString path = ChooseCsvPath(choosePath);
    if (path.isEmpty())
        return;
    const bool utf8 = AppProfile().GetInt(QStringLiteral("Settings"), QStringLiteral("CSVUTF8"), 0) != 0;
    // Written beside the target and renamed into place: a failure leaves no
    // partial file, and an existing file stays as it was.
    const WholeFileResult saved = SaveWholeFileWith(path, [set, utf8, &fault](QIODevice& device) {
        const MeasureExportResult written = WriteMeasurementsCsv(*set, device, utf8, fault);
        // The save function takes 0 as success, so only a failed write gives a code; the other two
        // statuses both become 0.
        return written.status == MeasureExportStatus::WriteFailed ? written.code : 0;
    });
    if (!saved) {
        errno = saved.CodeOrDefault();
        ShowExportFailure(path);
    }
}

// Builds the whole page in memory and writes it in one go. A set without rows still gives a page,
// with the header row and the units, and the status NoRows is not used here.
MeasureExportResult WriteMeasurementsHtml(LayerSet& set, QIODevice& out)
{
    auto columns = std::make_unique<MeasureColumnTable>();
    {
        // The rows of all layers together decide the columns, so every layer's part of the table
        // has the same ones. The block ends the table's life before the page is built.
        MeasureRowTable table;
        LayerSetBuildResultRows(&set, table);
        PrepareExportColumns(*columns, ContextOf(&set).columns, table);
    }
    const std::vector<int> exported = ExportedSlots(*columns);

    QString page = QStringLiteral("<html><head>\r\n"
                                  "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
                                  "</head><body><br>\r\n"
                                  "<table border=\"1\" align=\"center\" width=\"100%\">\r\n");
    page += QStringLiteral("<tr align=\"center\"><th>") + parlo_string(QStringLiteral("ids_layername")).toHtmlEscaped()
        + QStringLiteral("</th>");
    for (int slot : exported)
        page += QStringLiteral("<th>") + columns->title[std::size_t(slot)].toHtmlEscaped() + QStringLiteral("</th>");
    page += QStringLiteral("</tr>\r\n");

    for (CLayer* layer : set.layers) {
        // Rows are built again layer by layer, because the name cell needs the row count of its
        // own layer.
        MeasureRowTable table;
        layer->BuildResultRows(table);
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            page += QStringLiteral("<tr align=\"center\">");
            // Only a layer's first row holds the name cell. With three rows it gets rowspan=3, and
            // the next two rows begin with their data cells; a layer without rows does not appear.
            if (i == 0) {
                const QString name = layer->name.isEmpty() ? layer->displayName : layer->name;
                page += QStringLiteral("<th rowspan=%1>").arg(table.rows.size()) + name.toHtmlEscaped()
                    + QStringLiteral("</th>");
            }
            for (int slot : exported)
                page += QStringLiteral("<td>") + HtmlCell(MeasureCellText(table.rows[i].cells[slot]))
                    + QStringLiteral("</td>");
            page += QStringLiteral("</tr>\r\n");
        }
    }

    // One more than the exported columns, for the layer names: five columns give colspan=6.
    page += QStringLiteral("<tr><td align=\"right\" colspan=%1><font size=-2>").arg(exported.size() + 1);
    page += parlo_string(QStringLiteral("ids_lengthunit")) + QLatin1Char(':')
        + ExportLengthUnit(&set).name.toHtmlEscaped() + QStringLiteral(", ")
        + parlo_string(QStringLiteral("ids_angleunit")) + QLatin1Char(':');
    // A value outside 0 to 2 has no text key, so the page then shows no unit after the colon.
    if (AngleUnit >= 0 && AngleUnit <= 2)
        page += parlo_string(QStringLiteral("ids_angle%1").arg(AngleUnit)).toHtmlEscaped();
    page += QStringLiteral("</font></td></tr>\r\n</table></body></html>");

    errno = 0;
    if (!WriteAll(out, page.toUtf8()))
        return {MeasureExportStatus::WriteFailed, errno != 0 ? errno : EIO};
    return {};
}

QString ExportMeasurementsToHtml()
{
    LayerSet* set = ActiveLayerSet();
    if (!set)
        return QString();
    const QString path = NewTemporaryFile(QStringLiteral(".html"));
    if (path.isEmpty())
        return QString();
    const WholeFileResult saved = SaveWholeFileWith(path, [set](QIODevice& device) {
        const MeasureExportResult written = WriteMeasurementsHtml(*set, device);
        return written.status == MeasureExportStatus::WriteFailed ? written.code : 0;
    });
    if (!saved) {
        QFile::remove(path);
        // Set after the file is removed, because removing it may change errno.
        errno = saved.CodeOrDefault();
        ShowExportFailure(path);
        return QString();
    }
    if (!ShellOpen(path))
        return KeepUnopenedExport(path, parlo_string(QStringLiteral("ids_nobrowser")));
    return path;
}

bool WriteMeasurementsWorkbook(const MeasurementContext& context, const std::vector<MeasureRowTable>& tables,
                               const QString& path, QString* error)
{
    // A copy, since unfilled columns are hidden in it and the caller's layout must stay as it is.
    auto columns = std::make_unique<MeasureColumnTable>(context.columns);
    for (int slot = 1; slot < kColumnSlots; ++slot) {
        if (!IsExported(*columns, slot))
            continue;
        // One non-empty cell in any row of any table keeps the column. A cell is empty when its
        // first character is zero.
        bool filled = false;
        for (const MeasureRowTable& table : tables)
            for (const MeasureRow& row : table.rows)
                filled = filled || row.cells[slot][0] != 0;
        if (!filled)
            columns->visible[std::size_t(slot)] = 0;
    }
    std::vector<int> exported;
    // Starts at 1: the row number in slot 0 is left out here, unlike in the CSV and HTML exports.
    for (int slot = 1; slot < kColumnSlots; ++slot)
        if (columns->visible[std::size_t(slot)] && columns->kind[std::size_t(slot)] != 0)
            exported.push_back(slot);

    XlsxWriter writer(path);
    const NumberSeparators separators = NumberSeparators::User();
    // The first table speaks for all, as there is only one title row for the units.
    const bool calibrated = !tables.empty() && tables.front().calibrated;
    for (std::size_t column = 0; column < exported.size(); ++column)
        writer.WriteText(CellName(int(column), 1),
                         WorkbookTitle(*columns, context.tables, exported[column], calibrated));
    // Row 1 holds the titles. The count runs on through all tables, so they follow each other
    // without a gap.
    int sheetRow = 2;
    for (const MeasureRowTable& table : tables) {
        for (const MeasureRow& row : table.rows) {
            for (std::size_t column = 0; column < exported.size(); ++column) {
                const QString text = MeasureCellText(row.cells[exported[column]]);
                // Skipping leaves the sheet cell unwritten; the cells after it keep their columns,
                // as the loop index sets the position.
                if (text.isEmpty())
                    continue;
                // Names and object types stay text, also when they look like numbers.
                const int kind = columns->kind[std::size_t(exported[column])];
                if (kind == kNameColumnKind || kind == kTypeColumnKind)
                    writer.WriteText(CellName(int(column), sheetRow), text);
                else
                    writer.WriteValue(CellName(int(column), sheetRow), text, separators);
            }
            const QString values = ValueListText(row);
            if (!values.isEmpty()) {
                // The list goes to the right of the last exported column, without titles. With
                // three columns, "5;7;9" fills D, E and F; an empty piece still uses up its
                // column.
                int column = int(exported.size());
                for (const QString& piece : values.split(QLatin1Char(';')))
                    writer.WriteValue(CellName(column++, sheetRow), piece, separators);
            }
            ++sheetRow;
        }
    }
    for (std::size_t column = 0; column < exported.size(); ++column)
        writer.FitColumn(int(column));
    // The outcome of the whole workbook is known here; the single writes above give no result that
    // is looked at.
    return writer.Close(error);
}

QString ExportMeasurementsToExcel(const MeasurementContext& context, std::vector<MeasureRowTable>& tables)
{
    // Stays until the function returns, so it also covers the hand-over and any box shown there.
    WaitCursor wait;
    const QString path = NewTemporaryFile(QStringLiteral(".xlsx"));
    if (path.isEmpty())
        return QString(); // reported
    QString error;
    const bool written = WriteMeasurementsWorkbook(context, tables, path, &error);
    return HandOverWorkbook(path, written, error);
}

namespace {

// The workbook export of a segment table: the values down the first column of a
// new workbook, handed to the desktop's spreadsheet application.
void ExportValuesToWorkbook(const QStringList& values)
{
    WaitCursor wait;
    const QString path = NewTemporaryFile(QStringLiteral(".xlsx"));
    if (path.isEmpty())
        return; // reported
    XlsxWriter writer(path);
    for (int row = 0; row < values.size(); ++row)
        writer.WriteValue(CellName(0, row + 1), values[row]);
    QString error;
    const bool written = writer.Close(&error);
    HandOverWorkbook(path, written, error);
}

} // namespace

bool ExportSegmentTable(const Shape& shape, bool lengths, int mode, const CsvExportPathChooser& choosePath)
{
    QStringList values;
    // The flag picks the count and the format call as a pair; the index is valid only for the list
    // it was counted from.
    const unsigned count = lengths ? shape.GetSegmentCount() : shape.GetVertexAngleCount();
    for (unsigned i = 0; i < count; ++i) {
        QString text;
        if (lengths)
            shape.FormatSegmentLengthAt(text, i);
        else
            shape.FormatVertexAngleAt(text, i);
        // Left-out values close up, so a position in the output need not be the segment's index:
        // "12", "" and "8" give "12,8".
        if (!text.isEmpty())
            values << text;
    }
    const QString line = values.join(QLatin1Char(','));
    switch (mode) {
    case 0:
        QGuiApplication::clipboard()->setText(line);
        return true;
    case 1: {
        const QString path = ChooseCsvPath(choosePath);
        // Cancel returns false without a box, as nothing went wrong.
        if (path.isEmpty())
            return false;
        // One line in the locale's character set, without a line end.
        if (const WholeFileResult saved = SaveWholeFile(path, line.toLocal8Bit()); !saved) {
            errno = saved.CodeOrDefault();
            ShowExportFailure(path);
            return false;
        }
        return true;
    }
    case 2:
        ExportValuesToWorkbook(values);
        return true;
    default:
        return false;
    }
}

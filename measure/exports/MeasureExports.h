#pragma once
// The measurement list's exports: every layer's rows to a CSV file the user names
// or to an HTML page the browser opens, and the current layer's rows to a new
// workbook opened with the desktop's spreadsheet application. They show the
// columns the list shows, less those that no row fills.

#include <QString>

#include <functional>
#include <vector>

class QIODevice;
struct LayerSet;
struct MeasureColumnTable;
struct MeasurementContext;
struct MeasureRowTable;
class Shape;

enum class MeasureExportStatus
{
    Written,
    NoRows,      // no layer of the set has a row: nothing was written
    WriteFailed, // the device took less than it was given
};
struct MeasureExportResult
{
    MeasureExportStatus status = MeasureExportStatus::Written;
    int code = 0; // the errno value of a failed write
};

// How a CSV export asks for its file: the chosen path, empty for Cancel. Empty:
// the save dialog asks the user.
using CsvExportPathChooser = std::function<QString()>;
// A fault in writing a CSV export (tests): called before each line with its 0-based
// number, a non-zero errno value fails the write there. Empty: none.
using CsvExportWriteFault = std::function<int(int line)>;

// True when some layer of the set has a row to export.
bool HasMeasurementRows(LayerSet& set);
// The rows of every layer of the set as CSV: a title line, then a line a row,
// each ended with CR LF, quoted where a cell needs it; UTF-8 with its byte order
// mark, or the locale's character set.
MeasureExportResult WriteMeasurementsCsv(LayerSet& set, QIODevice& out, bool utf8,
                                         const CsvExportWriteFault& fault = {});
// The command: the rows of every layer of the active set to a CSV file chosen in
// the save dialog, a box on failure. No rows: nothing is asked.
void ExportMeasurementsToCsv(const CsvExportPathChooser& choosePath = {}, const CsvExportWriteFault& fault = {});
// The rows of every layer of the set as an HTML page, UTF-8: a table with a
// header row of the columns, each layer's rows under its name, and the units in
// its last row.
MeasureExportResult WriteMeasurementsHtml(LayerSet& set, QIODevice& out);
// The rows of every layer of the active set to an HTML page in the system's
// temporary folder, handed to ShellOpen. It stays when the program ends. Returns
// where the page is (in the documents folder when no browser took it), empty when
// none was written.
QString ExportMeasurementsToHtml();
// The rows of the tables to a workbook at the path, in the columns of the
// context's layout that they fill (units by the context's scripts): the column
// titles in the first sheet row, the rows from the second on. False with the
// reason when it could not be written.
bool WriteMeasurementsWorkbook(const MeasurementContext& context, const std::vector<MeasureRowTable>& tables,
                               const QString& path, QString* error);
// The rows of the tables to a new workbook, from the second sheet row on, opened
// with the desktop's application for .xlsx files. Returns where the workbook is,
// as the HTML export does.
QString ExportMeasurementsToExcel(const MeasurementContext& context, std::vector<MeasureRowTable>& tables);
// Releases the rows of a table.
void FreeMeasureRowTable(MeasureRowTable& table);

// An object's segment lengths (or its vertex angles) as one line joined by ",",
// empty values left out: mode 0 to the clipboard, 1 to a CSV file the user names,
// 2 to a new workbook (A1 down) opened with the desktop's spreadsheet application.
// False when nothing was exported.
bool ExportSegmentTable(const Shape& shape, bool lengths, int mode, const CsvExportPathChooser& choosePath = {});

// The MIME type of the workbook that the desktop is asked to open.
QString WorkbookMimeType();

#pragma once
// The count results leaving the program: the result list's rows to a CSV file or
// to a new workbook with a picture of the counted image, and the workbook road
// the manual count table takes too. The rows are those the list shows, in its
// order, without the index column and the average and total rows.

#include "imaging/PackedDib.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class CMFCListCtrlCountResult;
class CountResultModel;
class CScopeView;

// The exported fields of the shown rows, lengths times f and areas times f
// squared. Per object: category, position, the shape's field for shapes 1 and 2,
// perimeter, area, share of the counted area (empty while it is 0), mean
// intensity. Per category the list's ten fields.
std::vector<QStringList> CountExportRows(const CountResultModel& model, double f);
// The workbook's header row: the list's headers without the index column.
QStringList CountExportHeaders(const CountResultModel& model);

// The CSV file's bytes: fields joined by ",", rows by CR LF, no line end after
// the last row and no header. A field holding ",", '"', CR or LF is quoted.
// Per object, the share field is left out while the counted area is 0. With
// utf8 the bytes start with EF BB BF and the text is UTF-8, else it is in the
// locale's 8-bit encoding.
QByteArray CountCsvBytes(const CountResultModel& model, double f, bool utf8);

// A PNG of the image's pixels at 24 bits (high depths converted); empty when the
// image has none.
QByteArray CountPicturePng(const PackedDib* image);

// Writes the list's workbook: the header row, the rows from row 2 (the category
// as text, the values as numbers where they read as ones), fitted columns, and with an image its picture
// below the data. False with the reason when the file could not be written.
bool WriteCountWorkbook(const QString& path, const CountResultModel& model, double f, const PackedDib* image,
                        QString* error);
// Writes rows from A1 on, columns fitted: the first row and the first column as
// text, the other cells as numbers where they read as ones.
bool WriteTextWorkbook(const QString& path, const std::vector<QStringList>& rows, QString* error);

// Writes a workbook with `write` to a new file in the system's temporary folder
// and hands it to the desktop's application for workbooks. No application:
// "ids_noexcel", and the workbook is kept in the documents folder; a failed write:
// the error box. The view is not interactive while a box shows; the wait cursor
// shows throughout. Returns the workbook written where it was left, empty when
// none was written.
QString OpenNewWorkbook(const std::function<bool(const QString& path, QString* error)>& write, CScopeView* view);

// How a CSV export reaches the file: the save dialog (returns the path, empty for
// Cancel) and a fault before the bytes are written (a non-zero errno value fails
// the write). Empty ones are the dialog and no fault; tests set their own.
using CountCsvPathChooser = std::function<QString()>;
using CountCsvWriteFault = std::function<int()>;
struct CountCsvRoad
{
    CountCsvPathChooser choosePath;
    CountCsvWriteFault writeFault;
};

// The pane command ID_COUNT_EXPORT_CSV: the save dialog, then the CSV file. Needs an attached view
// and rows.
void ExportCountCsv(CMFCListCtrlCountResult& list, const CountCsvRoad& road = {});
// The pane command ID_COUNT_EXPORT_EXCEL: the rows and the picture to a new workbook,
// whose path it returns as OpenNewWorkbook does.
QString ExportCountExcel(CMFCListCtrlCountResult& list);

#pragma once
// Filling report documents from templates: the marks in double braces in a Word
// document's text or a workbook's cells, the table marks that grow Word tables and
// sheets by one row per measurement row, and the pictures whose title names an
// image. The filled document is saved in place; the driver (ReportTemplates.h)
// hands it to the desktop's application.

#include "imaging/PackedDib.h"
#include "platform/ooxml/DocxDocument.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class XlsxDocument;
struct MeasureColumnTable;
struct MeasureRow;
struct MeasureRowTable;

enum class ReportServer
{
    Word,
    Excel,
};

// The column layout a report follows is the measurement list's, which the rows
// were made with.

// The slots of the layout that reports export, in slot order: in use (slot 0, or
// a kind) and shown.
std::vector<int> ReportExportedSlots(const MeasureColumnTable& layout);
// The slots that the table marks ("{{MT}}", "{{MH}}" and the rows) fill: the
// exported ones less those with no value in any row of the tables, which would
// only take room. The numbered cell marks keep counting every exported slot.
std::vector<int> ReportTableSlots(const MeasureColumnTable& layout, const std::vector<MeasureRowTable>& tables);

// The date, time and unit marks, "{{YYYY}}" to "{{au}}", the date and time those
// of `now`. The length unit is the current one when the first table is
// calibrated, else the pixel.
MarkLookup TextPlaceholderLookup(const MeasureRowTable* firstTable, const QDateTime& now);
void FillTextPlaceholders(DocxDocument& document, const MeasureRowTable* firstTable, const QDateTime& now);
void FillTextPlaceholders(XlsxDocument& document, const MeasureRowTable* firstTable, const QDateTime& now);

// The single-cell marks "{{MT.t.r.c}}" (r from the end when negative).
MarkLookup CellPlaceholderLookup(const MeasureColumnTable& layout, const std::vector<MeasureRowTable>& tables);
void FillCellPlaceholders(DocxDocument& document, const MeasureColumnTable& layout,
                          const std::vector<MeasureRowTable>& tables);
void FillCellPlaceholders(XlsxDocument& document, const MeasureColumnTable& layout,
                          const std::vector<MeasureRowTable>& tables);

// A picture placeholder: a picture titled (else described) "{{IP}}" (number 0) or
// "{{IP<n>}}", with its size and place in points.
struct PicturePlaceholder
{
    bool inlinePicture = false;
    int number = 0;
    float width = 0;
    float height = 0;
    float left = 0;
    float top = 0;
    int index = 0; // the placeholder's position among the pictures of its kind
};
// The number of a placeholder title: 0 for "{{IP}}", n for "{{IP<n>}}", nothing
// for any other text.
std::optional<int> PicturePlaceholderNumber(const QString& title);
// The image for each placeholder, counted from 1: its number when every
// placeholder is numbered, else its position. 0 when there is no such image.
std::vector<int> AssignPictureImages(const std::vector<PicturePlaceholder>& placeholders, int imageCount);

// The image as PNG bytes, written by the image-file library; empty on failure.
QByteArray ReportPictureBytes(const PackedDib* image);
// Replaces the placeholder pictures of a document with the images (image 1 first).
// A placeholder is replaced only once its picture is made; one whose image does
// not exist stays.
void PlaceWordPictures(DocxDocument& document, const std::vector<PackedDib*>& images);
void PlaceExcelPictures(XlsxDocument& document, const std::vector<PackedDib*>& images);

// The table marks of a Word document: every table's rows bottom-up, each row's
// cells left to right; the first mark found in a row ends that row.
void FillWordTables(DocxDocument& document, const MeasureColumnTable& layout, const std::vector<MeasureRowTable>& tables);
// Writes the columns `tableSlots` of a measurement row into the table row from column
// `first` to `last`.
void FillWordTableRow(DocxDocument& document, int table, int row, int first, int last, const MeasureRow& values,
                      const std::vector<int>& tableSlots);

// The marks of the first sheet, A1 to Z128, rows bottom-up.
void FillExcelSheet(XlsxDocument& document, const MeasureColumnTable& layout, const std::vector<MeasureRowTable>& tables);
// Writes the columns `tableSlots` of a measurement row from column `firstColumn`
// (0-based) on: names as text, values as numbers where they read as ones.
void FillExcelRow(XlsxDocument& document, const MeasureColumnTable& layout, int firstColumn, int row,
                  const MeasureRow& values, const std::vector<int>& tableSlots);
// Makes `count` rows from `row` down carry that row's formats, pushing the rows
// below down; nothing for a count below 2.
void InsertExcelRowsLike(XlsxDocument& document, int row, int count);

// Fills the document at `path` in place: text marks (dated `now`), pictures, then
// (when the tables hold a row) the cell and table marks. False with a reason when
// it cannot be read or written.
bool FillWordReport(const QString& path, const std::vector<PackedDib*>& images, const MeasureColumnTable& layout,
                    const std::vector<MeasureRowTable>& tables, const QDateTime& now, QString* error = nullptr);
bool FillExcelReport(const QString& path, const std::vector<PackedDib*>& images, const MeasureColumnTable& layout,
                     const std::vector<MeasureRowTable>& tables, const QDateTime& now, QString* error = nullptr);

#pragma once
// A new workbook of one sheet: text and numbers into cells by name, column widths, and widths
// fitted to the texts written. Nothing reaches the target file until Close, which
// writes a temporary file and renames it into place.

#include "platform/ooxml/CellNumber.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

class XlsxWriter
{
public:
    explicit XlsxWriter(const QString& path);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // False when the workbook could not be started (Close then reports why).
    bool IsOpen() const { return m_sheet != nullptr; }
    // Writes text to the cell named "A1", "AA7" ...; false when the name, the
    // cell or the text (over 32767 bytes of UTF-8) is not accepted.
    bool WriteText(const QString& cellName, const QString& text);
    // Writes a number to the cell named; false when the name is not accepted.
    bool WriteNumber(const QString& cellName, double value);
    // Writes a value as a spreadsheet would hold it typed in: a number shown with
    // the decimals of the text when it reads as one (ReadCellNumber), else the
    // text. An empty text leaves the cell empty.
    bool WriteValue(const QString& cellName, const QString& text,
                    const NumberSeparators& separators = NumberSeparators::User());
    // Places a PNG picture with its top left corner in the cell named, scaled
    // (1 = its pixels at 96 dpi), its aspect kept; false when the cell or the
    // picture is not accepted.
    bool InsertPng(const QString& cellName, const QByteArray& png, double scale);
    // Width in characters of the default font.
    bool SetColumnWidth(int column, double width);
    // Sets the column's width from the longest text written to it, as a
    // spreadsheet's autofit measures it: its characters plus padding.
    bool FitColumn(int column);
    // Writes the file; false with the reason when it could not.
    bool Close(QString* error = nullptr);

    // The width that fits `characters` characters of the default font.
    static double FittedWidth(int characters);

private:
    QString m_path;
    QString m_temporary;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    std::map<int, int> m_longest;
    // One format per number format code, made on first use.
    std::map<QString, lxw_format*> m_formats;
    // The pictures' bytes, which the library reads only when the book is closed.
    std::vector<QByteArray> m_pictures;
    QString m_error;
};

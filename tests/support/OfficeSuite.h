#pragma once
// LibreOffice as the tests' independent reader of the documents the program
// writes. Starting the office costs seconds and its first start in a new profile
// more, so a test program keeps one profile for all its conversions and converts
// the files of a test in one run of the office.
//
//   const QString office = OfficeProgram();
//   if (office.isEmpty())
//       SkipOrFailWithoutTool("LibreOffice is not installed");
//   ASSERT_TRUE(ConvertWithOffice({a, b}, "csv", folder));

#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

namespace norvane_test {

// The office's program (soffice), or empty when it is not installed.
QString OfficeProgram();

// Converts the files with the office's filter ("csv", "pdf", "txt:Text (encoded):UTF8")
// into `folder`, each named after its file with the filter's extension; false
// when the office did not run to its end in time.
bool ConvertWithOffice(const QStringList& files, const QString& filter, const QString& folder);

// A cell of a sheet as the office shows it: its text, and whether it holds a number.
struct OfficeCell
{
    QString text;
    bool number = false;

    bool operator==(const OfficeCell&) const = default;
};
inline void PrintTo(const OfficeCell& cell, std::ostream* out)
{
    *out << '"' << cell.text.toStdString() << '"' << (cell.number ? " (number)" : "");
}
using OfficeSheet = std::vector<std::vector<OfficeCell>>;

// The sheets of a workbook that the office converted to HTML ("html"), in order:
// rows of cells as shown, computed and formatted. Converting documents and
// workbooks to HTML in one run of the office checks both at once.
std::vector<OfficeSheet> ReadOfficeSheets(const QString& html);
// The text of a document the office converted to HTML, paragraphs and cells on
// lines of their own.
QString ReadOfficeText(const QString& html);

} // namespace norvane_test
